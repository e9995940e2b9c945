// The cabinet: what parking a control in one does to its paint, tick, idle events and right
// clicks, and which control hears of the move.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "graphics/dibx_memory.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicabinet.h"
#include "scene/qitems/property_access.h"
#include "scene/qitems/scenekinds.h"
#include "scene/scenelink.h"
#include "support/scene_fixture.h"
#include "support/test_bytes.h"

namespace orvi::test {
namespace {

// Puts controls that count their ticks, right click offers and moves inside and outside a cabinet,
// drives the scene, and compares pixels, counters and posted events. The fixture holds one small
// scene whose cabinet covers the layer, painted once before a test starts. A control is parked by
// making the cabinet, or something inside it, its parent, and released by moving it back to the
// layer. The tests of the cabinet kind work without the fixture and change the shared kind table,
// so they put the saved maker back at their end.
constexpr std::uint8_t kIdleEvent = 113;

// Paints its whole bounds in its colour, ticks into a count and dismisses on right clicks.
class TParked : public TTestControl {
 public:
  // The fill comes first, so whatever the base class paints lands on top of it.
  void Draw() override {
    TCustomDIBX* target = GetTargetSurface();
    target->FillRect(GetBoundsRect(), target->ColorToPixel(GetColor()));
    TOrviControl::Draw();
  }
  bool Tick() override {
    ++Ticks;
    return TTestControl::Tick();
  }
  std::string GetOnIdle() const override { return OnIdle; }
  // Answers false after counting. The right click test relies on one click reaching both a control
  // and its child.
  bool DismissByRightClick() override {
    ++Offers;
    return false;
  }

  int Ticks = 0, Offers = 0;
  std::string OnIdle;
};

// The order of the members matters: the layer, its surface and the cabinet are taken from `Scene`,
// which must be constructed before them.
struct CabinetTest : ::testing::Test {
  TTestScene Scene{64, 48};
  TOrviBase* Layer = Scene.GetActiveLayer();
  TDIBX& Back = LayerTarget(*Layer);
  TOrviCabinet* Cabinet = Scene.Add<TOrviCabinet>("cabinet");

  static constexpr std::int32_t kBackground = 0x0000FF;
  static constexpr std::int32_t kGreen = 0x00FF00;

