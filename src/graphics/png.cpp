#include "graphics/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/bmp.h"

namespace orvi {

namespace {

// The most one ancillary chunk may make libpng allocate (text, colour profiles); the image data
// is not a chunk libpng holds whole.
constexpr png_alloc_size_t kPngChunkMax = 4 * 1024 * 1024;
// Deflate's best ratio is a little over 1,000 to 1: image data shorter than its rows divided by
// this cannot hold them, and the picture is refused before it is allocated.
constexpr std::uint64_t kInflateRatio = 1032;
// Slack for the zlib header and a short picture's fixed costs.
constexpr std::uint64_t kInflateSlack = 1024;

[[noreturn]] void Fail(const std::string& what) {
  throw EOrviError(std::string(kPngErrorPrefix) + what);
}

// Everything that lives across a setjmp: plain data only, so that libpng's longjmp passes over no
// object that needs destroying. libpng's own frames are C; the callbacks below are C++ frames with
// nothing to destroy.
struct TPngState {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  const std::uint8_t* Data = nullptr;
  std::size_t Size = 0;
  std::size_t Pos = 0;
  char Message[192] = {};
};

void PngReadData(png_structp png, png_bytep out, std::size_t count) {
  auto* s = static_cast<TPngState*>(png_get_io_ptr(png));
  if (count > s->Size - s->Pos) png_error(png, "the file ends early");
  std::memcpy(out, s->Data + s->Pos, count);
  s->Pos += count;
}

void PngError(png_structp png, png_const_charp message) {
  auto* s = static_cast<TPngState*>(png_get_error_ptr(png));
  std::snprintf(s->Message, sizeof s->Message, "%s", message != nullptr ? message : "error");
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// What the header says, copied out of libpng's structures.
struct THeader {
  png_uint_32 Width = 0;
  png_uint_32 Height = 0;
  int BitDepth = 0;
  int ColorType = 0;
  int Interlace = 0;
  int Channels = 0;
  int NumPalette = 0;
  png_color Palette[256] = {};
  int NumTrans = 0;
  png_byte TransAlpha[256] = {};
  png_color_16 TransColor = {};
};

// How the rows are asked of libpng and what they become.
enum class TForm {
  Bits1,       // packed 1-bit indices, as a 1-bit picture stores them
  Bits2To4,    // one index a byte, packed into nibbles here
  Bits4,       // packed 4-bit indices
  Index8,      // one index a byte
  IndexPlane,  // one index a byte, alpha from the palette's transparency
  Grey,        // one grey byte
  GreyAlpha,   // grey, alpha
  Bgr,         // blue, green, red
  Bgra,        // blue, green, red, alpha
};

struct TPlan {
  TForm Form = TForm::Grey;
  std::int32_t BitCount = 8;
  bool ExpandGrey = false;  // 1, 2 and 4 bits of grey scaled to 8
  bool Packing = false;     // indices of fewer than 8 bits one a byte
  bool Strip16 = false;
  bool TransToAlpha = false;
  bool Bgr = false;
  TPngKey Key;
};

// libpng's calls under a setjmp; false when libpng raised (the message is in the state).
bool ReadHeader(TPngState& s, THeader& h) {
  if (setjmp(png_jmpbuf(s.Png))) return false;
  png_set_read_fn(s.Png, &s, PngReadData);
  png_set_user_limits(s.Png, kBmpMaxDimension, kBmpMaxDimension);
  png_set_chunk_malloc_max(s.Png, kPngChunkMax);
  png_read_info(s.Png, s.Info);
  png_get_IHDR(s.Png, s.Info, &h.Width, &h.Height, &h.BitDepth, &h.ColorType, &h.Interlace, nullptr,
               nullptr);
  h.Channels = png_get_channels(s.Png, s.Info);
  png_colorp palette = nullptr;
  int numPalette = 0;
  if (png_get_PLTE(s.Png, s.Info, &palette, &numPalette) != 0 && palette != nullptr) {
    if (numPalette > 256) numPalette = 256;
    h.NumPalette = numPalette;
    std::memcpy(h.Palette, palette, sizeof(png_color) * static_cast<std::size_t>(numPalette));
  }
  png_bytep transAlpha = nullptr;
  int numTrans = 0;
  png_color_16p transColor = nullptr;
  if (png_get_tRNS(s.Png, s.Info, &transAlpha, &numTrans, &transColor) != 0) {
    if (numTrans > 256) numTrans = 256;
    h.NumTrans = numTrans;
    if (transAlpha != nullptr && numTrans > 0) {
      std::memcpy(h.TransAlpha, transAlpha, static_cast<std::size_t>(numTrans));
    }
    if (transColor != nullptr) h.TransColor = *transColor;
  }
  return true;
}

bool ApplyPlan(TPngState& s, const TPlan& plan, std::size_t& rowBytes) {
  if (setjmp(png_jmpbuf(s.Png))) return false;
  if (plan.ExpandGrey) png_set_expand_gray_1_2_4_to_8(s.Png);
  if (plan.Packing) png_set_packing(s.Png);
  if (plan.TransToAlpha) png_set_tRNS_to_alpha(s.Png);
  if (plan.Strip16) png_set_strip_16(s.Png);
  if (plan.Bgr) png_set_bgr(s.Png);
  png_set_interlace_handling(s.Png);
  png_read_update_info(s.Png, s.Info);
  rowBytes = png_get_rowbytes(s.Png, s.Info);
  return true;
}

bool ReadRows(TPngState& s, png_bytepp rows) {
  if (setjmp(png_jmpbuf(s.Png))) return false;
  png_read_image(s.Png, rows);
  return true;
}

// Owns libpng's structures for one read.
class TPngReader {
 public:
  TPngReader(const std::uint8_t* data, std::size_t size) {
    m_state.Data = data;
    m_state.Size = size;
    m_state.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &m_state, PngError, PngWarning);
    if (m_state.Png == nullptr) Fail("out of memory");
    m_state.Info = png_create_info_struct(m_state.Png);
    if (m_state.Info == nullptr) {
      png_destroy_read_struct(&m_state.Png, nullptr, nullptr);
      Fail("out of memory");
    }
  }
  ~TPngReader() { png_destroy_read_struct(&m_state.Png, &m_state.Info, nullptr); }
  TPngReader(const TPngReader&) = delete;
  TPngReader& operator=(const TPngReader&) = delete;

  TPngState& State() { return m_state; }
  [[noreturn]] void Raise() const { Fail(m_state.Message); }

 private:
  TPngState m_state;
};

std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// The image data bytes the file holds: the IDAT chunks as far as the file has them.
std::uint64_t ImageDataBytes(const std::uint8_t* data, std::size_t size) {
  std::uint64_t total = 0;
  std::size_t pos = 8;
  while (pos <= size && size - pos >= 8) {
    const std::uint64_t length = Be32(data + pos);
    const bool idat = std::memcmp(data + pos + 4, "IDAT", 4) == 0;
    const std::uint64_t present = std::min<std::uint64_t>(length, size - pos - 8);
    if (idat) total += present;
    if (present < length || size - pos - 8 - present < 4) break;
    pos += 12 + static_cast<std::size_t>(length);
  }
  return total;
}

TPlan MakePlan(const THeader& h) {
  TPlan plan;
  switch (h.ColorType) {
    case PNG_COLOR_TYPE_PALETTE: {
      int transparent = 0;  // entries of alpha 0
      int partial = 0;      // entries of alpha 1..254
      int index = -1;
      for (int i = 0; i < h.NumTrans && i < h.NumPalette; ++i) {
        if (h.TransAlpha[i] == 0) {
          ++transparent;
          index = i;
        } else if (h.TransAlpha[i] != 255) {
          ++partial;
        }
      }
      if (partial > 0 || transparent > 1) {
        plan.Form = TForm::IndexPlane;
        plan.BitCount = 8;
        plan.Packing = h.BitDepth < 8;
        break;
      }
      if (transparent == 1) {
        const png_color& c = h.Palette[index];
        plan.Key.Color = index;
        plan.Key.RGB = c.red | (c.green << 8) | (c.blue << 16);
      }
      if (h.BitDepth == 1) {
        plan.Form = TForm::Bits1;
        plan.BitCount = 1;
      } else if (h.BitDepth == 2) {
        plan.Form = TForm::Bits2To4;
        plan.BitCount = 4;
        plan.Packing = true;
      } else if (h.BitDepth == 4) {
        plan.Form = TForm::Bits4;
        plan.BitCount = 4;
      } else {
        plan.Form = TForm::Index8;
      }
      break;
    }
    case PNG_COLOR_TYPE_GRAY: {
      plan.BitCount = 8;
      plan.ExpandGrey = h.BitDepth < 8;
      plan.Strip16 = h.BitDepth == 16;
      plan.Form = TForm::Grey;
      if (h.NumTrans > 0) {
        const std::uint32_t max = (1u << h.BitDepth) - 1;
        const std::uint32_t grey = h.TransColor.gray;
        if (h.BitDepth == 16) {
          plan.TransToAlpha = true;
          plan.Form = TForm::GreyAlpha;
        } else if (grey <= max) {
          const std::int32_t level = static_cast<std::int32_t>(grey * 255 / max);
          plan.Key.Color = level;
          plan.Key.RGB = level | (level << 8) | (level << 16);
        }
      }
      break;
    }
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      plan.BitCount = 8;
      plan.Strip16 = h.BitDepth == 16;
      plan.Form = TForm::GreyAlpha;
      break;
    case PNG_COLOR_TYPE_RGB: {
      plan.BitCount = 24;
      plan.Strip16 = h.BitDepth == 16;
      plan.Bgr = true;
      plan.Form = TForm::Bgr;
      if (h.NumTrans > 0) {
        const png_color_16& c = h.TransColor;
        if (h.BitDepth == 16) {
          plan.TransToAlpha = true;
          plan.Form = TForm::Bgra;
        } else if (c.red <= 255 && c.green <= 255 && c.blue <= 255) {
          plan.Key.Color = (c.red << 16) | (c.green << 8) | c.blue;
          plan.Key.RGB = c.red | (c.green << 8) | (c.blue << 16);
        }
      }
      break;
    }
    default:  // RGBA; libpng refuses every other colour type
      plan.BitCount = 24;
      plan.Strip16 = h.BitDepth == 16;
      plan.Bgr = true;
      plan.Form = TForm::Bgra;
      break;
  }
  return plan;
}

// The bytes a pixel takes in the rows libpng gives for the plan.
std::size_t OutputPixelBytes(TForm form) {
  switch (form) {
    case TForm::GreyAlpha:
      return 2;
    case TForm::Bgr:
      return 3;
    case TForm::Bgra:
      return 4;
    default:
      return 1;
  }
}

void Convert(const THeader& h, const TPlan& plan, const std::vector<std::uint8_t>& decoded,
             std::size_t rowBytes, TDIBSurface& picture) {
  const auto w = static_cast<std::int32_t>(h.Width);
  const auto height = static_cast<std::int32_t>(h.Height);
  picture.FreeAlpha();
  picture.SetSize(w, height, plan.BitCount);
  picture.ColorTable = GreyRamp();
  if (h.ColorType == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < h.NumPalette; ++i) {
      picture.ColorTable[i] = TColorEntry{h.Palette[i].red, h.Palette[i].green, h.Palette[i].blue};
    }
  }
  const bool plane =
      plan.Form == TForm::IndexPlane || plan.Form == TForm::GreyAlpha || plan.Form == TForm::Bgra;
  if (plane) picture.CreateAlpha();
  const auto uw = static_cast<std::size_t>(w);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* src = decoded.data() + static_cast<std::size_t>(y) * rowBytes;
    std::uint8_t* dst = picture.GetScanLine(y);
    std::uint8_t* alpha = plane ? picture.AlphaPlane()->GetScanLine(y) : nullptr;
    switch (plan.Form) {
      case TForm::Bits1:
        std::memcpy(dst, src, (uw + 7) / 8);
        break;
      case TForm::Bits4:
        std::memcpy(dst, src, (uw + 1) / 2);
        break;
      case TForm::Bits2To4:
        for (std::size_t x = 0; x < uw; ++x) {
          const std::uint8_t v = src[x] & 0x0F;
          dst[x / 2] = (x & 1) != 0 ? static_cast<std::uint8_t>(dst[x / 2] | v)
                                    : static_cast<std::uint8_t>(v << 4);
        }
        break;
      case TForm::Index8:
      case TForm::Grey:
        std::memcpy(dst, src, uw);
        break;
      case TForm::IndexPlane:
        for (std::size_t x = 0; x < uw; ++x) {
          dst[x] = src[x];
          alpha[x] = src[x] < h.NumTrans ? h.TransAlpha[src[x]] : 255;
        }
        break;
      case TForm::GreyAlpha:
        for (std::size_t x = 0; x < uw; ++x) {
          dst[x] = src[2 * x];
          alpha[x] = src[2 * x + 1];
        }
        break;
      case TForm::Bgr:
        std::memcpy(dst, src, 3 * uw);
        break;
      case TForm::Bgra:
        for (std::size_t x = 0; x < uw; ++x) {
          dst[3 * x] = src[4 * x];
          dst[3 * x + 1] = src[4 * x + 1];
          dst[3 * x + 2] = src[4 * x + 2];
          alpha[x] = src[4 * x + 3];
        }
        break;
    }
  }
}

}  // namespace

