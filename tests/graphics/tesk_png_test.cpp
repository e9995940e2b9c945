// PNG pictures through the layered image's loader, against two decoders nobody here wrote:
// stb_image and netpbm's pngtopam. The pictures are a corpus that netpbm's pnmtopng makes in the
// test (every colour type, bit depth, interlacing and transparency form) and the PngSuite images
// in pngsuite/. Pixels are compared as colours with their alpha: the alpha plane where the frame
// has one, else 0 where the pixel is the frame's transparent colour and 255 elsewhere.

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/png.h"
#include "graphics/tesk/frame_list.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace {

using orvi::TTeskFrame;
using orvi::TTeskFrameList;
using Bytes = std::vector<std::uint8_t>;

// Brings each PNG into one plain form, a top-down list of RGBA pixels, by three routes and reports
// the first pixel where they differ. ExpectLikeOracles drives this: it loads the bytes into the
// caller's frame list, decodes them with stb_image from memory and with pngtopam from a file of
// the same bytes, and hands the pictures to Describe. The callers then look at the same list for
// depth and form of transparency, so they first check that it holds one frame. A second group of
// helpers assembles a small PNG chunk by chunk, damages it, and checks the error text and what a
// failed load leaves in the list.
struct TRgba {
  std::uint8_t R = 0, G = 0, B = 0, A = 0;
  bool operator==(const TRgba&) const = default;
};

struct TImage {
  int Width = 0;
  int Height = 0;
  std::vector<TRgba> Pixels;  // top row first
};

// Returns an empty text for equal pictures, so callers compare the result with "". The sizes are
// compared first because the loop indexes b by a's pixel count; only the first difference is
// reported.
std::string Describe(const TImage& a, const TImage& b) {
  if (a.Width != b.Width || a.Height != b.Height) {
    return "size " + std::to_string(a.Width) + "x" + std::to_string(a.Height) + " against " +
           std::to_string(b.Width) + "x" + std::to_string(b.Height);
  }
  for (std::size_t i = 0; i < a.Pixels.size(); ++i) {
    if (!(a.Pixels[i] == b.Pixels[i])) {
      const TRgba& p = a.Pixels[i];
      const TRgba& q = b.Pixels[i];
      char text[160];
      // The list has no row structure, so the position is worked back from the index: at width 23,
      // index 50 is column 50 % 23 = 4 of row 50 / 23 = 2.
      std::snprintf(text, sizeof text, "pixel (%d, %d): %d %d %d %d against %d %d %d %d",
                    static_cast<int>(i % a.Width), static_cast<int>(i / a.Width), p.R, p.G, p.B,
                    p.A, q.R, q.G, q.B, q.A);
      return text;
    }
  }
  return "";
}

void LoadPngBytes(TTeskFrameList& list, const Bytes& bytes) {
  orvi::TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing leaves the stream's position behind the last byte; without going back to 0 the loader
  // would find nothing to read.
  s.SetPosition(0);
  list.LoadPng(s);
}

// The frame as colours with their alpha.
TImage FrameImage(const TTeskFrame& frame) {
  const orvi::TDIBSurface& c = frame.Composite;
  TImage image;
  image.Width = c.GetWidth();
  image.Height = c.GetHeight();
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      // The stored value is kept beside the expanded colour because the frame's key is compared in
      // stored form: a palette index at 8 bits or less, a packed value at 24.
      const std::uint32_t pixel = c.GetPixel(x, y);
      const orvi::TColorEntry e = c.PixelToRGB8(pixel, orvi::TLowBits::Zero);
      std::uint8_t a = 255;
      // A plane takes precedence and the key is looked at only without one. The test for a key is
      // TransRGB, not TransColor: a frame without a key holds TransColor 0 and TransRGB -1, so
      // index 0 or black would otherwise count as transparent.
      if (c.AlphaPlane() != nullptr) {
        a = static_cast<std::uint8_t>(c.AlphaPlane()->GetPixel(x, y));
      } else if (frame.TransRGB >= 0 && pixel == static_cast<std::uint32_t>(frame.TransColor)) {
        a = 0;
      }
      image.Pixels.push_back(TRgba{e.R, e.G, e.B, a});
    }
  }
  return image;
}

