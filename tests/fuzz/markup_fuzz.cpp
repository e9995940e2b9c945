// Builds a document from arbitrary bytes as message markup (lines split at LF, as the game's
// pages hold it): the build ends, never reads outside the text, and builds the same glyphs twice.
// The one error it may raise is the A tag's.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "script/params/vartable.h"
#include "support/markup_dump.h"
#include "text/zuwords/zuword.h"

namespace {

// The glyph dump, or the error's text after it.
std::string Build(orvi::TZuWord& doc, const std::vector<std::string>& lines) {
  std::string error;
  try {
    doc.SetMarkup(lines);
  } catch (const orvi::EOrviError& e) {
    error = e.what();
    if (error != "<A>タグにHREF値がありません") std::abort();
  }
  return orvi::test::DumpGlyphs(doc, orvi::DefaultTextWait) + "\n" + error;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t lf = text.find('\n', start);
    // Each line its own copy, so that a read past one shows as an overflow.
    lines.emplace_back(text.substr(start, lf == std::string_view::npos ? lf : lf - start));
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  orvi::TZuWord doc;
  const std::string first = Build(doc, lines);
  // The same document again: SetMarkup clears it first.
  if (Build(doc, lines) != first) std::abort();
  orvi::TZuWord other;
  if (Build(other, lines) != first) std::abort();
  return 0;
}
