/*
 * Writes bitmap files byte by byte from a picture held in memory, makes repeatable pixel values to
 * fill such pictures, and turns the portable-anymap output of a shell command into 8-bit RGB.
 * EncodeBmp packs the pixel rows first, then builds the header and palette, and joins the two
 * behind the 14-byte file header, because sizes and offsets must be known by then. The command
 * side runs a pipe to its end, then parses the collected bytes. The functions keep no state
 * between calls, and none of them goes through the bitmap reader of the tests.
 */
#include "bmp_oracle.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace orvi::test {

namespace {

// Keeps the low 8 bits only; the wider writers rely on this to peel off one byte at a time.
void Put8(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
}
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put8(out, v);
  Put8(out, v >> 8);
}
// Low byte first, as bitmap headers need. A negative height survives the unsigned conversion as
// two's complement: -2 becomes FE FF FF FF.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v);
  Put16(out, v >> 16);
}

// Row 0 is the top of the picture. There is no range check here; EncodeBmp's test of the pixel
// count is what keeps the index valid.
std::uint32_t At(const TBmpPicture& p, int x, int y) {
  return p.Pixels[static_cast<std::size_t>(y) * p.Width + x];
}

void PackRow(const TBmpPicture& p, int bits, int y, std::vector<std::uint8_t>& out) {
  const std::size_t start = out.size();
  if (bits < 8) {
    const int perByte = 8 / bits;
    for (int x = 0; x < p.Width; x += perByte) {
      std::uint32_t byte = 0;
      // The leftmost pixel takes the highest bits: at 4 bits, pixels 5 and 7 give 0x57. Places
      // past the right edge are filled with 0.
      for (int k = 0; k < perByte; ++k) {
        const std::uint32_t v = x + k < p.Width ? At(p, x + k, y) : 0;
        byte |= v << (8 - bits * (k + 1));
      }
      Put8(out, byte);
    }
  } else {
    for (int x = 0; x < p.Width; ++x) {
      const std::uint32_t v = At(p, x, y);
      if (bits == 8) Put8(out, v);
      if (bits == 16) Put16(out, v);
      if (bits == 24) {
        Put8(out, v);
        Put8(out, v >> 8);
        Put8(out, v >> 16);
      }
      if (bits == 32) Put32(out, v);
    }
  }
  while ((out.size() - start) % 4 != 0) Put8(out, 0);
}

