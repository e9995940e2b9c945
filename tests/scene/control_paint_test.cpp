/*
 * Checks how TOrviControl orders, hit-tests, draws and invalidates its children, using small
 * subclasses that fix the answers of virtual methods or paint a known pixel. A test builds a
 * TTestScene, hangs controls under its layer, calls one operation and compares child order, the
 * object hit, pixels, recorded clips or dirty rectangles. Setup itself can leave dirty rectangles,
 * so the invalidation tests clear the dirty list right before the call they measure. Shuffles draw
 * from generators with constant seeds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/scene_fixture.h"

namespace orvi::test {
namespace {

// The 32-bit extremes push priority plus sub-order, and the gap between two such sums, out of the
// 32-bit range.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A motion-blur ghost: its alpha and the image it trails.
class TGhost : public TTestControl {
 public:
  bool IsBlurGhost() const override { return true; }
  const TOrviControl* GetGhostSource() const override { return Source; }
  std::int32_t GetAlpha() const override { return Alpha; }
  // A borrowed pointer to a control of the same scene. Left null, the ghost has no source, so only
  // the alpha rule tells two such ghosts apart.
  const TOrviControl* Source = nullptr;
  std::int32_t Alpha = 255;
};

// Paints its bounds with one pixel value, then its children.
class TPainter : public TTestControl {
 public:
  void Draw() override {
    // The fill comes before the base call so that children overwrite their parent's pixels.
    // Without a target only the fill is skipped; the base Draw still runs.
    if (TCustomDIBX* target = GetTargetSurface()) target->FillRect(GetBoundsRect(), Pixel);
    TTestControl::Draw();
  }
  // Nonzero by default, so painted pixels stand out from a surface filled with 0.
  std::uint32_t Pixel = 1;
};

// Widens every dirty rectangle by two pixels on each side, as a kind that draws beyond its bounds.
class TWidening : public TTestControl {
 public:
  void AdjustDirtyRect(TRect& rect) const override {
    // The rectangle is replaced before the base call, which therefore receives the widened one:
    // (10, 20, 40, 60) goes on as (8, 18, 42, 62).
    rect = Rect(rect.Left - 2, rect.Top - 2, rect.Right + 2, rect.Bottom + 2);
    TTestControl::AdjustDirtyRect(rect);
  }
};

// Lets a test put the children in any order before sorting them.
class TSortable : public TTestControl {
 public:
  using TOrviControl::Children;
};

// Walks the children by index, so the result shows the order they are stored in at this moment; a
// childless parent gives an empty list.
std::vector<std::string> ChildNames(const TOrviControl& parent) {
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < parent.GetChildCount(); ++i) {
    names.push_back(parent.GetChild(i)->GetName());
  }
  return names;
}

std::int64_t CountPixels(const TCustomDIBX& surface, std::uint32_t pixel) {
  std::int64_t n = 0;
  for (std::int32_t y = 0; y < surface.GetHeight(); ++y) {
    // The comparison adds 0 or 1. The loops cover the whole surface, so a pixel painted outside
    // the expected area raises the count too.
    for (std::int32_t x = 0; x < surface.GetWidth(); ++x) n += surface.GetPixel(x, y) == pixel;
  }
  return n;
}

TEST(ControlDrawOrder, PairsInDrawingOrder) {
  TTestScene scene;
  auto* ghost300 = scene.Add<TGhost>("g300");
  ghost300->Alpha = 300;  // 44 once taken mod 256
  auto* ghost100 = scene.Add<TGhost>("g100");
  ghost100->Alpha = 100;
  // Taken as an unsigned byte, -5 would be 251 and land after alpha 3; the pair expects it first.
  auto* ghostMinus5 = scene.Add<TGhost>("gminus5");
  ghostMinus5->Alpha = -5;  // the remainder keeps the sign
  auto* ghost3 = scene.Add<TGhost>("g3");
  ghost3->Alpha = 3;
  auto* source = scene.Add("source");
  auto* trail = scene.Add<TGhost>("trail");
  trail->Source = source;
  trail->SetPriority(10);  // still under its source
  // Its priority stays at the default while its two rivals get 100, so only the name can put it
  // last.
  auto* snapshot = scene.Add("\001\001");
  auto* top = scene.Add("z");
  top->SetPriority(100);
  auto* system = scene.Add("\001x");
  // With a priority of 100 against the default of "a", the pair holds only if the leading byte 1
  // outranks priority.
  system->SetPriority(100);
  auto* plain = scene.Add("a");
  auto* upper = scene.Add("B");
  auto* b = scene.Add("b");
  auto* ab = scene.Add("ab");
  auto* abc = scene.Add("abc");
  // Read as a signed char, 0x81 is -127 and would come before "a".
  auto* lead = scene.Add("\x81\x40");  // a CP932 lead byte sorts above ASCII
  auto* q1 = scene.Add("q1");
  // Priority 1 here must lose to sub-order 2 on p2, which shows that the two fields are added; the
  // names alone would give the reverse order.
  q1->SetPriority(1);
  auto* p2 = scene.Add("p2");
  p2->SetOrder(2);
  auto* hugeKey = scene.Add("k");  // kMax + 1 would wrap to kMin in 32 bits
  hugeKey->SetPriority(kMax);
  // Wrapped to kMin, this key would tie with leastKey, and the name "k" would then win over "l",
  // the opposite of what the pair expects.
  hugeKey->SetOrder(1);
  auto* leastKey = scene.Add("l");
  leastKey->SetPriority(kMin);
  auto* hugest = scene.Add("m");
  hugest->SetPriority(kMax);
  // The key becomes 4294967294, which lies 6442450942 above leastKey's kMin, a gap wider than 32
  // bits can hold.
  hugest->SetOrder(kMax);

  // In each pair, first is the control that must be drawn earlier and so ends up underneath.
  struct TPair {
    const char* what;
    const TOrviControl* first;
    const TOrviControl* second;
  };
  const TPair pairs[] = {
      {"ghosts by alpha mod 256", ghost300, ghost100},
      {"a negative alpha keeps its sign", ghostMinus5, ghost3},
      {"a ghost under its own source", trail, source},
      {"the flip snapshot last, over a higher priority", top, snapshot},
      {"the flip snapshot last, over a system name", system, snapshot},
      {"a system name first, under a lower priority", system, plain},
      {"priority plus sub-order", q1, p2},
      {"ordinal names: upper case first", upper, plain},
      {"equal keys in name order", plain, b},
      {"a prefix first", ab, abc},
      {"bytes compare unsigned", plain, lead},
      {"the key sum does not wrap", leastKey, hugeKey},
      {"the key difference does not wrap", leastKey, hugest},
  };
  for (const TPair& p : pairs) {
    SCOPED_TRACE(p.what);
    // Both directions are checked, since a comparison that gives the same sign either way round
    // would pass one of them and still mislead a sort.
    EXPECT_LT(TOrviControl::CompareDrawOrder(p.first, p.second), 0);
    EXPECT_GT(TOrviControl::CompareDrawOrder(p.second, p.first), 0);
  }
  EXPECT_EQ(TOrviControl::CompareDrawOrder(plain, plain), 0);
}

TEST(ControlDrawOrder, ChildrenAreKeptSorted) {
  TTestScene scene;
  auto* parent = scene.Add<TSortable>("parent");
  // Nothing here calls SortChildren: adding a child must itself put it in its place.
  for (const char* name : {"\001\001", "b", "a", "\001x", "B", "c"}) scene.Add(name, parent);
  // The priority changes after the child has joined, so the setter has to move it as well. By name
  // alone "first" would stand after "c".
  scene.Add("first", parent)->SetPriority(-1);
  const std::vector<std::string> expected = {"\001x", "first", "B", "a", "b", "c", "\001\001"};
  EXPECT_EQ(ChildNames(*parent), expected);

  // From any order.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    // Shuffles the parent's own list in place, which puts it into orders that adding children
    // would not leave behind.
    std::shuffle(parent->Children().begin(), parent->Children().end(), random);
    parent->SortChildren();
    ASSERT_EQ(ChildNames(*parent), expected);
  }
}

// Keys with a total order: the standard library's sort is the oracle.
TEST(ControlDrawOrder, SortAgreesWithTheStandardSort) {
  TTestScene scene;
  auto* parent = scene.Add<TSortable>("parent");
  std::mt19937 random(11);
  for (int i = 0; i < 300; ++i) {
    // One name in seven gets the system prefix. The parentheses are needed because + binds tighter
    // than the conditional operator.
    std::string name = (i % 7 == 0 ? "\001" : "") + std::to_string(random() % 1000);
    // Gives a character from 0x41 to 0x7C, never a digit, so it separates the random number from
    // the index appended next. That index makes every name unique, which rules out ties.
    name += static_cast<char>(0x41 + random() % 60);
    TTestControl* c = scene.Add(name + std::to_string(i), parent);
    // The cast comes before the subtraction because an unsigned 0 minus 1 would wrap. Priorities
    // run from -1 to 2 and sub-orders from 0 to 2, so many children share a sum and fall back on
    // their names.
    c->SetPriority(static_cast<std::int32_t>(random() % 4) - 1);
    c->SetOrder(static_cast<std::int32_t>(random() % 3));
  }
  for (int round = 0; round < 5; ++round) {
    // A reference to the live list, so the final comparison sees what SortChildren did to it.
    std::vector<TOrviControl*>& children = parent->Children();
    std::shuffle(children.begin(), children.end(), random);
    // Copied after the shuffle, so both sorts start from the same sequence. Both rest on
    // CompareDrawOrder, so this checks the sorting and not the comparison rules.
    std::vector<TOrviControl*> oracle = children;
    std::stable_sort(oracle.begin(), oracle.end(),
                     [](const TOrviControl* a, const TOrviControl* b) {
                       return TOrviControl::CompareDrawOrder(a, b) < 0;
                     });
    parent->SortChildren();
    ASSERT_EQ(children, oracle);
  }
}

// The ghost rules can make a cycle with the priority rule (a ghost under its source, which lies
// under a third object, which lies under the ghost): sorting still keeps every child once.
TEST(ControlDrawOrder, AnInconsistentOrderKeepsEveryChild) {
  TTestScene scene;
  auto* parent = scene.Add<TSortable>("parent");
  std::mt19937 random(3);
  std::vector<TOrviControl*> plain;
  for (int i = 0; i < 400; ++i) {
    TTestControl* c = nullptr;
    // Index 0 would qualify as a ghost but finds no possible source yet and becomes a plain
    // control; the first ghost is index 3.
    if (i % 3 == 0 && !plain.empty()) {
      auto* ghost = scene.Add<TGhost>("g" + std::to_string(i), parent);
      ghost->Source = plain[random() % plain.size()];
      // Alphas run from -300 to 299, so the remainder by 256 matters at both ends.
      ghost->Alpha = static_cast<std::int32_t>(random() % 600) - 300;
      c = ghost;
    } else {
      c = scene.Add("c" + std::to_string(i), parent);
      plain.push_back(c);
    }
    // Ghosts get priorities as well, which is what closes a cycle: with a source at 5, a third
    // control at 10 and the ghost at 15, priority puts the ghost on top while the ghost rule puts
    // it under its source.
    c->SetPriority(static_cast<std::int32_t>(random() % 20));
  }
  std::vector<TOrviControl*> before = parent->Children();
  // Sorting by address removes the drawing order from the comparison, so a lost or doubled child
  // shows up as a difference while any order is accepted.
  std::sort(before.begin(), before.end());
  for (int round = 0; round < 5; ++round) {
    std::shuffle(parent->Children().begin(), parent->Children().end(), random);
    parent->SortChildren();
    std::vector<TOrviControl*> after = parent->Children();
    std::sort(after.begin(), after.end());
    ASSERT_EQ(after, before);
  }
}

TEST(ControlHitTest, IgnoreMouseByMask) {
  struct TCase {
    std::int32_t written;
    bool leftPress, rightPress, hover;  // whether the control itself is hit
  };
  const TCase cases[] = {
      {IM_NONE, true, true, true},
      {IM_ALL, false, false, false},
      {IM_CLICK, false, false, true},
      {IM_LCLICK, false, true, true},
      {IM_RCLICK, true, false, true},
      {5, false, false, false},
      {6, false, false, false},
      {7, false, false, false},
      {257, false, false, false},  // stores the byte 1
      {256 + IM_CLICK, false, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.written);
    TTestScene scene;
    TTestControl* control = scene.Add("control");
    control->SetBounds(10, 20, 30, 40);
    control->SetIgnoreMouse(c.written);
    // Only the low byte is kept: 257 reads back as 1.
    EXPECT_EQ(control->GetIgnoreMouse(), c.written & 0xFF);
    const TPoint inside = PointXY(15, 25);
    // The layer below is a candidate of every mask.
    TOrviObject* below = scene.Layer;
    // A control that ignores the event is passed over, and the answer is the layer beneath it, not
    // null.
    EXPECT_EQ(scene.Layer->HitTest(inside, kHitLeftPress), c.leftPress ? control : below);
    EXPECT_EQ(scene.Layer->HitTest(inside, kHitRightPress), c.rightPress ? control : below);
    EXPECT_EQ(scene.Layer->HitTest(inside, kHitHover), c.hover ? control : below);
  }
}

TEST(ControlHitTest, OnlyValuesUpToSevenAreCandidates) {
  TTestScene scene;
  TTestControl* control = scene.Add("control");
  control->SetBounds(0, 0, 10, 10);
  for (const std::int32_t value : {5, 6, 7, 8, 31, 255}) {
    SCOPED_TRACE(value);
    control->SetIgnoreMouse(value);
    // Every mask bit is set, so 5, 6 and 7 are hit here although none of the three named masks
    // reaches them. The control is asked directly, so a miss gives null instead of the layer.
    EXPECT_EQ(control->HitTest(PointXY(1, 1), 0xFFFFFFFFU), value <= 7 ? control : nullptr);
  }
}

TEST(ControlHitTest, BoundsChildrenAndVisibility) {
  TTestScene scene;
  TTestControl* parent = scene.Add("parent");
  parent->SetBounds(10, 20, 30, 40);  // covers x 10..39, y 20..59
  TTestControl* lower = scene.Add("lower", parent);
  // Child bounds count from the parent's corner: on the layer this one covers x 10..19, y 20..29.
  lower->SetBounds(0, 0, 10, 10);
  TTestControl* upper = scene.Add("upper", parent);
  // Covers x 15..24, y 25..34 on the layer, overlapping the lower child in x 15..19, y 25..29.
  upper->SetBounds(5, 5, 10, 10);
  TTestControl* outside = scene.Add("outside", parent);
  outside->SetBounds(100, 100, 10, 10);  // beyond the parent's bounds

  struct TCase {
    TPoint point;
    const TOrviObject* expected;
  };
  // Left and top edges belong to a control, right and bottom do not: x 39 is still the parent's, x
  // 40 is the layer's.
  const TCase cases[] = {
      {{10, 20}, lower},         {{39, 59}, parent},     {{40, 20}, scene.Layer},
      {{10, 60}, scene.Layer},   {{9, 20}, scene.Layer}, {{14, 24}, lower},
      {{16, 26}, upper},          // over both: the later child
      {{20, 30}, upper},          // the lower one's right and bottom are outside it
      {{115, 125}, scene.Layer},  // the parent's bounds cut the child
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.X << ", " << c.point.Y);
    EXPECT_EQ(scene.Layer->HitTest(c.point, kHitHover), c.expected);
  }
  // Asked directly, the child tests the point against its own area only; the cut by the parent
  // applies when the search comes down from above.
  EXPECT_EQ(outside->HitTest(PointXY(115, 125), kHitHover), outside);

  // An upper child that lets the press through leaves it to the one below it.
  upper->SetIgnoreMouse(IM_ALL);
  EXPECT_EQ(scene.Layer->HitTest(PointXY(16, 26), kHitLeftPress), lower);
  upper->SetIgnoreMouse(IM_CLICK);
  EXPECT_EQ(scene.Layer->HitTest(PointXY(16, 26), kHitLeftPress), lower);
  EXPECT_EQ(scene.Layer->HitTest(PointXY(16, 26), kHitHover), upper);
  upper->SetVisible(false);
  EXPECT_EQ(scene.Layer->HitTest(PointXY(16, 26), kHitHover), lower);
  // The point lies on the lower child, which is still visible itself; hiding the parent takes its
  // whole subtree out of the search.
  parent->SetVisible(false);
  EXPECT_EQ(scene.Layer->HitTest(PointXY(12, 22), kHitHover), scene.Layer);
}

TEST(ControlDraw, ChildrenPaintInOrderWithinTheirParent) {
  TTestScene scene;
  // Zero is no painter's value in this test, so each count covers only what was painted.
  LayerTarget(*scene.Layer).Fill(0);
  auto* parent = scene.Add<TPainter>("parent");
  parent->SetBounds(0, 0, 50, 50);
  auto* child = scene.Add<TPainter>("child", parent);
  child->SetBounds(40, 40, 30, 30);  // half outside the parent
  child->Pixel = 2;
  auto* outside = scene.Add<TPainter>("outside", parent);
  outside->SetBounds(100, 100, 10, 10);
  outside->Pixel = 3;
  auto* hidden = scene.Add<TPainter>("hidden", parent);
  hidden->SetBounds(0, 0, 5, 5);
  hidden->Pixel = 4;
  hidden->SetVisible(false);
  auto* released = scene.Add<TPainter>("released", parent);
  released->SetBounds(0, 0, 5, 5);
  released->Pixel = 5;
  released->Release();  // nameless until the scene frees it
  auto* sibling = scene.Add<TPainter>("sibling");
  sibling->SetBounds(0, 0, 5, 5);
  sibling->Pixel = 6;
  sibling->SetPriority(1);

  // The qualified call bypasses any override in the layer and runs the control's own child drawing
  // straight onto the layer's surface.
  scene.Layer->TOrviControl::Draw();
  const TDIBX& s = LayerTarget(*scene.Layer);
  EXPECT_EQ(s.GetPixel(10, 10), 1U);
  EXPECT_EQ(s.GetPixel(45, 45), 2U);
  EXPECT_EQ(s.GetPixel(2, 2), 6U);  // drawn after the parent
  // 2500 pixels, less 100 under the child and 25 under the sibling, leave 2375.
  EXPECT_EQ(CountPixels(s, 1), 50 * 50 - 10 * 10 - 5 * 5);
  EXPECT_EQ(CountPixels(s, 2), 10 * 10);  // only the part inside the parent
  EXPECT_EQ(CountPixels(s, 3), 0);
  EXPECT_EQ(CountPixels(s, 4), 0);
  EXPECT_EQ(CountPixels(s, 5), 0);
  // "outside" is logged though it leaves no pixel: a control beyond its parent is still drawn,
  // under a clip that cuts everything off. The hidden and the released one are not drawn at all.
  const std::vector<std::string> log = {"parent", "child", "outside", "sibling"};
  EXPECT_EQ(scene.DrawLog, log);
}

TEST(ControlDraw, ClipRectangleOfAChild) {
  struct TCase {
    const char* what;
    std::int32_t clipLeft, clipTop, clipWidth, clipHeight;
    bool drawn;
    // The clip rectangle counts from the child's corner, so (5, 6, 10, 12) becomes (25, 26, 35,
    // 38). It is cut by the parent but not by the child's own bounds: the case starting at x 90
    // lies beyond the child's right edge at 50.
    TRect clip;  // the target's clip while the child draws
  };
  // The child sits at (20, 20) in a parent that covers (0, 0, 100, 100).
  const TCase cases[] = {
      {"no clip", 0, 0, 0, 0, true, {0, 0, 100, 100}},
      {"clip width 0 draws unclipped", 5, 5, 0, 10, true, {0, 0, 100, 100}},
      {"clip height 0 draws unclipped", 5, 5, 10, 0, true, {0, 0, 100, 100}},
      {"a clip inside", 5, 6, 10, 12, true, {25, 26, 35, 38}},
      {"a clip cut by the parent", 70, -30, 50, 50, true, {90, 0, 100, 40}},
      {"a clip beside the parent", 200, 0, 10, 10, false, {}},
      {"a clip that misses", -40, -40, 10, 10, false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTestScene scene;
    TTestControl* parent = scene.Add("parent");
    parent->SetBounds(0, 0, 100, 100);
    TTestControl* child = scene.Add("child", parent);
    child->SetBounds(20, 20, 30, 30);
    child->SetClipLeft(c.clipLeft);
    child->SetClipTop(c.clipTop);
    child->SetClipWidth(c.clipWidth);
    child->SetClipHeight(c.clipHeight);
    scene.Layer->TOrviControl::Draw();
    if (c.drawn) {
      // One entry means the child was drawn exactly once.
      ASSERT_EQ(child->DrawClips.size(), 1U);
      EXPECT_EQ(child->DrawClips[0], c.clip);
    } else {
      EXPECT_TRUE(child->DrawClips.empty());
    }
  }
}

TEST(ControlDraw, TheTargetsClipIsLeftAsFound) {
  struct TCase {
    const char* what;
    // Puts the target's clip into the state that drawing must find and later restore.
    std::function<void(TCustomDIBX&)> setClip;
    std::vector<std::string> log;
    TRect childClip;  // the target's clip while the child draws
  };
  const std::vector<std::string> both = {"parent", "child"};
  const TCase cases[] = {
      {"no clip", [](TCustomDIBX& t) { t.ResetClip(); }, both, {10, 10, 40, 40}},
      {"a clip over part of the child",
       [](TCustomDIBX& t) {
         t.ResetClip();
         t.AddClip(Rect(0, 0, 20, 20));
       },
       both,
       {10, 10, 20, 20}},
      // A clip stored beyond the surface counts as far as the surface goes.
      {"a clip beyond the surface",
       [](TCustomDIBX& t) { t.SetClipRect(Rect(-50, -50, 5000, 5000)); },
       both,
       {10, 10, 40, 40}},
      // Handed to AddClip, a clip off the surface would become no clip at all.
      {"a clip off the surface",
       [](TCustomDIBX& t) { t.SetClipRect(Rect(700, 700, 800, 800)); },
       {},
       {}},
      {"a clip that misses the parent",
       [](TCustomDIBX& t) {
         t.ResetClip();
         t.AddClip(Rect(200, 200, 300, 300));
       },
       {"parent"},
       {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTestScene scene;
    LayerTarget(*scene.Layer).Fill(0);
    auto* parent = scene.Add<TPainter>("parent");
    parent->SetBounds(10, 10, 30, 30);
    // The same value as the background, so only the child contributes pixels of value 9.
    parent->Pixel = 0;
    auto* child = scene.Add<TPainter>("child", parent);
    child->SetBounds(0, 0, 30, 30);
    child->Pixel = 9;
    TCustomDIBX& target = LayerTarget(*scene.Layer);
    c.setClip(target);
    // Taken as stored, so a clip reaching from -50 to 5000 must come back with those numbers and
    // not trimmed to the surface.
    const TRect found = target.ClipRect;
    scene.Layer->TOrviControl::Draw();
    EXPECT_EQ(target.ClipRect, found);
    EXPECT_EQ(scene.DrawLog, c.log);
    if (c.log.size() == 2) {
      ASSERT_EQ(child->DrawClips.size(), 1U);
      EXPECT_EQ(child->DrawClips[0], c.childClip);
      // The clip is back in its first state by now, so GetClipRect gives the starting area again.
      // The unclipped case expects 30 * 30 = 900 pixels, the partial one 10 * 10 = 100.
      const TRect painted = orvi::IntersectRects(c.childClip, target.GetClipRect());
      EXPECT_EQ(CountPixels(target, 9), static_cast<std::int64_t>(painted.Right - painted.Left) *
                                            (painted.Bottom - painted.Top));
    } else {
      EXPECT_EQ(CountPixels(target, 9), 0);
    }
  }
}

// A control off the surface, drawn with a clip that is off the surface too, hands its children an
// area the surface cannot clip to: a child reaching onto the surface still paints nothing.
TEST(ControlDraw, AnAreaOffTheSurfacePaintsNothing) {
  TTestScene scene;
  LayerTarget(*scene.Layer).Fill(0);
  auto* parent = scene.Add<TPainter>("parent");
  parent->SetBounds(700, 700, 100, 100);
  auto* child = scene.Add<TPainter>("child", parent);
  child->SetBounds(-200, -300, 50, 50);  // on the surface at (500, 400)
  child->Pixel = 9;
  TCustomDIBX& target = LayerTarget(*scene.Layer);
  // Overlaps the parent in (700, 700, 800, 800), so the area handed to the children is not empty,
  // merely off the surface.
  target.SetClipRect(Rect(650, 650, 800, 800));
  // Called on the parent directly, because drawing from the layer with such a clip would stop
  // before reaching it.
  parent->Draw();
  EXPECT_TRUE(child->DrawClips.empty());
  EXPECT_EQ(CountPixels(target, 9), 0);
  EXPECT_EQ(target.ClipRect, Rect(650, 650, 800, 800));
}

TEST(ControlDraw, WithoutATargetNothingIsDrawn) {
  TTestScene scene;
  auto* loose = NewObject<TTestControl>(scene);  // no parent, so no target surface
  auto* child = scene.Add("child", loose);
  loose->Draw();
  EXPECT_TRUE(child->DrawClips.empty());
  // It never joined the layer's tree, so the test disposes of it here.
  loose->DetachAndFree();
}

TEST(ControlInvalidate, DirtyRectangles) {
  struct TCase {
    const char* what;
    // Sets up the scene for one case and returns the control whose Invalidate is measured.
    std::function<TOrviControl*(TTestScene&)> build;
    std::vector<TRect> dirty;
  };
  const auto inParent = [](TTestScene& scene, TRect parentBounds) {
    TTestControl* parent = scene.Add("parent");
    parent->SetBounds(parentBounds.Left, parentBounds.Top, parentBounds.Right - parentBounds.Left,
                      parentBounds.Bottom - parentBounds.Top);
    TTestControl* child = scene.Add("child", parent);
    // The child starts 10 pixels in from the parent's corner, so a parent only 10 wide and high,
    // as in the case at (50, 50), leaves nothing of it.
    child->SetBounds(10, 10, 30, 30);
    return child;
  };
  const TCase cases[] = {
      {"on the layer",
       [](TTestScene& scene) {
         TTestControl* c = scene.Add("c");
         c->SetBounds(10, 20, 30, 40);
         return c;
       },
       {{10, 20, 40, 60}}},
      {"cut by the parent",
       [&](TTestScene& s) {
         return inParent(s, {0, 0, 25, 25});
       },
       {{10, 10, 25, 25}}},
      {"outside the parent",
       [&](TTestScene& s) {
         return inParent(s, {50, 50, 60, 60});
       },
       {}},
      {"cut by the clip",
       [&](TTestScene& s) {
         // The clip lands at (15, 5, 25, 15) and is then cut to the child's top at 10. Unlike the
         // clip for drawing, a dirty rectangle is also limited by the control's own bounds.
         TOrviControl* c = inParent(s, {0, 0, 100, 100});
         c->SetClipLeft(5);
         c->SetClipTop(-5);
         c->SetClipWidth(10);
         c->SetClipHeight(10);
         return c;
       },
       {{15, 10, 25, 15}}},
      {"a clip that misses",
       [&](TTestScene& s) {
         TOrviControl* c = inParent(s, {0, 0, 100, 100});
         c->SetClipLeft(100);
         c->SetClipWidth(10);
         c->SetClipHeight(10);
         return c;
       },
       {}},
      {"clip width 0",
       [&](TTestScene& s) {
         // The width stays 0, which switches the clip off, so the whole bounds become dirty
         // despite the left and height set here.
         TOrviControl* c = inParent(s, {0, 0, 100, 100});
         c->SetClipLeft(5);
         c->SetClipHeight(10);
         return c;
       },
       {{10, 10, 40, 40}}},
      {"invisible",
       [&](TTestScene& s) {
         TOrviControl* c = inParent(s, {0, 0, 100, 100});
         c->SetVisible(false);
         return c;
       },
       {}},
      {"widened by the kind",
       [](TTestScene& scene) {
         auto* c = scene.Add<TWidening>("c");
         c->SetBounds(10, 20, 30, 40);
         return c;
       },
       {{8, 18, 42, 62}}},
      {"widened by the parent, after the cut",
       [](TTestScene& scene) {
         auto* parent = scene.Add<TWidening>("parent");
         // The child is first cut to (10, 10, 25, 25) and only then widened by the parent, so the
         // result reaches 27, past the parent's own edge.
         parent->SetBounds(0, 0, 25, 25);
         TTestControl* c = scene.Add("c", parent);
         c->SetBounds(10, 10, 30, 30);
         return c;
       },
       {{8, 8, 27, 27}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTestScene scene;
    TOrviControl* control = c.build(scene);
    // Building the case moves and changes controls, which can record rectangles of its own;
    // clearing here leaves only those of the one Invalidate below.
    scene.Layer->GetDirtyList().Clear();
    control->Invalidate();
    EXPECT_EQ(DirtyRects(*scene.Layer), c.dirty);
  }
}

TEST(ControlInvalidate, NothingWithoutALayer) {
  TTestScene scene;
  auto* loose = NewObject<TTestControl>(scene);
  loose->SetBounds(0, 0, 10, 10);
  auto* child = scene.Add("child", loose);
  child->SetBounds(0, 0, 5, 5);
  // Both layers are cleared, so a rectangle that strays to either one would be noticed.
  scene.Layer->GetDirtyList().Clear();
  scene.BackLayer->GetDirtyList().Clear();
  loose->Invalidate();
  // The child does have a parent, but the chain above it ends without a layer, so there is no
  // dirty list to reach.
  child->Invalidate();
  EXPECT_TRUE(DirtyRects(*scene.Layer).empty());
  EXPECT_TRUE(DirtyRects(*scene.BackLayer).empty());
  loose->DetachAndFree();
}

TEST(ControlInvalidate, AMoveRepaintsTheOldAndTheNewArea) {
  TTestScene scene;
  TTestControl* c = scene.Add("c");
  c->SetBounds(10, 0, 10, 10);
  scene.Layer->GetDirtyList().Clear();
  c->SetLeft(50);
  // The old area comes first, then the new one, kept as two rectangles rather than one that spans
  // the gap between them.
  const std::vector<TRect> expected = {{10, 0, 20, 10}, {50, 0, 60, 10}};
  EXPECT_EQ(DirtyRects(*scene.Layer), expected);
}

}  // namespace
}  // namespace orvi::test
