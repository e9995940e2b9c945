#include "core/zuxmls.h"

#include <utility>

#include "core/digits.h"
#include "core/errors.h"
#include "core/jstrm.h"

namespace orvi {

namespace {

constexpr const char* kUnsupportedFile = "未対応のファイル形式です";
constexpr const char* kUnsupportedXml = "未対応のXML形式です";
constexpr const char* kUnsupportedCharset = "未対応の文字セットです";
constexpr const char* kMissingChildSuffix = ">がありません";

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>";

// A byte that may follow a lead byte in written text. Every delimiter of the format (" & / < = >
// ? and the line breaks) lies below 0x40, so none of them can ever be read as a trail byte.
constexpr bool IsTrailByte(unsigned char b) {
  return b >= 0x40 && b <= 0xFC;
}

void AppendReference(std::string& out, unsigned char b) {
  out += "&#";
  out += std::to_string(b);
  out += ';';
}

// Replaces every `from` by `to` in one left-to-right pass; replaced text is not searched again.
// A byte-wise search is right here: "&" is never a trail byte, and a lone lead byte that a
// reference produced must not hide the entity written after it.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(from, start)) != std::string_view::npos;) {
    out.append(text.substr(start, at - start));
    out.append(to);
    start = at + from.size();
  }
  out.append(text.substr(start));
  return out;
}

bool IsTrimmed(unsigned char b) {
  return b <= 0x20;
}

// A name without spaces and control bytes at either end (whole single-byte characters only: a
// trail byte is never cut off its lead byte). A tag name also loses leading "?"s: written back,
// "<?" would start a processing instruction.
std::string TrimName(std::string_view s, bool isTagName) {
  std::size_t first = 0;
  while (first < s.size()) {
    const auto b = static_cast<unsigned char>(s[first]);
    if (!IsTrimmed(b) && !(isTagName && b == '?')) break;
    ++first;  // never a lead byte, so always a whole character
  }
  s.remove_prefix(first);
  std::size_t end = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = CharByteLength(s, i);
    if (len == 2 || !IsTrimmed(static_cast<unsigned char>(s[i]))) end = i + len;
    i += len;
  }
  return std::string(s.substr(0, end));
}

std::string MissingChildMessage(std::string_view name) {
  std::string message = "<";
  message.append(name);
  message += kMissingChildSuffix;
  return message;
}

bool IsEmptyElement(const TZuXmlElement& e) {
  return e.AttrCount() == 0 && e.Text.empty() && e.ChildCount() == 0;
}

}  // namespace

// ---- Text conversions.

std::string XmlEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (IsLeadByte(b)) {
      if (i + 1 < text.size() && IsTrailByte(static_cast<unsigned char>(text[i + 1]))) {
        out.append(text.substr(i, 2));
        i += 2;
      } else {
        // A lone lead byte copied as it is would pair with the quote or "<" written after it.
        AppendReference(out, b);
        ++i;
      }
      continue;
    }
    switch (b) {
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        if (b >= 1 && b <= 31) {
          AppendReference(out, b);
        } else {
          out += static_cast<char>(b);
        }
        break;
    }
    ++i;
  }
  return out;
}

std::string XmlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The next single-byte ";" at or after `semi`'s search start; kept across references so that
  // a text of many "&#" without ";" is scanned once, not once per "&#".
  std::size_t semi = 0;
  bool semiFound = false;
  bool noMoreSemi = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = CharByteLength(text, i);
    if (len == 1 && text[i] == '&' && i + 1 < text.size() && text[i + 1] == '#' && !noMoreSemi) {
      const std::size_t from = i + 2;
      if (!semiFound || semi < from) {
        semiFound = false;
        for (std::size_t j = from; j < text.size(); j += CharByteLength(text, j)) {
          if (text[j] == ';' && CharByteLength(text, j) == 1) {
            semi = j;
            semiFound = true;
            break;
          }
        }
        noMoreSemi = !semiFound;
      }
      std::int32_t code = 0;
      if (semiFound && XmlTryStrToInt(text.substr(from, semi - from), code) && code >= 1 &&
          code <= 65535) {
        if (code >= 256) out += static_cast<char>(code / 256);
        out += static_cast<char>(code % 256);
        i = semi + 1;
        continue;
      }
    }
    out.append(text.substr(i, len));
    i += len;
  }
  out = ReplaceAll(out, "&gt;", ">");
  out = ReplaceAll(out, "&lt;", "<");
  out = ReplaceAll(out, "&quot;", "\"");
  return ReplaceAll(out, "&amp;", "&");
}

