// orviplay [GAMEFOLDER | ARCHIVE ...]
//
// Plays a game: without parameters the one in the program's own folder and file, else the game
// folder given first and the archives of every parameter. "/config" is the settings dialog. Exit
// codes: 0 when the player ran and ended (or another player runs this game), 1 when the game could
// not start (after an error box, whose text goes to standard error as well), and 2 for bad usage.

#include <iostream>
#include <string>
#include <vector>

#include "host/view/gameini.h"
#include "host/view/view.h"
#include "platform/folders.h"
#include "platform/freetype_fonts.h"
#include "platform/gtk_dialogs.h"
#include "platform/sdl_shell.h"

namespace {

constexpr const char* kUsage =
    "usage: orviplay [GAMEFOLDER | ARCHIVE ...]\n"
    "       orviplay /config\n"
    "Plays the game in GAMEFOLDER (or in the program's own folder and file), with the archives\n"
    "named after it; /config shows the settings.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> params(argv + 1, argv + argc);
  for (const std::string& p : params) {
    if (p == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (p.rfind("--", 0) == 0) {
      std::cerr << "orviplay: unknown option " << p << "\n" << kUsage;
      return 2;
    }
  }
  const std::unique_ptr<orvi::platform::TMessageDialogs> dialogs =
      orvi::platform::CreateGtkDialogs();
  // The installed fonts, made before the main window and kept until the player has ended.
  orvi::platform::TFontLayerOptions fontOptions;
  fontOptions.JapaneseSystem = orvi::platform::SystemLocaleIsJapanese();
  orvi::platform::TFreeTypeFonts fonts(fontOptions);
  orvi::TPlayerStart start;
  start.Params = params;
  start.ProgramFile = orvi::platform::ProgramFile();
  start.Dialogs = dialogs.get();
  start.MakeShell = [](std::string& error) { return orvi::platform::CreateSdlShell(error); };
  if (const auto config = orvi::platform::UserConfigFolder()) {
    start.UserGameIni = *config + "/" + orvi::kGameIniUserFolder + "/" + orvi::kGameIniName;
  }
  start.Err = &std::cerr;
  start.FontCatalog = &fonts.Catalog();
  start.FontRasterizer = &fonts.Rasterizer();
  start.Captions = &fonts.Captions();
  start.JapaneseSystem = [] { return orvi::platform::SystemLocaleIsJapanese(); };
  return orvi::PlayerMain(start);
}
