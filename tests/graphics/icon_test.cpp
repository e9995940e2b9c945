/*
 * Reads and writes icon and cursor pictures and compares the results with independent evidence.
 * Where icotool and ImageMagick are installed, a file goes both through the surface's own reader
 * and through icotool to PNG to RGBA, and the two pictures are compared pixel by pixel. The other
 * tests build icons in memory, change chosen bytes, or wrap a cursor in an animation container,
 * and check the picture or the error that comes back. The image picker is a global pointer, so a
 * test that sets it does so through a scope object that clears it again. Tests that depend on
 * tools or sample pictures skip themselves when these are absent.
 */
#include "graphics/icon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/dibsfc.h"
#include "support/temp_dir.h"
#include "tgaico_oracle.h"

namespace orvi {
namespace {

using test::ColorAt;

// A file that cannot be opened gives an empty vector and no error, because the iterator is at its
// end at once; the caller then sees the failure as a picture that does not read.
std::vector<std::uint8_t> FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

// Writing leaves the position at the end, so it is set back to 0 for the reader. Clearing first
// lets one stream serve several files in turn without bytes of a longer earlier one staying
// behind.
void Fill(TMemoryStream& s, const std::vector<std::uint8_t>& bytes) {
  s.Clear();
  s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.SetPosition(0);
}

// Holds what one read hands back through references. Key goes both ways: a colour put in before
// the read can come back as a palette index, and -1 stands for no key.
struct TIconRead {
  TDIBSurface Surface;
  std::int64_t Key = -1;
  bool Is32 = false;
  TSaveOption Options;
};

// The stream lives only for this call, while the picture and the other results stay in `r`. Errors
// of the reader pass through to the caller, which the tests of damaged files depend on.
void ReadIcon(const std::vector<std::uint8_t>& bytes, TIconRead& r, bool loadAlpha,
              bool showPicker = false) {
  TMemoryStream s;
  Fill(s, bytes);
  r.Surface.ReadIconFile(s, false, showPicker, r.Key, loadAlpha, r.Is32, r.Options);
}

// A picker that records what it was shown and picks a given image.
class TRecordingPicker : public TIconPicker {
 public:
  explicit TRecordingPicker(std::int32_t choice) : m_choice(choice) {}
  std::int32_t Pick(const std::vector<TIconChoice>& choices) override {
    ++Calls;
    // Only the lines of the latest call are kept, while Calls adds up over the picker's life.
    Lines.clear();
    for (const TIconChoice& c : choices) Lines.push_back(c.Line);
    return m_choice;
  }
  int Calls = 0;
  std::vector<std::string> Lines;