bool XmlTryStrToInt(std::string_view text, std::int32_t& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Hexadecimal spells up to all 32 bits; decimal up to the magnitude of the int32 minimum.
  const auto digits =
      ParseDigits(text.substr(i), hex ? 16 : 10, hex ? 0xFFFFFFFFu : std::uint64_t{1} << 31);
  if (!digits) return false;
  const std::uint64_t acc = *digits;
  if (hex) {
    // Hexadecimal spells the 32 bits; the sign negates them.
    std::uint32_t bits = static_cast<std::uint32_t>(acc);
    if (negative) bits = 0u - bits;
    value = static_cast<std::int32_t>(bits);
    return true;
  }
  if (!negative && acc > 2147483647u) return false;
  value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(acc))
                   : static_cast<std::int32_t>(acc);
  return true;
}

std::int32_t XmlStrToIntDef(std::string_view text, std::int32_t fallback) {
  std::int32_t value = 0;
  return XmlTryStrToInt(text, value) ? value : fallback;
}

void WriteXmlLine(TStream& stream, std::string_view text) {
  std::string line(text);
  line += "\r\n";
  stream.WriteBuffer(line.data(), static_cast<std::int64_t>(line.size()));
}

// ---- The tokenizer.

TZuXmlTag::TZuXmlTag(std::string data) : Data(std::move(data)) {
  Parse();
}

void TZuXmlTag::Parse() {
  const std::string_view d = Data;
  if (d.empty() || d[0] != '<') {
    m_kind = TZuXmlTagKind::tkText;
    return;
  }
  m_kind = d.size() > 1 && d[1] == '?' ? TZuXmlTagKind::tkProcessing : TZuXmlTagKind::tkTag;
  const bool endTag = d.size() > 1 && d[1] == '/';

  // The name. A double quote ends it too: written back, a quote in a name would open a quoted
  // run for the tokenizer and the tag would no longer end where it did.
  const std::size_t nameStart = endTag ? 2 : 1;
  std::size_t i = nameStart;
  while (i < d.size()) {
    const std::size_t len = CharByteLength(d, i);
    if (len == 1 && (d[i] == '/' || d[i] == '>' || d[i] == ' ' || d[i] == '"')) break;
    i += len;
  }
  Name = TrimName(d.substr(nameStart, i - nameStart), m_kind == TZuXmlTagKind::tkTag);

  if (i < d.size() && d[i] == ' ') {
    // The attributes, up to the byte before the last (the ">"). The quotes pair up exactly as
    // the tokenizer paired them: a quote outside a value opens a run that is skipped.
    const std::string_view a = d.substr(0, d.size() - 1);
    enum { kGap, kName, kEquals, kValue, kSkip } state = kGap;
    std::size_t start = 0;
    for (; i < a.size(); i += CharByteLength(a, i)) {
      const bool single = CharByteLength(a, i) == 1;
      const char c = a[i];
      switch (state) {
        case kGap:
          if (single && c == ' ') break;
          if (single && c == '"') {
            state = kSkip;
            break;
          }
          start = i;
          state = kName;
          [[fallthrough]];
        case kName:
          if (single && c == '=') {
            Attributes.push_back({TrimName(a.substr(start, i - start), false), std::string()});
            state = kEquals;
          } else if (single && c == '"') {
            state = kSkip;
          }
          break;
        case kEquals:
          if (single && c == '"') {
            start = i + 1;
            state = kValue;
          }
          break;
        case kValue:
          if (single && c == '"') {
            Attributes.back().Value = std::string(a.substr(start, i - start));
            state = kGap;
          }
          break;
        case kSkip:
          if (single && c == '"') state = kGap;
          break;
      }
    }
    if (state == kValue) Attributes.back().Value = std::string(a.substr(start));
  }

  if (m_kind == TZuXmlTagKind::tkTag) {
    m_closes = endTag;
    // An empty-element tag: the character before the last byte is a single-byte "/" (in
    // "<a\x81/>" the "/" is the trail of a double-byte character).
    for (std::size_t j = 0; !m_closes && d.size() >= 2 && j <= d.size() - 2;) {
      const std::size_t len = CharByteLength(d, j);
      if (j == d.size() - 2) m_closes = len == 1 && d[j] == '/';
      j += len;
    }
  }
}

