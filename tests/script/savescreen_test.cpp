// SaveScreen: a screen layer captured into a layered image, run as a statement over a real scene
// root (a headless display of 15, 16 or 32 bits), the file manager, a project and the picture
// cache. Every capture is read back by the layered-image reader; pixels are compared with an
// expansion of the layer's own values written here, and a resized capture with Resize applied to
// the plain capture.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/install.h"
#include "core/vrfiles/archive.h"
#include "graphics/tesk/frame.h"
#include "graphics/tesk/frame_list.h"
#include "host/view/fontfiles.h"
#include "platform/files.h"
#include "project_fixture.h"
#include "scene/qitemex/teskman.h"
#include "scene/qitems/layer_surface.h"
#include "scene/scene_display.h"
#include "script/params/compiler.h"
#include "script/params/parser.h"
#include "support/archive_fixture.h"
#include "support/frame_driver.h"
#include "support/history_stand_in.h"
#include "support/run_statement.h"
#include "support/scene_harness.h"
#include "support/script_writer.h"

namespace orvi::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kWidth = 64;
constexpr std::int32_t kHeight = 48;

// A pixel value of the layer's depth that varies in every channel with x, y and a seed.
std::uint32_t PatternPixel(std::int32_t x, std::int32_t y, std::uint32_t seed, std::int32_t depth) {
  std::uint32_t v = static_cast<std::uint32_t>(x) * 2654435761u ^
                    static_cast<std::uint32_t>(y) * 40503u ^ seed * 0x9E3779B9u;
  v ^= v >> 13;
  v *= 0x5BD1E995u;
  v ^= v >> 15;
  switch (depth) {
    case 15:
      return v & 0x7FFF;
    case 16:
      return v & 0xFFFF;
    default:
      return v & 0xFFFFFF;
  }
}

// A channel of `bits` bits widened to 8 as the player shows a 15- or 16-bit screen: a channel
// that is not 0 has every bit below its own set (1 becomes 0x0F, 31 becomes 0xFF), 0 stays 0.
std::uint32_t Widen(std::uint32_t value, int bits) {
  if (value == 0) return 0;
  return value << (8 - bits) | ((1u << (8 - bits)) - 1);
}

// The 24-bit value (blue in the low byte) that a pixel of the depth shows.
std::uint32_t Expand(std::uint32_t pixel, std::int32_t depth) {
  std::uint32_t r, g, b;
  if (depth == 15) {
    r = Widen((pixel >> 10) & 31, 5);
    g = Widen((pixel >> 5) & 31, 5);
    b = Widen(pixel & 31, 5);
  } else if (depth == 16) {
    r = Widen((pixel >> 11) & 31, 5);
    g = Widen((pixel >> 5) & 63, 6);
    b = Widen(pixel & 31, 5);
  } else {
    return pixel & 0xFFFFFF;
  }
  return r << 16 | g << 8 | b;
}