 private:
  std::int32_t m_choice;
};

// Sets the global picker for one block, so that a test left early by a failed ASSERT does not
// leave a pointer to a dead picker behind. It resets to null and not to the former value, so
// scopes must not be nested. Declare the picker before the scope, so that it is destroyed after
// it.
struct TPickerScope {
  explicit TPickerScope(TIconPicker* picker) { IconPicker = picker; }
  ~TPickerScope() { IconPicker = nullptr; }
};

// icotool's extraction of every image of a file as PNG, decoded by ImageMagick to RGBA.
std::vector<std::uint8_t> IcotoolImage(const test::TTempDir& dir, const std::string& file,
                                       int index, std::int64_t pixels) {
  const std::string out = dir.File("extracted.png");
  // The output name is the same for each call with one directory, so the old file goes first;
  // otherwise a run of icotool that wrote nothing could pass off the previous image as this one.
  std::filesystem::remove(out);
  const std::string command = "icotool -x --index=" + std::to_string(index) + " -o '" + out +
                              "' '" + file + "' >/dev/null 2>&1";
  // A failed extraction gives an empty vector, which the callers' check of the size then reports.
  if (std::system(command.c_str()) != 0) return {};
  const auto rgba = test::ConvertRgba(out, pixels);
  return rgba ? *rgba : std::vector<std::uint8_t>{};
}

// Our reading, with its alpha plane, against icotool's: alpha everywhere, colour where shown.
void ExpectSameAsIcotool(const TDIBSurface& ours, const std::vector<std::uint8_t>& rgba) {
  const std::int32_t w = ours.GetWidth();
  // Four bytes per pixel, so a 20 x 13 picture needs 1040. This also stops an empty extraction
  // before the loops index into it. A failed ASSERT here leaves only this helper; the calling test
  // goes on.
  ASSERT_EQ(rgba.size(), 4u * w * ours.GetHeight());
  ASSERT_NE(ours.AlphaPlane(), nullptr);
  for (std::int32_t y = 0; y < ours.GetHeight(); ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      // The RGBA bytes are rows from the top without padding: pixel (3, 2) of a picture 20 wide
      // starts at byte 4 * (2 * 20 + 3) = 172.
      const std::uint8_t* p = rgba.data() + 4 * (y * w + x);
      ASSERT_EQ(ours.AlphaPlane()->GetPixel(x, y), p[3]) << x << "," << y;
      if (p[3] != 0) {
        ASSERT_EQ(ColorAt(ours, x, y), (TColorEntry{p[0], p[1], p[2]})) << x << "," << y;
      }
    }
  }
}

bool HaveIconTools() {
  return test::HaveTool("icotool") && test::HaveTool("convert");
}

TEST(IconOracle, HorseIconAndCursorOfTheWxSamples) {
  const std::string folder = test::kWxImages;
  if (!std::filesystem::exists(folder + "/horse.ico") || !HaveIconTools()) {
    GTEST_SKIP() << "wx3.2-examples, icoutils or ImageMagick is not installed";
  }
  test::TTempDir dir;
  // horse.ico: two 4-bit images, each read by the picker's choice.
  for (const std::int32_t pick : {0, 1}) {
    SCOPED_TRACE(pick);
    TRecordingPicker picker(pick);
    TPickerScope scope(&picker);
    TIconRead r;
    // Alpha is loaded, so transparency goes to the alpha plane and the key is expected to stay -1
    // below.
    ReadIcon(FileBytes(folder + "/horse.ico"), r, true, true);
    EXPECT_EQ(picker.Calls, 1);
    ASSERT_EQ(picker.Lines.size(), 2u);
    EXPECT_EQ(r.Options.IconIndex, pick);
    EXPECT_EQ(r.Surface.GetBitCount(), 4);
    EXPECT_FALSE(r.Is32);
    EXPECT_EQ(r.Key, -1);
    // icotool counts images from 1 and the picker from 0, hence pick + 1.
    ExpectSameAsIcotool(r.Surface, IcotoolImage(dir, folder + "/horse.ico", pick + 1,
                                                static_cast<std::int64_t>(r.Surface.GetWidth()) *
                                                    r.Surface.GetHeight()));
  }
  // horse.cur: one 1-bit image with its hot spot.
  TDIBSurface cursor;
  TPoint hotSpot;
  TMemoryStream s;
  Fill(s, FileBytes(folder + "/horse.cur"));
  // Reads without a request for alpha, yet the comparison below needs the plane: this function
  // always has to deliver one for a good cursor.
  ReadCursorPicture(s, cursor, hotSpot);
  EXPECT_EQ(hotSpot, (TPoint{16, 23}));
  ExpectSameAsIcotool(
      cursor, IcotoolImage(dir, folder + "/horse.cur", 1,
                           static_cast<std::int64_t>(cursor.GetWidth()) * cursor.GetHeight()));
}

TEST(IconOracle, IcotoolFilesOfEveryDepth) {
  if (!HaveIconTools()) GTEST_SKIP() << "icoutils or ImageMagick is not installed";
  test::TTempDir dir;
  const std::string png = dir.File("source.png");
  // 2, 8 and 200 colours and true colour, every third pixel transparent; at 32 bits alpha 0 or
  // at least 128, since icotool masks the pixels below 128 (which the AND mask makes 0 here). A
  // width of 20 keeps 24-bit rows unpadded: icotool's own extraction of padded 24-bit rows is
  // off by the padding.
  struct TCase {
    int Bits;
    const char* Source;
  };
  const TCase cases[] = {
      {1, "-size 20x13 pattern:checkerboard -monochrome"},
      {4, "rose: -resize '20x13!' -colors 8"},
      {8, "rose: -resize '20x13!' -colors 200"},
      {24, "rose: -resize '20x13!'"},
      {32, "rose: -resize '20x13!'"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bits);
    // ImageMagick evaluates this per pixel with i as column and j as row, on a scale of 0 to 1. At
    // 32 bits pixel (1, 0) gets (128 + 13) / 255, so alpha 141, and (0, 0) gets 0; at the other
    // depths the comparison itself gives 0 or 1.
    const std::string alpha =
        c.Bits == 32 ? "'(i+j)%3>0?(128+(i*13+j*29)%128)/255:0'" : "'(i+j)%3>0'";
    // The command runs through a shell, so the sizes with an exclamation mark and the paths are in
    // single quotes. PNG32 makes ImageMagick write an RGBA file at each depth, and icotool then
    // reduces it to the wanted one.
    ASSERT_EQ(std::system(("convert " + std::string(c.Source) + " -alpha set -channel A -fx " +
                           alpha + " +channel PNG32:'" + png + "' >/dev/null 2>&1")
                              .c_str()),
              0);
    const std::string ico = dir.File("made.ico");
    ASSERT_EQ(std::system(("icotool -c -b " + std::to_string(c.Bits) + " -o '" + ico + "' '" + png +
                           "' >/dev/null 2>&1")
                              .c_str()),
              0);
    TIconRead r;
    ReadIcon(FileBytes(ico), r, true);
    ASSERT_EQ(r.Surface.GetWidth(), 20);
    ASSERT_EQ(r.Surface.GetHeight(), 13);
    EXPECT_EQ(r.Is32, c.Bits == 32);
    // A 32-bit image is split on reading: its colours make a 24-bit surface and its fourth bytes
    // the alpha plane, with Is32 as the record of it.
    EXPECT_EQ(r.Surface.GetBitCount(), c.Bits == 32 ? 24 : c.Bits);
    ExpectSameAsIcotool(r.Surface, IcotoolImage(dir, ico, 1, 20 * 13));
  }
}

TEST(IconOracle, IcotoolCursorHotSpot) {
  if (!HaveIconTools()) GTEST_SKIP() << "icoutils or ImageMagick is not installed";
  test::TTempDir dir;
  const std::string png = dir.File("source.png");
  ASSERT_EQ(std::system(("convert rose: -resize '16x16!' -alpha set PNG32:'" + png + "'").c_str()),
            0);
  const std::string cur = dir.File("made.cur");
  ASSERT_EQ(std::system(("icotool -c -t 0 -b 24 --cursor --hotspot-x 5 --hotspot-y 11 -o '" + cur +
                         "' '" + png + "' >/dev/null 2>&1")
                            .c_str()),
            0);
  TDIBSurface s;
  std::int64_t key = -1;
  bool is32 = false;
  TSaveOption options;
  s.LoadFromFileEx(cur, key, true, false, is32, options);
  // The hot spot's two values differ, so swapped coordinates would show.
  EXPECT_EQ(options.HotSpot, (TPoint{5, 11}));
  ExpectSameAsIcotool(s, IcotoolImage(dir, cur, 1, 16 * 16));
}

TEST(IconWrite, OurIconsAndCursorsReadByIcotool) {
  if (!HaveIconTools()) GTEST_SKIP() << "icoutils or ImageMagick is not installed";
  test::TTempDir dir;
  struct TCase {
    const char* Name;
    int Bits;
    bool Alpha32;
    bool Cursor;
  };
  const TCase cases[] = {{"a.ico", 1, false, false},  {"b.ico", 4, false, false},
                         {"c.ico", 8, false, false},  {"d.ico", 24, false, false},
                         {"e.ico", 16, false, false}, {"f.ico", 24, true, false},
                         {"g.cur", 8, false, true},   {"h.CUR", 32, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDIBSurface s;
    s.SetSize(19, 9, c.Bits);
    for (int i = 0; i < 256; ++i) {
      // Red equals the index, so all 256 entries differ and a wrong index shows as a wrong colour.
      // The other two channels wrap at 256: entry 60 is (60, 44, 140).
      s.ColorTable[i] = TColorEntry{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 5),
                                    static_cast<std::uint8_t>(200 - i)};
    }
    // Keeps the pixel values within the depth: 0xF at 4 bits, 0xFFFF at 16. From 24 bits on only
    // the three colour bytes are set, since alpha comes from the separate plane.
    const std::uint32_t mask = c.Bits >= 24 ? 0xFFFFFF : (1u << std::min(c.Bits, 16)) - 1;
    TDIB alpha;
    alpha.SetSize(19, 9, 8);
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 19; ++x) {
        // The unsigned products wrap, which is harmless as only the low bits are kept. At 4 bits
        // the value is (x + 7y) mod 16, so the first row alone uses all 16 indices and none is
        // left free; at 8 bits the 171 pixels cannot use all 256. Both ways of choosing an index
        // for hidden pixels are thus covered.
        s.SetPixel(x, y, static_cast<std::uint32_t>(x * 2654435761u + y * 40503u) & mask);
        // With 32-bit alpha the plane takes many levels, for instance 37 at (1, 0). Otherwise it
        // is a mask of 0 and 255 with every fourth diagonal hidden.
        alpha.SetPixel(x, y, c.Alpha32 ? (x * 37 + y * 11) % 256 : ((x + y) % 4 == 0 ? 0 : 255));
      }
    }
    const std::string file = dir.File(c.Name);
    // The hot spot is passed for icons too; the read at the end of the loop expects it back only
    // from cursors and (0, 0) from icons.
    s.SaveToFileEx(file, -1, &alpha, false, c.Alpha32, TPoint{7, 3});
    const auto listing = test::CommandOutput("icotool -l '" + file + "' 2>/dev/null");
    ASSERT_TRUE(listing.has_value());
    const std::string text(listing->begin(), listing->end());
    // The file's depth need not be the surface's: 16-bit pixels are written as 24, and a request
    // for 32-bit alpha gives 32 even from a 24-bit surface.
    const int written = c.Alpha32 ? 32 : c.Bits > 8 ? 24 : c.Bits;
    EXPECT_NE(text.find("--width=19 --height=9 --bit-depth=" + std::to_string(written)),
              std::string::npos)
        << text;
    if (c.Cursor) {
      EXPECT_NE(text.find("--cursor"), std::string::npos) << text;
      EXPECT_NE(text.find("--hotspot-x=7 --hotspot-y=3"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find("--icon"), std::string::npos) << text;
    }
    const std::vector<std::uint8_t> rgba = IcotoolImage(dir, file, 1, 19 * 9);
    ASSERT_EQ(rgba.size(), 4u * 19 * 9);
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 19; ++x) {
        const std::uint8_t* p = rgba.data() + 4 * (y * 19 + x);
        const std::uint32_t a = alpha.GetPixel(x, y);
        if (c.Alpha32) {
          ASSERT_EQ(p[3], a) << x << "," << y;
        } else {
          // Without 32-bit alpha the file has only a one-bit mask, so a pixel is either hidden or
          // fully shown, with the division at 128.
          ASSERT_EQ(p[3], a < 128 ? 0 : 255) << x << "," << y;
        }
        // The colour beneath a hidden pixel is not part of the promise, since the writer may
        // replace it.
        if (a == 0) continue;
        // Filling the low bits widens a 16-bit pixel to the same 8-bit channels that the 24-bit
        // file holds, so one comparison serves all depths.
        TColorEntry ours = s.PixelToRGB8(s.GetPixel(x, y), TLowBits::Fill);
        // Up to 8 bits the hidden pixels take an index no pixel uses, made black; when every
        // index is used, the one nearest black is made black, and its shown pixels with it.
        if (c.Bits <= 8 && s.FindUnusedColor() < 0 && s.GetPixel(x, y) == s.NearestIndex(0, 0, 0)) {
          ours = TColorEntry{};
        }
        ASSERT_EQ(ours, (TColorEntry{p[0], p[1], p[2]})) << x << "," << y;
      }
    }
    // And by our own reader, the hot spot included.
    TDIBSurface back;
    std::int64_t key = -1;
    bool is32 = false;
    TSaveOption options;
    back.LoadFromFileEx(file, key, true, false, is32, options);
    EXPECT_EQ(options.HotSpot, c.Cursor ? (TPoint{7, 3}) : TPoint{});
    EXPECT_EQ(is32, c.Alpha32);
  }
}

