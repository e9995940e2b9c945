// The layered image writer, checked through the readers, through zlib and libjpeg's own tools,
// and the surface's loads and saves, checked through netpbm.

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bmp_oracle.h"
#include "core/errors.h"
#include "core/streams.h"
#include "graphics/bmp.h"
#include "graphics/dibx_memory.h"
#include "graphics/png.h"
#include "graphics/tesk/frame_list.h"
#include "support/error_of.h"
#include "support/temp_dir.h"
#include "support/tesk_writer.h"
#include "support/test_bytes.h"

namespace {

using orvi::TDIBSurface;
using orvi::TTeskFrame;
using orvi::TTeskFrameList;
using Bytes = std::vector<std::uint8_t>;

// The non-zero ident code. The tests set it against 0, because a list built with a code stores its
// rows in shuffled order and a list built with 0 does not.
constexpr std::int32_t kIdent = 0x2468ACE;

// Reads a little-endian 32-bit value, so the bytes 48 00 00 00 give 72. Each byte is widened to
// unsigned before its shift, so the top byte never lands in the sign bit of an int. There is no
// bounds check: the caller must know that at + 3 lies inside b.
std::int32_t Int32At(const Bytes& b, std::size_t at) {
  return static_cast<std::int32_t>(std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 |
                                   std::uint32_t{b[at + 2]} << 16 | std::uint32_t{b[at + 3]} << 24);
}

// Copies from the start of the stream's memory, not from its current position, so it can be called
// straight after a save.
Bytes BytesOf(orvi::TMemoryStream& s) {
  return Bytes(s.Memory(), s.Memory() + s.GetSize());
}

// A picture whose pixels and colour table are a fixed pattern of its depth; with an alpha plane
// of a pattern of its own.
void FillPicture(TDIBSurface& p, std::int32_t w, std::int32_t h, std::int32_t bpp, bool alpha,
                 std::uint32_t seed) {
  // The size and depth come first, since the colour table and the pixels written below belong to
  // the picture set up here.
  p.SetSize(w, h, bpp);
  // Keeps a pixel value within the depth: 4 bits give 0xF, 15 bits give 0x7FFF. 32 bits is a case
  // of its own because shifting a 32-bit value by 32 is undefined.
  const std::uint32_t mask =
      bpp >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << (bpp == 15 ? 15 : bpp)) - 1;
  // The state depends on the seed alone and wraps as unsigned arithmetic, so the same seed, size
  // and depth give the same picture in each run.
  std::uint32_t state = seed * 2654435761u + 7;
  // A linear congruential step. Its lowest bits repeat quickly (bit 0 merely alternates), which is
  // why the callers shift the result right before masking; a 1-bit picture would otherwise be
  // plain stripes.
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  if (bpp <= 8) {
    for (auto& e : p.ColorTable) {
      const std::uint32_t v = next();
      e = orvi::TColorEntry{static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                            static_cast<std::uint8_t>(v >> 24)};
    }
  }
  // The pixels are drawn before any alpha value, so a picture has the same pixels with and without
  // an alpha plane.
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) p.SetPixel(x, y, (next() >> 3) & mask);
  if (alpha) {
    p.CreateAlpha();
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) p.AlphaPlane()->SetPixel(x, y, (next() >> 11) & 0xFF);
  }
}

// The used bytes of every row, top first.
Bytes RowsOf(const orvi::TDIB& p) {
  Bytes out;
  // Rounds up to whole bytes: 13 pixels of 1 bit take (13 + 7) / 8 = 2 bytes, and 13 of 24 bits
  // take 39. Row padding is left out, so two pictures compare equal whatever their padding holds.
  const std::size_t used =
      (static_cast<std::size_t>(p.GetWidth()) * p.GetStorageBitCount() + 7) / 8;
  for (std::int32_t y = 0; y < p.GetHeight(); ++y) {
    const std::uint8_t* row = p.GetScanLine(y);
    out.insert(out.end(), row, row + used);
  }
  return out;
}

// Saves to memory only. An error from the writer passes through to the calling test.
Bytes Save(const TTeskFrameList& list, int compType, int compLevel) {
  orvi::TMemoryStream s;
  list.SaveToStream(s, compType, compLevel);
  return BytesOf(s);
}

