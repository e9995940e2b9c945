// make_pages FOLDER
//
// Writes the demo game's project settings ("orvi.qpb") and its pages into FOLDER. The start page
// sets the active layer's colour, makes the picture with its click handler, the message window
// and the hidden history window, has the history laid out as the history window is, and waits
// with events allowed until the picture has been clicked twice; the picture's handler counts the
// clicks, and moves the picture and changes its source on the first. Then the start page puts
// the message (three pages, its stream written as the authoring tool compiles one) into the
// message window with read marks and waits until the window is empty. A left click on the
// window shows its next page, and after the last one empties it and ends the game; a right
// click shows the history in the history window, or hides it again.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/install.h"
#include "core/jstrm.h"
#include "core/streams.h"
#include "demo/demo_game.h"
#include "script/params/property_table.h"
#include "script/params/vartable.h"
#include "support/script_writer.h"
#include "support/settings_writer.h"
#include "support/temp_dir.h"
#include "support/word_writer.h"

namespace {

using namespace orvi;
using namespace orvi::demo;
using orvi::test::TScriptWriter;

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string SetProp(const std::string& object, std::int32_t id, const std::string& value) {
  return "SetProp(" + Quoted(object) + ", " + std::to_string(id) + ", " + value + ")";
}

std::string SetProp(std::int32_t id, const std::string& value) {
  return SetProp(kPictureName, id, value);
}

std::string GetProp(const std::string& object, std::int32_t id) {
  return "GetProp(" + Quoted(object) + ", " + std::to_string(id) + ")";
}

// The message's stream: one style for plain text and one for each ruby, every character with
// the demo's wait, and a line break that starts a new page after every page but the last.
std::vector<std::uint8_t> MessageStream() {
  test::TWordStreamWriter writer;
  writer.Style({});
  for (const TTextPage& page : kTextPages) {
    for (std::size_t r = 0; r < page.Count; ++r) {
      const TTextRun& run = page.Runs[r];
      std::int32_t style = 0;
      if (*run.Ruby != '\0') {
        test::TWordStyle ruby;
        ruby.Ruby = run.Ruby;
        writer.Style(ruby);
        style = static_cast<std::int32_t>(writer.Styles.size()) - 1;
      }
      for (const std::uint16_t code : CharCodes(run.Text)) writer.Char(code, style, "", kCharWait);
    }
    if (&page != &kTextPages[std::size(kTextPages) - 1]) writer.Return(1);
  }
  return writer.Bytes();
}

// The settings both windows share: their size, the font, 1-bit glyphs, no border, shadow or fade.
std::map<int, std::string> WindowProperties(const std::string& name, std::int32_t left,
                                            std::int32_t top, std::int32_t width,
                                            std::int32_t height) {
  return {{PR_NAME, Quoted(name)},
          {PR_PARENT, Quoted("")},
          {PR_LEFT, std::to_string(left)},
          {PR_TOP, std::to_string(top)},
          {PR_WIDTH, std::to_string(width)},
          {PR_HEIGHT, std::to_string(height)},
          {PR_FONTHEIGHT, std::to_string(kFontSize)},
          {PR_LINESPACE, std::to_string(kLineSpace)},
          {PR_FONTCOLOR, std::to_string(kFontColor)},
          {PR_FONTCHANGEABLED, "TRUE"},
          {PR_ANTIALIAS, "FALSE"},
          {PR_FONTBORDER, "0"},
          {PR_FONTSHADOW, "0"},
          {PR_DELAY, "0"},
          {PR_ONRBTNDOWN, Quoted(kHistoryPage)}};
}

void WriteGame(const std::string& folder) {
  test::TSettingsWriter settings;
  settings.Title = kTitle;
  settings.Width = kSceneWidth;
  settings.Height = kSceneHeight;
  settings.StartPage = kStartPage;
  settings.ToolbarVisible = 1;
  settings.StatusSaving = 0;
  settings.Variables = {{PT_INT, kClickCounter, 0, 0, 0, "", {}},
                        {PT_INT, kPlayEnds, 0, 0, 0, "", {}}};
  test::WriteFileBytes(folder + "/orvi.qpb", settings.Bytes());
  // A game that travels inside its player is checked as installed: it needs no disc.
  TOrviInstallSet install;
  install.ProjectId = "orvidemo";
  install.NoDiscNeeded = 1;
  TMemoryStream record;
  install.SaveToStream(record);
  test::WriteFileBytes(
      folder + "/install.dat",
      std::vector<std::uint8_t>(record.Memory(), record.Memory() + record.GetSize()));

  TScriptWriter start(kStartPage);
  // The active layer (the empty name) takes the game's background colour.
  if (kSetsLayerColor) {
    start.Raw(18, {test::ExprField(Quoted("")), test::ExprField(std::to_string(PR_COLOR)),
                   test::ExprField(std::to_string(kLayerColor))});
  }
  // The empty parent name puts the picture on the active layer.
  start.Creator(9, {{PR_NAME, Quoted(kPictureName)},
                    {PR_PARENT, Quoted("")},
                    {PR_SOURCE, Quoted(kLogoTsk)},
                    {PR_LEFT, std::to_string(kLogoLeft)},
                    {PR_TOP, std::to_string(kLogoTop)},
                    {PR_ONLBTNDOWN, Quoted(kClickPage)}});
  // The message window, over the picture where they meet, and the history window, hidden.
  std::map<int, std::string> mes =
      WindowProperties(kMesName, kMesLeft, kMesTop, kMesWidth, kMesHeight);
  mes[PR_TEXTDELAY] = std::to_string(kTextSpeed);
  mes[PR_ONLBTNDOWN] = Quoted(kNextPage);
  mes[PR_ONPLAYEND] = Quoted(kPlayEndPage);
  start.Creator(10, mes);
  std::map<int, std::string> log =
      WindowProperties(kLogName, kLogLeft, kLogTop, kLogWidth, kLogHeight);
  log[PR_TEXTDELAY] = "0";
  log[PR_VISIBLE] = "FALSE";
  start.Creator(10, log);
  // FormatHist: the unnamed history format lays its rows out as the history window shows them.
  start.Raw(58, {test::ExprField(Quoted(kLogName)), test::ExprField(Quoted(""))});
  // A frame at a time until the second click; the clicks' events run meanwhile.
  const std::int32_t wait = start.Here();
  start.Wait("16", "FALSE");
  start.Jump(kStartPage, wait, std::string(kClickCounter) + " < 2");
  // TextIns: the message, into the message window, with read marks, waiting until it is empty.
  const std::vector<std::uint8_t> message = MessageStream();
  start.Raw(20, {test::TPageField{'D', message, "", 0, {}}, test::ExprField(Quoted(kMesName)),
                 test::ExprField("TRUE"), test::ExprField("TRUE"), test::ExprField("FALSE")});
  start.WriteTo(folder);

  TScriptWriter click(kClickPage);
  const std::string counter = kClickCounter;
  click.Calc(counter + " = " + counter + " + 1");
  click.If(counter + " == 1").At(1);
  click.Calc(SetProp(PR_LEFT, std::to_string(kMovedLeft)));
  click.Calc(SetProp(PR_TOP, std::to_string(kMovedTop)));
  click.Calc(SetProp(PR_SOURCE, Quoted(kLogo2Tsk)));
  click.At(0);
  click.WriteTo(folder);

  // A left click on the message window: its next page, or after the last one the window emptied
  // (TextClr, which lets the start page's TextIns go on) and the game's end (Terminate). A click
  // before the message has come does nothing.
  TScriptWriter next(kNextPage);
  const std::string index = GetProp(kMesName, PR_INDEX), count = GetProp(kMesName, PR_COUNT);
  next.If(count + " > 0").At(1);
  next.If(index + " + 1 < " + count).At(2);
  next.Calc(SetProp(kMesName, PR_INDEX, index + " + 1"));
  next.At(1).Else().At(2);
  next.Raw(28, {test::ExprField(Quoted(kMesName))});
  next.Raw(45, {});
  next.At(0);
  next.WriteTo(folder);

  // A right click: the history window hidden again, or filled with the whole history (CallHist
  // from row 0, every row, of the unnamed format) and shown.
  TScriptWriter history(kHistoryPage);
  history.If(GetProp(kLogName, PR_VISIBLE)).At(1);
  history.Calc(SetProp(kLogName, PR_VISIBLE, "FALSE"));
  history.At(0).Else().At(1);
  history.Raw(29,
              {test::ExprField(Quoted(kLogName)), test::ExprField("0"), test::ExprField("1000000"),
               test::ExprField("FALSE"), test::ExprField(Quoted(""))});
  history.Calc(SetProp(kLogName, PR_VISIBLE, "TRUE"));
  history.At(0);
  history.WriteTo(folder);

  // The message window's page revealed to its end.
  TScriptWriter played(kPlayEndPage);
  played.Calc(std::string(kPlayEnds) + " = " + kPlayEnds + " + 1");
  played.WriteTo(folder);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pages FOLDER\n");
    return 2;
  }
  try {
    WriteGame(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_pages: %s\n", e.what());
    return 1;
  }
  return 0;
}