void ReadPng(TStream& stream, TDIBSurface& picture, TPngKey& key) {
  const std::int64_t left = stream.GetSize() - stream.GetPosition();
  if (left < 8) Fail("not a PNG file");
  std::vector<std::uint8_t> data(static_cast<std::size_t>(left));
  stream.ReadBuffer(data.data(), left);
  if (png_sig_cmp(data.data(), 0, 8) != 0) Fail("not a PNG file");

  TPngReader reader(data.data(), data.size());
  TPngState& s = reader.State();
  THeader h;
  if (!ReadHeader(s, h)) reader.Raise();
  const TPlan plan = MakePlan(h);

  // The rows as the file codes them, before any expansion: what the image data must inflate to.
  const std::uint64_t fileRowBytes =
      (static_cast<std::uint64_t>(h.Width) * h.Channels * h.BitDepth + 7) / 8;
  const std::uint64_t claimed = fileRowBytes * h.Height;
  if (ImageDataBytes(data.data(), data.size()) * kInflateRatio + kInflateSlack < claimed) {
    Fail("the image data is too short for the picture");
  }

  std::size_t rowBytes = 0;
  if (!ApplyPlan(s, plan, rowBytes)) reader.Raise();
  const std::size_t uw = h.Width;
  const std::size_t least = plan.Form == TForm::Bits1   ? (uw + 7) / 8
                            : plan.Form == TForm::Bits4 ? (uw + 1) / 2
                                                        : uw * OutputPixelBytes(plan.Form);
  if (rowBytes < least) Fail("unexpected row layout");
  std::vector<std::uint8_t> decoded(rowBytes * h.Height);
  std::vector<png_bytep> rows(h.Height);
  for (png_uint_32 y = 0; y < h.Height; ++y) rows[y] = decoded.data() + y * rowBytes;
  if (!ReadRows(s, rows.data())) reader.Raise();

  Convert(h, plan, decoded, rowBytes, picture);
  key = plan.Key;
}

}  // namespace orvi
