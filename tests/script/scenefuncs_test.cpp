// The scene-object built-in functions and the property bridge under them, run through the
// evaluator over a real variable table and a real scene root installed as Bases, whose factory
// makes test kinds: one that stores every property, item controls, a preview menu, a message
// window, an edit control, a timer-like component and the real cabinet.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/dibx.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicontrol.h"
#include "scene/qitems/scenekinds.h"
#include "scene/scenelink.h"
#include "script/params/parser.h"
#include "script/params/property_bridge.h"
#include "script/params/property_table.h"
#include "script/params/sysfunc_table.h"
#include "script/params/sysfuncs.h"
#include "script/params/vartable.h"
#include "support/error_of.h"
#include "support/expr_writer.h"
#include "support/scene_link_doubles.h"

namespace {

using namespace orvi;
using orvi::test::ErrorOf;
using orvi::test::TExprOperand;
using orvi::test::TExprWriter;
using orvi::test::TTestEdit;
using orvi::test::TTestItemControl;
using orvi::test::TTestMessageWindow;
using orvi::test::TTestPrevMenu;
using O = TExprOperand;

// A box (type id 2) that stores every property with an accessor pair, each in its own slot, so
// that a write reads back unchanged; the read-only properties answer fixed values.
class TStoreAll : public TOrviControl {
 public:
#define STORE_Int(N)                     \
  std::int32_t Get##N() const override { \
    return Ints[#N];                     \
  }                                      \
  void Set##N(std::int32_t v) override { \
    Ints[#N] = v;                        \
  }
#define STORE_Flag(N)            \
  bool Get##N() const override { \
    return Flags[#N];            \
  }                              \
  void Set##N(bool v) override { \
    Flags[#N] = v;               \
  }
#define STORE_Text(N)                          \
  std::string Get##N() const override {        \
    return Texts[#N];                          \
  }                                            \
  void Set##N(const std::string& v) override { \
    Texts[#N] = v;                             \
  }
#define STORE_Float(N)                  \
  long double Get##N() const override { \
    return Floats[#N];                  \
  }                                     \
  void Set##N(long double v) override { \
    Floats[#N] = v;                     \
  }

  STORE_Text(Source) STORE_Int(Left) STORE_Int(Top) STORE_Int(Width) STORE_Int(Height) STORE_Int(
      ZoomX) STORE_Int(Color) STORE_Int(BorderWidth) STORE_Int(BorderColor) STORE_Int(Alpha) STORE_Int(OffsetX)
      STORE_Int(OffsetY) STORE_Text(FontName) STORE_Int(FontHeight) STORE_Int(FontStyle) STORE_Int(
          LineSpace) STORE_Int(FontColor) STORE_Int(FontLinkColor) STORE_Int(FontBorderColor)
          STORE_Int(FontHoverColor) STORE_Int(FontHoverStyle) STORE_Int(HoverColor) STORE_Flag(
              AntiAlias) STORE_Int(Delay) STORE_Flag(Paused) STORE_Int(Volume) STORE_Flag(Repeat)
              STORE_Int(Balance) STORE_Int(Angle) STORE_Text(OnPlaying) STORE_Text(OnNotify) STORE_Text(
                  OnMouseMove) STORE_Text(OnMouseOut) STORE_Text(OnLBtnDown) STORE_Text(OnLBtnUp)
                  STORE_Text(OnRBtnDown) STORE_Text(OnRBtnUp) STORE_Text(OnWheelDown) STORE_Text(
                      OnWheelUp) STORE_Int(Brightness) STORE_Text(OnPlayEnd) STORE_Int(Index) STORE_Int(Count)
                      STORE_Text(OnLink) STORE_Flag(Visible) STORE_Int(ColCount) STORE_Int(RowCount) STORE_Text(Text) STORE_Int(
                          MarginX) STORE_Int(MarginY) STORE_Int(HAlign) STORE_Text(ScrollSource) STORE_Text(CheckSource)
                          STORE_Flag(AutoScrap) STORE_Text(OnSelect) STORE_Flag(RClickScrap) STORE_Text(OnOpening) STORE_Text(
                              OnOpened) STORE_Text(OnClosing) STORE_Text(OnClosed) STORE_Int(IgnoreMouse) STORE_Flag(TextPaused)
                              STORE_Int(TextDelay) STORE_Text(HoverSource) STORE_Text(PressedSource) STORE_Int(
                                  GroupIndex) STORE_Flag(AllowAllUp) STORE_Flag(Selected) STORE_Flag(CaptureMask) STORE_Int(Power)
                                  STORE_Int(OrigWidth) STORE_Int(OrigHeight) STORE_Int(PartMotion) STORE_Int(
                                      TopIndex) STORE_Flag(ReadOnly) STORE_Text(Cursor) STORE_Flag(PosZoomed) STORE_Text(OnPlayStart)
                                      STORE_Text(OnMouseIn) STORE_Text(OnMapIn) STORE_Text(OnMapOut) STORE_Text(MapSource) STORE_Int(
                                          Amp) STORE_Int(WaveLen) STORE_Int(ScrollX) STORE_Int(ScrollY) STORE_Flag(FlipH)
                                          STORE_Flag(FlipV) STORE_Text(OnIdle) STORE_Int(DistanceX) STORE_Int(
                                              DistanceY) STORE_Int(ClipLeft) STORE_Int(ClipTop)
                                              STORE_Int(ClipWidth) STORE_Int(ClipHeight) STORE_Int(
                                                  Duration) STORE_Text(ThumbSource) STORE_Text(ButtonSource)
                                                  STORE_Int(Min) STORE_Int(Max) STORE_Int(Value) STORE_Int(Orientation) STORE_Int(
                                                      SmallChange) STORE_Int(LargeChange) STORE_Text(MapText)
                                                      STORE_Int(GlyphWidth) STORE_Int(GlyphHeight) STORE_Int(
                                                          ZoomY) STORE_Text(ClickedSource) STORE_Flag(AniPaused)
                                                          STORE_Text(OnHold) STORE_Text(OnRelease) STORE_Flag(
                                                              Reverse) STORE_Flag(RewindOnLoad)
                                                              STORE_Int(FontShadowColor) STORE_Int(
                                                                  FontBorder) STORE_Int(FontShadow)
                                                                  STORE_Text(OnKeyDown) STORE_Text(OnKeyUp) STORE_Text(
                                                                      OnKeyRepeat) STORE_Int(HandleKey)
                                                                      STORE_Text(OnFocusIn) STORE_Text(OnFocusOut) STORE_Flag(
                                                                          Overlay) STORE_Flag(CaptureLink)
                                                                          STORE_Int(FontHoverBorder) STORE_Int(
                                                                              FontHoverBorderColor)
                                                                              STORE_Int(FontHoverShadow) STORE_Int(
                                                                                  FontHoverShadowColor)
                                                                                  STORE_Int(BarSize) STORE_Flag(
                                                                                      MuteOnLoad) STORE_Int(PlusX)
                                                                                      STORE_Int(PlusY) STORE_Int(
                                                                                          RepeatPos) STORE_Int(BlurSpan)
                                                                                          STORE_Int(BlurDelay) STORE_Flag(
                                                                                              FontChangeabled)
                                                                                              STORE_Int(ImeMode) STORE_Float(
                                                                                                  FloatAngle)
                                                                                                  STORE_Float(
                                                                                                      FloatZoomX)
                                                                                                      STORE_Float(
                                                                                                          FloatZoomY)
                                                                                                          STORE_Int(
                                                                                                              CapMaskLevel)
#undef STORE_Int
#undef STORE_Flag
#undef STORE_Text
#undef STORE_Float