// STBI_rgb_alpha makes stb_image deliver four bytes per pixel whatever the file holds, so grey and
// palette pictures need no case of their own; n receives the file's own channel count and is not
// used. A picture it cannot decode gives nullopt.
std::optional<TImage> StbDecode(const Bytes& png) {
  int w = 0, h = 0, n = 0;
  stbi_uc* data =
      stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, STBI_rgb_alpha);
  if (data == nullptr) return std::nullopt;
  TImage image;
  image.Width = w;
  image.Height = h;
  // The decoder's rows are packed without padding, top row first, so one running index yields the
  // pixels in the order FrameImage uses.
  for (int i = 0; i < w * h; ++i) {
    image.Pixels.push_back(TRgba{data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]});
  }
  stbi_image_free(data);
  return image;
}

// Runs a shell command and returns its standard output as bytes. An empty result stands for any
// failure: no pipe, a non-zero exit status, or a tool that wrote nothing.
Bytes RunForOutput(const std::string& command) {
  Bytes out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::uint8_t buffer[65536];
  std::size_t n;
  // The pipe is drained before pclose waits for the child; a child blocked on a full pipe would
  // otherwise never end.
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.insert(out.end(), buffer, buffer + n);
  // Output of a command that failed halfway is dropped, so that half a picture is not compared as
  // if it were whole.
  if (pclose(pipe) != 0) out.clear();
  return out;
}

// The shell's "command -v" succeeds only for a program it can find, and both must be found for
// status 0. The tests that need the tools skip themselves otherwise.
bool HaveNetpbm() {
  return std::system(
             "command -v pngtopam >/dev/null 2>&1 && command -v pnmtopng >/dev/null 2>&1") == 0;
}

// pngtopam -alphapam's decoding: a PAM of grey or RGB samples with alpha, scaled here to 0..255
// (16-bit samples keep their high byte, as the loader keeps it).
std::optional<TImage> PngtopamDecode(const std::string& fileName) {
  // The name goes to the shell in single quotes, so spaces in the path are fine but a single quote
  // in it would end the quoting.
  const Bytes pam = RunForOutput("pngtopam -alphapam '" + fileName + "' 2>/dev/null");
  const std::string text(pam.begin(), pam.end());
  const std::size_t end = text.find("ENDHDR\n");
  if (pam.empty() || text.rfind("P7\n", 0) != 0 || end == std::string::npos) return std::nullopt;
  // Finds a header field by its name at the start of a line. A hit behind ENDHDR counts as
  // missing, since the raster's bytes may happen to spell the same text. For "\nDEPTH 4" the
  // number starts at + 5 + 2, past the newline, the name and the space.
  auto field = [&](const std::string& name) {
    const std::size_t at = text.find("\n" + name + " ");
    return at == std::string::npos || at > end
               ? -1L
               : std::strtol(text.c_str() + at + name.size() + 2, nullptr, 10);
  };
  TImage image;
  image.Width = static_cast<int>(field("WIDTH"));
  image.Height = static_cast<int>(field("HEIGHT"));
  const long depth = field("DEPTH");
  const long maxval = field("MAXVAL");
  // These limits are what the code below relies on: maxval divides in sample(), and depth selects
  // between one or three colour samples with or without alpha.
  if (image.Width <= 0 || image.Height <= 0 || depth < 1 || depth > 4 || maxval <= 0) {
    return std::nullopt;
  }
  // "ENDHDR\n" is 7 bytes long, so the raster starts right behind it.
  std::size_t at = end + 7;
  // PAM stores a sample in two bytes, high byte first, as soon as maxval is above 255.
  const int sampleBytes = maxval > 255 ? 2 : 1;
  // Reads one byte and moves on by one. For two-byte samples that is the high byte, and the caller
  // steps over the low one. Smaller ranges are stretched: at maxval 3 a 2 becomes 2 * 255 / 3 =
  // 170. A raster that ends early makes at() throw.
  auto sample = [&]() -> std::uint8_t {
    long v = pam.at(at++);
    if (sampleBytes == 2) return static_cast<std::uint8_t>(v);  // the high byte
    return static_cast<std::uint8_t>(v * 255 / maxval);
  };
  for (int i = 0; i < image.Width * image.Height; ++i) {
    TRgba p;
    if (depth <= 2) {
      p.R = p.G = p.B = sample();
      if (sampleBytes == 2) ++at;
    } else {
      p.R = sample();
      if (sampleBytes == 2) ++at;
      p.G = sample();
      if (sampleBytes == 2) ++at;
      p.B = sample();
      if (sampleBytes == 2) ++at;
    }
    // Tuples of 1 or 3 samples have no alpha and count as opaque.
    p.A = 255;
    if (depth == 2 || depth == 4) {
      p.A = sample();
      if (sampleBytes == 2) ++at;
    }
    image.Pixels.push_back(p);
  }
  return image;
}

