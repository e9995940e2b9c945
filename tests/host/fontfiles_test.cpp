// The game's pixel-font files: copied from the game folder and from the root of each archive,
// registered with the real pixel-font manager, and deleted at the end.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "core/errors.h"
#include "core/vrfiles/filemanager.h"
#include "host/host_fixture.h"
#include "host/view/fontfiles.h"
#include "support/archive_fixture.h"
#include "support/error_of.h"
#include "support/qft_writer.h"
#include "text/packfonts.h"

namespace orvi::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Font(const std::string& face, std::int32_t size) {
  return BuildQft(GeneratedQftFace(face, size, 3, 0x41, 7));
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

using EntryFonts = HostFixture;

TEST_F(EntryFonts, FolderAndArchiveFontsAreCopiedRegisteredAndDeleted) {
  const std::string game = m_dir.File("game");
  fs::create_directories(game + "/sub");
  fs::create_directories(game + "/folder.qft");  // a folder is no font
  WriteFileBytes(game + "/a.qft", Font("FaceA", 16));
  WriteFileBytes(game + "/B.QFT", Font("FaceB", 16));
  WriteFileBytes(game + "/notes.txt", {'x'});
  WriteFileBytes(game + "/sub/c.qft", Font("FaceC", 16));  // not directly in the folder
  chmod((game + "/a.qft").c_str(), 0444);
  chmod((game + "/B.QFT").c_str(), 0640);
  // The archive's root holds one new face and one the manager holds already; a font in a folder
  // of the archive is not looked at.
  const std::string archive = m_dir.File("fonts.dat");
  WriteFileBytes(archive, BuildArchive(102, {{"d.qft", Font("FaceD", 24), 0},
                                             {"again.Qft", Font("FaceA", 16), 1},
                                             {"sub\\e.qft", Font("FaceE", 24), 1}}));

  VrFileMan->OnAdd = [](TVrFileManager& m, TVrFileCollection* a) { InstallArchiveFonts(m, a); };
  VrFileMan->SetGameFolder(game);
  VrFileMan->AddArchive(archive);

  const std::string temp = VrFileMan->TempFolder;
  ASSERT_EQ(FontTempFiles->Paths().size(), 3u);
  EXPECT_EQ(PixelFontMan->SectionCount(), 3);
  std::vector<std::string> faces;
  for (int i = 0; i < PixelFontMan->SectionCount(); ++i) {
    faces.push_back(PixelFontMan->GetSection(i)->FaceName());
  }
  // The folder in the order of its sorted listing, then the archive.
  EXPECT_EQ(faces, (std::vector<std::string>{"FaceB", "FaceA", "FaceD"}));
  for (const std::string& path : FontTempFiles->Paths()) {
    SCOPED_TRACE(path);
    EXPECT_EQ(path.rfind(temp + "font", 0), 0u);
    EXPECT_EQ(ModeOf(path), 0600u);
  }
  // The refused copy went at once: only the three registered copies are in the folder.
  std::vector<std::string> copies;
  for (const std::string& name : FilesIn(temp)) {
    if (name.rfind("font", 0) == 0) copies.push_back(temp + name);
  }
  std::vector<std::string> listed = FontTempFiles->Paths();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(copies, listed);
  // Reading the game changed none of its files.
  EXPECT_EQ(ModeOf(game + "/a.qft"), 0444u);
  EXPECT_EQ(ModeOf(game + "/B.QFT"), 0640u);

  FreeViewUnit();
  for (const std::string& path : listed) EXPECT_FALSE(fs::exists(path)) << path;
  InitViewUnit();
}

TEST_F(EntryFonts, AFailedCopyIsDeletedAndRaises) {
  // A member whose data cannot be read: its copy cannot be written.
  std::vector<std::uint8_t> bytes = BuildArchive(102, {{"bad.qft", Font("FaceA", 16), 0}});
  bytes.back() ^= 0xFF;
  bytes[bytes.size() - 2] ^= 0xFF;
  bytes[bytes.size() - 8] ^= 0xFF;
  const std::string archive = m_dir.File("bad.dat");
  WriteFileBytes(archive, bytes);
  VrFileMan->OnAdd = [](TVrFileManager& m, TVrFileCollection* a) { InstallArchiveFonts(m, a); };
  EXPECT_EQ(ErrorOf([&] { VrFileMan->AddArchive(archive); }), kCannotMakeFontFile);
  for (const std::string& name : FilesIn(VrFileMan->TempFolder)) {
    EXPECT_NE(name.rfind("font", 0), 0u) << name;
  }
  EXPECT_EQ(FontTempFiles->Paths().size(), 0u);

  // A damaged font file: the manager's error, and its copy goes too.
  const std::string game = m_dir.File("game");
  fs::create_directories(game);
  WriteFileBytes(game + "/x.qft",
                 BuildQft(GeneratedQftFace("F", 16, 2, 0x41, 1), TQftDamage::BadSignature));
  EXPECT_NE(ErrorOf([&] { VrFileMan->SetGameFolder(game); }), "");
  for (const std::string& name : FilesIn(VrFileMan->TempFolder)) {
    EXPECT_NE(name.rfind("font", 0), 0u) << name;
  }
}

TEST_F(EntryFonts, TheRegistrarDecides) {
  const std::string game = m_dir.File("game");
  fs::create_directories(game);
  WriteFileBytes(game + "/a.qft", {'o', 'n', 'e'});
  WriteFileBytes(game + "/b.qft", {'t', 'w', 'o'});
  std::vector<std::vector<std::uint8_t>> seen;
  int calls = 0;
  FontFileRegistrar = [&](const std::string& path) {
    seen.push_back(ReadFileBytes(path));
    return ++calls == 1;  // takes the first, refuses the second
  };
  InstallArchiveFonts(*VrFileMan, nullptr);
  VrFileMan->SetGameFolder(game);  // no hook set: nothing copied yet
  InstallArchiveFonts(*VrFileMan, nullptr);
  FontFileRegistrar = nullptr;
  EXPECT_EQ(seen, (std::vector<std::vector<std::uint8_t>>{{'o', 'n', 'e'}, {'t', 'w', 'o'}}));
  ASSERT_EQ(FontTempFiles->Paths().size(), 1u);
  EXPECT_EQ(ReadFileBytes(FontTempFiles->Paths()[0]), (std::vector<std::uint8_t>{'o', 'n', 'e'}));
}

}  // namespace
}  // namespace orvi::test
