// The layered image readers of both generations: headers and their defaults, frames and layers,
// every plane coding (zlib, raw, JPEG; rows and blocks; randomized orders), the post-read
// conversions and every refusal of damaged data. The files come from the test-side writer
// (support/tesk_writer.h), which shares no code with the readers; JPEG planes come from cjpeg
// and their expected pixels from djpeg.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/streams.h"
#include "core/sysutils.h"
#include "core/zlibstreams.h"
#include "graphics/tesk/frame_list.h"
#include "support/error_of.h"
#include "support/temp_dir.h"
#include "support/tesk_writer.h"
#include "support/test_bytes.h"

namespace {

using orvi::TDIBSurface;
using orvi::TTeskFrame;
using orvi::TTeskFrameList;
using orvi::TTeskLayer;
using orvi::TTeskLoadOptions;
using orvi::test::TBytes;
using orvi::test::TOldFile;
using orvi::test::TOldFrame;
using orvi::test::TOldLayer;
using orvi::test::TPlaneRows;
using orvi::test::XmlElement;

// Builds files of both layered formats in memory, reads them through the frame list and compares
// frames, layers and planes with what went in, or the error text with the expected one. An
// XML-headed file is a document, mostly from OneFrameDoc, followed by its planes in the order of
// the layers, pixels before alpha; a record-format file comes from a filled TOldFile. Load turns a
// raised error into text, so one call serves successes and refusals. Most tests keep the layers
// with the options set here, because without them only the composites remain after a load.
constexpr TTeskLoadOptions kKeep{.KeepLayers = true};

// Bytes of a row padded to a multiple of four; 15-bit pixels occupy 16 bits. 13 pixels at 24 bits
// are 312 bits, which gives (312 + 31) / 32 * 4 = 40 bytes, one of them padding.
std::int32_t RowLength(std::int32_t width, std::int32_t bpp) {
  const std::int32_t bits = bpp == 15 ? 16 : bpp;
  return (width * bits + 31) / 32 * 4;
}

// Rows of a plane: the used bytes of each row from a pattern of the seed, the padding 0. At 15
// bits the top bit of every word stays 0, as a 5-5-5 picture holds it.
TPlaneRows PatternRows(std::int32_t width, std::int32_t height, std::int32_t bpp, unsigned seed) {
  const std::int32_t bits = bpp == 15 ? 16 : bpp;
  // The bytes that hold pixels, without the padding to four: 13 pixels at 4 bits are 52 bits and
  // use 7 of the row's 8 bytes.
  const std::size_t used = (static_cast<std::size_t>(width) * bits + 7) / 8;
  TPlaneRows rows;
  for (std::int32_t y = 0; y < height; ++y) {
    // Seed and row number are mixed so that each row differs from its neighbours; rows that land
    // in the wrong place would not be noticed if they were alike.
    TBytes row = orvi::test::RandomBytes(static_cast<std::size_t>(RowLength(width, bpp)),
                                         seed * 7919u + static_cast<unsigned>(y));
    // RowsOf returns whole rows with their padding, and the comparisons take in each byte, so the
    // padding must have a known value.
    for (std::size_t i = used; i < row.size(); ++i) row[i] = 0;
    // The unused low bits of the last byte of a 1- or 4-bit row are padding too.
    if (width * bits % 8 != 0)
      row[used - 1] &= static_cast<std::uint8_t>(0xFF << (8 - width * bits % 8));
    if (bpp == 15)
      for (std::size_t i = 1; i < used; i += 2) row[i] &= 0x7F;
    // Each row is a vector of its own, which lets the writer reorder rows or cut them into blocks.
    rows.push_back(row);
  }
  return rows;
}

// The rows back to back in the writer's default order, top to bottom, as a plane without blocks or
// randomizing stores them: 4 x 2 pixels at 24 bits give 24 bytes.
TBytes Flat(const TPlaneRows& rows) {
  return orvi::test::RowsBody(rows);
}

// The plane's rows as the surface holds them, top row first.
TPlaneRows RowsOf(const orvi::TDIB& plane) {
  TPlaneRows rows;
  for (std::int32_t y = 0; y < plane.GetHeight(); ++y) {
    const std::uint8_t* p = plane.GetScanLine(y);
    // Copies the full stored width including padding, the same length as a row of PatternRows, so
    // that the two compare directly.
    rows.emplace_back(p, p + plane.GetWidthBytes());
  }
  return rows;
}

// The "RGB" text of a colour table: entry i is ((i * 37) mod 256, (i * 91) mod 256, i) as red,
// green, blue, written as the Windows value in six hexadecimal digits.
std::string RgbText(std::int32_t bpp) {
  std::string text;
  // Six digits and the terminating zero fit in the 8 bytes.
  char entry[8];
  for (int i = 0; i < (1 << bpp); ++i) {
    // Red sits in the low byte and so comes last in the text: entry 3 has red 111, green 273 % 256
    // = 17 and blue 3, written "03116F".
    const unsigned rgb = (i * 37u % 256) | (i * 91u % 256) << 8 | (static_cast<unsigned>(i) << 16);
    std::snprintf(entry, sizeof entry, "%06X", rgb & 0xFFFFFF);
    text += entry;
  }
  return text;
}

// The element that carries a colour table; pictures of 8 bits or less are refused without it.
std::string RgbChild(const std::string& text) {
  return "<RGB>" + text + "</RGB>\r\n";
}

// A document of one frame whose "Layers" element has the given attributes and children.
std::string OneFrameDoc(const std::string& rootAttrs, const std::string& frameAttrs,
                        const std::string& layersAttrs, const std::string& layersChildren) {
  // The attribute texts go in as given and nothing is counted, so Count may disagree with the
  // children. The refusal cases make use of that.
  return orvi::test::XmlDeclaration() +
         XmlElement(
             "Frames", rootAttrs,
             XmlElement("Frame", frameAttrs, XmlElement("Layers", layersAttrs, layersChildren)));
}

struct TLoaded {
  std::unique_ptr<TTeskFrameList> List;
  // Empty after a successful load. List can be read after a failure too, which some tests do to
  // see how many frames were left.
  std::string Error;
};

// Reads into a fresh list, so nothing carries over from an earlier load. identCode must be the
// code the file's rows or block tables were randomized with. References to frames live only as
// long as the returned list.
TLoaded Load(const TBytes& file, TTeskLoadOptions options = kKeep, std::int32_t identCode = 0) {
  TLoaded r{std::make_unique<TTeskFrameList>(identCode), ""};
  orvi::TMemoryStream s = orvi::test::StreamOf(file);
  r.Error = orvi::test::ErrorOf([&] { r.List->LoadFromStream(s, options); });
  return r;
}

// ---- The plane codings, as round trips.

struct TCodingCase {
  const char* Name;
  std::int32_t Bpp;
  // 0 is zlib and 1 is raw; 2, used further down, is JPEG. The case with 7 shows that a number
  // without a meaning of its own reads as raw.
  std::int32_t CompType;
  std::int32_t BlockWidth;  // 0: rows
  bool Randomized;
};

// Compresses a finished plane body. It runs after the rows or the block table have been laid out,
// so the reader has to inflate first and undo the order afterwards.
TBytes Coded(const TBytes& body, std::int32_t compType) {
  return compType == 0 ? orvi::test::Zlib(body) : body;
}

TEST(TeskReadXml, EveryPlaneCodingReadsBackTheRowsOfPixelsAndAlpha) {
  // 13 and 7 are no multiples of the 8 x 4 blocks: the right column is 5 pixels wide and the lower
  // row 3 high, so cut blocks are part of each block case.
  constexpr std::int32_t kW = 13;
  constexpr std::int32_t kH = 7;
  // Writer and reader get the same code. It matters for the randomized cases only.
  constexpr std::int32_t kIdent = 4321;
  // The depths are spread over rows and blocks, compressed and raw, ordered and randomized,
  // without running each combination.
  const TCodingCase cases[] = {
      {"zlib rows", 24, 0, 0, false},
      {"raw rows", 24, 1, 0, false},
      {"other CompType is raw", 24, 7, 0, false},
      {"zlib blocks", 24, 0, 8, false},
      {"raw blocks", 24, 1, 8, false},
      {"randomized zlib rows", 24, 0, 0, true},
      {"randomized raw blocks", 24, 1, 8, true},
      {"1 bit blocks", 1, 0, 8, false},
      {"4 bits rows", 4, 1, 0, true},
      {"8 bits blocks", 8, 0, 8, true},
      {"15 bits blocks", 15, 1, 8, false},
      {"16 bits rows", 16, 0, 0, false},
      {"32 bits blocks", 32, 0, 8, true},
  };
  for (const TCodingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPlaneRows pixels = PatternRows(kW, kH, c.Bpp, 1);
    // Another seed than the pixels have, so that a plane stored in the other's place would be
    // noticed.
    const TPlaneRows alpha = PatternRows(kW, kH, 8, 2);
    const auto order = c.Randomized ? orvi::test::roRandomized : orvi::test::roTopDown;
    // Lays a plane out as rows or as blocks 4 high. With blocks the order concerns only the table;
    // the blocks' data stay in place.
    auto body = [&](const TPlaneRows& rows, std::int32_t bits) {
      if (c.BlockWidth == 0) return orvi::test::RowsBody(rows, order, kIdent);
      return orvi::test::BlocksBody(rows, kW, bits, c.BlockWidth, 4, {}, order, kIdent);
    };
    TBytes planes;
    // Pixels first, then alpha, each with its size in front. 15-bit pixels are passed as 16
    // because the block writer counts stored bits.
    orvi::test::PutPlane(planes, Coded(body(pixels, c.Bpp == 15 ? 16 : c.Bpp), c.CompType));
    orvi::test::PutPlane(planes, Coded(body(alpha, 8), c.CompType));
    const std::string root = "Count=\"1\" CompType=\"" + std::to_string(c.CompType) +
                             "\" Randomized=\"" + (c.Randomized ? "1" : "0") + "\" BlockWidth=\"" +
                             std::to_string(c.BlockWidth) + "\" BlockHeight=\"4\"";
    const std::string layers =
        "Count=\"1\" Width=\"13\" Height=\"7\" Bpp=\"" + std::to_string(c.Bpp) + "\"";
    const std::string children =
        (c.Bpp <= 8 ? RgbChild(RgbText(c.Bpp)) : "") + XmlElement("Layer", "AlphaOn=\"1\"");
    const TLoaded r = Load(orvi::test::TeskXmlFile(OneFrameDoc(root, "", layers, children), planes),
                           kKeep, kIdent);
    ASSERT_EQ(r.Error, "");
    ASSERT_EQ(r.List->Count(), 1);
    const TTeskFrame& frame = r.List->GetFrame(0);
    ASSERT_EQ(frame.Count(), 1);
    const TDIBSurface& s = frame.GetLayer(0).Surface;
    EXPECT_EQ(s.GetBitCount(), c.Bpp);
    EXPECT_EQ(RowsOf(s), pixels);
    ASSERT_NE(s.AlphaPlane(), nullptr);
    EXPECT_EQ(RowsOf(*s.AlphaPlane()), alpha);
    // The only layer, with its plane, gives the composite its pixels and plane.
    EXPECT_EQ(RowsOf(frame.Composite), pixels);
    // An ASSERT, since the next line dereferences the alpha plane.
    ASSERT_TRUE(frame.HasAlpha());
    EXPECT_EQ(RowsOf(*frame.Composite.AlphaPlane()), alpha);
  }
}

TEST(TeskReadXml, RandomizedPlanesNeedTheSameIdentificationCode) {
  // Read with another code, the rows land elsewhere: the order is the generator's.
  const TPlaneRows pixels = PatternRows(5, 9, 24, 3);
  TBytes planes;
  // Raw rows keep their full length in any order, so a wrong order shows as wrong pixels and not
  // as a decoding error.
  orvi::test::PutPlane(planes, orvi::test::RowsBody(pixels, orvi::test::roRandomized, 77));
  // A layer without alpha still needs its record, here with size 0; a file that ends before it is
  // refused.
  orvi::test::PutPlane(planes, {});
  const TBytes file = orvi::test::TeskXmlFile(
      OneFrameDoc("Count=\"1\" CompType=\"1\" Randomized=\"1\" BlockWidth=\"0\"", "",
                  "Count=\"1\" Width=\"5\" Height=\"9\" Bpp=\"24\"", XmlElement("Layer", "")),
      planes);
  const TLoaded right = Load(file, kKeep, 77);
  ASSERT_EQ(right.Error, "");
  EXPECT_EQ(RowsOf(right.List->GetFrame(0).GetLayer(0).Surface), pixels);
  // A wrong code is not detected: the load succeeds and only the pixels differ.
  const TLoaded wrong = Load(file, kKeep, 78);
  ASSERT_EQ(wrong.Error, "");
  EXPECT_NE(RowsOf(wrong.List->GetFrame(0).GetLayer(0).Surface), pixels);
}

// ---- Blocks.

TEST(TeskReadBlocks, WidthOneHundredInBlocksOfThirtyTwoGivesFourColumnsTheLastFourPixelsWide) {
  for (const std::int32_t bpp : {24, 4}) {
    SCOPED_TRACE(bpp);
    // 100 pixels are 3 * 32 + 4, which leaves the last block 4 pixels wide.
    const TPlaneRows pixels = PatternRows(100, 2, bpp, 5);
    const TBytes body = orvi::test::BlocksBody(pixels, 100, bpp, 32, 2);
    // The table of four entries, then per row three blocks of 32 pixels and one of 4.
    const std::size_t lastBytes = (4 * static_cast<std::size_t>(bpp) + 7) / 8;
    // 32 is the table, four entries of two 32-bit numbers. Rows inside a block are not padded to
    // four bytes: at 24 bits the plane has 32 + 2 * (288 + 12) = 632 bytes, at 4 bits 32 + 2 * (48
    // + 2) = 132.
    EXPECT_EQ(body.size(), 32 + 2 * (3 * 32 * static_cast<std::size_t>(bpp) / 8 + lastBytes));
    TBytes planes;
    // The body goes in raw, so what the reader gets is exactly the layout whose size was checked
    // above.
    orvi::test::PutPlane(planes, body);
    orvi::test::PutPlane(planes, {});
    const TLoaded r = Load(orvi::test::TeskXmlFile(
        OneFrameDoc("Count=\"1\" CompType=\"1\" BlockWidth=\"32\" BlockHeight=\"2\"", "",
                    "Count=\"1\" Width=\"100\" Height=\"2\" Bpp=\"" + std::to_string(bpp) + "\"",
                    (bpp <= 8 ? RgbChild(RgbText(bpp)) : "") + XmlElement("Layer", "")),
        planes));
    ASSERT_EQ(r.Error, "");
    EXPECT_EQ(RowsOf(r.List->GetFrame(0).GetLayer(0).Surface), pixels);
  }
}

// Copies the rectangle's bytes of one plane's rows into another's (the test's own block copy).
void PasteBlock(TPlaneRows& to, std::int32_t x, std::int32_t y, const TPlaneRows& from,
                std::int32_t fx, std::int32_t fy, std::int32_t w, std::int32_t h) {
  // Works on three bytes per pixel, so on 24-bit rows only. Source and target may be the same
  // plane as long as the rectangles do not overlap.
  for (std::int32_t k = 0; k < h; ++k)
    for (std::int32_t i = 0; i < 3 * w; ++i)
      to[static_cast<std::size_t>(y + k)][static_cast<std::size_t>(3 * x + i)] =
          from[static_cast<std::size_t>(fy + k)][static_cast<std::size_t>(3 * fx + i)];
}

TEST(TeskReadBlocks, CopiesOfEarlierBlocksAndOfOtherFramesLayers) {
  // Two frames of 10 x 6 at 24 bits in blocks of 4 x 4 (3 x 2 blocks, cut to 2 x 4, 4 x 2 and
  // 2 x 2). Frame 0 is raw but for block 1, a copy of block 0. Frame 1 repeats block 0 of its
  // own in block 4 and takes blocks 2 and 5 from frame 0's layer 0; with Randomized only the
  // table's order changes.
  const TPlaneRows a = PatternRows(10, 6, 24, 11);
  // A seed of its own, so that a block taken from the wrong frame shows.
  const TPlaneRows b = PatternRows(10, 6, 24, 12);
  using E = orvi::test::TBlockEntry;
  // An entry is a pair of numbers. {-1, 0} means that the block's own data follow, {-2, n} repeats
  // block n of the same plane, and a first number from 0 on names a frame and the second one its
  // layer, whose block at the same place is taken.
  const std::vector<E> tableA = {{-1, 0}, {-2, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}};
  const std::vector<E> tableB = {{-1, 0}, {-1, 0}, {0, 0}, {-1, 0}, {-2, 0}, {0, 0}};
  TPlaneRows wantA = a;
  // Blocks are numbered by rows: 0 to 2 above, 3 to 5 below. Block 1 starts at x = 4 and repeats
  // block 0.
  PasteBlock(wantA, 4, 0, a, 0, 0, 4, 4);
  TPlaneRows wantB = b;
  // Taken from wantA and not from a, because the reader copies from the finished frame 0.
  PasteBlock(wantB, 8, 0, wantA, 8, 0, 2, 4);
  // Block 4 is only 2 rows high while its source, block 0, has 4: the upper rows that fit are
  // copied. A source larger than the target is allowed; a narrower one is refused, as the refusals
  // show.
  PasteBlock(wantB, 4, 4, b, 0, 0, 4, 2);
  PasteBlock(wantB, 8, 4, wantA, 8, 4, 2, 2);
  for (const bool randomized : {false, true}) {
    SCOPED_TRACE(randomized);
    const auto order = randomized ? orvi::test::roRandomized : orvi::test::roTopDown;
    TBytes planes;
    // The planes must follow the order of the frames in the document: pixels and alpha of frame 0,
    // then those of frame 1.
    for (const auto* t : {&tableA, &tableB}) {
      const TPlaneRows& rows = t == &tableA ? a : b;
      orvi::test::PutPlane(
          planes, orvi::test::Zlib(orvi::test::BlocksBody(rows, 10, 24, 4, 4, *t, order, 9)));
      orvi::test::PutPlane(planes, {});
    }
    const std::string frame =
        XmlElement("Frame", "",
                   XmlElement("Layers", "Count=\"1\" Width=\"10\" Height=\"6\" Bpp=\"24\"",
                              XmlElement("Layer", "")));
    // The root has no CompType, and the planes are zlib streams: the missing attribute has to read
    // as 0.
    const std::string doc = orvi::test::XmlDeclaration() +
                            XmlElement("Frames",
                                       std::string("Count=\"2\" BlockWidth=\"4\" BlockHeight=\"4\" "
                                                   "Randomized=\"") +
                                           (randomized ? "1" : "0") + "\"",
                                       frame + frame);
    const TLoaded r = Load(orvi::test::TeskXmlFile(doc, planes), kKeep, 9);
    ASSERT_EQ(r.Error, "");
    ASSERT_EQ(r.List->Count(), 2);
    EXPECT_EQ(RowsOf(r.List->GetFrame(0).GetLayer(0).Surface), wantA);
    EXPECT_EQ(RowsOf(r.List->GetFrame(1).GetLayer(0).Surface), wantB);
    // Without KeepLayers the layers go only once the whole file is read, so frame 1 still finds
    // frame 0's; the composites remain.
    const TLoaded c = Load(orvi::test::TeskXmlFile(doc, planes), {}, 9);
    ASSERT_EQ(c.Error, "");
    ASSERT_EQ(c.List->Count(), 2);
    // No layers are left, yet the composite checked below still shows the blocks that came from
    // frame 0.
    EXPECT_EQ(c.List->GetFrame(0).Count(), 0);
    EXPECT_EQ(c.List->GetFrame(1).Count(), 0);
    EXPECT_EQ(RowsOf(c.List->GetFrame(1).Composite), wantB);
  }
}

TEST(TeskReadBlocks, RandomizingReordersOnlyTheTable) {
  // 40 x 12 in blocks of 4 x 4: 30 blocks, every third a copy of the one before it; the raw
  // blocks' data stay in block order.
  const TPlaneRows px = PatternRows(40, 12, 24, 13);
  // 40 / 4 = 10 columns and 12 / 4 = 3 rows. Every entry is spelled out, so that the table's order
  // after randomizing is well mixed.
  std::vector<orvi::test::TBlockEntry> table;
  TPlaneRows want = px;
  for (std::int32_t i = 0; i < 30; ++i) {
    if (i % 3 == 2) {
      // The source i - 1 holds data of its own, as (i - 1) % 3 is 1, so no copy depends on another
      // copy.
      table.push_back({-2, i - 1});
      // Column i % 10 and row i / 10 times the block size give the corner: block 11 lies at (4, 4)
      // and repeats block 10 at (0, 4).
      PasteBlock(want, i % 10 * 4, i / 10 * 4, want, (i - 1) % 10 * 4, (i - 1) / 10 * 4, 4, 4);
    } else {
      table.push_back({-1, 0});
    }
  }
  // Both orders must give the same picture. A reader that also moved the blocks' data would fail
  // in the second round.
  for (const bool randomized : {false, true}) {
    SCOPED_TRACE(randomized);
    TBytes planes;
    orvi::test::PutPlane(planes,
                         orvi::test::BlocksBody(
                             px, 40, 24, 4, 4, table,
                             randomized ? orvi::test::roRandomized : orvi::test::roTopDown, 31337));
    orvi::test::PutPlane(planes, {});
    const TLoaded r =
        Load(orvi::test::TeskXmlFile(
                 OneFrameDoc(std::string("Count=\"1\" CompType=\"1\" BlockWidth=\"4\" "
                                         "BlockHeight=\"4\" Randomized=\"") +
                                 (randomized ? "1" : "0") + "\"",
                             "", "Count=\"1\" Width=\"40\" Height=\"12\" Bpp=\"24\"",
                             XmlElement("Layer", "")),
                 planes),
             kKeep, 31337);
    ASSERT_EQ(r.Error, "");
    EXPECT_EQ(RowsOf(r.List->GetFrame(0).GetLayer(0).Surface), want);
  }
}

// ---- The header, frame and layer attributes.

TEST(TeskReadXml, AttributesLandInTheModelAndMissingOnesTakeTheirDefaults) {
  const TPlaneRows px = PatternRows(3, 2, 24, 21);
  TBytes planes;
  // One pair of planes for each of the two layers, compressed because the missing CompType reads
  // as zlib.
  for (int i = 0; i < 2; ++i) {
    orvi::test::PutPlane(planes, orvi::test::Zlib(Flat(px)));
    orvi::test::PutPlane(planes, {});
  }
  // The root gives only Count and the block size; the first layer gives nothing.
  const std::string doc = OneFrameDoc(
      "Count=\"1\" BlockWidth=\"0\"",
      "Name=\"f\x82\xa0\" TransColor=\"66051\" Delay=\"40\" Disposal=\"258\"",
      "Count=\"2\" Width=\"3\" Height=\"2\" Bpp=\"24\"",
      XmlElement("Layer", "") +
          XmlElement("Layer",
                     "Left=\"5\" Top=\"6\" Visible=\"0\" TransColor=\"7\" Alpha=\"128\" "
                     "AlphaOn=\"true\" Name=\"L2\" Lock=\"1\""));
  const TLoaded r = Load(orvi::test::TeskXmlFile(doc, planes));
  ASSERT_EQ(r.Error, "");
  const TTeskFrameList& list = *r.List;
  EXPECT_EQ(list.BGColor, 0);
  EXPECT_TRUE(list.NotFillBG);  // missing: true
  const TTeskFrame& f = list.GetFrame(0);
  // The two bytes above 127 come back unchanged: the name is carried byte by byte, without
  // conversion.
  EXPECT_EQ(f.Name, "f\x82\xa0");
  EXPECT_EQ(f.TransColor, 66051);
  EXPECT_EQ(f.TransRGB, 0x030201);  // the 24-bit value 0x010203 is red 1, green 2, blue 3
  EXPECT_EQ(f.Delay, 40);
  EXPECT_EQ(f.Disposal, 2);  // the low byte
  // Nothing was given for this layer, so it shows the defaults: visible, no transparent colour
  // (-1), full opacity, no use of the alpha plane and an empty name.
  const TTeskLayer& l0 = f.GetLayer(0);
  EXPECT_TRUE(l0.Visible);
  EXPECT_EQ(l0.TransColor, -1);
  EXPECT_EQ(l0.Alpha, 255);
  EXPECT_FALSE(l0.AlphaOn);
  EXPECT_EQ(l0.Name, "");
  // The same fields with values that differ from each default, so that an attribute which was not
  // read cannot pass unnoticed.
  const TTeskLayer& l1 = f.GetLayer(1);
  EXPECT_FALSE(l1.Visible);
  EXPECT_EQ(l1.TransColor, 7);
  EXPECT_EQ(l1.Alpha, 128);
  EXPECT_FALSE(l1.AlphaOn);  // true exactly for "1"
  EXPECT_EQ(l1.Name, "L2");
}

TEST(TeskReadXml, EdgeCasesOfTheHeader) {
  const TPlaneRows px = PatternRows(4, 3, 24, 31);
  const std::string layers = "Count=\"1\" Width=\"4\" Height=\"3\" Bpp=\"24\"";
  // Changes only the root's attributes, the planes and the signature between the cases; the frame
  // stays a single layer of 4 x 3 at 24 bits.
  auto file = [&](const std::string& root, const TBytes& planes, const char* sig = "TeskX200") {
    return orvi::test::TeskXmlFile(
        OneFrameDoc(root, "", layers, XmlElement("Layer", "AlphaOn=\"1\"")), planes, sig);
  };
  // Both planes raw, for the cases that set CompType to 1 and BlockWidth to 0.
  TBytes rawWithAlpha;
  orvi::test::PutPlane(rawWithAlpha, Flat(px));
  orvi::test::PutPlane(rawWithAlpha, Flat(PatternRows(4, 3, 8, 32)));
  {
    SCOPED_TRACE("Count 0 gives an empty list");
    // With Count 0 the missing Frame child is no error, whereas Count 1 without one is refused.
    const TLoaded r = Load(orvi::test::TeskXmlFile(
        orvi::test::XmlDeclaration() + XmlElement("Frames", "Count=\"0\" Width=\"1\""), {}));
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(r.List->Count(), 0);
  }
  {
    SCOPED_TRACE("a missing Version is 200: new coding, alpha records");
    const TLoaded r = Load(file("Count=\"1\" CompType=\"1\" BlockWidth=\"0\"", rawWithAlpha));
    ASSERT_EQ(r.Error, "");
    const TDIBSurface& s = r.List->GetFrame(0).GetLayer(0).Surface;
    EXPECT_EQ(RowsOf(s), px);  // top-down: the old rule would have randomized the raw rows
    ASSERT_NE(s.AlphaPlane(), nullptr);
  }
  {
    SCOPED_TRACE("Version 102 takes the old rule whatever CompType and blocks say");
    TBytes planes;
    // Under the old rule raw pixel rows are randomized although no Randomized attribute says so,
    // while the alpha plane is compressed and in plain order.
    orvi::test::PutPlane(planes, orvi::test::RowsBody(px, orvi::test::roRandomized, 5));
    orvi::test::PutPlane(planes, orvi::test::Zlib(Flat(PatternRows(4, 3, 8, 32))));
    // The block attributes must have no effect: read as 2 x 2 blocks, the first bytes would be
    // taken for a block table.
    const TLoaded r =
        Load(file("Version=\"102\" Count=\"1\" CompType=\"1\" BlockWidth=\"2\" BlockHeight=\"2\"",
                  planes),
             kKeep, 5);
    ASSERT_EQ(r.Error, "");
    const TDIBSurface& s = r.List->GetFrame(0).GetLayer(0).Surface;
    EXPECT_EQ(RowsOf(s), px);
    ASSERT_NE(s.AlphaPlane(), nullptr);
    EXPECT_EQ(RowsOf(*s.AlphaPlane()), PatternRows(4, 3, 8, 32));
  }
  {
    SCOPED_TRACE("Version 99 has no alpha records");
    TBytes planes;
    // The only record of the layer. A reader that expected an alpha record after it would run into
    // the end of the data.
    orvi::test::PutPlane(planes, orvi::test::Zlib(Flat(px)));
    const TLoaded r = Load(file("Version=\"99\" Count=\"1\"", planes));
    ASSERT_EQ(r.Error, "");
    EXPECT_EQ(r.List->GetFrame(0).GetLayer(0).Surface.AlphaPlane(), nullptr);
  }
  {
    SCOPED_TRACE("NotFillBG and BGColor from the root");
    // Both values differ from what a file without these attributes gives, true and 0.
    const TLoaded r =
        Load(file("Count=\"1\" CompType=\"1\" BlockWidth=\"0\" NotFillBG=\"0\" BGColor=\"255\"",
                  rawWithAlpha));
    ASSERT_EQ(r.Error, "");
    EXPECT_FALSE(r.List->NotFillBG);
    EXPECT_EQ(r.List->BGColor, 255);
  }
  // The character after "X" decides: 0, 1, 2 and the letter A are read, 3 and 9 give the
  // unreadable text. The last two characters need not be digits, as "zz" and ".." show.
  struct {
    const char* Signature;
    std::string Error;
  } const generations[] = {{"TeskX0zz", ""},
                           {"TeskX1..", ""},
                           {"TeskX200", ""},
                           {"TeskXA00", ""},
                           {"TeskX300", orvi::kTeskUnreadable},
                           {"TeskX9xx", orvi::kTeskUnreadable}};
  for (const auto& g : generations) {
    SCOPED_TRACE(g.Signature);
    EXPECT_EQ(
        Load(file("Count=\"1\" CompType=\"1\" BlockWidth=\"0\"", rawWithAlpha, g.Signature)).Error,
        g.Error);
  }
}

TEST(TeskReadXml, ColourTableTextReadsBlueGreenRedDigits) {
  // "0000FF" is pure red; entries run back to back.
  TBytes planes;
  // Two pixels of 1 bit. Their values do not matter, since the layer is made invisible and only
  // the tables and the background are looked at.
  orvi::test::PutPlane(planes, Flat(PatternRows(2, 1, 1, 1)));
  orvi::test::PutPlane(planes, {});
  // 65280 is 0x00FF00, pure green, which is also the colour of table entry 1.
  const std::string root = "Count=\"1\" CompType=\"1\" BlockWidth=\"0\" BGColor=\"65280\"";
  const std::string layers = "Count=\"1\" Width=\"2\" Height=\"1\" Bpp=\"1\"";
  // The second entry is in small letters: digits of both cases are accepted.
  const TLoaded r = Load(orvi::test::TeskXmlFile(
      OneFrameDoc(root, "TransColor=\"1\"", layers,
                  RgbChild("0000FF00ff00") + XmlElement("Layer", "Visible=\"0\"")),
      planes));
  ASSERT_EQ(r.Error, "");
  const TTeskFrame& f = r.List->GetFrame(0);
  EXPECT_EQ(f.Composite.ColorTable[0], (orvi::TColorEntry{255, 0, 0}));
  EXPECT_EQ(f.Composite.ColorTable[1], (orvi::TColorEntry{0, 255, 0}));
  EXPECT_EQ(f.GetLayer(0).Surface.ColorTable[0], (orvi::TColorEntry{255, 0, 0}));
  EXPECT_EQ(f.TransRGB, 0x00FF00);  // the colour of index 1
  // The background, green, is the nearest index, 1; the invisible layer leaves it.
  EXPECT_EQ(f.Composite.GetPixel(0, 0), 1u);
  // A palette composite stores the background as an index, so it needs a colour of the table and
  // not the colour value itself.
  EXPECT_EQ(f.Composite.GetPixel(1, 0), 1u);

  // Two entries need 12 digits. Ten, or no text at all, give the missing-table error; text of the
  // right length with a wrong character gives the damaged-file error. The sign would pass a
  // general number conversion, so it has a case of its own.
  struct {
    const char* Name;
    std::string Text;
    std::string Error;
  } const bad[] = {{"too short", "0000FF00FF", orvi::kTeskNoColorTable},
                   {"missing", "", orvi::kTeskNoColorTable},
                   {"no number", "0000FF00FG00", orvi::kTeskDamaged},
                   {"a sign inside", "0000FF-0FF00", orvi::kTeskDamaged}};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.Name);
    const std::string child = b.Text.empty() ? "" : RgbChild(b.Text);
    EXPECT_EQ(Load(orvi::test::TeskXmlFile(
                       OneFrameDoc(root, "", layers, child + XmlElement("Layer", "")), planes))
                  .Error,
              b.Error);
  }
}