class BuiltinsCapture : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    UseDepth(32);
  }
  void TearDown() override {
    Project = nullptr;
    m_driver.reset();
    m_project.reset();
    ProjectFixture::TearDown();
    DropScene();
    m_histories.reset();
  }

  void DropScene() {
    // The scene root is a TSceneLink at an offset of its own: compare as that base.
    if (m_sceneRoot != nullptr && Bases == static_cast<TSceneLink*>(m_sceneRoot.get())) {
      Bases = nullptr;
    }
    m_sceneRoot.reset();
    if (SceneDisplay == m_display.get()) SceneDisplay = nullptr;
    m_display.reset();
  }
  // A scene of kWidth x kHeight over a display of `depth`; both layers hold their patterns.
  void UseDepth(std::int32_t depth) {
    DropScene();
    m_depth = depth;
    m_display = std::make_unique<THeadlessDisplay>(depth);
    m_display->BackBuffer.SetSize(kWidth, kHeight, depth);
    SceneDisplay = m_display.get();
    m_sceneRoot = std::make_unique<TTestScene>(kWidth, kHeight);
    Bases = m_sceneRoot.get();
    m_sceneRoot->Layer->SetColor(-1);
    m_sceneRoot->BackLayer->SetColor(-1);
    Paint(1, 2);
  }
  // The active layer's surface gets the pattern of `front`, the back layer's that of `back`.
  void Paint(std::uint32_t front, std::uint32_t back) {
    TCustomDIBX* f = m_sceneRoot->Layer->GetSurface();
    TCustomDIBX* b = m_sceneRoot->BackLayer->GetSurface();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(f, b);
    for (std::int32_t y = 0; y < kHeight; ++y) {
      for (std::int32_t x = 0; x < kWidth; ++x) {
        f->SetPixel(x, y, PatternPixel(x, y, front, m_depth));
        b->SetPixel(x, y, PatternPixel(x, y, back, m_depth));
      }
    }
    m_front = front;
    m_back = back;
  }

  TCustomParam& Var(const std::string& name, std::uint8_t kind) {
    if (TParamCollectionItem* item = ParamMan->FindVariableItem(name)) return *item->Value;
    return *ParamMan->AddNamedVariable(kind, name).Value;
  }
  static std::string Run(const std::string& text) { return orvi::test::RunStatementError(text); }
  bool Flag(const std::string& call) {
    TCustomParam& r = Var("r", PT_INT);
    r.SetInt(-1);
    EXPECT_EQ(Run("r = " + call), "") << call;
    EXPECT_NE(r.GetInt(), -1) << call << ": no result";
    return r.GetInt() != 0;
  }

  // The layered image the file manager gives under `name` (a memory entry or a game file).
  std::unique_ptr<TTeskFrameList> ReadBack(const std::string& name) {
    TMemoryStream data;
    VrFileMan->LoadFile(data, name);
    data.SetPosition(0);
    auto list = std::make_unique<TTeskFrameList>();
    list->LoadFromStream(data, TTeskLoadOptions{});
    return list;
  }
  // The checks every capture passes: one frame of 24 bits and the given size, no key.
  static void ExpectCaptureShape(const TTeskFrameList& list, std::int32_t w, std::int32_t h) {
    ASSERT_EQ(list.Count(), 1);
    const TTeskFrame& frame = list.GetFrame(0);
    EXPECT_EQ(frame.Composite.GetBitCount(), 24);
    EXPECT_EQ(frame.Composite.GetWidth(), w);
    EXPECT_EQ(frame.Composite.GetHeight(), h);
    EXPECT_EQ(frame.TransRGB, -1);
    EXPECT_FALSE(frame.HasAlpha());
  }
  // The number of pixels of the composite that differ from the layer pattern `seed` expanded.
  int PatternMismatches(const TTeskFrameList& list, std::uint32_t seed) const {
    const TDIBSurface& c = list.GetFrame(0).Composite;
    int bad = 0;
    for (std::int32_t y = 0; y < kHeight; ++y) {
      for (std::int32_t x = 0; x < kWidth; ++x) {
        if (c.GetPixel(x, y) != Expand(PatternPixel(x, y, seed, m_depth), m_depth)) ++bad;
      }
    }
    return bad;
  }

  TProject& StartGame(TProjectStart start = {}) {
    if (!m_histories) m_histories = std::make_unique<TMemoryHistoryFormats>();
    TScriptWriter page("start.qsb");
    page.Raw(7, {ExprField("1"), ExprField("0"), ExprField("FALSE")});
    WriteGameFile(page.Name, page.Bytes());
    WriteSettings({});
    VrFileMan->SetGameFolder(m_game);
    start.Params = {m_game};
    start.ProgramFile = (m_dir.Path() / "bin" / "orviplay").string();
    m_project = std::make_unique<TProject>(start);
    Project = m_project.get();
    m_project->Create();
    EXPECT_EQ(StopFlag, 0);
    m_driver = std::make_unique<FrameDriver>(*m_project);
    m_driver->Run(2);
    return *m_project;
  }
  TProject& Restart() {
    Project = nullptr;
    m_driver.reset();
    m_project.reset();
    FreeVrFiles();
    InitVrFiles();
    VrFileMan->AddArchive("");
    ResetHostGlobals();
    ParamMan = std::make_unique<TParamCollection>();
    DBMan.Clear();
    m_histories = std::make_unique<TMemoryHistoryFormats>();
    return StartGame();
  }

  std::int32_t m_depth = 32;
  std::uint32_t m_front = 0, m_back = 0;
  std::unique_ptr<THeadlessDisplay> m_display;
  std::unique_ptr<TTestScene> m_sceneRoot;
  std::unique_ptr<TMemoryHistoryFormats> m_histories;
  std::unique_ptr<FrameDriver> m_driver;
  bool m_failWrites = false;
};

