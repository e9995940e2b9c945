// The scene tick (idle events, the registry walk, the deferred deletes), the reset of a scene and
// the lifetime of scene roots.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/rects.h"
#include "graphics/dibx.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objectref.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicontrol.h"
#include "scene/scene_ports.h"
#include "support/scene_fixture.h"

namespace orvi::test {
namespace {

constexpr std::uint8_t kIdle = 113;

// What the scene did to the logging kinds, in order ("tick:a", "free:a"); it outlives them.
using TLog = std::vector<std::string>;

// A kind that logs its ticks and its destruction under a label of its own (a released object
// loses its name), and answers what the test asks for.
template <class Base>
class TTicking : public Base {
 public:
  ~TTicking() override {
    if (Log != nullptr) Log->push_back("free:" + Label);
  }
  bool Tick() override {
    if (Log != nullptr) Log->push_back("tick:" + Label);
    if (OnTick) OnTick();
    return Finishes;
  }
  bool GetPaused() const override { return IsPaused; }
  bool GetEventsOff() const override { return IsEventsOff; }
  std::string GetOnIdle() const override { return OnIdle; }

  std::string Label;
  TLog* Log = nullptr;
  bool Finishes = false, IsPaused = false, IsEventsOff = false;
  std::string OnIdle;
  // What the object does to the scene during its tick.
  std::function<void()> OnTick;
};
// A registered object that is no control (a timer, a sound).
using TTickingObject = TTicking<TOrviComponent>;
using TTickingControl = TTicking<TTestControl>;

TTickingObject* AddObject(TOrviBaseList& scene, TLog& log, const std::string& label) {
  auto* object = NewObject<TTickingObject>(scene);
  object->SetName(label);
  object->Label = label;
  object->Log = &log;
  return object;
}

// A control without a parent.
TTickingControl* AddLoose(TOrviBaseList& scene, TLog& log, const std::string& label) {
  auto* control = NewObject<TTickingControl>(scene);
  control->SetName(label);
  control->Label = label;
  control->Log = &log;
  return control;
}

// On `parent`; on the active layer when null.
TTickingControl* AddControl(TOrviBaseList& scene, TLog& log, const std::string& label,
                            TOrviControl* parent = nullptr) {
  TTickingControl* control = AddLoose(scene, log, label);
  control->SetParent(parent != nullptr ? parent : scene.GetLayer(0));
  return control;
}

TTickingControl* AddCabinet(TOrviBaseList& scene, TLog& log, const std::string& label) {
  TTickingControl* cabinet = AddControl(scene, log, label);
  cabinet->TypeId = kCabinetType;
  return cabinet;
}

// Only the entries of one kind ("tick:" or "free:"), without the prefix.
std::vector<std::string> Only(const TLog& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& entry : log) {
    if (entry.rfind(prefix, 0) == 0) out.push_back(entry.substr(prefix.size()));
  }
  return out;
}

std::vector<std::string> Sorted(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  return list;
}

TEST(SceneTick, AFinishedObjectIsFreedAtOnceAndTheNextOneIsStillTicked) {
  TLog log;
  TTestScene scene;
  AddObject(scene, log, "a");
  AddObject(scene, log, "b")->Finishes = true;
  AddObject(scene, log, "c");
  AddControl(scene, log, "d")->Finishes = true;
  TTickingControl* e = AddControl(scene, log, "e");
  e->Finishes = true;
  e->IsPaused = true;  // a paused object is not asked, so it never finishes

  scene.Tick();
  EXPECT_EQ(log, (TLog{"tick:a", "tick:b", "free:b", "tick:c", "tick:d", "free:d"}));
  ASSERT_EQ(scene.GetObjectCount(), 3);
  EXPECT_EQ(scene.GetObject(1)->GetName(), "c");
  EXPECT_EQ(scene.GetObject(2), e);
  EXPECT_EQ(scene.Layer->GetChildCount(), 1);  // d left its parent's list

  log.clear();
  scene.Tick();
  EXPECT_EQ(log, (TLog{"tick:a", "tick:c"}));
}

TEST(SceneTick, AReleasedObjectIsFreedAtTheEndOfTheNextTick) {
  struct TCase {
    const char* What;
    bool Paused;
    bool InCabinet;
  };
  for (const TCase& c : {TCase{"plain", false, false}, TCase{"paused", true, false},
                         TCase{"inside a cabinet", false, true}}) {
    SCOPED_TRACE(c.What);
    TLog log;
    TTestScene scene;
    TTickingControl* cabinet = AddCabinet(scene, log, "cabinet");
    TTickingControl* victim = AddControl(scene, log, "victim", c.InCabinet ? cabinet : nullptr);
    victim->IsPaused = c.Paused;
    AddObject(scene, log, "after");
    TObjectRef<TOrviObject> ref(victim);

    victim->Release();
    EXPECT_TRUE(scene.IsRegistered(victim));  // released, not freed yet
    EXPECT_EQ(scene.GetDeleteCount(), 1);
    scene.Tick();
    // Never ticked once released, and freed only after every other object had its tick.
    EXPECT_EQ(log, (TLog{"tick:cabinet", "tick:after", "free:victim"}));
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(scene.GetObjectCount(), 2);
    EXPECT_EQ(scene.GetDeleteCount(), 0);
    EXPECT_EQ(cabinet->GetChildCount(), 0);
  }
}

TEST(SceneTick, ReleasingAControlAndItsChildTogetherFreesEachOnce) {
  // Whichever comes first in the list, the child is freed once: with its parent (which takes it
  // out of the list) or before it (which takes it out of the parent's children).
  for (const bool childFirst : {true, false}) {
    SCOPED_TRACE(childFirst ? "child released first" : "parent released first");
    TLog log;
    TTestScene scene;
    TTickingControl* parent = AddControl(scene, log, "parent");
    TTickingControl* child = AddControl(scene, log, "child", parent);
    AddControl(scene, log, "grandchild", child);
    AddObject(scene, log, "other")->Release();
    if (childFirst) child->Release();
    parent->Release();
    if (!childFirst) child->Release();

    scene.Tick();
    EXPECT_EQ(Sorted(Only(log, "free:")), (TLog{"child", "grandchild", "other", "parent"}));
    // The grandchild was not released itself: it still has its tick before the deletes.
    EXPECT_EQ(log.front(), "tick:grandchild");
    EXPECT_EQ(Only(log, "tick:"), (TLog{"grandchild"}));
    EXPECT_EQ(scene.GetObjectCount(), 0);
    EXPECT_EQ(scene.GetDeleteCount(), 0);
    EXPECT_EQ(scene.Layer->GetChildCount(), 0);
  }
}

TEST(SceneTick, APausedObjectPostsIdleEventsButIsNeverTicked) {
  TLog log;
  TTestScene scene;
  TTickingObject* paused = AddObject(scene, log, "paused");
  paused->IsPaused = true;
  paused->OnIdle = "idle.txt:wait";
  TTimerList& events = scene.GetEvents();

  scene.Tick();
  ASSERT_EQ(events.Count(), 1);
  EXPECT_EQ(events.GetItem(0)->Sender.Get(), paused);
  EXPECT_EQ(events.GetItem(0)->Handler, "idle.txt:wait");
  EXPECT_EQ(events.GetItem(0)->EventId, kIdle);
  EXPECT_EQ(events.GetItem(0)->Arguments.Count(), 0);

  // Never a second one while one is queued, pending or running.
  scene.Tick();
  EXPECT_EQ(events.Count(), 1);
  events.GetItem(0)->Level = 1;
  scene.Tick();
  EXPECT_EQ(events.Count(), 1);

  // Once it has been taken, the next tick posts again.
  events.Clear();
  scene.Tick();
  EXPECT_EQ(events.Count(), 1);
  EXPECT_TRUE(log.empty());
}

TEST(SceneTick, IdleEventsNeedAHandlerEventsOnAndNoCabinet) {
  struct TCase {
    const char* What;
    std::string OnIdle;
    bool EventsOff;
    bool InCabinet;
    bool Posts;
  };
  for (const TCase& c : {TCase{"handler", "idle.txt", false, false, true},
                         TCase{"no handler", "", false, false, false},
                         TCase{"events off", "idle.txt", true, false, false},
                         TCase{"inside a cabinet", "idle.txt", false, true, false}}) {
    SCOPED_TRACE(c.What);
    TLog log;
    TTestScene scene;
    TTickingControl* cabinet = AddCabinet(scene, log, "cabinet");
    TTickingControl* idler = AddControl(scene, log, "idler", c.InCabinet ? cabinet : nullptr);
    idler->OnIdle = c.OnIdle;
    idler->IsEventsOff = c.EventsOff;
    scene.Tick();
    EXPECT_EQ(scene.GetEvents().FindEvent(idler, kIdle) >= 0, c.Posts);
    EXPECT_EQ(scene.GetEvents().Count(), c.Posts ? 1 : 0);
  }
}

TEST(SceneTick, FreeingAControlWithChildrenRegisteredBeforeItSkipsNoOne) {
  // The children are made first and put into their parent afterwards, so they sit below it in
  // the registry; freeing the parent at the cursor takes them out too and the list shifts by
  // three. The cursor follows the shift, so "x" and "y" are ticked in this same tick.
  TLog log;
  TTestScene scene;
  TTickingControl* first = AddControl(scene, log, "first");
  TTickingControl* second = AddControl(scene, log, "second");
  TTickingControl* parent = AddControl(scene, log, "parent");
  AddObject(scene, log, "x");
  AddControl(scene, log, "y");
  first->SetParent(parent);
  second->SetParent(parent);
  parent->Finishes = true;

  scene.Tick();
  EXPECT_EQ(Only(log, "tick:"), (TLog{"first", "second", "parent", "x", "y"}));
  EXPECT_EQ(Sorted(Only(log, "free:")), (TLog{"first", "parent", "second"}));
  ASSERT_EQ(scene.GetObjectCount(), 2);

  // The cursor starts afresh at every tick.
  log.clear();
  scene.Tick();
  EXPECT_EQ(log, (TLog{"tick:x", "tick:y"}));
}

TEST(SceneTick, ObjectsMadeOrReleasedDuringTheWalk) {
  // The walk reads the registry as it is at every step: an object made by an earlier tick is
  // ticked in the same walk, one released by an earlier tick is not and is freed at its end, and
  // one that finishes after releasing a later one does not disturb the deferred deletes.
  TLog log;
  TTestScene scene;
  TTickingObject* maker = AddObject(scene, log, "maker");
  TTickingObject* releaser = AddObject(scene, log, "releaser");
  TTickingObject* victim = AddObject(scene, log, "victim");
  AddObject(scene, log, "last");
  maker->OnTick = [&] {
    AddObject(scene, log, "made");
    maker->OnTick = nullptr;
  };
  releaser->OnTick = [&] { victim->Release(); };
  releaser->Finishes = true;

  scene.Tick();
  EXPECT_EQ(log, (TLog{"tick:maker", "tick:releaser", "free:releaser", "tick:last", "tick:made",
                       "free:victim"}));
  ASSERT_EQ(scene.GetObjectCount(), 3);
  EXPECT_EQ(scene.GetDeleteCount(), 0);
  EXPECT_EQ(scene.GetObject(2)->GetName(), "made");
}

TEST(SceneTick, ObjectsInsideACabinetAreNeitherTickedNorPostIdleEvents) {
  TLog log;
  TTestScene scene;
  TTickingControl* cabinet = AddCabinet(scene, log, "cabinet");
  TTickingControl* inside = AddControl(scene, log, "inside", cabinet);
  TTickingControl* deeper = AddControl(scene, log, "deeper", inside);
  TTickingControl* outside = AddControl(scene, log, "outside");
  for (TTickingControl* control : {inside, deeper, outside}) control->OnIdle = "idle.txt";
  inside->Finishes = true;  // would be freed if it were ticked

  scene.Tick();
  EXPECT_EQ(log, (TLog{"tick:cabinet", "tick:outside"}));
  ASSERT_EQ(scene.GetEvents().Count(), 1);
  EXPECT_EQ(scene.GetEvents().GetItem(0)->Sender.Get(), outside);

  // Taken out of the cabinet, both tick and post again.
  inside->Finishes = false;
  inside->SetParent(scene.Layer);
  log.clear();
  scene.Tick();
  EXPECT_EQ(log, (TLog{"tick:cabinet", "tick:inside", "tick:deeper", "tick:outside"}));
  EXPECT_GE(scene.GetEvents().FindEvent(inside, kIdle), 0);
  EXPECT_GE(scene.GetEvents().FindEvent(deeper, kIdle), 0);
}

// A pointer query for the reset's re-latch of the mouse, installed for one scope.
class TScopedPointer : public TPointerQuery {
 public:
  explicit TScopedPointer(TPoint point) : m_point(point), m_saved(PointerQuery) {
    PointerQuery = this;
  }
  ~TScopedPointer() override { PointerQuery = m_saved; }
  TPoint GetPointerPos() const override { return m_point; }

