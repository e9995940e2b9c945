/*
 * Settles where the save file goes by probing the game's folder first; only when that fails does
 * it look up the user's data folder, make a subfolder from the cleaned title and carry an older
 * save across. The probe and the folder lookup go through the replaceable calls, while making
 * directories and copying files go straight to the platform layer.
 */
#include "core/savepath.h"

#include "core/errors.h"
#include "core/jstrm.h"
#include "core/streams.h"
#include "platform/charset.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace orvi {
namespace {

constexpr const char* kCannotMakeDataFile = "データファイルを作成することができません";

}  // namespace

std::string GetSpecialFolder(int csidl) {
  if (csidl == CSIDL_APPDATA) {
    if (const auto folder = platform::UserDataFolder()) return *folder;
  }
  throw EOrviError(kCannotMakeDataFile);
}

TSaveFolderCalls TSaveFolderCalls::Platform() {
  return {[](const std::string& folder) {
            // The folder is empty when the game path has no slash, so "." names the current
            // directory for the probe.
            return platform::CanCreateFilesIn(folder.empty() ? "." : folder);
          },
          [] { return platform::UserDataFolder(); }};
}

std::string SafeFolderTitle(const std::string& title) {
  std::string safe = title;
  for (std::size_t i = 0; i < safe.size(); i += CharByteLength(safe, i)) {
    switch (safe[i]) {
      case '\\':
      case '/':
      case ':':
      case ',':
      case ';':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|':
      case '\0':
        safe[i] = '_';
        break;
      default:
        break;
    }
  }
  // The original refused an empty title; "_" keeps such a game able to save.
  if (safe.empty() || safe == "." || safe == "..") safe.assign(1, '_');
  return safe;
}

std::string GetSaveDataPath(const std::string& gamePath, const std::string& title,
                            const TSaveFolderCalls& calls) {
  const std::size_t slash = gamePath.rfind('/');
  // The slash stays on, so "games/a/b.dat" gives "games/a/" and a file name can be appended
  // directly.
  const std::string folder = slash == std::string::npos ? std::string() : gamePath.substr(0, slash + 1);
  // The Program Files rule of Windows has no counterpart here: the probe alone decides.
  if (calls.CanCreateFilesIn(folder)) return folder + SaveDataFile;

  const std::optional<std::string> data = calls.UserDataFolder();
  if (!data) throw EOrviError(kCannotMakeDataFile);
  std::string dataFolder = *data;
  if (!dataFolder.empty() && dataFolder.back() != '/') dataFolder += '/';
  // The title is cleaned before conversion because the cleaning steps through it by its Shift-JIS
  // character lengths.
  dataFolder += platform::Cp932ToUtf8(SafeFolderTitle(title)) + "/";
  if (!platform::ForceDirectories(dataFolder) || !platform::DirectoryExists(dataFolder)) {
    throw EOrviError(kCannotMakeDataFile);
  }
  const std::string result = dataFolder + SaveDataFile;
  const std::string old = folder + SaveDataFile;
  if (platform::FileExists(old) && !platform::FileExists(result)) {
    // A failed copy leaves the old save where it was; the game then starts without it here.
    try {
      TMemoryStream copy;
      // The old save is held whole in memory first, so a load that raises never reaches
      // SaveToFile.
      copy.LoadFromFile(old);
      copy.SaveToFile(result);
    } catch (const EOrviError&) {
    }
  }
  return result;
}

}  // namespace orvi
