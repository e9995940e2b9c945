// Visual controls as a tree: parent and children, the setters' repaints, the renaming clash rule,
// the focus rules, cabinets, and what freeing a control takes with it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scene/qitems/baselist.h"
#include "scene/qitems/orvibase.h"
#include "support/scene_fixture.h"

namespace orvi::test {
namespace {

TEST(ControlTree, ChildrenFollowTheirParentAndAreFreedWithIt) {
  TTestScene scene;
  TTestControl* box = scene.Add("box");
  TTestControl* inner = scene.Add("inner", box);
  EXPECT_EQ(box->GetParent(), scene.Layer);
  EXPECT_EQ(inner->GetParent(), box);
  EXPECT_EQ(scene.Layer->GetChildCount(), 1);
  EXPECT_EQ(box->GetChild(0), inner);
  EXPECT_EQ(scene.GetObjectCount(), 2);  // the layers are not registered

  inner->SetParent(inner);  // refused: itself
  box->SetParent(inner);    // refused: a descendant
  EXPECT_EQ(box->GetParent(), scene.Layer);

  box->DetachAndFree();
  EXPECT_EQ(scene.GetObjectCount(), 0);
  EXPECT_EQ(scene.Layer->GetChildCount(), 0);
}

// Records, at each Invalidate, what a probe reads of the control then; counts the notifications.
class TCounting : public TTestControl {
 public:
  void Invalidate() override { Seen.push_back(Probe ? Probe(*this) : 0); }
  void PositionChanged() override {
    ++Moves;
    TTestControl::PositionChanged();
  }
  void ClipChanged() override {
    ++ClipChanges;
    TTestControl::ClipChanged();
  }
  void SortChildren() override {
    ++Sorts;
    TTestControl::SortChildren();
  }

