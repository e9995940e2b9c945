#pragma once

// The image surface: a picture of 1, 4, 8, 15, 16, 24 or 32 bits (graphics/dib.h) that may carry
// an 8-bit alpha plane of its own size. It is the pixel store of the system-memory drawing
// surface, of every frame and layer of a layered image, and of the pictures that menus, screen
// transitions and screen captures prepare.
//
// The alpha plane, when present, is a second surface owned by this one: 8 bits per pixel, the
// surface's width and height, the grey-ramp colour table; its pixel (x, y) is the opacity of
// pixel (x, y), 0 transparent and 255 opaque. It exists from CreateAlpha (or a copy that brings
// one) until FreeAlpha, Clear, a copy from a source without one, or destruction.
//
// Colour keys are pixel values of the surface's own format (graphics/dib.h); a negative key means
// none. Keys are 64-bit so that every 32-bit pixel value, all ones included, can be a key.
//
// Drawing operations never raise: they clip, or draw nothing. Operations that copy rows between
// two pictures raise EOrviError when the sizes they require differ, rather than read outside
// either.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/rects.h"
#include "graphics/dib.h"
#include "graphics/dibx.h"
#include "graphics/fastdib.h"

namespace orvi {

class TPresentTarget;
class TStream;

// Whether CopyRectFrom and Crop take the source's alpha plane along.
enum TAlphaCopy { acPixelsOnly, acWithAlpha };

// How Resize samples: nearest pixels, or averaging areas when both dimensions shrink and
// interpolating bilinearly when either grows.
enum TResizeFilter { rfNearest, rfSmooth };
// The depth a smooth resize ends at: the old one (up to 8 bits through the old colour table, 24
// for 24 and 32 bits), or 24 bits whatever it was.
enum TResizeDepth { rdKeepBitCount, rdTrueColor };

// The colours GetUsedColors lists: blue, green, red and a fourth byte of 0.
using TDynamicRGBQuadArray = std::vector<TRGBQuad>;

// The message of an alpha plane that does not fit the picture it is loaded into.
inline constexpr const char* kAlphaSizeError = "Alpha plane does not fit the image";
// The message of an icon image stored as PNG data, which the icon reader does not decode.
inline constexpr const char* kIconPngImage = "PNG-coded icon images are not supported";
// The message of a TGA or icon written from an empty picture, or one too large for the format.
inline constexpr const char* kCannotSaveImage = "Cannot save an image of this size";

// What LoadFromFileEx learned about the file it read.
struct TSaveOption {
  bool AlphaFromBitmap = false;  // a 32-bit BMP's fourth bytes became the alpha plane
  std::string Text;              // left alone by the loads and saves
  bool TgaCompressed = false;    // the TGA pixels were run-length encoded
  bool TgaAlpha = false;         // a 32-bit TGA's fourth bytes became the alpha plane
  std::int32_t IconIndex = 0;    // the icon image read
  TPoint HotSpot;                // a cursor's hot spot
};

// One line of the icon picker for each image of a file: its number from 1, width, height and
// bit count as "%.3d : %d x %d  %d bpp".
struct TIconChoice {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t BitCount = 0;
  std::string Line;
};

// Picks one image of an icon file with several; the index returned is read (an index outside
// the list reads image 0). The dialogs layer installs one; without it image 0 is read.
class TIconPicker {
 public:
  virtual ~TIconPicker() = default;
  virtual std::int32_t Pick(const std::vector<TIconChoice>& choices) = 0;
};

// The installed picker, or null; owned by whoever installed it.
extern TIconPicker* IconPicker;

class TDIBSurface : public TDIB {
 public:
  TDIBSurface();
  ~TDIBSurface() override;

  // Empties the picture and frees the alpha plane.
  void Clear() override;
  // TDIB::SetSize, then the alpha plane, when there is one, takes the new size (its values are
  // kept only when its size does not change).
  void SetSize(std::int32_t width, std::int32_t height, std::int32_t bitCount) override;

  // Fills the rectangle, clamped to the surface, with a pixel value masked to the format: 1 bit
  // to 1, 4 bits to 0x0F, 15 bits to 0x7FFF; 8 bits store its low byte, 16 bits its low word,
  // 24 bits its low three bytes, 32 bits all of it.
  void FillRect(const TRect& rect, std::uint32_t value);

