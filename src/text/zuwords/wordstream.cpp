// The message stream: the binary form of a document's styles and glyphs that a compiled text
// command carries, read back into a document. All integers are little-endian; strings are an
// int32 byte count and the bytes.
//
// A stream comes from a page file, so nothing in it is trusted: counts are held to the bytes
// left before anything is allocated, strings to the bytes there are, style indices to the list.

#include <cstring>

#include "core/errors.h"
#include "core/records.h"
#include "core/streamcounts.h"
#include "core/sysutils.h"
#include "script/params/parser.h"
#include "text/zuwords/zuword.h"

namespace orvi {

namespace {

constexpr char kSignature[] = "ZuWord";
constexpr std::int64_t kSignatureSize = 9;
// The versions at which records changed: border width and shadows, the wait and link of a
// variable, and its expression stored as text.
constexpr std::int32_t kVersionShadow = 100;
constexpr std::int32_t kVersionVarLink = 101;
constexpr std::int32_t kVersionVarText = 102;

// The smallest style record of a version: four integers (the stored count, colour, border colour,
// size), two bytes, the border (an integer from 100, a byte before), two empty strings and, from
// 100, the two shadow integers.
std::int64_t SmallestStyleRecord(std::int32_t version) {
  return version >= kVersionShadow ? 4 * 4 + 2 + 4 + 2 * 4 + 2 * 4 : 4 * 4 + 2 + 1 + 2 * 4;
}

// A stored count that the bytes left could hold at `smallest` bytes an item, else "Stream read
// error" at once: a damaged count never allocates.
std::int32_t ReadCount(TStream& stream, std::int64_t smallest) {
  const std::int32_t count = ReadStreamInt(stream);
  if (count > 0 && count > BytesLeft(stream) / smallest) throw EOrviError("Stream read error");
  return count;
}

// The style at base + index of the document's list; the list's index error for any other,
// negative indices and a sum past int32 included.
TDecorate* StyleAt(TZuWord& document, std::int32_t index) {
  const std::int64_t at = static_cast<std::int64_t>(document.StyleBase) + index;
  TDecorate* style = nullptr;
  if (index >= 0 && at >= 0 && at < document.Styles.Count()) {
    style = document.Styles.Items(static_cast<std::int32_t>(at));
  }
  if (style == nullptr) RaiseListIndexError(at);
  return style;
}

// Moves a glyph from the style it was made with to the stream's style at `index`. The glyph's
// own style is let go of first, so that it can never be the style an index names; when the index
// names none, the glyph takes a style of its old values again and the error is raised.
void TakeStyle(TZuWord& document, TDecorate*& held, std::int32_t index) {
  const TDecorateValues own = held->Values();
  document.Styles.ReleaseStyle(held);
  held = nullptr;
  TDecorate* target = nullptr;
  try {
    target = StyleAt(document, index);
  } catch (...) {
    held = document.Styles.AddStyle(own);
    throw;
  }
  ++target->RefCount;
  held = target;
}

}  // namespace

void TDecorate::ReadFromStream(TStream& stream, std::int32_t version) {
  static_cast<void>(ReadStreamInt(stream));
  Color = ReadStreamInt(stream);
  BorderColor = ReadStreamInt(stream);
  Size = ReadStreamInt(stream);
  Flags = ReadStreamByte(stream);
  NoBreak = ReadStreamByte(stream);
  if (version >= kVersionShadow) {
    BorderWidth = ReadStreamInt(stream);
  } else {
    BorderWidth = ReadStreamByte(stream) != 0 ? 1 : 0;
  }
  Face = ReadStreamString(stream);
  Ruby = ReadStreamString(stream);
  if (version >= kVersionShadow) {
    ShadowOffset = ReadStreamInt(stream);
    ShadowColor = ReadStreamInt(stream);
  } else {
    ShadowOffset = 0;
    ShadowColor = 0;
  }
}

void TDecorateList::ReadFromStream(TStream& stream, std::int32_t version) {
  const std::int32_t count = ReadCount(stream, SmallestStyleRecord(version));
  for (std::int32_t i = 0; i < count; ++i) {
    TDecorate record;
    record.ReadFromStream(stream, version);
    AppendStored(record.Values(), 0);
  }
}

void TWdChar::ReadFromStream(TStream& stream, std::int32_t) {
  Link = ReadStreamString(stream);
  Wait = ReadStreamInt(stream);
  Code = static_cast<std::uint16_t>(StreamReadWord(stream));
  TakeStyle(*Document, Style, ReadStreamInt(stream));
}

void TWdOpeAlign::ReadFromStream(TStream& stream, std::int32_t) {
  Align = ReadStreamByte(stream);
}

void TWdOpeReturn::ReadFromStream(TStream& stream, std::int32_t) {
  Clear = ReadStreamByte(stream);
}

void TWdOpeEvent::ReadFromStream(TStream& stream, std::int32_t) {
  Name = ReadStreamString(stream);
  // A leading 0x01 marks the event that ends the message.
  if (!Name.empty() && Name[0] == '\x01') {
    Name.erase(0, 1);
    End = 1;
  }
}

void TWdOpeVar::ReadFromStream(TStream& stream, std::int32_t version) {
  TakeStyle(*Document, Style, ReadStreamInt(stream));
  if (version >= kVersionVarLink) {
    Wait = ReadStreamInt(stream);
    Link = StreamReadStr(stream);
  } else {
    Wait = 0;
    Link.clear();
  }
  if (version < kVersionVarText) {
    auto compiled = std::make_unique<TOrviParser>();
    compiled->LoadFromStream(stream);
    Compiled = std::move(compiled);
    Expression.clear();
  } else {
    Expression = StreamReadStr(stream);
  }
}

void TWdImg::ReadFromStream(TStream& stream, std::int32_t) {
  Link = ReadStreamString(stream);
  Wait = ReadStreamInt(stream);
  Source = ReadStreamString(stream);
  VerticalAlign = ReadStreamByte(stream);
}

void TZuWord::LoadFromStream(TStream& stream) {
  char head[kSignatureSize] = {};
  const std::int64_t got = stream.Read(head, kSignatureSize);
  std::int32_t version = 0;
  if (got == kSignatureSize && std::memcmp(head, kSignature, sizeof kSignature - 1) == 0) {
    version = StrToInt(std::string_view(head + 6, 3));
  } else {
    // Back by what was read, never before the stream's start.
    stream.Seek(-got, soFromCurrent);
  }

  const std::int32_t firstStyle = Styles.Count();
  Styles.ReadFromStream(stream, version);
  const std::int32_t styleEnd = Styles.Count();
  // While glyphs are read, each of the stream's styles holds one count of its own, so that a
  // glyph moving off an equal style never frees one that later glyphs still name. The hold is
  // dropped at the end, also on an error: each style then counts exactly its glyphs.
  for (std::int32_t i = firstStyle; i < styleEnd; ++i) ++Styles.Items(i)->RefCount;
  const auto dropHolds = [&] {
    for (std::int32_t i = firstStyle; i < styleEnd; ++i) {
      if (TDecorate* style = Styles.Items(i)) --style->RefCount;
    }
  };
  try {
    // A glyph record is one kind byte at the least.
    const std::int32_t count = ReadCount(stream, 1);
    for (std::int32_t i = 0; i < count; ++i) {
      const std::uint8_t kind = ReadStreamByte(stream);
      std::unique_ptr<TWdGlyph> glyph = CreateGlyph(kind);
      // No record length is stored: an unknown kind is skipped, and the next byte read as a kind.
      if (!glyph) continue;
      AddGlyph(std::move(glyph))->ReadFromStream(stream, version);
    }
  } catch (...) {
    dropHolds();
    throw;
  }
  dropHolds();
}

}  // namespace orvi