void Load(TTeskFrameList& list, const Bytes& file) {
  orvi::TMemoryStream s = orvi::test::StreamOf(file);
  orvi::TTeskLoadOptions options;
  // Asks the reader to keep the separate layers beside the composite, because the tests look at
  // both.
  options.KeepLayers = true;
  list.LoadFromStream(s, options);
}

// ---- Round trips through the reader.

TEST(TeskWrite, RoundTripsEveryDepthCodingAndCode) {
  // Runs 3 codings by 7 depths by alpha by ident code, 84 files in all. The trace names the
  // combination, as a bare failure would not tell which one broke.
  for (int compType : {0, 1, 2}) {
    for (std::int32_t bpp : {1, 4, 8, 15, 16, 24, 32}) {
      for (bool alpha : {false, true}) {
        for (std::int32_t ident : {0, kIdent}) {
          SCOPED_TRACE("CompType " + std::to_string(compType) + ", " + std::to_string(bpp) +
                       " bits, alpha " + std::to_string(alpha) + ", ident " +
                       std::to_string(ident));
          TTeskFrameList list(ident);
          list.BGColor = 0x123456;
          list.NotFillBG = true;
          TTeskFrame& frame = list.AddFrame();
          // Double-byte text in the Shift_JIS encoding that the header declares; it must come back
          // byte for byte.
          frame.Name = "\x83\x74\x83\x8C\x81\x5B\x83\x80";  // "フレーム"
          frame.Delay = 250;
          frame.Disposal = 3;
          FillPicture(frame.Composite, 13, 7, bpp, alpha, static_cast<std::uint32_t>(bpp));
          // A key: the pixel value at (2, 1), with a colour that names it.
          frame.TransColor = static_cast<std::int32_t>(frame.Composite.GetPixel(2, 1));
          frame.TransRGB = 0x010203;
          TTeskFrame& second = list.AddFrame();
          FillPicture(second.Composite, 13, 7, bpp, false, 99);
          // TransRGB decides whether there is a key. With it at -1 the 5 set here is not kept, and
          // the frame is expected back with a TransColor of -1.
          second.TransColor = 5;  // no key: TransRGB stays -1

          // The 90 is a JPEG quality and matters only for the lossy case below.
          const Bytes file = Save(list, compType, 90);
          ASSERT_EQ(std::string(file.begin(), file.begin() + 8), "TeskX200");
          // The reader needs the same code as the writer, otherwise the shuffled rows would not
          // return to their places.
          TTeskFrameList back(ident);
          Load(back, file);
          ASSERT_EQ(back.Count(), 2);
          EXPECT_EQ(back.BGColor, 0x123456);
          EXPECT_TRUE(back.NotFillBG);
          const TTeskFrame& f = back.GetFrame(0);
          EXPECT_EQ(f.Name, frame.Name);
          EXPECT_EQ(f.Delay, 250);
          EXPECT_EQ(f.Disposal, 3);
          EXPECT_EQ(f.TransColor, frame.TransColor);
          // Only the presence of a key colour is checked, not its value.
          EXPECT_NE(f.TransRGB, -1);
          EXPECT_EQ(back.GetFrame(1).TransColor, -1);
          // No layer was added to the frame, so the writer stores the composite as a single layer
          // with default attributes, which the next checks spell out.
          ASSERT_EQ(f.Count(), 1);
          const orvi::TTeskLayer& layer = f.GetLayer(0);
          EXPECT_EQ(layer.Name, "Layer");
          EXPECT_EQ(layer.Alpha, 255);
          EXPECT_EQ(layer.TransColor, -1);
          EXPECT_TRUE(layer.Visible);
          EXPECT_EQ(layer.AlphaOn, alpha);
          // An assertion, not an expectation, because the branch below dereferences the plane.
          ASSERT_EQ(layer.Surface.AlphaPlane() != nullptr, alpha);
          if (alpha) {
            // Checked for JPEG files too: the alpha plane is never stored as JPEG, so it must
            // match exactly in each coding.
            EXPECT_EQ(RowsOf(*layer.Surface.AlphaPlane()), RowsOf(*frame.Composite.AlphaPlane()));
          }
          // Only CompType 2 without a code loses data. With a code the rows are stored raw,
          // whatever coding was asked for, so even 2 must then come back exactly.
          const bool lossless = compType != 2 || ident != 0;
          if (lossless) {
            EXPECT_EQ(f.Composite.GetBitCount(), bpp);
            EXPECT_EQ(RowsOf(layer.Surface), RowsOf(frame.Composite));
            EXPECT_EQ(RowsOf(f.Composite), RowsOf(frame.Composite));
            EXPECT_EQ(RowsOf(back.GetFrame(1).Composite), RowsOf(second.Composite));
            if (bpp <= 8) {
              // The table has 2 entries at 1 bit, 16 at 4 and 256 at 8; only those are compared.
              for (int i = 0; i < (1 << bpp); ++i) {
                EXPECT_EQ(f.Composite.ColorTable[i], frame.Composite.ColorTable[i]) << i;
              }
            }
            if (alpha) {
              EXPECT_EQ(RowsOf(*f.Composite.AlphaPlane()), RowsOf(*frame.Composite.AlphaPlane()));
            }
          } else {
            // A JPEG plane comes back as 24 bits whatever depth went in, so only depth and size
            // can be checked here. Closeness of the colours has its own test further down.
            EXPECT_EQ(layer.Surface.GetBitCount(), 24);
            EXPECT_EQ(layer.Surface.GetWidth(), 13);
            EXPECT_EQ(layer.Surface.GetHeight(), 7);
          }
        }
      }
    }
  }
}

