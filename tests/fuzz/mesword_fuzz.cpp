// Reads arbitrary bytes as a message stream into a document, as the message-data cache does, and
// lays the document out. The read ends with the stream's own errors and never reads outside the
// bytes; every style counts exactly the glyphs that hold it afterwards; a layout of whatever was
// read ends.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "script/params/vartable.h"
#include "text/zuwords/zuword.h"

namespace {

// Each style's count equals the glyphs holding it (no style may be freed under a holder).
void CheckCounts(const orvi::TZuWord& doc) {
  std::map<const orvi::TDecorate*, std::int32_t> held;
  for (std::int32_t i = 0; i < doc.GetCount(); ++i) {
    const orvi::TWdGlyph* g = doc.GetGlyph(i);
    const orvi::TDecorate* style = nullptr;
    if (const auto* ch = dynamic_cast<const orvi::TWdChar*>(g)) style = ch->Style;
    if (const auto* var = dynamic_cast<const orvi::TWdOpeVar*>(g)) style = var->Style;
    if (style == nullptr) continue;
    if (doc.Styles.IndexOf(style) < 0) std::abort();
    ++held[style];
  }
  for (std::int32_t i = 0; i < doc.Styles.Count(); ++i) {
    const orvi::TDecorate* style = doc.Styles.Items(i);
    const auto it = held.find(style);
    if (style->RefCount != (it == held.end() ? 0 : it->second)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::ParamMan = std::make_unique<orvi::TParamCollection>();
  {
    orvi::TMemoryStream in;
    in.Write(data, static_cast<std::int64_t>(size));
    in.SetPosition(0);
    orvi::TZuWord doc;
    doc.DefaultSize = 16;
    doc.WrapWidth = 200;
    doc.PageHeight = 120;
    doc.LineSpacing = 2;
    try {
      doc.LoadFromStream(in);
    } catch (const orvi::EOrviError&) {
    }
    if (in.GetPosition() > static_cast<std::int64_t>(size)) std::abort();
    CheckCounts(doc);
    std::vector<std::unique_ptr<orvi::TWdPage>> pages;
    doc.Layout(pages, 0, -1);
    // The pages go before the glyphs they list.
    pages.clear();
    doc.Clear();
  }
  orvi::ParamMan.reset();
  return 0;
}
