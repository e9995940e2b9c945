// The record format of layered images: "Tesk" and a three-character version (or no signature,
// version 0), the header part, then one record per frame with its layer records.

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/sysutils.h"
#include "graphics/tesk/read_context.h"

namespace orvi {

namespace {

using tesk::RaiseDamaged;
using tesk::TReadContext;

std::int32_t IntAt(const std::uint8_t* p) {
  return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                   std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}

// The version of a signature's three characters, by the platform's integer conversion.
std::int32_t SignatureVersion(const char* digits) {
  std::int32_t version = 0;
  if (!TryStrToInt(std::string(digits, 3), version)) RaiseDamaged();
  return version;
}

// The header part after the signature; the version decides its layout.
void ReadHeaderPart(TReadContext& context, TTeskFrameList& list, std::int32_t version) {
  // The short layout is a frame count, one byte that is passed over and, from version 102, the
  // background colour. Everything else in the header stays 0.
  if (version < 103) {
    context.Header = TTeskHeaderRecord{};
    context.Header.Version = version;
    context.Header.Count = context.ReadInt();
    context.Skip(1);
    if (version >= 102) list.BGColor = context.ReadInt();
  } else {
    const std::int32_t size = context.ReadInt();
    if (size < 0) RaiseDamaged();
    // Fields beyond the end of a short record read as 0: with a size of 36, NotFillBG at byte 36
    // stays 0.
    std::uint8_t bytes[kTeskHeaderRecordSize] = {};
    const std::int32_t kept = size < kTeskHeaderRecordSize ? size : kTeskHeaderRecordSize;
    context.Read(bytes, kept);
    // A longer record, of a later writer, keeps its known fields first.
    context.Skip(size - kept);
    // This replaces the whole header, Version included. Plane decoding then goes by the record's
    // Version, while the layout of frames and layers follows the version from the signature.
    context.Header = TeskHeaderFromBytes(bytes);
    list.BGColor = context.Header.BGColor;
  }
  list.NotFillBG = version >= 105 && context.Header.NotFillBG != 0;
}

std::vector<TRect> ReadRects(TReadContext& context) {
  const std::int32_t n = context.ReadInt();
  std::vector<TRect> rects;
  if (n <= 0) return rects;
  // A rectangle takes 16 bytes. The product is formed in 64 bits because a count of 200,000,000
  // gives 3,200,000,000, which an int32 cannot hold. The check comes before the reserve, so a
  // false count allocates nothing.
  if (std::int64_t{n} * 16 > context.Left()) RaiseDamaged();
  rects.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    TRect r;
    r.Left = context.ReadInt();
    r.Top = context.ReadInt();
    r.Right = context.ReadInt();
    r.Bottom = context.ReadInt();
    rects.push_back(r);
  }
  return rects;
}

void ReadLayerOld(TReadContext& context, std::int32_t version, TTeskFrame& frame,
                  TTeskLayer& layer) {
  context.Skip(8);
  layer.Visible = context.ReadByte() != 0;
  layer.TransColor = context.ReadInt();
  layer.Alpha = context.ReadInt();
  // Below version 101 the file has no such byte. The order of the operands matters: reading it
  // anyway would shift the name and every record after it.
  layer.AlphaOn = version >= 101 && context.ReadByte() != 0;
  layer.Name = context.ReadStr();
  tesk::ReadLayerPlanes(context, frame.Composite, layer, version >= 100, tesk::akDropWhenAlphaOn);
}

void ReadFrameOld(TReadContext& context, std::int32_t version, TTeskFrame& frame) {
  frame.Name = context.ReadStr();
  frame.TransColor = context.ReadInt();
  frame.Delay = context.ReadInt();
  frame.Disposal = context.ReadByte();
  context.Skip(4);
  const std::int32_t layers = context.ReadInt();
  const std::int32_t width = context.ReadInt();
  const std::int32_t height = context.ReadInt();
  const std::int32_t bpp = context.ReadInt();
  TDIBSurface& c = frame.Composite;
  context.SizeSurface(c, width, height, bpp);
  if (bpp <= 8) {
    std::uint8_t entry[4];
    // The table has 2 entries at 1 bit and 256 at 8 bits, 4 bytes each; the fourth byte is read
    // but not used.
    for (std::int32_t i = 0; i < (1 << bpp); ++i) {
      context.Read(entry, 4);
      c.ColorTable[static_cast<std::size_t>(i)] = TColorEntry{entry[2], entry[1], entry[0]};
    }
    c.UpdatePalette();
  }
  // This has to follow the size and the palette, through which TransColor and the background are
  // turned into colours, and precede the layers, which are composed over the fill.
  tesk::SetTransRGBAndFill(context, frame);
  for (std::int32_t j = 0; j < layers; ++j) {
    TTeskLayer& layer = frame.AddLayer();
    ReadLayerOld(context, version, frame, layer);
    // Only layers that outlive the load get the frame's palette.
    if (context.Options.KeepLayers && bpp <= 8) {
      layer.Surface.ColorTable = c.ColorTable;
      layer.Surface.UpdatePalette();
    }
    tesk::ComposeLayer(frame, j, layer);
  }
  // Older files end the frame after its last layer; from 104 on, both lists are present, each with
  // its own count, which may be 0.
  if (version >= 104) {
    frame.FrameRectsA = ReadRects(context);
    frame.FrameRectsB = ReadRects(context);
  }
}

}  // namespace

TTeskHeaderRecord TeskHeaderFromBytes(const std::uint8_t (&b)[kTeskHeaderRecordSize]) {
  TTeskHeaderRecord h;
  h.Version = IntAt(b);
  h.Width = IntAt(b + 4);
  h.Height = IntAt(b + 8);
  h.Bpp = IntAt(b + 12);
  h.Count = IntAt(b + 16);
  h.SyncPal = b[20];
  h.Randomized = b[21];
  h.CompType = b[22];
  h.BGColor = IntAt(b + 24);
  h.BlockWidth = IntAt(b + 28);
  h.BlockHeight = IntAt(b + 32);
  h.NotFillBG = b[36];
  h.CompLevel = b[37];
  return h;
}

void TTeskFrameList::LoadOldFormat(TStream& stream, TTeskLoadOptions options) {
  Clear();
  TReadContext context(*this, stream, options);
  char signature[7] = {};
  const std::int64_t got = stream.Read(signature, 7);
  std::int32_t version = 0;
  if (got >= 4 && std::memcmp(signature, "Tesk", 4) == 0) {
    // Once "Tesk" is seen, a missing version is damage and not a file without a signature.
    if (got < 7) RaiseDamaged();
    version = SignatureVersion(signature + 4);
  } else {
    // Without a signature the bytes just read belong to the header part, so the stream goes back
    // by as many as it gave, which may be fewer than 7.
    stream.Seek(-got, soFromCurrent);
  }
  Version = version;
  ReadHeaderPart(context, *this, version);
  std::int32_t count = context.Header.Count;
  // The remaining frames are not read at all, so the stream then stops after the first one.
  if (options.FirstFrameOnly && count > 1) count = 1;
  for (std::int32_t i = 0; i < count; ++i) {
    // The frame joins the list before it is read, because OtherPlane finds its source through the
    // list: a block may copy from an earlier layer of the same frame.
    TTeskFrame& frame = AddFrame();
    ReadFrameOld(context, version, frame);
    tesk::PostRead(context, frame);
  }
  tesk::FinishLoad(context);
}

}  // namespace orvi
