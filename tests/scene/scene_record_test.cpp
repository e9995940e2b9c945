// The scene's save record: a saved scene reads back into a fresh one and saves to the same bytes;
// records of older versions hold only the fields they had; damaged records raise the system's
// error and leave an empty scene, at the size it had, that still ticks, paints and frees.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/orvibase.h"
#include "scene/scenelink.h"
#include "support/error_of.h"
#include "support/scene_fixture.h"
#include "support/test_bytes.h"

namespace orvi::test {
namespace {

// Event senders are saved by name only while their scene is the global one.
class TGlobalScene {
 public:
  explicit TGlobalScene(TOrviBaseList& scene) : m_old(Bases) { Bases = &scene; }
  ~TGlobalScene() { Bases = m_old; }
  TGlobalScene(const TGlobalScene&) = delete;
  TGlobalScene& operator=(const TGlobalScene&) = delete;

 private:
  TSceneLink* m_old;
};

TBytes Save(TOrviBaseList& scene) {
  const TGlobalScene global(scene);
  TMemoryStream s;
  scene.SaveToStream(s);
  return Contents(s);
}

// The message the load raises, "" when it loads.
std::string Load(TOrviBaseList& scene, const TBytes& bytes, std::int32_t version) {
  TMemoryStream s = StreamOf(bytes);
  return ErrorOf([&] { scene.LoadFromStream(s, version); });
}

// --- Records laid out by hand, field by field, as a save of some version holds them. ---

struct TControlRec {
  std::uint8_t TypeId = kTestControlType;  // as a child
  std::string Name;
  std::string Tag;
  std::int32_t Width = 64, Height = 48;
  std::vector<TControlRec> Children;
};

void EncodeControl(TStream& s, const TControlRec& r, std::int32_t version) {
  WriteStreamString(s, r.Name);
  WriteStreamInt(s, 0);  // priority
  if (version >= 104) WriteStreamInt(s, 0);
  if (version >= 120) WriteStreamString(s, r.Tag);
  for (std::int32_t v : {0, 0, r.Width, r.Height, 0, 0}) WriteStreamInt(s, v);
  WriteStreamByte(s, 0);  // position zoomed
  if (version >= 130) {
    for (int i = 0; i < 4; ++i) WriteStreamInt(s, 0);  // motion and plus offsets
  }
  if (version >= 104) {
    for (int i = 0; i < 4; ++i) WriteStreamInt(s, 0);  // clip
    WriteStreamByte(s, 0);                             // animation paused
  }
  WriteStreamByte(s, 1);  // visible
  WriteStreamInt(s, 0x102030);
  for (int i = 0; i < 4; ++i) WriteStreamInt(s, 0);  // reserved
  WriteStreamByte(s, 0);                             // ignore mouse
  WriteStreamString(s, "");                          // cursor
  for (int i = 0; i < (version >= 102 ? 9 : 8); ++i) WriteStreamString(s, "");
  if (version >= 118) {
    WriteStreamByte(s, 0);
    for (int i = 0; i < 5; ++i) WriteStreamString(s, "");
  }
  WriteStreamInt(s, static_cast<std::int32_t>(r.Children.size()));
  for (const TControlRec& child : r.Children) {
    WriteStreamByte(s, child.TypeId);
    EncodeControl(s, child, version);
  }
}

struct TObjectRec {
  std::uint8_t TypeId = kTestComponentType;
  std::string Name;
  std::int32_t Priority = 0, Order = 0;
  std::string Tag;
};

struct TEventRec {
  std::string Handler = "page.txt", Sender;
  std::uint8_t EventId = 37;
  std::int32_t Level = 0;
  std::vector<std::string> Arguments;
};

struct TSceneRec {
  std::int32_t Width = 64, Height = 48, Active = 0;
  TControlRec Layers[2] = {{kTestControlType, "\001BASE0", "", 64, 48, {}},
                           {kTestControlType, "\001BASE1", "", 64, 48, {}}};
  std::vector<TObjectRec> Objects;
  bool CountGiven = false;  // when set, Count is written as the object count
  std::int32_t Count = 0;
  std::vector<TEventRec> Events;
  std::string Focus;
};

TBytes EncodeScene(const TSceneRec& r, std::int32_t version) {
  TMemoryStream s;
  for (std::int32_t v : {r.Width, r.Height, r.Active}) WriteStreamInt(s, v);
  for (const TControlRec& layer : r.Layers) EncodeControl(s, layer, version);
  WriteStreamInt(s, r.CountGiven ? r.Count : static_cast<std::int32_t>(r.Objects.size()));
  for (const TObjectRec& o : r.Objects) {
    WriteStreamByte(s, o.TypeId);
    WriteStreamString(s, o.Name);
    WriteStreamInt(s, o.Priority);
    if (version >= 104) WriteStreamInt(s, o.Order);
    if (version >= 120) WriteStreamString(s, o.Tag);
  }
  WriteStreamInt(s, static_cast<std::int32_t>(r.Events.size()));
  for (const TEventRec& e : r.Events) {
    WriteStreamString(s, e.Handler);
    WriteStreamString(s, e.Sender);
    WriteStreamByte(s, e.EventId);
    if (version >= 114) {
      WriteStreamInt(s, e.Level);
    } else {
      WriteStreamByte(s, e.Level != 0 ? 1 : 0);
    }
    WriteStreamInt(s, static_cast<std::int32_t>(e.Arguments.size()));
    for (const std::string& a : e.Arguments) WriteStreamString(s, a);
  }
  if (version >= 119) WriteStreamString(s, r.Focus);
  return Contents(s);
}

// The names of a control's children, in drawing order.
std::vector<std::string> ChildNames(const TOrviControl& control) {
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < control.GetChildCount(); ++i)
    names.push_back(control.GetChild(i)->GetName());
  return names;
}

// An empty scene of that size, whose surfaces have that size, that ticks, paints and is freed by
// the caller.
void ExpectEmptyAndWhole(TOrviBaseList& scene, std::int32_t width, std::int32_t height) {
  EXPECT_EQ(scene.GetWidth(), width);
  EXPECT_EQ(scene.GetHeight(), height);
  EXPECT_EQ(scene.GetObjectCount(), 0);
  EXPECT_EQ(scene.GetEvents().Count(), 0);
  EXPECT_EQ(scene.GetFocusControl(), nullptr);
  EXPECT_EQ(scene.GetSurface()->GetWidth(), width);
  EXPECT_EQ(scene.GetSurface()->GetHeight(), height);
  for (std::int32_t i = 0; i < 2; ++i) {
    const TOrviBase* layer = scene.GetLayer(i);
    EXPECT_EQ(layer->GetName(), i == 0 ? "\001BASE0" : "\001BASE1");
    EXPECT_EQ(layer->GetChildCount(), 0);
    EXPECT_EQ(layer->GetWidth(), width);
    EXPECT_EQ(layer->GetHeight(), height);
  }
  scene.Tick();
  scene.GetLayer(0)->Draw();
  scene.GetLayer(1)->Draw();
  scene.Draw();
}

// A scene with everything the record holds: nested controls on both layers, a cabinet holding a
// control, two objects outside the trees, queued and running events, and the focus. Beside them
// objects the record leaves out: a released object, a system-named one and one of type 0.
class TFullScene : public TTestScene {
 public:
  TFullScene() : TTestScene(64, 48) {
    TTestControl* a = Add("a");
    TTestControl* b = Add<TTestPicture>("b", a);
    Add("c", b);
    a->SetPriority(5);
    auto* cabinet = static_cast<TTestControl*>(CreateByType(kTestCabinetType));
    cabinet->SetName("cabinet");
    cabinet->SetParent(Layer);
    Add("parked", cabinet);
    Add("back", BackLayer)->SetTag("on the back");
    Focus = Add("focus");
    Focus->SetOnFocusIn("focusin.txt");
    Focus->SetOnFocusOut("focusout.txt");
    Focus->SetHandleKey(1);

    Timer = CreateByType(kTestComponentType);
    Timer->SetName("timer");
    Timer->SetTag("t");
    CreateByType(kTestComponentType)->SetName("second");
    CreateByType(kTestComponentType)->Release();
    CreateByType(kTestComponentType)->SetName("\001system");
    NewObject<TOrviComponent>(*this)->SetName("typeless");

    SetFocusControl(Focus);
    GetEvents().Clear();  // the focus-in event of the set-up
    TArrayString args;
    args.Add("1");
    args.Add("two");
    GetEvents().Post(Timer, "tick.txt", &args, 113);
    GetEvents().Post(a, "press.txt", nullptr, 37);
    GetEvents().GetItem(1)->Level = 2;  // its handler runs at call level 2
    SetActiveIndex(1);
  }