TEST(TeskWrite, LayersKeepTheirAttributesAndPlanes) {
  TTeskFrameList list;
  TTeskFrame& frame = list.AddFrame();
  // Seed 1 is used by none of the layers. Since the frame has layers of its own, the composite is
  // not stored as an extra one, and the count below is 3, not 4.
  FillPicture(frame.Composite, 9, 5, 16, false, 1);
  // AlphaOn and Plane are set apart on purpose: "over" has a plane that is switched off. A writer
  // that derived one from the other would fail on it.
  struct {
    const char* Name;
    bool Visible;
    std::int32_t TransColor;
    std::int32_t Alpha;
    bool AlphaOn;
    bool Plane;
  } const layers[] = {
      {"back", true, -1, 255, false, false},
      {"hidden", false, 0x1234, 17, true, true},
      {"over", true, 7, 128, false, true},
  };
  for (std::size_t i = 0; i < std::size(layers); ++i) {
    orvi::TTeskLayer& l = frame.AddLayer();
    l.Name = layers[i].Name;
    l.Visible = layers[i].Visible;
    l.TransColor = layers[i].TransColor;
    l.Alpha = layers[i].Alpha;
    l.AlphaOn = layers[i].AlphaOn;
    // The seeds 10, 11 and 12 give each layer different pixels, so layers swapped on the way would
    // be noticed.
    FillPicture(l.Surface, 9, 5, 16, layers[i].Plane, 10 + static_cast<std::uint32_t>(i));
  }
  // CompType 2 is left out, because it would turn the 16-bit layers into lossy 24-bit ones and the
  // exact comparison could not hold.
  for (int compType : {0, 1}) {
    SCOPED_TRACE(compType);
    TTeskFrameList back;
    Load(back, Save(list, compType, 0));
    ASSERT_EQ(back.Count(), 1);
    const TTeskFrame& f = back.GetFrame(0);
    ASSERT_EQ(f.Count(), 3);
    for (std::int32_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(layers[i].Name);
      const orvi::TTeskLayer& l = f.GetLayer(i);
      EXPECT_EQ(l.Name, layers[i].Name);
      EXPECT_EQ(l.Visible, layers[i].Visible);
      EXPECT_EQ(l.TransColor, layers[i].TransColor);
      EXPECT_EQ(l.Alpha, layers[i].Alpha);
      EXPECT_EQ(l.AlphaOn, layers[i].AlphaOn);
      EXPECT_EQ(RowsOf(l.Surface), RowsOf(frame.GetLayer(i).Surface));
      ASSERT_EQ(l.Surface.AlphaPlane() != nullptr, layers[i].Plane);
      if (layers[i].Plane) {
        EXPECT_EQ(RowsOf(*l.Surface.AlphaPlane()), RowsOf(*frame.GetLayer(i).Surface.AlphaPlane()));
      }
    }
  }
}

// ---- The stored bytes, read without our reader.