// ---- Transparent colours and the background at every depth.

TEST(TeskReadXml, TransRGBIsTheColourTheCopiedPixelsShowAndTheBackgroundIsCutToTheFormat) {
  // TransColor is in the picture's own pixel format, TransRGB has red in the low byte. At 32 bits
  // the top byte is left out. At 15 bits 0x0421 is 1 in each channel and gives 0x0F, the lower
  // three bits set, while in the 16-bit case green 0 stays 0. The background is cut: at 16 bits
  // 0x56, 0x34 and 0x12 become 10, 13 and 2, together 0x51A2.
  struct {
    std::int32_t Bpp;
    std::int32_t TransColor;
    std::int32_t TransRGB;
    std::uint32_t Background;  // of BGColor 0x123456: red 0x56, green 0x34, blue 0x12
  } const cases[] = {
      {24, 0x123456, 0x563412, 0x563412},
      {32, 0x7F123456, 0x563412, 0x563412},
      // 5-6-5: 0xF81F is red 31, green 0, blue 31: filled low bits give 0xFF.
      {16, 0xF81F, 0xFF00FF, (0x56u >> 3) << 11 | (0x34u >> 2) << 5 | (0x12u >> 3)},
      {15, 0x0421, 0x0F0F0F, (0x56u >> 3) << 10 | (0x34u >> 3) << 5 | (0x12u >> 3)},
      {24, -1, -1, 0x563412},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bpp);
    TBytes planes;
    orvi::test::PutPlane(planes, Flat(PatternRows(3, 2, c.Bpp, 1)));
    orvi::test::PutPlane(planes, {});
    // 1193046 is 0x123456. The only layer is invisible, so the composite shows nothing but the
    // background.
    const TLoaded r = Load(orvi::test::TeskXmlFile(
        OneFrameDoc("Count=\"1\" CompType=\"1\" BlockWidth=\"0\" BGColor=\"1193046\"",
                    "TransColor=\"" + std::to_string(c.TransColor) + "\"",
                    "Count=\"1\" Width=\"3\" Height=\"2\" Bpp=\"" + std::to_string(c.Bpp) + "\"",
                    XmlElement("Layer", "Visible=\"0\"")),
        planes));
    ASSERT_EQ(r.Error, "");
    const TTeskFrame& f = r.List->GetFrame(0);
    EXPECT_EQ(f.TransRGB, c.TransRGB);
    // Every pixel is checked, as the background has to fill the whole composite.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(f.Composite.GetPixel(x, y), c.Background);
  }
}

