// The built-in functions of files and save data: whether a game file exists, a text file read
// into an array, the captions of the game-save slots, copies between the in-memory entries of the
// first archive ("mem:" and "save:" names, the latter kept in "save.dat" as well), and extracting
// game files into a folder of the user's, and the capture of a screen layer into a layered image.
//
// Extracted files go only where the user or the game can see them: every target is resolved
// below its base folder (the desktop, the documents folder, the game folder or the folder the
// user chose) and written by temporary file and rename, never through a symbolic link. A capture
// written to disk goes only below the game folder, by the same rules.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/install.h"
#include "core/jstrm.h"
#include "core/paths.h"
#include "core/streams.h"
#include "core/vrfiles/filemanager.h"
#include "graphics/canvas.h"
#include "graphics/tesk/frame.h"
#include "graphics/tesk/frame_list.h"
#include "host/view/fontfiles.h"
#include "platform/charset.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/gamepath.h"
#include "scene/picturecache_link.h"
#include "scene/qitemex/teskman.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/layer_surface.h"
#include "scene/qitems/orvibase.h"
#include "script/interp/archivefiles.h"
#include "script/params/sysfunc_families.h"
#include "script/params/sysfuncs.h"
#include "script/project/project.h"
#include "script/project/project_host.h"

namespace orvi {
namespace {

// The ids of this family.
enum : std::uint8_t {
  fnGetSaveCaption = 27,
  fnFileExists = 71,
  fnLoadTextFile = 72,
  fnListSaveCaption = 134,
  fnSaveScreen = 137,
  fnExtractFile = 151,
  fnCopyFile = 158,
};

constexpr std::string_view kMemoryPrefix = "mem:";
constexpr std::string_view kSavePrefix = "save:";
// The question after the target's path (the path is never read as a format).
constexpr const char* kOverwriteQuestion =
    "\r\n\r\n既に同名のファイルが存在します。上書きしますか？";
constexpr const char* kQuestionCaption = "確認";
// The extension a capture's name must have; it is always written as a layered image.
constexpr std::string_view kCaptureExtension = ".tsk";
// How captures are coded: raw planes in memory entries, zlib planes on disk; both at level 70.
constexpr std::int32_t kCaptureMemoryCompType = 1;
constexpr std::int32_t kCaptureCompLevel = 70;
// The capture's mode argument: what a written file is then registered with.
enum : std::int32_t {
  kCaptureDeleteAtEnd = 1,
  kCaptureRecordInstall = 2,
};

std::string Str(const TSysCall& c, std::size_t i) {
  return c.Args[i]->GetStr();
}

void SetFlag(TSysCall& c, bool b) {
  c.Target.Value->SetFlag(b);
}

bool HasPrefix(std::string_view name, std::string_view prefix) {
  return AnsiSameText(name.substr(0, prefix.size()), prefix);
}

bool IsMemoryName(std::string_view name) {
  return HasPrefix(name, kMemoryPrefix) || HasPrefix(name, kSavePrefix);
}

// The text after the first "}" of a folder argument that starts with "{", the name between them
// in `special`; nothing when there is no "}". The search steps over double-byte characters, whose
// trail byte may be 0x7D.
std::optional<std::string> SplitSpecialFolder(const std::string& folder, std::string& special) {
  for (std::size_t i = 1; i < folder.size(); i += CharByteLength(folder, i)) {
    if (folder[i] == '}') {
      special = folder.substr(1, i - 1);
      return folder.substr(i + 1);
    }
  }
  return std::nullopt;
}

// A folder under the base as a script gives it: one leading "\" dropped, and a text that could
// climb out of the base ("..") or name a drive or a stream (":") becomes the base itself.
std::string RelativeFolder(std::string rest) {
  if (!rest.empty() && rest[0] == '\\') rest.erase(0, 1);
  if (rest.find("..") != std::string::npos || rest.find(':') != std::string::npos) rest.clear();
  return rest;
}

// Where ExtractFile writes: its base folder (a host path) and the folder below it ("" or a
// game-relative name ending in a separator) that every target name starts with.
struct TExtractFolder {
  std::string Base;
  std::string Prefix;
};

// The destination of ExtractFile with its folders made, or nothing (cancelled, an unknown special
// folder, a folder that cannot be made or is not a name below its base).
std::optional<TExtractFolder> ExtractDestination(TSysCall& c) {
  std::string base;
  std::string rest;
  if (c.Args.size() < 3) {
    platform::TChooserRequest request;
    request.Kind = platform::TChooserKind::Folder;
    request.Owner = platform::TBoxOwner::MainWindow;
    const std::optional<std::string> chosen = ChooseProjectFile(request);
    if (!chosen) return std::nullopt;
    base = platform::HostPath(*chosen);
  } else {
    const std::string folder = Str(c, 2);
    if (!folder.empty() && folder[0] == '{') {
      std::string special;
      const std::optional<std::string> after = SplitSpecialFolder(folder, special);
      if (!after) return std::nullopt;
      std::optional<std::string> found;
      if (AnsiSameText(special, "Desktop")) {
        found = platform::DesktopFolder();
      } else if (AnsiSameText(special, "MyDocuments")) {
        found = platform::DocumentsFolder();
      }
      if (!found) return std::nullopt;
      base = *found;
      rest = RelativeFolder(*after);
    } else {
      // The game folder stands for the program's own: the player's program lives in a system
      // folder that takes no files, while a game's program file lives in its game folder.
      if (!VrFileMan || VrFileMan->GameFolder.empty()) return std::nullopt;
      base = VrFileMan->GameFolder;
      rest = RelativeFolder(folder);
    }
  }
  if (base.empty()) return std::nullopt;
  if (!platform::DirectoryExists(base) && !platform::ForceDirectories(base)) return std::nullopt;
  if (rest.empty()) return TExtractFolder{base, std::string()};
  // What remains is a name below the base, never an absolute one ("/etc", "\\host\x").
  if (!platform::IsSafeGameName(rest)) return std::nullopt;
  platform::TGameFolder root(base);
  const std::string prefix = AddBackSlash(rest);
  if (!root.FindFolder(rest)) {
    // The folders of a file to be written are made (never through a link); the name of that
    // file is not created, and the folder is looked for afresh below.
    root.PathForWrite(prefix + "~", true);
    if (!root.FindFolder(rest)) return std::nullopt;
  }
  return TExtractFolder{base, prefix};
}

// The text after a name's last separator ("\" or "/", never a trail byte).
std::string FileNamePart(const std::string& name) {
  const std::size_t cut = LastPathDelimiter(name);
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// The names an element of ExtractFile's list stands for: those of a pattern's folder whose
// file-name part matches it, or the element itself. A name that both an archive and the game
// folder list is taken once, so that its target is neither asked about nor written twice.
std::vector<std::string> ElementNames(const std::string& element) {
  if (element.find_first_of("*?") == std::string::npos) return {element};
  const std::string folder = TVrFileManager::ExtractFolder(element);
  const std::string mask = element.substr(folder.size());
  std::vector<std::string> listed;
  VrFileMan->ListFolder(folder, listed);
  std::vector<std::string> names;
  for (const std::string& name : listed) {
    if (!MatchesFileMask(mask, FileNamePart(name))) continue;
    if (std::none_of(names.begin(), names.end(),
                     [&](const std::string& s) { return AnsiSameText(s, name); })) {
      names.push_back(name);
    }
  }
  return names;
}

// A host path as the choosers give paths to scripts: CP932 with "\" between folders.
std::string PathText(const std::string& hostPath) {
  return platform::ChosenPathText(hostPath).value_or(platform::HostPathText(hostPath));
}

// A game-relative name below a host folder, for messages.
std::string JoinHostPath(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + platform::HostPath(name);
}

void ExtractFile(TSysCall& c) {
  SetFlag(c, false);
  if (!VrFileMan) return;
  const std::optional<TExtractFolder> destination = ExtractDestination(c);
  if (!destination) return;
  platform::TGameFolder target(destination->Base);
  bool confirm = c.Args.size() < 2 || c.Args[1]->GetFlag();
  bool noToAll = false;
  const TCustomParam& list = *c.Args[0];
  const std::int32_t count = list.GetCount();
  const TMessageButtons buttons =
      count == 1 ? TMessageButtons::YesNo : TMessageButtons::YesNoCancelAll;
  for (std::int32_t e = 0; e < count; ++e) {
    std::string element = list.GetStrAt(e);
    if (!element.empty() && element[0] == '\\') element.erase(0, 1);
    for (const std::string& name : ElementNames(element)) {
      if (!VrFileMan->Exists(name)) continue;
      const std::string targetName = destination->Prefix + FileNamePart(name);
      if (confirm) {
        const std::optional<std::string> existing = target.FindFile(targetName);
        if (existing) {
          if (noToAll) continue;
          const std::string question = PathText(*existing) + kOverwriteQuestion;
          const TMessageResult answer =
              ShowProjectMessage(question, kQuestionCaption, TMessageIcon::Information, buttons);
          if (answer == TMessageResult::Cancel) break;
          if (answer == TMessageResult::NoToAll) noToAll = true;
          if (answer == TMessageResult::YesToAll) confirm = false;
          // No, No to all, and a box that could not be shown, which nobody answered.
          if (answer != TMessageResult::Yes && answer != TMessageResult::YesToAll) continue;
        }
      }
      TMemoryStream data;
      VrFileMan->LoadFile(data, name);
      std::string error;
      const std::optional<std::string> path = target.PathForWrite(targetName, true, &error);
      const std::string shown = PathText(JoinHostPath(destination->Base, targetName));
      if (!path) throw EOrviError(shown + ":書き込めません: " + error);
      if (!platform::AtomicWriteFile(*path, data.Memory(), static_cast<std::size_t>(data.GetSize()),
                                     &error)) {
        throw EOrviError(shown + ":書き込めません: " + error);
      }
      SetFlag(c, true);
    }
  }
}

void CopyFile(TSysCall& c) {
  SetFlag(c, false);
  const std::string source = Str(c, 0);
  const std::string destination = Str(c, 1);
  if (!VrFileMan || VrFileMan->ArchiveCount() == 0) return;
  if (!IsMemoryName(source) || destination.empty()) return;
  TVrFile* from = VrFileMan->FindFile(source);
  if (from == nullptr) return;
  TMemoryStream bytes;
  if (from->Content) {
    bytes.LoadFromStream(*from->Content);
  } else {
    VrFileMan->LoadFile(bytes, source);
  }
  TVrFile* to = VrFileMan->FindFile(destination);
  // A member stored in an archive file has no content of its own to replace: it stays as it is.
  if (to != nullptr && !to->Content) return;
  if (to == nullptr) to = &VrFileMan->GetArchive(0).AddMemoryEntry(destination);
  to->Content->LoadFromStream(bytes);
  if (HasPrefix(destination, kSavePrefix)) {
    // The entry in memory has changed already; only "save.dat" stays as it was on a failure.
    if (Project == nullptr || !Project->WriteScriptFile(destination, bytes)) return;
  }
  SetFlag(c, true);
}

bool HasCaptureExtension(std::string_view name) {
  return name.size() >= kCaptureExtension.size() &&
         AnsiSameText(name.substr(name.size() - kCaptureExtension.size()), kCaptureExtension);
}

// The scene root while it is a real one, or null.
TOrviBaseList* CaptureScene() {
  return dynamic_cast<TOrviBaseList*>(Bases);
}

// The capture of a layer, frame-sized (the scene's size), into a frame's 24-bit composite. The
// layer draws its dirty parts first; its surface is copied at 1:1 through the present target,
// which converts any other depth through its 8-bit colours. A scene without the layer or its
// surface leaves the composite black.
void CaptureLayer(TOrviBaseList& scene, bool backLayer, TTeskFrame& frame) {
  const std::int32_t w = scene.GetWidth();
  const std::int32_t h = scene.GetHeight();
  frame.Composite.SetSize(w, h, 24);
  TOrviBase* layer = backLayer ? scene.GetBackLayer() : scene.GetActiveLayer();
  if (layer == nullptr) return;
  layer->Draw();
  TCustomDIBX* surface = layer->GetSurface();
  if (surface == nullptr) return;
  TDIBPresentTarget target(frame.Composite);
  surface->StretchToDC(target, 0, 0, w, h, 0, 0, w, h);
}

// A capture into the in-memory entry `name`: false, and nothing changed, for a member stored in
// an archive file (it has no content of its own to replace), and false when a "save:" entry
// could not be put into "save.dat" (the entry in memory has changed already).
bool StoreCaptureInMemory(const std::string& name, const TTeskFrameList& image) {
  if (VrFileMan->ArchiveCount() == 0) return false;
  TVrFile* entry = VrFileMan->FindFile(name);
  if (entry != nullptr && !entry->Content) return false;
  if (entry == nullptr) entry = &VrFileMan->GetArchive(0).AddMemoryEntry(name);
  TMemoryStream bytes;
  image.SaveToStream(bytes, kCaptureMemoryCompType, kCaptureCompLevel);
  bytes.SetPosition(0);
  entry->Content->Clear();
  entry->Content->LoadFromStream(bytes);
  if (!HasPrefix(name, kSavePrefix)) return true;
  bytes.SetPosition(0);
  return Project != nullptr && Project->WriteScriptFile(name, bytes);
}

// Registers a capture written to disk at `path` under `name`, as the mode asks.
void RegisterCapture(std::int32_t mode, const std::string& name, const std::string& path,
                     platform::TGameFolder& game) {
  if (mode == kCaptureDeleteAtEnd) {
    if (FontTempFiles) FontTempFiles->Add(path);
  } else if (mode == kCaptureRecordInstall) {
    const std::optional<std::string> record = game.FindFile(InstallRecordFile);
    if (!record) return;
    TOrviInstallSet install;
    install.LoadFromFile(*record);
    if (install.IndexOfFile(name) >= 0) return;
    install.AddFile(name);
    install.SaveToFile(*record);
  }
}

void SaveScreen(TSysCall& c) {
  SetFlag(c, false);
  const std::string name = Str(c, 0);
  if (!VrFileMan || VrFileMan->GameFolder.empty()) return;
  if (!platform::DirectoryExists(VrFileMan->GameFolder) || !HasCaptureExtension(name)) return;
  TOrviBaseList* scene = CaptureScene();
  if (scene == nullptr) return;
  // A scene or a requested size beyond any surface's (a script may set either to any int32) gives
  // false rather than taking gigabytes.
  if (!IsSurfaceSize(scene->GetWidth(), scene->GetHeight())) return;

  TTeskFrameList image;
  TTeskFrame& frame = image.AddFrame();
  frame.TransColor = -1;
  frame.TransRGB = -1;
  const bool backLayer = c.Args.size() > 3 && c.Args[3]->GetFlag();
  CaptureLayer(*scene, backLayer, frame);

  std::int32_t w = c.Args.size() > 1 ? c.Args[1]->GetInt() : 0;
  std::int32_t h = c.Args.size() > 2 ? c.Args[2]->GetInt() : 0;
  if (w == 0) w = scene->GetWidth();
  if (h == 0) h = scene->GetHeight();
  if (w <= 0 || h <= 0 || !IsSurfaceSize(w, h)) return;
  if (w != frame.Composite.GetWidth() || h != frame.Composite.GetHeight()) {
    frame.Composite.Resize(w, h, rfSmooth, -1);
  }

  const bool inMemory = IsMemoryName(name);
  std::string path;
  platform::TGameFolder game(VrFileMan->GameFolder);
  if (inMemory) {
    if (!StoreCaptureInMemory(name, image)) return;
  } else {
    // Safer than joining the game folder and the name: a name that climbs out of the game
    // folder, names a drive or an absolute path, or passes through a link is refused, so that
    // nothing is written, deleted at the end or recorded outside the game.
    const std::optional<std::string> target = game.PathForWrite(name, false);
    if (!target) return;
    path = *target;
    image.SaveToFile(path);
  }
  if (TeskMan != nullptr) TeskMan->Unload(name);
  SetFlag(c, true);
  if (c.Args.size() > 4 && !inMemory) RegisterCapture(c.Args[4]->GetInt(), name, path, game);
}

void LoadTextFile(TSysCall& c) {
  SetFlag(c, false);
  const std::string name = Str(c, 1);
  if (!VrFileMan || !ArchiveFileExists(name)) return;
  TMemoryStream data;
  VrFileMan->LoadFile(data, name);
  const std::string text(reinterpret_cast<const char*>(data.Memory()),
                         static_cast<std::size_t>(data.GetSize()));
  const std::vector<std::string> lines = SplitLines(text);
  if (lines.empty()) return;
  TCustomParam& v = c.Writable(0);
  // More lines than any array may hold raise the dimension error (the count saturates).
  const auto n = static_cast<std::int32_t>(std::min<std::size_t>(lines.size(), INT32_MAX));
  v.SetDims({n});
  for (std::int32_t i = 0; i < n; ++i) v.SetStrAt(i, lines[static_cast<std::size_t>(i)]);
  SetFlag(c, true);
}

void ListSaveCaption(TSysCall& c) {
  static const std::vector<std::pair<std::string, std::int32_t>> kNone;
  const auto& captions = Project != nullptr ? Project->SlotCaptions : kNone;
  const auto n = static_cast<std::int32_t>(std::min<std::size_t>(captions.size(), INT32_MAX));
  c.Target.Value->SetInt(n);
  // With no captions SetDims raises the dimension error, which ends the expression after the
  // count was written.
  if (c.Args.size() > 0) {
    TCustomParam& v = c.Writable(0);
    v.SetDims({n});
    for (std::int32_t i = 0; i < n; ++i) v.SetStrAt(i, captions[static_cast<std::size_t>(i)].first);
  }
  if (c.Args.size() > 1) {
    TCustomParam& v = c.Writable(1);
    v.SetDims({n});
    for (std::int32_t i = 0; i < n; ++i)
      v.SetIntAt(i, captions[static_cast<std::size_t>(i)].second);
  }
}

}  // namespace

void RegisterFileFunctions() {
  const auto reg = &TSysFuncMan::Register;
  reg(fnFileExists, [](TSysCall& c) {
    const std::string name = Str(c, 0);
    SetFlag(c, !name.empty() && VrFileMan && VrFileMan->Exists(name));
  });
  reg(fnLoadTextFile, LoadTextFile);
  reg(fnGetSaveCaption, [](TSysCall& c) {
    c.Target.Value->SetStr(Project != nullptr ? Project->GetSlotCaption(c.Args[0]->GetInt())
                                              : std::string());
  });
  reg(fnListSaveCaption, ListSaveCaption);
  reg(fnCopyFile, CopyFile);
  reg(fnSaveScreen, SaveScreen);
  reg(fnExtractFile, ExtractFile);
}

}  // namespace orvi
