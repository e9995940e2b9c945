#pragma once

// The small XML reader and writer of the layered image headers and the preview-menu layouts: a
// line-oriented subset in Shift-JIS. Elements have attributes, text and children; the entities
// are the four named ones and the decimal references the writer produces; a document starts with
// a declaration that names version 1.0 and Shift-JIS. A tag must lie on one line, text before the
// first tag of a line is not read, and there are no comments, CDATA sections or namespaces.
//
// All names and values are Shift-JIS bytes. Every scan steps over double-byte characters, so a
// delimiter is only ever matched as a single-byte character.
//
// Malformed input raises nothing beyond the declaration errors: stray tokens become text, an end
// tag with a foreign name becomes a child of that name. Nesting deeper than kMaxXmlDepth raises
// "damaged data" instead of exhausting the stack.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/streams.h"

namespace orvi {

class TZuXml;

// The deepest nesting a reader accepts: the top element and 255 levels below it. Real headers
// nest a handful of levels.
constexpr int kMaxXmlDepth = 256;

// ---- Text conversions.

// Escapes text for an attribute value or element text: the four characters & " < > become
// "&amp;" "&quot;" "&lt;" "&gt;", bytes 1..31 become "&#N;", a double-byte character and every
// other byte (0 included) are copied. A lead byte without a trail byte (0x40..0xFC) behind it is
// written as "&#N;" too, so that it cannot swallow the delimiter written after it.
std::string XmlEncode(std::string_view text);

// Undoes XmlEncode. First every "&#" (as single-byte characters) followed by text up to the next
// ";" that reads as an integer (XmlTryStrToInt) in 1..65535 becomes that character: one byte below
// 256, else the two bytes n div 256, n mod 256 (a Shift-JIS code, not a Unicode code point);
// other forms stay. Then "&gt;", "&lt;", "&quot;" and last "&amp;" (exact case) are replaced, in
// that order, each in one pass, so "&amp;lt;" gives "&lt;".
std::string XmlDecode(std::string_view text);

// The integer a text spells: optional leading spaces, an optional sign, then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X" (at most 32 bits of value, taken as
// two's complement, so "$FFFFFFFF" is -1). Nothing may follow. Decimal values outside int32 are
// refused.
bool XmlTryStrToInt(std::string_view text, std::int32_t& value);
std::int32_t XmlStrToIntDef(std::string_view text, std::int32_t fallback);

// Writes the text and CR LF.
void WriteXmlLine(TStream& stream, std::string_view text);

// ---- The tokenizer.

struct TZuXmlTagValue {
  std::string Name;
  std::string Value;  // raw: entities are not decoded
};

enum class TZuXmlTagKind : std::uint8_t {
  tkProcessing = 0,  // "<?...>"
  tkTag = 1,         // any other "<...>"
  tkText = 2,        // text between tags
};

// One token: a tag, a processing instruction or a run of text.
class TZuXmlTag {
 public:
  // Splits `data` (the raw token) into kind, name and attributes.
  explicit TZuXmlTag(std::string data);

  TZuXmlTagKind Kind() const { return m_kind; }
  // True for an end tag ("</...>") and an empty-element tag ("<... />"): the element it names
  // ends here. Always false for text and processing instructions.
  bool Closes() const { return m_closes; }

  std::string Data;  // the raw bytes of the token
  // For tags and processing instructions: the name, from the byte after "<" (after "</") to the
  // first single-byte "/", ">", space or double quote, without spaces and control bytes at either
  // end, and, for a tag, without a leading "?". Empty for text.
  std::string Name;
  // When a space follows the name: the name="value" pairs, in order. A name ends at "=" (which
  // adds the attribute with an empty value); the value runs between the next two double quotes.
  // A double quote before the "=" of a name drops that name and skips the quoted run.
  std::vector<TZuXmlTagValue> Attributes;

 private:
  void Parse();
  TZuXmlTagKind m_kind = TZuXmlTagKind::tkText;
  bool m_closes = false;
};

// The tokens of a whole text, in order.
class TZuXmlTags {
 public:
  // Called with (this, line index, line count - 1) before each line and once more with
  // (this, line count - 1, line count - 1) at the end.
  using TProgress = std::function<void(TZuXmlTags& sender, int index, int total)>;

  // Replaces the tokens with those of `text`. The text is split into lines at CR, LF or CR LF.
  // On each line a "<" outside a tag starts a tag, which a ">" outside double quotes ends; the
  // text after a tag runs to the next "<" or the end of the line (a text token; an empty one only
  // at the end of the line). Bytes before the first "<" of a line belong to no token; a tag that
  // does not end on its line is dropped.
  void Parse(std::string_view text);
  void Clear() { m_items.clear(); }

  int Count() const { return static_cast<int>(m_items.size()); }
  // index in 0 .. Count() - 1.
  const TZuXmlTag& operator[](int index) const { return m_items[static_cast<std::size_t>(index)]; }

