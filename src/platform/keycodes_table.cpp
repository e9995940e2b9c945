// The keys the scene sees: scancodes (USB HID usage ids of the keyboard page, which SDL's
// scancodes are) to Windows virtual-key codes. A key without a row sends nothing.

#include <cstdint>

#include "platform/shell.h"

namespace orvi::platform {
namespace {

struct TKeyRange {
  std::int32_t FirstScancode;
  std::int32_t LastScancode;
  std::int32_t FirstKey;
};

constexpr TKeyRange kKeyRanges[] = {
    {4, 29, 0x41},     // A..Z
    {30, 38, 0x31},    // 1..9 of the main block
    {39, 39, 0x30},    // 0 comes after 9 there
    {40, 40, 0x0D},    // Enter
    {41, 41, 0x1B},    // Escape
    {44, 44, 0x20},    // Space
    {58, 69, 0x70},    // F1..F12
    {79, 79, 0x27},    // right arrow
    {80, 80, 0x25},    // left arrow
    {81, 81, 0x28},    // down arrow
    {82, 82, 0x26},    // up arrow
    {88, 88, 0x0D},    // the keypad's Enter is Enter too
    {89, 97, 0x61},    // keypad 1..9
    {98, 98, 0x60},    // keypad 0
    {224, 224, 0x11},  // left Ctrl
    {225, 225, 0x10},  // left Shift
    {226, 226, 0x12},  // left Alt
    {228, 228, 0x11},  // right Ctrl
    {229, 229, 0x10},  // right Shift
    {230, 230, 0x12},  // right Alt
};

}  // namespace

std::int32_t VirtualKeyOfScancode(std::int32_t scancode) {
  for (const TKeyRange& r : kKeyRanges) {
    if (scancode >= r.FirstScancode && scancode <= r.LastScancode) {
      return r.FirstKey + (scancode - r.FirstScancode);
    }
  }
  return -1;
}

}  // namespace orvi::platform