// ---- the picture ----------------------------------------------------------------------------

TEST_F(BuiltinsCapture, TheFileHoldsTheLayersPixelsAtEveryDepth) {
  for (const std::int32_t depth : {32, 16, 15}) {
    SCOPED_TRACE(depth);
    UseDepth(depth);
    ASSERT_TRUE(Flag("SaveScreen(\"front.tsk\")"));
    auto front = ReadBack("front.tsk");
    ExpectCaptureShape(*front, kWidth, kHeight);
    EXPECT_EQ(PatternMismatches(*front, m_front), 0);
    // The back layer when the fourth argument asks for it; 0 for a size means the scene's.
    ASSERT_TRUE(Flag("SaveScreen(\"back.tsk\", 0, 0, TRUE)"));
    auto back = ReadBack("back.tsk");
    ExpectCaptureShape(*back, kWidth, kHeight);
    EXPECT_EQ(PatternMismatches(*back, m_back), 0);
    ASSERT_TRUE(Flag("SaveScreen(\"notback.tsk\", 0, 0, FALSE)"));
    EXPECT_EQ(PatternMismatches(*ReadBack("notback.tsk"), m_front), 0);
  }
}

TEST_F(BuiltinsCapture, TheLayerIsDrawnBeforeItIsCopied) {
  // A back layer with a colour fills its dirty rectangles when it draws.
  m_sceneRoot->BackLayer->SetColor(0x0000FF);  // red, in the Windows colour order
  m_sceneRoot->BackLayer->AddDirtyRect(Rect(0, 0, kWidth, kHeight));
  ASSERT_TRUE(Flag("SaveScreen(\"mem:drawn.tsk\", 0, 0, TRUE)"));
  const auto list = ReadBack("mem:drawn.tsk");
  const TDIBSurface& c = list->GetFrame(0).Composite;
  EXPECT_EQ(c.GetPixel(0, 0), 0xFF0000u);
  EXPECT_EQ(c.GetPixel(kWidth - 1, kHeight - 1), 0xFF0000u);
}

TEST_F(BuiltinsCapture, ASizeOfItsOwnIsTheCaptureResized) {
  ASSERT_TRUE(Flag("SaveScreen(\"mem:plain.tsk\")"));
  struct TCase {
    const char* call;
    std::int32_t w, h;
  };
  const TCase cases[] = {
      {"SaveScreen(\"mem:wide.tsk\", 320, 0)", 320, kHeight},
      {"SaveScreen(\"mem:wide.tsk\", 0, 20)", kWidth, 20},
      {"SaveScreen(\"mem:wide.tsk\", 17, 100)", 17, 100},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.call);
    auto plain = ReadBack("mem:plain.tsk");
    plain->GetFrame(0).Composite.Resize(c.w, c.h, rfSmooth, -1);
    ASSERT_TRUE(Flag(c.call));
    auto resized = ReadBack("mem:wide.tsk");
    ExpectCaptureShape(*resized, c.w, c.h);
    const TDIBSurface& a = resized->GetFrame(0).Composite;
    const TDIBSurface& b = plain->GetFrame(0).Composite;
    int bad = 0;
    for (std::int32_t y = 0; y < c.h; ++y)
      for (std::int32_t x = 0; x < c.w; ++x) bad += a.GetPixel(x, y) != b.GetPixel(x, y);
    EXPECT_EQ(bad, 0);
  }
}