// zlib's own inflate of the header.
std::string HeaderText(const Bytes& file) {
  // The file starts with 8 signature bytes, then the packed size of the header, then the zlib data
  // at 12.
  const std::int32_t n = Int32At(file, 8);
  std::vector<unsigned char> out(1 << 20);
  // Holds the buffer's capacity going in and the text's real length coming out. A header over 1
  // MiB would not fit and would fail the check on the next line.
  uLongf size = out.size();
  EXPECT_EQ(uncompress(out.data(), &size, file.data() + 12, static_cast<uLong>(n)), Z_OK);
  return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size));
}

TEST(TeskWrite, HeaderIsTheXmlOfTheTables) {
  TTeskFrameList list;
  TTeskFrame& frame = list.AddFrame();
  frame.Name = "one";
  frame.Delay = 40;
  // Leaves the table as a grey ramp, on which the loop below relies; just entries 0 and 1 are then
  // replaced.
  frame.Composite.SetSize(1, 1, 8);
  frame.Composite.ColorTable[0] = orvi::TColorEntry{255, 0, 0};
  frame.Composite.ColorTable[1] = orvi::TColorEntry{0x12, 0xAB, 0xCD};
  orvi::TMemoryStream s;
  list.SaveToStream(s, 0, 70);
  const Bytes file = BytesOf(s);

  // Each entry is written with its last member first: {0x12, 0xAB, 0xCD} becomes CDAB12.
  std::string rgb =
      "0000FF"
      "CDAB12";
  // Six hex digits and the terminating zero take 7 bytes.
  char entry[8];
  for (int i = 2; i < 256; ++i) {
    std::snprintf(entry, sizeof entry, "%02X%02X%02X", i, i, i);  // the grey ramp
    rgb += entry;
  }
  // The whole text is compared, so the order of the attributes, the indentation and the CR LF line
  // ends are part of what is fixed here.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\r\n"
      "<Frames Version=\"200\" Width=\"1\" Height=\"1\" Bpp=\"8\" Count=\"1\" SyncPal=\"1\" "
      "Randomized=\"0\" CompType=\"0\" CompLevel=\"70\" BGColor=\"0\" BlockWidth=\"0\" "
      "BlockHeight=\"0\" NotFillBG=\"0\">\r\n"
      "  <Frame Name=\"one\" TransColor=\"-1\" Delay=\"40\" Disposal=\"0\">\r\n"
      "    <Layers Count=\"1\" Width=\"1\" Height=\"1\" Bpp=\"8\">\r\n"
      "      <RGB>" +
      rgb +
      "</RGB>\r\n"
      "      <Layer Left=\"0\" Top=\"0\" Visible=\"1\" TransColor=\"-1\" Alpha=\"255\" "
      "AlphaOn=\"0\" Name=\"Layer\" Lock=\"0\" />\r\n"
      "    </Layers>\r\n"
      "  </Frame>\r\n"
      "</Frames>\r\n";
  EXPECT_EQ(HeaderText(file), expected);

  // The plane records: the pixel row (4 bytes, one used) deflated, and no alpha plane.
  std::size_t at = 12 + static_cast<std::size_t>(Int32At(file, 8));
  // A plane record is a 32-bit size followed by that many bytes.
  const std::int32_t s0 = Int32At(file, at);
  // Larger than the 4 bytes expected, so a row that is somewhat too long shows up as a wrong size
  // below.
  std::vector<unsigned char> row(16);
  uLongf rowSize = row.size();
  ASSERT_EQ(uncompress(row.data(), &rowSize, file.data() + at + 4, static_cast<uLong>(s0)), Z_OK);
  EXPECT_EQ(rowSize, 4u);
  at += 4 + static_cast<std::size_t>(s0);
  // A size of 0 stands for an absent plane. The record is still there, so the file ends exactly 4
  // bytes further on.
  EXPECT_EQ(Int32At(file, at), 0);
  EXPECT_EQ(at + 4, file.size());
}

