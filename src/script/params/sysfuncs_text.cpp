// The built-in functions on texts and single values: byte-wise string operations and their
// character-wise twins, case, file names, and conversions between numbers and texts.
//
// Positions are 1-based; positions and counts come from scripts as any int32 and are worked in
// 64 bits, so that a count near the int32 limit never wraps. Texts are CP932 bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/jconvert.h"
#include "core/jstrm.h"
#include "script/params/sysfunc_families.h"
#include "script/params/sysfuncs.h"
#include "script/params/valuetext.h"

namespace orvi {
namespace {

// The ids of this family.
enum : std::uint8_t {
  fnIntToStr = 0,
  fnIntToHex = 1,
  fnLength = 5,
  fnJLength = 6,
  fnCopy = 7,
  fnJCopy = 8,
  fnDelete = 9,
  fnJDelete = 10,
  fnInsert = 11,
  fnJInsert = 12,
  fnCompareStr = 13,
  fnCompareText = 14,
  fnPos = 15,
  fnJPos = 16,
  fnTrim = 17,
  fnJTrim = 18,
  fnNot = 20,
  fnFixStr = 64,
  fnLowerCase = 73,
  fnUpperCase = 74,
  fnExtractFilePath = 75,
  fnExtractFileName = 76,
  fnExtractFileExt = 77,
  fnIsPathDelimiter = 78,
  fnAddBackSlash = 79,
  fnChangeFileExt = 80,
  fnIsDelimiter = 81,
  fnStringOfChar = 82,
  fnStringReplace = 83,
  fnHanToZen = 85,
  fnZenToHan = 86,
  fnAddDelimiter = 133,
  fnStrToIntDef = 138,
  fnStrToFloatDef = 139,
  fnChr = 152,
  fnOrd = 153,
};

std::string Str(const TSysCall& c, std::size_t i) {
  return c.Args[i]->GetStr();
}

std::int64_t Int(const TSysCall& c, std::size_t i) {
  return c.Args[i]->GetInt();
}

// An optional count: the argument when the call has it, else `otherwise`.
std::int64_t CountOr(const TSysCall& c, std::size_t i, std::int64_t otherwise) {
  return i < c.Args.size() ? Int(c, i) : otherwise;
}

bool FlagOr(const TSysCall& c, std::size_t i, bool otherwise) {
  return i < c.Args.size() ? c.Args[i]->GetFlag() : otherwise;
}

// The core's character routines take int; a text has at most INT32_MAX characters that any
// count could reach, so clamping loses nothing.
int ClampToInt(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

std::int32_t SizeAsInt(std::size_t n) {
  return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX));
}

// Raises the one error of an overlong result, before the text is built.
void CheckBuiltLength(const TSysCall& c, std::uint64_t length) {
  if (length > kMaxFunctionText)
    throw EOrviError(std::string(SysFuncTable[c.Id].Name) + ":文字列が長すぎます");
}

// ---- Byte-wise operations.

// Copy (s, i[, n]): i below 1 counts as 1, the count is cut at the end.
std::string CopyBytes(const std::string& s, std::int64_t index, std::int64_t count) {
  const auto length = static_cast<std::int64_t>(s.size());
  if (index < 1) index = 1;
  if (index > length || count <= 0) return std::string();
  count = std::min(count, length - index + 1);
  return s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

// Delete (s, i[, n]): a position outside the text removes nothing.
std::string DeleteBytes(std::string s, std::int64_t index, std::int64_t count) {
  const auto length = static_cast<std::int64_t>(s.size());
  if (index < 1 || index > length || count <= 0) return s;
  count = std::min(count, length - index + 1);
  s.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
  return s;
}

// Insert (sub, s, i): before the front for i below 1, appended beyond the end.
std::string InsertBytes(const std::string& sub, std::string s, std::int64_t index) {
  const auto length = static_cast<std::int64_t>(s.size());
  const std::int64_t at = std::clamp<std::int64_t>(index - 1, 0, length);
  s.insert(static_cast<std::size_t>(at), sub);
  return s;
}

std::int32_t CompareBytes(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return static_cast<std::int32_t>(x) - static_cast<std::int32_t>(y);
  }
  const auto d = static_cast<std::int64_t>(a.size()) - static_cast<std::int64_t>(b.size());
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(d, INT32_MIN, INT32_MAX));
}

std::int32_t CompareFolded(const std::string& a, const std::string& b) {
  const int r = ScriptLowerCase(a).compare(ScriptLowerCase(b));
  return (r > 0) - (r < 0);
}