// ---- refusals -------------------------------------------------------------------------------

TEST_F(BuiltinsCapture, RefusedNamesAndSizesWriteNothing) {
  const auto before = fs::directory_iterator(m_game) == fs::directory_iterator();
  const char* refused[] = {
      "SaveScreen(\"shot.bmp\")",
      "SaveScreen(\"shot.tsk.png\")",
      "SaveScreen(\"tsk\")",
      "SaveScreen(\"\")",
      "SaveScreen(\"mem:shot.bmp\")",
      "SaveScreen(\"w.tsk\", -5)",
      "SaveScreen(\"h.tsk\", 0, -1)",
      "SaveScreen(\"mem:w.tsk\", -5, 10)",
      "SaveScreen(\"mem:w.tsk\", 100000, 100000)",  // beyond any surface
  };
  for (const char* call : refused) {
    SCOPED_TRACE(call);
    EXPECT_FALSE(Flag(call));
  }
  EXPECT_EQ(fs::directory_iterator(m_game) == fs::directory_iterator(), before);
  EXPECT_FALSE(VrFileMan->Exists("mem:shot.bmp"));
  EXPECT_FALSE(VrFileMan->Exists("mem:w.tsk"));
  // The extension in any letter case.
  EXPECT_TRUE(Flag("SaveScreen(\"X.TSK\")"));
  EXPECT_TRUE(fs::is_regular_file(fs::path(m_game) / "X.TSK"));
}

TEST_F(BuiltinsCapture, WithoutAGameFolderOrASceneTheResultIsFalse) {
  VrFileMan->SetGameFolder((m_dir.Path() / "gone").string());
  EXPECT_FALSE(Flag("SaveScreen(\"mem:a.tsk\")"));
  VrFileMan->SetGameFolder(m_game);
  // A scene wider than any surface.
  m_sceneRoot->SetWidth(kMaxSurfaceSide + 1);
  EXPECT_FALSE(Flag("SaveScreen(\"mem:a.tsk\")"));
  DropScene();
  EXPECT_FALSE(Flag("SaveScreen(\"mem:a.tsk\")"));
  EXPECT_FALSE(VrFileMan->Exists("mem:a.tsk"));
}

TEST_F(BuiltinsCapture, NamesThatLeaveTheGameFolderAreRefused) {
  const fs::path outside = m_dir.Path() / "outside";
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, fs::path(m_game) / "linked");
  fs::create_directories(fs::path(m_game) / "a");
  const char* names[] = {
      "..\\\\x.tsk",      "\\\\..\\\\x.tsk", "C:\\\\x.tsk",  "a\\\\..\\\\..\\\\x.tsk",
      "a/../../x.tsk",    "linked\\\\x.tsk", "linked/x.tsk", "/tmp/x.tsk",
      "missing\\\\x.tsk",  // folders are never made
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    for (const char* mode : {"", ", 0, 0, FALSE, 1", ", 0, 0, FALSE, 2"}) {
      EXPECT_FALSE(Flag(std::string("SaveScreen(\"") + name + "\"" + mode + ")"));
    }
  }
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists(m_dir.Path() / "x.tsk"));
  EXPECT_FALSE(fs::exists(fs::path(m_game) / "missing"));
  EXPECT_TRUE(FontTempFiles == nullptr || FontTempFiles->Paths().empty());
  // A name below the game folder, in a folder of another letter case, is written there.
  EXPECT_TRUE(Flag("SaveScreen(\"A\\\\in.tsk\")"));
  EXPECT_TRUE(fs::is_regular_file(fs::path(m_game) / "a" / "in.tsk"));
}

TEST_F(BuiltinsCapture, ALinkAsTheFileIsNotWrittenThrough) {
  const fs::path outside = m_dir.Path() / "outside.tsk";
  WriteFileBytes(outside.string(), Bytes{'o', 'l', 'd'});
  fs::create_symlink(outside, fs::path(m_game) / "shot.tsk");
  EXPECT_FALSE(Flag("SaveScreen(\"shot.tsk\")"));
  EXPECT_EQ(ReadFileBytes(outside.string()), (Bytes{'o', 'l', 'd'}));
  EXPECT_TRUE(fs::is_symlink(fs::path(m_game) / "shot.tsk"));
}

