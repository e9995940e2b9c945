/*
 * Handles Shift-JIS text by stepping whole characters of one or two bytes, because a trail byte
 * can have the value of an ASCII letter or of a "\". The Ansi routines fold the case of ASCII
 * letters only, the Script routines also that of full-width Latin, Greek and Cyrillic ones. The J
 * routines count characters from 1 and find byte offsets by walking from the start of the text, so
 * their cost grows with its length.
 */
#include "core/jstrm.h"

#include "core/errors.h"

namespace orvi {

std::vector<std::uint16_t> CharCodes(std::string_view s) {
  std::vector<std::uint16_t> codes;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = CharByteLength(s, i);
    const auto lead = static_cast<unsigned char>(s[i]);
    // The bytes 0x83 0x41 0x41 give the two codes 0x8341 and 0x41. A lead byte at the very end has
    // length 1 and gives its own value.
    codes.push_back(
        n == 2 ? static_cast<std::uint16_t>(lead << 8 | static_cast<unsigned char>(s[i + 1]))
               : lead);
    i += n;
  }
  return codes;
}
namespace {

template <unsigned char (*Map)(unsigned char)>
std::string MapCase(std::string_view s) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t n = CharByteLength(out, i);
    // Only single bytes are mapped: lowering the trail byte of 0x8341 would make it 0x8361,
    // another character.
    if (n == 1) out[i] = static_cast<char>(Map(static_cast<unsigned char>(out[i])));
    i += n;
  }
  return out;
}

}  // namespace

std::string AnsiLowerCase(std::string_view s) {
  return MapCase<LowerAsciiByte>(s);
}

std::string ScriptLowerCase(std::string_view s) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t n = CharByteLength(out, i);
    const auto b = static_cast<unsigned char>(out[i]);
    if (n == 1) {
      out[i] = static_cast<char>(LowerAsciiByte(b));
    } else {
      const auto t = static_cast<unsigned char>(out[i + 1]);
      // The tests look at `t`, not at `lower`, so no byte is shifted twice. Full-width A, 0x8260,
      // becomes 0x8281.
      unsigned lower = t;
      if (b == 0x82 && t >= 0x60 && t <= 0x79) lower = t + 0x21;  // full-width A..Z
      if (b == 0x83 && t >= 0x9F && t <= 0xB6) lower = t + 0x20;  // Greek capitals
      if (b == 0x84 && t >= 0x40 && t <= 0x60) {                  // Cyrillic capitals
        // 0x844E becomes 0x847E, but 0x844F would land on 0x7F and so becomes 0x8480.
        lower = 0x70 + (t - 0x40);
        if (lower >= 0x7F) ++lower;  // the small letters skip the trail byte 0x7F
      }
      out[i + 1] = static_cast<char>(lower);
    }
    i += n;
  }
  return out;
}

std::string ScriptUpperCase(std::string_view s) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t n = CharByteLength(out, i);
    const auto b = static_cast<unsigned char>(out[i]);
    if (n == 1) {
      out[i] = static_cast<char>(UpperAsciiByte(b));
    } else {
      const auto t = static_cast<unsigned char>(out[i + 1]);
      unsigned upper = t;
      if (b == 0x82 && t >= 0x81 && t <= 0x9A) upper = t - 0x21;  // full-width a..z
      if (b == 0x83 && t >= 0xBF && t <= 0xD6) upper = t - 0x20;  // Greek small letters
      // Undoes the gap at 0x7F: 0x7E gives 0x4E and 0x80 gives 0x4F.
      if (b == 0x84 && t >= 0x70 && t <= 0x91 && t != 0x7F)       // Cyrillic small letters
        upper = t < 0x7F ? t - 0x30 : t - 0x31;
      out[i + 1] = static_cast<char>(upper);
    }
    i += n;
  }
  return out;
}

bool ScriptSameText(std::string_view a, std::string_view b) {
  // The folding keeps every character's byte length, so texts of different lengths differ.
  return a.size() == b.size() && ScriptLowerCase(a) == ScriptLowerCase(b);
}

std::string AnsiUpperCase(std::string_view s) {
  return MapCase<UpperAsciiByte>(s);
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  // Both texts are walked in step; a character boundary differs between them only after a byte
  // that differs, and the first differing byte decides.
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  bool trail =
      false;  // the byte at i is a trail byte (in both texts, as all bytes before are equal)
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (!trail) {
      x = LowerAsciiByte(x);
      y = LowerAsciiByte(y);
    }
    if (x != y) return x < y ? -1 : 1;
    // A trail byte may itself lie in the lead range, so the byte after one starts a new character
    // whatever its value.
    trail = !trail && IsLeadByte(x);
  }
  if (a.size() == b.size()) return 0;
  // When one text is the beginning of the other, the shorter sorts first.
  return a.size() < b.size() ? -1 : 1;
}

bool AnsiSameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

}  // namespace orvi