TEST(IconRead, OneImageNeverShowsThePicker) {
  TDIBSurface s;
  s.SetSize(4, 4, 8);
  TMemoryStream file;
  s.WriteIconFile(file, false, TPoint{}, false, nullptr, -1);
  TRecordingPicker picker(0);
  TPickerScope scope(&picker);
  TIconRead r;
  // The picker is asked for and one is set, so only the count of one image can keep it from being
  // called.
  ReadIcon(std::vector<std::uint8_t>(file.Memory(), file.Memory() + file.GetSize()), r, false,
           true);
  EXPECT_EQ(picker.Calls, 0);
  EXPECT_EQ(r.Surface.GetWidth(), 4);
}

TEST(IconRead, PickerLinesAndChoicesOutsideTheList) {
  const std::string horse = std::string(test::kWxImages) + "/horse.ico";
  if (!std::filesystem::exists(horse)) GTEST_SKIP() << "wx3.2-examples is not installed";
  // The file has images 0 and 1, so these are a negative choice, the first index past the end and
  // one far past it. Each falls back to image 0, and IconIndex reports the image read, not the
  // choice.
  for (const std::int32_t choice : {-1, 2, 99}) {
    TRecordingPicker picker(choice);
    TPickerScope scope(&picker);
    TIconRead r;
    ReadIcon(FileBytes(horse), r, false, true);
    EXPECT_EQ(r.Options.IconIndex, 0);
    ASSERT_EQ(picker.Lines.size(), 2u);
    EXPECT_EQ(picker.Lines[0], "001 : 32 x 32  4 bpp");
    EXPECT_EQ(picker.Lines[1], "002 : 16 x 16  4 bpp");
  }
  // Without the picker flag, or without a picker, image 0 is read without asking.
  TRecordingPicker picker(1);
  TPickerScope scope(&picker);
  TIconRead r;
  // The picker would choose image 1, so an index of 0 shows that it was not consulted.
  ReadIcon(FileBytes(horse), r, false, false);
  EXPECT_EQ(picker.Calls, 0);
  EXPECT_EQ(r.Options.IconIndex, 0);
}

