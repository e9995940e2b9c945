// The player as a program: real processes of orviplay under SDL's dummy video driver, with no
// display for the boxes (so an error box's text shows on standard error only).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/install.h"
#include "core/instance.h"
#include "core/streams.h"
#include "platform/charset.h"
#include "script/params/vartable.h"
#include "support/archive_fixture.h"
#include "support/page_builder.h"
#include "support/qft_writer.h"
#include "support/script_writer.h"
#include "support/settings_writer.h"
#include "support/temp_dir.h"

extern char** environ;

namespace orvi::test {
namespace {

namespace fs = std::filesystem;

std::string Text(const std::string& file) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

class EntryProcess : public testing::Test {
 protected:
  void SetUp() override {
    m_env["SDL_VIDEODRIVER"] = "dummy";
    m_env["XDG_RUNTIME_DIR"] = Folder("run");
    m_env["XDG_CONFIG_HOME"] = Folder("config");
    m_env["XDG_DATA_HOME"] = Folder("data");
    m_env["TMPDIR"] = Folder("tmp");
    m_env["DISPLAY"] = "";  // removed: no box can be shown
    m_env["WAYLAND_DISPLAY"] = "";
  }
  void TearDown() override {
    for (const pid_t pid : m_children) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  std::string Folder(const std::string& name) {
    const std::string path = m_dir.File(name);
    fs::create_directories(path);
    chmod(path.c_str(), 0700);
    return path;
  }

  // Starts `program` with `args`; its standard output and error go to files named after `tag`.
  pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
              const std::string& tag) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (!m_env.contains(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [name, value] : m_env) {
      if (!value.empty()) env.push_back(name + "=" + value);
    }
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp, envp;
    for (std::string& a : argv) argp.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argp.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, m_dir.File(tag + ".out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, m_dir.File(tag + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int r = posix_spawn(&pid, program.c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(r, 0);
    if (r == 0) m_children.push_back(pid);
    return pid;
  }

  // The exit code, once the process has ended by itself (a generous limit only guards against a
  // hang; no speed is asked for).
  std::optional<int> Wait(pid_t pid, int seconds = 60) {
    for (int i = 0; i < seconds * 20; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        std::erase(m_children, pid);
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return 128 + WTERMSIG(status);
      }
      usleep(50000);
    }
    return std::nullopt;
  }

  int Run(const std::string& program, const std::vector<std::string>& args,
          const std::string& tag) {
    const std::optional<int> code = Wait(Spawn(program, args, tag));
    EXPECT_TRUE(code.has_value()) << tag << " did not end";
    return code.value_or(-1);
  }

  std::string Err(const std::string& tag) { return Text(m_dir.File(tag + ".err")); }
  std::string Out(const std::string& tag) { return Text(m_dir.File(tag + ".out")); }

  // Whether a player holds the guard of `param` (seen from here, with the children's folder).
  bool GuardHeld(const std::string& param) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old != nullptr ? old : "";
    setenv("XDG_RUNTIME_DIR", m_env["XDG_RUNTIME_DIR"].c_str(), 1);
    TInstanceLockFailure why = TInstanceLockFailure::None;
    const bool taken = CreateSingleInstanceMutex(SingleInstanceName(param), &why) != nullptr;
    if (saved.empty()) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    }
    return !taken && why == TInstanceLockFailure::Held;
  }

  std::string Game(const std::string& name, std::int32_t version) {
    const std::string game = Folder(name);
    TSettingsWriter settings;
    settings.Version = version;
    WriteFileBytes(game + "/orvi.qpb", settings.Bytes());
    WriteFileBytes(game + "/start.qsb", TPageBuilder().Bytes());
    return game;
  }

  // An archive holding a settings file of `version`, an empty start page and an install record
  // that needs no disc (a game started without parameters must be installed).
  std::vector<std::uint8_t> GameArchive(std::int32_t version) {
    TSettingsWriter settings;
    settings.Version = version;
    TOrviInstallSet install;
    install.ProjectId = "test";
    install.NoDiscNeeded = 1;
    TMemoryStream record;
    install.SaveToStream(record);
    const std::vector<std::uint8_t> installBytes(record.Memory(),
                                                 record.Memory() + record.GetSize());
    return BuildArchive(102, {{"orvi.qpb", settings.Bytes(), 0},
                              {"start.qsb", TPageBuilder().Bytes(), 1},
                              {"install.dat", installBytes, 1}});
  }

  TTempDir m_dir;
  std::map<std::string, std::string> m_env;
  std::vector<pid_t> m_children;
  const std::string m_player = ORVI_PLAYER;
};

const std::string kVersionError = platform::Cp932ToUtf8("このバージョンには対応していません");

