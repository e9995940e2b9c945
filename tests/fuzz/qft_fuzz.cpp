// Registers arbitrary bytes as a pixel-font file, as the host registers every ".qft" it finds,
// then asks for the glyph of every code the index maps, with and without its bitmap.
//
// The reader must refuse or read every input within bounded memory: the index is inflated to at
// most N records and glyph surfaces are held to 1024 x 1024, so nothing an input claims gets more
// than a few MiB. Run with -rss_limit_mb=2048 as the guard. Whatever reads must answer each
// mapped glyph with a surface of exactly its box, and refuse no file it has read.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/errors.h"
#include "graphics/dibx_memory.h"
#include "text/packfonts.h"

namespace {

// Bitmaps are read until this many pixels have been read for one input, metrics after that: an
// index of 65535 boxes of 1024 x 1024 would otherwise take minutes, all in the same code.
constexpr std::int64_t kPixelBudget = std::int64_t{1} << 24;

// One scratch file for the whole run, rewritten for every input.
const std::string& ScratchFile() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern =
        std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/orvi-qft-fuzz-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    close(fd);
    return pattern;
  }();
  return path;
}

void WriteScratch(const std::uint8_t* data, std::size_t size) {
  const int fd = open(ScratchFile().c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteScratch(data, size);
  orvi::TPixelFontManager fonts;
  orvi::TPixelFontSection* section = nullptr;
  try {
    section = fonts.AddFile(ScratchFile());
  } catch (const orvi::EOrviError&) {
    if (fonts.SectionCount() != 0) __builtin_trap();  // a refused file leaves no section
    return 0;
  }
  if (section == nullptr || fonts.SectionCount() != 1) __builtin_trap();

  const std::string face = section->FaceName();
  const std::int32_t cellHeight = section->CellHeight();
  const std::uint8_t flags = section->Flags();
  orvi::TDIBX glyph;
  std::int64_t pixels = 0;
  for (int code = 0; code < 65536; ++code) {
    if (section->CodeMap[static_cast<std::size_t>(code)] == orvi::kPixelFontNoGlyph) continue;
    orvi::platform::TGlyphMetrics m;
    orvi::platform::TGlyphMetrics alone;
    orvi::TPixelFontMetrics faceMetrics;
    const auto c = static_cast<std::uint16_t>(code);
    const bool found = fonts.GetGlyphMetrics(face, cellHeight, flags, c, alone);
    if (!found || pixels > kPixelBudget) continue;
    if (!fonts.GetGlyph(face, cellHeight, flags, c, glyph, m, &faceMetrics)) __builtin_trap();
    pixels += std::int64_t{m.BlackBoxX} * m.BlackBoxY;
    if (!(m == alone) || faceMetrics.Stored.size() != orvi::kPixelFontMetricsSize) {
      __builtin_trap();
    }
    const bool empty = m.BlackBoxX == 0 || m.BlackBoxY == 0;
    if (empty ? glyph.GetWidth() != 0
              : (static_cast<std::uint32_t>(glyph.GetWidth()) != m.BlackBoxX ||
                 static_cast<std::uint32_t>(glyph.GetHeight()) != m.BlackBoxY ||
                 glyph.GetBitCount() != 8)) {
      __builtin_trap();
    }
  }
  return 0;
}