// What the file's header and chunks say.
struct TPngShape {
  int BitDepth = 0;
  int ColorType = 0;
  bool Interlaced = false;
  bool Trns = false;
};

// Reads a big-endian number, as PNG stores its lengths. Each byte is widened before the shift so
// that a set top bit does not land in a signed int's sign; at() throws beyond the data.
std::uint32_t Be32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b.at(at)} << 24) | (std::uint32_t{b.at(at + 1)} << 16) |
         (std::uint32_t{b.at(at + 2)} << 8) | b.at(at + 3);
}

// IHDR is the first chunk, so its fields have fixed places: 8 bytes of signature, 4 of length, 4
// of type, 4 of width and 4 of height put the depth at 24 and the colour type at 25; compression
// and filter precede the interlace byte at 28.
TPngShape ShapeOf(const Bytes& png) {
  TPngShape shape;
  shape.BitDepth = png.at(24);
  shape.ColorType = png.at(25);
  shape.Interlaced = png.at(28) != 0;
  // Each step covers length, type, data and CRC, 12 bytes around the data: from IHDR at 8 with 13
  // bytes of data the next chunk is at 33. The bound leaves room for the length and type read in
  // each round.
  for (std::size_t at = 8; at + 8 <= png.size(); at += 12 + Be32(png, at)) {
    if (std::equal(png.begin() + at + 4, png.begin() + at + 8, "tRNS")) shape.Trns = true;
  }
  return shape;
}

// Compares the loader with both oracles; `file` holds the same bytes.
void ExpectLikeOracles(const Bytes& png, const std::string& file, TTeskFrameList& list) {
  // A failed ASSERT leaves only this function, not the calling test. The callers therefore look at
  // list.Count() before they touch the frame.
  ASSERT_EQ(orvi::test::ErrorOf([&] { LoadPngBytes(list, png); }), "");
  ASSERT_EQ(list.Count(), 1);
  const TImage ours = FrameImage(list.GetFrame(0));
  const std::optional<TImage> stb = StbDecode(png);
  ASSERT_TRUE(stb.has_value());
  EXPECT_EQ(Describe(ours, *stb), "") << "against stb_image";
  // Not const, because the alpha values may be replaced below before the comparison.
  std::optional<TImage> pam = PngtopamDecode(file);
  ASSERT_TRUE(pam.has_value());
  // pngtopam (netpbm 11.01) names the transparent colour of an RGB picture but writes every
  // pixel opaque; its alpha is not read there, and stb_image's checks it.
  if (ShapeOf(png).ColorType == 2 && ShapeOf(png).Trns &&
      pam->Pixels.size() == ours.Pixels.size()) {
    // The size test above keeps the index inside both lists. When the counts differ the alpha
    // stays as decoded, and Describe reports the sizes or the pixels.
    for (std::size_t i = 0; i < ours.Pixels.size(); ++i) pam->Pixels[i].A = ours.Pixels[i].A;
  }
  EXPECT_EQ(Describe(ours, *pam), "") << "against pngtopam";
}