TEST(TeskReadXml, FramesAfterTheFirstStopAtAMissingOrMisnamedChild) {
  TBytes planes;
  // Planes for one frame only: had the reader gone on to the second Frame, it would have run out
  // of data and raised an error.
  orvi::test::PutPlane(planes, Flat(PatternRows(1, 1, 24, 1)));
  orvi::test::PutPlane(planes, {});
  const std::string frame =
      XmlElement("Frame", "",
                 XmlElement("Layers", "Count=\"1\" Width=\"1\" Height=\"1\" Bpp=\"24\"",
                            XmlElement("Layer", "")));
  // Count promises three frames. The element in between ends the reading without an error, and the
  // good frame behind it is not used; as the first child the same element would be refused.
  const std::string root = "Count=\"3\" CompType=\"1\" BlockWidth=\"0\"";
  const TLoaded r = Load(orvi::test::TeskXmlFile(
      orvi::test::XmlDeclaration() +
          XmlElement("Frames", root, frame + XmlElement("Other", "A=\"1\"") + frame),
      planes));
  EXPECT_EQ(r.Error, "");
  EXPECT_EQ(r.List->Count(), 1);
}

// ---- The record format.

TOldLayer OldLayer(const TPlaneRows& rows, TBytes alpha = {}) {
  TOldLayer l;
  l.Name = "layer";
  // The pixels are compressed here, but the alpha record is taken as it comes, so the caller has
  // to code it. Left out, the layer has an empty one.
  l.Pixels = orvi::test::Zlib(Flat(rows));
  l.Alpha8 = std::move(alpha);
  return l;
}

