// What the bitmap reader asks of the allocator: nothing beyond the headers for a file whose rows
// are not there, and one image for a file that reads.
//
// The global allocation functions are replaced in this executable only (it holds nothing else),
// so that every request is seen, whoever makes it: the picture's storage, a row buffer, a copy of
// the data. Each block carries its size in front of it, so that the bytes alive are known at
// every moment; the figures are kept only while a test arms the count.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "bmp_oracle.h"
#include "core/errors.h"
#include "core/streams.h"
#include "graphics/dib.h"
#include "graphics/dibsfc.h"
#include "graphics/png.h"
#include "graphics/tesk/frame_list.h"
#include "support/alloc_hook.h"
#include "support/error_of.h"

namespace {

struct TAllocCount {
  bool Armed = false;
  std::size_t Largest = 0;  // the largest single request while armed
  std::int64_t Live = 0;    // bytes alive, counted from the arming
  std::int64_t Peak = 0;    // the most of them at once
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
    if (n > g_count.Largest) g_count.Largest = n;
    g_count.Live += static_cast<std::int64_t>(n);
    if (g_count.Live > g_count.Peak) g_count.Peak = g_count.Live;
  }
  return static_cast<char*>(block) + kPrefix;
}

void orvi::test::HookFree(void* p) noexcept {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kPrefix;
  // A block made before the arming and freed while armed lowers Live below 0; the peak counts
  // only what the code under test adds.
  if (g_count.Armed) g_count.Live -= static_cast<std::int64_t>(*static_cast<std::size_t*>(block));
  std::free(block);
}

namespace {

// Arms the count for its lifetime.
class TArmed {
 public:
  TArmed() { g_count = TAllocCount{true}; }
  ~TArmed() { g_count.Armed = false; }
  TArmed(const TArmed&) = delete;
  TArmed& operator=(const TArmed&) = delete;
};

using orvi::test::TBmpForm;
using orvi::test::TBmpPicture;

void Put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// The file header and the largest information header.
constexpr std::size_t kLargestHeaders = 14 + 124;

// The test writer's file of a small picture with the header's width and height made larger:
// the headers of a large picture with the pixel data of a small one.
std::vector<std::uint8_t> Claiming(const TBmpForm& form, int width, int height) {
  TBmpPicture p;
  p.Width = 1;
  p.Height = 1;
  p.Pixels = {1};
  if (form.Bits <= 8) p.Palette.assign(std::size_t{1} << form.Bits, orvi::TColorEntry{1, 2, 3});
  std::vector<std::uint8_t> file = orvi::test::EncodeBmp(p, form);
  if (form.HeaderSize == 12) {
    file.at(18) = static_cast<std::uint8_t>(width);
    file.at(19) = static_cast<std::uint8_t>(width >> 8);
    file.at(20) = static_cast<std::uint8_t>(height);
    file.at(21) = static_cast<std::uint8_t>(height >> 8);
  } else {
    Put32(file, 18, static_cast<std::uint32_t>(width));
    Put32(file, 22, static_cast<std::uint32_t>(form.TopDown ? -height : height));
  }
  return file;
}

std::string LoadError(orvi::TDIB& dib, const std::vector<std::uint8_t>& file) {
  orvi::TMemoryStream s;
  s.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
  s.SetPosition(0);
  TArmed armed;
  return orvi::test::ErrorOf([&] { dib.LoadFromStream(s); });
}

TEST(BmpReaderMemory, RowsNotInTheFileRaiseBeforeAnyPixelStorage) {
  TBmpPicture big;
  big.Width = 1024;
  big.Height = 1024;
  big.Pixels = orvi::test::TestPixels(1024 * 1024, 1u << 24, 4, false);
  std::vector<std::uint8_t> shortByOne = orvi::test::EncodeBmp(big, TBmpForm{40, 24, 0});
  shortByOne.pop_back();  // the rows are 3072 bytes, so the last one has no padding to lose

  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> File;
  };
  const TCase cases[] = {
      {"16384 x 16384 at 32 bits in 58 bytes", Claiming(TBmpForm{40, 32, 0}, 16384, 16384)},
      {"16384 x 16384 at 1 bit", Claiming(TBmpForm{40, 1, 0}, 16384, 16384)},
      {"16384 x 16384 at 24 bits, core header", Claiming(TBmpForm{12, 24, 0}, 16384, 16384)},
      {"16384 x 16384 top-down 5-6-5 bit fields",
       Claiming(TBmpForm{124, 16, 3, true, {0xF800, 0x07E0, 0x001F, 0}}, 16384, 16384)},
      {"16384 x 16384 of 4-4-4 bit fields, made 24 bits",
       Claiming(TBmpForm{40, 16, 3, false, {0x0F00, 0x00F0, 0x000F, 0}}, 16384, 16384)},
      {"16384 x 16384 of 10-bit channels at 32 bits",
       Claiming(TBmpForm{108, 32, 3, false, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}}, 16384,
                16384)},
      {"1 x 16384 at 8 bits", Claiming(TBmpForm{40, 8, 0}, 1, 16384)},
      {"1024 x 1024 at 24 bits, one byte short", shortByOne},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    orvi::TDIB dib;
    EXPECT_EQ(LoadError(dib, c.File), orvi::kDamagedData);
    // Nothing larger than the largest headers was asked for (the error's message takes a few
    // bytes): no picture, no row buffer. The smallest picture here has 64 KiB.
    EXPECT_LE(g_count.Largest, kLargestHeaders);
    EXPECT_TRUE(dib.IsEmpty());
  }
  EXPECT_EQ(Claiming(TBmpForm{40, 32, 0}, 16384, 16384).size(), 58u);
}