TEST(IconRead, TransparencyBecomesAKeyWithoutLoadAlpha) {
  // A 4-bit icon that uses indices 0 to 2; the writer gives its transparent pixel the free index
  // 3, so the reader finds index 4 free, which takes the incoming colour.
  TDIBSurface s;
  s.SetSize(4, 2, 4);
  // Row 0 becomes 0, 1, 2, 0 and row 1 all 1, so the pixel hidden below at (2, 1) shares its index
  // with visible neighbours. They must keep index 1 while it alone changes.
  for (int x = 0; x < 4; ++x) s.SetPixel(x, 0, x % 3), s.SetPixel(x, 1, 1);
  TDIB alpha;
  alpha.SetSize(4, 2, 8);
  std::memset(alpha.GetBits(), 255, static_cast<std::size_t>(alpha.GetImageSize()));
  alpha.SetPixel(2, 1, 0);
  TMemoryStream file;
  s.WriteIconFile(file, false, TPoint{}, false, &alpha, -1);
  const std::vector<std::uint8_t> bytes(file.Memory(), file.Memory() + file.GetSize());

  TIconRead r;
  r.Key = 0x336699;  // red 0x99, green 0x66, blue 0x33
  ReadIcon(bytes, r, false);
  // The key came in as a colour and goes out as the palette index that now holds this colour.
  EXPECT_EQ(r.Key, 4);
  EXPECT_EQ(r.Surface.ColorTable[4], (TColorEntry{0x99, 0x66, 0x33}));
  EXPECT_EQ(r.Surface.GetPixel(2, 1), 4u);
  EXPECT_EQ(r.Surface.GetPixel(1, 1), 1u);
  EXPECT_EQ(r.Surface.AlphaPlane(), nullptr);

  // A 24-bit icon keys with the colour itself; LoadFromFile's colour is magenta.
  TDIBSurface t;
  t.SetSize(2, 1, 24);
  t.FillRect(t.GetBounds(), 0x102030);
  TDIB a2;
  a2.SetSize(2, 1, 8);
  // Only pixel (0, 0) is made opaque; the test relies on SetSize leaving (1, 0) at 0, which makes
  // it the transparent one.
  a2.SetPixel(0, 0, 255);
  test::TTempDir dir;
  t.SaveToFileEx(dir.File("t.ico"), -1, &a2, false, false, TPoint{});
  TDIBSurface u;
  u.LoadFromFile(dir.File("t.ico"));
  EXPECT_EQ(u.GetPixel(0, 0), 0x102030u);
  EXPECT_EQ(u.GetPixel(1, 0), 0xFF00FFu);
}