  // The bounds are left, top, width and height: the control covers Rect(10, 10, 30, 30) in its
  // parent, which holds the probed pixel (15, 15).
  TParked* Parked(const std::string& name, TOrviControl* parent = nullptr) {
    TParked* c = Scene.Add<TParked>(name, parent);
    c->SetBounds(10, 10, 20, 20);
    c->SetColor(kGreen);
    return c;
  }
  // The whole layer repainted, as after a full invalidation.
  void PaintAll() {
    Layer->AddDirtyRect(Layer->GetBoundsRect());
    Layer->Draw();
    // Without this the next PaintDirty would repaint these areas too, and could hide a missing
    // invalidation.
    Layer->GetDirtyList().Clear();
  }
  // Only what was invalidated since the last paint.
  void PaintDirty() {
    Layer->Draw();
    Layer->GetDirtyList().Clear();
  }
  std::uint32_t At(int x, int y) { return Back.GetPixel(x, y); }
  bool IdlePosted(const TOrviObject* object) {
    // The result is an index, so 0 is a hit and a negative value means no such event.
    return Scene.GetEvents().FindEvent(object, kIdleEvent) >= 0;
  }
  void SetUp() override {
    // Over the whole layer, so that only its invisibility hides what it holds.
    Cabinet->SetBounds(0, 0, 64, 48);
    Layer->SetColor(kBackground);
    // Leaves the dirty list empty, so that a test sees only the invalidations it causes itself.
    PaintAll();
  }
};

TEST_F(CabinetTest, AParkedControlVanishesAtTheNextPaintAndComesBackUnchanged) {
  TParked* c = Parked("picture");
  c->SetOnLBtnDown("click.txt");
  PaintAll();
  // Proves that the control was painted at all; otherwise the background colour found after the
  // move would say nothing.
  ASSERT_EQ(At(15, 15), Back.ColorToPixel(kGreen));

  c->SetParent(Cabinet);
  PaintDirty();  // the move alone invalidated its area
  EXPECT_EQ(At(15, 15), Back.ColorToPixel(kBackground));
  // The hit goes to the layer, not to the cabinet, although the cabinet covers this point as well.
  EXPECT_EQ(Layer->HitTest({15, 15}, kHitLeftPress), Layer);
  // Parked, not changed: what it had is still there.
  EXPECT_EQ(c->GetName(), "picture");
  EXPECT_TRUE(c->GetVisible());
  EXPECT_EQ(c->GetColor(), kGreen);
  EXPECT_EQ(c->GetOnLBtnDown(), "click.txt");
  EXPECT_EQ(c->GetBoundsRect(), Rect(10, 10, 30, 30));
  EXPECT_EQ(Scene.FindControl("picture"), c);

  c->SetParent(Layer);
  PaintDirty();
  EXPECT_EQ(At(15, 15), Back.ColorToPixel(kGreen));
  EXPECT_EQ(Layer->HitTest({15, 15}, kHitLeftPress), c);
}

TEST_F(CabinetTest, MakingTheCabinetVisibleShowsNothing) {
  TParked* c = Parked("picture", Cabinet);
  EXPECT_TRUE(WriteProperty(*Cabinet, PR_VISIBLE, true));
  // The write is accepted, yet reading the property back still gives false, as does the getter.
  EXPECT_EQ(ReadProperty(*Cabinet, PR_VISIBLE), TPropertyValue(false));
  EXPECT_FALSE(Cabinet->GetVisible());
  PaintAll();
  EXPECT_EQ(At(15, 15), Back.ColorToPixel(kBackground));
  EXPECT_EQ(c->DrawClips.size(), 0u);
  EXPECT_EQ(Layer->HitTest({15, 15}, kHitLeftPress), Layer);
}

TEST_F(CabinetTest, DescendantsAreNotTickedAndPostNoIdleEvents) {
  TParked* inside = Parked("inside", Cabinet);
  // A grandchild of the cabinet: being parked has to reach through the whole subtree, not just the
  // direct children.
  TParked* deeper = Parked("deeper", inside);
  TParked* outside = Parked("outside");
  for (TParked* c : {inside, deeper, outside}) c->OnIdle = "idle.txt";
  Scene.Tick();
  EXPECT_EQ(inside->Ticks, 0);
  EXPECT_EQ(deeper->Ticks, 0);
  // The control outside shows that the tick really ran, so the zeros above come from the cabinet.
  EXPECT_EQ(outside->Ticks, 1);
  EXPECT_FALSE(IdlePosted(inside));
  EXPECT_FALSE(IdlePosted(deeper));
  EXPECT_TRUE(IdlePosted(outside));

  // Moved out with its child: both tick and idle again from the next tick on.
  inside->SetParent(Layer);
  Scene.Tick();
  EXPECT_EQ(inside->Ticks, 1);
  EXPECT_EQ(deeper->Ticks, 1);
  EXPECT_TRUE(IdlePosted(inside));
  EXPECT_TRUE(IdlePosted(deeper));
}

TEST_F(CabinetTest, DescendantsAreOfferedNoRightClicks) {
  // `Bases` is global and is restored in the last line. The checks in between are EXPECTs, since a
  // failing ASSERT would return before the restore.
  TSceneLink* saved = std::exchange(Bases, &Scene);
  TParked* menu = Parked("menu", Cabinet);
  TParked* deeper = Parked("deeper", menu);
  for (TParked* c : {menu, deeper}) {
    // Both controls get the same settings before the first click, so their parent is the only
    // thing that differs between the two clicks.
    c->RClickScrap = true;
    Scene.GetControlList().Add(c);
  }
  auto rightClick = [&] {
    Layer->SetMousePos({40, 40});
    Layer->SetRawRightPress(true);
    Layer->DispatchMouse();
  };
  rightClick();
  EXPECT_EQ(menu->Offers, 0);
  EXPECT_EQ(deeper->Offers, 0);

  menu->SetParent(Layer);
  rightClick();
  EXPECT_EQ(menu->Offers, 1);
  EXPECT_EQ(deeper->Offers, 1);
  Bases = saved;
}

TEST_F(CabinetTest, OnlyTheMovedControlHearsOfTheMove) {
  TOrviCabinet* other = Scene.Add<TOrviCabinet>("other");
  TParked* c = Parked("moved");
  TParked* child = Parked("child", c);
  struct TStep {
    const char* What;
    TOrviControl* To;
    int Entered, Left;
  };
  // `Entered` and `Left` are running totals. The second move raises them from 1 and 0 to 2 and 1;
  // the third adds only a leave, because the new parent is a plain control, even though that
  // control sits in a cabinet.
  const TStep steps[] = {
      {"into a cabinet", Cabinet, 1, 0},
      {"to another cabinet", other, 2, 1},
      {"out of the cabinet, into a control inside it", nullptr, 2, 2},
      {"out to the layer from that control", Layer, 2, 2},
  };
  // Takes the place of the null `To` in the table, which is written before this control exists.
  TParked* holder = Parked("holder", other);
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.What);
    // Only a cabinet as the old or new parent itself gives notice.
    c->SetParent(s.To != nullptr ? s.To : holder);
    EXPECT_EQ(c->Entered, s.Entered);
    EXPECT_EQ(c->Left, s.Left);
    EXPECT_EQ(child->Entered, 0);
    EXPECT_EQ(child->Left, 0);
  }
  EXPECT_EQ(holder->Entered, 1);  // its own move into `other`
}

