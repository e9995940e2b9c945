// Cutting message markup into tokens: text runs, and tags with their attributes, one token each.

#include <string>
#include <string_view>
#include <vector>

#include "core/jstrm.h"
#include "text/zuwords/zuword.h"

namespace orvi {

namespace {

constexpr std::string_view kBlockOpeners[] = {"<!--", "<SCRIPT", "<STYLE"};
constexpr std::string_view kBlockClosers[] = {"-->", "</SCRIPT>", "</STYLE>"};
// The bytes a backslash makes literal.
constexpr std::string_view kEscapable = "\"%<>\\{}";

bool StartsText(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && AnsiSameText(s.substr(0, prefix.size()), prefix);
}

// The marker of `markers` that the text at `i` starts with, in any letter case; empty for none.
template <std::size_t N>
std::string_view MatchMarker(std::string_view text, std::size_t i,
                             const std::string_view (&markers)[N]) {
  for (std::string_view m : markers) {
    if (StartsText(text.substr(i), m)) return m;
  }
  return {};
}

class TTokenizer {
 public:
  explicit TTokenizer(std::vector<std::string>& out) : m_out(out) {}

  void Run(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size()) i = Step(t, i);
    if (!m_token.empty()) Emit();
  }

 private:
  std::vector<std::string>& m_out;
  std::string m_token;
  int m_angleDepth = 0;
  int m_blockDepth = 0;
  bool m_quote = false;
  bool m_pre = false;
  bool m_textArea = false;

  void Emit() {
    m_out.push_back(std::move(m_token));
    m_token.clear();
  }

  // Takes the rule that applies at byte i; answers the index past what it consumed. A
  // double-byte character is one unit: its trail byte is never a backslash, bracket or quote.
  std::size_t Step(std::string_view t, std::size_t i) {
    const std::size_t len = CharByteLength(t, i);
    const char b = t[i];
    if (m_quote) {
      if (len == 2) {
        m_token.append(t.substr(i, 2));
      } else {
        if (b != '\r' && b != '\n' && b != '\t') m_token += b;
        if (b == '"') m_quote = false;
      }
      return i + len;
    }
    if (len == 1) {
      if (std::string_view m = MatchMarker(t, i, kBlockOpeners); !m.empty()) {
        if (m_blockDepth == 0 && !m_token.empty()) Emit();
        m_token += m;
        ++m_blockDepth;
        return i + m.size();
      }
      if (std::string_view m = MatchMarker(t, i, kBlockClosers); !m.empty()) {
        if (m_blockDepth > 0) --m_blockDepth;
        m_token += m;
        if (m_blockDepth == 0) Emit();
        return i + m.size();
      }
    }
    if (m_blockDepth > 0) {
      m_token.append(t.substr(i, len));
      if (len == 1 && b == '\r') m_token += '\n';
      return i + len;
    }
    if (len == 2) {
      m_token.append(t.substr(i, 2));
      return i + 2;
    }
    switch (b) {
      case '<':
        if (m_angleDepth == 0 && !m_token.empty()) Emit();
        m_token += '<';
        ++m_angleDepth;
        return i + 1;
      case '>':
        if (m_angleDepth == 0) break;
        // Inner brackets of a nested tag are dropped; the outermost one closes the token.
        if (--m_angleDepth > 0) return i + 1;
        m_token += '>';
        return AfterTag(t, i + 1);
      case '\\':
        if (i + 1 == t.size()) break;
        if (const char next = t[i + 1]; kEscapable.find(next) != std::string_view::npos) {
          m_token += next;
          // An escaped bracket never joins a tag.
          if (next == '<' || next == '>') Emit();
          return i + 2;
        }
        return i + 1;
      case '\r':
        if (m_angleDepth == 0 && (m_pre || m_textArea)) {
          if (!m_token.empty()) Emit();
          if (m_pre) m_out.emplace_back("<BR>");
        } else if (!m_token.empty() && (i == 0 || t[i - 1] != ' ')) {
          m_token += ' ';
        }
        return i + 1;
      case ' ':
        if (m_token.empty() || m_token.back() != ' ' || m_pre || m_textArea) m_token += ' ';
        return i + 1;
      case '\t':
        if (m_pre || m_textArea) m_token.append(8, ' ');
        return i + 1;
      case '"':
        m_quote = true;
        m_token += '"';
        return i + 1;
      default:
        break;
    }
    m_token += b;
    return i + 1;
  }

  // Emits the tag just closed; the preformatted blocks start and end here. Answers where the
  // walk goes on.
  std::size_t AfterTag(std::string_view t, std::size_t next) {
    const std::string tag = m_token;
    Emit();
    bool opened = false;
    bool closed = false;
    if (!m_textArea && StartsText(tag, "<PRE")) {
      m_pre = opened = true;
    } else if (!m_textArea && StartsText(tag, "</PRE")) {
      m_pre = false;
      closed = true;
    } else if (!m_pre && StartsText(tag, "<TEXTAREA")) {
      m_textArea = opened = true;
    } else if (!m_pre && StartsText(tag, "</TEXTAREA")) {
      m_textArea = false;
      closed = true;
    }
    // The line break that ends the opening tag's line is not part of the block, nor is the
    // break before the closing tag.
    if (opened && next < t.size() && t[next] == '\r') ++next;
    if (closed && m_out.size() >= 2 && m_out[m_out.size() - 2] == "<BR>") {
      m_out.erase(m_out.end() - 2);
    }
    return next;
  }
};

}  // namespace

void TZuWord::Tokenize(std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) text += '\r';
    text += lines[k];
  }
  lines.clear();
  TTokenizer(lines).Run(text);
}

}  // namespace orvi