// One row of run-length data. A run of 4-bit pixels alternates two nibbles, so that any
// pattern a b a b ... is one run.
void RunLengthRow(const TBmpPicture& p, bool four, int y, std::vector<std::uint8_t>& out) {
  std::vector<std::uint32_t> row(p.Width);
  for (int x = 0; x < p.Width; ++x) row[x] = At(p, x, y);
  const int w = p.Width;
  // Length of the run starting at i, capped at 255 to fit the count byte. With 4 bits, odd offsets
  // are compared with the second pixel, so 5 7 5 7 5 counts as 5, and any two neighbours already
  // count as 2.
  auto runAt = [&](int i) {
    int r = 1;
    while (i + r < w && r < 255 &&
           row[i + r] == (four && (r & 1) ? row[std::min(i + 1, w - 1)] : row[i])) {
      ++r;
    }
    return r;
  };
  // Since any two 4-bit pixels form a run, a minimum of 2 would leave literals only for a row's
  // last pixel.
  const int minRun = four ? 4 : 2;
  int i = 0;
  while (i < w) {
    const int r = runAt(i);
    if (r >= minRun) {
      Put8(out, r);
      Put8(out, four ? (row[i] << 4) | (r > 1 ? row[i + 1] : 0) : row[i]);
      i += r;
      continue;
    }
    // Collects literal pixels until a worthwhile run begins. The first is taken untested because
    // it was just found not to start one, so n is at least 1 and the outer loop advances.
    int n = 0;
    while (i + n < w && n < 255 && (n == 0 || runAt(i + n) < minRun)) ++n;
    // A literal block is a 0 and then its count, but counts 0, 1 and 2 after a 0 are the format's
    // escapes for end of line, end of picture and a move. Shorter stretches therefore go out as
    // runs of one.
    if (n >= 3) {
      Put8(out, 0);
      Put8(out, n);
      std::vector<std::uint8_t> bytes;
      for (int k = 0; k < n; ++k) {
        if (!four) {
          bytes.push_back(static_cast<std::uint8_t>(row[i + k]));
        } else if (k % 2 == 0) {
          bytes.push_back(static_cast<std::uint8_t>(row[i + k] << 4));
        } else {
          bytes.back() = static_cast<std::uint8_t>(bytes.back() | row[i + k]);
        }
      }
      // Literal blocks must end on a 16-bit boundary: five 4-bit pixels take 3 bytes and one of
      // padding.
      if (bytes.size() % 2 != 0) bytes.push_back(0);
      out.insert(out.end(), bytes.begin(), bytes.end());
      i += n;
    } else {
      for (int k = 0; k < n; ++k, ++i) {
        Put8(out, 1);
        Put8(out, four ? row[i] << 4 : row[i]);
      }
    }
  }
  Put8(out, 0);
  Put8(out, 0);  // end of line
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const TBmpPicture& picture, const TBmpForm& form) {
  if (picture.Pixels.size() != static_cast<std::size_t>(picture.Width) * picture.Height) {
    throw std::logic_error("pixel count");
  }
  // Encoded ahead of the header, which stores the byte count of this data.
  std::vector<std::uint8_t> pixels;
  if (form.Compression == 1 || form.Compression == 2) {
    for (int y = picture.Height - 1; y >= 0; --y) {
      RunLengthRow(picture, form.Compression == 2, y, pixels);
    }
    Put8(pixels, 0);
    Put8(pixels, 1);  // end of picture
  } else {
    for (int i = 0; i < picture.Height; ++i) {
      PackRow(picture, form.Bits, form.TopDown ? i : picture.Height - 1 - i, pixels);
    }
  }

  std::vector<std::uint8_t> header;
  if (form.HeaderSize == 12) {
    Put32(header, 12);
    Put16(header, picture.Width);
    Put16(header, picture.Height);
    Put16(header, 1);
    Put16(header, form.Bits);
  } else {
    Put32(header, form.HeaderSize);
    Put32(header, picture.Width);
    Put32(header, form.TopDown ? -picture.Height : picture.Height);
    Put16(header, 1);
    Put16(header, form.Bits);
    Put32(header, form.Compression);
    Put32(header, static_cast<std::uint32_t>(pixels.size()));
    Put32(header, 2835);
    Put32(header, 2835);
    // A count of 0 stands for the full palette of the bit depth, so both ways of declaring it can
    // be produced.
    Put32(header, form.DeclareColors ? static_cast<std::uint32_t>(picture.Palette.size()) : 0);
    Put32(header, 0);
    if (form.HeaderSize >= 52) {
      for (int i = 0; i < 3; ++i) Put32(header, form.Masks[i]);
    }
    if (form.HeaderSize >= 56) Put32(header, form.Masks[3]);
    // The sizes add up: 40 bytes, 16 of masks, 4 of colour space and 48 of zeros make 108; the
    // next block's 16 make 124.
    if (form.HeaderSize >= 108) {
      Put32(header, 0x73524742);                      // colour space "sRGB"
      for (int i = 0; i < 12; ++i) Put32(header, 0);  // end points and gamma
    }
    if (form.HeaderSize >= 124) {
      Put32(header, 4);  // rendering intent
      for (int i = 0; i < 3; ++i) Put32(header, 0);
    }
    // With a 40-byte header the masks follow it and are not counted in its declared size, whereas
    // larger headers contain them.
    if (form.HeaderSize == 40 && form.Compression == 3) {
      for (int i = 0; i < 3; ++i) Put32(header, form.Masks[i]);
    }
  }
  for (const TColorEntry& e : picture.Palette) {
    Put8(header, e.B);
    Put8(header, e.G);
    Put8(header, e.R);
    // Palette entries take three bytes after the 12-byte header and four after the others.
    if (form.HeaderSize != 12) Put8(header, 0);
  }

  std::vector<std::uint8_t> file;
  // The header vector already includes masks and palette, so this is where the pixels start. One
  // 32-bit pixel under a 40-byte header starts at 54, in a file of 58 bytes.
  const auto offset = static_cast<std::uint32_t>(14 + header.size());
  Put8(file, 'B');
  Put8(file, 'M');
  Put32(file, offset + static_cast<std::uint32_t>(pixels.size()));
  Put32(file, 0);
  Put32(file, offset);
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

std::vector<std::uint32_t> TestPixels(int count, std::uint64_t limit, std::uint32_t seed,
                                      bool runs) {
  std::vector<std::uint32_t> out;
  std::uint64_t state = seed * 6364136223846793005ull + 1442695040888963407ull;
  // A linear congruential step; the upper half is returned because the low bits of such a
  // generator repeat with short periods. The same seed gives the same pixels.
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 32);
  };
  while (static_cast<int>(out.size()) < count) {
    const std::uint32_t v = static_cast<std::uint32_t>(next() % limit);
    // With runs set, about one draw in three repeats its value 1 to 9 times, mixing runs with
    // literals for the run-length encoder.
    const int repeat = runs && next() % 3 == 0 ? 1 + static_cast<int>(next() % 9) : 1;
    for (int k = 0; k < repeat && static_cast<int>(out.size()) < count; ++k) out.push_back(v);
  }
  return out;
}