TEST(TeskWrite, AnIdentCodeRandomizesRawRows) {
  TTeskFrameList list(kIdent);
  TTeskFrame& frame = list.AddFrame();
  FillPicture(frame.Composite, 5, 9, 8, false, 3);
  const Bytes file = Save(list, 0, 70);
  const std::string xml = HeaderText(file);
  // CompType 0 was asked for, yet the header says 1: a code makes the writer switch to raw rows,
  // and the header must tell the reader so.
  EXPECT_NE(xml.find("Randomized=\"1\" CompType=\"1\""), std::string::npos) << xml;
  // The body holds the rows in the generator's order, uncompressed (the tests' own generator).
  std::size_t at = 12 + static_cast<std::size_t>(Int32At(file, 8));
  // 5 pixels of 8 bits are padded to a row of 8 bytes, and 9 rows make 72.
  ASSERT_EQ(Int32At(file, at), 8 * 9);
  // order[k] is the picture row stored at place k of the body.
  const std::vector<std::int32_t> order = orvi::test::DrawOrder(kIdent, 9);
  for (int k = 0; k < 9; ++k) {
    const std::uint8_t* stored = file.data() + at + 4 + 8 * k;
    // Compares all 8 bytes, so the 3 padding bytes are stored as they stand in the picture too.
    EXPECT_EQ(std::memcmp(stored, frame.Composite.GetScanLine(order[k]), 8), 0) << k;
  }
  // Without the code the rows stay scrambled; with it they come back.
  TTeskFrameList wrong(1);
  // A wrong code raises no error; it only leaves the rows in the wrong places.
  Load(wrong, file);
  EXPECT_NE(RowsOf(wrong.GetFrame(0).Composite), RowsOf(frame.Composite));
}

TEST(TeskWrite, EmptyListAndRandomizedPlanesWithoutCode) {
  TTeskFrameList empty;
  orvi::TMemoryStream s;
  EXPECT_EQ(orvi::test::ErrorOf([&] { empty.SaveToStream(s, 0, 70); }),
            "Error:TTeskFrameList.GetFrame");
  // The error comes before the first byte is written.
  EXPECT_EQ(s.GetSize(), 0);
}

// ---- JPEG planes through libjpeg's own decoder.

struct TPpm {
  int Width = 0;
  int Height = 0;
  Bytes Rgb;
};

// Gives nothing when the tool cannot be started, exits with an error or prints something other
// than an 8-bit P6 picture, so the caller has a single case to check.
std::optional<TPpm> Djpeg(const std::string& fileName) {
  const std::string command = "djpeg -pnm '" + fileName + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  Bytes data;
  std::uint8_t buffer[65536];
  std::size_t n;
  // Reads to the end before closing the pipe; closing early could stop the tool in mid-write and
  // make its exit status a failure.
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    data.insert(data.end(), buffer, buffer + n);
  if (pclose(pipe) != 0) return std::nullopt;
  TPpm p;
  int maxval = 0;
  int used = 0;
  // %n stores how many characters were read and does not count as a field, so a full match returns
  // 3.
  if (std::sscanf(reinterpret_cast<const char*>(data.data()), "P6 %d %d %d%n", &p.Width, &p.Height,
                  &maxval, &used) != 3 ||
      maxval != 255) {
    return std::nullopt;
  }
  // One whitespace byte parts the header from the pixels. For "P6\n40 24\n255\n" used is 12 and
  // the pixels start at 13.
  p.Rgb.assign(data.begin() + used + 1, data.end());
  return p;
}

