#include "core/jconvert.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/jstrm.h"

namespace orvi {
namespace {

// The tables hold byte values rather than Japanese literals: the library must produce the same
// bytes in builds that do not compile narrow literals to Shift-JIS.

// The full-width form of each single byte 0x20..0x7E, as lead * 256 + trail.
// clang-format off
constexpr std::uint16_t kAsciiZen[0x7F - 0x20] = {
    // space ! " # $ % & '   (" and ' take the closing quotes ” ’)
    0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166,
    // ( ) * + , - . /
    0x8169, 0x816A, 0x8196, 0x817B, 0x8143, 0x817C, 0x8144, 0x815E,
    // 0 1 2 3 4 5 6 7
    0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256,
    // 8 9 : ; < = > ?
    0x8257, 0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148,
    // @ A B C D E F G
    0x8197, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266,
    // H I J K L M N O
    0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E,
    // P Q R S T U V W
    0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276,
    // X Y Z [ \ ] ^ _   (the backslash is the yen sign ￥ of Japanese keyboards)
    0x8277, 0x8278, 0x8279, 0x816D, 0x818F, 0x816E, 0x814F, 0x8151,
    // ` a b c d e f g   (` takes the opening quote ‘)
    0x8165, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287,
    // h i j k l m n o
    0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F,
    // p q r s t u v w
    0x8290, 0x8291, 0x8292, 0x8293, 0x8294, 0x8295, 0x8296, 0x8297,
    // x y z { | } ~
    0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8160,
};

// The full-width form of each half-width katakana or sign 0xA1..0xDF, as lead * 256 + trail.
constexpr std::uint16_t kKanaZen[0xE0 - 0xA1] = {
    // ｡ ｢ ｣ ､ ･ ｦ ｧ
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340,
    // ｨ ｩ ｪ ｫ ｬ ｭ ｮ ｯ
    0x8342, 0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362,
    // ｰ ｱ ｲ ｳ ｴ ｵ ｶ ｷ
    0x815B, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C,
    // ｸ ｹ ｺ ｻ ｼ ｽ ｾ ｿ
    0x834E, 0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C,
    // ﾀ ﾁ ﾂ ﾃ ﾄ ﾅ ﾆ ﾇ
    0x835E, 0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B,
    // ﾈ ﾉ ﾊ ﾋ ﾌ ﾍ ﾎ ﾏ
    0x836C, 0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D,
    // ﾐ ﾑ ﾒ ﾓ ﾔ ﾕ ﾖ ﾗ
    0x837E, 0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389,
    // ﾘ ﾙ ﾚ ﾛ ﾜ ﾝ ﾞ ﾟ
    0x838A, 0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,
};
// clang-format on

constexpr unsigned char kVoicedMark = 0xDE;      // ﾞ
constexpr unsigned char kSemiVoicedMark = 0xDF;  // ﾟ

// The full-width rows place each voiced character directly after its base (カ ガ) and the
// semi-voiced one after that (ハ バ パ), so merging a sign is adding 1 or 2 to the base's code.
constexpr bool TakesVoicedMark(unsigned char b) {
  return (b >= 0xB6 && b <= 0xC4) || (b >= 0xCA && b <= 0xCE);  // ｶ..ﾄ, ﾊ..ﾎ
}
constexpr bool TakesSemiVoicedMark(unsigned char b) {
  return b >= 0xCA && b <= 0xCE;  // ﾊ..ﾎ
}

// The full-width form of a single byte, or 0 when it has none.
constexpr std::uint16_t FullWidthOf(unsigned char b) {
  if (b >= 0x20 && b <= 0x7E) return kAsciiZen[b - 0x20];
  if (b >= 0xA1 && b <= 0xDF) return kKanaZen[b - 0xA1];
  return 0;
}

// Every full-width form lies in the lead bytes 0x81..0x83.
constexpr std::uint16_t kFirstZen = 0x8100;
constexpr std::size_t kZenSpan = 0x300;

// The half-width form of each double-byte code 0x8100..0x83FF: the base byte * 256 plus the
// sign byte ﾞ or ﾟ that follows it, or 0 when the code has none. The exact reverse of the two
// tables above and the merged voiced characters, plus “ read as " like ”.
constexpr std::array<std::uint16_t, kZenSpan> kHanOfZen = [] {
  std::array<std::uint16_t, kZenSpan> table{};
  const auto put = [&table](unsigned zen, unsigned base, unsigned sign) {
    table[zen - kFirstZen] = static_cast<std::uint16_t>(base << 8 | sign);
  };
  for (unsigned b = 0x20; b <= 0xDF; ++b) {
    const std::uint16_t zen = FullWidthOf(static_cast<unsigned char>(b));
    if (zen == 0) continue;
    put(zen, b, 0);
    if (TakesVoicedMark(static_cast<unsigned char>(b))) put(zen + 1u, b, kVoicedMark);
    if (TakesSemiVoicedMark(static_cast<unsigned char>(b))) put(zen + 2u, b, kSemiVoicedMark);
  }
  put(0x8167, '"', 0);
  return table;
}();

void AppendCode(std::string& out, unsigned code) {
  out.push_back(static_cast<char>(code >> 8));
  out.push_back(static_cast<char>(code & 0xFF));
}

}  // namespace

std::string HanToZen(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (IsLeadByte(b)) {
      // A lead byte at the very end has length 1 here and is copied alone: the text keeps what it
      // had, as it does for every double-byte character.
      const std::size_t length = CharByteLength(s, i);
      out.append(s.substr(i, length));
      i += length;
      continue;
    }
    ++i;
    unsigned zen = FullWidthOf(b);
    if (zen == 0) continue;
    if (i < s.size()) {
      const auto next = static_cast<unsigned char>(s[i]);
      if (next == kVoicedMark && TakesVoicedMark(b)) {
        zen += 1;
        ++i;
      } else if (next == kSemiVoicedMark && TakesSemiVoicedMark(b)) {
        zen += 2;
        ++i;
      }
    }
    AppendCode(out, zen);
  }
  return out;
}

