#pragma once

// A writer of layered image files for the tests, made from the byte layouts of both generations
// and sharing no code with the readers: little-endian records written byte by byte, zlib's own
// compress2 for compressed planes, and its own draw-without-replacement order for randomized
// rows and block tables (the generator's step with our multiplier).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_bytes.h"

namespace orvi::test {

void PutInt(TBytes& out, std::int32_t value);
void PutByte(TBytes& out, std::uint8_t value);
// A length-prefixed string: int32 byte count, then the bytes.
void PutStr(TBytes& out, std::string_view text);
void PutBytes(TBytes& out, const TBytes& bytes);
// A plane record: int32 size, then the body.
void PutPlane(TBytes& out, const TBytes& body);

// zlib's compress2 at its default level.
TBytes Zlib(const TBytes& bytes);

// The successive draws of a generator of increment identCode over a pool of 0 .. n - 1: each
// step is state := state x our multiplier + identCode (mod 2^32), then the pool item at state
// mod the pool's size is taken out.
std::vector<std::int32_t> DrawOrder(std::int32_t identCode, std::int32_t n);

// A plane as its rows, top row first, each of the row length.
using TPlaneRows = std::vector<TBytes>;

// The rows back to back; with `identCode` set, stored row k is image row DrawOrder's k-th draw.
enum TRowOrder { roTopDown, roRandomized };
TBytes RowsBody(const TPlaneRows& rows, TRowOrder order = roTopDown, std::int32_t identCode = 0);

// One block table entry: A = -1 raw, -2 a copy of block B of the plane, else frame A, layer B.
struct TBlockEntry {
  std::int32_t A = -1;
  std::int32_t B = 0;
};

// A block-coded body of a plane of `width` x rows.size() pixels at `bits` bits: the table (one
// entry per block, numbered row by row; with roRandomized stored entry i is the entry of block
// DrawOrder's i-th draw), then the rows of every raw block in block order, ceil(w x bits / 8)
// bytes each. `entries` empty means every block raw.
TBytes BlocksBody(const TPlaneRows& rows, std::int32_t width, std::int32_t bits,
                  std::int32_t blockWidth, std::int32_t blockHeight,
                  std::vector<TBlockEntry> entries = {}, TRowOrder order = roTopDown,
                  std::int32_t identCode = 0);

// ---- The XML-headed generation.

// The declaration line the header's XML text starts with.
std::string XmlDeclaration();
// `<name attrs>children</name>`, or `<name attrs />` without children; attrs is the raw
// attribute text, e.g. `Width="4" Height="2"`.
std::string XmlElement(std::string_view name, std::string_view attrs,
                       std::string_view children = "");
// The file: signature, int32 N, N bytes of the XML text deflated by compress2, then `planes`.
TBytes TeskXmlFile(const std::string& xml, const TBytes& planes,
                   std::string_view signature = "TeskX200");

// ---- The record generation.

// The 40-byte header record.
struct TOldHeaderRecord {
  std::int32_t Version = 105;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Bpp = 0;
  std::int32_t Count = 1;
  std::uint8_t SyncPal = 1;
  std::uint8_t Randomized = 0;
  std::uint8_t CompType = 1;
  std::int32_t BGColor = 0;
  std::int32_t BlockWidth = 0;
  std::int32_t BlockHeight = 0;
  std::uint8_t NotFillBG = 0;
  std::uint8_t CompLevel = 0;
};
TBytes OldHeaderRecordBytes(const TOldHeaderRecord& record);

struct TOldLayer {
  std::uint8_t Visible = 1;
  std::int32_t TransColor = -1;
  std::int32_t Alpha = 255;
  std::uint8_t AlphaOn = 0;  // written from version 101
  std::string Name;
  TBytes Pixels;  // the coded pixel plane
  TBytes Alpha8;  // the coded alpha plane (written from version 100; empty = none)
};

struct TOldFrame {
  std::string Name;
  std::int32_t TransColor = -1;
  std::int32_t Delay = 0;
  std::uint8_t Disposal = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Bpp = 24;
  // Bpp <= 8: 2^Bpp entries blue, green, red, 0.
  std::vector<std::array<std::uint8_t, 4>> Colors;
  std::vector<TOldLayer> Layers;
  // Written from version 104: left, top, right, bottom.
  std::vector<std::array<std::int32_t, 4>> RectsA;
  std::vector<std::array<std::int32_t, 4>> RectsB;
};

struct TOldFile {
  // "Tesk" and three characters, or "" for a file without signature.
  std::string Signature = "Tesk105";
  // The version that decides the layout of the records.
  std::int32_t Version = 105;
  // Below 103: the frame count and BGColor (from 102). From 103 the header record, written
  // with HeaderSize bytes (its first 40, then zeros past them).
  std::int32_t BGColor = 0;
  TOldHeaderRecord Header;
  std::int32_t HeaderSize = 40;
  std::vector<TOldFrame> Frames;
  // Written in place of the frame count below 103 when not negative.
  std::int32_t CountOverride = -1;
};
TBytes TeskOldFile(const TOldFile& file);

}  // namespace orvi::test
