#pragma once

// Where "save.dat" lives: beside the game when the game's folder takes new files, else in a
// folder of the game's title under the user's application-data folder.

#include <functional>
#include <optional>
#include <string>

namespace orvi {

constexpr const char* SaveDataFile = "save.dat";

// Folder kinds the system asks for, by their Windows numbers.
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;

// The folder of that kind, as a host path; raises "データファイルを作成することができません" when
// the system has none (Linux has no Program Files folder).
std::string GetSpecialFolder(int csidl);

// The platform calls the save-folder rule makes (folders are host paths); tests replace them.
struct TSaveFolderCalls {
  std::function<bool(const std::string& folder)> CanCreateFilesIn;
  std::function<std::optional<std::string>()> UserDataFolder;
  static TSaveFolderCalls Platform();
};

// A title as a folder name: each single-byte \ / : , ; * ? " < > | and NUL becomes "_" (a trail
// byte never does), and "", "." and ".." become "_".
std::string SafeFolderTitle(const std::string& title);

// The host path of "save.dat" for a game whose program (or any file of its folder) is the host
// path `gamePath`; the title is system text.
// When files can be made in that folder, "save.dat" there. Otherwise "save.dat" in the title's
// folder under the application-data folder, created as needed; an older "save.dat" of the game
// folder is copied there the first time (never over a save already there). Raises
// "データファイルを作成することができません" when the data folder cannot be had.
std::string GetSaveDataPath(const std::string& gamePath, const std::string& title,
                            const TSaveFolderCalls& calls = TSaveFolderCalls::Platform());

}  // namespace orvi
