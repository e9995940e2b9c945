// What registering a pixel-font file asks of the allocator: a damaged or hostile file never gets
// more than its own counts allow, whatever its header claims.
//
// The global allocation functions are replaced in this executable only (it holds nothing else),
// so that every request is seen, whoever makes it. zlib's own state comes from malloc and is not
// counted; it is a few KiB.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "graphics/dibx_memory.h"
#include "support/alloc_hook.h"
#include "support/error_of.h"
#include "support/qft_writer.h"
#include "support/temp_dir.h"
#include "text/packfonts.h"

namespace {

bool g_armed = false;
std::size_t g_largest = 0;  // the largest single request while armed

}  // namespace

void* orvi::test::HookAllocate(std::size_t n) noexcept {
  if (g_armed && n > g_largest) g_largest = n;
  return std::malloc(n == 0 ? 1 : n);
}

void orvi::test::HookFree(void* p) noexcept {
  std::free(p);
}

namespace {

using orvi::test::TQftDamage;
using orvi::test::TQftFace;

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// The section with its code map (65536 entries of 2 bytes) is the largest thing a small file
// may cost.
constexpr std::size_t kSectionBytes = sizeof(orvi::TPixelFontSection);

TEST(PixelFontMemory, ClaimsBeyondTheFileCostNothingTheyClaim) {
  orvi::test::TTempDir dir;
  const TQftFace face = orvi::test::GeneratedQftFace("Pix", 16, 3, 0x41, 5);
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> File;
  };
  std::vector<std::uint8_t> hugeIndex = orvi::test::BuildQft(face);
  Put32(hugeIndex, 18, 0x7FFFFFFF);  // C claims 2 GiB
  std::vector<std::uint8_t> manyRecords = orvi::test::BuildQft(face);
  Put32(manyRecords, 102, 65535);  // N claims the most records there can be
  const TCase cases[] = {
      {"C of 2 GiB", hugeIndex},
      {"N of 65535 over three records", manyRecords},
      {"N of 70000", orvi::test::BuildQft(face, TQftDamage::Count70000)},
      {"a 60000 x 60000 box", orvi::test::BuildQft(face, TQftDamage::HugeBox)},
      {"an offset past the end", orvi::test::BuildQft(face, TQftDamage::OffsetPastEnd)},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.File("f" + std::to_string(n++) + ".qft");
    orvi::test::WriteFileBytes(path, c.File);
    orvi::TPixelFontManager fonts;
    orvi::TDIBX glyph;
    g_largest = 0;
    g_armed = true;
    orvi::test::ErrorOf([&] {
      if (fonts.AddFile(path) == nullptr) return;
      orvi::platform::TGlyphMetrics m;
      for (std::uint16_t code = 0x41; code <= 0x43; ++code) {
        fonts.GetGlyph("Pix", 16, 0, code, glyph, m);
      }
    });
    g_armed = false;
    EXPECT_LE(g_largest, kSectionBytes);
    EXPECT_LT(kSectionBytes, 65536 * 2 + 4096);
  }
}

}  // namespace