void TZuXmlTags::Parse(std::string_view text) {
  m_items.clear();
  // Lines end at CR, LF or CR LF; a break at the very end starts no further line.
  auto lineEnd = [&](std::size_t from) {
    while (from < text.size() && text[from] != '\r' && text[from] != '\n') ++from;
    return from;
  };
  auto nextLine = [&](std::size_t end) {
    if (end < text.size() && text[end] == '\r') ++end;
    if (end < text.size() && text[end] == '\n') ++end;
    return end;
  };
  int lineCount = 0;
  for (std::size_t p = 0; p < text.size(); p = nextLine(lineEnd(p))) ++lineCount;

  int lineIndex = 0;
  for (std::size_t p = 0; p < text.size(); ++lineIndex) {
    if (OnProgress) OnProgress(*this, lineIndex, lineCount - 1);
    const std::size_t end = lineEnd(p);
    const std::string_view line = text.substr(p, end - p);
    p = nextLine(end);

    enum { kOutside, kInTag, kInQuote } state = kOutside;
    bool textOpen = false;
    std::size_t textStart = 0;
    std::size_t tagStart = 0;
    for (std::size_t i = 0; i < line.size();) {
      const std::size_t len = CharByteLength(line, i);
      const char c = len == 1 ? line[i] : '\0';
      switch (state) {
        case kOutside:
          if (c == '<') {
            if (textOpen && i > textStart) {
              m_items.emplace_back(std::string(line.substr(textStart, i - textStart)));
            }
            textOpen = false;
            tagStart = i;
            state = kInTag;
          }
          break;
        case kInTag:
          if (c == '"') {
            state = kInQuote;
          } else if (c == '>') {
            m_items.emplace_back(std::string(line.substr(tagStart, i + 1 - tagStart)));
            state = kOutside;
            textOpen = true;
            textStart = i + 1;
          }
          break;
        case kInQuote:
          if (c == '"') state = kInTag;
          break;
      }
      i += len;
    }
    if (textOpen) m_items.emplace_back(std::string(line.substr(textStart)));
  }
  if (OnProgress) OnProgress(*this, lineCount - 1, lineCount - 1);
}

// ---- The element tree.

TZuXmlElement::TZuXmlElement(TZuXml* document) : m_document(document) {}

TZuXmlElement::~TZuXmlElement() {
  Clear();
}

TZuXml::TZuXml() : TZuXmlElement(nullptr) {
  m_document = this;
}

bool TZuXmlElement::IsDocument() const {
  return m_document == static_cast<const TZuXmlElement*>(this);
}

void TZuXmlElement::Clear() {
  // Each element is freed only once its children have been moved to the list, so freeing never
  // recurses however deep the tree is.
  std::vector<std::unique_ptr<TZuXmlElement>> doomed;
  for (auto* list = &m_children;;) {
    while (!list->empty()) {
      doomed.push_back(std::move(list->back()));
      list->pop_back();
    }
    if (doomed.empty()) break;
    std::unique_ptr<TZuXmlElement> e = std::move(doomed.back());
    doomed.pop_back();
    list = &e->m_children;
    if (list->empty()) {
      e.reset();
      list = &m_children;  // empty: the loop goes on with the list
    } else {
      doomed.push_back(std::move(e));  // freed when met again, childless
    }
  }
  m_attributes.clear();
  Name.clear();
  Text.clear();
}

TZuXmlElement& TZuXmlElement::AddChild(std::string_view name) {
  auto child = std::make_unique<TZuXmlElement>(m_document);
  child->m_parent = this;
  child->Name = std::string(name);
  m_children.push_back(std::move(child));
  return *m_children.back();
}

TZuXmlElement& TZuXmlElement::AddChildText(std::string_view name, std::string_view text) {
  TZuXmlElement& child = AddChild(name);
  child.Text = std::string(text);
  return child;
}

int TZuXmlElement::AddAttr(std::string_view name, std::string_view value) {
  auto attr = std::make_unique<TZuXmlValue>();
  attr->Name = std::string(name);
  attr->Value = std::string(value);
  m_attributes.push_back(std::move(attr));
  return AttrCount() - 1;
}