  // Copies the source rectangle to (x, y) as raw pixel values. The rectangle is first cut to the
  // source's bounds, (x, y) moving by as much as its top-left corner moved, then to this
  // surface's bounds. Draws nothing unless the source has the same stored bit count.
  void DrawOpaque(std::int32_t x, std::int32_t y, const TDIB& source, TRect srcRect);
  // DrawOpaque of the whole source.
  void CopyFrom(std::int32_t x, std::int32_t y, const TDIB& source);

  // The draws below clip as DrawOpaque does and, like it, draw nothing for a source of another
  // stored bit count: pixels move as raw values, and indices are not translated between colour
  // tables. Keys are raw source pixel values, negative for none.

  // Copies the source pixels that differ from the key (all of them without one).
  void DrawKeyed(std::int32_t x, std::int32_t y, const TDIB& source, TRect srcRect,
                 std::int64_t key);
  // Blends the non-key source pixels at a uniform level, 0 (nothing drawn) to 255. Level 255 and
  // above, a negative level, and on pictures of up to 8 bits any level of 240 or more are
  // DrawKeyed. Up to 8 bits the blend is an ordered dither on destination coordinates: level div
  // 16 = L of 0..14 draws on L + 1 cells of every 4 x 4 block. At 15 and 16 bits each channel is
  // ((255 - level) x d + level x s) div 255 under the destination's masks, at 24 bits each byte
  // the same, at 32 bits each colour byte the same with shr 8 in place of div 255 and a fourth
  // byte of 0. At 24 bits only the low three bytes of the key are compared.
  void DrawTranslucent(std::int32_t x, std::int32_t y, const TDIB& source, TRect srcRect,
                       std::int64_t key, std::int32_t level);
  // Blends by the source's alpha plane, a of 0 leaving the destination and 255 copying the
  // source: up to 8 bits the source is written where a is 128 or more, above 8 bits each channel
  // is (d x (255 - a) + s x a) shr 8 (the fourth byte 0 at 32 bits). The level weighs a only at
  // 24 bits, and only below 255: w = (a x level) shr 8 takes a's place, w = 255 blending too. A
  // negative level counts as 255. Without an alpha plane this is DrawTranslucent with no key; a
  // plane that is not 8 bits at the source's size draws nothing.
  void DrawAlphaPlane(std::int32_t x, std::int32_t y, const TDIBSurface& source, TRect srcRect,
                      std::int32_t level);
  // Draws the whole source, of any depth and colour table, at (x, y), each pixel converted by its
  // colour: PixelToRGB8 with the low bits filled, then this surface's RGB8ToPixel (the nearest of
  // its first 2^bits colour-table entries up to 8 bits). Source pixels equal to the key are
  // skipped. A source of this surface's stored bit count up to 8 bits whose colour table agrees
  // in the entries the depth uses is copied raw (DrawOpaque or DrawKeyed); so is, without a key,
  // one of this surface's own stored bit count and masks above 8 bits.
  void DrawConverted(std::int32_t x, std::int32_t y, const TDIB& source, std::int64_t key);

  // Becomes a copy of the source: size, depth, colour table, every row byte for byte, and the
  // alpha plane (freed when the source has none).
  void CopyWithAlpha(const TDIBSurface& source);
  // The same through SetSize and CopyFrom.
  void AssignWithAlpha(const TDIBSurface& source);
  // Becomes the source's rectangle at the source's depth with its colour table; with acWithAlpha
  // and a source alpha plane, the plane's rectangle too. Parts of the rectangle outside the
  // source are pixel value 0 and alpha 0. Without acWithAlpha an existing plane of this surface
  // stays, sized as SetSize leaves it.
  void CopyRectFrom(const TDIBSurface& source, const TRect& rect, TAlphaCopy alpha);
  // Keeps only the rectangle, alpha plane included.
  void Crop(const TRect& rect);
  // Left-right and top-bottom reversal of the pixels; the alpha plane is not touched.
  void Mirror();
  void Flip();