// Leaves the depth at TOldFrame's own value, which suits the 24-bit rows; the tests with palettes
// set Bpp and Colors themselves.
TOldFrame OldFrame(std::int32_t w, std::int32_t h, std::vector<TOldLayer> layers) {
  TOldFrame f;
  f.Name = "frame";
  f.Width = w;
  f.Height = h;
  f.Layers = std::move(layers);
  return f;
}

TEST(TeskReadOld, EveryVersionsLayout) {
  const TPlaneRows px = PatternRows(5, 3, 24, 41);
  const TPlaneRows alpha = PatternRows(5, 3, 8, 42);
  // One column for each field that a version added, so that a row shows which parts of the same
  // frame the file can hold. An empty signature stands for version 0.
  struct {
    const char* Signature;
    std::int32_t Version;
    bool AlphaRecord;  // from 100
    bool AlphaOnByte;  // from 101
    bool BGColor;      // from 102
    bool Rects;        // from 104
    bool NotFillBG;    // from 105
  } const versions[] = {
      {"", 0, false, false, false, false, false},
      {"Tesk099", 99, false, false, false, false, false},
      {"Tesk100", 100, true, false, false, false, false},
      {"Tesk101", 101, true, true, false, false, false},
      {"Tesk102", 102, true, true, true, false, false},
      {"Tesk103", 103, true, true, true, false, false},
      {"Tesk104", 104, true, true, true, true, false},
      {"Tesk105", 105, true, true, true, true, true},
      {"Tesk$69", 105, true, true, true, true, true},  // hexadecimal after "$"
  };
  for (const auto& v : versions) {
    SCOPED_TRACE(v.Signature);
    TOldFile file;
    file.Signature = v.Signature;
    file.Version = v.Version;
    // The colour is set in the file and in its header record alike, so that one expectation does
    // for the versions with either layout.
    file.BGColor = 0x0000FF;
    file.Header.Version = v.Version;
    file.Header.BGColor = 0x0000FF;
    file.Header.CompType = 0;
    file.Header.NotFillBG = 1;
    // Each version gets the same full frame; the checks below say what must have survived.
    TOldFrame f = OldFrame(5, 3, {OldLayer(px, orvi::test::Zlib(Flat(alpha)))});
    f.Layers[0].AlphaOn = 1;
    f.Layers[0].TransColor = 9;
    f.TransColor = 3;
    f.Delay = 70;
    f.Disposal = 2;
    f.RectsA = {{1, 2, 3, 4}};
    f.RectsB = {{5, 6, 7, 8}, {9, 10, 11, 12}};
    file.Frames = {f};
    TTeskFrameList list;
    // Set before the load, which is why the list is made here and not by Load: below version 102
    // the file has no background, and this value must stay.
    list.BGColor = 0x00FF00;
    orvi::TMemoryStream s = orvi::test::StreamOf(orvi::test::TeskOldFile(file));
    ASSERT_EQ(orvi::test::ErrorOf([&] { list.LoadFromStream(s, kKeep); }), "");
    // The reader must stop exactly at the end. A field read too much or too little would shift
    // what follows and leave another position.
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    EXPECT_EQ(list.Version, v.Version);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.BGColor, v.BGColor ? 0x0000FF : 0x00FF00);  // kept from before below 102
    // The header record asks for it in each round, but only version 105 passes it on.
    EXPECT_EQ(list.NotFillBG, v.NotFillBG);
    const TTeskFrame& fr = list.GetFrame(0);
    EXPECT_EQ(fr.Name, "frame");
    EXPECT_EQ(fr.TransColor, 3);
    EXPECT_EQ(fr.Delay, 70);
    EXPECT_EQ(fr.Disposal, 2);
    EXPECT_EQ(fr.FrameRectsA.size(), v.Rects ? 1u : 0u);
    EXPECT_EQ(fr.FrameRectsB.size(), v.Rects ? 2u : 0u);
    // The index below needs two rectangles, which only the versions from 104 on have.
    if (v.Rects) {
      EXPECT_EQ(fr.FrameRectsB[1], (orvi::TRect{9, 10, 11, 12}));
    }
    const TTeskLayer& l = fr.GetLayer(0);
    EXPECT_EQ(l.Name, "layer");
    EXPECT_EQ(RowsOf(l.Surface), px);
    EXPECT_EQ(l.AlphaOn, v.AlphaOnByte);
    // From version 100 on each layer has an alpha record; at 100 itself the plane is read although
    // the layer cannot have AlphaOn yet.
    EXPECT_EQ(l.Surface.AlphaPlane() != nullptr, v.AlphaRecord);
    // An AlphaOn layer with a plane loses its key.
    EXPECT_EQ(l.TransColor, v.AlphaOnByte ? -1 : 9);
  }
}

// The record format drops the key of such a layer, giving -1; the XML-headed format keeps the
// value it was given.
TEST(TeskReadXml, AnAlphaOnLayerWithAPlaneKeepsItsKey) {
  const TPlaneRows px = PatternRows(2, 2, 24, 1);
  TBytes planes;
  orvi::test::PutPlane(planes, Flat(px));
  orvi::test::PutPlane(planes, Flat(PatternRows(2, 2, 8, 2)));
  const TLoaded r = Load(
      orvi::test::TeskXmlFile(OneFrameDoc("Count=\"1\" CompType=\"1\" BlockWidth=\"0\"", "",
                                          "Count=\"1\" Width=\"2\" Height=\"2\" Bpp=\"24\"",
                                          XmlElement("Layer", "TransColor=\"9\" AlphaOn=\"1\"")),
                              planes));
  ASSERT_EQ(r.Error, "");
  EXPECT_EQ(r.List->GetFrame(0).GetLayer(0).TransColor, 9);
}

TEST(TeskReadOld, RawPlanesAreRandomizedRowsWhateverTheHeaderSays) {
  const TPlaneRows px = PatternRows(6, 5, 8, 51);
  TOldFile file;
  // At 102 raw pixel rows are taken as randomized, without any flag for it in the file.
  file.Signature = "Tesk102";
  file.Version = 102;
  TOldFrame f = OldFrame(6, 5, {});
  f.Bpp = 8;
  // Blue rises and red falls with the index, so swapped channels would show: entry 3 is blue 3 and
  // red 252.
  for (int i = 0; i < 256; ++i)
    f.Colors.push_back({static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i), 0});
  TOldLayer l;
  // 600 is the code the rows are ordered with; the load below needs the same one.
  l.Pixels = orvi::test::RowsBody(px, orvi::test::roRandomized, 600);
  f.Layers = {l};
  file.Frames = {f};
  const TBytes bytes = orvi::test::TeskOldFile(file);
  const TLoaded r = Load(bytes, kKeep, 600);
  ASSERT_EQ(r.Error, "");
  const TTeskFrame& fr = r.List->GetFrame(0);
  EXPECT_EQ(RowsOf(fr.GetLayer(0).Surface), px);
  // Colour table entries are blue, green, red and a skipped byte.
  EXPECT_EQ(fr.Composite.ColorTable[3], (orvi::TColorEntry{252, 0, 3}));
  EXPECT_EQ(fr.GetLayer(0).Surface.ColorTable[3], (orvi::TColorEntry{252, 0, 3}));
  // Identification code 0 reads the same raw plane with its own generator.
  EXPECT_EQ(Load(bytes, kKeep, 0).Error, "");

  // From 103 the header record's Randomized needs the code; XML-headed files of 102 too.
  file.Signature = "Tesk103";
  file.Version = 103;
  // The signature says 103 while the record inside says 102, and the pixel rows are still read by
  // the old rule. With Randomized set, code 0 is no longer accepted.
  file.Header.Version = 102;
  file.Header.Randomized = 1;
  EXPECT_EQ(Load(orvi::test::TeskOldFile(file), kKeep, 0).Error, orvi::kTeskNoIdentCode);
  const TLoaded coded = Load(orvi::test::TeskOldFile(file), kKeep, 600);
  ASSERT_EQ(coded.Error, "");
  EXPECT_EQ(RowsOf(coded.List->GetFrame(0).GetLayer(0).Surface), px);
}