// A load holds the new picture's pixels once: read in place, then handed to the picture loaded
// into, never copied into a second buffer of its own.
TEST(BmpReaderMemory, LoadHoldsOneImage) {
  TBmpPicture p24;
  p24.Width = 1024;
  p24.Height = 768;
  p24.Pixels = orvi::test::TestPixels(1024 * 768, 1u << 24, 5, false);
  TBmpPicture p16 = p24;
  p16.Pixels = orvi::test::TestPixels(1024 * 768, 1u << 16, 6, false);
  TBmpPicture p8 = p24;
  p8.Pixels = orvi::test::TestPixels(1024 * 768, 256, 7, true);
  p8.Palette.assign(256, orvi::TColorEntry{9, 8, 7});

  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> File;
    std::int64_t ImageBytes;  // of the picture the file becomes
    int Before;               // 0: an empty picture; else the bit count of a 1024 x 768 one
  };
  const std::int64_t px = 1024 * 768;
  const TCase cases[] = {
      {"24 bits into an empty picture", orvi::test::EncodeBmp(p24, TBmpForm{40, 24, 0}), 3 * px, 0},
      {"24 bits into one of the same size and format",
       orvi::test::EncodeBmp(p24, TBmpForm{40, 24, 0}), 3 * px, 24},
      {"24 bits into a 32-bit one", orvi::test::EncodeBmp(p24, TBmpForm{40, 24, 0}), 3 * px, 32},
      {"4-4-4 bit fields, made 24 bits",
       orvi::test::EncodeBmp(p16, TBmpForm{108, 16, 3, false, {0x0F00, 0x00F0, 0x000F, 0}}), 3 * px,
       0},
      {"run-length 8 bits", orvi::test::EncodeBmp(p8, TBmpForm{40, 8, 1}), px, 8},
      // Six bytes of run-length data are a whole picture: one run, the rest index 0.
      {"4096 x 4096 run-length of one run", Claiming(TBmpForm{40, 8, 1}, 4096, 4096), 4096 * 4096,
       0},
  };
  // Row buffers and the copy of small run-length data.
  constexpr std::int64_t kSlack = 64 * 1024;
  for (const bool surface : {false, true}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (surface ? ", image surface" : ", picture"));
      orvi::TDIBSurface into;
      orvi::TDIB plain;
      orvi::TDIB& dib = surface ? static_cast<orvi::TDIB&>(into) : plain;
      if (c.Before != 0) dib.SetSize(1024, 768, c.Before);
      ASSERT_EQ(LoadError(dib, c.File), "");
      EXPECT_EQ(dib.GetImageSize(), c.ImageBytes);
      EXPECT_GE(g_count.Peak, c.ImageBytes);  // the count sees the picture
      EXPECT_LE(g_count.Peak, c.ImageBytes + kSlack);
    }
  }
}

// The layered image's loaders expose the readers to game data: a file that claims a picture its
// data cannot hold raises before anything of the picture's size is asked for.
TEST(TeskLoadMemory, ClaimsTheDataCannotHoldRaiseAtOnce) {
  // PNG: an RGB picture of 16384 x 16384 whose image data is one tiny zlib stream (made with
  // Python's zlib: the signature, IHDR, IDAT of zlib.compress(b"\\0"), IEND).
  const std::vector<std::uint8_t> png = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x08, 0x02, 0x00, 0x00,
      0x00, 0x26, 0xAA, 0x87, 0xD3, 0x00, 0x00, 0x00, 0x09, 0x49, 0x44, 0x41, 0x54, 0x78,
      0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x5E, 0xFF, 0x7D, 0xF9, 0x00, 0x00,
      0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> File;
    bool Png;
  };
  const TCase cases[] = {
      {"BMP of 16384 x 16384 at 32 bits in 58 bytes", Claiming(TBmpForm{40, 32, 0}, 16384, 16384),
       false},
      {"PNG of 16384 x 16384 RGB in 66 bytes", png, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    orvi::TMemoryStream s;
    s.WriteBuffer(c.File.data(), static_cast<std::int64_t>(c.File.size()));
    s.SetPosition(0);
    orvi::TTeskFrameList list;
    std::string error;
    {
      TArmed armed;
      error = orvi::test::ErrorOf([&] { c.Png ? list.LoadPng(s) : list.LoadBmp(s); });
    }
    if (c.Png) {
      EXPECT_EQ(error,
                std::string(orvi::kPngErrorPrefix) + "the image data is too short for the picture");
    } else {
      EXPECT_EQ(error, orvi::kDamagedData);
    }
    // The frame, the file's bytes and libpng's own structures; nothing near a row of the picture
    // (48 KiB) nor the picture itself.
    EXPECT_LT(g_count.Largest, 16u * 1024);
    EXPECT_LT(g_count.Peak, 64 * 1024);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.GetFrame(0).Composite.IsEmpty());
  }
}

}  // namespace