  TTestControl* Focus = nullptr;
  TOrviObject* Timer = nullptr;
};

TEST(SceneRecord, ASavedSceneLoadsIntoAFreshOneAndSavesToTheSameBytes) {
  TFullScene first;
  const TBytes saved = Save(first);

  TTestScene fresh(320, 200);
  ASSERT_EQ(Load(fresh, saved, 144), "");
  EXPECT_EQ(Save(fresh), saved);

  EXPECT_EQ(fresh.GetWidth(), 64);
  EXPECT_EQ(fresh.GetHeight(), 48);
  EXPECT_EQ(fresh.GetSurface()->GetWidth(), 64);
  EXPECT_EQ(fresh.GetActiveIndex(), 1);
  const TOrviBase* layer0 = fresh.GetLayer(0);
  const TOrviBase* layer1 = fresh.GetLayer(1);
  EXPECT_EQ(layer0->GetName(), "\001BASE0");
  EXPECT_EQ(layer1->GetName(), "\001BASE1");
  EXPECT_EQ(ChildNames(*layer0), (std::vector<std::string>{"cabinet", "focus", "a"}));
  EXPECT_EQ(ChildNames(*layer1), (std::vector<std::string>{"back"}));

  TOrviControl* a = fresh.FindControl("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetPriority(), 5);
  ASSERT_EQ(ChildNames(*a), std::vector<std::string>{"b"});
  TOrviControl* b = fresh.FindControl("b");
  EXPECT_EQ(b->GetCompoType(), kTestPictureType);
  EXPECT_EQ(ChildNames(*b), std::vector<std::string>{"c"});
  TOrviControl* cabinet = fresh.FindControl("cabinet");
  EXPECT_EQ(cabinet->GetCompoType(), kTestCabinetType);
  EXPECT_EQ(ChildNames(*cabinet), std::vector<std::string>{"parked"});
  EXPECT_EQ(fresh.FindControl("back")->GetTag(), "on the back");

  // The objects outside the trees: only the two saved ones, in their order.
  std::vector<std::string> outside;
  for (std::int32_t i = 0; i < fresh.GetObjectCount(); ++i) {
    const TOrviObject* o = fresh.GetObject(i);
    if (dynamic_cast<const TOrviControl*>(o) == nullptr) outside.push_back(o->GetName());
  }
  EXPECT_EQ(outside, (std::vector<std::string>{"timer", "second"}));
  TOrviObject* timer = fresh.FindObject("timer");
  EXPECT_EQ(timer->GetCompoType(), kTestComponentType);
  EXPECT_EQ(timer->GetTag(), "t");

  // The queue, with its senders found again by name and its levels kept.
  ASSERT_EQ(fresh.GetEvents().Count(), 2);
  const TTimerData* tick = fresh.GetEvents().GetItem(0);
  EXPECT_EQ(tick->Handler, "tick.txt");
  EXPECT_EQ(tick->Sender.Get(), timer);
  EXPECT_EQ(tick->EventId, 113);
  EXPECT_EQ(tick->Level, 0);
  EXPECT_EQ(tick->Arguments.Items, (std::vector<std::string>{"1", "two"}));
  const TTimerData* press = fresh.GetEvents().GetItem(1);
  EXPECT_EQ(press->Sender.Get(), a);
  EXPECT_EQ(press->Level, 2);

  EXPECT_EQ(fresh.GetFocusControl(), fresh.FindControl("focus"));
}

TEST(SceneRecord, TheFocusComesBackWithoutFocusEvents) {
  TFullScene first;
  first.GetEvents().Clear();
  const TBytes saved = Save(first);

  TTestScene fresh;
  fresh.SetFocusDirty(true);
  ASSERT_EQ(Load(fresh, saved, 144), "");
  auto* focus = dynamic_cast<TTestControl*>(fresh.GetFocusControl());
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->GetName(), "focus");
  EXPECT_EQ(focus->GetOnFocusIn(), "focusin.txt");
  EXPECT_EQ(fresh.GetEvents().Count(), 0);  // neither a focus-in nor a focus-out
  EXPECT_EQ(focus->FocusWindows, 1);
  EXPECT_FALSE(fresh.GetFocusDirty());

  // A focus name that names nothing leaves no focus.
  TSceneRec record;
  record.Focus = "nobody";
  TTestScene other;
  ASSERT_EQ(Load(other, EncodeScene(record, 144), 144), "");
  EXPECT_EQ(other.GetFocusControl(), nullptr);
}

TEST(SceneRecord, TheLayersKeepTheirNamesAndTheSceneSize) {
  // The record of a layer holds a name and a size of its own; a layer is always named as the
  // scene names it and is the scene's size.
  TSceneRec record;
  record.Layers[0].Name = "renamed";
  record.Layers[1].Name = "\001BASE0";
  record.Layers[0].Width = 100000;
  record.Layers[1].Height = 0x7FFFFFFF;
  record.Layers[1].Children = {{kTestControlType, "kid", "", 10, 10, {}}};
  TTestScene scene;
  ASSERT_EQ(Load(scene, EncodeScene(record, 144), 144), "");
  for (std::int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TOrviBase* layer = scene.GetLayer(i);
    EXPECT_EQ(layer->GetName(), i == 0 ? "\001BASE0" : "\001BASE1");
    EXPECT_EQ(layer->GetWidth(), 64);
    EXPECT_EQ(layer->GetHeight(), 48);
    EXPECT_EQ(layer->GetLayerSurface()->GetWidth(), 64);
    EXPECT_EQ(layer->GetLayerSurface()->GetHeight(), 48);
    EXPECT_EQ(DirtyRects(*layer), std::vector<TRect>{Rect(0, 0, 64, 48)});
  }
  EXPECT_EQ(scene.FindControl("\001BASE1"), scene.GetLayer(1));
  EXPECT_EQ(scene.FindControl("kid")->GetParent(), scene.GetLayer(1));
}

// --- What each save version holds. ---

TEST(SceneRecord, VersionsOutsideTheKnownOnesAreRefused) {
  for (const std::int32_t version : {0, 100, 106, 145, 200}) {
    SCOPED_TRACE(version);
    TTestScene scene(40, 30);
    scene.Add("kept");
    TSceneRec record;
    EXPECT_EQ(Load(scene, EncodeScene(record, version), version), kDamagedData);
    ExpectEmptyAndWhole(scene, 40, 30);
  }
  for (const std::int32_t version : {107, 144}) {
    SCOPED_TRACE(version);
    TTestScene scene;
    EXPECT_EQ(Load(scene, EncodeScene(TSceneRec{}, version), version), "");
  }
}

TEST(SceneRecord, TheQueueLevelIsAFlagByteUpTo113AndAnInt32From114) {
  struct TCase {
    std::int32_t Version;
    std::int32_t Stored;
    std::int32_t Loaded;
  };
  const TCase cases[] = {{113, 0, 0}, {113, 1, 1}, {113, 7, 1},
                         {114, 0, 0}, {114, 2, 2}, {114, 300, 300}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Version);
    SCOPED_TRACE(c.Stored);
    TSceneRec record;
    record.Objects = {{kTestComponentType, "timer", 0, 0, ""}};
    TEventRec e;
    e.Sender = "timer";
    e.Level = c.Stored;
    e.Arguments = {"x"};
    record.Events = {e, TEventRec{}};
    TTestScene scene;
    ASSERT_EQ(Load(scene, EncodeScene(record, c.Version), c.Version), "");
    ASSERT_EQ(scene.GetEvents().Count(), 2);
    const TTimerData* loaded = scene.GetEvents().GetItem(0);
    EXPECT_EQ(loaded->Level, c.Loaded);
    EXPECT_EQ(loaded->Sender.Get(), scene.FindObject("timer"));
    EXPECT_EQ(loaded->Arguments.Items, std::vector<std::string>{"x"});
    EXPECT_EQ(scene.GetEvents().GetItem(1)->Handler, "page.txt");  // the entry after it
  }
}