TEST(TeskReadOld, HeaderRecordSizes) {
  const TPlaneRows px = PatternRows(3, 3, 24, 61);
  // 40 bytes are the full record. A longer one has its surplus skipped, a shorter one leaves the
  // fields it does not reach at 0, and a negative size is refused.
  struct {
    const char* Name;
    std::int32_t Size;
    std::string Error;
    std::int32_t Frames;
  } const cases[] = {{"40", 40, "", 1},
                     {"longer, skipped past", 64, "", 1},
                     // Count lies in bytes 16..19: a record of 16 bytes reads no frames.
                     {"shorter, the rest 0", 16, "", 0},
                     {"negative", -1, orvi::kTeskDamaged, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TOldFile file;
    file.Header.CompType = 1;
    // The writer gets 0 for the negative case; the size is then overwritten in the finished bytes.
    file.HeaderSize = c.Size < 0 ? 0 : c.Size;
    file.Frames = {OldFrame(3, 3, {})};
    file.Frames[0].Layers = {OldLayer(px)};
    TBytes bytes = orvi::test::TeskOldFile(file);
    if (c.Size < 0) {
      // The size field follows the 7 bytes of signature. Four bytes of 0xFF are -1.
      for (int i = 0; i < 4; ++i) bytes[7 + static_cast<std::size_t>(i)] = 0xFF;
    }
    const TLoaded r = Load(bytes);
    EXPECT_EQ(r.Error, c.Error);
    EXPECT_EQ(r.List->Count(), c.Frames);
  }
}

TEST(TeskReadOld, FirstFrameOnlyReadsOneFrame) {
  TOldFile file;
  // Count and the number of frames agree, so that the option alone explains the single frame of
  // the second load.
  file.Header.Count = 3;
  for (int i = 0; i < 3; ++i)
    file.Frames.push_back(OldFrame(2, 2, {OldLayer(PatternRows(2, 2, 24, 70))}));
  file.Header.CompType = 0;
  const TBytes bytes = orvi::test::TeskOldFile(file);
  EXPECT_EQ(Load(bytes, kKeep).List->Count(), 3);
  // The other options stay at their defaults, so the layers go as well.
  const TLoaded one = Load(bytes, {.FirstFrameOnly = true});
  EXPECT_EQ(one.Error, "");
  EXPECT_EQ(one.List->Count(), 1);
  // Without KeepLayers only the composites stay.
  EXPECT_EQ(one.List->GetFrame(0).Count(), 0);
  EXPECT_EQ(RowsOf(one.List->GetFrame(0).Composite), PatternRows(2, 2, 24, 70));
}

// ---- The post-read conversion.

TEST(TeskReadConvert, KeyToAlphaAndPalettePicturesToTwentyFourBits) {
  // An 8-bit frame of 3 x 2 whose TransColor 5 is at (1, 1).
  TPlaneRows px(2, TBytes(4, 0));
  // Three indexes and one byte of padding per row.
  px[0] = {1, 2, 3, 0};
  px[1] = {4, 5, 6, 0};
  TOldFile file;
  file.Signature = "Tesk102";
  file.Version = 102;
  TOldFrame f = OldFrame(3, 2, {OldLayer(px)});
  f.Bpp = 8;
  f.TransColor = 5;
  // Entry i has blue i, green 2i cut to a byte and red 9, so each index can be recognized in the
  // converted colour.
  for (int i = 0; i < 256; ++i)
    f.Colors.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(2 * i), 9, 0});
  file.Frames = {f};
  const TBytes bytes = orvi::test::TeskOldFile(file);
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    // The key becomes an alpha plane and the palette picture 24-bit colour in the same load.
    const TLoaded r = Load(bytes, {.KeepLayers = keep, .Convert = true});
    ASSERT_EQ(r.Error, "");
    const TTeskFrame& fr = r.List->GetFrame(0);
    EXPECT_EQ(fr.Composite.GetBitCount(), 24);
    EXPECT_EQ(fr.TransColor, 0x090A05);  // red 9, green 10, blue 5 of entry 5
    ASSERT_TRUE(fr.HasAlpha());
    // Only the pixel that had the key's index turns transparent; the others get 255.
    EXPECT_EQ(fr.Composite.AlphaPlane()->GetPixel(1, 1), 0u);
    EXPECT_EQ(fr.Composite.AlphaPlane()->GetPixel(0, 0), 255u);
    // Index 3 has red 9, green 6 and blue 3.
    EXPECT_EQ(fr.Composite.GetPixel(2, 0), 0x090603u);
    EXPECT_EQ(fr.Count(), keep ? 1 : 0);
    if (keep) {
      // Kept layers are converted along with the composite, and the frame's key gives them a plane
      // too.
      EXPECT_EQ(fr.GetLayer(0).Surface.GetBitCount(), 24);
      ASSERT_NE(fr.GetLayer(0).Surface.AlphaPlane(), nullptr);
    }
  }
  TTeskFrameList list;
  // Set to show that the target depth alone has no effect; it needs the Convert option.
  list.TargetBitCount = 16;
  orvi::TMemoryStream s = orvi::test::StreamOf(bytes);
  // Without Convert nothing changes depth, whatever TargetBitCount says.
  ASSERT_EQ(orvi::test::ErrorOf([&] { list.LoadFromStream(s, {}); }), "");
  EXPECT_EQ(list.GetFrame(0).Composite.GetBitCount(), 8);
  EXPECT_FALSE(list.GetFrame(0).HasAlpha());
}

// A target bit count converts the composite, and with KeepLayers every layer, by the engine: a
// 24-bit file loaded at 16 bits stores 5-6-5 words of the channels' top bits.
TEST(ConvertTesk, TargetBitCountSixteenGivesFiveSixFive) {
  TPlaneRows px(2, TBytes(8, 0));
  // Pixels are stored as blue, green, red, and two bytes of padding fill the row to 8.
  px[0] = {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0, 0};  // blue, green
  px[1] = {0x00, 0x00, 0xFF, 0x37, 0x9A, 0xC5, 0, 0};  // red, (0xC5, 0x9A, 0x37)
  TOldFile file;
  file.Signature = "Tesk102";
  file.Version = 102;
  // One frame of 24-bit pixels, the starting depth for the conversion.
  file.Frames = {OldFrame(2, 2, {OldLayer(px)})};
  const TBytes bytes = orvi::test::TeskOldFile(file);
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    TTeskFrameList list;
    // Has to be set before the load, because the conversion happens while the file is read.
    list.TargetBitCount = 16;
    orvi::TMemoryStream s = orvi::test::StreamOf(bytes);
    ASSERT_EQ(
        orvi::test::ErrorOf([&] { list.LoadFromStream(s, {.KeepLayers = keep, .Convert = true}); }),
        "");
    // With KeepLayers the layer joins the list, so the same checks run on both pictures.
    std::vector<const TDIBSurface*> pictures{&list.GetFrame(0).Composite};
    if (keep) pictures.push_back(&list.GetFrame(0).GetLayer(0).Surface);
    for (const TDIBSurface* p : pictures) {
      EXPECT_EQ(p->GetBitCount(), 16);
      EXPECT_EQ(p->GetRedMask(), 0xF800u);
      EXPECT_EQ(p->GetGreenMask(), 0x07E0u);
      EXPECT_EQ(p->GetPixel(0, 0), 0x001Fu);
      EXPECT_EQ(p->GetPixel(1, 0), 0x07E0u);
      EXPECT_EQ(p->GetPixel(0, 1), 0xF800u);
      // The lower bits are cut, not rounded: 24, 38 and 6 make the word 0xC4C6.
      EXPECT_EQ(p->GetPixel(1, 1), (0xC5u >> 3 << 11) | (0x9Au >> 2 << 5) | (0x37u >> 3));
    }
  }
}

// ---- The platform's integer conversion the readers use.

TEST(TeskReadIntegers, DecimalOrHexadecimalAfterEveryPrefix) {
  // Leading spaces are accepted, trailing ones are not. Hexadecimal text may fill all 32 bits and
  // then reads as a negative number, so "$FFFFFFFF" is -1, while the decimal 2147483648 is out of
  // range. A prefix without digits is no number.
  struct {
    const char* Text;
    bool Ok;
    std::int32_t Value;
  } const cases[] = {{"105", true, 105},       {"$69", true, 105},
                     {"0x69", true, 105},      {"x69", true, 105},
                     {"X69", true, 105},       {"0X69", true, 105},
                     {" -12", true, -12},      {"$FFFFFFFF", true, -1},
                     {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN},
                     {"1a", false, 0},         {"", false, 0},
                     {"$", false, 0},          {"10 ", false, 0},
                     {"X20", true, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    std::int32_t v = 0;
    EXPECT_EQ(orvi::TryStrToInt(c.Text, v), c.Ok);
    if (c.Ok) {
      EXPECT_EQ(v, c.Value);
      // Both functions must agree: where TryStrToInt returns false, StrToInt raises an error that
      // quotes the text.
      EXPECT_EQ(orvi::StrToInt(c.Text), c.Value);
    } else {
      EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::StrToInt(c.Text); }),
                std::string("'") + c.Text + "' is not a valid integer value");
    }
  }
  // The core's StrToIntDef keeps its own prefixes.
  EXPECT_EQ(orvi::StrToIntDef("x69", -7), -7);
}

}  // namespace