                                                                                                              std::
                                                                                                                  string
      GetBorderSource(std::int32_t cell) const override {
    return Border.at(cell);
  }
  void SetBorderSource(std::int32_t cell, const std::string& v) override {
    Border.at(cell) = v;
  }
  std::int32_t GetBorderHAlign(std::int32_t cell) const override {
    return HAlign.at(cell);
  }
  void SetBorderHAlign(std::int32_t cell, std::int32_t v) override {
    HAlign.at(cell) = v;
  }
  std::int32_t GetBorderVAlign(std::int32_t cell) const override {
    return VAlign.at(cell);
  }
  void SetBorderVAlign(std::int32_t cell, std::int32_t v) override {
    VAlign.at(cell) = v;
  }
  long double GetParam(std::int32_t i) const override {
    return Params.at(i);
  }
  void SetParam(std::int32_t i, long double v) override {
    Params.at(i) = v;
  }
  std::int32_t GetCompoType() const override {
    return QT_BOX;
  }
  TPoint GetCaretPos() const override {
    return {7, 9};
  }
  std::int32_t GetCaretHeight() const override {
    return 5;
  }
  bool GetPlaying() const override {
    return true;
  }

  mutable std::map<std::string, std::int32_t> Ints;
  mutable std::map<std::string, bool> Flags;
  mutable std::map<std::string, std::string> Texts;
  mutable std::map<std::string, long double> Floats;
  std::array<std::string, 9> Border;
  std::array<std::int32_t, 9> HAlign{}, VAlign{};
  std::array<long double, 3> Params{};
};

// Not a control: timers are components outside the layer trees.
class TTimerLike : public TOrviComponent {
 public:
  std::int32_t GetCompoType() const override { return QT_TIMER; }
};

// What a call left: its result's kind and text, or its error.
struct TOutcome {
  std::uint8_t Kind = PT_NONE;
  std::string Text;
  std::string Error;
};

class BuiltinsScene : public testing::Test {
 public:
  void SetUp() override {
    ParamMan = std::make_unique<TParamCollection>();
    // The scene's own kinds first, so that the test kinds below take their places.
    m_saved.emplace_back(QT_CABINET, KindMaker(QT_CABINET));
    RegisterSceneKinds();
    const std::pair<std::int32_t, TKindMaker> kinds[] = {
        {QT_BOX, [](TOrviBaseList& s) { return NewObject<TStoreAll>(s); }},
        {QT_MENU, [](TOrviBaseList& s) { return NewObject<TTestItemControl>(s); }},
        {QT_PREVMENU, [](TOrviBaseList& s) { return NewObject<TTestPrevMenu>(s); }},
        {QT_MES, [](TOrviBaseList& s) { return NewObject<TTestMessageWindow>(s); }},
        {QT_EDIT, [](TOrviBaseList& s) { return NewObject<TTestEdit>(s); }},
        {QT_TIMER, [](TOrviBaseList& s) { return NewObject<TTimerLike>(s); }},
        {QT_HTTP, TKindMaker()},  // a kind not built: the factory raises
    };
    for (const auto& [type, maker] : kinds) m_saved.emplace_back(type, RegisterKind(type, maker));
    m_oldBases = Bases;
    Scene = std::make_unique<TOrviBaseList>();
    Scene->SetWidth(640);
    Scene->SetHeight(480);
    Bases = Scene.get();
  }
  void TearDown() override {
    Bases = m_oldBases;
    Scene.reset();
    for (auto& [type, maker] : m_saved) RegisterKind(type, maker);
    ParamMan.reset();
  }

  // An object of the kind built by the factory, named, on `parent` (the active layer when null).
  template <class T>
  T* Make(std::int32_t type, const std::string& name, TOrviControl* parent = nullptr) {
    TOrviObject* o = Scene->CreateByType(type);
    auto* object = dynamic_cast<T*>(o);
    EXPECT_NE(object, nullptr) << type;
    object->SetName(name);
    object->SetParent(parent != nullptr ? parent : Scene->GetActiveLayer());
    return object;
  }

  TCustomParam& Var(const std::string& name, std::uint8_t kind) {
    return *ParamMan->AddNamedVariable(kind, name).Value;
  }

  // Calls the function into a fresh temporary and gives back what that received.
  static TOutcome Call(const std::string& name, const std::vector<O>& args) {
    std::uint8_t id = 0;
    EXPECT_TRUE(FindSysFuncName(name, id)) << name;
    return Run(TExprWriter().Op(ocFunc, "____0", args, id).Op(ocTo, "____arg", {O::V("____0")}));
  }
  static TOutcome Run(const TExprWriter& w) {
    TOrviParser p;
    TMemoryStream s = w.Stream();
    p.LoadFromStream(s);
    p.Execute();
    TOutcome out;
    out.Error = p.LastError;
    if (p.Result) {
      out.Kind = p.Result->GetKind();
      out.Text = p.Result->GetStr();
    }
    return out;
  }
  static TOutcome GetProp(const std::string& name, std::int32_t id) {
    return Call("GetProp", {O::S(name), O::I(id)});
  }
  static std::string SetProp(const std::string& name, std::int32_t id, const O& value) {
    return Call("SetProp", {O::S(name), O::I(id), value}).Error;
  }

  std::unique_ptr<TOrviBaseList> Scene;