 private:
  TPoint m_point;
  TPointerQuery* m_saved;
};

TEST(SceneReset, KeepsTheSizeAndRebuildsEverySurface) {
  struct TCase {
    std::int32_t Width, Height;
  };
  // 8 x 8 is the size the reset passes through on its way back.
  for (const TCase& c : {TCase{640, 480}, TCase{8, 8}, TCase{8, 20}, TCase{33, 8}}) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
    TTestScene scene(c.Width, c.Height);
    scene.GetSurface()->FillRect(Rect(0, 0, c.Width, c.Height), 0x123456);
    ASSERT_EQ(scene.GetSurface()->GetPixel(c.Width - 1, c.Height - 1), 0x123456u);

    scene.Reset();
    EXPECT_EQ(scene.GetWidth(), c.Width);
    EXPECT_EQ(scene.GetHeight(), c.Height);
    TCustomDIBX* back = scene.GetSurface();
    EXPECT_EQ(back->GetWidth(), c.Width);
    EXPECT_EQ(back->GetHeight(), c.Height);
    EXPECT_EQ(back->GetBitCount(), 32);
    EXPECT_EQ(back->GetPixel(c.Width - 1, c.Height - 1), 0u);  // a new buffer
    for (std::int32_t index : {0, 1}) {
      SCOPED_TRACE(index);
      TOrviBase* layer = scene.GetLayer(index);
      EXPECT_EQ(layer->GetWidth(), c.Width);
      EXPECT_EQ(layer->GetHeight(), c.Height);
      EXPECT_EQ(layer->GetLayerSurface()->GetWidth(), c.Width);
      EXPECT_EQ(layer->GetLayerSurface()->GetHeight(), c.Height);
    }
  }
}