// What the loader should make of the file: depth, and whether the transparency is a plane or a
// key (both fields of the frame set alike).
struct TExpect {
  int BitCount;
  // Plane and Key exclude each other in the expectations used here: a frame has an alpha plane,
  // one transparent colour, or neither.
  bool Plane;
  bool Key;
};

// With a key, TransRGB must be the colour that the stored TransColor shows, packed with red in the
// low byte: a 24-bit key 0x123456 has to give 0x563412. Without one the fields are 0 and -1, which
// keeps TransRGB the field that tells the two apart.
void ExpectForm(const TTeskFrame& frame, const TExpect& want) {
  EXPECT_EQ(frame.Composite.GetBitCount(), want.BitCount);
  EXPECT_EQ(frame.HasAlpha(), want.Plane);
  if (want.Key) {
    EXPECT_GE(frame.TransColor, 0);
    EXPECT_GE(frame.TransRGB, 0);
    const orvi::TColorEntry e = frame.Composite.PixelToRGB8(
        static_cast<std::uint32_t>(frame.TransColor), orvi::TLowBits::Zero);
    EXPECT_EQ(frame.TransRGB, e.R | (e.G << 8) | (e.B << 16));
  } else {
    EXPECT_EQ(frame.TransColor, 0);
    EXPECT_EQ(frame.TransRGB, -1);
  }
}

// A netpbm picture: PGM (grey) or PPM samples, 1 or 2 bytes by maxval.
struct TPnm {
  bool Colour = true;
  int Width = 0;
  int Height = 0;
  int Maxval = 255;
  std::vector<std::uint32_t> Samples;  // grey, or red, green, blue per pixel

  // Writes the text header, such as "P6\n23 15\n255\n", and the raster straight behind it. A
  // single newline after maxval is required, since the byte after it is already the first sample.
  Bytes Encode() const {
    const std::string header = std::string(Colour ? "P6" : "P5") + "\n" + std::to_string(Width) +
                               " " + std::to_string(Height) + "\n" + std::to_string(Maxval) + "\n";
    Bytes out(header.begin(), header.end());
    for (const std::uint32_t s : Samples) {
      if (Maxval > 255) out.push_back(static_cast<std::uint8_t>(s >> 8));
      out.push_back(static_cast<std::uint8_t>(s));
    }
    return out;
  }
};

// A picture whose pixels run through `colours` distinct values (each below maxval + 1).
TPnm Picture(bool colour, int w, int h, int maxval, int colours, std::uint32_t seed) {
  TPnm p;
  p.Colour = colour;
  p.Width = w;
  p.Height = h;
  p.Maxval = maxval;
  // A linear congruential generator in unsigned 32-bit arithmetic, which wraps without error. The
  // same seed gives the same picture on every run, so a failing case can be repeated.
  std::uint32_t state = seed * 747796405u + 1;
  for (int i = 0; i < w * h; ++i) {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so 8 of them are dropped before
    // the value is reduced to 0..colours - 1.
    const std::uint32_t k = (state >> 8) % static_cast<std::uint32_t>(colours);
    if (colour) {
      // Distinct colours: k spread over the three samples.
      p.Samples.push_back((k * 37 + 11) % (maxval + 1));
      p.Samples.push_back((k * 101 + 3) % (maxval + 1));
      // Blue is k itself while k is at most maxval, so up to maxval + 1 values of k give different
      // colours even if red and green should coincide.
      p.Samples.push_back(k % (maxval + 1));
    } else {
      // More colours than maxval wrap into the range: 4 at maxval 3 give 0 to 3. Fewer are spread
      // in even steps: 2 at maxval 255 would give 0 and 255. The second form divides by colours -
      // 1, so it needs at least two.
      p.Samples.push_back(colours > maxval ? k % (maxval + 1) : k * (maxval / (colours - 1)));
    }
  }
  return p;
}