namespace orvi {
namespace {

// The 0-based byte offset of the start of character number `n` (1-based), stepping whole
// characters; s.size() when the text has fewer characters.
std::size_t CharOffset(std::string_view s, long long n) {
  std::size_t i = 0;
  for (long long k = 1; k < n && i < s.size(); ++k) i += CharByteLength(s, i);
  return i;
}

}  // namespace

// The result is 1-based as well; an `n` past the last character gives the size plus 1.
int JByteIndex(std::string_view s, int n) {
  if (n <= 1) return 1;
  return static_cast<int>(CharOffset(s, n)) + 1;
}

bool JIsTrailByte(std::string_view s, int i) {
  if (i < 1 || i > static_cast<int>(s.size())) throw EOrviError("Illegal Index");
  // A byte outside the lead range ends a character, so the run of lead-range bytes just before `i`
  // starts at a boundary and pairs up from there. In 0x83 0x83 0x41 the second byte has a run of 1
  // and is a trail byte; the third has a run of 2 and is not.
  int run = 0;
  for (int k = i - 2;
       k >= 0 && IsLeadByte(static_cast<unsigned char>(s[static_cast<std::size_t>(k)])); --k)
    ++run;
  return run % 2 == 1;
}

int JPos(std::string_view sub, std::string_view s) {
  // The original read the first byte of an empty pattern; nothing matches it.
  if (sub.empty() || sub.size() > s.size()) return 0;
  int character = 1;
  // Matches are tried at character starts only, so "A" is found in 0x83 0x41 0x41 as character 2,
  // not inside the first one.
  for (std::size_t i = 0; i + sub.size() <= s.size(); i += CharByteLength(s, i), ++character) {
    if (s.compare(i, sub.size(), sub) == 0) return character;
  }
  return 0;
}

int JLength(std::string_view s) {
  int n = 0;
  for (std::size_t i = 0; i < s.size(); i += CharByteLength(s, i)) ++n;
  return n;
}

std::string JCopy(std::string_view s, int index, int count) {
  std::string out;
  // Widened before adding, since a large `count` would overflow an int. Index 3 with count 2 gives
  // end 5, so characters 3 and 4 are copied.
  const long long end = static_cast<long long>(index) + count;
  long long character = 1;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = CharByteLength(s, i);
    if (character >= index) out.append(s.substr(i, n));
    i += n;
    ++character;
    if (character >= end) break;
  }
  return out;
}

void JInsert(std::string_view sub, std::string& s, int index) {
  // An index past the last character appends.
  s.insert(CharOffset(s, index < 1 ? 1 : index), sub);
}

void JDelete(std::string& s, int index, int count) {
  if (count <= 0) return;
  const std::size_t from = CharOffset(s, index < 1 ? 1 : index);
  if (from >= s.size()) return;
  // Counted from `from`, the first character kept has number count + 1. For "abcd" with index 2
  // and count 2, `from` is 1 and `to` is 3, which leaves "ad".
  const std::size_t to =
      CharOffset(std::string_view(s).substr(from), static_cast<long long>(count) + 1) + from;
  s.erase(from, to - from);
}

void JSplitToken(std::string& s, std::string_view delimiters, std::string& token) {
  if (s.empty()) {
    token.clear();
    return;
  }
  // Whole steps keep a "\" delimiter from splitting the character 0x835C. With "," as delimiter,
  // ",b" gives an empty token and leaves "b", so an empty token alone does not mean the text is
  // used up.
  for (std::size_t i = 0; i < s.size() && !delimiters.empty(); i += CharByteLength(s, i)) {
    if (delimiters.find(s[i]) != std::string_view::npos) {
      token = s.substr(0, i);
      s.erase(0, i + 1);
      return;
    }
  }
  token = std::move(s);
  // A moved-from string has no specified content, so it is emptied explicitly.
  s.clear();
}

void JTrimLeft(std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ') {
      ++i;
    } else if (i + 1 < s.size() && static_cast<unsigned char>(s[i]) == 0x81 && s[i + 1] == 0x40) {
      i += 2;
    } else {
      break;
    }
  }
  s.erase(0, i);
}

// Going backwards, the last byte alone does not show where its character starts, so JIsTrailByte
// decides. In 0x81 0x81 0x40 the last two bytes look like a full-width space, but they are the end
// of 0x8181 and a single "@", and both stay.
void JTrimRight(std::string& s) {
  while (!s.empty()) {
    const int n = static_cast<int>(s.size());
    if (n >= 2 && s[n - 1] == 0x40 && static_cast<unsigned char>(s[n - 2]) == 0x81 &&
        JIsTrailByte(s, n)) {
      s.resize(s.size() - 2);
    } else if (s[n - 1] == ' ' && !JIsTrailByte(s, n)) {
      s.pop_back();
    } else {
      break;
    }
  }
}

std::string JTrim(std::string_view s) {
  std::string out(s);
  JTrimLeft(out);
  JTrimRight(out);
  return out;
}

int JCharCode(std::string_view s, int n) {
  const std::size_t i = static_cast<std::size_t>(JByteIndex(s, n)) - 1;
  // 0 means past the end; an `n` below 1 reads the first character.
  if (i >= s.size()) return 0;
  const auto lead = static_cast<unsigned char>(s[i]);
  if (CharByteLength(s, i) == 2) return lead * 256 + static_cast<unsigned char>(s[i + 1]);
  return lead;
}

std::string JCodeToStr(int code) {
  // 0x8140 splits into 0x81 and 0x40. Code 0 gives a string of one zero byte, not an empty one.
  if (code >= 256) return std::string{static_cast<char>(code / 256), static_cast<char>(code % 256)};
  return std::string(1, static_cast<char>(code));
}

}  // namespace orvi
