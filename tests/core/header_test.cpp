// The shared declarations: string arrays, tab splitting, disc lists, paths, clip lists, file
// search and the small conversions.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "core/arraystring.h"
#include "core/cliplist.h"
#include "core/findfiles.h"
#include "core/folderdisks.h"
#include "core/paths.h"
#include "core/records.h"
#include "core/tabstrings.h"
#include "core/textutil.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace {

using orvi::TMemoryStream;

// The stream form is an int32 count, then each item as an int32 length and its bytes. Integers are
// little-endian and the length counts bytes, not characters: 表 is one character but writes 2, then
// 95 5C. An empty item is just its zero length.
TEST(HeaderArrayString, StreamFormAndCounts) {
  orvi::TArrayString a;
  a.Add("one");
  a.Add("");
  a.Add("表");
  TMemoryStream s;
  a.SaveToStream(s);
  const std::vector<std::uint8_t> expected = {3, 0, 0, 0, 3, 0, 0, 0, 'o',  'n', 'e',
                                              0, 0, 0, 0, 2, 0, 0, 0, 0x95, 0x5C};
  EXPECT_EQ(std::vector<std::uint8_t>(s.Memory(), s.Memory() + s.GetSize()), expected);
  s.SetPosition(0);
  orvi::TArrayString b;
  // Loading has to replace what the list holds; if it appended, "stale" would still be there and
  // the comparison with a.Items would fail.
  b.Add("stale");
  b.LoadFromStream(s);
  EXPECT_EQ(b.Items, a.Items);
  orvi::TArrayString c;
  c.Assign(a);
  EXPECT_EQ(c.Count(), 3);

  // After the count only 4 bytes remain, and an item needs at least its 4-byte length. A negative
  // or huge count must be refused with the fixed message; for 2 the test asks only that some error
  // comes.
  for (std::int32_t count : {-1, 2, 0x7FFFFFFF}) {
    TMemoryStream bad;
    orvi::WriteStreamInt(bad, count);
    orvi::WriteStreamInt(bad, 0);  // room for one empty item only
    bad.SetPosition(0);
    if (count == 2) {
      EXPECT_NE(orvi::test::ErrorOf([&] { b.LoadFromStream(bad); }),
                "");  // the second item is missing
    } else {
      EXPECT_EQ(orvi::test::ErrorOf([&] { b.LoadFromStream(bad); }), "damaged data");
    }
  }
}