bool HaveBmptopnm() {
  return std::system("command -v bmptopnm >/dev/null 2>&1") == 0;
}

std::optional<TPnmImage> Bmptopnm(const std::string& fileName) {
  return PnmFromCommand("bmptopnm '" + fileName + "' 2>/dev/null");
}

std::optional<TPnmImage> PnmFromCommand(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::vector<std::uint8_t> data;
  std::uint8_t buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    data.insert(data.end(), buffer, buffer + n);
  // pclose comes first in the condition so that the pipe is closed on every path; it also yields
  // the exit status, and a failed command gives no image.
  if (pclose(pipe) != 0 || data.size() < 2 || data[0] != 'P') return std::nullopt;

  std::size_t at = 2;
  // Skips whitespace and # comments, then reads decimal digits; yields 0 if none follow.
  auto number = [&]() -> long {
    while (at < data.size()) {
      if (data[at] == '#') {
        while (at < data.size() && data[at] != '\n') ++at;
      } else if (data[at] == ' ' || data[at] == '\n' || data[at] == '\r' || data[at] == '\t') {
        ++at;
      } else {
        break;
      }
    }
    long v = 0;
    while (at < data.size() && data[at] >= '0' && data[at] <= '9') v = v * 10 + (data[at++] - '0');
    return v;
  };
  const char kind = static_cast<char>(data[1]);
  TPnmImage image;
  image.Width = static_cast<int>(number());
  image.Height = static_cast<int>(number());
  const long maxval = kind == '4' ? 1 : number();
  // Skipping more than one byte could swallow pixels whose values happen to equal whitespace.
  ++at;  // the single whitespace before the raster
  const std::size_t count = static_cast<std::size_t>(image.Width) * image.Height;
  const int sampleBytes = maxval > 255 ? 2 : 1;
  // Two-byte samples are high byte first. Scaling rounds to nearest: 16 of a maximum 31 gives
  // (4080 + 15) / 31 = 132. Data that ends early makes at() throw std::out_of_range instead of
  // returning nullopt.
  auto sample = [&]() -> std::uint8_t {
    long v = data.at(at++);
    if (sampleBytes == 2) v = v * 256 + data.at(at++);
    return static_cast<std::uint8_t>((v * 255 + maxval / 2) / maxval);
  };
  for (int y = 0; y < image.Height; ++y) {
    const std::size_t rowStart = at;
    for (int x = 0; x < image.Width; ++x) {
      if (kind == '4') {
        // In this format a set bit is black, and the leftmost pixel is the highest bit.
        const bool black = (data.at(rowStart + x / 8) >> (7 - x % 8)) & 1;
        const std::uint8_t v = black ? 0 : 255;
        image.Pixels.push_back(TColorEntry{v, v, v});
      } else if (kind == '5') {
        const std::uint8_t v = sample();
        image.Pixels.push_back(TColorEntry{v, v, v});
      } else if (kind == '6') {
        const std::uint8_t r = sample(), g = sample(), b = sample();
        image.Pixels.push_back(TColorEntry{r, g, b});
      } else {
        return std::nullopt;
      }
    }
    // Bit rows are padded to whole bytes, so a width of 10 advances by 2.
    if (kind == '4') at = rowStart + (image.Width + 7) / 8;
  }
  if (image.Pixels.size() != count) return std::nullopt;
  return image;
}

}  // namespace orvi::test