// An alpha mask of the given levels cycling over the pixels.
TPnm Mask(int w, int h, int maxval, const std::vector<std::uint32_t>& levels) {
  TPnm m;
  m.Colour = false;
  m.Width = w;
  m.Height = h;
  m.Maxval = maxval;
  // The row number is added so that each row starts at a shifted level, and 7 shares no factor
  // with the 3 to 6 levels used here, so each level occurs. With 6 levels and width 23, pixel 23
  // takes level (161 + 1) % 6 = 0. The list must not be empty.
  for (int i = 0; i < w * h; ++i) m.Samples.push_back(levels[(i * 7 + i / w) % levels.size()]);
  return m;
}

struct TNetpbmCase {
  const char* Name;
  TPnm Input;
  std::optional<TPnm> Alpha;
  std::string Options;  // besides -alpha
  // Checked before the loader's result, so that a pnmtopng which picks another form shows up as
  // that and not as a loader error.
  TPngShape Shape;      // what pnmtopng makes of it
  TExpect Expect;
};

TEST(TeskPng, NetpbmCorpusAgainstStbAndPngtopam) {
  if (!HaveNetpbm()) GTEST_SKIP() << "netpbm is not installed";
  const int w = 23;  // odd, so that packed rows end inside a byte
  const int h = 15;  // 345 pixels: more colours than a palette holds
  const TPnm many = Picture(true, w, h, 255, 207, 1);  // 207 colours is an 8-bit palette
  TPnm rich = Picture(true, w, h, 255, 100000, 2);     // more colours than any palette
  // The first pixel's colour, which the transparency options name.
  auto first = [](const TPnm& p, int bytes) {
    // Builds the colour name for -transparent from the first pixel, which makes sure the colour
    // occurs in the picture. The digits must suit the maxval: two per sample for one byte, four
    // for two. Grey repeats its one sample three times.
    char text[64];
    if (p.Colour) {
      std::snprintf(text, sizeof text, bytes == 2 ? "rgb:%04x/%04x/%04x" : "rgb:%02x/%02x/%02x",
                    p.Samples[0], p.Samples[1], p.Samples[2]);
    } else {
      std::snprintf(text, sizeof text, bytes == 2 ? "rgb:%04x/%04x/%04x" : "rgb:%02x/%02x/%02x",
                    p.Samples[0], p.Samples[0], p.Samples[0]);
    }
    return std::string(text);
  };
  const TPnm grey8 = Picture(false, w, h, 255, 256, 3);
  const TPnm grey16 = Picture(false, w, h, 65535, 100000, 4);
  const TPnm rgb16 = Picture(true, w, h, 65535, 100000, 5);
  const TPnm two = Picture(true, w, h, 255, 2, 6);
  const TPnm sixteen = Picture(true, w, h, 255, 16, 8);

  // Each row gives name, picture, mask, options, then the PNG's depth, colour type, interlacing
  // and tRNS, then the frame's depth, plane and key. Palettes of 2 bits arrive as 4-bit frames and
  // grey of any depth as 8-bit ones. At 16 bits a tRNS colour is expected as a plane: samples that
  // share a high byte become equal in 8 bits, and a key could not tell them apart.
  std::vector<TNetpbmCase> cases = {
      {"palette of 1 bit", two, {}, "", {1, 3, false, false}, {1, false, false}},
      {"palette of 2 bits",
       Picture(true, w, h, 255, 4, 7),
       {},
       "",
       {2, 3, false, false},
       {4, false, false}},
      {"palette of 4 bits", sixteen, {}, "", {4, 3, false, false}, {4, false, false}},
      {"palette of 8 bits", many, {}, "", {8, 3, false, false}, {8, false, false}},
      {"grey of 1 bit",
       Picture(false, w, h, 1, 2, 9),
       {},
       "",
       {1, 0, false, false},
       {8, false, false}},
      {"grey of 2 bits",
       Picture(false, w, h, 3, 4, 10),
       {},
       "",
       {2, 0, false, false},
       {8, false, false}},
      {"grey of 4 bits",
       Picture(false, w, h, 15, 16, 11),
       {},
       "",
       {4, 0, false, false},
       {8, false, false}},
      {"grey of 8 bits", grey8, {}, "", {8, 0, false, false}, {8, false, false}},
      {"grey of 16 bits", grey16, {}, "", {16, 0, false, false}, {8, false, false}},
      {"RGB of 8 bits", rich, {}, "-force", {8, 2, false, false}, {24, false, false}},
      {"RGB of 16 bits", rgb16, {}, "", {16, 2, false, false}, {24, false, false}},
      {"RGBA of 8 bits",
       rich,
       Mask(w, h, 255, {0, 1, 77, 128, 254, 255}),
       "",
       {8, 6, false, false},
       {24, true, false}},
      {"RGBA of 16 bits",
       rgb16,
       Mask(w, h, 65535, {0, 300, 40000, 65535}),
       "",
       {16, 6, false, false},
       {24, true, false}},
      {"grey with alpha of 8 bits",
       grey8,
       Mask(w, h, 255, {0, 3, 128, 200, 255}),
       "",
       {8, 4, false, false},
       {8, true, false}},
      {"grey with alpha of 16 bits",
       grey16,
       Mask(w, h, 65535, {0, 1000, 65535}),
       "",
       {16, 4, false, false},
       {8, true, false}},
      {"interlaced RGB", rich, {}, "-interlace -force", {8, 2, true, false}, {24, false, false}},
      {"interlaced palette of 4 bits",
       sixteen,
       {},
       "-interlace",
       {4, 3, true, false},
       {4, false, false}},
      {"interlaced grey of 16 bits",
       grey16,
       {},
       "-interlace",
       {16, 0, true, false},
       {8, false, false}},
      {"interlaced RGBA",
       rich,
       Mask(w, h, 255, {0, 128, 255}),
       "-interlace",
       {8, 6, true, false},
       {24, true, false}},
      {"palette with one transparent entry",
       sixteen,
       {},
       "-transparent=" + first(sixteen, 1),
       {4, 3, false, true},
       {4, false, true}},
      {"palette of 1 bit with one transparent entry",
       two,
       {},
       "-transparent=" + first(two, 1),
       {1, 3, false, true},
       {1, false, true}},
      {"palette with translucent entries",
       sixteen,
       Mask(w, h, 255, {0, 100, 255}),
       "",
       {8, 3, false, true},
       {8, true, false}},
      {"grey with a transparent level",
       grey8,
       {},
       "-transparent=" + first(grey8, 1),
       {8, 0, false, true},
       {8, false, true}},
      {"RGB with a transparent colour",
       rich,
       {},
       "-force -transparent=" + first(rich, 1),
       {8, 2, false, true},
       {24, false, true}},
      {"grey of 16 bits with a transparent level",
       grey16,
       {},
       "-transparent=" + first(grey16, 2),
       {16, 0, false, true},
       {8, true, false}},
      {"RGB of 16 bits with a transparent colour",
       rgb16,
       {},
       "-transparent=" + first(rgb16, 2),
       {16, 2, false, true},
       {24, true, false}},
  };

  orvi::test::TTempDir dir;
  // Numbers the files, so that no case overwrites those of another in the shared directory.
  int n = 0;
  for (const TNetpbmCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string in = dir.File("in" + std::to_string(n) + (c.Input.Colour ? ".ppm" : ".pgm"));
    const std::string alpha = dir.File("alpha" + std::to_string(n) + ".pgm");
    const std::string out = dir.File("out" + std::to_string(n) + ".png");
    ++n;
    orvi::test::WriteFileBytes(in, c.Input.Encode());
    std::string command = "pnmtopng " + c.Options;
    if (c.Alpha) {
      orvi::test::WriteFileBytes(alpha, c.Alpha->Encode());
      command += " -alpha='" + alpha + "'";
    }
    command += " '" + in + "' 2>/dev/null";
    const Bytes png = RunForOutput(command);
    ASSERT_FALSE(png.empty()) << command;
    // pngtopam reads from disk while the loader and stb_image get the bytes directly, so both
    // forms must hold the same picture.
    orvi::test::WriteFileBytes(out, png);
    const TPngShape shape = ShapeOf(png);
    EXPECT_EQ(shape.BitDepth, c.Shape.BitDepth);
    EXPECT_EQ(shape.ColorType, c.Shape.ColorType);
    EXPECT_EQ(shape.Interlaced, c.Shape.Interlaced);
    EXPECT_EQ(shape.Trns, c.Shape.Trns);
    TTeskFrameList list;
    ExpectLikeOracles(png, out, list);
    // After a failed load or comparison the list may not hold its one frame; the check keeps
    // GetFrame inside the list.
    if (list.Count() == 1) ExpectForm(list.GetFrame(0), c.Expect);
  }
}

