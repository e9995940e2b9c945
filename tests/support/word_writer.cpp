/*
 * Builds message streams in memory: each glyph call encodes one whole record into m_glyphs, and
 * Bytes joins the signature, style table, glyph count and records. Var looks at Version when it is
 * called, Bytes when the stream is assembled, so Version must be set before the first Var. Glyphs
 * name their style by its index in Styles, which is written as given and not checked. FromDocument
 * replays a document through the same calls, while PlainMessage and TextInsPage use the writer's
 * output for whole messages and pages.
 */
#include "support/word_writer.h"

#include <cstdio>

#include "core/streams.h"
#include "script/params/parser.h"
#include "support/page_builder.h"
#include "text/zuwords/zuword.h"

namespace orvi::test {

namespace {

using TBytes = std::vector<std::uint8_t>;

void Put8(TBytes& b, std::uint8_t v) {
  b.push_back(v);
}

// Low byte first: 0x824F is stored as 4F 82.
void Put16(TBytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(TBytes& b, std::int32_t v) {
  // Shifting the unsigned value makes a negative number come out as its two's complement bytes: -1
  // gives four FF.
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void PutStr(TBytes& b, const std::string& s) {
  // The length counts bytes and no terminator follows, so an empty string is four zero bytes.
  Put32(b, static_cast<std::int32_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

}  // namespace

TWordStreamWriter& TWordStreamWriter::Style(const TWordStyle& style) {
  Styles.push_back(style);
  return *this;
}

TWordStreamWriter& TWordStreamWriter::Char(std::uint16_t code, std::int32_t style,
                                           const std::string& link, std::int32_t wait,
                                           std::uint8_t kind) {
  // The style index comes last here, whereas Var writes it right after the kind.
  TBytes b{kind};
  PutStr(b, link);
  Put32(b, wait);
  Put16(b, code);
  Put32(b, style);
  m_glyphs.push_back(b);
  return *this;
}

TWordStreamWriter& TWordStreamWriter::Align(std::uint8_t align) {
  m_glyphs.push_back({2, align});
  return *this;
}

TWordStreamWriter& TWordStreamWriter::Return(std::uint8_t clear) {
  m_glyphs.push_back({3, clear});
  return *this;
}

TWordStreamWriter& TWordStreamWriter::Indent() {
  // The braces make a record of one byte with the value 4, not a vector of four zeros.
  m_glyphs.push_back({4});
  return *this;
}

TWordStreamWriter& TWordStreamWriter::Undent() {
  m_glyphs.push_back({5});
  return *this;
}

TWordStreamWriter& TWordStreamWriter::Event(const std::string& name) {
  TBytes b{6};
  PutStr(b, name);
  m_glyphs.push_back(b);
  return *this;
}

TWordStreamWriter& TWordStreamWriter::Var(std::int32_t style, const std::string& expression,
                                          const std::vector<std::uint8_t>& compiled,
                                          std::int32_t wait, const std::string& link,
                                          std::uint8_t kind) {
  TBytes b{kind};
  Put32(b, style);
  // After the style, version 100 has only the compiled bytes, 101 has wait, link and compiled
  // bytes, and 102 has wait, link and text.
  if (Version >= 101) {
    Put32(b, wait);
    PutStr(b, link);
  }
  if (Version < 102) {
    // No length goes before these bytes, unlike the text below, so their end has to follow from
    // their own content.
    b.insert(b.end(), compiled.begin(), compiled.end());
  } else {
    PutStr(b, expression);
  }
  m_glyphs.push_back(b);
  return *this;
}

TWordStreamWriter& TWordStreamWriter::Img(const std::string& source, std::uint8_t verticalAlign,
                                          const std::string& link, std::int32_t wait) {
  TBytes b{9};
  PutStr(b, link);
  Put32(b, wait);
  PutStr(b, source);
  Put8(b, verticalAlign);
  m_glyphs.push_back(b);
  return *this;
}

TWordStreamWriter& TWordStreamWriter::Raw(const std::vector<std::uint8_t>& bytes) {
  m_glyphs.push_back(bytes);
  return *this;
}

std::vector<std::uint8_t> TWordStreamWriter::Bytes() const {
  TBytes b;
  if (Signature) {
    char head[16];
    // The remainder keeps the number to three digits, so 102 gives "ZuWord102": nine characters,
    // copied without the terminating zero.
    std::snprintf(head, sizeof head, "ZuWord%03d", static_cast<int>(Version % 1000));
    b.insert(b.end(), head, head + 9);
  }
  Put32(b, static_cast<std::int32_t>(Styles.size()));
  // With empty Face and Ruby a style takes 38 bytes from version 100 (16 + 2 + 4 + 8 + 8) and 27
  // before it (16 + 2 + 1 + 8).
  for (const TWordStyle& s : Styles) {
    Put32(b, s.RefCount);
    Put32(b, s.Color);
    Put32(b, s.BorderColor);
    Put32(b, s.Size);
    Put8(b, s.Flags);
    Put8(b, s.NoBreak);
    if (Version >= 100) {
      Put32(b, s.BorderWidth);
    } else {
      Put8(b, static_cast<std::uint8_t>(s.BorderWidth != 0 ? 1 : 0));
    }
    PutStr(b, s.Face);
    PutStr(b, s.Ruby);
    if (Version >= 100) {
      Put32(b, s.ShadowOffset);
      Put32(b, s.ShadowColor);
    }
  }
  // A GlyphCount of 0 or more replaces the real number of records, so a stream can announce more
  // or fewer than it holds.
  Put32(b, GlyphCount >= 0 ? GlyphCount : static_cast<std::int32_t>(m_glyphs.size()));
  for (const TBytes& g : m_glyphs) b.insert(b.end(), g.begin(), g.end());
  return b;
}

TWordStreamWriter TWordStreamWriter::FromDocument(const TZuWord& document, std::int32_t version) {
  TWordStreamWriter w;
  // Set before the glyphs are replayed, because Var picks its layout from it.
  w.Version = version;
  // Copying in list order keeps the indices that IndexOf returns below valid for the writer's own
  // list.
  for (std::int32_t i = 0; i < document.Styles.Count(); ++i) {
    const TDecorate& d = *document.Styles.Items(i);
    TWordStyle s;
    s.RefCount = d.RefCount;
    s.Color = d.Color;
    s.BorderColor = d.BorderColor;
    s.Size = d.Size;
    s.Flags = d.Flags;
    s.NoBreak = d.NoBreak;
    s.BorderWidth = d.BorderWidth;
    s.Face = d.Face;
    s.Ruby = d.Ruby;
    s.ShadowOffset = d.ShadowOffset;
    s.ShadowColor = d.ShadowColor;
    w.Styles.push_back(s);
  }
  for (std::int32_t i = 0; i < document.GetCount(); ++i) {
    const TWdGlyph& g = *document.GetGlyph(i);
    if (const auto* ch = dynamic_cast<const TWdChar*>(&g)) {
      w.Char(ch->Code, document.Styles.IndexOf(ch->Style), ch->Link, ch->Wait);
    } else if (const auto* var = dynamic_cast<const TWdOpeVar*>(&g)) {
      TBytes compiled;
      if (version < 102) {
        TMemoryStream stream;
        if (var->Compiled) {
          var->Compiled->SaveToStream(stream);
        } else {
          // The layout before 102 has no mark for a missing expression, so a newly made parser is
          // saved to fill its place.
          TOrviParser().SaveToStream(stream);
        }
        compiled.assign(stream.Memory(), stream.Memory() + stream.GetSize());
      }
      // The glyph's own kind is passed on, since Var's default would write 7 for a glyph of kind
      // 10.
      w.Var(document.Styles.IndexOf(var->Style), var->Expression, compiled, var->Wait, var->Link,
            g.GetKind());
    } else if (const auto* img = dynamic_cast<const TWdImg*>(&g)) {
      w.Img(img->Source, img->VerticalAlign, img->Link, img->Wait);
    } else if (const auto* ev = dynamic_cast<const TWdOpeEvent*>(&g)) {
      w.Event(ev->End != 0 ? "\x01" + ev->Name : ev->Name);
    } else if (const auto* ret = dynamic_cast<const TWdOpeReturn*>(&g)) {
      w.Return(ret->Clear);
    } else if (const auto* al = dynamic_cast<const TWdOpeAlign*>(&g)) {
      w.Align(al->Align);
    } else if (g.GetKind() == WK_INDENT) {
      w.Indent();
    } else if (g.GetKind() == WK_UNDENT) {
      w.Undent();
    }
  }
  return w;
}

std::vector<std::uint8_t> PlainMessage(const std::string& text, const std::string& var, bool hist) {
  TWordStreamWriter w;
  TWordStyle style;
  style.Size = 10;
  w.Style(style);
  // The empty compiled bytes are never used, as the writer stays at its default version 102 and
  // stores the text.
  if (!var.empty()) w.Var(0, var, {}, 0, {}, hist ? 10 : 7);
  for (char c : text) {
    if (c == '\n') {
      w.Return(0);
    } else {
      // The cast stops a char above 0x7F from being sign-extended: byte E9 becomes code 0x00E9,
      // not 0xFFE9. Each byte becomes a glyph of its own, so double-byte characters are not
      // joined.
      w.Char(static_cast<std::uint8_t>(c), 0);
    }
  }
  return w.Bytes();
}

std::vector<std::uint8_t> TextInsPage(const std::vector<std::vector<std::uint8_t>>& messages) {
  constexpr std::uint8_t kTextIns = 20, kComment = 27;
  TPageBuilder b;
  int seed = 1;
  for (const std::vector<std::uint8_t>& m : messages) {
    // Empty means no bytes at all; PlainMessage("") still yields a signature, one style and a zero
    // count, and so becomes a text command.
    if (m.empty()) {
      b.Commands.push_back(b.Sample(kComment, seed++));
      continue;
    }
    TPageCommand command = b.Sample(kTextIns, seed++);
    // Only the first field is replaced; the others stay as Sample filled them.
    command.Fields[0].Bytes = m;
    b.Commands.push_back(command);
  }
  return b.Bytes();
}

}  // namespace orvi::test
