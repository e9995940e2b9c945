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
#include "script/params/vartable.h"
#include "text/zuwords/glyphs.h"
#include "text/zuwords/zuword.h"

namespace {

using orvi::TWdGlyph;
using orvi::TZuWord;

// A picture of a fixed size, animated as a picture with a picture list is.
class TFuzzImg : public orvi::TWdImg {
 public:
  explicit TFuzzImg(TZuWord& doc) : orvi::TWdImg(doc) {}
  void Measure() override {
    Width = 30;
    Height = 20;
  }
  bool IsAnimated() const override { return true; }
};

// A page 60 wide without paging, 25 high, from markup as a message window makes it: characters
// with waits (negative too) and links, a variable's two characters (its value remembered), two
// events in a row, an ending event, a line break and two pictures; 18 glyphs that save an alpha.
// Each picture is a fixed-size one that animates, as one with a picture list does.
void BuildPage(TZuWord& doc, std::vector<std::unique_ptr<orvi::TWdPage>>& pages) {
  orvi::DefaultTextWait = 50;
  doc.SetMarkup(
      {"ab<A HREF=L><WAIT VALUE=-20>cd</WAIT></A><VAR NAME=pq><EVENT VALUE=x>"
       "<EVENT VALUE=y><WAIT VALUE=0>efgh</WAIT><IMG SRC=p.png><EVENT VALUE=z END><BR>"
       "<A HREF=M><WAIT VALUE=30>ijklm</WAIT></A><IMG SRC=p.png>no"});
  for (std::int32_t i = 0; i < doc.GetCount(); ++i) {
    if (doc.GetGlyph(i)->GetKind() != orvi::WK_IMG) continue;
    auto img = std::make_unique<TFuzzImg>(doc);
    img->Assign(*doc.GetGlyph(i));
    doc.Glyphs[static_cast<std::size_t>(i)] = std::move(img);
  }
  doc.VarValues = {"pq=pq"};
  doc.ExpandVars(0, -1, false);
  doc.WrapWidth = 60;
  doc.DefaultSize = 10;
  doc.PageHeight = 25;
  doc.Paging = 0;
  doc.Speed = 256;
  doc.FadeTime = 40;
  doc.EventsOn = 1;
  doc.OnEvent = [](TZuWord&, const std::string&) {};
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