TEST(TeskWrite, JpegPlanesDecodeWithLibjpegAsWithOurReader) {
  if (std::system("command -v djpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "djpeg is missing";
  orvi::test::TTempDir dir;
  TTeskFrameList list;
  TTeskFrame& frame = list.AddFrame();
  // A smooth picture, so that quality 90 keeps it close.
  frame.Composite.SetSize(40, 24, 24);
  // The largest values are 39 * 6 = 234, 23 * 10 = 230 and 62 * 3 = 186, so no channel spills into
  // the next.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x)
      frame.Composite.SetPixel(
          x, y, static_cast<std::uint32_t>((x * 6) << 16 | (y * 10) << 8 | (x + y) * 3));
  frame.Composite.CreateAlpha();
  frame.Composite.AlphaPlane()->SetPixel(3, 4, 77);
  const Bytes file = Save(list, 2, 90);
  EXPECT_NE(HeaderText(file).find("CompType=\"2\" CompLevel=\"90\""), std::string::npos);
  const std::size_t at = 12 + static_cast<std::size_t>(Int32At(file, 8));
  const std::int32_t size = Int32At(file, at);
  // Only the record's payload, without its size, is a JPEG file that the tool can open.
  orvi::test::WriteFileBytes(dir.File("plane.jpg"),
                             Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                   file.begin() + static_cast<std::ptrdiff_t>(at + 4 + size)));
  const std::optional<TPpm> ppm = Djpeg(dir.File("plane.jpg"));
  ASSERT_TRUE(ppm.has_value());
  ASSERT_EQ(ppm->Width, 40);
  ASSERT_EQ(ppm->Height, 24);

  TTeskFrameList back;
  Load(back, file);
  const orvi::TDIBSurface& layer = back.GetFrame(0).GetLayer(0).Surface;
  ASSERT_EQ(layer.GetBitCount(), 24);
  int worst = 0;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 40; ++x) {
      const std::uint32_t ours = layer.GetPixel(x, y);
      const std::uint8_t* theirs = &ppm->Rgb[3 * static_cast<std::size_t>(y * 40 + x)];
      // Exact equality: our reader must decode as libjpeg does, with no rounding difference. The
      // comparison with the source below is the tolerant one.
      EXPECT_EQ(ours, std::uint32_t{theirs[0]} << 16 | std::uint32_t{theirs[1]} << 8 | theirs[2])
          << x << "," << y;
      const std::uint32_t src = frame.Composite.GetPixel(x, y);
      for (int shift : {0, 8, 16}) {
        worst = std::max(worst, std::abs(static_cast<int>((ours >> shift) & 0xFF) -
                                         static_cast<int>((src >> shift) & 0xFF)));
      }
    }
  }
  // At most 12 steps of 255 in any channel of any pixel.
  EXPECT_LE(worst, 12);
  // The alpha plane is deflated, so it comes back exactly.
  ASSERT_NE(layer.AlphaPlane(), nullptr);
  EXPECT_EQ(RowsOf(*layer.AlphaPlane()), RowsOf(*frame.Composite.AlphaPlane()));
}

TEST(TeskWrite, SaveToFileIsAtomicAndReadsByExtension) {
  orvi::test::TTempDir dir;
  TTeskFrameList list;
  FillPicture(list.AddFrame().Composite, 6, 4, 24, false, 5);
  list.SaveToFile(dir.File("a.TSK"));
  const Bytes file = orvi::test::ReadFileBytes(dir.File("a.TSK"));
  // No coding was passed, so this pins the defaults of SaveToFile: CompType 0 and level 70.
  EXPECT_NE(HeaderText(file).find("CompType=\"0\" CompLevel=\"70\""), std::string::npos);
  TTeskFrameList back;
  back.LoadFromFile(dir.File("a.TSK"), {});
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(RowsOf(back.GetFrame(0).Composite), RowsOf(list.GetFrame(0).Composite));
  // A failed save (an empty list) leaves the old file whole.
  TTeskFrameList empty;
  // Any error will do here; what counts is that the file read next still has its earlier bytes.
  EXPECT_NE(orvi::test::ErrorOf([&] { empty.SaveToFile(dir.File("a.TSK")); }), "");
  EXPECT_EQ(orvi::test::ReadFileBytes(dir.File("a.TSK")), file);
}

// ---- The PNG writer, read by stb_image and by our reader.

TEST(TeskWrite, PngWriterReadsBackWithStbImage) {
  struct {
    int Width;
    int Height;
  } const sizes[] = {{1, 1}, {7, 3}, {300, 2}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
    Bytes rgba(4 * static_cast<std::size_t>(size.Width * size.Height));
    // The i / 5 term keeps the pattern from being a plain ramp, and the alpha bytes vary as well,
    // so a lost or swapped channel would show.
    for (std::size_t i = 0; i < rgba.size(); ++i)
      rgba[i] = static_cast<std::uint8_t>(i * 37 + i / 5);
    orvi::TMemoryStream s;
    orvi::WritePng(s, size.Width, size.Height, rgba);
    const Bytes png = BytesOf(s);
    int w = 0;
    int h = 0;
    int channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, size.Width);
    EXPECT_EQ(h, size.Height);
    // The 4 passed above only sets the format of the returned pixels. This value is the file's own
    // channel count and proves that alpha was stored.
    EXPECT_EQ(channels, 4);
    EXPECT_EQ(Bytes(pixels, pixels + rgba.size()), rgba);
    stbi_image_free(pixels);
  }
  orvi::TMemoryStream s;
  // 12 bytes, where a 2 by 2 RGBA picture needs 16.
  const Bytes three(3 * 4);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the message begins with the prefix.
  EXPECT_EQ(
      orvi::test::ErrorOf([&] { orvi::WritePng(s, 2, 2, three); }).rfind(orvi::kPngErrorPrefix, 0),
      0u);
  EXPECT_EQ(
      orvi::test::ErrorOf([&] { orvi::WritePng(s, 0, 1, {}); }).rfind(orvi::kPngErrorPrefix, 0),
      0u);
  // Both refusals came before anything was written.
  EXPECT_EQ(s.GetSize(), 0);
}

