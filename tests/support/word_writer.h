#pragma once

// Writes message streams, the binary form of a document that text commands carry: any version's
// style and glyph records, the signature optional, and any kind byte (unknown ones included).
// Its own byte layout, kept apart from the reader so that a misread field does not agree with it.

#include <cstdint>
#include <string>
#include <vector>

namespace orvi {
class TZuWord;
}

namespace orvi::test {

struct TWordStyle {
  std::int32_t RefCount = 1;
  std::int32_t Color = -1;
  std::int32_t BorderColor = -1;
  std::int32_t Size = 0;
  std::uint8_t Flags = 0;
  std::uint8_t NoBreak = 0;
  // Written as an int32 from version 100, as a byte (any non-zero value a border) before.
  std::int32_t BorderWidth = 0;
  std::string Face;
  std::string Ruby;
  // From version 100 only.
  std::int32_t ShadowOffset = 0;
  std::int32_t ShadowColor = 0;
};

class TWordStreamWriter {
 public:
  // The version the records are written in; without the signature the reader takes 0.
  std::int32_t Version = 102;
  bool Signature = true;
  std::vector<TWordStyle> Styles;

  TWordStreamWriter& Style(const TWordStyle& style);
  TWordStreamWriter& Char(std::uint16_t code, std::int32_t style, const std::string& link = {},
                          std::int32_t wait = 0, std::uint8_t kind = 1);
  TWordStreamWriter& Align(std::uint8_t align);
  TWordStreamWriter& Return(std::uint8_t clear);
  TWordStreamWriter& Indent();
  TWordStreamWriter& Undent();
  // The name as stored: a leading 0x01 marks an END event.
  TWordStreamWriter& Event(const std::string& name);
  // Kind 7 or 10. Before version 101 the wait and link are not written; before 102 `compiled`
  // (a compiled expression's bytes) is written in place of the text.
  TWordStreamWriter& Var(std::int32_t style, const std::string& expression,
                         const std::vector<std::uint8_t>& compiled = {}, std::int32_t wait = 0,
                         const std::string& link = {}, std::uint8_t kind = 7);
  TWordStreamWriter& Img(const std::string& source, std::uint8_t verticalAlign,
                         const std::string& link = {}, std::int32_t wait = 0);
  // A kind byte and whatever follows it, as given.
  TWordStreamWriter& Raw(const std::vector<std::uint8_t>& bytes);

  // The glyph count written; Raw records count one each unless `count` was set (>= 0).
  std::int32_t GlyphCount = -1;
  std::vector<std::uint8_t> Bytes() const;

  // The styles and glyphs of a document, as the authoring tool would compile them: its style
  // list in order with each glyph's index into it, an END event's name led by 0x01, a variable
  // with its text (its compiled expression, saved, before version 102).
  static TWordStreamWriter FromDocument(const TZuWord& document, std::int32_t version);

 private:
  std::vector<std::vector<std::uint8_t>> m_glyphs;
};

// A message of 10-pixel characters (no border, no shadow), "\n" a line break, led by a VAR of
// `var` when it is not empty (a HISTCHAR when `hist`).
std::vector<std::uint8_t> PlainMessage(const std::string& text, const std::string& var = {},
                                       bool hist = false);
// A page file whose commands are "TextIns" with these messages, or a comment for an empty one.
std::vector<std::uint8_t> TextInsPage(const std::vector<std::vector<std::uint8_t>>& messages);

}  // namespace orvi::test