  std::function<std::int32_t(const TOrviControl&)> Probe;
  std::vector<std::int32_t> Seen;
  int Moves = 0, ClipChanges = 0, Sorts = 0;
};

using TGetter = std::function<std::int32_t(const TOrviControl&)>;
using TSetter = std::function<void(TOrviControl&, std::int32_t)>;

struct TSetterCase {
  const char* Name;
  TSetter Set;
  TGetter Get;
  bool RepaintsBefore;  // Invalidate before storing as well as after
  bool AlwaysMoves;     // PositionChanged whether or not the value changed
  bool ChangesClip;     // ClipChanged after a change
};

TEST(ControlTree, SettersRepaintTheOldAndTheNewArea) {
  // clang-format off
  const TSetterCase cases[] = {
      {"Left", [](TOrviControl& c, std::int32_t v) { c.SetLeft(v); }, [](const TOrviControl& c) { return c.GetLeft(); }, true, true, false},
      {"Top", [](TOrviControl& c, std::int32_t v) { c.SetTop(v); }, [](const TOrviControl& c) { return c.GetTop(); }, true, true, false},
      {"Width", [](TOrviControl& c, std::int32_t v) { c.SetWidth(v); }, [](const TOrviControl& c) { return c.GetWidth(); }, true, false, false},
      {"Height", [](TOrviControl& c, std::int32_t v) { c.SetHeight(v); }, [](const TOrviControl& c) { return c.GetHeight(); }, true, false, false},
      {"OffsetX", [](TOrviControl& c, std::int32_t v) { c.SetOffsetX(v); }, [](const TOrviControl& c) { return c.GetOffsetX(); }, true, true, false},
      {"OffsetY", [](TOrviControl& c, std::int32_t v) { c.SetOffsetY(v); }, [](const TOrviControl& c) { return c.GetOffsetY(); }, true, true, false},
      {"PosZoomed", [](TOrviControl& c, std::int32_t v) { c.SetPosZoomed(v != 0); }, [](const TOrviControl& c) { return c.GetPosZoomed() ? 1 : 0; }, true, false, false},
      {"MotionX", [](TOrviControl& c, std::int32_t v) { c.SetMotionX(v); }, [](const TOrviControl& c) { return c.GetMotionX(); }, true, false, false},
      {"MotionY", [](TOrviControl& c, std::int32_t v) { c.SetMotionY(v); }, [](const TOrviControl& c) { return c.GetMotionY(); }, true, false, false},
      {"PlusX", [](TOrviControl& c, std::int32_t v) { c.SetPlusX(v); }, [](const TOrviControl& c) { return c.GetPlusX(); }, true, false, false},
      {"PlusY", [](TOrviControl& c, std::int32_t v) { c.SetPlusY(v); }, [](const TOrviControl& c) { return c.GetPlusY(); }, true, false, false},
      {"ClipLeft", [](TOrviControl& c, std::int32_t v) { c.SetClipLeft(v); }, [](const TOrviControl& c) { return c.GetClipLeft(); }, true, false, true},
      {"ClipTop", [](TOrviControl& c, std::int32_t v) { c.SetClipTop(v); }, [](const TOrviControl& c) { return c.GetClipTop(); }, true, false, true},
      {"ClipWidth", [](TOrviControl& c, std::int32_t v) { c.SetClipWidth(v); }, [](const TOrviControl& c) { return c.GetClipWidth(); }, true, false, true},
      {"ClipHeight", [](TOrviControl& c, std::int32_t v) { c.SetClipHeight(v); }, [](const TOrviControl& c) { return c.GetClipHeight(); }, true, false, true},
      {"Color", [](TOrviControl& c, std::int32_t v) { c.SetColor(v); }, [](const TOrviControl& c) { return c.GetColor(); }, false, false, false},
  };
  // clang-format on
  for (const TSetterCase& test : cases) {
    SCOPED_TRACE(test.Name);
    TTestScene scene;
    auto* control = scene.Add<TCounting>("c");
    auto* child = scene.Add<TCounting>("child", control);  // sees what is passed down
    control->Probe = test.Get;
    control->Seen.clear();  // joining the layer repainted it
    const std::int32_t old = test.Get(*control);
    const std::int32_t value = old + 1;

    test.Set(*control, value);
    const std::vector<std::int32_t> expected =
        test.RepaintsBefore ? std::vector<std::int32_t>{old, value} : std::vector{value};
    EXPECT_EQ(control->Seen, expected);
    EXPECT_EQ(test.Get(*control), value);
    EXPECT_EQ(control->Moves, test.AlwaysMoves ? 1 : 0);
    EXPECT_EQ(child->Moves, test.AlwaysMoves ? 1 : 0);  // passed down the children
    EXPECT_EQ(child->ClipChanges, test.ChangesClip ? 1 : 0);

    // The same value again: no repaint, but a move is still announced.
    control->Seen.clear();
    test.Set(*control, value);
    EXPECT_TRUE(control->Seen.empty());
    EXPECT_EQ(control->Moves, test.AlwaysMoves ? 2 : 0);
    EXPECT_EQ(child->ClipChanges, test.ChangesClip ? 1 : 0);
  }
}

TEST(ControlTree, PositionSettersDropTheMotionOffsetAndBoundsKeepIt) {
  TTestScene scene;
  auto* control = scene.Add<TCounting>("c");
  control->SetMotionX(7);
  control->SetMotionY(8);
  control->SetBounds(1, 2, 3, 4);
  EXPECT_EQ(control->GetRect(), Rect(1, 2, 4, 6));
  EXPECT_EQ(control->GetMotionX(), 7);
  EXPECT_EQ(control->GetMotionY(), 8);
  EXPECT_EQ(control->Moves, 0);  // bounds announce no move

  control->Seen.clear();
  control->SetBounds(1, 2, 3, 4);
  EXPECT_TRUE(control->Seen.empty());
  control->SetBounds(1, 2, 3, 5);
  EXPECT_EQ(control->Seen.size(), 2u);

  control->SetLeft(1);  // unchanged: the motion offset stays
  EXPECT_EQ(control->GetMotionX(), 7);
  control->SetLeft(10);
  EXPECT_EQ(control->GetMotionX(), 0);
  EXPECT_EQ(control->GetMotionY(), 8);
  control->SetTop(20);
  EXPECT_EQ(control->GetMotionY(), 0);
}

TEST(ControlTree, VisibilityRepaintsWhileVisibleAndReleaseRepaintsAfter) {
  TTestScene scene;
  auto* control = scene.Add<TCounting>("c");
  control->Probe = [](const TOrviControl& c) { return c.GetVisible() ? 1 : 0; };
  control->Seen.clear();
  control->SetVisible(false);  // the area it leaves
  EXPECT_EQ(control->Seen, std::vector<std::int32_t>{1});
  control->Seen.clear();
  control->SetVisible(true);  // the area it takes
  EXPECT_EQ(control->Seen, std::vector<std::int32_t>{1});

  control->Seen.clear();
  control->Probe = [](const TOrviControl& c) { return c.GetName().empty() ? 1 : 0; };
  control->Release();
  EXPECT_EQ(control->Seen, std::vector<std::int32_t>{1});  // after the base release
  EXPECT_TRUE(control->IsQueuedForDelete());
}

TEST(ControlTree, PriorityAndOrderResortTheParent) {
  TTestScene scene;
  auto* parent = scene.Add<TCounting>("parent");
  TTestControl* child = scene.Add("child", parent);
  parent->Sorts = 0;
  child->SetPriority(0);  // unchanged
  EXPECT_EQ(parent->Sorts, 0);
  child->SetPriority(5);
  EXPECT_EQ(parent->Sorts, 1);
  child->SetOrder(3);
  EXPECT_EQ(parent->Sorts, 2);
  child->SetOrder(3);
  EXPECT_EQ(parent->Sorts, 2);
  child->SetPriority(6);  // resets the sub-order
  EXPECT_EQ(child->GetOrder(), 0);
  EXPECT_EQ(parent->Sorts, 3);
}

struct TClashCase {
  const char* Holder;
  std::vector<std::string> Others;  // names other objects bear
  const char* Renamed;              // the holder's name afterwards
};

TEST(ControlTree, NameClashRenamesTheHolder) {
  const TClashCase cases[] = {
      {"btn", {}, "btn_2"},
      {"btn_3", {}, "btn_4"},
      {"a_1", {}, "a_1_2"},  // a tail of 1 does not count
      {"x_2_5", {}, "x_2_6"},
      {"_7", {}, "_7_2"},  // the first character is never the underscore looked for
      {"btn", {"btn_2"}, "btn_3"},
      {"btn_2", {"btn_3", "btn_4"}, "btn_5"},
      {"btn_2147483647", {}, "btn_2147483648"},  // counts past int32
      {"btn_-4", {}, "btn_-4_2"},
      {"btn_", {}, "btn__2"},
      {"btn_0x10", {}, "btn_16"},  // the tail reads as any integer text does
      // "ダ" ends in the byte of "_": a trail byte is no underscore.
      {"\x83\x5F"
       "3",
       {},
       "\x83\x5F"
       "3_2"},
  };
  for (const TClashCase& test : cases) {
    SCOPED_TRACE(test.Holder);
    TTestScene scene;
    TTestControl* holder = scene.Add(test.Holder);
    for (const std::string& other : test.Others) scene.Add(other);
    TTestControl* taker = scene.Add("taker");
    taker->SetName(test.Holder);
    EXPECT_EQ(taker->GetName(), test.Holder);
    EXPECT_EQ(holder->GetName(), test.Renamed);
    EXPECT_FALSE(holder->IsQueuedForDelete());  // renamed, not released
    EXPECT_EQ(scene.FindObject(test.Holder), taker);
    EXPECT_EQ(scene.FindObject(test.Renamed), holder);
    EXPECT_EQ(scene.GetDeleteCount(), 0);
  }
}

TEST(ControlTree, NameClashMovesEveryBearerAside) {
  TTestScene scene;
  TTestControl* first = scene.Add("first");
  TTestControl* second = scene.Add("second");
  // Loaded records store their names without the clash rule, so two may share one.
  TMemoryStream record;
  first->SaveToStream(record);
  record.SetPosition(0);
  second->LoadFromStream(record, 144);
  ASSERT_EQ(second->GetName(), "first");

  TTestControl* taker = scene.Add("taker");
  taker->SetName("first");
  EXPECT_EQ(first->GetName(), "first_2");
  EXPECT_EQ(second->GetName(), "first_3");
  EXPECT_EQ(scene.GetDeleteCount(), 0);
  EXPECT_EQ(scene.FindObject("first"), taker);

  taker->SetName("first");  // unchanged: nothing moves
  EXPECT_EQ(first->GetName(), "first_2");
}

TEST(ControlTree, NameClashWithAnObjectThatIsNoControl) {
  TTestScene scene;
  TOrviComponent* timer = NewObject<TOrviComponent>(scene);
  static_cast<TOrviObject*>(timer)->SetName("t");
  TTestControl* control = scene.Add("c");
  control->SetName("t");
  EXPECT_EQ(timer->GetName(), "t_2");
  EXPECT_FALSE(timer->IsQueuedForDelete());
}

TEST(ControlFocus, ANewControlAsksForAFocusOnlyWhenThereIsNone) {
  TTestScene scene;  // its layers are controls too, and asked already
  scene.SetFocusDirty(false);
  TTestControl* a = scene.Add("a");
  EXPECT_TRUE(scene.GetFocusDirty());
  scene.SetFocusControl(a);
  EXPECT_FALSE(scene.GetFocusDirty());
  NewObject<TTestControl>(scene);
  EXPECT_FALSE(scene.GetFocusDirty());
}

TEST(ControlFocus, HidingTheFocusOrAParentOfItClearsTheFocus) {
  TTestScene scene;
  TTestControl* outer = scene.Add("outer");
  TTestControl* inner = scene.Add("inner", outer);
  TTestControl* other = scene.Add("other");
  scene.SetFocusControl(inner);

  other->SetVisible(false);  // not on the focus's way up
  EXPECT_EQ(scene.GetFocusControl(), inner);
  EXPECT_FALSE(scene.GetFocusDirty());

  outer->SetVisible(false);
  EXPECT_EQ(scene.GetFocusControl(), nullptr);
  EXPECT_TRUE(scene.GetFocusDirty());

  scene.SetFocusControl(inner);
  inner->SetVisible(false);
  EXPECT_EQ(scene.GetFocusControl(), nullptr);
  EXPECT_TRUE(scene.GetFocusDirty());

  // Showing a control asks for a focus when there is none, and only then.
  scene.SetFocusDirty(false);
  other->SetVisible(true);
  EXPECT_TRUE(scene.GetFocusDirty());
  scene.SetFocusControl(other);
  outer->SetVisible(true);
  EXPECT_FALSE(scene.GetFocusDirty());
}

TEST(ControlFocus, HandleKeyAsksForAFocusWhenItMatters) {
  TTestScene scene;
  TTestControl* a = scene.Add("a");
  TTestControl* b = scene.Add("b");
  scene.SetFocusDirty(false);
  a->SetHandleKey(1);  // none has the focus
  EXPECT_TRUE(scene.GetFocusDirty());
  scene.SetFocusControl(a);
  b->SetHandleKey(1);  // a has it
  EXPECT_FALSE(scene.GetFocusDirty());
  b->SetHandleKey(0);  // not the focus
  EXPECT_FALSE(scene.GetFocusDirty());
  a->SetHandleKey(7);  // unchanged (any non-zero value is set)
  EXPECT_EQ(a->GetHandleKey(), 1);
  EXPECT_FALSE(scene.GetFocusDirty());
  a->SetHandleKey(0);  // the focus gives it up: chosen again, though still the focus
  EXPECT_TRUE(scene.GetFocusDirty());
  EXPECT_EQ(scene.GetFocusControl(), a);
}

TEST(ControlFocus, FindFocusTargetTakesTheTopmostVisibleAnswer) {
  TTestScene scene;
  TTestControl* a = scene.Add("a");
  TTestControl* b = scene.Add("b");
  TTestControl* c = scene.Add("c");
  TTestControl* d = scene.Add("d", c);
  a->SetHandleKey(1);
  b->SetHandleKey(1);
  b->SetVisible(false);
  d->SetHandleKey(1);
  EXPECT_EQ(scene.Layer->FindFocusTarget(), d);  // through c, which takes no keys itself
  d->Paused = true;
  EXPECT_EQ(scene.Layer->FindFocusTarget(), a);  // c answers nothing, b is hidden
  c->SetHandleKey(1);
  EXPECT_EQ(scene.Layer->FindFocusTarget(), c);
  c->Paused = true;
  a->Paused = true;
  EXPECT_EQ(scene.Layer->FindFocusTarget(), nullptr);
  EXPECT_EQ(a->FindFocusTarget(), nullptr);
}

// Posts its focus handlers and counts FocusWindow (the fixture's kind does the counting).
TEST(ControlFocus, SetFocusControlPostsOutThenInAndFocusesTheWindow) {
  TTestScene scene;
  TTestControl* a = scene.Add("a");
  TTestControl* b = scene.Add("b");
  a->SetOnFocusIn("a_in");
  a->SetOnFocusOut("a_out");
  b->SetOnFocusIn("b_in");
  b->SetOnFocusOut("b_out");
  scene.SetFocusControl(a);
  scene.GetEvents().Clear();
  scene.SetFocusDirty(true);

  scene.SetFocusControl(b);
  TTimerList& events = scene.GetEvents();
  ASSERT_EQ(events.Count(), 2);
  EXPECT_EQ(events.GetItem(0)->Handler, "a_out");
  EXPECT_EQ(events.GetItem(0)->EventId, 149);
  EXPECT_TRUE(events.GetItem(0)->Sender == a);
  EXPECT_EQ(events.GetItem(1)->Handler, "b_in");
  EXPECT_EQ(events.GetItem(1)->EventId, 148);
  EXPECT_TRUE(events.GetItem(1)->Sender == b);
  EXPECT_EQ(b->FocusWindows, 1);
  EXPECT_FALSE(scene.GetFocusDirty());

  scene.SetFocusControl(b);  // already the focus
  EXPECT_EQ(events.Count(), 2);
  EXPECT_EQ(b->FocusWindows, 1);

  b->EventsOff = true;
  scene.SetFocusControl(nullptr);
  EXPECT_EQ(events.Count(), 2);
}

TEST(ControlFocus, AFreedFocusControlReadsNone) {
  TTestScene scene;
  TTestControl* outer = scene.Add("outer");
  TTestControl* inner = scene.Add("inner", outer);
  inner->SetOnFocusOut("out");
  scene.SetFocusControl(inner);
  scene.GetEvents().Clear();
  outer->DetachAndFree();  // takes inner with it
  EXPECT_EQ(scene.GetFocusControl(), nullptr);
  EXPECT_TRUE(scene.GetFocusDirty());
  EXPECT_EQ(scene.GetEvents().Count(), 0);  // nothing is left behind from the freed control
}

TEST(ControlFocus, MovingTheFocusOffTheActiveLayerClearsIt) {
  TTestScene scene;
  TTestControl* a = scene.Add("a");
  scene.SetFocusControl(a);
  a->SetParent(scene.BackLayer);
  EXPECT_EQ(scene.GetFocusControl(), nullptr);
  EXPECT_TRUE(scene.GetFocusDirty());
}

TEST(ControlTree, AnimationPauseOfSystemPartsIsTheParents) {
  TTestScene scene;
  TTestControl* parent = scene.Add("parent");
  TTestControl* part = scene.Add("\001part", parent);
  TTestControl* plain = scene.Add("plain", parent);
  parent->SetAniPaused(true);
  EXPECT_TRUE(part->GetAniPaused());
  EXPECT_FALSE(plain->GetAniPaused());
  part->SetAniPaused(true);
  parent->SetAniPaused(false);
  EXPECT_FALSE(part->GetAniPaused());  // its own flag does not count under a parent
  part->SetParent(nullptr);
  EXPECT_TRUE(part->GetAniPaused());  // without a parent it does
  EXPECT_FALSE(part->GetPlaying());   // no motion
}

// A cabinet: the kind whose id the tree asks for.
class TTestCabinet : public TTestControl {
 public:
  TTestCabinet() { TypeId = kCabinetType; }
};

TEST(ControlTree, CabinetsTellOnlyTheMovedControl) {
  TTestScene scene;
  auto* cabinet = scene.Add<TTestCabinet>("cabinet");
  TTestControl* box = scene.Add("box");
  TTestControl* inner = scene.Add("inner", box);
  EXPECT_FALSE(box->IsInCabinet());

  box->SetParent(cabinet);
  EXPECT_EQ(box->Entered, 1);
  EXPECT_EQ(inner->Entered, 0);
  EXPECT_TRUE(box->IsInCabinet());
  EXPECT_TRUE(inner->IsInCabinet());  // through its parent
  EXPECT_FALSE(cabinet->IsInCabinet());

  box->SetParent(scene.Layer);
  EXPECT_EQ(box->Left, 1);
  EXPECT_EQ(inner->Left, 0);
  EXPECT_EQ(box->Entered, 1);
  EXPECT_FALSE(inner->IsInCabinet());

  box->SetParent(nullptr);  // from a plain parent: nothing to leave
  EXPECT_EQ(box->Left, 1);
  EXPECT_FALSE(box->IsInCabinet());
}

TEST(ControlTree, FreeingTakesTheChildrenAndTheLayersForgetIt) {
  TTestScene scene;
  TTestControl* box = scene.Add("box");
  TTestControl* first = scene.Add("first", box);
  scene.Add("second", box);
  scene.Add("deep", first);
  scene.Layer->SetMouseObject(first);
  scene.BackLayer->SetMouseObject(box);
  EXPECT_EQ(scene.GetObjectCount(), 4);

  box->DetachAndFree();
  EXPECT_EQ(scene.GetObjectCount(), 0);  // every child was unregistered and freed
  EXPECT_EQ(scene.Layer->GetChildCount(), 0);
  EXPECT_EQ(scene.Layer->GetMouseObject(), nullptr);
  EXPECT_EQ(scene.BackLayer->GetMouseObject(), nullptr);
  // A new object at a freed address is not taken for the old one.
  TTestControl* next = scene.Add("next");
  EXPECT_EQ(scene.Layer->GetMouseObject(), nullptr);
  (void)next;
}

// Logs its name when it is freed.
class TLogged : public TTestControl {
 public:
  ~TLogged() override {
    if (Log != nullptr) Log->push_back(GetName());
  }
  std::vector<std::string>* Log = nullptr;
};

TEST(ControlTree, ChildrenAreFreedFirstToLast) {
  TTestScene scene;
  std::vector<std::string> log;
  auto* box = scene.Add<TLogged>("box");
  for (const char* name : {"a", "b", "c"}) scene.Add<TLogged>(name, box)->Log = &log;
  scene.Add<TLogged>("a1", box->GetChild(0))->Log = &log;
  box->Log = &log;
  box->DetachAndFree();
  // The kind's own part of a control goes before the control part frees its children.
  EXPECT_EQ(log, (std::vector<std::string>{"box", "a", "a1", "b", "c"}));
}

TEST(ControlTree, AControlFreedBeforeItsParentLeavesIt) {
  // The scene frees what is left in registry order, children before parents here.
  auto scene = std::make_unique<TOrviBaseList>();
  TTestControl* child = NewObject<TTestControl>(*scene);
  TTestControl* parent = NewObject<TTestControl>(*scene);
  child->SetParent(parent);
  ASSERT_EQ(scene->GetObject(0), child);
  delete child;
  EXPECT_EQ(parent->GetChildCount(), 0);
  scene.reset();  // frees the parent, which must not free the child again
}

}  // namespace
}  // namespace orvi::test
