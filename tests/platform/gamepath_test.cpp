// Game-relative names resolved against a real folder tree: letter case, both separators, names
// stored as UTF-8 and as raw Shift-JIS, trail bytes that look like separators or letters, and
// names that try to leave the game folder.

#include "platform/gamepath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

using orvi::platform::IsSafeGameName;
using orvi::platform::TGameEntry;
using orvi::platform::TGameFolder;
using orvi::test::ReadFileBytes;
using orvi::test::WriteFileBytes;

std::string U8(const char8_t* s) {
  return reinterpret_cast<const char*>(s);
}

// A scratch folder holding the game folder "root" and, next to it, things a name must never reach.
class TGameTree {
 public:
  TGameTree() : m_root(m_dir.File("root")) {
    MakeFolder(m_root);
    WriteFileBytes(m_dir.File("outside.txt"), {'o', 'u', 't'});
    MakeFolder(m_dir.File("outside"));
    WriteFileBytes(m_dir.File("outside/secret.txt"), {'s'});
  }

  const std::string& Root() const { return m_root; }
  // The host path of `relative` (host bytes, "/" between folders) under the root.
  std::string At(const std::string& relative) const { return m_root + "/" + relative; }
  // Creates the file `relative` under the root (its folders must exist).
  void File(const std::string& relative) const { WriteFileBytes(At(relative), {'x'}); }
  void Folder(const std::string& relative) const { MakeFolder(At(relative)); }
  void Link(const std::string& relative, const std::string& target) const {
    ASSERT_EQ(::symlink(target.c_str(), At(relative).c_str()), 0) << relative;
  }
  // Every entry beside the root, which no name may add to, remove or change.
  std::vector<std::string> Outside() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(m_dir.Path())) {
      const std::string path = e.path().string();
      if (path.rfind(m_root, 0) != 0) names.push_back(path);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string OutsideFile() const { return m_dir.File("outside.txt"); }

 private:
  static void MakeFolder(const std::string& path) {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
  }

  orvi::test::TTempDir m_dir;
  std::string m_root;
};

