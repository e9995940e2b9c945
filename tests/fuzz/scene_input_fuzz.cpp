// Drives a scene's keyboard and input pass with what the window and the scripts can give it: key
// codes and frame lengths of any int32 value, clicks, clears, focus changes and layer swaps, in
// any order. After each pass the key events must agree with a plain record of the window's key
// transitions, and no code outside 0..255 may read as a key.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host/hostglobals.h"
#include "support/scene_fixture.h"

namespace {

constexpr std::int32_t kSceneSize = 8;

class TInput {
 public:
  TInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool More() const { return m_pos < m_size; }
  std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  std::int32_t Int() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    std::int32_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
  }
  // Mostly codes of the key range, sometimes any int32.
  std::int32_t Code() { return (Byte() & 1) != 0 ? Int() : Byte(); }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

std::vector<std::int32_t> Codes(const orvi::TTimerData& entry) {
  std::vector<std::int32_t> codes;
  for (const std::string& arg : entry.Arguments.Items) codes.push_back(std::stoi(arg));
  return codes;
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::ResetHostGlobals();
  orvi::test::TTestScene scene(kSceneSize, kSceneSize);
  orvi::test::TTestControl* controls[2] = {scene.Add("a"), scene.Add("b", scene.BackLayer)};
  for (orvi::test::TTestControl* control : controls) {
    control->SetBounds(0, 0, 4, 4);
    control->SetHandleKey(1);
    control->SetOnKeyDown("down");
    control->SetOnKeyUp("up");
    control->SetOnKeyRepeat("repeat");
  }

  // The window's transitions since the last pass, and the keys held at it.
  bool held[256] = {};
  std::vector<std::int32_t> downs, ups;
  std::set<std::int32_t> heldAtPass;

  TInput in(data, size);
  while (in.More()) {
    switch (in.Byte() % 8) {
      case 0:
      case 1: {
        const bool down = in.Byte() & 1;
        const std::int32_t code = in.Code();
        scene.SetKeyDown(code, down);
        if (code >= 0 && code <= 255 && held[code] != down) {
          held[code] = down;
          (down ? downs : ups).push_back(code);
        }
        break;
      }
      case 2:
        scene.SetKeyClicked(in.Code(), in.Byte() & 1);
        break;
      case 3:
        scene.ClearKeys();
        std::memset(held, 0, sizeof held);
        downs.clear();
        ups.clear();
        heldAtPass.clear();
        break;
      case 4:
      case 5: {
        orvi::FrameElapsed = (in.Byte() & 1) != 0 ? in.Int() : in.Byte();
        const int before = scene.GetEvents().Count();
        scene.UpdateInput();
        for (int i = before; i < scene.GetEvents().Count(); ++i) {
          const orvi::TTimerData& entry = *scene.GetEvents().GetItem(i);
          if (entry.EventId == 144) Check(Codes(entry) == downs);
          if (entry.EventId == 145) Check(Codes(entry) == ups);
          if (entry.EventId == 146) {
            for (const std::int32_t code : Codes(entry)) {
              Check(heldAtPass.count(code) != 0 ||
                    std::find(downs.begin(), downs.end(), code) != downs.end());
            }
          }
        }
        // A script that takes its events now and then.
        if ((in.Byte() & 3) == 0) scene.GetEvents().Clear();
        downs.clear();
        ups.clear();
        heldAtPass.clear();
        for (std::int32_t code = 0; code < 256; ++code) {
          if (held[code]) heldAtPass.insert(code);
        }
        break;
      }
      case 6: {
        const std::uint8_t what = in.Byte();
        orvi::test::TTestControl* control = controls[what & 1];
        if ((what & 6) == 0) scene.SetFocusControl(nullptr);
        if ((what & 6) == 2) scene.SetFocusDirty(true);
        if ((what & 6) == 4) control->SetHandleKey(control->GetHandleKey() ^ 1);
        if ((what & 6) == 6) scene.SetFocusControl(control);
        break;
      }
      case 7: {
        const std::uint8_t what = in.Byte();
        if ((what & 1) != 0) scene.SetActiveIndex(scene.GetActiveIndex() ^ 1);
        scene.GetActiveLayer()->SetMousePos({(what >> 1) & 7, (what >> 4) & 7});
        scene.GetActiveLayer()->SetRawLeftPress((what & 0x80) != 0);
        break;
      }
    }
    for (std::int32_t code = 0; code < 256; ++code) Check(scene.IsKeyDown(code) == held[code]);
  }
  for (const std::int32_t code : {-1, 256, INT32_MIN, INT32_MAX}) {
    Check(!scene.IsKeyDown(code) && !scene.IsKeyClicked(code) && !scene.IsKeyRepeated(code));
  }
  orvi::ResetHostGlobals();
  return 0;
}
