// Reads arbitrary bytes as the reveal record of a fixed laid-out page, as a game load gives a
// message window's page its saved reveal, then runs ten reveal steps over it.
//
// Whatever the record claims, the page must stay inside its rows: after the load the next glyph
// is a glyph of the page (or the end), every alpha is 0..255, the steps never step outside the
// rows, and a record saved after the load reads back to the same record. A refused record raises
// the system's own error and nothing else.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/streams.h"
#include "host/hostglobals.h"
#include "text/zuwords/glyphs.h"
#include "text/zuwords/zuword.h"

namespace {

using orvi::TWdGlyph;
using orvi::TZuWord;

// A picture of a fixed size, animated as a picture with a picture list is.
class TFuzzImg : public orvi::TWdImg {
 public:
  explicit TFuzzImg(TZuWord& doc) : orvi::TWdImg(doc) { VerticalAlign = orvi::AL_BOTTOM; }
  void Measure() override {
    Width = 30;
    Height = 20;
  }
  bool IsAnimated() const override { return true; }
};

void AddText(TZuWord& doc, const char* text, const char* link, std::int32_t wait) {
  for (const char* c = text; *c != 0; ++c) {
    auto ch = std::make_unique<orvi::TWdChar>(doc);
    ch->Code = static_cast<unsigned char>(*c);
    ch->Link = link;
    ch->Wait = wait;
    doc.AddGlyph(std::move(ch));
  }
}

void AddEvent(TZuWord& doc, const char* name, std::uint8_t end) {
  auto event = std::make_unique<orvi::TWdOpeEvent>(doc);
  event->Name = name;
  event->End = end;
  doc.AddGlyph(std::move(event));
}

// Rows of a 60-wide page without paging, 25 high: characters with waits (negative too) and a
// link, a variable's two characters, two events in a row, an ending event, line breaks and
// pictures; 18 glyphs that save an alpha.
void BuildPage(TZuWord& doc, std::vector<std::unique_ptr<orvi::TWdPage>>& pages) {
  doc.WrapWidth = 60;
  doc.DefaultSize = 10;
  doc.PageHeight = 25;
  doc.Paging = 0;
  doc.Speed = 256;
  doc.FadeTime = 40;
  doc.EventsOn = 1;
  doc.OnEvent = [](TZuWord&, const std::string&) {};
  AddText(doc, "ab", "", 50);
  AddText(doc, "cd", "L", -20);
  auto* var = static_cast<orvi::TWdOpeVar*>(doc.AddGlyph(std::make_unique<orvi::TWdOpeVar>(doc)));
  for (const char c : {'p', 'q'}) {
    auto ch = std::make_unique<orvi::TWdVarChar>(doc);
    ch->Code = static_cast<unsigned char>(c);
    var->Expanded.push_back(doc.AddGlyph(std::move(ch)));
  }
  AddEvent(doc, "x", 0);
  AddEvent(doc, "y", 0);
  AddText(doc, "efgh", "", 0);
  doc.AddGlyph(std::make_unique<TFuzzImg>(doc));
  AddEvent(doc, "z", 1);
  doc.AddGlyph(std::make_unique<orvi::TWdOpeReturn>(doc));
  AddText(doc, "ijklm", "M", 30);
  doc.AddGlyph(std::make_unique<TFuzzImg>(doc));
  AddText(doc, "no", "", 50);
  doc.Layout(pages, 0, -1);
}

std::string Save(orvi::TWdPage& page) {
  orvi::TMemoryStream stream;
  page.SaveReveal(stream);
  return std::string(reinterpret_cast<const char*>(stream.Memory()),
                     static_cast<std::size_t>(stream.GetSize()));
}

void Load(orvi::TWdPage& page, const std::uint8_t* data, std::size_t size) {
  orvi::TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<std::int64_t>(size));
  stream.Seek(0, 0);
  page.LoadReveal(stream);
}

bool InsideRows(const orvi::TWdPage& page) {
  if (page.RowIndex < 0 || page.RowIndex > page.GetChildCount()) return false;
  const TWdGlyph* row = page.GetChild(page.RowIndex);
  return page.GlyphIndex >= 0 &&
         (row == nullptr ? page.GlyphIndex == 0 : page.GlyphIndex < row->GetChildCount());
}

bool AlphasInRange(const TZuWord& doc) {
  for (std::int32_t i = 0; i < doc.GetCount(); ++i) {
    const std::int32_t a = doc.GetGlyph(i)->GetAlpha();
    if (a < 0 || a > 255) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::ResetHostGlobals();
  TZuWord doc;
  std::vector<std::unique_ptr<orvi::TWdPage>> pages;
  BuildPage(doc, pages);
  orvi::TWdPage& page = *pages.at(0);
  page.ResetReveal();
  try {
    Load(page, data, size);
  } catch (const orvi::EOrviError&) {
    pages.clear();
    return 0;
  }
  if (!InsideRows(page) || !AlphasInRange(doc)) __builtin_trap();

  const std::string saved = Save(page);
  {
    TZuWord again;
    std::vector<std::unique_ptr<orvi::TWdPage>> againPages;
    BuildPage(again, againPages);
    Load(*againPages.at(0), reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size());
    if (Save(*againPages.at(0)) != saved) __builtin_trap();
    againPages.clear();
  }

  static constexpr std::int32_t kFrames[10] = {16, 0, 160, 16, 33, 1, 160, 16, 50, 16};
  for (const std::int32_t elapsed : kFrames) {
    orvi::FrameElapsed = elapsed;
    bool finished = false;
    std::string text;
    page.Advance(finished, text);
    if (page.RowIndex < 0 || page.RowIndex > page.GetChildCount() || !AlphasInRange(doc)) {
      __builtin_trap();
    }
    page.HoverLink(doc.CaretX, doc.CaretY);
    static_cast<void>(page.GetHoverLinkText());
  }
  pages.clear();
  orvi::ResetHostGlobals();
  return 0;
}