TEST(SceneRecord, TheFocusNameIsReadFrom119) {
  for (const std::int32_t version : {118, 119}) {
    SCOPED_TRACE(version);
    TSceneRec record;
    record.Layers[0].Children = {{kTestControlType, "f", "", 10, 10, {}}};
    record.Focus = "f";
    TBytes bytes = EncodeScene(record, version);
    // Bytes after the record stay unread.
    bytes.insert(bytes.end(), {1, 0, 0, 0, 'f'});
    TTestScene scene;
    TMemoryStream s = StreamOf(bytes);
    ASSERT_EQ(ErrorOf([&] { scene.LoadFromStream(s, version); }), "");
    EXPECT_EQ(s.GetPosition(), s.GetSize() - 5);
    EXPECT_EQ(scene.GetFocusControl(), version >= 119 ? scene.FindControl("f") : nullptr);
  }
}

TEST(SceneRecord, TagsAreReadFrom120) {
  for (const std::int32_t version : {119, 120}) {
    SCOPED_TRACE(version);
    TSceneRec record;
    record.Layers[0].Children = {{kTestControlType, "c", "control tag", 10, 10, {}}};
    record.Objects = {{kTestComponentType, "timer", 3, 4, "timer tag"}};
    TTestScene scene;
    ASSERT_EQ(Load(scene, EncodeScene(record, version), version), "");
    const bool tags = version >= 120;
    EXPECT_EQ(scene.FindControl("c")->GetTag(), tags ? "control tag" : "");
    TOrviObject* timer = scene.FindObject("timer");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->GetTag(), tags ? "timer tag" : "");
    EXPECT_EQ(timer->GetPriority(), 3);
    EXPECT_EQ(timer->GetOrder(), 4);
  }
}