// ---- "mem:" and "save:" ---------------------------------------------------------------------

TEST_F(BuiltinsCapture, AMemoryCaptureIsReadableAtOnceAndNeverOnDisk) {
  ASSERT_TRUE(Flag("SaveScreen(\"MEM:Shot.tsk\")"));
  EXPECT_TRUE(fs::is_empty(m_game));
  auto list = ReadBack("mem:shot.tsk");
  ExpectCaptureShape(*list, kWidth, kHeight);
  EXPECT_EQ(PatternMismatches(*list, m_front), 0);
  // A second capture replaces the content as a whole.
  Paint(7, 8);
  ASSERT_TRUE(Flag("SaveScreen(\"mem:shot.tsk\", 8, 8)"));
  ExpectCaptureShape(*ReadBack("mem:shot.tsk"), 8, 8);
}

TEST_F(BuiltinsCapture, ASaveCaptureSurvivesARestart) {
  StartGame();
  ASSERT_TRUE(Flag("SaveScreen(\"save:shot.tsk\")"));
  EXPECT_EQ(PatternMismatches(*ReadBack("save:shot.tsk"), m_front), 0);
  Restart();
  ASSERT_TRUE(VrFileMan->Exists("SAVE:SHOT.TSK"));
  auto list = ReadBack("save:shot.tsk");
  ExpectCaptureShape(*list, kWidth, kHeight);
  EXPECT_EQ(PatternMismatches(*list, m_front), 0);
}

TEST_F(BuiltinsCapture, AFailedSaveUpdateGivesFalseAndLeavesSaveDat) {
  bool& fail = m_failWrites;
  TProjectStart start;
  start.SaveWrite = [&fail](const std::string& path, const void* data, std::size_t size,
                            std::string* error) {
    if (!fail) return platform::AtomicWriteFile(path, data, size, error);
    *error = "No space left on device";
    return false;
  };
  StartGame(start);
  ASSERT_TRUE(Flag("SaveScreen(\"save:shot.tsk\")"));
  const Bytes before = ReadFileBytes(SavePath());
  fail = true;
  Paint(5, 6);
  EXPECT_FALSE(Flag("SaveScreen(\"save:shot.tsk\")"));
  EXPECT_EQ(ReadFileBytes(SavePath()), before);
  // The entry in memory has changed already.
  EXPECT_EQ(PatternMismatches(*ReadBack("save:shot.tsk"), 5), 0);
  fail = false;
}

TEST_F(BuiltinsCapture, AMemberStoredInAnArchiveIsNeverReplaced) {
  const std::string archive = m_game + "/data.dat";
  WriteFileBytes(archive, BuildArchive(102, {{"mem:stored.tsk", Bytes{'a', 'r', 'c'}, 1}}));
  ASSERT_EQ(VrFileMan->AddArchive(archive), 1);
  const Bytes file = ReadFileBytes(archive);
  EXPECT_FALSE(Flag("SaveScreen(\"mem:stored.tsk\")"));
  TMemoryStream data;
  VrFileMan->LoadFile(data, "mem:stored.tsk");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.Memory()), data.GetSize()), "arc");
  EXPECT_EQ(ReadFileBytes(archive), file);
}

// ---- the picture cache ----------------------------------------------------------------------