TEST(GamePathSafeNames, Table) {
  struct TCase {
    const char* Name;
    bool Safe;
  };
  const TCase cases[] = {
      {"bg\\title.png", true},
      {"a/b\\c", true},
      {".\\a\\.\\b", true},
      {".", true},
      {"...\\x", true},  // an ordinary name on disk, reached only through a listing
      // ソ and 表 end in 0x5C, which belongs to the character: no separator, no ".." component.
      {"ソ..\\x", true},
      {"表..", true},
      {"", false},
      {"..", false},
      {"..\\x", false},
      {"a\\..\\..\\x", false},
      {"a/../b", false},
      {"a\\..", false},
      {"c:\\x", false},
      {"c:x", false},
      {"a\\b:c", false},
      {"\\x", false},
      {"/etc/passwd", false},
      {"\\\\srv\\x", false},
      {"a\tb", false},
      {"a\\\nb", false},
      {"\x1F", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(IsSafeGameName(c.Name), c.Safe);
  }
}

TEST(GamePathFind, CaseSeparatorsAndJapaneseNames) {
  TGameTree tree;
  tree.Folder("bg");
  tree.File("bg/title.png");
  tree.Folder("Data");
  tree.Folder(U8(u8"Data/画像"));
  tree.File(U8(u8"Data/画像/CG01.PNG"));
  // Copied without conversion: the names on disk are Shift-JIS bytes.
  tree.Folder("音楽");
  tree.File("音楽/曲.ogg");
  // Trail byte 0x5C (表 is 95 5C, ソ is 83 5C), as UTF-8 and as raw bytes.
  tree.Folder(U8(u8"表"));
  tree.File(U8(u8"表/ソ.txt"));
  tree.Folder("能");
  tree.File("能/ソ.txt");
  // Full-width letters and trail bytes in the range of ASCII capitals have no case: ア is 83 41,
  // and lowering its trail byte would make it ヂ (83 61).
  tree.File(U8(u8"Ａ.txt"));
  tree.Folder("kana");
  tree.File(U8(u8"kana/ヂ.txt"));

  TGameFolder folder(tree.Root());
  struct TCase {
    const char* Name;
    std::optional<std::string> File;    // relative to the root, or not found
    std::optional<std::string> Folder;  // the same for FindFolder
  };
  const TCase cases[] = {
      {"BG\\Title.PNG", "bg/title.png", std::nullopt},
      {"bg/title.png", "bg/title.png", std::nullopt},
      {"Bg\\\\/title.png", "bg/title.png", std::nullopt},
      {".\\bg\\.\\TITLE.png", "bg/title.png", std::nullopt},
      {"data\\画像\\cg01.png", U8(u8"Data/画像/CG01.PNG"), std::nullopt},
      {"DATA/画像", std::nullopt, U8(u8"Data/画像")},
      {"音楽\\曲.OGG", "音楽/曲.ogg", std::nullopt},
      {"表\\ソ.TXT", U8(u8"表/ソ.txt"), std::nullopt},
      {"能/ソ.txt", "能/ソ.txt", std::nullopt},
      {"Ａ.txt", U8(u8"Ａ.txt"), std::nullopt},
      {"ａ.txt", std::nullopt, std::nullopt},
      {"KANA\\ヂ.TXT", U8(u8"kana/ヂ.txt"), std::nullopt},
      {"kana\\ア.txt", std::nullopt, std::nullopt},
      {"bg", std::nullopt, "bg"},
      {"bg\\", std::nullopt, "bg"},
      {"bg\\title.png\\", std::nullopt, std::nullopt},
      {"bg\\title.png\\.", std::nullopt, std::nullopt},
      {"bg\\missing.png", std::nullopt, std::nullopt},
      {"missing\\title.png", std::nullopt, std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto file = folder.FindFile(c.Name);
    EXPECT_EQ(file, c.File ? std::optional(tree.At(*c.File)) : std::nullopt);
    const auto found = folder.FindFolder(c.Name);
    EXPECT_EQ(found, c.Folder ? std::optional(tree.At(*c.Folder)) : std::nullopt);
  }
  EXPECT_EQ(folder.FindFolder(""), tree.Root());
  EXPECT_EQ(folder.FindFolder(".\\"), tree.Root());
  EXPECT_EQ(folder.FindFile(""), std::nullopt);

  TGameFolder missing(tree.At("none"));
  EXPECT_EQ(missing.FindFolder(""), std::nullopt);
  EXPECT_EQ(missing.FindFile("bg\\title.png"), std::nullopt);
}

TEST(GamePathFind, SeveralMatchesChooseDeterministically) {
  TGameTree tree;
  tree.File("Dup.txt");
  tree.File("dup.txt");
  tree.File("DUP.TXT");
  // One name as UTF-8 and as raw Shift-JIS: both equal the name byte for byte.
  tree.File(U8(u8"ウ.txt"));
  tree.File("ウ.txt");
  // A file and a folder alike but for case: each lookup takes the kind it wants.
  tree.File("same");
  tree.Folder("SAME");
  tree.File("SAME/in.txt");

  TGameFolder folder(tree.Root());
  struct TCase {
    const char* Name;
    std::string File;
  };
  const TCase cases[] = {
      {"dup.txt", "dup.txt"},  // an exact match wins over the first in order
      {"DUP.TXT", "DUP.TXT"},
      {"Dup.txt", "Dup.txt"},
      {"dUP.txt", "DUP.TXT"},  // else the first by bytes among the names equal under the fold
      {"ウ.TXT", "ウ.txt"},    // raw 83 45 sorts before UTF-8 E3 82 A6
      {"ウ.txt", "ウ.txt"},
      {"Same", "same"},
      {"same\\IN.TXT", "SAME/in.txt"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(folder.FindFile(c.Name), tree.At(c.File));
  }
  EXPECT_EQ(folder.FindFolder("same"), tree.At("SAME"));
}

TEST(GamePathEscapes, NamesOutsideTheRootAreRefused) {
  TGameTree tree;
  tree.Folder("bg");
  tree.File("bg/title.png");
  tree.File("tab\tname.txt");  // on disk, but no safe name reaches it
  const std::vector<std::string> before = tree.Outside();

  TGameFolder folder(tree.Root());
  const std::string absolute = tree.OutsideFile();
  const char* const names[] = {
      "..\\outside.txt",
      "../outside.txt",
      "bg\\..\\..\\outside.txt",
      "bg\\..\\title.png",
      "..",
      "..\\outside",
      "/etc/passwd",
      absolute.c_str(),
      "\\\\srv\\share\\x",
      "\\outside.txt",
      "c:\\outside.txt",
      "c:outside.txt",
      "tab\tname.txt",
      "bg\\title.png\n",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(folder.FindFile(name), std::nullopt);
    EXPECT_EQ(folder.FindFolder(name), std::nullopt);
    EXPECT_EQ(folder.ListFolder(name), std::nullopt);
    for (bool create : {false, true}) {
      std::string error;
      EXPECT_EQ(folder.PathForWrite(name, create, &error), std::nullopt);
      EXPECT_FALSE(error.empty());
    }
  }
  EXPECT_EQ(tree.Outside(), before);
  EXPECT_EQ(ReadFileBytes(tree.OutsideFile()), (std::vector<std::uint8_t>{'o', 'u', 't'}));
}

TEST(GamePathLinks, FollowedForReadingNeverWrittenThrough) {
  TGameTree tree;
  tree.Link("shared", "../outside");
  tree.Link("LinkedFile", "../outside.txt");
  tree.Link("dangling", "../nowhere.txt");
  tree.Folder("save");
  tree.Link("save/slot", "../../outside");
  const std::vector<std::string> before = tree.Outside();

  TGameFolder folder(tree.Root());
  EXPECT_EQ(folder.FindFile("SHARED\\Secret.txt"), tree.At("shared/secret.txt"));
  EXPECT_EQ(folder.FindFile("linkedfile"), tree.At("LinkedFile"));
  EXPECT_EQ(folder.FindFile("dangling"), std::nullopt);
  const auto listing = folder.ListFolder("");
  ASSERT_TRUE(listing);
  std::vector<std::pair<std::string, bool>> seen;
  for (const TGameEntry& e : *listing) seen.emplace_back(e.Name, e.IsFolder);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                      {"LinkedFile", false}, {"save", true}, {"shared", true}}));

  const char* const names[] = {"shared\\secret.txt", "shared\\new.txt",     "linkedfile",
                               "dangling",           "save\\slot\\new.txt", "shared\\a\\b.txt"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    for (bool create : {false, true}) {
      std::string error;
      EXPECT_EQ(folder.PathForWrite(name, create, &error), std::nullopt);
      EXPECT_FALSE(error.empty());
    }
  }
  EXPECT_EQ(tree.Outside(), before);
}