int TZuXmlElement::AddAttrInt(std::string_view name, std::int32_t value) {
  return AddAttr(name, std::to_string(value));
}

int TZuXmlElement::AddAttrBool(std::string_view name, bool value) {
  return AddAttr(name, value ? "1" : "0");
}

std::string TZuXmlElement::GetAttrStr(std::string_view name, std::string_view fallback) const {
  for (const auto& a : m_attributes) {
    if (AnsiSameText(a->Name, name)) return a->Value;
  }
  return std::string(fallback);
}

std::int32_t TZuXmlElement::GetAttrInt(std::string_view name, std::int32_t fallback) const {
  for (const auto& a : m_attributes) {
    if (AnsiSameText(a->Name, name)) return XmlStrToIntDef(a->Value, fallback);
  }
  return fallback;
}

bool TZuXmlElement::GetAttrBool(std::string_view name, bool fallback) const {
  for (const auto& a : m_attributes) {
    if (AnsiSameText(a->Name, name)) return a->Value == "1";
  }
  return fallback;
}

int TZuXmlElement::IndexOfChild(std::string_view name) const {
  for (std::size_t i = 0; i < m_children.size(); ++i) {
    if (AnsiSameText(m_children[i]->Name, name)) return static_cast<int>(i);
  }
  return -1;
}

const TZuXmlElement* TZuXmlElement::FindChildOrRaise(std::string_view name) const {
  const int i = IndexOfChild(name);
  if (i >= 0) return m_children[static_cast<std::size_t>(i)].get();
  if (Strict) throw EOrviError(MissingChildMessage(name));
  return nullptr;
}

TZuXmlElement* TZuXmlElement::FindChild(std::string_view name) const {
  return const_cast<TZuXmlElement*>(FindChildOrRaise(name));
}

std::string TZuXmlElement::GetChildText(std::string_view name, std::string_view fallback) const {
  const TZuXmlElement* child = FindChildOrRaise(name);
  return child != nullptr ? child->Text : std::string(fallback);
}

std::int32_t TZuXmlElement::GetChildInt(std::string_view name, std::int32_t fallback) const {
  const TZuXmlElement* child = FindChildOrRaise(name);
  return child != nullptr ? XmlStrToIntDef(child->Text, fallback) : fallback;
}

bool TZuXmlElement::GetChildBool(std::string_view name, bool fallback) const {
  const TZuXmlElement* child = FindChildOrRaise(name);
  return child != nullptr ? child->Text == "1" : fallback;
}

TZuXmlElement* TZuXmlElement::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return m_children[static_cast<std::size_t>(index)].get();
}

TZuXmlValue* TZuXmlElement::GetAttr(int index) const {
  if (index < 0 || index >= AttrCount()) return nullptr;
  return m_attributes[static_cast<std::size_t>(index)].get();
}

int TZuXmlElement::Depth() const {
  int depth = 0;
  for (const TZuXmlElement* p = m_parent; p != nullptr; p = p->m_parent) ++depth;
  return depth;
}

bool TZuXmlElement::NameIs(std::string_view name) const {
  return AnsiSameText(Name, name);
}

