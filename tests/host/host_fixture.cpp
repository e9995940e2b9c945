/*
 * Gives each host test its own surroundings and puts the process back afterwards. SetUp points
 * XDG_RUNTIME_DIR at a folder under the test's temporary one before it starts the view unit, and
 * TearDown frees the unit before restoring the variable. In between, a test makes a game folder
 * with MakeGame and passes it to Start, whose result is ready for RunPlayer. That result points
 * back into the fixture for its dialogs, shell and error text, so it must not be used after the
 * fixture is gone.
 */
#include "host/host_fixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/vrfiles/filemanager.h"
#include "host/hostglobals.h"
#include "platform/folders.h"
#include "support/page_builder.h"
#include "support/settings_writer.h"

namespace orvi::test {
namespace {

// Every call reaches the test's shell, which stays after RunPlayer freed this one.
class TForwardingShell : public platform::TAppShell {
 public:
  // Holds a reference and owns nothing: destroying the forwarder leaves the target and all it
  // recorded in place, and the target must outlive it.
  explicit TForwardingShell(platform::TNullShell& to) : m_to(to) {}
  bool CreateMainWindow(const std::string& caption, std::int32_t w, std::int32_t h,
                        std::string& error) override {
    return m_to.CreateMainWindow(caption, w, h, error);
  }
  void SetCaption(const std::string& caption) override { m_to.SetCaption(caption); }
  void SetClientSize(std::int32_t w, std::int32_t h) override { m_to.SetClientSize(w, h); }
  void GetWindowSize(std::int32_t& w, std::int32_t& h) const override { m_to.GetWindowSize(w, h); }
  void SetPosition(std::int32_t left, std::int32_t top) override { m_to.SetPosition(left, top); }
  void Show() override { m_to.Show(); }
  void Post(platform::TShellMessage m) override { m_to.Post(m); }
  void Run(const std::function<void(platform::TShellMessage)>& handler) override {
    m_to.Run(handler);
  }
  void Quit() override { m_to.Quit(); }
  bool Terminating() const override { return m_to.Terminating(); }
  const platform::TDisplay& Display() const override { return m_to.Display(); }
  platform::TDisplay& ScreenDevice() override { return m_to.ScreenDevice(); }
  bool StartsActive() const override { return m_to.StartsActive(); }
  void SetPopupStyle(bool full) override { m_to.SetPopupStyle(full); }
  platform::TWindowPlacement GetPlacement() const override { return m_to.GetPlacement(); }
  void SetPlacement(const platform::TWindowPlacement& p) override { m_to.SetPlacement(p); }
  bool GetMousePosition(std::int32_t& x, std::int32_t& y) const override {
    return m_to.GetMousePosition(x, y);
  }
  void WarpMouse(std::int32_t x, std::int32_t y) override { m_to.WarpMouse(x, y); }
  void SetCursorImage(const platform::TCursorImage* image) override { m_to.SetCursorImage(image); }
  void DrawBand(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                const std::uint32_t* pixels) override {
    m_to.DrawBand(left, top, width, height, pixels);
  }
  void Sleep(std::int32_t ms) override { m_to.Sleep(ms); }

 private:
  platform::TNullShell& m_to;
};

}  // namespace

void HostFixture::SetUp() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The "=" in front tells a variable set to nothing from one not set at all: unset is kept as "",
  // empty as "=", and "/tmp/r" as "=/tmp/r". The text is copied here because the setenv below may
  // invalidate the pointer from getenv.
  m_runtime = runtime != nullptr ? std::string("=") + runtime : "";
  const std::string folder = m_dir.File("run");
  std::filesystem::create_directory(folder);
  // A runtime folder has to be open to its owner alone, and create_directory leaves the mode to
  // the umask, so it is set outright.
  chmod(folder.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  ResetHostGlobals();
  InitViewUnit();
}

void HostFixture::TearDown() {
  FreeViewUnit();
  ResetHostGlobals();
  // Only a variable that was unset is stored as empty text, so it is removed again rather than set
  // to nothing.
  if (m_runtime.empty()) {
    unsetenv("XDG_RUNTIME_DIR");
  } else {
    // Skips the "=" marker to get the former value back.
    setenv("XDG_RUNTIME_DIR", m_runtime.c_str() + 1, 1);
  }
}

TPlayerStart HostFixture::Start(std::vector<std::string> params) {
  TPlayerStart start;
  start.Params = std::move(params);
  start.ProgramFile = platform::ProgramFile();
  start.Dialogs = &m_dialogs;
  // Each call makes a new forwarder over the same m_shell, so what a run did to its window can
  // still be checked after the run. The error text stays untouched, as this cannot fail.
  start.MakeShell = [this](std::string&) -> std::unique_ptr<platform::TAppShell> {
    return std::make_unique<TForwardingShell>(m_shell);
  };
  // Every folder counts as writable and no user data folder is offered, so the choice of save
  // folder does not depend on the machine running the test.
  start.SaveFolders.CanCreateFilesIn = [](const std::string&) { return true; };
  start.SaveFolders.UserDataFolder = [] { return std::optional<std::string>(); };
  start.Err = &m_err;
  return start;
}

std::string HostFixture::MakeGame(const std::string& name, std::int32_t version, std::int32_t width,
                                  std::int32_t height, bool toolbar) {
  const std::string game = m_dir.File(name);
  std::filesystem::create_directories(game);
  // Version 0 skips the settings file and with it the title, size and toolbar arguments; the start
  // page is written either way.
  if (version != 0) {
    TSettingsWriter settings;
    settings.Version = version;
    settings.Title = "Mori";
    settings.Width = width;
    settings.Height = height;
    settings.ToolbarVisible = toolbar ? 1 : 0;
    WriteFileBytes(game + "/orvi.qpb", settings.Bytes());
  }
  WriteFileBytes(game + "/start.qsb", TPageBuilder().Bytes());
  return game;
}

}  // namespace orvi::test
