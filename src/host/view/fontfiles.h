#pragma once

// The game's pixel-font files (".qft"). The pixel-font manager opens a file by its path, so each
// one found in the game folder or in the root of an archive is copied to a file of its own in the
// file manager's private temporary folder and registered there; the copies are deleted when the
// program ends.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvi {

class TVrFileManager;
class TVrFileCollection;

// The raised text when a copy cannot be made or written.
inline constexpr const char* kCannotMakeFontFile = "作業用ファイルが作成できません";

// Host paths of files to delete when the program ends: the registered font copies, and files
// that other units add (a path is listed once, letter case aside). Null outside the unit's life.
class TFontTempFiles {
 public:
  // Adds the path unless it is listed already.
  void Add(const std::string& path);
  bool Contains(const std::string& path) const;
  const std::vector<std::string>& Paths() const { return m_paths; }

 private:
  std::vector<std::string> m_paths;
};
extern std::unique_ptr<TFontTempFiles> FontTempFiles;

// Unit start-up: makes the list. Shutdown: deletes every listed file (failures ignored), then
// frees the list.
void CreateFontTempFiles();
void DeleteFontTempFiles();

// Registers a copied font file (a host path) with the pixel-font manager: true when it took the
// file, false when it refused it (the file is registered already). A damaged file raises. Unset,
// the player's PixelFontMan registers it.
using TFontFileRegistrar = std::function<bool(const std::string& path)>;
extern TFontFileRegistrar FontFileRegistrar;

// The file manager's archive-added hook: the ".qft" names (letter case aside) of the archive's
// root folder, or without an archive those of the files directly in the game folder (only
// listed: nothing on disk changes), are each copied with CreateNewFile (0600, exclusive) to
// "font" + 8 hex digits + ".qft" in the manager's temporary folder, through LoadFile, and
// registered. A copy the manager takes is listed in FontTempFiles; a refused copy is deleted at
// once. A copy that cannot be made or written is deleted and raises kCannotMakeFontFile; a
// damaged font deletes its copy and raises the manager's error.
void InstallArchiveFonts(TVrFileManager& manager, TVrFileCollection* archive);

}  // namespace orvi