 private:
  std::vector<std::pair<std::int32_t, TKindMaker>> m_saved;
  TSceneLink* m_oldBases = nullptr;
};

// The value types of the 171 properties, transcribed from the property table as written, not
// from the code's copy.
std::uint8_t TranscribedType(int id) {
  static const std::vector<int> floats = {95, 96, 102, 167, 168, 169};
  static const std::vector<int> flags = {25,  27,  29,  47,  71,  73,  81,  86,  87,  88,  98,
                                         100, 111, 112, 134, 137, 138, 139, 150, 152, 158, 165};
  static const std::vector<int> texts = {
      0,   1,   2,   15,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  43,  46,  50,  54,
      55,  56,  57,  58,  59,  60,  61,  62,  69,  70,  72,  74,  75,  76,  77,  83,  84,  99,
      101, 103, 104, 105, 106, 113, 121, 122, 129, 133, 135, 136, 144, 145, 146, 148, 149, 151};
  const auto has = [id](const std::vector<int>& list) {
    for (int x : list)
      if (x == id) return true;
    return false;
  };
  if (has(floats)) return PT_FLOAT;
  if (has(flags)) return PT_BOOL;
  if (has(texts)) return PT_STR;
  return PT_INT;
}

TEST(BuiltinsSceneTable, IntegerIdsAreTheRest) {
  const std::vector<int> ints = {
      3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  16,  17,  18,  19,  20,  21,
      22,  23,  24,  26,  28,  30,  31,  42,  44,  45,  48,  49,  51,  52,  53,  63,  64,  65,
      66,  67,  68,  78,  79,  80,  82,  85,  89,  90,  91,  92,  93,  94,  97,  107, 108, 109,
      110, 114, 115, 116, 117, 118, 119, 120, 123, 124, 125, 126, 127, 128, 130, 131, 132, 140,
      141, 142, 143, 147, 153, 154, 155, 156, 157, 159, 160, 161, 162, 163, 164, 166, 170};
  int count = 0;
  for (int id = 0; id < kPropertyCount; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(int(PropertyTable[id].Type), int(TranscribedType(id)));
    if (TranscribedType(id) == PT_INT) ++count;
  }
  EXPECT_EQ(count, static_cast<int>(ints.size()));
  for (int id : ints) EXPECT_EQ(int(TranscribedType(id)), int(PT_INT)) << id;
}

// Every id written with SetProp and read back with GetProp on a kind that stores everything: the
// value comes back in the property's own kind, and the special rows do as their rows say.
TEST_F(BuiltinsScene, RoundTripOverEveryId) {
  auto* box = Make<TStoreAll>(QT_BOX, "box");
  for (int id = 0; id < kPropertyCount; ++id) {
    SCOPED_TRACE(std::string(PropertyTable[id].Name));
    const std::uint8_t type = TranscribedType(id);
    O value = O::I(id * 1000 + 7);
    std::string expected = std::to_string(id * 1000 + 7);
    if (type == PT_FLOAT) {
      value = O::F(id + 0.25L);
      expected = std::to_string(id) + ".25";
    } else if (type == PT_STR) {
      value = O::S("v" + std::to_string(id));
      expected = "v" + std::to_string(id);
    } else if (type == PT_BOOL) {
      // The opposite of what it reads now, so that a write that did nothing shows.
      const bool now = GetProp("box", id).Text == "TRUE";
      value = O::B(!now);
      expected = now ? "FALSE" : "TRUE";
    }
    std::string error;
    switch (id) {
      case PR_NAME:
        break;  // the box is renamed "v0" and found by it below
      case PR_PARENT:
        expected = "";  // no control is named "v1": the box stays on the active layer
        break;
      case PR_FONTSTYLE:
      case PR_FONTHOVERSTYLE:
        expected = std::to_string((id * 1000 + 7) & 15);
        break;
      case PR_CARETX:
        expected = "7";
        break;
      case PR_CARETY:
        expected = "9";
        break;
      case PR_APPEARX:
      case PR_APPEARY:
        error = "SetPropエラー";
        expected = "0";
        break;
      case PR_PLAYING:
        expected = "TRUE";
        break;
      case PR_COMPOTYPE:
        expected = std::to_string(QT_BOX);
        break;
      case PR_CARETHEIGHT:
        expected = "5";
        break;
      case PR_HANDLEKEY:
        expected = "1";
        break;
    }
    const std::string name = box->GetName();
    EXPECT_EQ(SetProp(name, id, value), error);
    const TOutcome got = GetProp(box->GetName(), id);
    EXPECT_EQ(got.Error, "");
    EXPECT_EQ(int(got.Kind), int(type));
    EXPECT_EQ(got.Text, expected);
  }
  EXPECT_EQ(box->GetName(), "v0");
  EXPECT_EQ(box->GetParent(), Scene->GetActiveLayer());
  EXPECT_EQ(box->GetPriority(), PR_PRIORITY * 1000 + 7);
  EXPECT_EQ(box->GetTag(), "v151");
  EXPECT_EQ(box->Border[0], "v54");
  EXPECT_EQ(box->Border[8], "v62");
  EXPECT_EQ(box->HAlign[1], 63007);
  EXPECT_EQ(box->HAlign[4], 64007);
  EXPECT_EQ(box->HAlign[7], 65007);
  EXPECT_EQ(box->VAlign[3], 66007);
  EXPECT_EQ(box->VAlign[4], 67007);
  EXPECT_EQ(box->VAlign[5], 68007);
  EXPECT_EQ(box->Params[0], 95.25L);
  EXPECT_EQ(box->Params[1], 96.25L);
  EXPECT_EQ(box->Params[2], 102.25L);
  EXPECT_EQ(box->Ints["HandleKey"], 1);
}

// The parent row: the layers read as "" and 0x01 and are written so; a control's name makes it
// the parent; a layer, the object's own child and a timer's name change nothing.
TEST_F(BuiltinsScene, ParentRow) {
  TOrviBase* active = Scene->GetActiveLayer();
  TOrviBase* back = Scene->GetBackLayer();
  auto* a = Make<TStoreAll>(QT_BOX, "a");
  auto* child = Make<TStoreAll>(QT_BOX, "child", a);
  auto* onBack = Make<TStoreAll>(QT_BOX, "onBack", back);
  Make<TTimerLike>(QT_TIMER, "timer");
  struct TCase {
    const char* what;
    const char* name;
    std::string parentName;  // written
    std::string read;        // read back
    TOrviObject* parent;
  };
  const TCase cases[] = {
      {"on the back layer reads 0x01", "onBack", "\001", "\001", back},
      {"a child reads its parent's name", "child", "a", "a", a},
      {"0x01 moves onto the back layer", "a", "\001", "\001", back},
      {"\"\" moves onto the active layer", "a", "", "", active},
      {"\\001BASE1 names layer 1", "a", "\001BASE1", "\001", back},
      {"\\001BASE0 names layer 0", "a", "\001BASE0", "", active},
      {"its own child changes nothing", "a", "child", "", active},
      {"itself changes nothing", "a", "a", "", active},
      {"a timer changes nothing", "a", "timer", "", active},
      {"a missing name changes nothing", "a", "none", "", active},
      {"a control's name moves it", "onBack", "a", "a", a},
      {"on a layer it is ignored", "", "a", "", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SetProp(c.name, PR_PARENT, O::S(c.parentName)), "");
    EXPECT_EQ(GetProp(c.name, PR_PARENT).Text, c.read);
    EXPECT_EQ(Scene->FindObject(c.name)->GetParent(), c.parent);
  }
  EXPECT_EQ(child->GetParent(), a);
  EXPECT_EQ(onBack->GetParent(), a);
  EXPECT_EQ(GetProp("\001", PR_PARENT).Text, "");  // a layer has no parent
}

// The special rows and the id rule.
TEST_F(BuiltinsScene, SpecialRows) {
  auto* box = Make<TStoreAll>(QT_BOX, "box");
  box->Ints["FontStyle"] = 1 | 2;  // bold italic
  EXPECT_EQ(GetProp("box", PR_FONTSTYLE).Text, "3");
  EXPECT_EQ(SetProp("box", PR_FONTSTYLE, O::I(12)), "");
  EXPECT_EQ(box->Ints["FontStyle"], 4 | 8);  // underline and strike-out
  EXPECT_EQ(SetProp("box", PR_FONTHOVERSTYLE, O::I(0x7FFFFFF1)), "");
  EXPECT_EQ(box->Ints["FontHoverStyle"], 1);  // bits above the four styles dropped
  box->Ints["FontHoverStyle"] = 0x132;
  EXPECT_EQ(GetProp("box", PR_FONTHOVERSTYLE).Text, "2");

  // The id is taken modulo 256: 256 is the name, 259 the left; 171 and above are no ids.
  EXPECT_EQ(GetProp("box", 256).Text, "box");
  EXPECT_EQ(SetProp("box", 256 + PR_LEFT, O::I(40)), "");
  EXPECT_EQ(box->Ints["Left"], 40);
  EXPECT_EQ(SetProp("box", -256 + PR_TOP, O::I(41)), "");
  EXPECT_EQ(box->Ints["Top"], 41);
  EXPECT_EQ(GetProp("box", 171).Error, "GetPropの引数が違います");  // the temporary's kind
  EXPECT_EQ(SetProp("box", 171, O::I(1)), "SetPropエラー");
  EXPECT_EQ(SetProp("box", -1, O::I(1)), "SetPropエラー");
  // Into a variable that exists, the temporary's kind is not asked: the bridge raises.
  Var("x", PT_INT).SetInt(5);
  EXPECT_EQ(Run(TExprWriter().Op(ocFunc, "x", {O::S("box"), O::I(171)}, 2)).Error, "GetPropエラー");
  EXPECT_EQ(ParamMan->FindVariableItem("x")->Value->GetInt(), 5);
  TParamCollectionItem target;
  EXPECT_EQ(ErrorOf([&] { GetPropByIndex(target, *box, 255); }), "GetPropエラー");
  EXPECT_EQ(ErrorOf([&] { GetPropByIndex(target, *box, 256 + 171); }), "GetPropエラー");

  // Caret, playing, type and caret height read and ignore writes; the appear positions read 0 and
  // refuse writes.
  for (const TPropertyId id :
       {PR_CARETX, PR_CARETY, PR_PLAYING, PR_COMPOTYPE, PR_CARETHEIGHT, PR_ORIGWIDTH}) {
    SCOPED_TRACE(PropertyTable[id].Name);
    const std::string before = GetProp("box", id).Text;
    EXPECT_EQ(SetProp("box", id, O::I(123)), "");
    EXPECT_EQ(GetProp("box", id).Text, id == PR_ORIGWIDTH ? "123" : before);
  }
  for (const TPropertyId id : {PR_APPEARX, PR_APPEARY}) {
    EXPECT_EQ(GetProp("box", id).Text, "0");
    EXPECT_EQ(SetProp("box", id, O::I(3)), "SetPropエラー");
  }

  // The handler name reads as text.
  box->Texts["OnPlaying"] = "*onplay";
  const TOutcome handler = GetProp("box", PR_ONPLAYING);
  EXPECT_EQ(int(handler.Kind), int(PT_STR));
  EXPECT_EQ(handler.Text, "*onplay");

  // The key flag: stored by flag, so an integer variable receives 0 or 1.
  box->Ints["HandleKey"] = 7;
  Var("k", PT_INT);
  EXPECT_EQ(Run(TExprWriter().Op(ocFunc, "k", {O::S("box"), O::I(PR_HANDLEKEY)}, 2)).Error, "");
  EXPECT_EQ(ParamMan->FindVariableItem("k")->Value->GetInt(), 1);
  EXPECT_EQ(SetProp("box", PR_HANDLEKEY, O::S("TRUE")), "");
  EXPECT_EQ(box->Ints["HandleKey"], 1);
  EXPECT_EQ(SetProp("box", PR_HANDLEKEY, O::I(0)), "");
  EXPECT_EQ(box->Ints["HandleKey"], 0);
  EXPECT_EQ(SetProp("box", PR_HANDLEKEY, O::F(0.5L)), "");
  EXPECT_EQ(box->Ints["HandleKey"], 1);  // a float flag is its being non-zero

  // Priority through the priority setter; the tag directly.
  EXPECT_EQ(SetProp("box", PR_PRIORITY, O::S("9")), "");
  EXPECT_EQ(box->GetPriority(), 9);
  EXPECT_EQ(SetProp("box", PR_TAG, O::I(42)), "");
  EXPECT_EQ(box->GetTag(), "42");
}

// Values convert by the value rules: a text into an integer reads as one or gives 0, floats
// truncate (with no undefined behaviour for any float), numbers become flags by being non-zero,
// and a property read into a variable of another kind takes that kind's form.
TEST_F(BuiltinsScene, Conversions) {
  auto* box = Make<TStoreAll>(QT_BOX, "box");
  struct TWrite {
    O Value;
    std::int32_t Left;
  };
  const TWrite writes[] = {
      {O::S("12"), 12},
      {O::S(" -12"), -12},
      {O::S("$1F"), 31},
      {O::S("abc"), 0},
      {O::S("2.9"), 0},  // not an integer's text
      {O::F(2.9L), 2},
      {O::F(-2.9L), -2},
      {O::F(1e30L), 0},
      {O::F(-1e30L), 0},
      {O::F(std::numeric_limits<long double>::infinity()), 0},
      {O::F(std::numeric_limits<long double>::quiet_NaN()), 0},
      {O::F(4294967297.0L), 1},  // the low 32 bits
      {O::B(true), 1},
  };
  for (const TWrite& w : writes) {
    SCOPED_TRACE(w.Value.Text + " " + std::to_string(static_cast<double>(w.Value.Float)));
    box->Ints["Left"] = 99;
    EXPECT_EQ(SetProp("box", PR_LEFT, w.Value), "");
    EXPECT_EQ(box->Ints["Left"], w.Left);
  }
  EXPECT_EQ(SetProp("box", PR_VISIBLE, O::I(5)), "");
  EXPECT_TRUE(box->Flags["Visible"]);
  EXPECT_EQ(SetProp("box", PR_VISIBLE, O::S("FALSE")), "");
  EXPECT_FALSE(box->Flags["Visible"]);
  EXPECT_EQ(SetProp("box", PR_PARAM1, O::S("2.5")), "");
  EXPECT_EQ(box->Params[0], 2.5L);
  EXPECT_EQ(SetProp("box", PR_PARAM2, O::I(-3)), "");
  EXPECT_EQ(box->Params[1], -3.0L);
  EXPECT_EQ(SetProp("box", PR_SOURCE, O::I(-3)), "");
  EXPECT_EQ(box->Texts["Source"], "-3");
  EXPECT_EQ(SetProp("box", PR_SOURCE, O::F(0.5L)), "");
  EXPECT_EQ(box->Texts["Source"], "0.5");

  // Reads into variables of every kind; the C library's %.15Lg gives the float's general form
  // where it has no exponent.
  const long double thirds[] = {1.0L / 3, 2.5L, -1234.5678L, 0.1L};
  for (const long double x : thirds) {
    box->Params[2] = x;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.15Lg", x);
    Var("s", PT_STR).SetStr("old");
    EXPECT_EQ(Run(TExprWriter().Op(ocFunc, "s", {O::S("box"), O::I(PR_PARAM3)}, 2)).Error, "");
    EXPECT_EQ(ParamMan->FindVariableItem("s")->Value->GetStr(), expected);
    ParamMan->DeleteVariable("s");
  }
  struct TRead {
    TPropertyId Id;
    std::uint8_t VarKind;
    std::string Text;
  };
  box->Ints["Top"] = 12;
  box->Flags["Paused"] = true;
  box->Texts["Cursor"] = "7";
  box->Params[0] = 2.75L;
  const TRead reads[] = {
      {PR_TOP, PT_STR, "12"},   {PR_TOP, PT_FLOAT, "12"},    {PR_TOP, PT_BOOL, "TRUE"},
      {PR_PAUSED, PT_INT, "1"}, {PR_PAUSED, PT_STR, "TRUE"}, {PR_CURSOR, PT_INT, "7"},
      {PR_PARAM1, PT_INT, "2"}, {PR_PARAM1, PT_STR, "2.75"},
  };
  for (const TRead& r : reads) {
    SCOPED_TRACE(std::string(PropertyTable[r.Id].Name) + " into kind " + std::to_string(r.VarKind));
    Var("r", r.VarKind);
    EXPECT_EQ(Run(TExprWriter().Op(ocFunc, "r", {O::S("box"), O::I(r.Id)}, 2)).Error, "");
    EXPECT_EQ(int(ParamMan->FindVariableItem("r")->Value->GetKind()), int(r.VarKind));
    EXPECT_EQ(ParamMan->FindVariableItem("r")->Value->GetStr(), r.Text);
    ParamMan->DeleteVariable("r");
  }
}

// The text of a message window: the source mode goes to 0 before the text is set.
TEST_F(BuiltinsScene, TextOfAMessageWindow) {
  auto* window = Make<TTestMessageWindow>(QT_MES, "mes");
  EXPECT_EQ(SetProp("mes", PR_TEXT, O::S("hello")), "");
  EXPECT_EQ(window->Log, (std::vector<std::string>{"mode 0", "text hello"}));
  EXPECT_EQ(GetProp("mes", PR_TEXT).Text, "hello");
  EXPECT_EQ(window->Log.size(), 2u);  // reading sets nothing
  // Other properties leave the source mode alone.
  window->SourceMode = 1;
  EXPECT_EQ(SetProp("mes", PR_NAME, O::S("mes2")), "");
  EXPECT_EQ(window->SourceMode, 1);
  auto* box = Make<TStoreAll>(QT_BOX, "box");
  EXPECT_EQ(SetProp("box", PR_TEXT, O::S("plain")), "");
  EXPECT_EQ(box->Texts["Text"], "plain");
}

// The scene functions' rows and their documented edge cases, as one table over one scene.
TEST_F(BuiltinsScene, FunctionRows) {
  TOrviBase* back = Scene->GetBackLayer();
  auto* box = Make<TStoreAll>(QT_BOX, "box");
  auto* menu = Make<TTestPrevMenu>(QT_PREVMENU, "pm");
  menu->Items = {"start", "load", "end"};
  auto* list = Make<TTestItemControl>(QT_MENU, "lb");
  list->Text = "　Ａpple\r\nbanana\ncherry\r\rDate　 ";
  list->SetLeft(10);
  list->SetTop(20);
  box->Texts["Text"] = "x\r\n";
  auto* edit = Make<TTestEdit>(QT_EDIT, "edit");
  Make<TTimerLike>(QT_TIMER, "timer");
  auto* cabinet = Make<TOrviControl>(QT_CABINET, "cab");
  Make<TStoreAll>(QT_BOX, "incab", cabinet);
  Make<TStoreAll>(QT_BOX, "onBack", back);
  Make<TStoreAll>(QT_BOX, "doomed");
  Var("itemname", PT_STR).SetStr("load");

  struct TCase {
    const char* function;
    std::vector<O> args;
    std::uint8_t kind;
    std::string text;
    std::string asked = "";  // the item operation the item control or menu last logged
  };
  const TCase cases[] = {
      // Exists takes "" as no name; GetProp with "" reads the active layer.
      {"Exists", {O::S("")}, PT_BOOL, "FALSE"},
      {"Exists", {O::S("box")}, PT_BOOL, "TRUE"},
      {"Exists", {O::S("\001BASE1")}, PT_BOOL, "TRUE"},
      {"Exists", {O::S("\001")}, PT_BOOL, "TRUE"},
      {"Exists", {O::S("timer")}, PT_BOOL, "TRUE"},
      {"Exists", {O::S("none")}, PT_BOOL, "FALSE"},
      {"GetProp", {O::S(""), O::I(PR_NAME)}, PT_STR, "\001BASE0"},
      {"GetProp", {O::S("\001"), O::I(PR_NAME)}, PT_STR, "\001BASE1"},
      // The item rule: a preview menu reads a text as an index or an item's name.
      {"GetEnabled", {O::S("pm"), O::S("2")}, PT_BOOL, "FALSE", "enabled 2"},
      {"GetEnabled", {O::S("pm"), O::S(" $1")}, PT_BOOL, "FALSE", "enabled 1"},
      {"GetEnabled", {O::S("pm"), O::S("load")}, PT_BOOL, "FALSE", "enabled 1"},
      {"GetEnabled", {O::S("pm"), O::V("itemname")}, PT_BOOL, "FALSE", "enabled 1"},
      {"GetEnabled", {O::S("pm"), O::S("nothing")}, PT_BOOL, "FALSE", "enabled -1"},
      {"GetEnabled", {O::S("pm"), O::I(2)}, PT_BOOL, "FALSE", "enabled 2"},
      {"GetEnabled", {O::S("pm"), O::F(2.9L)}, PT_BOOL, "FALSE", "enabled 2"},
      {"GetVisible", {O::S("pm"), O::S("end")}, PT_BOOL, "FALSE", "visible 2"},
      {"GetSelected", {O::S("pm"), O::S("start")}, PT_BOOL, "FALSE", "selected 0"},
      {"GetGroupIndex", {O::S("pm"), O::S("end")}, PT_INT, "20", "group 2"},
      {"SetEnabled", {O::S("pm"), O::S("end"), O::B(true)}, PT_INT, "0", "set enabled 2 1"},
      {"SetVisible", {O::S("pm"), O::S("x"), O::B(false)}, PT_BOOL, "FALSE", "set visible -1 0"},
      {"SetSelected", {O::S("pm"), O::S("load"), O::I(1)}, PT_BOOL, "FALSE", "set selected 1 1"},
      {"GetSelected", {O::S("pm"), O::S("load")}, PT_BOOL, "TRUE", "selected 1"},
      // Other kinds read the text as an integer, 0 for a non-number; so do the check functions.
      {"GetEnabled", {O::S("lb"), O::S("load")}, PT_BOOL, "FALSE", "enabled 0"},
      {"GetEnabled", {O::S("lb"), O::S("3")}, PT_BOOL, "FALSE", "enabled 3"},
      {"SetCheck", {O::S("lb"), O::I(4), O::B(true)}, PT_INT, "0", "set check 4 1"},
      {"GetCheck", {O::S("lb"), O::I(4)}, PT_BOOL, "TRUE", "check 4"},
      {"GetCheck", {O::S("pm"), O::S("load")}, PT_BOOL, "FALSE", "check 0"},
      {"GetItem", {O::S("lb"), O::I(3)}, PT_STR, "item3", "text 3"},
      {"GetItem", {O::S("none"), O::I(3)}, PT_STR, ""},
      {"GetItem", {O::S("timer"), O::I(3)}, PT_STR, ""},  // no control
      // The trimmed text's lines (CR LF, LF, CR) under the case fold, full-width letters too.
      {"IndexOfMenu", {O::S("lb"), O::S("ａPPLE")}, PT_INT, "0"},
      {"IndexOfMenu", {O::S("lb"), O::S("BANANA")}, PT_INT, "1"},
      {"IndexOfMenu", {O::S("lb"), O::S("Cherry")}, PT_INT, "2"},
      {"IndexOfMenu", {O::S("lb"), O::S("date")}, PT_INT, "4"},
      {"IndexOfMenu", {O::S("lb"), O::S("")}, PT_INT, "3"},  // the empty line between breaks
      {"IndexOfMenu", {O::S("lb"), O::S("Ａpple ")}, PT_INT, "-1"},
      {"IndexOfMenu", {O::S("none"), O::S("apple")}, PT_INT, "-1"},
      {"IndexOfMenu", {O::S("box"), O::S("X")}, PT_INT, "0"},
      {"IndexOfMenu", {O::S("box"), O::S("")}, PT_INT, "-1"},  // a break at the end ends a line
      {"IndexOfMenu", {O::S("pm"), O::S("")}, PT_INT, "-1"},   // an empty text has no lines
      // Coordinates: the object's conversion, the coordinate itself without an object.
      {"ToScreenX", {O::S("lb"), O::I(5)}, PT_INT, "15"},
      {"ToScreenY", {O::S("lb"), O::I(5)}, PT_INT, "25"},
      {"ToClientX", {O::S("lb"), O::I(5)}, PT_INT, "-5"},
      {"ToClientY", {O::S("lb"), O::I(5)}, PT_INT, "-15"},
      {"ToScreenX", {O::S("none"), O::I(17)}, PT_INT, "17"},
      {"ToScreenY", {O::S("none"), O::I(-4)}, PT_INT, "-4"},
      {"ToClientX", {O::S("none"), O::I(2147483647)}, PT_INT, "2147483647"},
      {"ToClientY", {O::S("none"), O::I(8)}, PT_INT, "8"},
      // Layers and cabinets.
      {"InPrimary", {O::S("box")}, PT_BOOL, "TRUE"},
      {"InPrimary", {O::S("")}, PT_BOOL, "FALSE"},
      {"InPrimary", {O::S("\001BASE0")}, PT_BOOL, "TRUE"},
      {"InPrimary", {O::S("incab")}, PT_BOOL, "FALSE"},
      {"InPrimary", {O::S("onBack")}, PT_BOOL, "FALSE"},
      {"InPrimary", {O::S("timer")}, PT_BOOL, "FALSE"},
      {"InCabinet", {O::S("incab")}, PT_BOOL, "TRUE"},
      {"InCabinet", {O::S("box")}, PT_BOOL, "FALSE"},
      {"InCabinet", {O::S("")}, PT_BOOL, "FALSE"},
      // The input method opens only on an edit control.
      {"SetImeOpened", {O::S("box"), O::B(true)}, PT_BOOL, "FALSE"},
      {"SetImeOpened", {O::S("box"), O::B(false)}, PT_BOOL, "TRUE"},
      {"SetImeOpened", {O::S("edit"), O::B(true)}, PT_BOOL, "TRUE"},
      {"GetImeOpened", {O::S("edit")}, PT_BOOL, "TRUE"},
      {"GetImeOpened", {O::S("box")}, PT_BOOL, "FALSE"},
      {"SetImeOpened", {O::S("none"), O::B(false)}, PT_BOOL, "FALSE"},
      {"GetImeOpened", {O::S("none")}, PT_BOOL, "FALSE"},
      // Layers and non-controls are never deleted.
      {"DeleteObject", {O::S("")}, PT_BOOL, "FALSE"},
      {"DeleteObject", {O::S("\001BASE1")}, PT_BOOL, "FALSE"},
      {"DeleteObject", {O::S("\001")}, PT_BOOL, "FALSE"},
      {"DeleteObject", {O::S("timer")}, PT_BOOL, "FALSE"},
      {"DeleteObject", {O::S("none")}, PT_BOOL, "FALSE"},
      {"DeleteObject", {O::S("doomed")}, PT_BOOL, "TRUE"},
      {"Exists", {O::S("doomed")}, PT_BOOL, "FALSE"},
      // Nothing found: the functions that write no result leave their fresh temporary at its
      // kind's zero.
      {"GetProp", {O::S("none"), O::I(PR_LEFT)}, PT_INT, "0"},
      {"GetProp", {O::S("none"), O::I(PR_NAME)}, PT_STR, ""},
      {"GetProp", {O::S("none"), O::I(PR_VISIBLE)}, PT_BOOL, "FALSE"},
      {"GetProp", {O::S("none"), O::I(PR_PARAM1)}, PT_FLOAT, "0"},
      {"SetProp", {O::S("none"), O::I(PR_LEFT), O::I(3)}, PT_STR, ""},
      {"SetProp", {O::S("box"), O::I(PR_WIDTH), O::I(3)}, PT_STR, ""},
      {"GetCheck", {O::S("none"), O::I(1)}, PT_BOOL, "FALSE"},
      {"SetCheck", {O::S("none"), O::I(1), O::B(true)}, PT_INT, "0"},
      {"GetEnabled", {O::S("none"), O::I(1)}, PT_BOOL, "FALSE"},
      {"SetEnabled", {O::S("none"), O::I(1), O::B(true)}, PT_INT, "0"},
      {"GetVisible", {O::S("none"), O::I(1)}, PT_BOOL, "FALSE"},
      {"SetVisible", {O::S("none"), O::I(1), O::B(true)}, PT_BOOL, "FALSE"},
      {"GetSelected", {O::S("none"), O::I(1)}, PT_BOOL, "FALSE"},
      {"SetSelected", {O::S("none"), O::I(1), O::B(true)}, PT_BOOL, "FALSE"},
      {"GetGroupIndex", {O::S("none"), O::I(1)}, PT_INT, "0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.function) + "(" + (c.args[0].Text) + ", ...) " + c.text);
    menu->Log.clear();
    list->Log.clear();
    const TOutcome got = Call(c.function, c.args);
    EXPECT_EQ(got.Error, "");
    EXPECT_EQ(int(got.Kind), int(c.kind));
    EXPECT_EQ(got.Text, c.text);
    std::vector<std::string> asked = menu->Log;
    asked.insert(asked.end(), list->Log.begin(), list->Log.end());
    if (c.asked.empty()) {
      EXPECT_TRUE(asked.empty());
    } else {
      EXPECT_EQ(asked, std::vector<std::string>{c.asked});
    }
  }
  EXPECT_TRUE(edit->ImeOpened);
  EXPECT_EQ(Scene->GetDeleteCount(), 1);
  EXPECT_TRUE(menu->Enabled[2]);
}

// ListCompo: the names by type, parent and depth, written into its array argument; an empty
// listing leaves one empty element.
TEST_F(BuiltinsScene, ListCompo) {
  auto* a = Make<TStoreAll>(QT_BOX, "a");
  Make<TStoreAll>(QT_BOX, "a1", a);
  auto* a2 = Make<TTestItemControl>(QT_MENU, "a2", a);
  Make<TStoreAll>(QT_BOX, "a21", a2);
  Make<TTestEdit>(QT_EDIT, "e");
  Make<TStoreAll>(QT_BOX, "b", Scene->GetBackLayer());
  Make<TTimerLike>(QT_TIMER, "t");
  struct TCase {
    std::vector<O> args;  // after the array
    std::vector<std::string> names;
  };
  const std::vector<std::string> every = {"a", "a1", "a2", "a21", "e", "b", "t"};
  const TCase cases[] = {
      {{}, every},
      {{O::I(0)}, every},
      {{O::I(300)}, every},  // 300's low 8 bits are 44: above the last type, so every type
      {{O::I(28)}, every},
      {{O::I(QT_BOX)}, {"a", "a1", "a21", "b"}},
      {{O::I(QT_BOX + 256)}, {"a", "a1", "a21", "b"}},
      {{O::I(QT_EDIT), O::S("ALL")}, {"e"}},
      {{O::I(0), O::S("all")}, {""}},  // no object is named "all"
      {{O::I(0), O::S("missing")}, {""}},
      {{O::I(0), O::S("")}, {"a", "e"}},  // the active layer's own children
      {{O::I(0), O::S("\001")}, {"b"}},
      {{O::I(0), O::S("a")}, {"a1", "a2"}},
      {{O::I(0), O::S("a"), O::B(true)}, {"a1", "a2", "a21"}},
      {{O::I(0), O::S(""), O::B(true)}, {"a", "a1", "a2", "a21", "e"}},
      // The type filter also keeps the listing from descending through other types.
      {{O::I(QT_BOX), O::S("a"), O::B(true)}, {"a1"}},
      {{O::I(QT_TIMER), O::S("")}, {""}},
      {{O::I(0), O::S("ALL"), O::B(true)}, every},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.names));
    TCustomParam& list = Var("list", PT_STR);
    list.SetDims({3, 2});
    list.FillStr("old");
    std::vector<O> args = {O::V("list")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TOutcome got = Call("ListCompo", args);
    EXPECT_EQ(got.Error, "");
    EXPECT_EQ(int(got.Kind), int(PT_INT));
    const bool none = c.names == std::vector<std::string>{""};
    EXPECT_EQ(got.Text, std::to_string(none ? 0 : c.names.size()));
    TCustomParam& after = *ParamMan->FindVariableItem("list")->Value;
    EXPECT_EQ(after.GetDimCount(), 1);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < after.GetCount(); ++i) names.push_back(after.GetStrAt(i));
    EXPECT_EQ(names, c.names);
    ParamMan->DeleteVariable("list");
  }
  // A reference to one element of an array: an empty listing still leaves one plain element,
  // whatever element the reference was bound to.
  {
    TCustomParam& list = Var("list", PT_STR);
    list.SetDims({2, 3});
    TParamVar element;
    element.VariableName = "list";
    element.ElementIndex = 4;
    element.BindReference();
    TParamInt type;
    type.SetInt(QT_TIMER);
    TParamStr parent;
    parent.SetStr("missing");
    TParamCollectionItem target;
    const std::vector<TCustomParam*> args = {&element, &type, &parent};
    TSysFuncMan man;
    EXPECT_EQ(ErrorOf([&] { man.Execute(target, 32, args); }), "");
    EXPECT_EQ(target.Value->GetInt(), 0);
    element.Unbind();
    TCustomParam& after = *ParamMan->FindVariableItem("list")->Value;
    EXPECT_EQ(after.GetDimCount(), 1);
    EXPECT_EQ(after.GetCount(), 1);
    EXPECT_EQ(after.GetStr(), "");
    ParamMan->DeleteVariable("list");
  }
  // A literal array argument takes the names into a scratch copy: only the count remains.
  EXPECT_EQ(Call("ListCompo", {O::S("x"), O::I(QT_EDIT)}).Text, "1");
  // An integer array takes the names as integers, as its kind converts them.
  Var("ints", PT_INT);
  EXPECT_EQ(Call("ListCompo", {O::V("ints"), O::I(QT_TIMER)}).Text, "1");
  EXPECT_EQ(ParamMan->FindVariableItem("ints")->Value->GetCount(), 1);
}

