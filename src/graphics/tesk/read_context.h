#pragma once

// The state the layered image readers share while one file is read, and the steps both
// generations take alike. Internal to graphics/tesk.

#include <cstdint>
#include <string>

#include "core/streams.h"
#include "graphics/tesk/frame_list.h"
#include "graphics/tesk/header.h"

namespace orvi::tesk {

// The widest and highest picture a file may hold.
inline constexpr std::int32_t kMaxSide = 16384;

[[noreturn]] void RaiseDamaged();

// Inflates the stream in place. Past `expected` bytes, the most its coding can hold, the file is
// damaged; the global zlib limit still applies when it is the smaller, with its own text.
void Inflate(TMemoryStream& data, std::int64_t expected);

// The bytes of one row of a picture `width` pixels wide at storage bit count `bits`, padded to
// 4 bytes.
constexpr std::int64_t RowBytes(std::int64_t width, std::int32_t bits) {
  return (width * bits + 31) / 32 * 4;
}

// The storage bit count of a file's bit count: 16 for 15.
constexpr std::int32_t StorageBits(std::int32_t bpp) {
  return bpp == 15 ? 16 : bpp;
}

class TReadContext {
 public:
  TReadContext(TTeskFrameList& list, TStream& stream, TTeskLoadOptions options);

  TTeskFrameList& List;
  TStream& Stream;
  const TTeskLoadOptions Options;
  TTeskHeaderRecord Header;

  // Reads of the file's records: data that ends inside one raises kTeskDamaged.
  std::int64_t Left();
  void Read(void* buffer, std::int64_t count);
  void Skip(std::int64_t count);
  std::int32_t ReadInt();
  std::uint8_t ReadByte();
  // A length-prefixed string; a count of 0 or less is the empty string.
  std::string ReadStr();

  // Reads the int32 S of a plane record and cuts its S bytes into `data`, positioned at 0.
  // Returns S; a negative S, or one beyond the data, raises kTeskDamaged before anything is
  // allocated.
  std::int64_t ReadPlaneRecord(TMemoryStream& data);

  // Sizes a surface of the file (a composite or a layer): width and height 1..kMaxSide and a
  // known bit count, and its bytes within the load's limit; else kTeskDamaged.
  void SizeSurface(TDIB& surface, std::int32_t width, std::int32_t height, std::int32_t bpp);
  // Counts bytes that the load is about to decode against the limit.
  void Charge(std::int64_t bytes);

 private:
  std::int64_t m_decoded = 0;
};

// The colour that pixel (0, 0) shows when it holds the frame's TransColor (its TransRGB), then
// the composite filled with the list's background colour.
void SetTransRGBAndFill(TReadContext& context, TTeskFrame& frame);

// Sizes the layer's surface to the composite (its width, height and bit count, 15 for 5-5-5)
// and decodes the layer's pixel plane record and, when `withAlphaRecord`, its alpha plane record
// into it, by the header's version. With akDropWhenAlphaOn, a layer with AlphaOn and an alpha
// plane loses its TransColor first.
enum TAlphaKeyRule { akKeep, akDropWhenAlphaOn };
void ReadLayerPlanes(TReadContext& context, const TDIBSurface& composite, TTeskLayer& layer,
                     bool withAlphaRecord, TAlphaKeyRule keyRule);

// Composes a layer read at position `index` into its frame. A layer whose stored depth differs
// from the composite's (a JPEG layer, which keeps its 24 bits) is composed through a copy
// converted to the composite's depth, since the blits draw nothing from another depth.
void ComposeLayer(TTeskFrame& frame, std::int32_t index, const TTeskLayer& layer);

// The steps after a frame is read: Convert's conversions.
void PostRead(TReadContext& context, TTeskFrame& frame);

// The end of a whole load: without KeepLayers, every frame's layers go.
void FinishLoad(TReadContext& context);

// Plane decoding (tesk/read_planes.cpp). Data holds the plane record's bytes at position 0;
// plane is sized already (the layer's surface or its alpha plane).
void ReadPixels(TReadContext& context, TMemoryStream& data, TDIBSurface& plane, bool isAlpha);
void ReadPixelsOld(TReadContext& context, TMemoryStream& data, TDIBSurface& plane);

}  // namespace orvi::tesk