namespace {

// ---- Refusals.

// A file of one 4 x 2 frame at `bpp` with one layer, its planes given.
TBytes SmallXml(const std::string& root, const TBytes& planes, std::int32_t bpp = 24,
                const std::string& layerChildren = "") {
  // The colour table is added by itself for palette depths, so a refusal is not caused by its
  // absence. layerChildren replaces the default layer as a whole.
  const std::string children = (bpp <= 8 ? RgbChild(RgbText(bpp)) : "") +
                               (layerChildren.empty() ? XmlElement("Layer", "") : layerChildren);
  return orvi::test::TeskXmlFile(
      OneFrameDoc(root, "",
                  "Count=\"1\" Width=\"4\" Height=\"2\" Bpp=\"" + std::to_string(bpp) + "\"",
                  children),
      planes);
}

// One layer's two records. The alpha record is empty unless given, which means no alpha plane and
// not an error.
TBytes PlanesOf(const TBytes& pixels, const TBytes& alpha = {}) {
  TBytes planes;
  orvi::test::PutPlane(planes, pixels);
  orvi::test::PutPlane(planes, alpha);
  return planes;
}

// Used for plane sizes and for the numbers of a block table, wherever a case needs a value the
// writer would not produce.
TBytes Int32(std::int32_t v) {
  TBytes b;
  orvi::test::PutInt(b, v);
  return b;
}

// Two frames, blocks of 4 x 2 over 4 x 2 (one block): frame 0 raw, frame 1 one entry (a, b);
// frame 0 is `firstBpp` bits and `firstWidth` wide, frame 1 24 bits and 4 wide.
TBytes CrossFrameFile(std::int32_t a, std::int32_t b, std::int32_t firstWidth = 4,
                      std::int32_t firstBpp = 24, bool firstAlpha = true, bool alphaEntry = false) {
  // One block covers the whole of frame 1, so its table is the single entry under test and the
  // document stays the same for all cases.
  const std::string root = "Count=\"2\" CompType=\"1\" BlockWidth=\"4\" BlockHeight=\"2\"";
  // Only the size and depth vary, which is what the reader has to compare before it copies from
  // another layer.
  auto frame = [](std::int32_t w, std::int32_t bpp) {
    return XmlElement(
        "Frame", "",
        XmlElement("Layers",
                   "Count=\"1\" Width=\"" + std::to_string(w) + "\" Height=\"2\" Bpp=\"" +
                       std::to_string(bpp) + "\"",
                   (bpp <= 8 ? RgbChild(RgbText(bpp)) : "") + XmlElement("Layer", "")));
  };
  TBytes planes;
  const std::int32_t bits = firstBpp == 15 ? 16 : firstBpp;
  // Frame 0 holds its own data in each case, so whatever error comes up belongs to frame 1's
  // entry.
  orvi::test::PutPlane(planes, orvi::test::BlocksBody(PatternRows(firstWidth, 2, firstBpp, 1),
                                                      firstWidth, bits, 4, 2));
  // Without firstAlpha frame 0 has an empty alpha record, so there is no plane for an alpha entry
  // to copy from.
  orvi::test::PutPlane(planes, firstAlpha ? orvi::test::BlocksBody(PatternRows(firstWidth, 2, 8, 2),
                                                                   firstWidth, 8, 4, 2)
                                          : TBytes{});
  // alphaEntry moves the entry under test to the alpha plane. The pixel plane then needs valid
  // data of its own: the entry -1, 0 and 24 bytes of rows.
  TBytes entry = Int32(alphaEntry ? -1 : a);
  orvi::test::PutBytes(entry, Int32(alphaEntry ? 0 : b));
  if (alphaEntry) orvi::test::PutBytes(entry, Flat(PatternRows(4, 2, 24, 3)));
  orvi::test::PutPlane(planes, entry);
  TBytes alphaBody = Int32(a);
  orvi::test::PutBytes(alphaBody, Int32(b));
  orvi::test::PutPlane(planes, alphaEntry ? alphaBody : TBytes{});
  return orvi::test::TeskXmlFile(
      orvi::test::XmlDeclaration() +
          XmlElement("Frames", root, frame(firstWidth, firstBpp) + frame(4, 24)),
      planes);
}

// A record-format file of version 105 with two frames, rectangles, alpha planes and every kind
// of field.
TBytes FullOldFile() {
  TOldFile file;
  file.Header.CompType = 0;
  // Two frames, so that cuts also fall between and inside later frames.
  file.Header.Count = 2;
  for (int i = 0; i < 2; ++i) {
    TOldFrame f = OldFrame(3, 2,
                           {OldLayer(PatternRows(3, 2, 24, 80 + i),
                                     orvi::test::Zlib(Flat(PatternRows(3, 2, 8, 90))))});
    // One rectangle in each list, so that the cuts reach the counts and the coordinates of both.
    f.RectsA = {{0, 0, 1, 1}};
    f.RectsB = {{1, 1, 2, 2}};
    file.Frames.push_back(f);
  }
  return orvi::test::TeskOldFile(file);
}

struct TRefusal {
  std::string Name;
  TBytes File;
  // Two cases expect an empty text: they load, and mark how far the rules for block sources go.
  std::string Error;
};

std::vector<TRefusal> Refusals() {
  // Most cases start from one of these roots and a 4 x 2 frame and change one thing, so that the
  // text raised belongs to that change.
  const std::string raw = "Count=\"1\" CompType=\"1\" BlockWidth=\"0\"";
  const std::string zlib = "Count=\"1\" CompType=\"0\" BlockWidth=\"0\"";
  const std::string blocks = "Count=\"1\" CompType=\"1\" BlockWidth=\"4\" BlockHeight=\"2\"";
  const TBytes rows24 = Flat(PatternRows(4, 2, 24, 1));
  std::vector<TRefusal> r;
  // A document without planes, for errors that must come up before any plane is read.
  auto doc = [](const std::string& body) {
    return orvi::test::TeskXmlFile(orvi::test::XmlDeclaration() + body, {});
  };
  r.push_back({"no Frame child", doc(XmlElement("Frames", "Count=\"1\"")), orvi::kTeskDamaged});
  r.push_back({"first child misnamed",
               doc(XmlElement("Frames", "Count=\"1\"", XmlElement("Other", "A=\"1\""))),
               orvi::kTeskDamaged});
  r.push_back({"no Layers",
               doc(XmlElement("Frames", "Count=\"1\"", XmlElement("Frame", "Name=\"a\""))),
               orvi::kTeskNoLayers});
  // For layers a misnamed child is an error even behind a good one; for frames it would only end
  // the reading.
  r.push_back({"fewer Layer children than Count",
               orvi::test::TeskXmlFile(
                   OneFrameDoc(raw, "", "Count=\"2\" Width=\"4\" Height=\"2\" Bpp=\"24\"",
                               XmlElement("Layer", "") + XmlElement("Other", "A=\"1\"") +
                                   XmlElement("Layer", "")),
                   PlanesOf(rows24)),
               orvi::kTeskDamaged});
  r.push_back({"no Layer child", SmallXml(raw, {}, 24, XmlElement("Other", "A=\"1\"")),
               orvi::kTeskDamaged});
  {
    TBytes f = SmallXml(raw, PlanesOf(rows24));
    // Bytes 8 to 11 are the header's size, low byte first, behind the 8 bytes of signature. 0xFF
    // in the last makes it negative; with 0 there and 1 in byte 10 it is above 65536, more than
    // the file holds.
    f[8] = 0xFF;  // N negative
    f[11] = 0xFF;
    r.push_back({"header size negative", f, orvi::kTeskDamaged});
    f[11] = 0x00;
    f[10] = 0x01;  // N beyond the data
    r.push_back({"header size past the data", f, orvi::kTeskDamaged});
  }
  r.push_back({"damaged header stream",
               [] {
                 // The array's terminating zero is left out, so that the size field follows the
                 // signature directly.
                 TBytes f(std::begin("TeskX200"), std::end("TeskX200") - 1);
                 orvi::test::PutPlane(f, TBytes{1, 2, 3, 4});
                 return f;
               }(),
               "incorrect header check"});
  {
    // The size promises 1000 bytes, while 24 follow.
    TBytes planes = Int32(1000);
    orvi::test::PutBytes(planes, rows24);
    r.push_back({"plane size past the data", SmallXml(raw, planes), orvi::kTeskDamaged});
    r.push_back({"plane size negative", SmallXml(raw, Int32(-4)), orvi::kTeskDamaged});
    // A pixel plane may not be empty, whereas an empty alpha plane is the usual way to say that
    // there is none.
    r.push_back({"empty pixel plane", SmallXml(raw, PlanesOf({})), orvi::kTeskDamaged});
    TBytes alpha = Int32(24);
    orvi::test::PutBytes(alpha, rows24);
    // The alpha record claims 9 bytes with none behind it.
    orvi::test::PutInt(alpha, 9);
    r.push_back({"alpha plane past the data", SmallXml(raw, alpha), orvi::kTeskDamaged});
    r.push_back({"file ends before the alpha record",
                 SmallXml(raw,
                          [&] {
                            // Ends right after the pixels: the size of the alpha record must be
                            // there even if it is 0.
                            TBytes p = Int32(24);
                            orvi::test::PutBytes(p, rows24);
                            return p;
                          }()),
                 orvi::kTeskDamaged});
  }
  // A depth the format does not know, and sizes just outside 1 to 16384 in both directions.
  for (const char* layers : {"Count=\"1\" Width=\"4\" Height=\"2\" Bpp=\"7\"",
                             "Count=\"1\" Width=\"0\" Height=\"2\" Bpp=\"24\"",
                             "Count=\"1\" Width=\"16385\" Height=\"2\" Bpp=\"24\"",
                             "Count=\"1\" Width=\"4\" Height=\"-2\" Bpp=\"24\"",
                             "Count=\"1\" Width=\"4\" Height=\"16385\" Bpp=\"24\""}) {
    r.push_back({layers,
                 orvi::test::TeskXmlFile(OneFrameDoc(raw, "", layers, XmlElement("Layer", "")),
                                         PlanesOf(rows24)),
                 orvi::kTeskDamaged});
  }
  // 0x78 0x9C is a valid zlib header, and the 0xFF behind it asks for a block type that does not
  // exist. The text is zlib's own and is passed on unchanged.
  r.push_back({"damaged zlib plane", SmallXml(zlib, PlanesOf(TBytes{0x78, 0x9C, 0xFF, 0xFF})),
               "invalid block type"});
  {
    // The frame needs exactly 24 bytes: 25 after inflating are refused, and so are 23, compressed
    // or raw.
    TBytes longer = rows24;
    longer.push_back(1);
    r.push_back({"plane inflates past its size", SmallXml(zlib, PlanesOf(orvi::test::Zlib(longer))),
                 orvi::kTeskDamaged});
    r.push_back({"zlib rows short", SmallXml(zlib, PlanesOf(orvi::test::Zlib(TBytes(23, 1)))),
                 orvi::kTeskDamaged});
    r.push_back({"raw rows short", SmallXml(raw, PlanesOf(TBytes(23, 1))), orvi::kTeskDamaged});
  }
  {
    TBytes body = Int32(-1);
    orvi::test::PutBytes(body, Int32(0));
    // The entry announces the block's own data, but one of its 24 bytes is missing.
    orvi::test::PutBytes(body, TBytes(23, 1));
    r.push_back({"raw block short", SmallXml(blocks, PlanesOf(body)), orvi::kTeskDamaged});
    // An entry takes 8 bytes, so 7 cannot hold even one.
    r.push_back(
        {"block table short", SmallXml(blocks, PlanesOf(TBytes(7, 0))), orvi::kTeskDamaged});
  }
  // The picture has one block, number 0, so none of these names a block that exists.
  for (const std::int32_t b : {1, -1, 2}) {
    TBytes body = Int32(-2);
    orvi::test::PutBytes(body, Int32(b));
    r.push_back({"-2 entry naming block " + std::to_string(b), SmallXml(blocks, PlanesOf(body)),
                 orvi::kTeskDamaged});
  }
  {
    // 6 x 2 in blocks of 4 x 2: block 0 copies block 1, which is only 2 wide.
    TBytes body = Int32(-2);
    orvi::test::PutBytes(body, Int32(1));
    orvi::test::PutBytes(body, Int32(-1));
    orvi::test::PutBytes(body, Int32(0));
    // The 12 bytes are block 1's own data, 2 x 2 pixels of 3 bytes, so that only the widths are at
    // odds.
    orvi::test::PutBytes(body, TBytes(12, 0));
    r.push_back({"-2 entry naming a narrower block",
                 orvi::test::TeskXmlFile(
                     OneFrameDoc(blocks, "", "Count=\"1\" Width=\"6\" Height=\"2\" Bpp=\"24\"",
                                 XmlElement("Layer", "")),
                     PlanesOf(body)),
                 orvi::kTeskDamaged});
  }
  {
    // 1 bit in blocks 4 pixels wide: the columns would not start on bytes.
    TBytes body = Int32(-1);
    orvi::test::PutBytes(body, Int32(0));
    orvi::test::PutBytes(body, TBytes(2, 0));
    r.push_back({"block columns off byte boundaries", SmallXml(blocks, PlanesOf(body), 1),
                 orvi::kTeskDamaged});
  }
  // The frames are 0 and 1, and -1 and -2 have meanings of their own, so 2 and -3 are the nearest
  // numbers that name no frame. The error is that of the frame access; a missing layer gives the
  // damaged-file text.
  r.push_back({"entry naming frame 2", CrossFrameFile(2, 0), orvi::kTeskGetFrameError});
  r.push_back({"entry naming frame -3", CrossFrameFile(-3, 0), orvi::kTeskGetFrameError});
  r.push_back({"entry naming layer 1", CrossFrameFile(0, 1), orvi::kTeskDamaged});
  // Frame 0 is 8 pixels wide and frame 1 only 4. The sizes of the layers must be equal even though
  // the named block would exist in both.
  r.push_back(
      {"entry naming a layer of another size", CrossFrameFile(0, 0, 8), orvi::kTeskDamaged});
  r.push_back(
      {"entry naming a layer of another depth", CrossFrameFile(0, 0, 4, 16), orvi::kTeskDamaged});
  r.push_back({"alpha entry naming a layer without a plane",
               CrossFrameFile(0, 0, 4, 24, false, true), orvi::kTeskDamaged});
  // Frame 1's layer names itself. The load must pass; what the block then shows is not checked.
  r.push_back({"the current layer as its own source", CrossFrameFile(1, 0), ""});
  r.push_back(
      {"alpha entry naming a layer with a plane", CrossFrameFile(0, 0, 4, 24, true, true), ""});

  // The record format.
  r.push_back({"version no number",
               [] {
                 TBytes f = FullOldFile();
                 f[5] = 'z';
                 return f;
               }(),
               orvi::kTeskDamaged});
  {
    TOldFile file;
    file.Frames = {OldFrame(3, 2, {OldLayer(PatternRows(3, 2, 24, 1))})};
    file.Frames[0].Name = "x";
    TBytes f = orvi::test::TeskOldFile(file);
    // The name's count, just after the 7 + 4 + 40 bytes of signature and header.
    f[51] = 0xFF;
    f[52] = 0xFF;
    r.push_back({"name past the data", f, orvi::kTeskDamaged});
    file.Frames[0].Name = "";
    file.Frames[0].RectsA = {{1, 2, 3, 4}};
    TBytes g = orvi::test::TeskOldFile(file);
    // RectsA's count is 4 + 16 + 4 bytes from the end.
    g[g.size() - 24 - 1] = 0x10;
    r.push_back({"rectangles past the data", g, orvi::kTeskDamaged});
  }
  return r;
}

TEST(TeskReadRefusals, EveryDamagedFormRaisesItsText) {
  // A load reports through its text alone, so refusals and the two accepted cases share one
  // comparison.
  for (const TRefusal& c : Refusals()) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Load(c.File).Error, c.Error);
  }
}