TEST(TeskPng, PngSuiteAgainstStbAndPngtopam) {
  if (!HaveNetpbm()) GTEST_SKIP() << "netpbm is not installed";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ORVI_PNGSUITE_DIR)) {
    if (entry.path().extension() != ".png") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++files;
    const Bytes png = orvi::test::ReadFileBytes(entry.path().string());
    TTeskFrameList list;
    ExpectLikeOracles(png, entry.path().string(), list);
    // One bad picture ends only its own round, so the rest of the directory is still checked.
    if (list.Count() != 1) continue;
    // The name's colour type: g grey, c RGB, p palette, a with alpha.
    const TTeskFrame& f = list.GetFrame(0);
    const TPngShape shape = ShapeOf(png);
    // Decides between plane and key for a tRNS colour: up to 8 bits it stays a key, at 16 bits it
    // becomes a plane.
    const bool wide = shape.BitDepth == 16;
    switch (shape.ColorType) {
      case 0:
        ExpectForm(f, {8, shape.Trns && wide, shape.Trns && !wide});
        break;
      case 2:
        ExpectForm(f, {24, shape.Trns && wide, shape.Trns && !wide});
        break;
      case 4:
        ExpectForm(f, {8, true, false});
        break;
      case 6:
        ExpectForm(f, {24, true, false});
        break;
      default:
        // Palette pictures can carry tRNS as a key or as a plane, so only the depth is checked. A
        // plane goes with 8 bits; otherwise 1 stays 1, 2 and 4 become 4, and 8 stays 8.
        EXPECT_EQ(f.Composite.GetBitCount(), shape.Trns && f.HasAlpha() ? 8
                                             : shape.BitDepth == 1      ? 1
                                             : shape.BitDepth <= 4      ? 4
                                                                        : 8);
        break;
    }
  }
  // Keeps the test from passing without having compared anything, for example on a directory with
  // few or no pictures.
  EXPECT_GE(files, 30);
}

