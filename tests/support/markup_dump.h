#pragma once

// A document's glyphs written out one token a glyph, for comparing what markup builds: a
// printable ASCII character as itself, a space as "sp", any other code as "#XXXX"; the control
// glyphs by name; then, in brackets, every value that differs from what plain text gets
// (style values, link, wait), so that a row of expectations shows only what its tags changed.

#include <cstdio>
#include <string>

#include "text/zuwords/zuword.h"

namespace orvi::test {

// Control bytes as ^X, the rest as they are.
inline std::string Visible(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20) {
      out += '^';
      out += static_cast<char>('@' + c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

inline std::string Hex(std::int64_t v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llX", width, static_cast<unsigned long long>(v));
  return buf;
}

// The values of a glyph that has a style (a character, a variable, a history-only glyph).
inline void DumpStyled(std::string& fields, const TDecorate& s, const std::string& link,
                       std::int32_t wait, std::int32_t plainWait) {
  auto add = [&](const std::string& f) { fields += (fields.empty() ? "" : ",") + f; };
  auto color = [](std::int32_t c) { return c < 0 ? std::to_string(c) : Hex(c, 6); };
  if (s.Size != 0) add("size=" + std::to_string(s.Size));
  if (s.Color != -1) add("color=" + color(s.Color));
  if (s.BorderColor != -1) add("bcolor=" + color(s.BorderColor));
  if (s.ShadowColor != -1) add("scolor=" + color(s.ShadowColor));
  if (!s.Face.empty()) add("face=" + Visible(s.Face));
  if (s.Flags != 0) add("flags=" + std::to_string(s.Flags));
  if (s.NoBreak != 0) add("nobr=" + std::to_string(s.NoBreak));
  if (!s.Ruby.empty()) add("ruby=" + Visible(s.Ruby));
  if (!link.empty()) add("link=" + Visible(link));
  if (wait != plainWait) add("wait=" + std::to_string(wait));
  if (s.BorderWidth != -1) add("border=" + std::to_string(s.BorderWidth));
  if (s.ShadowOffset != -1) add("shadow=" + std::to_string(s.ShadowOffset));
}

inline std::string DumpGlyph(const TWdGlyph& g, std::int32_t plainWait) {
  std::string head;
  std::string fields;
  if (const auto* ch = dynamic_cast<const TWdChar*>(&g)) {
    if (ch->Code == ' ') {
      head = "sp";
    } else if (ch->Code > 0x20 && ch->Code < 0x7F) {
      head = std::string(1, static_cast<char>(ch->Code));
    } else {
      head = "#" + Hex(ch->Code, ch->Code > 0xFF ? 4 : 2);
    }
    DumpStyled(fields, *ch->Style, ch->Link, ch->Wait, plainWait);
  } else if (const auto* var = dynamic_cast<const TWdOpeVar*>(&g)) {
    head =
        std::string(g.GetKind() == WK_HISTCHAR ? "HIST(" : "VAR(") + Visible(var->Expression) + ")";
    DumpStyled(fields, *var->Style, var->Link, var->Wait, plainWait);
  } else if (const auto* img = dynamic_cast<const TWdImg*>(&g)) {
    head = "IMG(" + Visible(img->Source) + "," + std::to_string(img->VerticalAlign) + ")";
    if (!img->Link.empty()) fields = "link=" + Visible(img->Link);
    if (img->Wait != plainWait) {
      fields += (fields.empty() ? "" : ",") + std::string("wait=") + std::to_string(img->Wait);
    }
  } else if (const auto* ev = dynamic_cast<const TWdOpeEvent*>(&g)) {
    head = "EVENT(" + Visible(ev->Name) + "," + std::to_string(ev->End) + ")";
  } else if (const auto* ret = dynamic_cast<const TWdOpeReturn*>(&g)) {
    head = ret->Clear != 0 ? "BR(clear)" : "BR";
  } else if (const auto* al = dynamic_cast<const TWdOpeAlign*>(&g)) {
    head = "ALIGN(" + std::to_string(al->Align) + ")";
  } else if (g.GetKind() == WK_INDENT) {
    head = "INDENT";
  } else if (g.GetKind() == WK_UNDENT) {
    head = "UNDENT";
  } else {
    head = "?" + std::to_string(g.GetKind());
  }
  return fields.empty() ? head : head + "[" + fields + "]";
}

inline std::string DumpGlyphs(const TZuWord& doc, std::int32_t plainWait) {
  std::string out;
  for (std::int32_t i = 0; i < doc.GetCount(); ++i) {
    if (i > 0) out += ' ';
    out += DumpGlyph(*doc.GetGlyph(i), plainWait);
  }
  return out;
}

}  // namespace orvi::test
