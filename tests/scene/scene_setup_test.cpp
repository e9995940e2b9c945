// Scene set-up and teardown (which globals are made and freed, in which order) and the scene
// panel's paint.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/colortables.h"
#include "graphics/dibx_memory.h"
#include "graphics/present.h"
#include "scene/basepanel.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvicabinet.h"
#include "scene/readmarks.h"
#include "scene/scene_display.h"
#include "scene/scenelink.h"
#include "support/scene_fixture.h"
#include "support/status_stand_ins.h"

namespace orvi::test {
namespace {

using TLog = std::vector<std::string>;

std::string Set(const void* global) {
  return global != nullptr ? "set" : "null";
}

// What every recorder notes: which globals exist at that moment.
std::string Globals() {
  return "Bases " + Set(Bases) + ", TextRead " + Set(TextRead) + ", TeskMan " + Set(TeskMan);
}

class TRecordingReadMarks : public TReadMarksLink {
 public:
  explicit TRecordingReadMarks(TLog& log) : m_log(log) {
    m_log.push_back("marks made: " + Globals());
  }
  ~TRecordingReadMarks() override { m_log.push_back("marks freed: " + Globals()); }
  void SaveToStream(TStream&) const override {}
  void LoadFromStream(TStream&, std::int32_t) override {}
  void Clear() override {}
  bool IsRead(const std::string&, std::int32_t, std::int32_t) const override { return false; }
  void SetPending(const std::string&, const std::string&, std::int32_t, std::int32_t) override {}
  void CommitPending(const std::string&) override {}

 private:
  TLog& m_log;
};

class TRecordingCache : public TTeskCollection {
 public:
  explicit TRecordingCache(TLog& log) : m_log(log) {
    // The colour tables come last: still those of depth 32 (5-6-5 grey) here.
    m_log.push_back("cache made: " + Globals() +
                    (GreyTable16()[255] == 0xFFFF ? ", tables of depth 32" : ", tables rebuilt"));
  }
  ~TRecordingCache() override { m_log.push_back("cache freed: " + Globals()); }

 private:
  TLog& m_log;
};

// An object of the global scene that notes its release.
class TRecordingObject : public TTestControl {
 public:
  ~TRecordingObject() override {
    if (Log != nullptr) Log->push_back("object freed: " + Globals());
  }
  TLog* Log = nullptr;
};

class TFakeDisplay : public TSceneDisplay {
 public:
  explicit TFakeDisplay(std::int32_t depth) : m_depth(depth) { SceneDisplay = this; }
  ~TFakeDisplay() override { SceneDisplay = nullptr; }
  TCustomDIBX* GetBackBuffer() override { return nullptr; }
  std::int32_t GetDepth() const override { return m_depth; }

 private:
  std::int32_t m_depth;
};

// Notes every stretch it is asked for, with the first pixel of the picture's top row.
class TRecordingTarget : public TPresentTarget {
 public:
  struct TCall {
    TRect Dest, Src;
    std::int32_t BitCount;
    std::vector<std::uint32_t> TopRow;
  };
  void StretchDIBits(std::int32_t xDest, std::int32_t yDest, std::int32_t destWidth,
                     std::int32_t destHeight, std::int32_t xSrc, std::int32_t ySrc,
                     std::int32_t srcWidth, std::int32_t srcHeight, const std::uint8_t* bits,
                     const TDIBInfo& info) override {
    TCall call{Rect(xDest, yDest, xDest + destWidth, yDest + destHeight),
               Rect(xSrc, ySrc, xSrc + srcWidth, ySrc + srcHeight),
               info.BitCount,
               {}};
    if (info.BitCount == 32) {
      // Bottom row first: the top row is the last one.
      const std::uint8_t* top =
          bits + static_cast<std::ptrdiff_t>(info.Height - 1) * info.WidthBytes;
      for (std::int32_t x = 0; x < info.Width; ++x) {
        const std::uint8_t* p = top + 4 * x;
        call.TopRow.push_back(p[0] | (p[1] << 8) | (p[2] << 16) |
                              (static_cast<std::uint32_t>(p[3]) << 24));
      }
    }
    Calls.push_back(std::move(call));
  }
  std::vector<TCall> Calls;
};

// Leaves the scene globals, the service makers and the kind table as it found them.
struct SceneSetupTest : ::testing::Test {
  TSceneServiceMakers SavedMakers = SceneServiceMakers;
  TKindMaker SavedCabinet = KindMaker(QT_CABINET);
  TBasePanel Panel;
  TLog Log;

