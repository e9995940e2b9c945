// make_pages FOLDER
//
// Writes the demo game's project settings ("orvi.qpb") and its two pages into FOLDER. The start
// page sets the active layer's colour, makes the picture with its click handler and waits with
// events allowed; the handler counts the clicks, moves the picture and changes its source on the
// first and ends the game on the second.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "core/install.h"
#include "core/streams.h"
#include "demo/demo_game.h"
#include "script/params/property_table.h"
#include "script/params/vartable.h"
#include "support/script_writer.h"
#include "support/settings_writer.h"
#include "support/temp_dir.h"

namespace {

using namespace orvi;
using namespace orvi::demo;
using orvi::test::TScriptWriter;

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string SetProp(std::int32_t id, const std::string& value) {
  return "SetProp(" + Quoted(kPictureName) + ", " + std::to_string(id) + ", " + value + ")";
}

void WriteGame(const std::string& folder) {
  test::TSettingsWriter settings;
  settings.Title = kTitle;
  settings.Width = kSceneWidth;
  settings.Height = kSceneHeight;
  settings.StartPage = kStartPage;
  settings.ToolbarVisible = 1;
  settings.StatusSaving = 0;
  settings.Variables = {{PT_INT, kClickCounter, 0, 0, 0, "", {}}};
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
  // No time: the wait lasts until the game ends, and the clicks' events run meanwhile.
  const std::int32_t wait = start.Here();
  start.Wait("0", "FALSE");
  start.Jump(kStartPage, wait);
  start.WriteTo(folder);

  TScriptWriter click(kClickPage);
  const std::string counter = kClickCounter;
  click.Calc(counter + " = " + counter + " + 1");
  click.If(counter + " >= 2").At(1).Raw(45, {}).At(0);
  click.Else().At(1);
  click.Calc(SetProp(PR_LEFT, std::to_string(kMovedLeft)));
  click.Calc(SetProp(PR_TOP, std::to_string(kMovedTop)));
  click.Calc(SetProp(PR_SOURCE, Quoted(kLogo2Tsk)));
  click.At(0);
  click.WriteTo(folder);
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
