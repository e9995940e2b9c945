// What the layered image reader asks of the allocator for pictures of other kinds: the picture
// cache hands every picture to it first, and a PNG or BMP file must be refused before any
// memory in proportion to the counts its first bytes seem to give.
//
// The global allocation functions are replaced in this executable only (it holds nothing else);
// each block carries its size in front of it, so that the bytes alive are known at every moment.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/dib.h"
#include "graphics/tesk/frame_list.h"
#include "support/alloc_hook.h"
#include "support/error_of.h"

namespace {

struct TAllocCount {
  bool Armed = false;
  std::int64_t Live = 0;  // bytes alive, counted from the arming
  std::int64_t Peak = 0;  // the most of them at once
};

TAllocCount g_count;

// A block's size sits in front of it; 16 bytes keep the default alignment of new.
constexpr std::size_t kPrefix = 16;

}  // namespace

void* orvi::test::HookAllocate(std::size_t n) noexcept {
  void* block = std::malloc(n + kPrefix);
  if (block == nullptr) return nullptr;
  *static_cast<std::size_t*>(block) = n;
  if (g_count.Armed) {
    g_count.Live += static_cast<std::int64_t>(n);
    if (g_count.Live > g_count.Peak) g_count.Peak = g_count.Live;
  }
  return static_cast<char*>(block) + kPrefix;
}

void orvi::test::HookFree(void* p) noexcept {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kPrefix;
  if (g_count.Armed) g_count.Live -= static_cast<std::int64_t>(*static_cast<std::size_t*>(block));
  std::free(block);
}

namespace {

using TBytes = std::vector<std::uint8_t>;

// The peak of the bytes a load adds, and its error text.
std::int64_t PeakOfLoad(const TBytes& file, std::string& error) {
  orvi::TMemoryStream s;
  s.Write(file.data(), static_cast<std::int64_t>(file.size()));
  s.SetPosition(0);
  orvi::TTeskFrameList list;
  g_count = TAllocCount{true};
  error = orvi::test::ErrorOf([&] { list.LoadFromStream(s, {}); });
  g_count.Armed = false;
  return g_count.Peak;
}

TEST(TeskReadMemory, PngAndBmpFilesAreRefusedWithLittleMemory) {
  std::ifstream in(std::string(ORVI_PNGSUITE_DIR) + "/basn2c16.png", std::ios::binary);
  const TBytes png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(png.size(), 8u);
  std::vector<TBytes> files = {png};
  for (const std::int32_t side : {16, 1024}) {
    orvi::TDIB dib;
    dib.SetSize(side, side, 24);
    orvi::TMemoryStream s;
    dib.SaveToStream(s);
    files.emplace_back(s.Memory(), s.Memory() + s.GetSize());
  }
  for (const TBytes& f : files) {
    SCOPED_TRACE(f.size());
    std::string error;
    const std::int64_t peak = PeakOfLoad(f, error);
    EXPECT_EQ(error, orvi::kTeskDamaged);
    // A frame object and the reader's state; nothing in proportion to a count of the file.
    EXPECT_LT(peak, 16 * 1024);
  }
}

}  // namespace