TEST_F(BuiltinsCapture, TheCacheGivesTheNewPictureOnceTheOldOneIsReleased) {
  int holder = 0, other = 0;
  const auto pixel = [](TTeskItem& item) { return item.Frame(0).Surface->GetPixel(3, 4); };
  // A picture released before the capture comes back with the new pixels.
  ASSERT_TRUE(Flag("SaveScreen(\"mem:d.tsk\")"));
  TTeskItem& first = TeskMan->Acquire(&other, "mem:d.tsk", false, false);
  const std::uint32_t oldPixel = pixel(first);
  first.Release(&other);
  Paint(9, 10);
  ASSERT_TRUE(Flag("SaveScreen(\"mem:d.tsk\")"));
  TTeskItem& fresh = TeskMan->Acquire(&other, "mem:d.tsk", false, false);
  const std::uint32_t newPixel = pixel(fresh);
  EXPECT_NE(newPixel, oldPixel);
  fresh.Release(&other);

  // One still held keeps its old pixels until its last release.
  Paint(1, 2);
  ASSERT_TRUE(Flag("SaveScreen(\"mem:c.tsk\")"));
  TTeskItem& held = TeskMan->Acquire(&holder, "mem:c.tsk", false, false);
  EXPECT_EQ(pixel(held), oldPixel);
  Paint(9, 10);
  ASSERT_TRUE(Flag("SaveScreen(\"mem:c.tsk\")"));
  TTeskItem& again = TeskMan->Acquire(&other, "mem:c.tsk", false, false);
  EXPECT_EQ(&again, &held);
  EXPECT_EQ(pixel(again), oldPixel);
  again.Release(&other);
  held.Release(&holder);
  TTeskItem& reloaded = TeskMan->Acquire(&holder, "mem:c.tsk", false, false);
  EXPECT_EQ(pixel(reloaded), newPixel);
  reloaded.Release(&holder);
}

// ---- modes ----------------------------------------------------------------------------------

TEST_F(BuiltinsCapture, ModeOneListsThePathOnce) {
  CreateFontTempFiles();
  ASSERT_TRUE(Flag("SaveScreen(\"temp.tsk\", 0, 0, FALSE, 1)"));
  ASSERT_TRUE(Flag("SaveScreen(\"TEMP.tsk\", 0, 0, FALSE, 1)"));
  ASSERT_TRUE(Flag("SaveScreen(\"mem:m.tsk\", 0, 0, FALSE, 1)"));  // no file to delete
  ASSERT_TRUE(Flag("SaveScreen(\"kept.tsk\", 0, 0, FALSE, 3)"));
  ASSERT_EQ(FontTempFiles->Paths().size(), 1u);
  EXPECT_TRUE(fs::equivalent(FontTempFiles->Paths()[0], fs::path(m_game) / "temp.tsk"));
  DeleteFontTempFiles();
  EXPECT_FALSE(fs::exists(fs::path(m_game) / "temp.tsk"));
  EXPECT_TRUE(fs::exists(fs::path(m_game) / "kept.tsk"));
}

TEST_F(BuiltinsCapture, ModeTwoRecordsTheNameInTheInstallRecordOnce) {
  // Without a record: true, and no record is made.
  EXPECT_TRUE(Flag("SaveScreen(\"i.tsk\", 0, 0, FALSE, 2)"));
  EXPECT_FALSE(fs::exists(fs::path(m_game) / "install.dat"));

  TOrviInstallSet record;
  record.ProjectId = "game-id";
  record.SetDiscCount(2);
  record.DiscNumber = 1;
  record.NoDiscNeeded = 1;
  record.AddFile("other.txt");
  const std::string path = (fs::path(m_game) / "INSTALL.DAT").string();
  ASSERT_TRUE(record.SaveToFile(path));
  EXPECT_TRUE(Flag("SaveScreen(\"i.tsk\", 0, 0, FALSE, 2)"));
  EXPECT_TRUE(Flag("SaveScreen(\"I.TSK\", 0, 0, FALSE, 2)"));
  EXPECT_TRUE(Flag("SaveScreen(\"mem:i.tsk\", 0, 0, FALSE, 2)"));  // no prefix names only
  TOrviInstallSet after;
  after.LoadFromFile(path);
  EXPECT_EQ(after.CreatedFiles, (std::vector<std::string>{"other.txt", "i.tsk"}));
  EXPECT_EQ(after.ProjectId, "game-id");
  EXPECT_EQ(after.DiscCount, 2);
  EXPECT_EQ(after.DiscNumber, 1);
  EXPECT_EQ(after.NoDiscNeeded, 1);
}

}  // namespace
}  // namespace orvi::test
