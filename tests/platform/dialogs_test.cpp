// The platform side of the dialogs and the shell: the filter text of a script and its patterns,
// the path a chooser gives back, the user's desktop and documents folders, and xdg-open started
// without a shell (a stub first on PATH records its arguments).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/shell.h"
#include "support/temp_dir.h"

namespace {

using namespace orvi::platform;
using orvi::test::TTempDir;

// An environment variable set for one test and put back afterwards.
class TEnvVar {
 public:
  TEnvVar(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    setenv(name, value.c_str(), 1);
  }
  ~TEnvVar() {
    if (m_old) {
      setenv(m_name, m_old->c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }
  TEnvVar(const TEnvVar&) = delete;
  TEnvVar& operator=(const TEnvVar&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PlatformDialogs, FilterTextBecomesFilters) {
  struct TCase {
    const char* Text;
    std::vector<TFileFilter> Filters;
  };
  const TCase cases[] = {
      {"Text|*.txt;*.log|All|*.*", {{"Text", {"*.txt", "*.log"}}, {"All", {"*.*"}}}},
      {"", {}},
      {"Text", {}},                        // a description without patterns
      {"Text|", {}},                       // empty patterns
      {"A|*.a|B", {{"A", {"*.a"}}}},       // the last description has none
      {"|*.bmp", {{"*.bmp", {"*.bmp"}}}},  // named by its patterns
      {"P|*.png;;*.jpg;", {{"P", {"*.png", "*.jpg"}}}},
      // "|" (7C) and "\" (5C) are trail bytes too ("表示" is 95 5C 8E A6): a double-byte
      // character is never split.
      {"\x83\x7C|*.x", {{"\x83\x7C", {"*.x"}}}},
      {"\x95\x5C\x8E\xA6|*.\x83\x7C", {{"\x95\x5C\x8E\xA6", {"*.\x83\x7C"}}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ParseFileFilter(c.Text), c.Filters);
  }
}

TEST(PlatformDialogs, PatternsMatchInAnyLetterCase) {
  struct TCase {
    const char* Pattern;
    const char* Name;
    bool Matches;
  };
  const TCase cases[] = {
      {"*.txt", "a.txt", true},
      {"*.txt", "A.TXT", true},
      {"*.TXT", "read.me.txt", true},
      {"*.txt", "a.txt.bak", false},
      {"*.txt", "txt", false},
      {"*.*", "README", true},  // every file, one without a dot too
      {"*.*", "", true},
      {"*", "anything.at.all", true},
      {"a?c.*", "abc.d", true},
      {"a?c.*", "ac.d", false},
      {"?.bmp", "\x89\xE6.bmp", true},  // "?" is one character, a double-byte one whole
      {"??.bmp", "\x89\xE6.bmp", false},
      {"*s", "\x83\x73", false},          // a trail byte "s" is no letter
      {"\x83\x41", "\x83\x61", false},    // nor is a trail byte "A" folded to "a"
      {"\x82\x60*", "\x82\x81x", false},  // full-width letters keep their case
      {"*a*b*c", "xxaxxbxxc", true},
      {"*a*b*c", "xxaxxcxxb", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Pattern) + " ~ " + c.Name);
    EXPECT_EQ(FilterPatternMatches(c.Pattern, c.Name), c.Matches);
  }
}

TEST(PlatformDialogs, ChosenPathComesBackAsSystemText) {
  EXPECT_EQ(ChosenPathText("/home/u/a.txt"), "\\home\\u\\a.txt");
  // UTF-8 "表/ソ" becomes CP932, whose trail bytes 0x5C are no separators of ours.
  EXPECT_EQ(ChosenPathText("/d/\xE8\xA1\xA8/\xE3\x82\xBD.txt"), "\\d\\\x95\x5C\\\x83\x5C.txt");
  // A name CP932 has no form for (an emoji), and bytes that are not UTF-8, count as cancelled.
  EXPECT_EQ(ChosenPathText("/d/\xF0\x9F\x98\x80.txt"), std::nullopt);
  EXPECT_EQ(ChosenPathText("/d/\xFF.txt"), std::nullopt);
  EXPECT_EQ(ChosenPathText(""), std::nullopt);
  // A "?" that was there stays one.
  EXPECT_EQ(ChosenPathText("/d/?.txt"), "\\d\\?.txt");
}

TEST(PlatformDialogs, ExactConversionsAgreeWithIconv) {
  EXPECT_EQ(Cp932ToUtf8Exact("\x95\x5C"), "\xE8\xA1\xA8");
  EXPECT_EQ(Cp932ToUtf8Exact("\x81"), std::nullopt);  // a lead byte cut off
  EXPECT_EQ(Cp932ToUtf8Exact("a\xFF"), std::nullopt);
  EXPECT_EQ(Utf8ToCp932Exact("\xE8\xA1\xA8"), "\x95\x5C");
  EXPECT_EQ(Utf8ToCp932Exact("\xC3\xA9"), std::nullopt);  // "é" is not in CP932
}

TEST(PlatformDialogs, ScriptedChoosersLogAndAnswerInTurn) {
  TScriptedDialogs dialogs;
  dialogs.ChooserAnswers = {std::string("\\a"), std::nullopt};
  TChooserRequest request;
  request.Kind = TChooserKind::SaveFile;
  EXPECT_EQ(dialogs.Choose(request), "\\a");
  EXPECT_EQ(dialogs.Choose(request), std::nullopt);
  EXPECT_EQ(dialogs.Choose(request), std::nullopt);  // the list has run out
  ASSERT_EQ(dialogs.Chosen.size(), 3u);
  EXPECT_EQ(dialogs.Chosen[0].Kind, TChooserKind::SaveFile);
}

TEST(PlatformDialogs, UserDirsFileLines) {
  struct TCase {
    const char* Text;
    std::optional<std::string> Folder;
  };
  const TCase cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "/h/Schreibtisch"},
      {"# comment\nXDG_DOCUMENTS_DIR=\"$HOME/D\"\nXDG_DESKTOP_DIR=\"/abs/desk/\"\n", "/abs/desk"},
      {"XDG_DESKTOP_DIR=\"$HOME/a\"\r\nXDG_DESKTOP_DIR=\"$HOME/b\"\r\n", "/h/b"},  // the last
      {"XDG_DESKTOP_DIR=\"$HOME\"", "/h"},
      {"XDG_DESKTOP_DIR=\"$HOME/with \\\"quote\\\"\"", "/h/with \"quote\""},
      {"XDG_DESKTOP_DIR=\"relative/x\"", std::nullopt},
      {"XDG_DESKTOP_DIR=\"$HOMEX/x\"", std::nullopt},
      {"XDG_DESKTOP_DIR=$HOME/x", std::nullopt},  // unquoted
      {"XDG_DESKTOP_DIR=\"\"", std::nullopt},
      {"XDG_DESKTOP_DIRX=\"/x\"", std::nullopt},
      {"#XDG_DESKTOP_DIR=\"/x\"", std::nullopt},
      {"", std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(UserDirFromFile(c.Text, "XDG_DESKTOP_DIR", "/h"), c.Folder);
  }
}

TEST(PlatformDialogs, DesktopAndDocumentsFolders) {
  TTempDir dir;
  const TEnvVar home("HOME", dir.File("home"));
  const TEnvVar config("XDG_CONFIG_HOME", dir.File("config"));
  // Without a user-dirs file: the English names under the home folder.
  EXPECT_EQ(DesktopFolder(), dir.File("home") + "/Desktop");
  EXPECT_EQ(DocumentsFolder(), dir.File("home") + "/Documents");
  std::filesystem::create_directories(dir.File("config"));
  std::ofstream(dir.File("config/user-dirs.dirs"))
      << "XDG_DESKTOP_DIR=\"$HOME/\xE3\x83\x87\xE3\x82\xB9\xE3\x82\xAF\"\n";
  EXPECT_EQ(DesktopFolder(), dir.File("home") + "/\xE3\x83\x87\xE3\x82\xB9\xE3\x82\xAF");
  EXPECT_EQ(DocumentsFolder(), dir.File("home") + "/Documents");  // not in the file
}

// xdg-open is looked up on PATH; a stub there writes each argument on a line of its own.
class PlatformShellOpen : public testing::Test {
 protected:
  void SetUp() override {
    const std::string stub = m_dir.File("xdg-open");
    std::ofstream(stub) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                        << m_dir.File("args.tmp") << "\nmv " << m_dir.File("args.tmp") << " "
                        << m_dir.File("args") << "\n";
    ::chmod(stub.c_str(), 0755);
    const char* path = std::getenv("PATH");
    m_path.emplace("PATH", m_dir.Path().string() + ":" + (path != nullptr ? path : ""));
  }

  // The stub's record once it has written it, or nothing after a few seconds.
  std::optional<std::string> Arguments() {
    for (int i = 0; i < 500; ++i) {
      if (std::filesystem::exists(m_dir.File("args"))) return ReadAll(m_dir.File("args"));
      ::usleep(10 * 1000);
    }
    return std::nullopt;
  }

  TTempDir m_dir;
  std::optional<TEnvVar> m_path;
};

TEST_F(PlatformShellOpen, TargetArrivesAsOneArgument) {
  const std::string url = "https://example.org/a b?q=\"x\"&c='y';$(rm -rf x)`id`";
  const int pid = ShellOpen(url);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(Arguments(), url + "\n");
  // The ended stub is collected: no zombie stays behind.
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    gone = !std::filesystem::exists("/proc/" + std::to_string(pid));
    if (!gone) ::usleep(10 * 1000);
  }
  EXPECT_TRUE(gone);
}

TEST_F(PlatformShellOpen, UnsafeTargetsStartNothing) {
  for (const char* target : {"", "-x", "--help", "http://a\nb", "http://a\x7F"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(ShellOpen(target), -1);
  }
  ::usleep(100 * 1000);
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("args")));
}

}  // namespace