TEST(TeskReadRefusals, EveryTruncationRaisesDamaged) {
  // Cut anywhere, a file of either generation is refused with the damaged-file text; under the
  // address sanitizer no cut reads outside the data.
  const TBytes old = FullOldFile();
  // Covers the empty file up to one byte short of the whole. It works only because the file has no
  // optional part at its end: each missing byte belongs to something the reader needs.
  for (std::size_t n = 0; n < old.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Load(TBytes(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(n))).Error,
              orvi::kTeskDamaged);
  }
  // Both planes are compressed and the alpha plane is present, so cuts fall into the header, both
  // size fields and both streams.
  const TBytes xml = SmallXml("Count=\"1\" CompType=\"0\" BlockWidth=\"0\"",
                              PlanesOf(orvi::test::Zlib(Flat(PatternRows(4, 2, 24, 1))),
                                       orvi::test::Zlib(Flat(PatternRows(4, 2, 8, 1)))));
  // The whole file has to load, or the refusals of its parts would mean nothing.
  ASSERT_EQ(Load(xml).Error, "");
  for (std::size_t n = 0; n < xml.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Load(TBytes(xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(n))).Error,
              orvi::kTeskDamaged);
  }
}

// Restores the readers' limits when a test ends.
class TLimitsScope {
 public:
  // TeskReadSettings gives access to settings shared by all loads, so a changed limit would
  // otherwise reach the tests that run later.
  TLimitsScope() : m_saved(orvi::TeskReadSettings()) {}
  // Runs on each way out of the test, including the early return of a failed ASSERT.
  ~TLimitsScope() { orvi::TeskReadSettings() = m_saved; }

 private:
  // A copy by value; a reference would follow the changes and restore nothing.
  orvi::TTeskReadSettings m_saved;
};

TEST(TeskReadRefusals, TheDecodedBytesAndTheHeaderHaveLimits) {
  // Has to come before the first change of a limit, since it saves what it finds.
  TLimitsScope scope;
  // Composite and layer of 4 x 2 at 24 bits are 24 bytes each, the alpha plane 8.
  const TBytes file =
      SmallXml("Count=\"1\" CompType=\"1\" BlockWidth=\"0\"",
               PlanesOf(Flat(PatternRows(4, 2, 24, 1)), Flat(PatternRows(4, 2, 8, 1))));
  // 24 for the composite, 24 for the layer and 8 for the alpha plane are exactly 56, so the limit
  // itself is still allowed and 55 is one byte too few.
  orvi::TeskReadSettings().DecodedLimit = 56;
  EXPECT_EQ(Load(file).Error, "");
  orvi::TeskReadSettings().DecodedLimit = 55;
  EXPECT_EQ(Load(file).Error, orvi::kTeskDamaged);
  // Raised again to 2 GiB, so that the last refusal can only come from the header's limit.
  orvi::TeskReadSettings().DecodedLimit = std::int64_t{2} << 30;
  orvi::TeskReadSettings().HeaderLimit = 64;
  EXPECT_EQ(Load(file).Error, orvi::kTeskDamaged);
}

TEST(TeskReadRefusals, PngAndBmpFilesFailCleanly) {
  // The picture cache reads every picture through LoadFromStream: their first bytes read as a
  // frame count near 10^9 and a name longer than the file.
  std::ifstream in(std::string(ORVI_PNGSUITE_DIR) + "/basn2c08.png", std::ios::binary);
  const TBytes png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened reads as empty, which this catches before it passes for a
  // refused picture.
  ASSERT_GT(png.size(), 8u);
  orvi::TDIB dib;
  dib.SetSize(64, 64, 24);
  orvi::TMemoryStream bmpStream;
  dib.SaveToStream(bmpStream);
  const TBytes bmp = orvi::test::Contents(bmpStream);
  for (const TBytes* f : {&png, &bmp}) {
    const TLoaded r = Load(*f, {.FirstFrameOnly = false});
    EXPECT_EQ(r.Error, orvi::kTeskDamaged);
    // The frame begun when the error came up may remain, but not a number in proportion to the
    // count read.
    EXPECT_LE(r.List->Count(), 1);
  }
}

}  // namespace

namespace {

// ---- JPEG planes, made by cjpeg and decoded by djpeg for the expected pixels.

bool HaveJpegTools() {
  // Both programs are needed: one makes the planes, the other the expected pixels.
  return std::system("command -v cjpeg >/dev/null 2>&1 && command -v djpeg >/dev/null 2>&1") == 0;
}

// A missing file gives an empty vector and no error, so callers check the result for emptiness.
TBytes ReadFileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A picture as red, green, blue bytes, row by row from the top.
struct TRgbPicture {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  TBytes Rgb;
};

// Reads a binary PPM (P6) or PGM (P5, grey made into equal triples) of maxval 255 as djpeg
// writes it: the header's fields separated by single whitespace, no comments.
TRgbPicture ReadPnm(const TBytes& bytes) {
  TRgbPicture p;
  // The header is far shorter than 64 bytes, and sscanf needs terminated text, which the raw bytes
  // are not.
  std::string header(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 64));
  int maxval = 0;
  int consumed = 0;
  char kind = 0;
  // %n stores how many characters were read and does not count as a field, hence 4 and not 5.
  if (std::sscanf(header.c_str(), "P%c %d %d %d%n", &kind, &p.Width, &p.Height, &maxval,
                  &consumed) != 4 ||
      maxval != 255) {
    // Any other form gives an empty picture, whose width of 0 fails the caller's size check.
    return {};
  }
  // One whitespace character ends the header. For "P6\n21 10\n255\n" sscanf takes 12 characters,
  // and the raster starts at 13.
  const std::size_t at = static_cast<std::size_t>(consumed) + 1;
  const std::size_t n = static_cast<std::size_t>(p.Width) * p.Height;
  for (std::size_t i = 0; i < n; ++i) {
    // Kind 6 has three bytes per pixel; for grey the same byte i is taken for all three channels.
    for (int c = 0; c < 3; ++c) p.Rgb.push_back(bytes[at + (kind == '6' ? 3 * i + c : i)]);
  }
  return p;
}

// A JPEG stream of a w x h pattern from cjpeg, and what djpeg decodes it to.
struct TJpegFixture {
  TBytes Jpeg;
  TRgbPicture Decoded;
};

