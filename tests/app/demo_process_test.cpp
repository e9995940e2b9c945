// The programs themselves, as the README's play command starts them: orvidemo under SDL's dummy
// video driver, asked to end by SIGTERM once it has shown its first frame, ends in order with 0;
// and orviplay on a folder that holds no game says so and fails.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace orvi::test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder and an environment pointing into it; Spawn starts a program there,
// Wait collects its exit status, and Err reads what it has logged so far.
class DemoProcess : public testing::Test {
 protected:
  void SetUp() override {
    const std::string runtime = m_dir.File("run");
    fs::create_directory(runtime);
    // The XDG base directory rules ask for a runtime folder that only its owner can access, mode
    // 0700.
    fs::permissions(runtime, fs::perms::owner_all);
    m_env = {"SDL_VIDEODRIVER=dummy",
             "SDL_RENDER_DRIVER=software",
             "XDG_RUNTIME_DIR=" + runtime,
             "XDG_CONFIG_HOME=" + m_dir.File("config"),
             "XDG_DATA_HOME=" + m_dir.File("data"),
             "HOME=" + m_dir.Path().string(),
             "TMPDIR=" + m_dir.Path().string()};
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      // Names are compared up to and including the "=", so an inherited "HOME=/x" is dropped in
      // favour of the entry set above. Entries already taken over are in m_env too, so a repeated
      // name keeps its first value.
      for (const std::string& mine : m_env)
        replaced =
            replaced || entry.substr(0, entry.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
      if (!replaced && entry.rfind("DISPLAY=", 0) != 0) m_env.push_back(entry);
    }
  }

  // Starts the program with standard error in the test's folder.
  pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
              const std::string& name) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string err = m_dir.File(name + ".err");
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    // The pointers lead into the strings of `all` and m_env, so both vectors must be complete by
    // now and stay unchanged until posix_spawn returns.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : m_env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0) << program;
    return rc == 0 ? pid : -1;
  }
  static int Wait(pid_t pid) {
    int status = 0;
    // A failed Spawn gives -1, which waitpid would take as "any child"; it is answered here
    // without waiting.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    // A death by signal becomes 128 plus its number: a program that SIGTERM (15) kills outright
    // gives 143, not the 0 of an orderly end.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string Err(const std::string& name) const {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(m_dir.File(name + ".err"));
    return std::string(bytes.begin(), bytes.end());
  }

  TTempDir m_dir;
  std::vector<std::string> m_env;
};

TEST_F(DemoProcess, TheDemoEndsInOrderOnSigterm) {
  const pid_t demo = Spawn(ORVI_DEMO, {}, "demo");
  ASSERT_GT(demo, 0);
  const std::string shown = "orviplay: the first frame is shown\n";
  bool up = false;
  // Until the first present; the test's own limit stops a player that never gets there.
  while (!up) {
    up = Err("demo").find(shown) != std::string::npos;
    int status = 0;
    // WNOHANG gives 0 while the program still runs. Getting its pid back means it has ended and
    // been reaped, so the test stops here and never reaches the Wait below.
    if (!up && waitpid(demo, &status, WNOHANG) == demo) {
      FAIL() << "ended before its first frame: " << Err("demo");
    }
    if (!up) usleep(20000);
  }
  // Sent only after the first frame is logged, so that the signal meets a running player and not
  // one still starting.
  kill(demo, SIGTERM);
  EXPECT_EQ(Wait(demo), 0) << Err("demo");
  const std::string log = Err("demo");
  const std::size_t first = log.find(shown);
  const std::size_t quit = log.find("orviplay: asked to end; shutting down\n");
  EXPECT_NE(quit, std::string::npos) << log;
  // A missing quit line would be npos, the largest value, and pass this comparison; the check
  // before it rules that out.
  EXPECT_LT(first, quit) << log;
}

TEST_F(DemoProcess, AFolderWithoutAGame) {
  const std::string empty = m_dir.File("empty");
  fs::create_directories(empty);
  EXPECT_EQ(Wait(Spawn(ORVI_PLAYER, {empty}, "player")), 1);
  EXPECT_NE(Err("player").find(empty + ": the folder holds no game (no orvi.qpb)"),
            std::string::npos)
      << Err("player");
  // orvirun answers 2 here, as its 1 stands for a game still running when the frames are used up.
  EXPECT_EQ(Wait(Spawn(ORVI_RUN, {empty}, "run")), 2);
  EXPECT_NE(Err("run").find(empty + ": the folder holds no game"), std::string::npos) << Err("run");
}

}  // namespace
}  // namespace orvi::test