TEST(SceneReset, EmptiesTheSceneAndMakesNewLayers) {
  TLog log;
  TTestScene scene(320, 200);
  TObjectRef<TOrviBase> oldLayers[] = {scene.GetLayer(0), scene.GetLayer(1)};
  TTickingControl* box = AddControl(scene, log, "box");
  AddControl(scene, log, "boxchild", box);
  AddControl(scene, log, "back", scene.GetLayer(1));
  AddObject(scene, log, "timer");
  // A control outside the layers with a child registered before it: the child is first in the
  // registry and is freed first, so it must leave its parent's list (else it is freed twice).
  TTickingControl* early = AddLoose(scene, log, "early");
  TTickingControl* loose = AddLoose(scene, log, "loose");
  early->SetParent(loose);
  AddObject(scene, log, "released")->Release();
  scene.GetEvents().Post(box, "click.txt", nullptr, 10);
  scene.SetFocusControl(box);
  scene.SetActiveIndex(1);

  scene.Reset();
  EXPECT_EQ(Sorted(Only(log, "free:")),
            (TLog{"back", "box", "boxchild", "early", "loose", "released", "timer"}));
  EXPECT_EQ(scene.GetObjectCount(), 0);
  EXPECT_EQ(scene.GetObject(0), nullptr);
  EXPECT_EQ(scene.GetEvents().Count(), 0);
  EXPECT_EQ(scene.GetDeleteCount(), 0);
  EXPECT_EQ(scene.GetFocusControl(), nullptr);
  EXPECT_EQ(oldLayers[0].Get(), nullptr);
  EXPECT_EQ(oldLayers[1].Get(), nullptr);

  const char* const names[] = {"\001BASE0", "\001BASE1"};
  for (std::int32_t index : {0, 1}) {
    SCOPED_TRACE(index);
    TOrviBase* layer = scene.GetLayer(index);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetName(), names[index]);
    EXPECT_EQ(layer->GetScene(), &scene);
    EXPECT_EQ(layer->GetChildCount(), 0);
    EXPECT_EQ(scene.IndexOfObject(layer), -1);
    EXPECT_EQ(scene.FindControl(names[index]), layer);
  }

  // The new scene works as a fresh one: objects register from index 0 and the layers are never
  // among them.
  TTickingControl* again = AddControl(scene, log, "box");
  AddControl(scene, log, "backagain", scene.GetLayer(1));
  AddObject(scene, log, "timer");
  EXPECT_EQ(scene.IndexOfObject(again), 0);
  EXPECT_EQ(scene.GetLayer(0)->GetChildCount(), 1);
  ASSERT_EQ(scene.GetObjectCount(), 3);
  for (std::int32_t i = 0; i < scene.GetObjectCount(); ++i) {
    EXPECT_FALSE(IsLayer(*scene.GetObject(i))) << i;
  }
  log.clear();
  scene.Tick();
  EXPECT_EQ(log, (TLog{"tick:box", "tick:backagain", "tick:timer"}));
}