// Returns an empty fixture when either tool fails, so callers check Jpeg first. The expected
// pixels come from decoding the very same stream, because the compression is lossy and the source
// picture would not match.
TJpegFixture MakeJpeg(std::int32_t w, std::int32_t h, const std::string& options) {
  orvi::test::TTempDir dir;
  TBytes ppm;
  const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  ppm.insert(ppm.end(), head.begin(), head.end());
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      // Ramps in red and green with a pattern in blue. The max keeps a picture one pixel wide or
      // high from dividing by 0.
      ppm.push_back(static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1)));
      ppm.push_back(static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1)));
      ppm.push_back(static_cast<std::uint8_t>((x * y * 7) & 0xFF));
    }
  orvi::test::WriteFileBytes(dir.File("in.ppm"), ppm);
  // djpeg runs only if cjpeg succeeded. Its -pnm output is P6 for colour and P5 for grey, the two
  // kinds ReadPnm takes.
  const std::string run = "cjpeg " + options + " -outfile '" + dir.File("out.jpg") + "' '" +
                          dir.File("in.ppm") + "' && djpeg -pnm -outfile '" + dir.File("dec.pnm") +
                          "' '" + dir.File("out.jpg") + "'";
  if (std::system(run.c_str()) != 0) return {};
  return TJpegFixture{ReadFileBytes(dir.File("out.jpg")),
                      ReadPnm(ReadFileBytes(dir.File("dec.pnm")))};
}

// Blocks and Randomized are set on purpose: with CompType 2 they must not affect the JPEG stream
// or the alpha plane beside it.
TBytes JpegXml(std::int32_t w, std::int32_t h, std::int32_t bpp, const TBytes& jpeg,
               const std::string& layerAttrs = "", const TBytes& alpha = {}) {
  TBytes planes;
  orvi::test::PutPlane(planes, jpeg);
  orvi::test::PutPlane(planes, alpha);
  return orvi::test::TeskXmlFile(
      OneFrameDoc("Count=\"1\" CompType=\"2\" CompLevel=\"90\" BlockWidth=\"8\" BlockHeight=\"8\" "
                  "Randomized=\"1\"",
                  "",
                  "Count=\"1\" Width=\"" + std::to_string(w) + "\" Height=\"" + std::to_string(h) +
                      "\" Bpp=\"" + std::to_string(bpp) + "\"",
                  (bpp <= 8 ? RgbChild(RgbText(bpp)) : "") + XmlElement("Layer", layerAttrs)),
      planes);
}

TEST(TeskReadJpeg, JpegLayersDecodeToDjpegsPixelsAndComposeAtTheCompositesDepth) {
  if (!HaveJpegTools()) GTEST_SKIP() << "cjpeg and djpeg (libjpeg-turbo-progs) are not installed";
  // No multiples of 8, so the JPEG's last column and row of blocks reach beyond the picture and
  // have to be cut.
  constexpr std::int32_t kW = 21;
  constexpr std::int32_t kH = 10;
  // Bpp is the depth of the frame and so of its composite; the JPEG stream has 8 bits per channel
  // in each case.
  struct {
    const char* Name;
    const char* Options;
    std::int32_t Bpp;
  } const cases[] = {{"baseline 24", "-quality 90 -baseline", 24},
                     {"progressive 24", "-quality 75 -progressive", 24},
                     {"grey 24", "-quality 90 -grayscale", 24},
                     {"baseline into 5-6-5", "-quality 90", 16},
                     {"baseline into 5-5-5", "-quality 90", 15},
                     {"baseline into 32", "-quality 90", 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TJpegFixture j = MakeJpeg(kW, kH, c.Options);
    ASSERT_FALSE(j.Jpeg.empty());
    // Shows that djpeg's output was understood before its pixels are indexed below.
    ASSERT_EQ(j.Decoded.Width, kW);
    // The alpha plane of a JPEG file is zlib rows, never randomized.
    const TPlaneRows alpha = PatternRows(kW, kH, 8, 4);
    const TLoaded r = Load(
        JpegXml(kW, kH, c.Bpp, j.Jpeg, "AlphaOn=\"1\"", orvi::test::Zlib(Flat(alpha))), kKeep, 99);
    ASSERT_EQ(r.Error, "");
    const TTeskFrame& f = r.List->GetFrame(0);
    const TDIBSurface& s = f.GetLayer(0).Surface;
    EXPECT_EQ(s.GetBitCount(), 24);  // the layer keeps the picture's depth
    ASSERT_NE(s.AlphaPlane(), nullptr);
    EXPECT_EQ(RowsOf(*s.AlphaPlane()), alpha);
    EXPECT_EQ(f.Composite.GetBitCount(), c.Bpp);
    // Differences are counted, so a wrong decoder gives one failure per case and not hundreds.
    int wrong = 0;
    for (std::int32_t y = 0; y < kH; ++y) {
      for (std::int32_t x = 0; x < kW; ++x) {
        // The expected pixels are packed triples without row padding, so pixel (x, y) starts at 3
        // * (y * 21 + x).
        const std::uint8_t* rgb = &j.Decoded.Rgb[3 * static_cast<std::size_t>(y * kW + x)];
        const std::uint32_t r8 = rgb[0], g8 = rgb[1], b8 = rgb[2];
        if (s.GetPixel(x, y) != (r8 << 16 | g8 << 8 | b8)) ++wrong;
        std::uint32_t want = r8 << 16 | g8 << 8 | b8;
        // The composite keeps the top bits of each channel: red 200 becomes 200 >> 3 = 25 at both
        // depths, while green keeps 6 bits at 16 and 5 at 15. At 24 and 32 bits the value stays as
        // it is.
        if (c.Bpp == 16) want = (r8 >> 3) << 11 | (g8 >> 2) << 5 | b8 >> 3;
        if (c.Bpp == 15) want = (r8 >> 3) << 10 | (g8 >> 3) << 5 | b8 >> 3;
        if (f.Composite.GetPixel(x, y) != want) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(TeskReadJpeg, ARefusedSizeOrDamagedStreamRaises) {
  if (!HaveJpegTools()) GTEST_SKIP() << "cjpeg and djpeg (libjpeg-turbo-progs) are not installed";
  const TJpegFixture j = MakeJpeg(8, 8, "-quality 90");
  ASSERT_FALSE(j.Jpeg.empty());
  // The right size loads, so the two refusals after it come from the size alone.
  EXPECT_EQ(Load(JpegXml(8, 8, 24, j.Jpeg)).Error, "");
  // The picture in the stream must have exactly the size the document gives: one pixel more in
  // width or one less in height is refused.
  EXPECT_EQ(Load(JpegXml(9, 8, 24, j.Jpeg)).Error, orvi::kTeskDamaged);
  EXPECT_EQ(Load(JpegXml(8, 7, 24, j.Jpeg)).Error, orvi::kTeskDamaged);
  // The decoder's own messages.
  EXPECT_EQ(Load(JpegXml(8, 8, 24, TBytes{'j', 'u', 'n', 'k'})).Error,
            "Not a JPEG file: starts with 0x6a 0x75");
  // 20 bytes end inside the stream's leading segments. The text is the decoder's and is not fixed
  // here, only that there is one.
  TBytes cut(j.Jpeg.begin(), j.Jpeg.begin() + 20);
  EXPECT_NE(Load(JpegXml(8, 8, 24, cut)).Error, "");
}

}  // namespace

namespace {

// ---- By file name, and the packer's question.

TEST(TeskReadFiles, TheExtensionPicksTheReader) {
  orvi::test::TTempDir dir;
  TOldFile file;
  file.Frames = {OldFrame(3, 2, {OldLayer(PatternRows(3, 2, 24, 1))})};
  // The mixed case of the extension shows that it is compared without regard to case; "c.BMP" does
  // the same for bitmaps.
  orvi::test::WriteFileBytes(dir.File("a.TsK"), orvi::test::TeskOldFile(file));
  orvi::TDIB dib;
  dib.SetSize(5, 4, 24);
  dib.SaveToFile(dir.File("b.dib"));
  dib.SaveToFile(dir.File("c.BMP"));
  std::ifstream in(std::string(ORVI_PNGSUITE_DIR) + "/basn2c08.png", std::ios::binary);
  orvi::test::WriteFileBytes(dir.File("d.png"), TBytes((std::istreambuf_iterator<char>(in)),
                                                       std::istreambuf_iterator<char>()));
  // A valid file under an extension no reader claims, so that only the name can be why it is left
  // alone.
  orvi::test::WriteFileBytes(dir.File("e.txt"), orvi::test::TeskOldFile(file));
  // The width differs between the file types, so it shows which content was read; the two bitmaps
  // share one picture.
  struct {
    const char* Name;
    std::int32_t Width;
  } const cases[] = {{"a.TsK", 3}, {"b.dib", 5}, {"c.BMP", 5}, {"d.png", 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTeskFrameList list;
    ASSERT_EQ(orvi::test::ErrorOf([&] { list.LoadFromFile(dir.File(c.Name), {}); }), "");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetFrame(0).Composite.GetWidth(), c.Width);
  }
  TTeskFrameList list;
  list.AddFrame();
  list.AddFrame();
  // An unknown extension is no error: nothing is raised, and the two frames from before remain. A
  // missing file with a known extension does raise.
  list.LoadFromFile(dir.File("e.txt"), {});
  EXPECT_EQ(list.Count(), 2);  // not read: the list as it was
  EXPECT_NE(orvi::test::ErrorOf([&] { list.LoadFromFile(dir.File("missing.tsk"), {}); }), "");
}

TEST(TeskReadFiles, IsUncompressedTeskFile) {
  // Varies only what the question depends on: signature, version, plane coding and the length of
  // the header record.
  auto old = [](const char* signature, std::int32_t version, std::uint8_t compType,
                std::int32_t headerSize) {
    TOldFile file;
    file.Signature = signature;
    file.Version = version;
    file.Header.CompType = compType;
    file.HeaderSize = headerSize;
    return orvi::test::TeskOldFile(file);
  };
  // The positions show how far each answer had to read: 5 bytes when the start does not match, 7
  // when the version is no number, is below 103 or belongs to an XML-headed file, and otherwise 7
  // + 4 + the record's length, so 51 for 40 bytes and 75 for 64. A record of 20 bytes ends before
  // CompType and gives no.
  struct {
    const char* Name;
    TBytes File;
    bool Answer;
    std::int64_t Position;  // after the call
  } const cases[] = {
      {"105, raw planes", old("Tesk105", 105, 1, 40), true, 51},
      {"103, raw planes", old("Tesk103", 103, 1, 40), true, 51},
      {"105, zlib planes", old("Tesk105", 105, 0, 40), false, 51},
      {"105, JPEG planes", old("Tesk105", 105, 2, 40), false, 51},
      {"a longer record", old("Tesk105", 105, 1, 64), true, 75},
      {"a record without CompType", old("Tesk105", 105, 1, 20), false, 31},
      {"102", old("Tesk102", 102, 1, 40), false, 7},
      {"no number", old("Tesk1z5", 105, 1, 40), false, 7},
      {"hexadecimal 0x69", old("Tesk$69", 105, 1, 40), true, 51},
      {"no signature", old("", 0, 1, 40), false, 5},
      {"XML-headed", SmallXml("Count=\"0\"", {}), false, 7},
      {"short", TBytes{'T', 'e', 's', 'k', '1'}, false, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    orvi::TMemoryStream s = orvi::test::StreamOf(c.File);
    EXPECT_EQ(orvi::IsUncompressedTeskFile(s), c.Answer);
    // The stream is not put back by the call, so whoever goes on to read the file has to set the
    // position first.
    EXPECT_EQ(s.GetPosition(), c.Position);
  }
}

}  // namespace