std::string ZenToHan(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (!IsLeadByte(b)) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // A lead byte at the very end is no character with a half-width form, so it goes the way of
    // all such characters: dropped.
    if (CharByteLength(s, i) < 2) break;
    const unsigned code = b << 8 | static_cast<unsigned char>(s[i + 1]);
    i += 2;
    if (code < kFirstZen || code >= kFirstZen + kZenSpan) continue;
    const std::uint16_t han = kHanOfZen[code - kFirstZen];
    if (han == 0) continue;
    out.push_back(static_cast<char>(han >> 8));
    if ((han & 0xFF) != 0) out.push_back(static_cast<char>(han & 0xFF));
  }
  return out;
}

std::string JisToSjis(unsigned char row, unsigned char cell) {
  // Two JIS rows share one Shift-JIS lead byte: the odd row takes the trail bytes 0x40..0x9E
  // (skipping 0x7F), the even row 0x9F..0xFC. The lead bytes skip 0xA0..0xDF, which belong to the
  // half-width katakana. Outside 0x21..0x7E the sums simply wrap to a byte.
  unsigned trail;
  if (row % 2 == 1) {
    trail = cell < 0x60 ? cell + 0x1Fu : cell + 0x20u;
  } else {
    trail = cell + 0x7Eu;
  }
  const unsigned lead = (row + 1u) / 2 + (row <= 0x5E ? 0x70u : 0xB0u);
  std::string out;
  out.push_back(static_cast<char>(lead & 0xFF));
  out.push_back(static_cast<char>(trail & 0xFF));
  return out;
}

std::string EucToSjis(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == 0x00) {
      out.push_back(' ');
      ++i;
    } else if (b <= 0x80 || b == 0xFF) {
      out.push_back(static_cast<char>(b));
      ++i;
    } else {
      // 0x8E and every other lead need a second byte; without one, at the very end, there is
      // nothing to convert and the lead is dropped.
      if (i + 1 >= s.size()) break;
      const auto second = static_cast<unsigned char>(s[i + 1]);
      if (b == 0x8E) {
        out.push_back(static_cast<char>(second));  // the half-width katakana, same byte in both
      } else {
        out += JisToSjis(b & 0x7F, second & 0x7F);
      }
      i += 2;
    }
  }
  return out;
}

}  // namespace orvi