TEST(SceneReset, RelatchesTheMouseFromThePanelsPointer) {
  {
    TTestScene scene;
    TScopedPointer pointer(TPoint{123, 45});
    scene.Reset();
    EXPECT_EQ(scene.GetLayer(0)->GetMousePos(), (TPoint{123, 45}));
    EXPECT_EQ(scene.GetLayer(1)->GetMousePos(), (TPoint{123, 45}));
  }
  {
    // Without a panel the new layers keep their own point, and agree on it.
    TTestScene scene;
    ASSERT_EQ(PointerQuery, nullptr);
    scene.GetLayer(1)->SetMousePos(TPoint{7, 8});
    scene.Reset();
    EXPECT_EQ(scene.GetLayer(1)->GetMousePos(), scene.GetLayer(0)->GetMousePos());
    EXPECT_EQ(scene.GetLayer(0)->GetMousePos(), (TPoint{0, 0}));
  }
}

TEST(SceneRoots, TwoRootsShareNoObjectsQueueDeletesOrFocus) {
  TLog logA, logB;
  TTestScene a, b;
  TTickingControl* inA = AddControl(a, logA, "same");
  TTickingControl* inB = AddControl(b, logB, "same");
  inA->OnIdle = "idle.txt";
  AddObject(b, logB, "gone")->Release();
  a.SetFocusControl(inA);

  EXPECT_EQ(a.FindObject("same"), inA);
  EXPECT_EQ(b.FindObject("same"), inB);
  EXPECT_EQ(a.IndexOfObject(inB), -1);
  EXPECT_EQ(a.GetDeleteCount(), 0);
  EXPECT_EQ(b.GetFocusControl(), nullptr);

  a.Tick();
  EXPECT_EQ(logA, (TLog{"tick:same"}));
  EXPECT_TRUE(logB.empty());
  EXPECT_EQ(a.GetEvents().Count(), 1);
  EXPECT_EQ(b.GetEvents().Count(), 0);
  EXPECT_EQ(b.GetDeleteCount(), 1);

  b.Tick();
  EXPECT_EQ(logB, (TLog{"tick:same", "free:gone"}));
  EXPECT_EQ(a.GetObjectCount(), 1);

  b.Reset();
  EXPECT_EQ(a.FindObject("same"), inA);
  EXPECT_EQ(a.GetFocusControl(), inA);
  EXPECT_EQ(a.GetEvents().Count(), 1);
}

TEST(SceneRoots, DestructionFreesEveryObject) {
  TLog log;
  TObjectRef<TOrviBase> layers[2];
  {
    TTestScene scene(64, 48);
    layers[0] = scene.GetLayer(0);
    layers[1] = scene.GetLayer(1);
    TTickingControl* box = AddControl(scene, log, "box");
    AddControl(scene, log, "child", box);
    AddControl(scene, log, "back", scene.GetLayer(1));
    TTickingControl* early = AddLoose(scene, log, "early");
    TTickingControl* loose = AddLoose(scene, log, "loose");
    early->SetParent(loose);
    AddObject(scene, log, "timer")->OnIdle = "idle.txt";
    AddObject(scene, log, "released")->Release();
    scene.SetFocusControl(box);
    scene.Tick();  // queues the timer's idle event
    ASSERT_EQ(scene.GetEvents().Count(), 1);
  }
  EXPECT_EQ(Sorted(Only(log, "free:")),
            (TLog{"back", "box", "child", "early", "loose", "released", "timer"}));
  EXPECT_EQ(layers[0].Get(), nullptr);
  EXPECT_EQ(layers[1].Get(), nullptr);
}

}  // namespace
}  // namespace orvi::test