  // Scales the surface and its alpha plane to width x height (both at least 1; anything less, or
  // an empty surface, changes nothing). At the current size nothing happens, not even a change of
  // depth. The plane is scaled as a grey picture by the same filter, without a key.
  //
  // rfSmooth works on 24-bit copies (indices become their colours). The shrink averages each
  // result pixel's source area, leaving out pixels equal to transColor (red in bits 16 to 23,
  // negative for none) and giving transColor where the whole area is it; the enlarge interpolates
  // between the four nearest pixels, centre-aligned, with edges clamped and key samples replaced
  // by a neighbour that is not the key. rfNearest picks the nearest pixel at the old depth.
  //
  // Failures leave the surface, its size, depth and alpha plane as they were: a failure of the
  // shrink (memory) is absorbed, every other one propagates.
  void Resize(std::int32_t width, std::int32_t height, TResizeFilter filter,
              std::int64_t transColor);
  void ResizeEx(std::int32_t width, std::int32_t height, TResizeFilter filter,
                std::int64_t transColor, TResizeDepth depth);

  // Changes the depth to bitCount (1, 4, 8, 15, 16, 24 or 32; else kBitCountError), choosing a
  // colour table of at most maxColors entries when it has 8 bits or fewer:
  // 1. both depths 8 or less, the new not below the old and maxColors at least 2^old: every
  //    colour and index stays, the table's entries past 2^old black;
  // 2. else to 8 bits or fewer when the picture uses at most min(maxColors, 2^bitCount) colours:
  //    those colours, in order of first appearance, become the table and every pixel keeps its
  //    colour;
  // 3. else method 1 (octree, or with dither the fixed palette diffused), 2 (range median cut)
  //    or any other but 0 (variance median cut) quantises a 24-bit copy of the picture, to 8 or
  //    fewer bits: the surface takes the quantiser's 8-bit picture and its table;
  // 4. else the conversion engine (graphics/fastdib.h), with at most min(maxColors, 2^bitCount)
  //    colours; at 32 bits every pixel's fourth byte becomes 255.
  // The alpha plane is kept. On a failure before the surface is written it keeps its state.
  void ConvertBitCount(std::int32_t method, std::int32_t bitCount, std::int32_t maxColors,
                       TDither dither);

  // The number of distinct pixel values by stored bit count: at 1 bit 1 or 2, at 4 and 8 bits
  // distinct indices, at 16 (and 15) distinct words, at 24 and 32 bits distinct blue, green, red
  // triples (the fourth byte ignored). 0 for an empty surface.
  std::int32_t CountColors() const;
  // Empties the list and fills it with the colours the pixels use, in the order the rows (top
  // first) and pixels (left first) show them, each once; returns the list's length. Up to 8 bits
  // these are colour-table entries. At 1 bit and a width of 8 or more, entry 1 comes first when
  // the first byte is not 0, then entry 0 when it is not 255; at 4 bits and an odd width the last
  // column of every row is taken after all rows. At 15 and 16 bits each distinct word gives its
  // colour with the low bits 0, at 24 bits each distinct triple, at 32 bits each distinct 32-bit
  // value (the fourth byte compared, not listed).
  std::int32_t GetUsedColors(TDynamicRGBQuadArray& list) const;
  // The lowest colour-table index that no pixel uses (at 1 bit: the other index when every pixel
  // has one, else -1), or -1 when all are used and above 8 bits. An empty surface gives 0 up to
  // 8 bits.
  std::int32_t FindUnusedColor() const;

  // The bounding box of the pixels whose raw value differs from the key: the whole surface for a
  // negative key, (0, 0, 0, 0) when every pixel equals the key.
  TRect GetOpaqueBounds(std::int64_t key) const;
  // Crops to GetOpaqueBounds unless that is the whole surface; an empty result keeps the top-left
  // pixel, (0, 0, 1, 1). Returns the rectangle cropped to.
  TRect Trim(std::int64_t key);