TEST(GamePathLinks, LoopsEndWithoutHanging) {
  TGameTree tree;
  tree.Folder("bg");
  tree.File("bg/title.png");
  tree.Link("loop", ".");
  tree.Link("self", "self");
  tree.Link("ping", "pong");
  tree.Link("pong", "ping");

  TGameFolder folder(tree.Root());
  EXPECT_EQ(folder.FindFile("LOOP\\loop\\bg\\title.png"), tree.At("loop/loop/bg/title.png"));
  std::string deep;
  for (int i = 0; i < 100; ++i) deep += "loop\\";
  EXPECT_EQ(folder.FindFile(deep + "bg\\title.png"), std::nullopt);  // past the kernel's limit
  EXPECT_EQ(folder.FindFile("self"), std::nullopt);
  EXPECT_EQ(folder.FindFolder("self"), std::nullopt);
  EXPECT_EQ(folder.FindFile("ping\\x"), std::nullopt);
  std::string error;
  EXPECT_EQ(folder.PathForWrite("pong", true, &error), std::nullopt);
  EXPECT_EQ(folder.PathForWrite("self\\x", true, &error), std::nullopt);
  const auto listing = folder.ListFolder("");
  ASSERT_TRUE(listing);
  std::vector<std::string> names;
  for (const TGameEntry& e : *listing) names.push_back(e.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"bg", "loop"}));
}

TEST(GamePathWrite, MatchesExistingAndSpellsNewNames) {
  TGameTree tree;
  tree.Folder("bg");
  tree.File("bg/title.png");
  tree.Folder("Data");
  tree.Folder(U8(u8"Data/画像"));
  tree.Folder("音楽");

  TGameFolder folder(tree.Root());
  struct TCase {
    const char* Name;
    bool Create;
    std::optional<std::string> Path;  // relative to the root, or an error
  };
  const TCase cases[] = {
      {"BG\\TITLE.PNG", false, "bg/title.png"},
      {"Bg/New.Dat", false, "bg/New.Dat"},
      {"data\\画像\\セーブ01.dat", false, U8(u8"Data/画像/セーブ01.dat")},
      {"音楽\\表ソ.dat", false, "音楽/" + U8(u8"表ソ.dat")},  // new names are always UTF-8
      {"bg\\", true, std::nullopt},
      {"bg", true, std::nullopt},                    // a folder
      {"bg\\title.png\\x.dat", true, std::nullopt},  // a file on the way
      {"nofolder\\x.dat", false, std::nullopt},
      {"\xED\x40.dat", true, std::nullopt},  // NEC duplicate of FA 5C: cannot be found again
      {"\x81/x\\y", true, std::nullopt},     // not CP932: a lead byte before '/'
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string error;
    const auto path = folder.PathForWrite(c.Name, c.Create, &error);
    EXPECT_EQ(path, c.Path ? std::optional(tree.At(*c.Path)) : std::nullopt);
    EXPECT_EQ(error.empty(), c.Path.has_value()) << error;
  }
  EXPECT_FALSE(std::filesystem::exists(tree.At("nofolder")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.Root()), {}), 3);
  EXPECT_EQ(folder.PathForWrite("bg\\a.dat", false), tree.At("bg/a.dat"));  // no error wanted
}