  TProgress OnProgress;

 private:
  std::vector<TZuXmlTag> m_items;
};

// ---- The element tree.

// One attribute of an element, its value decoded.
class TZuXmlValue {
 public:
  std::string Name;
  std::string Value;
};

class TZuXmlElement {
 public:
  // Called by the element that is read or written (not by its descendants) with (this, index,
  // last index): before each of its children when writing, before each token when reading
  // (first for each line of the text, then for each token).
  using TProgress = std::function<void(const TZuXmlElement& sender, int index, int total)>;

  explicit TZuXmlElement(TZuXml* document = nullptr);
  TZuXmlElement(const TZuXmlElement&) = delete;
  TZuXmlElement& operator=(const TZuXmlElement&) = delete;
  virtual ~TZuXmlElement();

  // Frees the children (the last first) and the attributes, and empties Name and Text. Strict
  // and OnProgress stay. Never recurses, so a tree of any depth can be freed.
  void Clear();

  // A new last child; its Document is this element's, its Parent this element.
  TZuXmlElement& AddChild(std::string_view name);
  TZuXmlElement& AddChildText(std::string_view name, std::string_view text);

  // Append an attribute (names are not checked for repeats) and return its index.
  int AddAttr(std::string_view name, std::string_view value);
  int AddAttrInt(std::string_view name, std::int32_t value);  // decimal
  int AddAttrBool(std::string_view name, bool value);         // "1" or "0"

  // The first attribute of that name (case-insensitive): its value; its value as an integer
  // (the fallback when it is no integer); true exactly when it is "1". The fallback without one.
  std::string GetAttrStr(std::string_view name, std::string_view fallback) const;
  std::int32_t GetAttrInt(std::string_view name, std::int32_t fallback) const;
  bool GetAttrBool(std::string_view name, bool fallback) const;

  // The first child of that name (case-insensitive), -1 or nullptr without one. FindChild raises
  // "<%s>がありません" instead when Strict is set.
  int IndexOfChild(std::string_view name) const;
  TZuXmlElement* FindChild(std::string_view name) const;

  // The Text of the first child of that name, as text, as an integer (the fallback when it is no
  // integer) or as a flag (true exactly for "1"). A missing child gives the fallback, or raises
  // "<%s>がありません" (the name) when Strict is set.
  std::string GetChildText(std::string_view name, std::string_view fallback) const;
  std::int32_t GetChildInt(std::string_view name, std::int32_t fallback) const;
  bool GetChildBool(std::string_view name, bool fallback) const;

  int ChildCount() const { return static_cast<int>(m_children.size()); }
  TZuXmlElement* GetChild(int index) const;  // nullptr outside 0 .. ChildCount() - 1
  int AttrCount() const { return static_cast<int>(m_attributes.size()); }
  TZuXmlValue* GetAttr(int index) const;  // nullptr outside 0 .. AttrCount() - 1
  int Depth() const;                      // the number of ancestors
  bool NameIs(std::string_view name) const;

  const std::vector<std::unique_ptr<TZuXmlElement>>& Children() const { return m_children; }
  const std::vector<std::unique_ptr<TZuXmlValue>>& Attributes() const { return m_attributes; }
  TZuXml* Document() const { return m_document; }  // not owned; nullptr for a free tree
  TZuXmlElement* Parent() const { return m_parent; }

  // Writes the element at its position: a document first writes its declaration. An element
  // with no attributes, no text and no children writes nothing; an element with attributes only
  // is an empty-element tag; the indent is two spaces per ancestor; each line ends in CR LF.
  void SaveToStream(TStream& stream) const;
  // Clears the element and reads it from the stream's position to its end. A document checks
  // its declaration first and raises "未対応のファイル形式です", "未対応のXML形式です" or
  // "未対応の文字セットです"; nesting deeper than kMaxXmlDepth raises "damaged data".
  void LoadFromStream(TStream& stream);

  std::string Name;
  std::string Text;  // decoded; all text runs of the element joined
  bool Strict = false;
  TProgress OnProgress;

 private:
  bool IsDocument() const;
  const TZuXmlElement* FindChildOrRaise(std::string_view name) const;
  void ReadTokens(const TZuXmlTags& tags, int first);

  std::vector<std::unique_ptr<TZuXmlElement>> m_children;
  TZuXml* m_document = nullptr;
  std::vector<std::unique_ptr<TZuXmlValue>> m_attributes;
  TZuXmlElement* m_parent = nullptr;

  friend class TZuXml;
};

// A document: its own name, attributes, text and children are those of the top element. Writing
// adds the declaration line, reading checks it. Its Document is itself.
class TZuXml : public TZuXmlElement {
 public:
  TZuXml();
};

}  // namespace orvi