// Empty fields count at the start and in the middle, but a delimiter at the very end opens no
// further field: "a\t\tb\t" gives three fields, not four. An empty line gives none.
TEST(HeaderTabStrings, Fields) {
  struct Case {
    std::string line;
    char delimiter;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"a\t\tb\t", '\t', {"a", "", "b"}},
      {"\ta", '\t', {"", "a"}},
      {"", '\t', {}},
      {"ソ,x", '\\', {"ソ,x"}},    // 83 5C: a trail byte does not split
      {"ァ@b", '@', {"ァ", "b"}},  // ァ is 83 40: its trail byte equals the delimiter
      {"a,b,,c", ',', {"a", "b", "", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    orvi::TTabStrings t;
    t.Delimiter = c.delimiter;
    t.SetLine(c.line);
    EXPECT_EQ(t.Items, c.fields);
    // An index past the last field reads as an empty string and raises nothing, so a caller may
    // ask for optional fields without checking the count.
    EXPECT_EQ(t.GetField(99), "");
  }
}

TEST(HeaderFolderDisks, DiscOfPathAndStreams) {
  orvi::TFolderDiskList list;
  list.AddFolder("C:\\GAME\\DATA\\", 2);
  list.AddFolder("C:\\GAME\\DATA\\表", 3);
  struct Case {
    std::string path;
    int disc;
  };
  // Folders match without regard to ASCII case, and a closing backslash is optional both in the
  // entry and in the path. The 表 path lies under both entries and must give 3, the disc of the
  // inner folder, not 2. A path under no entry gives 0.
  const Case cases[] = {{"c:\\game\\data\\bgm\\a.ogg", 2},
                        {"c:\\game\\other\\a.ogg", 0},
                        {"C:\\GAME\\DATA", 2},
                        {"c:\\game\\data\\表\\x.png", 3},
                        {"", 0},
                        {"x", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(list.DiscOfPath(c.path), c.disc);
  }
  EXPECT_EQ(list.IndexOfFolder("c:\\game\\data"), 0);
  TMemoryStream s;
  list.SaveToStream(s);
  s.SetPosition(0);
  orvi::TFolderDiskList back;
  back.LoadFromStream(s);
  ASSERT_EQ(back.Count(), 2);
  // The folder ends in byte 5C, the trail of 表. It has to come back whole, not taken for a closing
  // backslash and cut.
  EXPECT_EQ(back.Entries[1].Folder, "C:\\GAME\\DATA\\表");
  EXPECT_EQ(back.Entries[1].Disc, 3);
  TMemoryStream bad;
  // The stream claims 1000 entries and then ends, so the count itself must be refused.
  orvi::WriteStreamInt(bad, 1000);
  bad.SetPosition(0);
  EXPECT_EQ(orvi::test::ErrorOf([&] { back.LoadFromStream(bad); }), "damaged data");
}

TEST(HeaderPaths, Table) {
  // Each "..\" takes one folder off the end of the base: c goes, then b, which leaves c:\a\.
  // Walking up also returns the base in capitals, while the next case, with no step up, keeps it
  // as given. The relative part keeps its case in both.
  EXPECT_EQ(orvi::ResolveRelativePath("..\\..\\x.png", "c:\\a\\b\\c\\"), "C:\\A\\x.png");
  EXPECT_EQ(orvi::ResolveRelativePath("pic\\x.png", "c:\\a\\b\\c\\"), "c:\\a\\b\\c\\pic\\x.png");
  // More "..\" than the base has folders: the rest of them stay.
  EXPECT_EQ(orvi::ResolveRelativePath("..\\..\\..\\..\\..\\x.png", "c:\\a\\"), "..\\..\\..\\x.png");
  // A name with a root or a drive of its own is not joined to the base.
  EXPECT_EQ(orvi::ResolveRelativePath("\\x.png", "c:\\a\\"), "\\x.png");
  EXPECT_EQ(orvi::ResolveRelativePath("d:x.png", "c:\\a\\"), "d:x.png");
  // A name of a single character comes back unjoined, although "pic\\x.png" above gets its base.
  EXPECT_EQ(orvi::ResolveRelativePath("x", "c:\\a\\"), "x");
  EXPECT_EQ(orvi::ResolveRelativePath("..\\表\\x", "c:\\ソ\\b\\"), "C:\\ソ\\表\\x");

  orvi::TPathParser p;
  p.SplitPath("\\\\server\\share\\dir");
  // Each part keeps its closing backslash, and the last one gains it if the path had none. ASCII
  // letters become capitals, and the two leading backslashes of a network path stay with the
  // server name.
  EXPECT_EQ(p.Items, (std::vector<std::string>{"\\\\SERVER\\", "SHARE\\", "DIR\\"}));
  p.SplitPath("c:\\表\\a");  // 表 ends in 5C and is not cut
  EXPECT_EQ(p.Items, (std::vector<std::string>{"C:\\", "表\\", "A\\"}));
  // Joining only strings the parts together, so the result ends in a backslash that the input
  // "c:\\表\\a" did not have.
  EXPECT_EQ(p.JoinPath(), "C:\\表\\A\\");
  p.SplitPath("");
  EXPECT_EQ(p.Count(), 0);

  EXPECT_EQ(orvi::AddBackSlash(""), "\\");
  EXPECT_EQ(orvi::AddBackSlash("dir"), "dir\\");
  EXPECT_EQ(orvi::AddBackSlash("dir\\"), "dir\\");
  // A closing forward slash counts as a separator too, so host paths are left alone.
  EXPECT_EQ(orvi::AddBackSlash("/home/a/"), "/home/a/");
  EXPECT_EQ(orvi::AddBackSlash("表"), "表\\");  // its last byte is a trail 5C

  struct Colon {
    std::string name, suffix, rest;
  };
  // A colon in the second byte stays, as after a drive letter, even in "a:b.qsb". In "表:x" the
  // colon is the second character but the third byte, so there the suffix is split off.
  const Colon colons[] = {{"page.qsb:start", "start", "page.qsb"},
                          {"c:\\x.qsb", "", "c:\\x.qsb"},
                          {"a:b.qsb", "", "a:b.qsb"},
                          {"dir\\p.qsb:ラベル", "ラベル", "dir\\p.qsb"},
                          {"表:x", "x", "表"}};
  for (const Colon& c : colons) {
    SCOPED_TRACE(c.name);
    // SplitColonSuffix cuts the suffix from its argument in place, so it works on a copy and the
    // rest is checked afterwards.
    std::string name = c.name;
    EXPECT_EQ(orvi::SplitColonSuffix(name), c.suffix);
    EXPECT_EQ(name, c.rest);
  }
}

TEST(HeaderClipList, MergesNearRectangles) {
  struct Case {
    int gap;
    int count;
  };
  // The second rectangle starts `gap` to the right of the first. With 20 it spans 30 to 40 and
  // merges into 0 to 40; with 21 it spans 31 to 41 and stays separate. So 20 is the largest
  // distance that still merges.
  for (const Case& c : {Case{15, 1}, Case{20, 1}, Case{21, 2}}) {
    SCOPED_TRACE(c.gap);
    orvi::TClipList list;
    list.AddRect({0, 0, 10, 10});
    // The first AddRect may have set the flag, so it is reset here to show that the second call
    // sets it by itself.
    list.Changed = false;
    list.AddRect({10 + c.gap, 0, 20 + c.gap, 10});
    EXPECT_EQ(list.Count(), c.count);
    EXPECT_TRUE(list.Changed);
    if (c.count == 1) {
      EXPECT_EQ(list.GetRect(0), orvi::Rect(0, 0, 20 + c.gap, 10));
    }
  }
  orvi::TClipList list;
  list.AddRect({0, 0, 100, 100});
  list.Changed = false;
  list.AddRect({10, 10, 20, 20});  // inside: nothing changes
  list.AddRect({5, 5, 5, 50});     // empty
  EXPECT_EQ(list.Count(), 1);
  EXPECT_FALSE(list.Changed);
  // A union that comes near a third rectangle takes it in as well.
  list.AddRect({300, 0, 310, 10});
  ASSERT_EQ(list.Count(), 2);
  // This one lies 10 from the first rectangle (100 to 110) and 10 from the other (290 to 300), so
  // all three become one. The bottom of 100 comes from the first.
  list.AddRect({110, 0, 290, 10});
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetRect(0), orvi::Rect(0, 0, 310, 100));
  list.DeleteRect(0);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_THROW(list.GetRect(0), orvi::EOrviError);
  list.Changed = false;
  // Clear marks a change even though the list is already empty.
  list.Clear();
  EXPECT_TRUE(list.Changed);
}

TEST(HeaderText, UnescapeStylesAndColours) {
  EXPECT_EQ(orvi::UnescapeText("a\\n\\\\b"), "a\r\n\\b");
  // An unknown escape such as \x keeps its backslash, and so does a lone backslash at the end of
  // the text.
  EXPECT_EQ(orvi::UnescapeText("\\\"q\\\" \\x \\"), "\"q\" \\x \\");
  EXPECT_EQ(orvi::UnescapeText("表n"), "表n");  // 95 5C 6E: the 5C is a trail byte
  EXPECT_EQ(orvi::FontStylesToInt(orvi::fsBold | orvi::fsStrikeOut), 9);
  // 0xF6 is 1111 0110: the bits 2 and 4 are italic and underline, and the high four bits, which
  // stand for no style, are dropped.
  EXPECT_EQ(orvi::IntToFontStyles(0xF6), orvi::fsItalic | orvi::fsUnderline);
  EXPECT_EQ(orvi::MakePoint(3, 4), orvi::PointXY(3, 4));
  struct Case {
    std::uint32_t color;
    std::int32_t factor;
    std::uint32_t expected;
  };
  // The factor is in 256ths and applies to each channel: with 128, 80 40 20 becomes 40 20 10. The
  // top byte is cleared even at 256, and a negative factor counts as 0.
  const Case cases[] = {{0xFF804020, 256, 0x00804020},
                        {0x00804020, 128, 0x00402010},
                        {0x00804020, 0, 0},
                        {0x00FF8040, 512, 0x00FFFF80},  // saturates per channel, no carry
                        {0x00FFFFFF, 1000, 0x00FFFFFF},
                        {0x00123456, -5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    EXPECT_EQ(orvi::ScaleColor(c.color, c.factor), c.expected);
  }
}

TEST(HeaderFindFiles, RealTree) {
  orvi::test::TTempDir dir;
  namespace fs = std::filesystem;
  const fs::path root = dir.Path();
  fs::create_directories(root / "sub" / "deeper");
  orvi::test::WriteFileBytes((root / "a.txt").string(), {1});
  orvi::test::WriteFileBytes((root / "B.TXT").string(), {1});
  orvi::test::WriteFileBytes((root / ".hidden").string(), {1});
  orvi::test::WriteFileBytes((root / "ro.dat").string(), {1});
  // Without write permission the file reports faReadOnly, which the second search below relies on.
  chmod((root / "ro.dat").c_str(), 0444);
  orvi::test::WriteFileBytes((root / "sub" / "c.txt").string(), {1});
  orvi::test::WriteFileBytes((root / "sub" / "deeper" / "d.txt").string(), {1});
  // Recursion has to list this link without entering it, or the search would go round through the
  // root again.
  fs::create_directory_symlink(root, root / "sub" / "loop");  // a loop back to the top

  // The folder gets the system's backslash; the host takes both separators.
  const std::string top = root.string() + "\\";
  const auto opts = [](std::int32_t mask, bool clear, bool recurse = false,
                       const char* extension = "") {
    orvi::TFindFilesOptions o;
    o.AttributeMask = mask;
    o.ClearList = clear;
    o.Recurse = recurse;
    o.Extension = extension;
    return o;
  };
  std::vector<std::string> list;
  orvi::FindFiles(root.string(), opts(orvi::faArchive, true), list);
  // The list is compared unsorted, so FindFiles itself has to deliver byte order: '.', then 'B',
  // 'a' and 'r'. The folder "sub" is missing because the mask lacks faDirectory.
  EXPECT_EQ(list, (std::vector<std::string>{top + ".hidden", top + "B.TXT", top + "a.txt",
                                            top + "ro.dat"}));

  orvi::FindFiles(root.string(), opts(orvi::faReadOnly, true), list);
  EXPECT_EQ(list, (std::vector<std::string>{top + "ro.dat"}));
  orvi::FindFiles(root.string(), opts(orvi::faHidden, true), list);
  EXPECT_EQ(list, (std::vector<std::string>{top + ".hidden"}));

  orvi::FindFiles(root.string(), opts(orvi::faArchive | orvi::faDirectory, true, true, ".txt"),
                  list);
  // Sorted so that the test does not depend on how files and folders interleave in a recursive
  // search.
  std::sort(list.begin(), list.end());
  // The extension matches in any case and filters files only, since folders are listed regardless.
  // "sub" has no closing backslash, but the folders found below it do.
  EXPECT_EQ(list, (std::vector<std::string>{top + "B.TXT", top + "a.txt", top + "sub",
                                            top + "sub\\c.txt", top + "sub\\deeper\\",
                                            top + "sub\\deeper\\d.txt", top + "sub\\loop\\"}));
  // The list is kept without ClearList.
  orvi::FindFiles((root / "sub" / "deeper").string(), opts(orvi::faArchive, false), list);
  EXPECT_EQ(list.back(), (root / "sub" / "deeper").string() + "\\d.txt");
  // A missing folder raises nothing, and ClearList still empties the list.
  orvi::FindFiles((root / "none").string(), opts(orvi::faArchive, true), list);
  EXPECT_TRUE(list.empty());
}

// A display whose screen and task bar the test can change between calls. The primary size stays
// 1280 x 1024, so widening Virtual alone stands for a second monitor.
class TFakeDisplay : public orvi::platform::TDisplay {
 public:
  orvi::platform::TScreenRect VirtualScreen() const override { return Virtual; }
  std::int32_t PrimaryWidth() const override { return 1280; }
  std::int32_t PrimaryHeight() const override { return 1024; }
  std::optional<orvi::platform::TScreenRect> TaskBar() const override { return Bar; }
  orvi::platform::TScreenRect Virtual{0, 0, 1280, 1024};
  std::optional<orvi::platform::TScreenRect> Bar = orvi::platform::TScreenRect{0, 984, 1280, 1024};
};

TEST(HeaderScreen, WorkAreaAndWallpaper) {
  TFakeDisplay display;
  // The bar is a band 40 high along the bottom, so the work area ends at 1024 - 40 = 984.
  EXPECT_EQ(orvi::GetWorkArea(display), orvi::Rect(0, 0, 1280, 984));
  display.Bar = orvi::platform::TScreenRect{0, 0, 60, 1024};  // on the left
  EXPECT_EQ(orvi::GetWorkArea(display), orvi::Rect(60, 0, 1280, 1024));
  display.Bar = orvi::platform::TScreenRect{100, 100, 200, 200};  // no whole band: nothing taken
  EXPECT_EQ(orvi::GetWorkArea(display), orvi::Rect(0, 0, 1280, 1024));
  display.Virtual = {-1280, 0, 1280, 1024};  // two monitors: the bar stays
  display.Bar = orvi::platform::TScreenRect{0, 984, 1280, 1024};
  EXPECT_EQ(orvi::GetWorkArea(display), orvi::Rect(-1280, 0, 1280, 1024));
  EXPECT_EQ(orvi::VirtualScreenRect(orvi::platform::TNullDisplay()), orvi::Rect(0, 0, 1920, 1080));
  EXPECT_FALSE(orvi::SetWallPaper("/tmp/x.bmp", 1));
}

}  // namespace
