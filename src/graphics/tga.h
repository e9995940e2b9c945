#pragma once

// The TGA picture file: an 18-byte header, an ID field, an optional colour map, raw or
// run-length pixels, and at the end an optional 26-byte footer ("TRUEVISION-XFILE.") that points
// to a 495-byte extension area.
//
// The reader (TDIBSurface::ReadTgaFile) takes image types 1 (colour-mapped), 2 (true colour) and
// 3 (grey), raw, and 9, 10 and 11, their run-length forms; any other type leaves the surface
// empty. Colour-mapped and grey pictures have 8-bit pixels, true-colour ones 16 (1-5-5-5, which
// becomes 5-6-5), 24 or 32 bits; a 15-bit picture is read as a 16-bit one, whose pixels it shares.
// A type whose pixel depth does not belong to it, a colour-mapped picture without a colour map,
// or a picture wider or taller than 16384 leaves the surface empty too, before anything is
// sized. The colour map is skipped whole, whatever part of it the table takes. The data end given
// by the footer counts only when it lies inside the file and after the pixel start. Raw rows must
// all be in the data (else EOrviError kDamagedData); run-length data must be able to cover the
// picture with runs of 128, and a packet the data does not hold whole ends the pixels there,
// leaving the rest 0.
//
// The writer (TDIBSurface::WriteTgaFile) writes version 2.0 files: top-left origin, colour-mapped
// up to 8 bits with a 24-bit map of 256 entries, true colour above, 1-5-5-5 pixels for 16 bits.

#include <cstdint>
#include <vector>

namespace orvi {

class TStream;

// The largest width and height the reader accepts (that of the BMP reader).
inline constexpr std::int32_t kTgaMaxDimension = 16384;
// The size of the extension area and the place of its key colour (red, green, blue).
inline constexpr std::int32_t kTgaExtensionSize = 495;
inline constexpr std::int32_t kTgaKeyColorOffset = 471;

// The pixel values of a top-down, unpadded pixel buffer, read one at a time. Each reader fetches
// a whole 16- or 32-bit word where it can, so the buffer must hold one byte after the last pixel.
class TPickPx {
 public:
  explicit TPickPx(const std::uint8_t* pixels) : m_at(pixels) {}
  virtual ~TPickPx() = default;
  // The value of the next pixel; the reader moves past it.
  virtual std::uint32_t Next() = 0;
  // Moves past n pixels.
  virtual void Skip(std::int64_t n) = 0;

 protected:
  const std::uint8_t* m_at;
};

// 8-bit pixels.
class TPickPx8 : public TPickPx {
 public:
  using TPickPx::TPickPx;
  std::uint32_t Next() override { return *m_at++; }
  void Skip(std::int64_t n) override { m_at += n; }
};

class TPickPx16 : public TPickPx {
 public:
  using TPickPx::TPickPx;
  std::uint32_t Next() override;
  void Skip(std::int64_t n) override { m_at += 2 * n; }
};

// 24-bit pixels, fetched as 32-bit words whose top byte is dropped.
class TPickPx24 : public TPickPx {
 public:
  using TPickPx::TPickPx;
  std::uint32_t Next() override;
  void Skip(std::int64_t n) override { m_at += 3 * n; }
};

class TPickPx32 : public TPickPx {
 public:
  using TPickPx::TPickPx;
  std::uint32_t Next() override;
  void Skip(std::int64_t n) override { m_at += 4 * n; }
};

// The runs of equal pixel values of a picture, each of 1 to 128 pixels, in order.
class TPxList {
 public:
  struct TRun {
    std::uint32_t Value = 0;
    std::int32_t Count = 0;
  };
  static constexpr std::int32_t kMaxRun = 128;

  // Collects the runs of `count` pixels read from `pick`.
  void Build(TPickPx& pick, std::int64_t count);
  const std::vector<TRun>& Runs() const { return m_runs; }
  // Writes the run-length packets of the pixels `pixels` (bytesPerPixel bytes each, the bytes
  // Build read): a run of 2 or more as header count + 127 and one pixel; consecutive single
  // pixels, up to 128 of them, as header count - 1 and the pixels.
  void WritePackets(TStream& stream, const std::uint8_t* pixels, int bytesPerPixel) const;

 private:
  std::vector<TRun> m_runs;
};

}  // namespace orvi