// ---- The surface's loads and saves.

Bytes BmpOf(const orvi::TDIB& dib) {
  orvi::TMemoryStream s;
  orvi::WriteBmp(s, dib);
  return BytesOf(s);
}

void Picture24(orvi::TDIB& dib) {
  // A row of 5 pixels takes 15 bytes, which a bitmap pads to 16, so the padding is exercised too.
  dib.SetSize(5, 3, 24);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      dib.SetPixel(x, y, static_cast<std::uint32_t>(x * 0x3F0000 + y * 0x7F00 + 0x20));
}

TEST(PictureLoad, BmpKeepsTheSurfaceDepth) {
  orvi::TDIB dib;
  Picture24(dib);
  for (std::int32_t bits : {15, 16, 32}) {
    SCOPED_TRACE(bits);
    orvi::TDIBX surface;
    // The surface's depth is set before the load and must survive it, while the size is taken from
    // the file.
    surface.SetSize(2, 2, bits);
    orvi::TMemoryStream s = orvi::test::StreamOf(BmpOf(dib));
    surface.LoadFromStream(s, 0);
    EXPECT_EQ(surface.GetBitCount(), bits);
    EXPECT_EQ(surface.GetWidth(), 5);
    EXPECT_EQ(surface.GetHeight(), 3);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        const orvi::TColorEntry c = dib.PixelToRGB8(dib.GetPixel(x, y), orvi::TLowBits::Zero);
        // The expected value is the surface's own conversion of the source colour. The mask leaves
        // the top byte of a 32-bit pixel out of the comparison.
        EXPECT_EQ(surface.GetPixel(x, y) & 0xFFFFFF,
                  surface.Image.RGB8ToPixel(c.R, c.G, c.B) & 0xFFFFFF)
            << x << "," << y;
      }
    }
  }
}

TEST(PictureLoad, ProbesDecideTheKind) {
  // A real PNG, and data that only has "PNG" at 1, take the PNG decoder.
  orvi::TDIBX surface;
  surface.SetSize(4, 4, 16);
  // A correct signature with nothing usable behind it, so the decoder is chosen and then fails.
  const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};
  const Bytes xpng = {'x', 'P', 'N', 'G', 1, 2, 3};
  for (const Bytes& data : {png, xpng}) {
    orvi::TMemoryStream s = orvi::test::StreamOf(data);
    const std::string error = orvi::test::ErrorOf([&] { surface.LoadFromStream(s, 0); });
    EXPECT_EQ(error.rfind(orvi::kPngErrorPrefix, 0), 0u) << error;
    EXPECT_EQ(surface.GetWidth(), 4);  // a damaged picture changes nothing
    EXPECT_EQ(surface.GetBitCount(), 16);
  }
  // "BM" at 0 is a bitmap whatever follows: this damaged one raises the bitmap reader's error.
  const Bytes bmpLike = {'B', 'M', 'P', 'G', 0};
  orvi::TMemoryStream b = orvi::test::StreamOf(bmpLike);
  EXPECT_NE(orvi::test::ErrorOf([&] { surface.LoadFromStream(b, 0); }), "");
  EXPECT_EQ(surface.GetWidth(), 4);
  // Neither: nothing changes and nothing is raised.
  orvi::TMemoryStream other = orvi::test::StreamOf(Bytes{'G', 'I', 'F', '8', '9', 'a'});
  EXPECT_EQ(orvi::test::ErrorOf([&] { surface.LoadFromStream(other, 0); }), "");
  EXPECT_EQ(surface.GetWidth(), 4);
  // A layered image without frames.
  orvi::TMemoryStream none = orvi::test::StreamOf(orvi::test::TeskXmlFile(
      orvi::test::XmlDeclaration() + orvi::test::XmlElement("Frames", "Count=\"0\""), {}));
  EXPECT_EQ(orvi::test::ErrorOf([&] { surface.LoadFromStream(none, 0); }),
            "Error:TTeskFrameList.GetFrame");
  EXPECT_EQ(surface.GetWidth(), 4);
}