// CreateObject: the factory's kind of the low 8 bits, named, on the named control or the active
// layer.
TEST_F(BuiltinsScene, CreateObject) {
  auto* holder = Make<TStoreAll>(QT_BOX, "holder");
  Make<TTimerLike>(QT_TIMER, "timer");
  struct TCase {
    std::vector<O> args;
    std::string result;
    std::int32_t type = 0;          // of the object made
    TOrviObject* parent = nullptr;  // the object's parent, when one was made
  };
  TOrviBase* active = Scene->GetActiveLayer();
  TOrviBase* back = Scene->GetBackLayer();
  const TCase cases[] = {
      {{O::I(QT_MAP), O::S("n0")}, "FALSE"},
      {{O::I(0), O::S("n0")}, "FALSE"},
      {{O::I(1), O::S("n0")}, "FALSE"},
      {{O::I(28), O::S("n0")}, "FALSE"},
      {{O::I(300), O::S("n0")}, "FALSE"},  // 44
      {{O::I(0x82), O::S("n1")}, "TRUE", QT_BOX, active},
      {{O::I(0x102), O::S("n2")}, "TRUE", QT_BOX, active},
      {{O::I(QT_BOX), O::S("n3"), O::S("missing")}, "TRUE", QT_BOX, active},
      {{O::I(QT_BOX), O::S("n4"), O::S("holder")}, "TRUE", QT_BOX, holder},
      {{O::I(QT_BOX), O::S("n5"), O::S("\001")}, "TRUE", QT_BOX, back},
      {{O::I(QT_BOX), O::S("n6"), O::S("\001BASE1")}, "TRUE", QT_BOX, back},
      {{O::I(QT_BOX), O::S("n7"), O::S("timer")}, "TRUE", QT_BOX, active},  // not a control
      {{O::I(QT_EDIT), O::S("n8"), O::S("")}, "TRUE", QT_EDIT, active},
      {{O::I(QT_TIMER), O::S("n9"), O::S("holder")}, "TRUE", QT_TIMER, nullptr},
      {{O::I(QT_CABINET), O::S("n10")}, "TRUE", QT_CABINET, active},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.args[1].Text);
    const std::int32_t before = Scene->GetObjectCount();
    const TOutcome got = Call("CreateObject", c.args);
    EXPECT_EQ(got.Error, "");
    EXPECT_EQ(int(got.Kind), int(PT_BOOL));
    EXPECT_EQ(got.Text, c.result);
    TOrviObject* made = Scene->FindObject(c.args[1].Text);
    if (c.result == "FALSE") {
      EXPECT_EQ(Scene->GetObjectCount(), before);
      EXPECT_EQ(made, nullptr);
      continue;
    }
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetCompoType(), c.type);
    EXPECT_EQ(made->GetParent(), c.parent);
  }
  // A name already borne releases its bearer, as any renaming does.
  EXPECT_EQ(Call("CreateObject", {O::I(QT_EDIT), O::S("holder")}).Text, "TRUE");
  EXPECT_EQ(Scene->FindObject("holder")->GetCompoType(), QT_EDIT);
  // A kind whose maker is not installed raises the factory's error: the expression ends there.
  const TOutcome unbuilt = Run(TExprWriter()
                                   .Op(ocFunc, "____0", {O::I(QT_HTTP), O::S("h")}, 161)
                                   .Op(ocTo, "ran", {O::I(1)}));
  EXPECT_NE(unbuilt.Error, "");
  EXPECT_EQ(unbuilt.Error.find("QT_HTTP") != std::string::npos, true) << unbuilt.Error;
  EXPECT_EQ(Scene->FindObject("h"), nullptr);
  EXPECT_EQ(ParamMan->FindVariableItem("ran"), nullptr);
}