// A valid picture to damage: 20 x 10 RGB, zlib-compressed by hand.
Bytes Chunk(const char* type, const Bytes& data) {
  // Room for the length, filled in by the next line. It counts the data alone, not the type or the
  // CRC.
  Bytes out(4);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(data.size() >> (24 - 8 * i));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The type's four bytes enter the checksum first; the length field in front of them is not part
  // of it.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(crc >> (24 - 8 * i)));
  return out;
}

// The 13 data bytes of an IHDR: both sizes big-endian, depth, colour type, and 0 for compression,
// filter and interlacing. Nothing is checked, which lets the damaged cases ask for a width of 0 or
// a depth of 3.
Bytes Header(std::uint32_t w, std::uint32_t h, int depth, int type) {
  Bytes d;
  for (const std::uint32_t v : {w, h})
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * i)));
  d.insert(d.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(type), 0, 0, 0});
  return d;
}

// Wraps raw, which must already hold a filter byte in front of each row, as an RGB picture. The
// sizes are not compared with raw, so a header can claim more than the data holds.
Bytes MakePng(std::uint32_t w, std::uint32_t h, const Bytes& raw, int depth = 8) {
  const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes png = signature;
  const Bytes ihdr = Chunk("IHDR", Header(w, h, depth, 2));
  png.insert(png.end(), ihdr.begin(), ihdr.end());
  // compressBound gives the room the worst case needs; compress then overwrites size with the
  // length really used, and the buffer is cut to it.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes z(size);
  compress(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  z.resize(size);
  const Bytes idat = Chunk("IDAT", z);
  png.insert(png.end(), idat.begin(), idat.end());
  const Bytes iend = Chunk("IEND", {});
  png.insert(png.end(), iend.begin(), iend.end());
  return png;
}

TEST(TeskPng, DamagedFilesRaiseOurError) {
  Bytes raw;
  for (int y = 0; y < 10; ++y) {
    raw.push_back(0);  // filter none
    // 60 bytes are 20 pixels of three samples. Products above 255 keep their low byte, so row 9
    // ends with 59 * 9 = 531, stored as 19.
    for (int x = 0; x < 60; ++x) raw.push_back(static_cast<std::uint8_t>(x * y));
  }
  const Bytes good = MakePng(20, 10, raw);
  {
    TTeskFrameList list;
    // The undamaged picture has to load first; otherwise the refusals below would prove nothing
    // about the damage.
    ASSERT_EQ(orvi::test::ErrorOf([&] { LoadPngBytes(list, good); }), "");
    // Row 2 holds byte i as 2i: pixel 3 is red 18, green 20, blue 22.
    EXPECT_EQ(list.GetFrame(0).Composite.GetPixel(3, 2), (18u << 16) | (20u << 8) | 22u);
  }
  struct TCase {
    std::string Name;
    Bytes Data;
  };
  std::vector<TCase> cases = {
      {"empty", {}},
      {"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}},
  };
  // The cuts fall after the signature (8), inside the IHDR's data (20), right after the IHDR (33),
  // inside the next chunk's length and type (40) and inside the compressed data (50). The last
  // takes the 12 bytes of IEND and one byte of the IDAT's CRC.
  for (const std::size_t cut : {8, 20, 33, 40, 50, static_cast<int>(good.size()) - 13}) {
    cases.push_back({"cut to " + std::to_string(cut), Bytes(good.begin(), good.begin() + cut)});
  }
  Bytes badCrc = good;
  // The IHDR's data are bytes 16 to 28, so its CRC starts at 29.
  badCrc[29] ^= 1;  // the IHDR's CRC
  cases.push_back({"a header CRC wrong", badCrc});
  Bytes badData = good;
  // Signature, the whole IHDR chunk and the IDAT's length and type are skipped, then 4 bytes of
  // the stream, which passes its two-byte zlib header.
  badData[8 + 25 + 8 + 4] ^= 0xFF;  // inside the deflate stream
  cases.push_back({"damaged image data", badData});
  // The row's data are complete, a filter byte and 3 * 16385 samples, so that the width alone is
  // the reason for the refusal.
  cases.push_back({"wider than 16384", MakePng(16385, 1, Bytes(1 + 3 * 16385, 0))});
  cases.push_back({"a width of 0", MakePng(0, 1, Bytes(1, 0))});
  // The header claims 16384 * 16384 * 3 = 805306368 bytes of samples, while raw holds 610.
  Bytes huge = MakePng(16384, 16384, raw);  // a claim the image data cannot hold
  cases.push_back({"16384 x 16384 in a few bytes", huge});
  cases.push_back({"RGB of 3 bits", MakePng(20, 10, raw, 3)});

  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTeskFrameList list;
    // Two frames are there before the load, so the check for one empty frame afterwards shows that
    // a failed load clears the old content as well.
    list.AddFrame();
    list.AddFrame();
    const std::string error = orvi::test::ErrorOf([&] { LoadPngBytes(list, c.Data); });
    EXPECT_EQ(error.rfind(orvi::kPngErrorPrefix, 0), 0u) << error;
    // The prefix alone would not be enough: some detail has to follow it.
    EXPECT_GT(error.size(), std::string(orvi::kPngErrorPrefix).size());
    ASSERT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.GetFrame(0).Composite.IsEmpty());
  }
}

}  // namespace