TEST(CabinetKind, TheFactoryBuildsItAfterTheSceneKindsAreRegistered) {
  // Registering an empty maker removes the kind and hands back the previous one; creating a
  // cabinet must then throw.
  TKindMaker saved = RegisterKind(QT_CABINET, TKindMaker());
  TOrviBaseList scene;
  EXPECT_THROW(scene.CreateByType(QT_CABINET), std::exception);
  RegisterSceneKinds();
  // Bit 0x80 does not take part in choosing the kind: the object reports type 27, not 27 + 128 =
  // 155.
  TOrviObject* made = scene.CreateByType(QT_CABINET | 0x80);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<TOrviCabinet*>(made), nullptr);
  EXPECT_EQ(made->GetCompoType(), 27);
  EXPECT_EQ(ReadProperty(*made, PR_COMPOTYPE), TPropertyValue(std::int32_t{27}));
  // The scene has already listed the new object; the caller does not add it.
  EXPECT_EQ(scene.IndexOfObject(made), 0);
  RegisterKind(QT_CABINET, std::move(saved));
}

// The test kinds, and cabinets through the factory's kind table.
class TCabinetScene : public TTestScene {
 public:
  // The low seven bits select the kind, so an id with 0x80 set is still recognised as a cabinet.
  // Other kinds keep going to the test scene's own factory.
  TOrviObject* CreateByType(std::int32_t typeId) override {
    if ((typeId & 0x7F) == QT_CABINET) return TOrviBaseList::CreateByType(typeId);
    return TTestScene::CreateByType(typeId);
  }
};

TEST(CabinetKind, ACabinetIsSavedAndLoadedLikeAnyControlTree) {
  TKindMaker saved = KindMaker(QT_CABINET);
  RegisterSceneKinds();
  TTestScene from;
  auto* cabinet = from.Add<TOrviCabinet>("cabinet");
  cabinet->SetVisible(true);  // stored and saved, though it shows nothing
  from.Add("parked", cabinet)->SetColor(0x123456);
  auto* inner = from.Add<TOrviCabinet>("inner", cabinet);
  from.Add("deeper", inner);
  TMemoryStream first;
  cabinet->SaveToStream(first);

  // Loading has to create the nested cabinet by its type, which is why this scene and not a plain
  // TTestScene receives the tree.
  TCabinetScene to;
  auto* loaded = to.Add<TOrviCabinet>("fresh");
  TMemoryStream in = StreamOf(Contents(first));
  loaded->LoadFromStream(in, 144);
  // The load must consume exactly what was saved, with nothing left over.
  EXPECT_EQ(in.GetPosition(), in.GetSize());
  EXPECT_EQ(loaded->GetName(), "cabinet");
  EXPECT_FALSE(loaded->GetVisible());
  // Only "parked" and "inner" are direct children; "deeper" belongs to "inner".
  ASSERT_EQ(loaded->GetChildCount(), 2);
  TOrviControl* parked = to.FindControl("parked");
  ASSERT_NE(parked, nullptr);
  EXPECT_EQ(parked->GetParent(), loaded);
  EXPECT_EQ(parked->GetColor(), 0x123456);
  EXPECT_TRUE(parked->IsInCabinet());
  TOrviControl* loadedInner = to.FindControl("inner");
  ASSERT_NE(dynamic_cast<TOrviCabinet*>(loadedInner), nullptr);
  ASSERT_NE(to.FindControl("deeper"), nullptr);
  EXPECT_EQ(to.FindControl("deeper")->GetParent(), loadedInner);

  TMemoryStream second;
  loaded->SaveToStream(second);
  // Comparing the bytes also catches what the getters cannot show, such as the stored visible
  // flag, which GetVisible reports as false.
  EXPECT_EQ(Contents(second), Contents(first));
  RegisterKind(QT_CABINET, std::move(saved));
}

}  // namespace
}  // namespace orvi::test