  void InstallRecorders() {
    SceneServiceMakers.ReadMarks = [this] { return std::make_unique<TRecordingReadMarks>(Log); };
    SceneServiceMakers.PictureCache = [this] { return std::make_unique<TRecordingCache>(Log); };
  }
  void TearDown() override {
    FreeSceneGlobals();
    SceneServiceMakers = SavedMakers;
    RegisterKind(QT_CABINET, SavedCabinet);
    BuildGreyTables(32);
    BuildFlameTable(32);
  }
};

TEST_F(SceneSetupTest, GlobalsAreMadeInOrderThenFreedInOrder) {
  TFakeDisplay display(15);
  BuildGreyTables(32);
  InstallRecorders();
  Panel.CreateScene();
  EXPECT_EQ(ScenePanel, &Panel);
  ASSERT_NE(GlobalScene(), nullptr);
  EXPECT_EQ(Bases, GlobalScene());
  EXPECT_NE(TextRead, nullptr);
  EXPECT_NE(TeskMan, nullptr);
  EXPECT_EQ(Log, (TLog{"marks made: Bases set, TextRead null, TeskMan null",
                       "cache made: Bases set, TextRead set, TeskMan null, tables of depth 32"}));
  // The tables were built last, for the display's depth.
  EXPECT_EQ(GreyTable16()[255], 0x7FFFu);
  EXPECT_EQ(FlameTable16()[64], (18 << 10) | (7 << 5));

  // Objects of the global scene, one of them inside a cabinet it made through its factory.
  Log.clear();
  auto* a = NewObject<TRecordingObject>(*GlobalScene());
  a->SetParent(GlobalScene()->GetLayer(0));
  auto* cabinet = GlobalScene()->CreateByType(QT_CABINET);
  ASSERT_NE(cabinet, nullptr);
  cabinet->SetParent(GlobalScene()->GetLayer(1));
  auto* b = NewObject<TRecordingObject>(*GlobalScene());
  b->SetParent(cabinet);
  auto* loose = NewObject<TRecordingObject>(*GlobalScene());
  for (TRecordingObject* o : {a, b, loose}) o->Log = &Log;

  FreeSceneGlobals();
  // The read marks go first; each global is null before its object is freed, so objects freed
  // with the scene no longer see it; the picture cache outlives the scene.
  EXPECT_EQ(Log, (TLog{"marks freed: Bases set, TextRead null, TeskMan set",
                       "object freed: Bases null, TextRead null, TeskMan set",
                       "object freed: Bases null, TextRead null, TeskMan set",
                       "object freed: Bases null, TextRead null, TeskMan set",
                       "cache freed: Bases null, TextRead null, TeskMan null"}));
  EXPECT_EQ(Bases, nullptr);
  EXPECT_EQ(TextRead, nullptr);
  EXPECT_EQ(TeskMan, nullptr);
  EXPECT_EQ(GlobalScene(), nullptr);
  EXPECT_EQ(ScenePanel, &Panel);  // the panel belongs to the window, not to the scene

  // Freeing again frees nothing.
  Log.clear();
  FreeSceneGlobals();
  EXPECT_TRUE(Log.empty());
}

TEST_F(SceneSetupTest, ServicesWithoutAMakerAreTheScenesOwnAndOthersOwnersLeftAlone) {
  SceneServiceMakers = {};
  Panel.CreateScene();
  EXPECT_NE(Bases, nullptr);
  // The read-mark registry and the picture cache are the scene's own and need no maker.
  auto* marks = dynamic_cast<TOrviReadList*>(TextRead);
  ASSERT_NE(marks, nullptr);
  EXPECT_EQ(marks->Count(), 0);
  ASSERT_NE(TeskMan, nullptr);
  EXPECT_EQ(TeskMan->Count(), 0);
  // A registry installed by another owner while the scene lives outlives the scene.
  TMemoryReadMarks installedElsewhere;  // installs itself as TextRead
  FreeSceneGlobals();
  EXPECT_EQ(TeskMan, nullptr);
  EXPECT_EQ(Bases, nullptr);
  EXPECT_EQ(TextRead, &installedElsewhere);
}

TEST_F(SceneSetupTest, ASecondSetUpFreesTheFirstScene) {
  InstallRecorders();
  Panel.CreateScene();
  TOrviBaseList* first = GlobalScene();
  auto* o = NewObject<TRecordingObject>(*first);
  o->Log = &Log;
  Log.clear();
  TBasePanel other;
  other.CreateScene();
  EXPECT_EQ(ScenePanel, &other);
  EXPECT_EQ(Bases, GlobalScene());
  EXPECT_EQ(Log.size(), 5u);  // the first scene and its services freed, two services made anew
  EXPECT_EQ(Log[1], "object freed: Bases null, TextRead null, TeskMan set");
  FreeSceneGlobals();
  // A panel that goes stops being the scene panel.
  {
    TBasePanel shortLived;
    shortLived.CreateScene();
  }
  EXPECT_EQ(ScenePanel, nullptr);
}

TEST_F(SceneSetupTest, WithoutADisplayTheTablesAreThoseOfDepth32) {
  BuildGreyTables(15);
  BuildFlameTable(15);
  Panel.CreateScene();
  EXPECT_EQ(GreyTable16()[255], 0xFFFFu);
  EXPECT_EQ(FlameTable16()[64], (18 << 11) | (15 << 5));
}

TEST_F(SceneSetupTest, APaintBeforeTheDisplayExistsDoesNothing) {
  Panel.SetBounds(0, 0, 64, 48);
  TRecordingTarget target;
  Panel.Paint(target);  // no scene and no display
  Panel.CreateScene();
  GlobalScene()->SetWidth(64);
  GlobalScene()->SetHeight(48);
  Panel.Paint(target);  // a scene with a back buffer, but no display yet
  EXPECT_TRUE(target.Calls.empty());

  TFakeDisplay display(32);
  FreeSceneGlobals();
  Panel.Paint(target);  // a display, but no scene
  EXPECT_TRUE(target.Calls.empty());
}

TEST_F(SceneSetupTest, APaintStretchesTheWholeBackBufferOntoThePanel) {
  TFakeDisplay display(32);
  Panel.CreateScene();
  Panel.SetBounds(16, 8, 64, 48);
  TRecordingTarget target;
  Panel.Paint(target);  // an empty back buffer: nothing to show
  EXPECT_TRUE(target.Calls.empty());

  GlobalScene()->SetWidth(64);
  GlobalScene()->SetHeight(48);
  TCustomDIBX& back = *GlobalScene()->GetSurface();
  back.ResetClip();
  back.Fill(back.ColorToPixel(0x000000));
  back.SetPixel(0, 0, 0x00123456);
  back.SetPixel(63, 0, 0x00654321);
  Panel.Paint(target);
  ASSERT_EQ(target.Calls.size(), 1u);
  const TRecordingTarget::TCall& call = target.Calls[0];
  // Panel coordinates: the panel's own place in the window plays no part.
  EXPECT_EQ(call.Dest, Rect(0, 0, 64, 48));
  EXPECT_EQ(call.Src, Rect(0, 0, 64, 48));
  EXPECT_EQ(call.BitCount, 32);
  ASSERT_EQ(call.TopRow.size(), 64u);
  EXPECT_EQ(call.TopRow[0], 0x00123456u);
  EXPECT_EQ(call.TopRow[63], 0x00654321u);
  EXPECT_EQ(call.TopRow[1], 0u);
}

}  // namespace
}  // namespace orvi::test