// Without a scene root every function answers "not found".
TEST_F(BuiltinsScene, NoScene) {
  Bases = nullptr;
  EXPECT_EQ(Call("Exists", {O::S("")}).Text, "FALSE");
  EXPECT_EQ(Call("GetProp", {O::S(""), O::I(PR_LEFT)}).Text, "0");
  EXPECT_EQ(Call("ToScreenX", {O::S(""), O::I(9)}).Text, "9");
  EXPECT_EQ(Call("CreateObject", {O::I(QT_BOX), O::S("x")}).Text, "FALSE");
  EXPECT_EQ(Call("ListCompo", {O::S("x")}).Text, "0");
  EXPECT_EQ(Call("InPrimary", {O::S("\001BASE0")}).Text, "FALSE");
  EXPECT_EQ(Call("IndexOfMenu", {O::S(""), O::S("")}).Text, "-1");
  Bases = Scene.get();
}

// A layer's size written by a script resizes its surface only within the bounds of a screen: a
// width of 16 Mi would otherwise take gigabytes for one layer.
TEST_F(BuiltinsScene, LayerSizeStaysBounded) {
  TOrviBase* layer = Scene->GetActiveLayer();
  struct TCase {
    std::int32_t Width, Height;
    std::int32_t SurfaceWidth, SurfaceHeight;
  };
  const TCase cases[] = {
      {800, 600, 800, 600},   {16777215, 600, 800, 600}, {8192, 600, 8192, 600},
      {8193, 600, 8192, 600}, {4096, 4096, 4096, 4096},  {4096, 4097, 4096, 4096},
      {320, 200, 320, 200},   {-5, 200, 320, 200},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
    EXPECT_EQ(SetProp("", PR_WIDTH, O::I(c.Width)), "");
    EXPECT_EQ(SetProp("", PR_HEIGHT, O::I(c.Height)), "");
    EXPECT_EQ(GetProp("", PR_WIDTH).Text, std::to_string(c.Width));  // the property keeps it
    EXPECT_EQ(layer->GetLayerSurface()->GetWidth(), c.SurfaceWidth);
    EXPECT_EQ(layer->GetLayerSurface()->GetHeight(), c.SurfaceHeight);
  }
}

}  // namespace