  // File names are host paths in UTF-8. The extension, in any letter case, chooses the format:
  // ".tga" a TGA picture, ".ico" and ".cur" an icon or cursor, every other name a BMP
  // (graphics/bmp.h). LoadFromFile is LoadFromFileEx with no alpha plane and no picker; an
  // icon's transparent pixels then become a colour key of magenta. SaveToFile is SaveToFileEx
  // with no key, no alpha plane, no compression. Saves go through a temporary file and a rename,
  // so a failed save leaves the old file as it was.
  void LoadFromFile(const std::string& fileName) override;
  void SaveToFile(const std::string& fileName) const override;
  // Empties the surface, then reads the file by its extension. transColor returns the key pixel
  // value found, or -1; for icons it brings in the colour (red in the low byte) that transparent
  // pixels get when they become a key. With loadAlpha a 32-bit BMP or TGA gives its fourth bytes
  // as the alpha plane and becomes 24-bit, and an icon keeps its mask as the alpha plane.
  // is32Bit tells whether an icon image had 32 bits.
  void LoadFromFileEx(const std::string& fileName, std::int64_t& transColor, bool loadAlpha,
                      bool showPicker, bool& is32Bit, TSaveOption& options);
  // Writes by extension. alphaPlane, when given, must be an 8-bit picture of the surface's size:
  // a BMP then has 32 bits with the alpha values as fourth bytes. compress is for TGA, alpha32
  // and hotSpot for icons and cursors.
  void SaveToFileEx(const std::string& fileName, std::int64_t transColor, const TDIB* alphaPlane,
                    bool compress, bool alpha32, TPoint hotSpot) const;

  // A TGA picture from the stream's position to its end (graphics/tga.h).
  void ReadTgaFile(TStream& stream, std::int64_t& transColor, bool loadAlpha, TSaveOption& options);
  void WriteTgaFile(TStream& stream, std::int64_t transColor, const TDIB* alphaPlane,
                    bool compress) const;
  // An icon or cursor file from the stream's position to its end (graphics/icon.h).
  void ReadIconFile(TStream& stream, bool isCursor, bool showPicker, std::int64_t& transColor,
                    bool loadAlpha, bool& is32Bit, TSaveOption& options);
  void ReadIconImage(TStream& stream, std::int32_t index, TPoint& hotSpot, bool& is32Bit,
                     bool loadAlpha, std::int64_t& transColor);
  void WriteIconFile(TStream& stream, bool isCursor, TPoint hotSpot, bool alpha32,
                     const TDIB* alphaPlane, std::int64_t transColor) const;

  // The alpha plane, or null.
  TDIBSurface* AlphaPlane() { return m_alphaPlane.get(); }
  const TDIBSurface* AlphaPlane() const { return m_alphaPlane.get(); }
  // Makes the plane when there is none (all 0) and gives it the surface's size; a plane of the
  // right size keeps its values.
  void CreateAlpha();
  void FreeAlpha();
  // Alpha plane := a copy of the plane, which must be an 8-bit picture of the surface's size
  // (else kAlphaSizeError, nothing changed).
  void LoadAlpha(const TDIB& plane);
  // Alpha plane := the plane's rectangle. This surface must already have an alpha plane of the
  // rectangle's size and `plane` must be 8 bits (else kAlphaSizeError, nothing changed). Parts of
  // the rectangle outside `plane` become 0.
  void LoadAlphaRect(const TDIB& plane, const TRect& rect);
  // Every alpha value := 255; nothing without a plane.
  void FillAlphaOpaque();
  // Makes the plane; alpha 0 where the raw pixel value equals the key, 255 elsewhere.
  void AlphaFromKey(std::int64_t key);

  // Makes `bitmap` a copy of this surface: same size and depth, the first 2^bits colour-table
  // entries up to 8 bits, and the used bytes of every row.
  void ExportToBitmap(TDIB& bitmap) const;
  // Writes the surface as a baseline JPEG stream of 8-bit RGB pixels (each pixel's PixelToRGB8 with
  // the low bits filled) at a quality of 0 to 100 (clamped) to the stream's position. An error of
  // the encoder (an empty surface, a width or height above 65500) raises EOrviError with its
  // message and writes nothing.
  void ExportToJPEG(TStream& stream, int quality) const;
  // Draws the source rectangle (rows counted from the top) stretched onto the target's
  // destination rectangle. The target counts source rows from the bottom, so it is handed
  // Height - ySrc - srcHeight. An empty surface draws nothing.
  void StretchToDC(TPresentTarget& target, std::int32_t xDest, std::int32_t yDest,
                   std::int32_t destWidth, std::int32_t destHeight, std::int32_t xSrc,
                   std::int32_t ySrc, std::int32_t srcWidth, std::int32_t srcHeight) const;

 private:
  std::unique_ptr<TDIBSurface> m_alphaPlane;
};

}  // namespace orvi
