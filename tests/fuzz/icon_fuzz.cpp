// Reads arbitrary bytes as an icon or cursor file, as the scene's cursors are read (animated
// cursors by their first frame) and as a picture is loaded with its transparency made a colour
// key. Whatever reads must write back as an icon and read again to the same size.
//
// The reader checks every entry, header, colour table and mask against the data before it sizes
// anything, so memory stays bounded by the input. Run with -rss_limit_mb=2048 as the guard.

#include <cstddef>
#include <cstdint>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/dibsfc.h"
#include "graphics/icon.h"

namespace {

constexpr std::int64_t kMaxWorkPixels = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::TMemoryStream input;
  input.Write(data, static_cast<std::int64_t>(size));
  input.SetPosition(0);
  orvi::TDIBSurface cursor;
  orvi::TPoint hotSpot;
  try {
    orvi::ReadCursorPicture(input, cursor, hotSpot);
    if (cursor.GetBitCount() != 24 || cursor.AlphaPlane() == nullptr ||
        cursor.AlphaPlane()->GetWidth() != cursor.GetWidth()) {
      __builtin_trap();
    }
  } catch (const orvi::EOrviError&) {
    if (!cursor.IsEmpty()) __builtin_trap();
  }

  input.SetPosition(0);
  orvi::TDIBSurface keyed;
  std::int64_t key = orvi::kIconKeyColor;
  bool is32Bit = false;
  orvi::TSaveOption options;
  try {
    keyed.ReadIconFile(input, false, true, key, false, is32Bit, options);
  } catch (const orvi::EOrviError&) {
    return 0;
  }
  if (keyed.IsEmpty()) __builtin_trap();
  if (static_cast<std::int64_t>(keyed.GetWidth()) * keyed.GetHeight() > kMaxWorkPixels) return 0;
  for (const bool asCursor : {false, true}) {
    orvi::TMemoryStream written;
    keyed.WriteIconFile(written, asCursor, orvi::TPoint{3, 4}, false, keyed.AlphaPlane(), key);
    written.SetPosition(0);
    orvi::TDIBSurface back;
    std::int64_t backKey = -1;
    orvi::TSaveOption backOptions;
    back.ReadIconFile(written, asCursor, false, backKey, true, is32Bit, backOptions);
    if (back.GetWidth() != keyed.GetWidth() || back.GetHeight() != keyed.GetHeight() ||
        back.AlphaPlane() == nullptr ||
        (asCursor && !(backOptions.HotSpot == orvi::TPoint{3, 4}))) {
      __builtin_trap();
    }
  }
  return 0;
}