std::int32_t BytePos(const std::string& sub, const std::string& s) {
  if (sub.empty()) return 0;
  const std::size_t at = s.find(sub);
  return at == std::string::npos ? 0 : SizeAsInt(at + 1);
}

// Without the bytes 0 to 32 at either end, byte by byte (in valid text no trail byte is below
// 0x40, so the cut splits no character).
std::string TrimBlanks(const std::string& s) {
  const auto blank = [](char ch) { return static_cast<unsigned char>(ch) <= 32; };
  std::size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Without a dangling lead byte at the end: a last byte that starts a character and is a lead
// byte has lost its trail byte.
std::string FixText(const std::string& s) {
  const std::size_t length = s.size();
  if (length < 2) return s;
  const auto before = static_cast<unsigned char>(s[length - 2]);
  const bool lastStarts = JIsTrailByte(s, static_cast<int>(length - 1)) || !IsLeadByte(before);
  if (!lastStarts) return s;
  if (IsLeadByte(static_cast<unsigned char>(s[length - 1]))) return s.substr(0, length - 1);
  return s;
}

// ---- File names. The delimiters are the single-byte "\" and ":"; a trail byte that looks like
// one (the 5C of 表 or ソ) is part of its character. Unlike the host-path helpers of the core,
// "/" is no delimiter here: these are the game's own names.

// The byte offset just after the last delimiter (0 when there is none).
std::size_t NameStart(const std::string& s) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); i += CharByteLength(s, i)) {
    if (CharByteLength(s, i) == 1 && (s[i] == '\\' || s[i] == ':')) start = i + 1;
  }
  return start;
}

// The byte offset of the extension's "." (npos when the file name has none).
std::size_t ExtensionStart(const std::string& s) {
  std::size_t dot = std::string::npos;
  for (std::size_t i = 0; i < s.size(); i += CharByteLength(s, i)) {
    if (CharByteLength(s, i) != 1) continue;
    if (s[i] == '\\' || s[i] == ':') dot = std::string::npos;
    if (s[i] == '.') dot = i;
  }
  return dot;
}

// Whether byte `index` (1-based) of s is a single-byte character: inside s, neither a trail byte
// nor a lead byte.
bool IsSingleByteAt(const std::string& s, std::int64_t index) {
  if (index < 1 || index > static_cast<std::int64_t>(s.size())) return false;
  const int i = static_cast<int>(index);
  return !JIsTrailByte(s, i) && !IsLeadByte(static_cast<unsigned char>(s[i - 1]));
}

std::string WithBackSlash(const std::string& s) {
  if (!s.empty() && IsSingleByteAt(s, static_cast<std::int64_t>(s.size())) && s.back() == '\\')
    return s;
  return s + '\\';
}

// ---- Building and converting.

// IntToStr's digits argument: decimal digits only, the empty text for none. The original made
// a format string of this script text; we read it as a number instead, so that no script text
// ever reaches a format routine, and refuse what would not have made a format of one integer.
std::uint64_t ReadDigitCount(const std::string& text) {
  std::uint64_t n = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') throw EOrviError("IntToStr:桁数が不正です");
    n = std::min<std::uint64_t>(n * 10 + static_cast<unsigned>(ch - '0'), UINT32_MAX);
  }
  return n;
}

// At least `digits` digits, zero-padded after the sign.
std::string PaddedDecimal(const TSysCall& c, std::int64_t n, std::uint64_t digits) {
  const bool negative = n < 0;
  const std::string magnitude = std::to_string(negative ? -n : n);
  const std::uint64_t width = std::max<std::uint64_t>(digits, magnitude.size());
  CheckBuiltLength(c, width + (negative ? 1 : 0));
  std::string out = negative ? "-" : "";
  out.append(static_cast<std::size_t>(width - magnitude.size()), '0');
  return out + magnitude;
}

std::string PaddedHex(const TSysCall& c, std::uint32_t n, std::int64_t digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string magnitude;
  do {
    magnitude.insert(magnitude.begin(), kHex[n & 15]);
    n >>= 4;
  } while (n != 0);
  const auto width =
      static_cast<std::uint64_t>(std::max<std::int64_t>(digits, std::int64_t(magnitude.size())));
  CheckBuiltLength(c, width);
  return std::string(static_cast<std::size_t>(width - magnitude.size()), '0') + magnitude;
}

