/*
 * Sets up the process-wide state that a TProject works on, around a game folder in a temporary
 * directory, and takes it down again after each test. A test writes its settings and pages first
 * and then calls MakeProject. Host calls land in the fixture's lists through callbacks. Apart from
 * that, opcode 27 can be replaced by a command that appends its text to one shared list, which
 * shows what ran and in what order. The replacement must be installed before the page is loaded,
 * since commands are created then.
 */
#include "project_fixture.h"

#include <filesystem>

#include "graphics/wipe_factory.h"
#include "script/pages/command_classes.h"

namespace orvi::test {

namespace {

constexpr std::uint8_t kRecorderOpcode = 27;

class TRecorder : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return kRecorderOpcode; }
  const char* ClassName() const override { return "TRecorder"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override {
    // A command without fields is recorded as an empty string, so that its run still counts.
    RecordedRuns().push_back(Fields.empty() ? std::string() : Fields[0].Text);
    // The command moves the position on itself; without this the same command would run again.
    ++pc;
  }
};

}  // namespace

std::vector<std::string>& RecordedRuns() {
  static std::vector<std::string> runs;
  return runs;
}

void InstallRecorder() {
  SetCommandMaker(kRecorderOpcode,
                  [](TComList& list) { return std::make_unique<TRecorder>(list); });
}

void RemoveRecorder() {
  SetCommandMaker(kRecorderOpcode, nullptr);
}

TPageCommand RecordCommand(const std::string& text, std::int32_t line) {
  TPageCommand c = PlainCommand(kRecorderOpcode, line);
  TPageField f;
  f.Kind = 'S';
  // This becomes Fields[0].Text of the loaded command, which the recorder reads.
  f.Text = text;
  c.Fields.push_back(f);
  return c;
}

TPageCommand PlainCommand(std::uint8_t opcode, std::int32_t line) {
  TPageCommand c;
  c.Opcode = opcode;
  c.Continue = 1;
  c.Line = line;
  return c;
}

void ProjectFixture::SetUp() {
  ResetHostGlobals();
  platform::SetExtraDiscRoots({});
  m_game = (m_dir.Path() / "game").string();
  std::filesystem::create_directories(m_game);
  InitVrFiles();
  VrFileMan->AddArchive("");
  VrFileMan->SetGameFolder(m_game);
  ParamMan = std::make_unique<TParamCollection>();
  DBMan.Clear();
  m_marks = std::make_unique<TMemoryReadMarks>();
  m_cache = std::make_unique<TMemoryPictureCache>();
  ProjectHost().MessageBox = [this](const TMessageRequest& r) {
    m_boxes.push_back({r.Text, r.Caption, r.Icon, r.Buttons});
    // A box without a prepared answer is still recorded.
    if (m_answers.empty()) return TMessageResult::NotShown;
    const TMessageResult answer = m_answers.front();
    m_answers.erase(m_answers.begin());
    return answer;
  };
  ProjectHost().SetTitle = [this](const std::string& t) { m_titles.push_back(t); };
  ScriptHost().Log = [this](const std::string& line) { m_log.push_back(line); };
  ScriptHost().CloseMainWindow = [this] { ++m_closeRequests; };
  RecordedRuns().clear();
  InstallRecorder();
}

void ProjectFixture::TearDown() {
  // The project goes first, while the files, variables and host it uses still exist.
  m_project.reset();
  RemoveRecorder();
  // The callbacks hold this fixture's address, so they must not outlive it.
  ProjectHost() = TProjectHost();
  ScriptHost() = TScriptHost();
  SetWipeDefaults(30, {});
  m_marks.reset();
  m_cache.reset();
  DBMan.Clear();
  ParamMan.reset();
  FreeVrFiles();
  platform::SetExtraDiscRoots({});
  ResetHostGlobals();
}

TProject& ProjectFixture::MakeProject() {
  VrFileMan->SetGameFolder(m_game);  // a fresh resolver sees the files written since the last
  TProjectStart start;
  start.Params = {m_game};
  start.ProgramFile = (m_dir.Path() / "bin" / "orviplay").string();
  m_project = std::make_unique<TProject>(start);
  return *m_project;
}

void ProjectFixture::WriteSettings(const TSettingsWriter& settings) {
  WriteGameFile("orvi.qpb", settings.Bytes());
}

void ProjectFixture::WritePage(const std::string& name, const TPageBuilder& page) {
  WriteGameFile(name, page.Bytes());
}

void ProjectFixture::WriteGameFile(const std::string& name,
                                   const std::vector<std::uint8_t>& bytes) {
  WriteFileBytes(m_game + "/" + name, bytes);
}

}  // namespace orvi::test
