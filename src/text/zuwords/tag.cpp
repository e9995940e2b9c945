#include "text/zuwords/tag.h"

#include "core/jstrm.h"
#include "core/sysutils.h"
#include "text/zuwords/glyphs.h"

namespace orvi {

namespace {

// The byte offset of the first `c` that starts a character at or after `from`, or npos. Only
// the single-byte characters space, "=" and the quotes are looked for, but a trail byte is
// never taken for one.
std::size_t FindChar(std::string_view s, char c, std::size_t from) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (i >= from && s[i] == c) return i;
    i += CharByteLength(s, i);
  }
  return std::string_view::npos;
}

// The first of the two that occurs, or npos.
std::size_t FindEither(std::string_view s, char a, char b) {
  for (std::size_t i = 0; i < s.size(); i += CharByteLength(s, i)) {
    if (s[i] == a || s[i] == b) return i;
  }
  return std::string_view::npos;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Takes the bytes before `end` (npos: all of them) off the front of `body`.
std::string TakeFront(std::string& body, std::size_t end) {
  std::string taken = body.substr(0, end);
  body.erase(0, end == std::string::npos ? body.size() : end);
  return taken;
}

}  // namespace

std::string SplitAttribute(std::string& body) {
  std::size_t first = 0;
  while (first < body.size() && static_cast<unsigned char>(body[first]) <= ' ') ++first;
  std::size_t last = body.size();
  while (last > first && static_cast<unsigned char>(body[last - 1]) <= ' ') --last;
  body = body.substr(first, last - first);
  if (body.empty()) return {};

  std::string name = TakeFront(body, FindEither(body, ' ', '='));
  if (body == "=") {
    // A body ending in a bare "=" would otherwise give the empty name for ever: the "=" goes,
    // and the attribute is kept with an empty value.
    body.clear();
    return name + '\r';
  }
  if (body.size() <= 1 || body[0] == ' ') return name;

  body.erase(0, 1);
  std::string value;
  const char quote = body.empty() ? '\0' : body[0];
  if (quote == '"' || quote == '\'') {
    body.erase(0, 1);
    const std::size_t close = FindChar(body, quote, 0);
    if (close != std::string::npos) {
      value = TakeFront(body, close);
      body.erase(0, 1);
    } else {
      value = TakeFront(body, FindChar(body, ' ', 0));
    }
  } else {
    value = TakeFront(body, FindChar(body, ' ', 0));
  }
  return name + '\r' + value;
}

void TTag::Parse(std::string_view token) {
  Lines.clear();
  if (token.size() <= 1 || token.front() != '<' || token.back() != '>' ||
      StartsWith(token, "<!--") || StartsWith(token, "<SCRIPT") || StartsWith(token, "<STYLE")) {
    Lines.emplace_back(token);
    return;
  }
  std::string body(token.substr(1, token.size() - 2));
  Lines.push_back("<" + SplitAttribute(body) + ">");
  while (!body.empty()) {
    std::string item = SplitAttribute(body);
    if (!item.empty()) Lines.push_back(std::move(item));
  }
}

std::uint8_t TTag::GetKind() const {
  if (Lines.empty()) return MK_TEXT;
  const std::string& text = Lines.front();
  if (text.size() <= 2 || text.front() != '<' || text.back() != '>') return MK_TEXT;
  const std::string_view name = std::string_view(text).substr(1, text.size() - 2);
  for (int i = 0; i < kMarkupTagCount; ++i) {
    if (AnsiSameText(name, MarkupTagTable[i])) return static_cast<std::uint8_t>(MK_A + i);
  }
  return MK_OTHER;
}

std::pair<std::string, std::string> TTag::GetAttr(std::int32_t i) const {
  if (i < 0 || i >= AttrCount()) return {};
  const std::string& line = Lines[static_cast<std::size_t>(i) + 1];
  const std::size_t cr = line.find('\r');
  if (cr == std::string::npos) return {line, {}};
  return {line.substr(0, cr), line.substr(cr + 1)};
}

std::int32_t TTag::IndexOfAttr(std::string_view name) const {
  for (std::int32_t i = 0; i < AttrCount(); ++i) {
    const std::string& line = Lines[static_cast<std::size_t>(i) + 1];
    if (AnsiSameText(std::string_view(line).substr(0, line.find('\r')), name)) return i;
  }
  return -1;
}

std::string TTag::GetValue(std::string_view name, std::string_view fallback) const {
  const std::int32_t i = IndexOfAttr(name);
  if (i < 0) return std::string(fallback);
  return GetAttr(i).second;
}

std::int32_t TTag::GetColor(std::string_view name, std::int32_t fallback) const {
  const std::string value = GetValue(name, "");
  if (value.empty() || value[0] != '#') return fallback;
  // Hexadecimal digits only: a sign, a space or a second prefix after "#" is a failure, and a
  // failure can never read as -1 among six digits.
  const std::int32_t rgb = StrToIntDef("$" + value.substr(1, 6), -1);
  if (rgb < 0) return fallback;
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

std::uint8_t TTag::GetAlign(std::uint8_t allowed, std::uint8_t fallback) const {
  const std::string value = GetValue("ALIGN", "");
  if (value.empty()) return fallback;
  for (std::uint8_t a = AL_NONE; a <= AL_BOTTOM; ++a) {
    if ((allowed & (1u << a)) != 0 && AnsiSameText(value, AlignNameTable[a])) return a;
  }
  return fallback;
}

}  // namespace orvi