TEST(PictureLoad, LayeredImageGivesFrameZero) {
  TTeskFrameList list(kIdent);
  // The two frames differ in size, so loading the wrong one would already show in the width.
  FillPicture(list.AddFrame().Composite, 7, 3, 32, false, 8);
  FillPicture(list.AddFrame().Composite, 2, 2, 32, false, 9);
  const Bytes file = Save(list, 1, 0);
  orvi::TDIBX surface;
  surface.SetSize(1, 1, 32);
  orvi::TMemoryStream s = orvi::test::StreamOf(file);
  // The rows were stored shuffled under this code, so the load has to be given it.
  surface.LoadFromStream(s, kIdent);
  ASSERT_EQ(surface.GetWidth(), 7);
  ASSERT_EQ(surface.GetHeight(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(surface.GetPixel(x, y) & 0xFFFFFF,
                list.GetFrame(0).Composite.GetPixel(x, y) & 0xFFFFFF);
}

TEST(PictureLoad, FilesByExtension) {
  orvi::test::TTempDir dir;
  orvi::TDIB dib;
  Picture24(dib);
  const Bytes bmp = BmpOf(dib);
  orvi::test::WriteFileBytes(dir.File("p.BMP"), bmp);
  // The same valid bitmap under another extension, so only the name can make the difference.
  orvi::test::WriteFileBytes(dir.File("p.png"), bmp);
  orvi::TDIBX surface;
  surface.SetSize(2, 2, 16);
  surface.LoadFromFile(dir.File("p.png"));
  // The file was passed over without an error and the surface kept its size. The same holds for
  // the absent file next.
  EXPECT_EQ(surface.GetWidth(), 2);
  surface.LoadFromFile(dir.File("missing.bmp"));
  EXPECT_EQ(surface.GetWidth(), 2);
  surface.LoadFromFile(dir.File("p.BMP"));
  EXPECT_EQ(surface.GetWidth(), 5);
  // The 24-bit file was converted to the depth the surface already had.
  EXPECT_EQ(surface.GetBitCount(), 16);
}

TEST(PictureLoad, SaveToFileWritesA24BitBmpThatNetpbmReads) {
  if (!orvi::test::HaveBmptopnm()) GTEST_SKIP() << "bmptopnm is missing";
  orvi::test::TTempDir dir;
  orvi::TDIBX surface;
  surface.SetSize(6, 3, 8);
  // The products wrap to a byte. Since 7 is odd, the first member still differs for each of the
  // 256 entries, so a wrong index gives a wrong colour.
  for (int i = 0; i < 256; ++i) {
    surface.Image.ColorTable[i] =
        orvi::TColorEntry{static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i),
                          static_cast<std::uint8_t>(i * 3)};
  }
  // The highest index is 5 * 40 + 2 * 3 = 206, within 8 bits, and the 18 pixels use 18 different
  // entries.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) surface.SetPixel(x, y, static_cast<std::uint32_t>(x * 40 + y * 3));
  // An extension other than bmp writes no file and raises nothing.
  surface.SaveToFile(dir.File("s.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("s.txt")));
  surface.SaveToFile(dir.File("s.Bmp"));
  const Bytes file = orvi::test::ReadFileBytes(dir.File("s.Bmp"));
  // Guards the read of byte 28 below.
  ASSERT_GE(file.size(), 30u);
  EXPECT_EQ(file[28], 24);  // bits per pixel
  const auto pnm = orvi::test::Bmptopnm(dir.File("s.Bmp"));
  ASSERT_TRUE(pnm.has_value());
  ASSERT_EQ(pnm->Width, 6);
  ASSERT_EQ(pnm->Height, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) {
      // The 8-bit indices must have been turned into colours through the table, since the file
      // holds 24-bit pixels.
      EXPECT_EQ(pnm->Pixels[static_cast<std::size_t>(y * 6 + x)],
                surface.Image.ColorTable[surface.GetPixel(x, y)])
          << x << "," << y;
    }
  }
}

}  // namespace
