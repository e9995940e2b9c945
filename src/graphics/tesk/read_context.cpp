/*
 * Supplies the bounds-checked reads, the decoding budget and the per-frame steps for loading
 * layered images. One TReadContext serves a load and carries its options, its header and the
 * running total of decoded bytes. The record-format reader sizes a frame's composite, calls
 * SetTransRGBAndFill, then runs ReadLayerPlanes and ComposeLayer for each layer and PostRead for
 * the frame. The header must be filled before the first plane, since its version picks the
 * decoder. FinishLoad comes last, because block entries may copy from layers of frames read
 * earlier.
 */
#include "graphics/tesk/read_context.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/errors.h"
#include "core/records.h"
#include "core/zlibstreams.h"
#include "graphics/dib_rows.h"

namespace orvi {

// There is one settings object for the whole process, returned by reference, so a change to
// DecodedLimit applies from the next Charge on.
TTeskReadSettings& TeskReadSettings() {
  static TTeskReadSettings settings;
  return settings;
}

namespace tesk {

void RaiseDamaged() {
  throw EOrviError(kTeskDamaged);
}

TReadContext::TReadContext(TTeskFrameList& list, TStream& stream, TTeskLoadOptions options)
    : List(list), Stream(stream), Options(options) {}

std::int64_t TReadContext::Left() {
  const std::int64_t left = Stream.GetSize() - Stream.GetPosition();
  return left < 0 ? 0 : left;
}

// The count is checked against what is left before the stream is touched, so a short file raises
// kTeskDamaged and a negative count never reaches ReadBuffer.
void TReadContext::Read(void* buffer, std::int64_t count) {
  if (count < 0 || count > Left()) RaiseDamaged();
  Stream.ReadBuffer(buffer, count);
}

void TReadContext::Skip(std::int64_t count) {
  if (count < 0 || count > Left()) RaiseDamaged();
  Stream.Seek(count, soFromCurrent);
}

std::int32_t TReadContext::ReadInt() {
  std::uint8_t b[4];
  Read(b, 4);
  return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                   std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
}

std::uint8_t TReadContext::ReadByte() {
  std::uint8_t b = 0;
  Read(&b, 1);
  return b;
}

std::string TReadContext::ReadStr() {
  const std::int32_t n = ReadInt();
  if (n <= 0) return {};
  // This check precedes the allocation, so a damaged length cannot ask for up to 2 GB of memory.
  if (n > Left()) RaiseDamaged();
  std::string text(static_cast<std::size_t>(n), '\0');
  Read(text.data(), n);
  return text;
}

std::int64_t TReadContext::ReadPlaneRecord(TMemoryStream& data) {
  const std::int32_t size = ReadInt();
  if (size < 0 || size > Left()) RaiseDamaged();
  data.Clear();
  // A count of 0 would copy the whole source.
  if (size > 0) CopyStream(data, Stream, size);
  // The decoders start at the data's position, so it has to go back to 0 after the copy.
  data.SetPosition(0);
  return size;
}

void TReadContext::SizeSurface(TDIB& surface, std::int32_t width, std::int32_t height,
                               std::int32_t bpp) {
  if (!IsPictureBitCount(bpp) || width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) {
    RaiseDamaged();
  }
  // The charge comes before SetSize, so a picture over the limit is refused before its memory is
  // taken. A row of 5 pixels at 24 bits counts as (120 + 31) / 32 * 4 = 16 bytes.
  Charge(RowBytes(width, StorageBits(bpp)) * height);
  surface.SetSize(width, height, bpp);
}

void Inflate(TMemoryStream& data, std::int64_t expected) {
  // The text DecompressStreamBounded raises past its bound.
  static constexpr std::string_view kLimitText = "decompressed data exceeds the limit";
  const std::int64_t global = ZlibSettings().DecompressLimit;
  try {
    DecompressStreamBounded(data, std::min(expected, global));
  } catch (const EOrviError& e) {
    // Only passing the file's own bound counts as damage. With 1000 expected and a global limit of
    // 5000, the 1001st byte gives kTeskDamaged; with a global limit of 500, the zlib error goes on
    // unchanged. The match is by text, so kLimitText must stay equal to the message raised by
    // DecompressStreamBounded.
    if (expected <= global && e.what() == kLimitText) RaiseDamaged();
    throw;
  }
}

// The total only grows during a load: composites, layers, alpha planes and conversions all add to
// it, and nothing is given back when a surface is released. Reaching the limit exactly is still
// allowed.
void TReadContext::Charge(std::int64_t bytes) {
  m_decoded += bytes;
  if (m_decoded > TeskReadSettings().DecodedLimit) RaiseDamaged();
}

void SetTransRGBAndFill(TReadContext& context, TTeskFrame& frame) {
  // The composite must already have its size and, at 8 bits or fewer, its colour table. Pixel (0,
  // 0) serves as scratch space for the key; the background fill below overwrites it.
  TDIBSurface& c = frame.Composite;
  if (frame.TransColor < 0) {
    frame.TransRGB = -1;
  } else {
    // The colour the canvas shows for the pixel, by the rule the frame's pixels are copied out
    // with, so that the key and the copied pixels agree at every depth.
    c.SetPixel(0, 0, static_cast<std::uint32_t>(frame.TransColor));
    const TColorEntry e = c.PixelToRGB8(c.GetPixel(0, 0), TLowBits::Fill);
    // Red goes into the low byte: R 255, G 128, B 0 gives 255 + 128 * 256 = 33023.
    frame.TransRGB = e.R | e.G << 8 | e.B << 16;
  }
  const std::int32_t bg = context.List.BGColor;
  // One row filled pixel by pixel, the others copies of it.
  c.FillRect(TRect{0, 0, c.GetWidth(), 1},
             c.RGB8ToPixel(bg & 0xFF, (bg >> 8) & 0xFF, (bg >> 16) & 0xFF));
  const auto rowBytes = static_cast<std::size_t>(c.GetWidthBytes());
  for (std::int32_t y = 1; y < c.GetHeight(); ++y) {
    std::memcpy(c.GetScanLine(y), c.GetScanLine(0), rowBytes);
  }
}

namespace {

void DecodePlane(TReadContext& context, TMemoryStream& data, TDIBSurface& plane, bool isAlpha) {
  if (context.Header.Version > 102) {
    ReadPixels(context, data, plane, isAlpha);
  } else {
    ReadPixelsOld(context, data, plane);
  }
}

}  // namespace

// One buffer serves both records, so the pixel plane must be decoded before the alpha record is
// read.
void ReadLayerPlanes(TReadContext& context, const TDIBSurface& composite, TTeskLayer& layer,
                     bool withAlphaRecord, TAlphaKeyRule keyRule) {
  TDIBSurface& s = layer.Surface;
  TMemoryStream data;
  // Every layer has pixels; an empty record would leave nothing to decode. The surface is sized
  // only once the record is there, so that a file cut short costs no picture per layer.
  if (context.ReadPlaneRecord(data) == 0) RaiseDamaged();
  context.SizeSurface(s, composite.GetWidth(), composite.GetHeight(), composite.GetBitCount());
  DecodePlane(context, data, s, false);
  if (!withAlphaRecord) return;
  // An empty alpha record is valid: the layer stays without an alpha plane and keeps its
  // TransColor, whatever the key rule says.
  if (context.ReadPlaneRecord(data) == 0) return;
  if (keyRule == akDropWhenAlphaOn && layer.AlphaOn) layer.TransColor = -1;
  context.Charge(RowBytes(s.GetWidth(), 8) * s.GetHeight());
  s.CreateAlpha();
  DecodePlane(context, data, *s.AlphaPlane(), true);
}

void ComposeLayer(TTeskFrame& frame, std::int32_t index, const TTeskLayer& layer) {
  const TDIBSurface& s = layer.Surface;
  const TDIBSurface& c = frame.Composite;
  // A hidden layer goes straight to Compose whatever its depth, which spares the copy and the
  // conversion.
  if (!layer.Visible || s.GetBitCount() == c.GetBitCount()) {
    frame.Compose(index, layer);
    return;
  }
  // The layer keeps its own depth; only what is drawn is converted, pixels and key alike.
  TTeskLayer copy(nullptr);
  copy.Visible = layer.Visible;
  copy.Alpha = layer.Alpha;
  copy.AlphaOn = layer.AlphaOn;
  copy.Surface.CopyWithAlpha(s);
  copy.Surface.ColorTable = c.ColorTable;
  copy.Surface.SetBitCount(c.GetBitCount());
  // TransColor is a raw pixel value and means nothing at another depth, so it is read as a colour
  // from the original surface and encoded again by the copy, after the copy's depth has changed. A
  // negative key leaves the copy at its default of -1.
  if (layer.TransColor >= 0) {
    const TColorEntry e =
        s.PixelToRGB8(static_cast<std::uint32_t>(layer.TransColor), TLowBits::Fill);
    copy.TransColor = static_cast<std::int32_t>(copy.Surface.RGB8ToPixel(e.R, e.G, e.B));
  }
  frame.Compose(index, copy);
}

// Does nothing without Convert. Otherwise the key goes into alpha first, while pixels still hold
// their raw values. A TargetBitCount above 0 then sets the depth; with 0 or less, a composite of
// up to 8 bits becomes 24-bit and a deeper one stays as it is.
void PostRead(TReadContext& context, TTeskFrame& frame) {
  if (!context.Options.Convert) return;
  const bool keep = context.Options.KeepLayers;
  if (frame.TransRGB >= 0) frame.TransColorToAlpha(keep ? TTeskFrame::lyKeep : TTeskFrame::lyDrop);
  TDIBSurface& c = frame.Composite;
  const std::int32_t target = context.List.TargetBitCount;
  if (target > 0) {
    // The engine, without dithering or a limit on the colours.
    const auto convert = [&](TDIBSurface& s) {
      if (s.IsEmpty()) return;
      context.Charge(RowBytes(s.GetWidth(), target == 15 ? 16 : target) * s.GetHeight());
      s.ConvertBitCount(0, target, std::numeric_limits<std::int32_t>::max(), TDither::Off);
    };
    convert(c);
    // Layers that are not kept need no conversion, since FinishLoad clears them.
    if (!keep) return;
    for (std::int32_t i = 0; i < frame.Count(); ++i) convert(frame.GetLayer(i).Surface);
    return;
  }
  if (c.GetBitCount() > 8) return;
  // The 24-bit picture is counted before the search, so that a refused one costs no scan.
  context.Charge(RowBytes(c.GetWidth(), 24) * c.GetHeight());
  // Remembers one pixel that holds the key, so that the key can be read back after the conversion.
  // If key 3 is first met at (5, 2), the 24-bit value of that pixel becomes the new TransColor.
  std::int32_t foundX = -1;
  std::int32_t foundY = -1;
  if (frame.TransColor >= 0) {
    const auto key = static_cast<std::uint32_t>(frame.TransColor);
    const int bits = c.GetStorageBitCount();
    for (std::int32_t y = 0; y < c.GetHeight() && foundY < 0; ++y) {
      const std::uint8_t* row = c.GetScanLine(y);
      for (std::int32_t x = 0; x < c.GetWidth(); ++x) {
        if (dibrows::Get(row, bits, x) == key) {
          foundX = x;
          foundY = y;
          break;
        }
      }
    }
  }
  c.SetBitCount(24);
  if (foundY >= 0) frame.TransColor = static_cast<std::int32_t>(c.GetPixel(foundX, foundY));
  if (!keep) return;
  for (std::int32_t i = 0; i < frame.Count(); ++i) {
    TDIBSurface& s = frame.GetLayer(i).Surface;
    // Layers that are 24-bit already, such as JPEG ones, are neither converted nor charged again.
    if (s.GetBitCount() == 24) continue;
    context.Charge(RowBytes(s.GetWidth(), 24) * s.GetHeight());
    s.SetBitCount(24);
  }
}

void FinishLoad(TReadContext& context) {
  if (context.Options.KeepLayers) return;
  for (std::int32_t i = 0; i < context.List.Count(); ++i) context.List.GetFrame(i).Clear();
}

}  // namespace tesk

}  // namespace orvi