TEST_F(EntryProcess, OnePlayerAGameAndTheSettingsBesideIt) {
  const std::string game = Game("Game", 117);
  WriteFileBytes(game + "/f.qft", BuildQft(GeneratedQftFace("F", 16, 2, 0x41, 3)));
  // Two more in the root of a "game.dat" that vrarc packed, one in a folder of it.
  const std::string packed = Folder("packed");
  fs::create_directories(packed + "/sub");
  WriteFileBytes(packed + "/g.qft", BuildQft(GeneratedQftFace("G", 16, 2, 0x41, 4)));
  WriteFileBytes(packed + "/H.QFT", BuildQft(GeneratedQftFace("H", 20, 2, 0x41, 5)));
  WriteFileBytes(packed + "/sub/i.qft", BuildQft(GeneratedQftFace("I", 16, 2, 0x41, 6)));
  ASSERT_EQ(Run(ORVI_VRARC, {"pack", game + "/game.dat", packed}, "pack"), 0) << Err("pack");
  const pid_t first = Spawn(m_player, {game}, "first");
  bool held = false;
  for (int i = 0; i < 1200 && !held; ++i) {
    held = GuardHeld(game);
    if (!held) usleep(50000);
  }
  ASSERT_TRUE(held) << Err("first");

  // A case variant of the same folder: the second ends at once, silently, with 0.
  std::string upper = game;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Run(m_player, {upper + "/"}, "second"), 0);
  EXPECT_EQ(Err("second"), "");
  // "/config" has a guard of its own.
  EXPECT_EQ(Run(m_player, {"/config"}, "config"), 1);
  EXPECT_NE(Err("config").find(platform::Cp932ToUtf8("設定ダイアログはまだ使えません")),
            std::string::npos);

  // The first still runs, with its three fonts copied; asked to end, it ends normally, and the
  // copies are gone with it.
  EXPECT_TRUE(GuardHeld(game));
  int copies = 0;
  for (const auto& e : fs::recursive_directory_iterator(m_env["TMPDIR"])) {
    copies += e.path().filename().string().rfind("font", 0) == 0;
  }
  EXPECT_EQ(copies, 3);
  kill(first, SIGTERM);
  EXPECT_EQ(Wait(first), 0) << Err("first");
  for (const auto& e : fs::recursive_directory_iterator(m_env["TMPDIR"])) {
    EXPECT_NE(e.path().filename().string().rfind("font", 0), 0u) << e.path();
  }
}

TEST_F(EntryProcess, AnUnwritableRuntimeFolderStillStartsTheGame) {
  const std::string game = Game("game", 118);  // reaches the project, which says so and ends
  m_env["XDG_RUNTIME_DIR"] = "/proc";          // takes no file, whoever runs the test
  EXPECT_EQ(Run(m_player, {game}, "unguarded"), 1);
  EXPECT_NE(Err("unguarded").find("single-instance guard cannot be made"), std::string::npos);
  EXPECT_NE(Err("unguarded").find(kVersionError), std::string::npos);
}

TEST_F(EntryProcess, GameSources) {
  // Without parameters: the archive appended to the program's own file.
  const std::string bin = Folder("bin");
  WriteFileBytes(m_dir.File("game.dat"), GameArchive(118));
  const std::string own = bin + "/mygame";
  ASSERT_EQ(Run(ORVI_VRARC, {"append", m_player, m_dir.File("game.dat"), own}, "append"), 0)
      << Err("append");
  chmod(own.c_str(), 0700);
  EXPECT_EQ(Run(own, {}, "own"), 1);
  EXPECT_NE(Err("own").find(kVersionError), std::string::npos) << Err("own");
  // The same program without the archive finds no installed game: its box, told on standard
  // error since no display shows it.
  const std::string bare = Folder("bare") + "/orviplay";
  fs::copy_file(m_player, bare);
  EXPECT_EQ(Run(bare, {}, "bare"), 1);
  EXPECT_NE(Err("bare").find(platform::Cp932ToUtf8("インストールし直してください")),
            std::string::npos)
      << Err("bare");
  // A folder without a settings file: the game stops itself without a box; the log says why.
  EXPECT_EQ(Run(m_player, {Folder("empty")}, "empty"), 1);
  EXPECT_NE(Err("empty").find("orvi.qpb"), std::string::npos) << Err("empty");
  // With a parameter: the folder's "game.dat".
  const std::string folder = Folder("withdat");
  WriteFileBytes(folder + "/game.dat", GameArchive(118));
  EXPECT_EQ(Run(m_player, {folder}, "folder"), 1);
  EXPECT_NE(Err("folder").find(kVersionError), std::string::npos) << Err("folder");
}

TEST_F(EntryProcess, Usage) {
  EXPECT_EQ(Run(m_player, {"--help"}, "help"), 0);
  EXPECT_EQ(Out("help").rfind("usage: orviplay", 0), 0u);
  EXPECT_EQ(Run(m_player, {"--frames"}, "bad"), 2);
  EXPECT_NE(Err("bad").find("usage: orviplay"), std::string::npos);
}

// The frame loop in a real player: its frames run the start page one command a frame until the
// page's Terminate closes the window, and the player ends by itself with 0. Without frames it
// would wait for ever (the test's limit catches that; nothing is timed).
using FrameProcess = EntryProcess;

TEST_F(FrameProcess, FramesRunUntilThePageTerminates) {
  const std::string game = Folder("terminating");
  TSettingsWriter settings;
  settings.Version = 117;
  WriteFileBytes(game + "/orvi.qpb", settings.Bytes());
  TScriptWriter page("start.qsb");
  page.VarNew("n", PT_INT, "0", vsGlobal).Continuing(false);
  for (int i = 1; i <= 20; ++i) page.Calc("n = " + std::to_string(i));
  page.Raw(45, {});  // Terminate
  page.WriteTo(game);
  EXPECT_EQ(Run(m_player, {game}, "player"), 0) << Err("player");
}

}  // namespace
}  // namespace orvi::test