void TZuXmlElement::SaveToStream(TStream& stream) const {
  if (IsDocument()) WriteXmlLine(stream, kDeclaration);

  // Written without recursion: a tree built in memory may be of any depth.
  struct TFrame {
    const TZuXmlElement* element;
    std::size_t indent;
    std::size_t next;
  };
  std::vector<TFrame> open;
  std::string line;
  // Writes the element's opening line, or the whole of it; true when its children follow.
  auto writeStart = [&](const TZuXmlElement& e, std::size_t indent, const TZuXmlElement* parent) {
    if (IsEmptyElement(e)) return false;
    line.assign(indent, ' ');
    line += '<';
    line += e.Name;
    for (const auto& a : e.m_attributes) {
      line += ' ';
      line += a->Name;
      line += "=\"";
      line += XmlEncode(a->Value);
      line += '"';
    }
    const bool hasChildren = !e.m_children.empty();
    if (hasChildren || !e.Text.empty()) {
      line += '>';
      line += XmlEncode(e.Text);
    } else if (parent != nullptr && AnsiSameText(parent->Name, e.Name)) {
      // An empty-element tag of the parent's name would end the parent when read back.
      line += "></";
      line += e.Name;
      line += '>';
    } else {
      line += " />";
    }
    if (!hasChildren && !e.Text.empty()) {
      line += "</";
      line += e.Name;
      line += '>';
    }
    WriteXmlLine(stream, line);
    return hasChildren;
  };

  const std::size_t baseIndent = 2 * static_cast<std::size_t>(Depth());
  if (writeStart(*this, baseIndent, nullptr)) open.push_back({this, baseIndent, 0});
  while (!open.empty()) {
    TFrame& f = open.back();
    const TZuXmlElement& e = *f.element;
    if (f.next < e.m_children.size()) {
      const std::size_t index = f.next++;
      if (open.size() == 1 && OnProgress) {
        OnProgress(*this, static_cast<int>(index), static_cast<int>(e.m_children.size()) - 1);
      }
      const TZuXmlElement& child = *e.m_children[index];
      const std::size_t childIndent = f.indent + 2;
      if (writeStart(child, childIndent, &e)) open.push_back({&child, childIndent, 0});
      continue;
    }
    line.assign(f.indent, ' ');
    line += "</";
    line += e.Name;
    line += '>';
    WriteXmlLine(stream, line);
    open.pop_back();
  }
}

void TZuXmlElement::LoadFromStream(TStream& stream) {
  Clear();
  const std::int64_t size = stream.GetSize() - stream.GetPosition();
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (!text.empty()) stream.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));

  TZuXmlTags tags;
  if (OnProgress) {
    tags.OnProgress = [this](TZuXmlTags&, int index, int total) {
      OnProgress(*this, index, total);
    };
  }
  tags.Parse(text);

  int first = 0;
  if (IsDocument()) {
    if (tags.Count() == 0 || tags[0].Kind() != TZuXmlTagKind::tkProcessing) {
      throw EOrviError(kUnsupportedFile);
    }
    const std::string* version = nullptr;
    const std::string* encoding = nullptr;
    for (const TZuXmlTagValue& a : tags[0].Attributes) {
      if (version == nullptr && AnsiSameText(a.Name, "version")) version = &a.Value;
      if (encoding == nullptr && AnsiSameText(a.Name, "encoding")) encoding = &a.Value;
    }
    if (version == nullptr || encoding == nullptr) throw EOrviError(kUnsupportedFile);
    if (*version != "1.0") throw EOrviError(kUnsupportedXml);
    const std::string lower = AnsiLowerCase(*encoding);
    if (lower != "shift_jis" && lower != "shift-jis") throw EOrviError(kUnsupportedCharset);
    first = 1;
  }
  ReadTokens(tags, first);
}

void TZuXmlElement::ReadTokens(const TZuXmlTags& tags, int first) {
  auto take = [](TZuXmlElement& e, const TZuXmlTag& tag) {
    e.Name = tag.Name;
    for (const TZuXmlTagValue& a : tag.Attributes) e.AddAttr(a.Name, XmlDecode(a.Value));
  };
  // The elements whose end tag has not come yet; the reader nests without recursion, and a
  // nesting deeper than any real file raises instead of growing without bound.
  std::vector<TZuXmlElement*> open;
  bool started = false;
  const int count = tags.Count();
  for (int i = first; i < count; ++i) {
    if (OnProgress) OnProgress(*this, i, count - 1);
    const TZuXmlTag& tag = tags[i];
    const bool isTag = tag.Kind() == TZuXmlTagKind::tkTag;
    if (!started) {
      // Everything before the first tag is skipped.
      if (!isTag) continue;
      started = true;
      take(*this, tag);
      if (tag.Closes()) return;
      open.push_back(this);
      continue;
    }
    TZuXmlElement& current = *open.back();
    if (!isTag) {
      current.Text += XmlDecode(tag.Data);
      continue;
    }
    if (tag.Closes() && AnsiSameText(tag.Name, current.Name)) {
      open.pop_back();
      if (open.empty()) return;
      continue;
    }
    TZuXmlElement& child = current.AddChild(std::string_view());
    take(child, tag);
    if (!tag.Closes()) {
      if (open.size() >= static_cast<std::size_t>(kMaxXmlDepth)) {
        Clear();
        throw EOrviError(kDamagedData);
      }
      open.push_back(&child);
    }
  }
}

}  // namespace orvi
