#include "host/view/fontfiles.h"

#include <cstdio>

#include "core/errors.h"
#include "core/jstrm.h"
#include "core/streams.h"
#include "core/vrfiles/filemanager.h"
#include "platform/dirlist.h"
#include "platform/files.h"
#include "platform/tempfolder.h"
#include "text/packfonts.h"

namespace orvi {

std::unique_ptr<TFontTempFiles> FontTempFiles;
TFontFileRegistrar FontFileRegistrar;

void TFontTempFiles::Add(const std::string& path) {
  if (!Contains(path)) m_paths.push_back(path);
}

bool TFontTempFiles::Contains(const std::string& path) const {
  for (const std::string& p : m_paths) {
    if (AnsiSameText(p, path)) return true;
  }
  return false;
}

void CreateFontTempFiles() {
  FontTempFiles = std::make_unique<TFontTempFiles>();
}

void DeleteFontTempFiles() {
  if (!FontTempFiles) return;
  for (const std::string& path : FontTempFiles->Paths()) platform::DeleteFile(path);
  FontTempFiles.reset();
}

namespace {

bool IsFontName(const std::string& name) {
  return name.size() >= 4 && AnsiSameText(std::string_view(name).substr(name.size() - 4), ".qft");
}

bool Register(const std::string& path) {
  if (FontFileRegistrar) return FontFileRegistrar(path);
  // Without the manager (outside the unit's life) nothing can take the file.
  return PixelFontMan && PixelFontMan->AddFile(path) != nullptr;
}

// A new file of our own in the temporary folder; null when none can be made.
std::unique_ptr<platform::TFile> NewFontFile(const std::string& folder, std::string& path) {
  static std::uint32_t next = 0;
  if (folder.empty()) return nullptr;
  // A name another copy (or anything else) holds is skipped; a folder that takes no file fails
  // the same way every time, so the search gives up early then.
  for (int tries = 0; tries < 64; ++tries) {
    char name[32];
    std::snprintf(name, sizeof name, "font%08X.qft", next++);
    path = folder + name;
    if (auto file = platform::CreateNewFile(path)) return file;
    if (!platform::FileExists(path)) return nullptr;
  }
  return nullptr;
}

void InstallFont(TVrFileManager& manager, const std::string& name) {
  std::string path;
  std::unique_ptr<platform::TFile> file = NewFontFile(manager.TempFolder, path);
  if (!file) throw EOrviError(kCannotMakeFontFile);
  try {
    std::unique_ptr<TFileStream> stream = TFileStream::FromFile(path, std::move(file));
    manager.LoadFile(*stream, name);
    stream->Flush();
  } catch (const EOrviError&) {
    platform::DeleteFile(path);
    throw EOrviError(kCannotMakeFontFile);
  }
  bool taken = false;
  try {
    taken = Register(path);
  } catch (...) {
    platform::DeleteFile(path);
    throw;
  }
  if (!taken) {
    platform::DeleteFile(path);
    return;
  }
  if (FontTempFiles) {
    FontTempFiles->Add(path);
  } else {
    platform::DeleteFile(path);  // nothing would delete it at the end
  }
}

}  // namespace

void InstallArchiveFonts(TVrFileManager& manager, TVrFileCollection* archive) {
  std::vector<std::string> names;
  if (archive != nullptr) {
    archive->ListFolder("", names);
  } else if (!manager.GameFolder.empty()) {
    // Listing only: the folder's files keep their modes.
    if (const auto entries = platform::ListFolder(manager.GameFolder)) {
      for (const platform::TDirEntry& e : *entries) {
        if (!e.IsFolder) names.push_back(e.Name);
      }
    }
  }
  for (const std::string& name : names) {
    if (IsFontName(name)) InstallFont(manager, name);
  }
}

}  // namespace orvi
