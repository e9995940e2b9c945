// The single-instance guard: one holder per name, released by the kernel when the holder dies.

#include "core/instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/temp_dir.h"

namespace {

// Runs the tests with a lock folder of their own.
class UtilInstance : public testing::Test {
 protected:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }
  orvi::test::TTempDir m_dir;
};

// Whether a fresh process can take the guard of `name`.
bool ChildCanAcquire(const std::string& name) {
  const pid_t pid = fork();
  if (pid == 0) _exit(orvi::CreateSingleInstanceMutex(name) ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(UtilInstance, SecondAcquireFailsInTheSameProcess) {
  const std::string name = "C--GAMES-ゲーム-";
  orvi::TSingleInstanceHandle first = orvi::CreateSingleInstanceMutex(name);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(orvi::CreateSingleInstanceMutex(name), nullptr);
  EXPECT_NE(orvi::CreateSingleInstanceMutex("C--OTHER-"), nullptr);
  orvi::ReleaseSingleInstanceMutex(first);
  EXPECT_EQ(first, nullptr);
  orvi::ReleaseSingleInstanceMutex(first);  // nothing for none
  EXPECT_NE(orvi::CreateSingleInstanceMutex(name), nullptr);
}

TEST_F(UtilInstance, AKilledHolderReleasesTheGuard) {
  const std::string name = "C--GAMES-KILLED-";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    orvi::TSingleInstanceHandle h = orvi::CreateSingleInstanceMutex(name);
    const char ok = h ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    pause();  // held until killed
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  EXPECT_FALSE(ChildCanAcquire(name));
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_TRUE(ChildCanAcquire(name));
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