TEST(GamePathWrite, CreatesFoldersAndDropsStaleListings) {
  TGameTree tree;
  tree.Folder("bg");
  TGameFolder folder(tree.Root());
  // Both listings are read and cached before anything is written.
  EXPECT_EQ(folder.FindFolder("save"), std::nullopt);
  const auto before = folder.ListFolder("bg");
  ASSERT_TRUE(before);
  EXPECT_TRUE(before->empty());

  std::string error;
  const auto save = folder.PathForWrite("Save\\表\\ソ01.dat", true, &error);
  ASSERT_EQ(save, tree.At(U8(u8"Save/表/ソ01.dat"))) << error;
  struct stat st;
  ASSERT_EQ(::stat(tree.At(U8(u8"Save/表")).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  WriteFileBytes(*save, {'1'});
  EXPECT_EQ(folder.FindFile("SAVE\\表\\ソ01.DAT"), save);
  // A second file in the new folder goes next to the first.
  EXPECT_EQ(folder.PathForWrite("save\\表\\ソ02.dat", false), tree.At(U8(u8"Save/表/ソ02.dat")));

  const auto written = folder.PathForWrite("BG\\shot.png", false);
  ASSERT_EQ(written, tree.At("bg/shot.png"));
  WriteFileBytes(*written, {'p'});
  const auto after = folder.ListFolder("bg");
  ASSERT_TRUE(after);
  ASSERT_EQ(after->size(), 1u);
  EXPECT_EQ((*after)[0].Name, "shot.png");
}

// Files and folders made and removed behind the resolver's back, after their folders were read
// and cached: every lookup answers as the disk is now.
TEST(GamePathCache, AnswersAsTheDiskIsNow) {
  TGameTree tree;
  tree.Folder("bg");
  tree.File("bg/old.png");
  tree.File("bg/Gone.png");
  tree.Folder("bg/sub");
  tree.File("bg/sub/deep.txt");
  tree.File("bg/was_file");
  TGameFolder folder(tree.Root());
  // Every folder read and cached first, hits and misses alike.
  ASSERT_EQ(folder.FindFile("bg\\old.png"), tree.At("bg/old.png"));
  ASSERT_EQ(folder.FindFile("bg\\gone.png"), tree.At("bg/Gone.png"));
  ASSERT_EQ(folder.FindFile("bg\\sub\\deep.txt"), tree.At("bg/sub/deep.txt"));
  ASSERT_EQ(folder.FindFile("bg\\late.png"), std::nullopt);
  ASSERT_EQ(folder.FindFile("new\\a.txt"), std::nullopt);
  ASSERT_EQ(folder.FindFile("bg\\was_file"), tree.At("bg/was_file"));
  ASSERT_TRUE(folder.ListFolder("bg"));

  tree.File("bg/late.png");  // a new file in a read folder
  tree.Folder("new");        // a new folder and its file
  tree.File("new/A.TXT");
  ::unlink(tree.At("bg/Gone.png").c_str());  // gone, then back in another case
  tree.File("bg/GONE.PNG");
  ::unlink(tree.At("bg/sub/deep.txt").c_str());  // a folder and its file gone
  ::rmdir(tree.At("bg/sub").c_str());
  ::unlink(tree.At("bg/was_file").c_str());  // a file that became a folder
  tree.Folder("bg/was_file");

  struct TCase {
    const char* Name;
    std::optional<std::string> File;    // what FindFile answers
    std::optional<std::string> Folder;  // what FindFolder answers
  };
  const TCase cases[] = {
      {"bg\\late.png", tree.At("bg/late.png"), std::nullopt},
      {"NEW\\a.txt", tree.At("new/A.TXT"), std::nullopt},
      {"new", std::nullopt, tree.At("new")},
      {"bg\\gone.png", tree.At("bg/GONE.PNG"), std::nullopt},
      {"bg\\sub\\deep.txt", std::nullopt, std::nullopt},
      {"bg\\sub", std::nullopt, std::nullopt},
      {"bg\\was_file", std::nullopt, tree.At("bg/was_file")},
      {"bg\\old.png", tree.At("bg/old.png"), std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(folder.FindFile(c.Name), c.File);
    EXPECT_EQ(folder.FindFolder(c.Name), c.Folder);
  }
  EXPECT_EQ(folder.ListFolder("bg\\sub"), std::nullopt);
  const auto listing = folder.ListFolder("bg");
  ASSERT_TRUE(listing);
  std::vector<std::string> names;
  for (const TGameEntry& e : *listing) names.push_back(e.HostName);
  EXPECT_EQ(names, (std::vector<std::string>{"GONE.PNG", "late.png", "old.png", "was_file"}));

  // A file written through PathForWrite where a cached listing has no such name yet takes the
  // name already on disk, never a second spelling beside it.
  tree.File("bg/Shot.PNG");
  EXPECT_EQ(folder.PathForWrite("bg\\shot.png", false), tree.At("bg/Shot.PNG"));
}

TEST(GamePathList, NamesOrderAndWhatIsLeftOut) {
  TGameTree tree;
  tree.Folder("Listed");
  const std::string in = "Listed/";
  tree.File(in + "B.txt");
  tree.File(in + "a.txt");
  tree.File(in + "_x.txt");
  tree.Folder(in + "C");
  tree.File(in + U8(u8"ア.txt"));
  tree.File(in + "イ.txt");            // raw Shift-JIS
  tree.File(in + U8(u8"\u00E9.txt"));  // CP932 lacks é, but its bytes C3 A9 are CP932 ﾃｩ
  tree.File(in + U8(u8"ウ.txt"));      // once as UTF-8, once raw: listed once
  tree.File(in + "ウ.txt");
  tree.File(in + "\x80\xFF.txt");      // neither UTF-8 nor CP932
  tree.File(in + U8(u8"\u0100.txt"));  // CP932 lacks Ā, and its bytes C4 80 are not CP932
  tree.File(in + "back\\slash.txt");   // a separator inside: no game name reaches it
  tree.File(in + "colon:name.txt");    // a colon: refused in every game name
  ASSERT_EQ(::mkfifo(tree.At(in + "fifo").c_str(), 0644), 0);  // cannot be opened as a file

  TGameFolder folder(tree.Root());
  const auto listing = folder.ListFolder("LISTED");
  ASSERT_TRUE(listing);
  struct TExpected {
    std::string Name;
    std::string HostName;
    bool IsFolder;
  };
  const TExpected expected[] = {
      {"_x.txt", "_x.txt", false},       {"a.txt", "a.txt", false},
      {"B.txt", "B.txt", false},         {"C", "C", true},
      {"ア.txt", U8(u8"ア.txt"), false}, {"イ.txt", "イ.txt", false},
      {"ウ.txt", "ウ.txt", false},       {"\xC3\xA9.txt", "\xC3\xA9.txt", false},
  };
  ASSERT_EQ(listing->size(), std::size(expected));
  for (std::size_t i = 0; i < listing->size(); ++i) {
    SCOPED_TRACE(expected[i].Name);
    EXPECT_EQ((*listing)[i].Name, expected[i].Name);
    EXPECT_EQ((*listing)[i].HostName, expected[i].HostName);
    EXPECT_EQ((*listing)[i].IsFolder, expected[i].IsFolder);
    // Every listed name leads back to the entry listed.
    const auto path = expected[i].IsFolder ? folder.FindFolder("listed\\" + expected[i].Name)
                                           : folder.FindFile("listed\\" + expected[i].Name);
    EXPECT_EQ(path, tree.At(in + expected[i].HostName));
  }
  EXPECT_EQ(folder.FindFile("listed\\fifo"), std::nullopt);
  EXPECT_EQ(folder.ListFolder("listed\\a.txt"), std::nullopt);
  EXPECT_EQ(folder.ListFolder("missing"), std::nullopt);
  const auto root = folder.ListFolder("");
  ASSERT_TRUE(root);
  ASSERT_EQ(root->size(), 1u);
  EXPECT_EQ((*root)[0].HostName, "Listed");
}

}  // namespace