// --- Damaged and hostile records. ---

TEST(SceneRecord, EveryCutOfAValidSaveIsDamagedAndLeavesAnEmptyScene) {
  TFullScene first;
  const TBytes saved = Save(first);
  for (std::size_t n = 0; n < saved.size(); ++n) {
    SCOPED_TRACE(n);
    TTestScene scene(40, 30);
    const TBytes cut(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_NE(Load(scene, cut, 144), "");
    ExpectEmptyAndWhole(scene, 40, 30);
  }
}

TEST(SceneRecord, BadSizesAndActiveIndexesAreDamagedBeforeAnythingIsSized) {
  struct TCase {
    std::int32_t Width, Height, Active;
  };
  const TCase cases[] = {{8193, 10, 0}, {10, 8193, 0},   {-1, 10, 0},
                         {10, -1, 0},   {5000, 5000, 0}, {0x7FFFFFFF, 0x7FFFFFFF, 0},
                         {64, 48, 2},   {64, 48, -1},    {64, 48, 0x7FFFFFFF}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height << ", active " << c.Active);
    TSceneRec record;
    record.Width = c.Width;
    record.Height = c.Height;
    record.Active = c.Active;
    TTestScene scene(40, 30);
    EXPECT_EQ(Load(scene, EncodeScene(record, 144), 144), kDamagedData);
    ExpectEmptyAndWhole(scene, 40, 30);
  }
  // The largest sizes there are: a side of 8192, 16 Mi pixels, and nothing at all.
  for (const TCase& c : std::vector<TCase>{{8192, 2048, 1}, {0, 0, 0}, {8192, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
    TSceneRec record;
    record.Width = record.Layers[0].Width = record.Layers[1].Width = c.Width;
    record.Height = record.Layers[0].Height = record.Layers[1].Height = c.Height;
    record.Active = c.Active;
    TTestScene scene(40, 30);
    ASSERT_EQ(Load(scene, EncodeScene(record, 144), 144), "");
    EXPECT_EQ(scene.GetWidth(), c.Width);
    EXPECT_EQ(scene.GetHeight(), c.Height);
    EXPECT_EQ(scene.GetActiveIndex(), c.Active);
  }
}

TEST(SceneRecord, ObjectsTheFactoryCannotMakeOrThatAreControlsAreDamaged) {
  // A kind-less id in the object list, a control there (the writer keeps controls in their
  // trees), and a kind-less child in a layer's tree.
  struct TCase {
    const char* What;
    std::uint8_t ObjectType;
    std::uint8_t ChildType;
  };
  const TCase cases[] = {{"no kind", 99, kTestControlType},
                         {"type 0", 0, kTestControlType},
                         {"a control", kTestControlType, kTestControlType},
                         {"a child with no kind", kTestComponentType, 99},
                         {"a child that is no control", kTestComponentType, kTestComponentType}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TSceneRec record;
    record.Objects = {{kTestComponentType, "good", 0, 0, ""}, {c.ObjectType, "bad", 0, 0, ""}};
    record.Layers[1].Children = {{c.ChildType, "child", "", 10, 10, {}}};
    TTestScene scene(40, 30);
    EXPECT_EQ(Load(scene, EncodeScene(record, 144), 144), kDamagedData);
    ExpectEmptyAndWhole(scene, 40, 30);
  }
}

TEST(SceneRecord, AnObjectCountBeyondTheBytesIsDamaged) {
  for (const std::int32_t count : {1, 1000, 0x7FFFFFFF, -1}) {
    SCOPED_TRACE(count);
    TSceneRec record;
    record.CountGiven = true;
    record.Count = count;
    TTestScene scene(40, 30);
    EXPECT_EQ(Load(scene, EncodeScene(record, 144), 144), kDamagedData);
    ExpectEmptyAndWhole(scene, 40, 30);
  }
}

TEST(SceneRecord, ALoadEmptiesWhatTheSceneHeldBefore) {
  TFullScene scene;
  TSceneRec record;
  record.Objects = {{kTestComponentType, "only", 0, 0, ""}};
  ASSERT_EQ(Load(scene, EncodeScene(record, 144), 144), "");
  EXPECT_EQ(scene.GetObjectCount(), 1);
  EXPECT_EQ(scene.GetObject(0)->GetName(), "only");
  EXPECT_EQ(scene.GetEvents().Count(), 0);
  EXPECT_EQ(scene.GetFocusControl(), nullptr);
  EXPECT_EQ(scene.GetActiveIndex(), 0);
}

}  // namespace
}  // namespace orvi::test
