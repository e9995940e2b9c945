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
#include <vector>

#include "core/errors.h"
#include "graphics/dibx_memory.h"
#include "text/packfonts.h"

namespace {

// Bitmaps are read until this many pixels have been read for one input, metrics after that: an
// index of 65535 boxes of 1024 x 1024 would otherwise take minutes, all in the same code.
constexpr std::int64_t kPixelBudget = std::int64_t{1} << 18;
// What one bitmap read counts beside its pixels, so that empty boxes run out the budget too.
constexpr std::int64_t kGlyphCost = 64;
// Glyphs looked up through the manager's key for one input; the rest straight in the section.
constexpr int kManagerLookups = 256;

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

// The codes the index maps, found without coverage tracing: 65536 traced compares an input would
// be most of the run's time and tell the fuzzer nothing.
#if defined(__clang__)
#define ORVI_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define ORVI_NO_COVERAGE
#endif
ORVI_NO_COVERAGE std::vector<std::uint16_t> MappedCodes(const std::uint16_t* map) {
  std::vector<std::uint16_t> codes;
  for (std::uint32_t code = 0; code < 65536; ++code) {
    if (map[code] != orvi::kPixelFontNoGlyph) codes.push_back(static_cast<std::uint16_t>(code));
  }
  return codes;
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
  int throughManager = 0;
  for (const std::uint16_t c : MappedCodes(section->CodeMap.data())) {
    orvi::platform::TGlyphMetrics alone;
    const bool found = section->GetGlyph(c, nullptr, alone);
    // The first glyphs also go through the manager's lookup by key, which must find this section.
    if (throughManager < kManagerLookups) {
      ++throughManager;
      orvi::platform::TGlyphMetrics m;
      orvi::TPixelFontMetrics faceMetrics;
      if (fonts.GetGlyphMetrics(face, cellHeight, flags, c, m, &faceMetrics) != found ||
          (found && (!(m == alone) ||
                     faceMetrics.Stored.size() != std::size_t{orvi::kPixelFontMetricsSize}))) {
        __builtin_trap();
      }
    }
    if (!found || pixels > kPixelBudget) continue;
    orvi::platform::TGlyphMetrics m;
    if (!fonts.GetGlyph(face, cellHeight, flags, c, glyph, m) || !(m == alone)) __builtin_trap();
    pixels += kGlyphCost + std::int64_t{m.BlackBoxX} * m.BlackBoxY;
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