TEST(IconRead, DamagedAndUnsupportedFilesRaise) {
  TDIBSurface s;
  s.SetSize(8, 8, 24);
  TMemoryStream file;
  s.WriteIconFile(file, false, TPoint{}, false, nullptr, -1);
  const std::vector<std::uint8_t> good(file.Memory(), file.Memory() + file.GetSize());
  struct TCase {
    const char* Name;
    std::size_t At;
    std::uint8_t Value;
    const char* Message;
  };
  // Positions follow the icon layout: a 6-byte directory with type at 2 and count at 4, one
  // 16-byte entry with the data size at 14 to 17 and the offset at 18 to 21, then the 40-byte
  // bitmap header at 22. Numbers are little-endian, so 0x10 at byte 17 adds 0x10000000 to the
  // size, and 2 in the second byte of the colour count means 512.
  const TCase cases[] = {
      {"no images", 4, 0, kDamagedData},
      {"type 3", 2, 3, kDamagedData},
      {"offset past the end", 21, 0x10, kDamagedData},
      {"size past the end", 17, 0x10, kDamagedData},
      {"header size 12", 22, 12, kDamagedData},
      {"colour count above 256", 22 + 33, 2, kDamagedData},
      {"run-length compression", 22 + 16, 1, kDamagedData},
      {"PNG data", 22, 0x89, kIconPngImage},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::uint8_t> bad = good;
    bad[c.At] = c.Value;
    if (std::string(c.Name) == "PNG data") {
      const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
      // The whole 8-byte signature replaces the start of the bitmap header, so that the entry
      // looks like PNG data and gets its own message, not the one for damage.
      std::copy(sig, sig + 8, bad.begin() + 22);
    }
    TIconRead r;
    try {
      ReadIcon(bad, r, true);
      ADD_FAILURE() << "no error";
    } catch (const EOrviError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
  // The AND mask must be there whole.
  std::vector<std::uint8_t> cut(good.begin(), good.end() - 1);
  // The entry's size shrinks with the file, so the data still lies within it and only the mask is
  // one byte short. The size is 40 + 192 + 32 = 264, whose low byte 8 becomes 7 without a borrow.
  cut[14] = static_cast<std::uint8_t>(cut[14] - 1);
  TIconRead r;
  EXPECT_THROW(ReadIcon(cut, r, true), EOrviError);
}

TEST(IconRead, PngEntriesOfIcotoolRaise) {
  if (!HaveIconTools()) GTEST_SKIP() << "icoutils or ImageMagick is not installed";
  test::TTempDir dir;
  const std::string png = dir.File("big.png");
  ASSERT_EQ(std::system(("convert rose: -resize '64x64!' PNG32:'" + png + "'").c_str()), 0);
  // The -r option stores the PNG as it is inside the icon and does not turn it into a bitmap.
  ASSERT_EQ(
      std::system(
          ("icotool -c -r '" + png + "' -o '" + dir.File("p.ico") + "' >/dev/null 2>&1").c_str()),
      0);
  TIconRead r;
  try {
    ReadIcon(FileBytes(dir.File("p.ico")), r, true);
    ADD_FAILURE() << "no error";
  } catch (const EOrviError& e) {
    EXPECT_STREQ(e.what(), kIconPngImage);
  }
}

TEST(IconRead, PixbufHostileIcons) {
  const std::filesystem::path folder = test::kPixbufImages;
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "gdk-pixbuf-tests is not installed";
  int seen = 0;
  for (const char* sub : {"fail", "randomly-modified", "reftests"}) {
    for (const auto& item : std::filesystem::directory_iterator(folder / sub)) {
      if (item.path().extension() != ".ico" && item.path().extension() != ".cur") continue;
      SCOPED_TRACE(item.path().string());
      TDIBSurface s;
      TPoint hotSpot;
      TMemoryStream data;
      Fill(data, FileBytes(item.path().string()));
      // Two outcomes pass: a picture with its alpha plane, or EOrviError with the surface left
      // empty and no half-read picture in it. An exception of another type escapes and fails the
      // test.
      try {
        ReadCursorPicture(data, s, hotSpot);
        EXPECT_NE(s.AlphaPlane(), nullptr);
      } catch (const EOrviError&) {
        EXPECT_TRUE(s.IsEmpty());
      }
      ++seen;
    }
  }
  // Guards against a pass in which the folders hold hardly any icons and the loop checks next to
  // nothing.
  EXPECT_GE(seen, 8);
}

TEST(CursorPicture, AnimatedCursorsGiveTheirFirstFrame) {
  const std::string cur = std::string(test::kWxImages) + "/horse.cur";
  if (!std::filesystem::exists(cur)) GTEST_SKIP() << "wx3.2-examples is not installed";
  const std::vector<std::uint8_t> frame = FileBytes(cur);
  // Builds a RIFF chunk: a four-letter id, the body's size as four little-endian bytes, the body,
  // and a zero byte if the size is odd. That byte is not counted in the size: a body of 5 bytes
  // states 5 but takes 4 + 4 + 5 + 1 = 14.
  auto chunk = [](const char* id, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> c(id, id + 4);
    for (int i = 0; i < 4; ++i) c.push_back(static_cast<std::uint8_t>(body.size() >> (8 * i)));
    c.insert(c.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) c.push_back(0);
    return c;
  };
  std::vector<std::uint8_t> fram = {'f', 'r', 'a', 'm'};
  const std::vector<std::uint8_t> icon = chunk("icon", frame);
  fram.insert(fram.end(), icon.begin(), icon.end());
  fram.insert(fram.end(), icon.begin(), icon.end());
  // The form type comes first in the RIFF body, as the list type does in the LIST body, and both
  // count towards their chunk's size.
  std::vector<std::uint8_t> body = {'A', 'C', 'O', 'N'};
  const std::vector<std::uint8_t> anih = chunk("anih", std::vector<std::uint8_t>(36, 0));
  const std::vector<std::uint8_t> list = chunk("LIST", fram);
  body.insert(body.end(), anih.begin(), anih.end());
  body.insert(body.end(), list.begin(), list.end());
  const std::vector<std::uint8_t> ani = chunk("RIFF", body);

  TDIBSurface direct, animated;
  TPoint directSpot, animatedSpot;
  TMemoryStream s;
  Fill(s, frame);
  ReadCursorPicture(s, direct, directSpot);
  Fill(s, ani);
  ReadCursorPicture(s, animated, animatedSpot);
  EXPECT_EQ(animatedSpot, directSpot);
  ASSERT_EQ(animated.GetWidth(), direct.GetWidth());
  for (std::int32_t y = 0; y < direct.GetHeight(); ++y) {
    for (std::int32_t x = 0; x < direct.GetWidth(); ++x) {
      ASSERT_EQ(animated.GetPixel(x, y), direct.GetPixel(x, y));
      ASSERT_EQ(animated.AlphaPlane()->GetPixel(x, y), direct.AlphaPlane()->GetPixel(x, y));
    }
  }
  // A frame list whose chunk claims more than the container holds has no frame.
  std::vector<std::uint8_t> cut = ani;
  // The sizes stated in the RIFF and LIST headers stay as they were, so both now claim 100 bytes
  // more than the data has.
  cut.resize(ani.size() - 100);
  TMemoryStream frameOut;
  Fill(s, cut);
  EXPECT_FALSE(UnwrapAniFrame(s, frameOut));
  // The wx sample's animated cursor reads by its first frame.
  const std::string horse3 = std::string(test::kWxImages) + "/horse3.ani";
  Fill(s, FileBytes(horse3));
  ReadCursorPicture(s, animated, animatedSpot);
  EXPECT_FALSE(animated.IsEmpty());
  EXPECT_EQ(animated.GetBitCount(), 24);
}

TEST(IconFiles, ExtensionsInAnyCaseAndTheBitmapAlphaRule) {
  test::TTempDir dir;
  TDIBSurface s;
  s.SetSize(5, 4, 24);
  s.FillRect(s.GetBounds(), 0x405060);
  TDIB alpha;
  alpha.SetSize(5, 4, 8);
  // The 20 values run from 0 to 228 in steps of 12 and all differ, so a shifted or flipped plane
  // is noticed: i = 7 puts 84 at (2, 1).
  for (int i = 0; i < 20; ++i) alpha.SetPixel(i % 5, i / 5, 12 * i);
  struct TCase {
    const char* Name;
    const char* Magic;  // the first bytes the format writes
  };
  // The last extension decides, whatever its case: "f.tga.bmp" is a bitmap, and so is a name
  // without an extension.
  const TCase cases[] = {{"a.TGA", "\x00\x00\x02"},
                         {"b.Ico", "\x00\x00\x01"},
                         {"c.cUr", "\x00\x00\x02"},
                         {"d.bmp", "BM"},
                         {"e", "BM"},
                         {"f.tga.bmp", "BM"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = dir.File(c.Name);
    s.SaveToFile(file);
    const std::vector<std::uint8_t> bytes = FileBytes(file);
    // The length is given explicitly because three of the markers begin with zero bytes, at which
    // a plain conversion would stop. The search is case-sensitive, so "f.tga.bmp" does not match
    // "TGA" and keeps the bitmap's length of 2.
    const std::string magic(c.Magic, std::string(c.Name).find("TGA") != std::string::npos ||
                                             std::string(c.Name).find("Ico") != std::string::npos ||
                                             std::string(c.Name).find("cUr") != std::string::npos
                                         ? 3
                                         : 2);
    ASSERT_GE(bytes.size(), magic.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(magic.size())),
              magic);
    TDIBSurface back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.GetPixel(4, 3), 0x405060u);
  }
  // A BMP saved with an alpha plane has 32 bits, whose fourth bytes load back as the plane.
  const std::string bmp = dir.File("alpha.bmp");
  s.SaveToFileEx(bmp, -1, &alpha, false, false, TPoint{});
  TDIBSurface back;
  // Starts at a value other than the expected -1, to show that the load sets the key itself.
  std::int64_t key = 5;
  bool is32 = true;
  TSaveOption options;
  back.LoadFromFileEx(bmp, key, true, false, is32, options);
  EXPECT_EQ(key, -1);
  EXPECT_TRUE(options.AlphaFromBitmap);
  EXPECT_EQ(back.GetBitCount(), 24);
  ASSERT_NE(back.AlphaPlane(), nullptr);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(back.AlphaPlane()->GetPixel(i % 5, i / 5), static_cast<std::uint32_t>(12 * i));
  }
  TDIBSurface plain;
  // The plain load makes no plane and leaves the picture at 32 bits, in contrast to the 24 bits
  // and plane above from the same file.
  plain.LoadFromFile(bmp);
  EXPECT_EQ(plain.GetBitCount(), 32);
  EXPECT_EQ(plain.AlphaPlane(), nullptr);

  // A save that fails leaves the old file as it was.
  TDIBSurface empty;
  // Taken just before the failing saves, so the comparison covers the whole content and not merely
  // that the file still exists. The second save aims at a new name, which must not appear.
  const std::vector<std::uint8_t> before = FileBytes(bmp);
  EXPECT_THROW(empty.SaveToFile(bmp), EOrviError);
  EXPECT_THROW(empty.SaveToFile(dir.File("x.tga")), EOrviError);
  EXPECT_EQ(FileBytes(bmp), before);
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.tga")));
}

}  // namespace
}  // namespace orvi