std::string Repeated(const TSysCall& c, const std::string& s, std::int64_t count) {
  if (count <= 0 || s.empty()) return std::string();
  CheckBuiltLength(c, static_cast<std::uint64_t>(count) * s.size());
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) out += s;
  return out;
}

// StringReplace: occurrences start at character boundaries, so a trail byte is never matched on
// its own; with `ignoreCase` both sides are compared under the script fold, which keeps every
// byte offset. An empty old text has no occurrence. Without one, s comes back as it is.
std::string Replaced(const TSysCall& c, const std::string& s, const std::string& old,
                     const std::string& with, bool all, bool ignoreCase) {
  if (old.empty()) return s;
  const std::string haystack = ignoreCase ? ScriptLowerCase(s) : s;
  const std::string needle = ignoreCase ? ScriptLowerCase(old) : old;
  std::string out;
  std::size_t copied = 0;  // bytes of s that `out` stands for
  bool replaced = false;
  for (std::size_t i = 0; i + needle.size() <= haystack.size();) {
    if (haystack.compare(i, needle.size(), needle) != 0) {
      i += CharByteLength(haystack, i);
      continue;
    }
    CheckBuiltLength(c, std::uint64_t{out.size()} + (i - copied) + with.size());
    out.append(s, copied, i - copied);
    out += with;
    i += needle.size();
    copied = i;
    replaced = true;
    if (!all) break;
  }
  if (!replaced) return s;
  CheckBuiltLength(c, std::uint64_t{out.size()} + (s.size() - copied));
  out.append(s, copied, std::string::npos);
  return out;
}

void SetStr(TSysCall& c, const std::string& s) {
  c.Target.Value->SetStr(s);
}

void SetInt(TSysCall& c, std::int32_t n) {
  c.Target.Value->SetInt(n);
}

void SetFlag(TSysCall& c, bool b) {
  c.Target.Value->SetFlag(b);
}

}  // namespace

