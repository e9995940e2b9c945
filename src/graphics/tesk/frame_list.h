#pragma once

// A layered image in memory: a list of frames (graphics/tesk/frame.h), each a list of layers
// composed into one picture, and the loaders of the single-picture files, PNG and BMP, that give
// a list of one frame. The record-format and XML-headed readers and the writer fill the same
// model.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/tesk/frame.h"
#include "graphics/tesk/header.h"

namespace orvi {

class TStream;

// The message of GetFrame outside the list.
inline constexpr const char* kTeskGetFrameError = "Error:TTeskFrameList.GetFrame";

// The messages of the layered image readers.
inline constexpr const char* kTeskUnreadable = "読み込めないファイル形式です";
inline constexpr const char* kTeskDamaged = "ファイルが破壊されています";
inline constexpr const char* kTeskNoLayers = "レイヤーがありません";
inline constexpr const char* kTeskNoColorTable = "カラーテーブルがありません";
inline constexpr const char* kTeskNoIdentCode = "識別コードを設定してください";

// The flags of a layered image load.
struct TTeskLoadOptions {
  // The record format reads one frame only (the XML-headed one reads all of them).
  bool FirstFrameOnly = false;
  // Every layer stays after composition; without it only the composites remain once the whole
  // file is read.
  bool KeepLayers = false;
  // The post-read conversion: TransColorToAlpha when a frame has a transparent colour, then
  // TargetBitCount, or 24 bits for pictures of 8 bits or fewer.
  bool Convert = false;
};

// Limits of the layered image readers, which hold every layer of every frame until the whole
// file is read.
struct TTeskReadSettings {
  // The most bytes of pixels and alpha planes one load may decode (composites, layers and planes
  // counted at their stored size): past it the file counts as damaged.
  std::int64_t DecodedLimit = std::int64_t{2} << 30;
  // The most bytes the XML header may inflate to.
  std::int64_t HeaderLimit = std::int64_t{64} << 20;
};
TTeskReadSettings& TeskReadSettings();

// Whether the data at the stream's position is a record-format layered image of version 103 or
// later whose header record gives CompType 1 (raw planes, worth compressing in an archive). The
// version is the integer of characters 5 to 7 (hexadecimal after "$", "x" or "X", so the
// XML-headed signature gives 32); characters that are no number, a negative record size and data
// that ends early answer false. The stream is left after the bytes read.
bool IsUncompressedTeskFile(TStream& stream);

// Makes IsUncompressedTeskFile the archive writer's answer for ".TSK" members
// (core/vrfiles/archive.h): the player's start-up and the packer install it.
void InstallTeskUncompressedProbe();

class TTeskFrameList {
 public:
  // An empty list; identCode seeds the randomized order of the record-format files, 0 = none.
  explicit TTeskFrameList(std::int32_t identCode = 0);
  TTeskFrameList(const TTeskFrameList&) = delete;
  TTeskFrameList& operator=(const TTeskFrameList&) = delete;
  ~TTeskFrameList();

  // The background colour (Windows RGB, red in the low byte) the readers fill composites with.
  std::int32_t BGColor = 0;
  // The version of the last record-format file read, 0 for a file without signature.
  std::int32_t Version = 0;
  // The bit count the readers convert frames to, 0 = keep the file's.
  std::int32_t TargetBitCount = 0;
  std::int32_t IdentCode = 0;
  // Whether the first visible layer of each frame replaces the background fill (when opaque).
  bool NotFillBG = false;

  std::int32_t Count() const { return static_cast<std::int32_t>(m_frames.size()); }
  // Raises kTeskGetFrameError for an index outside 0..Count - 1.
  TTeskFrame& GetFrame(std::int32_t index) const;
  // Appends a new empty frame owned by the list and returns it.
  TTeskFrame& AddFrame();
  // Frees every frame.
  void Clear();

  // TTeskFrame::TransColorToAlpha on every frame in order.
  void TransColorToAlpha(TTeskFrame::TLayers keepLayers);

  // A list of one frame from a PNG picture at the stream's position (graphics/png.h): the
  // composite is the decoded picture with its alpha plane, and a transparent colour that is a key
  // sets TransColor and TransRGB alike (else they stay as a new frame has them). The list is
  // cleared first; on an error (EOrviError) it holds the frame added so far, empty.
  void LoadPng(TStream& stream);
  // A list of one frame from a Windows bitmap at the stream's position (graphics/bmp.h). A 32-bit
  // picture's fourth bytes become the composite's alpha plane and the composite 24 bits. Cleared
  // first; on an error the list holds one empty frame.
  void LoadBmp(TStream& stream);

  // Reads a layered image from the stream's position: the XML-headed format ("TeskX" and a
  // generation digit of 0 to 2), else the record format (LoadOldFormat). The list is cleared
  // first; the stream is left after the data read.
  //
  // Errors raise EOrviError and leave the frames added so far: kTeskUnreadable for a later
  // generation; kTeskDamaged for a file whose counts, sizes, block tables or colour entries
  // cannot be right, for data that ends inside a record, and for a file that would decode more
  // than TeskReadSettings().DecodedLimit bytes (checked before the memory is taken);
  // kTeskNoLayers, kTeskNoColorTable, kTeskNoIdentCode and kTeskGetFrameError as their names say;
  // zlib's and the JPEG decoder's own messages for damaged planes.
  void LoadFromStream(TStream& stream, TTeskLoadOptions options);
  // The record-format reader: "Tesk" and a three-character version, or no signature (version 0).
  void LoadOldFormat(TStream& stream, TTeskLoadOptions options);
  // Reads a file (a host path) by its extension, in any letter case: ".tsk" by LoadFromStream,
  // ".png" by LoadPng, ".bmp" and ".dib" by LoadBmp (which take no options). Any other name
  // reads nothing and leaves the list as it was; a file that cannot be opened raises the file
  // stream's error.
  void LoadFromFile(const std::string& fileName, TTeskLoadOptions options);

  // The header the writer stores: version 200, frame 0's width, height and bit count (15 for a
  // 5-5-5 picture), no blocks, and with an identification code other than 0 randomized rows,
  // which are always raw (CompType 1). Raises kTeskGetFrameError for an empty list.
  TTeskHeaderRecord FillHeader(std::int32_t compType, std::int32_t compLevel) const;
  // Writes the list at the stream's position in the XML-headed format: compType 0 zlib planes,
  // 2 JPEG pixel planes at quality compLevel (0..100) with zlib alpha planes, anything else raw
  // (stored as its low byte). Every layer's rows go top-down, or in the identification code's
  // order. Nothing is written unless the whole file could be coded; an empty list raises
  // kTeskGetFrameError, the JPEG coder its own errors.
  void SaveToStream(TStream& stream, std::int32_t compType, std::int32_t compLevel) const;
  // SaveToStream with zlib planes (JPEG quality 70 stored) to a host path, written atomically: a
  // failed save leaves the old file as it was.
  void SaveToFile(const std::string& fileName) const;

 private:
  std::vector<std::unique_ptr<TTeskFrame>> m_frames;
};

}  // namespace orvi