void RegisterTextFunctions() {
  const auto reg = [](std::uint8_t id, TSysFuncBody body) {
    TSysFuncMan::Register(id, std::move(body));
  };

  reg(fnIntToStr, [](TSysCall& c) {
    const std::int64_t n = Int(c, 0);
    if (c.Args.size() < 2) return SetStr(c, std::to_string(n));
    SetStr(c, PaddedDecimal(c, n, ReadDigitCount(Str(c, 1))));
  });
  reg(fnIntToHex, [](TSysCall& c) {
    SetStr(c, PaddedHex(c, static_cast<std::uint32_t>(Int(c, 0)), Int(c, 1)));
  });
  reg(fnLength, [](TSysCall& c) { SetInt(c, SizeAsInt(Str(c, 0).size())); });
  reg(fnJLength, [](TSysCall& c) { SetInt(c, JLength(Str(c, 0))); });
  reg(fnCopy, [](TSysCall& c) {
    const std::string s = Str(c, 0);
    SetStr(c, CopyBytes(s, Int(c, 1), CountOr(c, 2, static_cast<std::int64_t>(s.size()))));
  });
  reg(fnJCopy, [](TSysCall& c) {
    const std::string s = Str(c, 0);
    const std::int64_t count = CountOr(c, 2, static_cast<std::int64_t>(s.size()));
    SetStr(c, JCopy(s, ClampToInt(Int(c, 1)), ClampToInt(count)));
  });
  // The editing functions store their text back into their text argument and write no result.
  reg(fnDelete, [](TSysCall& c) {
    const std::string s = Str(c, 0);
    const std::int64_t count = CountOr(c, 2, static_cast<std::int64_t>(s.size()));
    c.Writable(0).SetStr(DeleteBytes(s, Int(c, 1), count));
  });
  reg(fnJDelete, [](TSysCall& c) {
    std::string s = Str(c, 0);
    const std::int64_t count = CountOr(c, 2, JLength(s));
    JDelete(s, ClampToInt(Int(c, 1)), ClampToInt(count));
    c.Writable(0).SetStr(s);
  });
  reg(fnInsert,
      [](TSysCall& c) { c.Writable(1).SetStr(InsertBytes(Str(c, 0), Str(c, 1), Int(c, 2))); });
  reg(fnJInsert, [](TSysCall& c) {
    std::string s = Str(c, 1);
    JInsert(Str(c, 0), s, ClampToInt(Int(c, 2)));
    c.Writable(1).SetStr(s);
  });
  reg(fnCompareStr, [](TSysCall& c) { SetInt(c, CompareBytes(Str(c, 0), Str(c, 1))); });
  reg(fnCompareText, [](TSysCall& c) { SetInt(c, CompareFolded(Str(c, 0), Str(c, 1))); });
  reg(fnPos, [](TSysCall& c) { SetInt(c, BytePos(Str(c, 0), Str(c, 1))); });
  reg(fnJPos, [](TSysCall& c) { SetInt(c, JPos(Str(c, 0), Str(c, 1))); });
  reg(fnTrim, [](TSysCall& c) { SetStr(c, TrimBlanks(Str(c, 0))); });
  reg(fnJTrim, [](TSysCall& c) { SetStr(c, JTrim(Str(c, 0))); });
  reg(fnNot, [](TSysCall& c) { SetFlag(c, !c.Args[0]->GetFlag()); });
  reg(fnFixStr, [](TSysCall& c) { SetStr(c, FixText(Str(c, 0))); });
  // The system locale's case rules cannot be had here: both fold under the script fold, the one
  // the case-insensitive searches use.
  reg(fnLowerCase, [](TSysCall& c) { SetStr(c, ScriptLowerCase(Str(c, 0))); });
  reg(fnUpperCase, [](TSysCall& c) { SetStr(c, ScriptUpperCase(Str(c, 0))); });
  reg(fnExtractFilePath, [](TSysCall& c) {
    const std::string s = Str(c, 0);
    SetStr(c, s.substr(0, NameStart(s)));
  });
  reg(fnExtractFileName, [](TSysCall& c) {
    const std::string s = Str(c, 0);
    SetStr(c, s.substr(NameStart(s)));
  });
  reg(fnExtractFileExt, [](TSysCall& c) {
    const std::string s = Str(c, 0);
    const std::size_t dot = ExtensionStart(s);
    SetStr(c, dot == std::string::npos ? std::string() : s.substr(dot));
  });
  reg(fnIsPathDelimiter, [](TSysCall& c) {
    const std::string s = Str(c, 0);
    const std::int64_t i = Int(c, 1);
    SetFlag(c, IsSingleByteAt(s, i) && s[static_cast<std::size_t>(i - 1)] == '\\');
  });
  reg(fnAddBackSlash, [](TSysCall& c) { SetStr(c, WithBackSlash(Str(c, 0))); });
  reg(fnChangeFileExt, [](TSysCall& c) {
    const std::string s = Str(c, 0);
    SetStr(c, s.substr(0, ExtensionStart(s)) + Str(c, 1));
  });
  reg(fnIsDelimiter, [](TSysCall& c) {
    const std::string delimiters = Str(c, 0);
    const std::string s = Str(c, 1);
    const std::int64_t i = Int(c, 2);
    SetFlag(c, IsSingleByteAt(s, i) &&
                   delimiters.find(s[static_cast<std::size_t>(i - 1)]) != std::string::npos);
  });
  reg(fnStringOfChar, [](TSysCall& c) { SetStr(c, Repeated(c, Str(c, 0), Int(c, 1))); });
  reg(fnStringReplace, [](TSysCall& c) {
    SetStr(c,
           Replaced(c, Str(c, 0), Str(c, 1), Str(c, 2), FlagOr(c, 3, false), FlagOr(c, 4, false)));
  });
  reg(fnHanToZen, [](TSysCall& c) { SetStr(c, HanToZen(Str(c, 0))); });
  reg(fnZenToHan, [](TSysCall& c) { SetStr(c, ZenToHan(Str(c, 0))); });
  reg(fnAddDelimiter, [](TSysCall& c) {
    const std::string s = Str(c, 1);
    SetStr(c, s.empty() ? s : s + Str(c, 0));
  });
  reg(fnStrToIntDef, [](TSysCall& c) {
    const auto n = TextToInt(Str(c, 0));
    SetInt(c, n ? *n : c.Args[1]->GetInt());
  });
  // A text that reads as an infinity (an exponent out of range) is no float either.
  reg(fnStrToFloatDef, [](TSysCall& c) {
    const auto x = TextToFloat(Str(c, 0));
    c.Target.Value->SetFloat(x && std::isfinite(*x) ? *x : c.Args[1]->GetFloat());
  });
  reg(fnChr, [](TSysCall& c) {
    SetStr(c, std::string(1, static_cast<char>(static_cast<std::uint32_t>(Int(c, 0)) & 0xFF)));
  });
  reg(fnOrd, [](TSysCall& c) {
    const std::string s = Str(c, 0);
    SetInt(c, s.empty() ? 0 : static_cast<unsigned char>(s[0]));
  });
}

}  // namespace orvi
