// The object-creating commands over a real scene root installed as Bases, whose factory makes
// recording kinds for the type ids: the order and values of the property writes, the defaults,
// the parent, the expression copies of ImgNew and ParticleNew, the play modes of Movie, Sound and
// Menu, and what an error leaves.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "host/hostglobals.h"
#include "recording_kind.h"
#include "scene/particle_link.h"
#include "scene/qitemex/customimage.h"
#include "scene/qitemex/images.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/scenekinds.h"
#include "script/pages/command_classes.h"
#include "script/pages/page.h"
#include "script/params/parser.h"
#include "script/params/property_table.h"
#include "script/params/vartable.h"
#include "support/script_world.h"

namespace {

using namespace orvi;
using orvi::test::TRecordingKind;
using orvi::test::TScriptWorld;
using orvi::test::TScriptWriter;
using Texts = std::vector<std::string>;
using Props = std::map<int, std::string>;

// The apply order as the command family fixes it, transcribed here apart from the scene's table.
const char* const kApplyOrder =
    "NAME PARENT SOURCE FLOATZOOMX ZOOMX FLOATZOOMY ZOOMY POSZOOMED WIDTH HEIGHT LEFT TOP COLOR "
    "BARSIZE BORDERWIDTH BORDERCOLOR ALPHA PRIORITY OFFSETX OFFSETY PLUSX PLUSY FONTNAME "
    "FONTHEIGHT FONTSTYLE LINESPACE FONTCOLOR FONTLINKCOLOR FONTBORDERCOLOR FONTHOVERCOLOR "
    "FONTHOVERSTYLE HOVERCOLOR FONTHOVERBORDER FONTHOVERBORDERCOLOR FONTHOVERSHADOW "
    "FONTHOVERSHADOWCOLOR ANTIALIAS DELAY FONTCHANGEABLED PAUSED VOLUME REPEAT REPEATPOS BALANCE "
    "FLOATANGLE ANGLE ONPLAYING ONNOTIFY ONMOUSEMOVE ONMOUSEOUT ONLBTNDOWN ONLBTNUP ONRBTNDOWN "
    "ONRBTNUP ONWHEELDOWN ONWHEELUP BRIGHTNESS ONPLAYEND INDEX COUNT ONLINK VISIBLE COLCOUNT "
    "ROWCOUNT TEXT MARGINX MARGINY HALIGN BORDERSOURCETL BORDERSOURCETC BORDERSOURCETR "
    "BORDERSOURCECL BORDERSOURCECC BORDERSOURCECR BORDERSOURCEBL BORDERSOURCEBC BORDERSOURCEBR "
    "BORDERHALIGNT BORDERHALIGNC BORDERHALIGNB BORDERVALIGNL BORDERVALIGNC BORDERVALIGNR "
    "SCROLLSOURCE CHECKSOURCE AUTOSCRAP ONSELECT RCLICKSCRAP ONOPENING ONOPENED ONCLOSING "
    "ONCLOSED CARETX CARETY CARETHEIGHT IGNOREMOUSE TEXTPAUSED TEXTDELAY HOVERSOURCE "
    "PRESSEDSOURCE GROUPINDEX ALLOWALLUP SELECTED CAPTUREMASK CAPMASKLEVEL POWER ORIGWIDTH "
    "ORIGHEIGHT APPEARX APPEARY PARTMOTION PARAM1 PARAM2 TOPINDEX READONLY IMEMODE CURSOR "
    "ONPLAYSTART PARAM3 ONMOUSEIN ONMAPIN ONMAPOUT MAPSOURCE AMP WAVELEN SCROLLX SCROLLY FLIPH "
    "FLIPV ONIDLE DISTANCEX DISTANCEY CLIPLEFT CLIPTOP CLIPWIDTH CLIPHEIGHT DURATION THUMBSOURCE "
    "BUTTONSOURCE MIN MAX VALUE ORIENTATION SMALLCHANGE LARGECHANGE MAPTEXT GLYPHWIDTH "
    "GLYPHHEIGHT CLICKEDSOURCE ANIPAUSED ONHOLD ONRELEASE REVERSE PLAYING REWINDONLOAD COMPOTYPE "
    "FONTSHADOWCOLOR FONTBORDER FONTSHADOW ONKEYDOWN ONKEYUP ONKEYREPEAT HANDLEKEY ONFOCUSIN "
    "ONFOCUSOUT OVERLAY TAG CAPTURELINK MUTEONLOAD BLURSPAN BLURDELAY";

// Read by the command but never applied at creation.
const std::set<std::string> kNotApplied = {"CARETX",    "CARETY",  "CARETHEIGHT",
                                           "APPEARX",   "APPEARY", "PLAYING",
                                           "COMPOTYPE", "PLUSX",   "PLUSY"};

// The values used when an expression leaves none, other than 0, false and the empty text.
const std::map<std::string, std::string> kDefaults = {
    {"COLOR", "-1"},     {"BORDERCOLOR", "-1"},    {"HOVERCOLOR", "-1"},
    {"ALPHA", "255"},    {"FONTHEIGHT", "16"},     {"VOLUME", "1000"},
    {"COLCOUNT", "1"},   {"ROWCOUNT", "1"},        {"AMP", "1"},
    {"WAVELEN", "100"},  {"SMALLCHANGE", "1"},     {"LARGECHANGE", "1"},
    {"GLYPHWIDTH", "1"}, {"GLYPHHEIGHT", "1"},     {"TEXTDELAY", "256"},
    {"IMEMODE", "3"},    {"CAPMASKLEVEL", "128"},  {"VISIBLE", "1"},
    {"OVERLAY", "1"},    {"FONTCHANGEABLED", "1"}, {"FLOATZOOMX", "1"},
    {"FLOATZOOMY", "1"},
};

Texts ApplyOrder() {
  std::istringstream in(kApplyOrder);
  Texts order;
  for (std::string name; in >> name;) order.push_back(name);
  return order;
}

int IdOf(const std::string& name) {
  for (int id = 0; id < kPropertyCount; ++id) {
    if (std::string(PropertyTable[id].Name) == "PR_" + name) return id;
  }
  ADD_FAILURE() << name;
  return 0;
}

// A recording picture kind: the size the picture had when LEFT was written.
class TRecordingPicture : public TOrviCustomImage {
 public:
  std::int32_t GetCompoType() const override { return QT_MAPIMG; }
  void SetLeft(std::int32_t value) override {
    SizeAtLeft = {GetWidth(), GetHeight()};
    TOrviCustomImage::SetLeft(value);
  }
  std::pair<std::int32_t, std::int32_t> SizeAtLeft{-1, -1};
};

class TRecordingEmitter : public TRecordingKind, public TParticleEmitterLink {
 public:
  TOrviParser& AppearXExpression() override { return X; }
  TOrviParser& AppearYExpression() override { return Y; }
  TOrviParser& DelayExpression() override { return Delay; }
  TOrviParser X, Y, Delay;
};

// A kind whose source setter raises, as a missing picture does.
class TFailingKind : public TRecordingKind {
 public:
  void SetSource(const std::string& value) override {
    throw EOrviError(value + ":ファイルがありません");
  }
};

class Creators : public testing::Test {
 public:
  void SetUp() override {
    World = std::make_unique<TScriptWorld>(false);
    RegisterSceneKinds();
    for (const std::int32_t type : {QT_BOX, QT_TIMER, QT_VIDEO, QT_SOUND, QT_MENU, QT_CINEMA})
      Install(type,
              [this, type](TOrviBaseList& s) { return Keep(NewObject<TRecordingKind>(s), type); });
    Install(QT_PARTICLE, [this](TOrviBaseList& s) {
      return Keep(NewObject<TRecordingEmitter>(s), QT_PARTICLE);
    });
    Install(QT_FIRE,
            [this](TOrviBaseList& s) { return Keep(NewObject<TFailingKind>(s), QT_FIRE); });
    Install(QT_MAPIMG, [this](TOrviBaseList& s) {
      auto* p = NewObject<TRecordingPicture>(s);
      p->SetRelayoutPending(PicturePending);
      Pictures.push_back(p);
      return p;
    });
    const TKindMaker images = KindMaker(QT_IMAGES);
    Install(QT_IMAGES, [this, images](TOrviBaseList& s) {
      TOrviObject* o = images(s);
      Images.push_back(dynamic_cast<TOrviImages*>(o));
      return o;
    });
    // The message window kind stays empty here, so the kinds these tests make are the only ones.
    Install(QT_MES, TKindMaker());
    Scene = std::make_unique<TOrviBaseList>();
    Scene->SetWidth(640);
    Scene->SetHeight(480);
    Bases = Scene.get();
    ParamMan->AddNamedVariable(PT_INT, "done");
    ParamMan->AddNamedVariable(PT_INT, "n");
  }
  void TearDown() override {
    World->Calls.reset();
    Bases = nullptr;
    Scene.reset();
    World.reset();
    for (auto& [type, maker] : m_saved) RegisterKind(type, maker);
    m_saved.clear();
    Made.clear();
    Pictures.clear();
    Images.clear();
    StopFlag = 0;
    FatalFlag = 0;
  }

  // Runs a page of the commands given, then "done = 1", for one frame.
  void Run(const std::function<void(TScriptWriter&)>& commands) {
    const std::string name = "p" + std::to_string(m_runs++) + ".qsb";
    TScriptWriter page(name);
    commands(page);
    page.Calc("done = 1");
    World->Write(page);
    World->Calls->StartPage(name);
    World->Frames(1);
  }
  void RunOne(std::uint8_t opcode, const Props& props) {
    Run([&](TScriptWriter& p) { p.Creator(opcode, props); });
  }
  TRecordingKind& Last() {
    EXPECT_FALSE(Made.empty());
    return *Made.back();
  }
  std::string LayerName() const { return Scene->GetActiveLayer()->GetName(); }

  std::unique_ptr<TScriptWorld> World;
  std::unique_ptr<TOrviBaseList> Scene;
  std::vector<TRecordingKind*> Made;
  std::vector<TRecordingPicture*> Pictures;
  std::vector<TOrviImages*> Images;
  bool PicturePending = false;

 private:
  void Install(std::int32_t type, TKindMaker maker) {
    m_saved.emplace_back(type, RegisterKind(type, std::move(maker)));
  }
  TOrviObject* Keep(TRecordingKind* object, std::int32_t type) {
    object->TypeId = type;
    object->StartRecording();
    Made.push_back(object);
    return object;
  }
  std::vector<std::pair<std::int32_t, TKindMaker>> m_saved;
  int m_runs = 0;
};

TEST_F(Creators, EveryCreatorHasItsBehaviour) {
  TPage page;
  for (const std::uint8_t opcode :
       {8, 9, 10, 11, 12, 23, 24, 25, 30, 36, 37, 42, 43, 44, 48, 49, 50, 51, 52, 53, 54, 56}) {
    SCOPED_TRACE(static_cast<int>(opcode));
    EXPECT_TRUE(CreateCommand(page.Commands, opcode)->HasBehaviour());
  }
}

TEST_F(Creators, EveryIdIsWrittenInTheApplyOrderWithItsValue) {
  // A distinct value for every id by its type; HANDLEKEY 2 is stored as the flag 1 and the font
  // styles keep bits 0..3 only.
  Props props;
  std::map<std::string, std::string> expected;
  for (int id = 0; id < kPropertyCount; ++id) {
    const std::string name = std::string(PropertyTable[id].Name).substr(3);
    switch (PropertyTable[id].Type) {
      case PT_STR:
        props[id] = "\"s" + std::to_string(id) + "\"";
        expected[name] = "s" + std::to_string(id);
        break;
      case PT_FLOAT:
        props[id] = std::to_string(id) + ".5";
        expected[name] = std::to_string(id) + ".5";
        break;
      case PT_BOOL:
        props[id] = id % 2 ? "TRUE" : "FALSE";
        expected[name] = id % 2 ? "1" : "0";
        break;
      default:
        props[id] = std::to_string(id + 1);
        expected[name] = std::to_string(id + 1);
    }
  }
  props[PR_PARENT] = "\"\"";
  expected["PARENT"] = LayerName();
  props[PR_HANDLEKEY] = "2";
  expected["HANDLEKEY"] = "1";
  props[PR_FONTSTYLE] = "18";  // 0x12
  expected["FONTSTYLE"] = "2";
  props[PR_FONTHOVERSTYLE] = "31";
  expected["FONTHOVERSTYLE"] = "15";
  RunOne(8, props);

  Texts want;
  for (const std::string& name : ApplyOrder()) {
    if (kNotApplied.count(name) == 0) want.push_back(name + "=" + expected[name]);
  }
  EXPECT_EQ(Last().Writes, want);
  EXPECT_EQ(Last().GetZoomX(), PR_ZOOMX + 1);  // the integer zoom comes after the float one
  EXPECT_EQ(Last().GetHandleKey(), 1);
  EXPECT_EQ(Last().GetTag(), "s151");
  EXPECT_EQ(Last().GetPriority(), PR_PRIORITY + 1);
  ASSERT_FALSE(Last().InvalidatedAt.empty());
  EXPECT_EQ(Last().InvalidatedAt.back(), want.size());
  EXPECT_EQ(World->Int("done"), 1);
  EXPECT_FALSE(StopFlag);
}

TEST_F(Creators, ExpressionsWithoutAResultWriteTheDefaults) {
  Props props;
  for (int id = 0; id < kPropertyCount; ++id) props[id] = "";
  RunOne(8, props);
  Texts want;
  for (const std::string& name : ApplyOrder()) {
    // No automatic name is replaced, and the zooms and angle have no default. The tag and the
    // priority keep their values (the empty text, 0), so the recording sees no change.
    if (kNotApplied.count(name) || name == "NAME" || name == "ZOOMX" || name == "ZOOMY" ||
        name == "ANGLE" || name == "TAG" || name == "PRIORITY")
      continue;
    std::string value;
    if (name == "PARENT") {
      value = LayerName();
    } else if (const auto d = kDefaults.find(name); d != kDefaults.end()) {
      value = d->second;
    } else {
      value = PropertyTable[IdOf(name)].Type == PT_STR ? "" : "0";
    }
    want.push_back(name + "=" + value);
  }
  EXPECT_EQ(Last().Writes, want);
}

TEST_F(Creators, AnAssignmentLeavesTheZoomButNotTheColour) {
  RunOne(8, {{PR_ZOOMX, "n = 5"}, {PR_COLOR, "n = 6"}});
  EXPECT_EQ(Last().Writes, (Texts{"COLOR=-1"}));
  EXPECT_EQ(World->Int("n"), 6);  // both ran
}

TEST_F(Creators, NameAndParent) {
  // Only NAME in the set, with the empty text: the automatic name, nothing written.
  RunOne(8, {{PR_NAME, "\"\""}});
  EXPECT_EQ(Last().Writes, Texts{});
  EXPECT_FALSE(Last().GetName().empty());
  EXPECT_EQ(Last().GetParent(), nullptr);

  RunOne(8, {{PR_NAME, "\"frame\""}});
  EXPECT_EQ(Last().GetName(), "frame");
  TRecordingKind& frame = Last();
  frame.SetParent(Scene->GetActiveLayer());

  struct Case {
    const char* parent;
    bool onFrame;
  };
  for (const Case& c : {Case{"\"frame\"", true}, Case{"\"nobody\"", false}, Case{"\"\"", false},
                        Case{"n = 1", false}}) {
    SCOPED_TRACE(c.parent);
    RunOne(8, {{PR_NAME, "\"child\""}, {PR_PARENT, c.parent}});
    EXPECT_EQ(Last().GetParent(), c.onFrame ? static_cast<TOrviObject*>(&frame)
                                            : static_cast<TOrviObject*>(Scene->GetActiveLayer()));
  }
}

TEST_F(Creators, TheSetIsPerPageAndOpcode) {
  Run([](TScriptWriter& p) {
    p.Creator(8, {{PR_COLOR, "7"}}).Creator(8, {{PR_LEFT, "3"}}).Creator(11, {{PR_LEFT, "4"}});
  });
  ASSERT_EQ(Made.size(), 3u);
  // Each box applies the page's whole set: LEFT from the second one's source as well.
  EXPECT_EQ(Made[0]->Writes, (Texts{"LEFT=0", "COLOR=7"}));
  // No COLOR in its source, but COLOR is in the page's set for BoxNew: the default.
  EXPECT_EQ(Made[1]->Writes, (Texts{"LEFT=3", "COLOR=-1"}));
  // The timer's set holds LEFT only.
  EXPECT_EQ(Made[2]->Writes, (Texts{"LEFT=4"}));
  EXPECT_EQ(Made[2]->GetCompoType(), QT_TIMER);
}

TEST_F(Creators, PlayModesAfterTheApply) {
  struct Case {
    std::uint8_t opcode;
    std::int32_t type;
    Props props;
    std::int32_t mode;
  };
  const Case cases[] = {
      {42, QT_SOUND, {{PR_DELAY, "500"}}, 1},
      {42, QT_SOUND, {{PR_DELAY, "0"}}, 0},
      {42, QT_SOUND, {}, 0},
      {12, QT_VIDEO, {{PR_DELAY, "500"}}, 1},
      {12, QT_VIDEO, {{PR_DELAY, "0"}}, 0},
      {25, QT_MENU, {}, 1},
      {25, QT_MENU, {{PR_DELAY, "0"}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.opcode));
    RunOne(c.opcode, c.props);
    EXPECT_EQ(Last().GetCompoType(), c.type);
    EXPECT_EQ(Last().PlayModes, (std::vector<std::int32_t>{c.mode}));
  }
  // The other creators set no play mode.
  RunOne(23, {{PR_DELAY, "500"}});
  EXPECT_EQ(Last().PlayModes, std::vector<std::int32_t>{});
}

TEST_F(Creators, APendingPictureIsSizedBeforeItsLeft) {
  // Without a picture the recomputed size is 0 x 0; without the pending flag the written size
  // stays until LEFT.
  for (const bool pending : {true, false}) {
    SCOPED_TRACE(pending);
    PicturePending = pending;
    RunOne(48, {{PR_WIDTH, "40"}, {PR_HEIGHT, "30"}, {PR_LEFT, "5"}});
    ASSERT_FALSE(Pictures.empty());
    const auto want = pending ? std::make_pair(0, 0) : std::make_pair(40, 30);
    EXPECT_EQ(Pictures.back()->SizeAtLeft, want);
    EXPECT_EQ(Pictures.back()->GetLeft(), 5);
  }
  // Without a LEFT expression nothing recomputes the size.
  PicturePending = true;
  RunOne(48, {{PR_WIDTH, "40"}, {PR_HEIGHT, "30"}});
  EXPECT_EQ(Pictures.back()->GetWidth(), 40);
}

TEST_F(Creators, ImgNewCopiesTheDelayExpressionOnlyWhenItHasOne) {
  Run([](TScriptWriter& p) {
    p.Creator(9, {{PR_DELAY, "n + 100"}}).Creator(9, {{PR_DELAY, "n + 100"}});
  });
  ASSERT_EQ(Images.size(), 2u);
  std::vector<TOrviImages*> images = Images;
  ASSERT_TRUE(images[0] && images[1]);
  EXPECT_NE(&images[0]->WaitExpression(), &images[1]->WaitExpression());
  for (TOrviImages* image : images) {
    image->WaitExpression().Execute();
    ASSERT_TRUE(image->WaitExpression().Result);
    EXPECT_EQ(image->WaitExpression().Result->GetInt(), 100);
  }
  // Without DELAY in the set the picture keeps the wait expression it was made with.
  TOrviImages* fresh = dynamic_cast<TOrviImages*>(Scene->CreateByType(QT_IMAGES));
  ASSERT_NE(fresh, nullptr);
  RunOne(9, {{PR_LEFT, "1"}});
  ASSERT_EQ(Images.size(), 4u);
  EXPECT_EQ(Images[3]->WaitExpression().Operations.size(),
            fresh->WaitExpression().Operations.size());
}

TEST_F(Creators, ParticleNewCopiesTheEmitterExpressionsItHas) {
  Run([](TScriptWriter& p) {
    p.Creator(36, {{PR_APPEARX, "11"}, {PR_DELAY, "33"}}).Creator(36, {{PR_APPEARX, "12"}});
  });
  ASSERT_EQ(Made.size(), 2u);
  auto* first = dynamic_cast<TRecordingEmitter*>(Made[0]);
  auto* second = dynamic_cast<TRecordingEmitter*>(Made[1]);
  ASSERT_TRUE(first && second);
  const auto value = [](TOrviParser& e) {
    e.Execute();
    return e.Result ? std::to_string(e.Result->GetInt()) : std::string("none");
  };
  EXPECT_EQ(value(first->X), "11");
  EXPECT_EQ(value(first->Y), "none");  // APPEARY is not in the set: nothing copied
  EXPECT_EQ(value(first->Delay), "33");
  EXPECT_EQ(value(second->X), "12");
  // DELAY is in the page's set for ParticleNew, so the second one copies its empty expression.
  EXPECT_EQ(value(second->Delay), "none");
  EXPECT_NE(&first->X, &second->X);
  // The appear positions are read but never applied.
  EXPECT_EQ(first->Writes, (Texts{"DELAY=33"}));
}

TEST_F(Creators, AnErrorStopsTheGameAndLeavesTheObject) {
  struct Case {
    const char* what;
    std::uint8_t opcode;
    Props props;
    std::string error;
  };
  const Case cases[] = {
      {"a setter that raises",
       37,
       {{PR_NAME, "\"fire\""}, {PR_SOURCE, "\"x.png\""}, {PR_LEFT, "9"}},
       "x.png:ファイルがありません"},
      {"no message window kind", 10, {{PR_NAME, "\"mes\""}}, "cannot be made yet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::vector<std::string> log;
    ScriptHost().Log = [&](const std::string& line) { log.push_back(line); };
    RunOne(c.opcode, c.props);
    ScriptHost() = {};
    EXPECT_TRUE(StopFlag && FatalFlag);
    EXPECT_EQ(World->Int("done"), 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(c.error), std::string::npos) << log[0];
  }
  // The fire stayed in the scene, named, without the writes after the failing one.
  TearDown();
  SetUp();
  RunOne(37, cases[0].props);
  ASSERT_EQ(Made.size(), 1u);
  EXPECT_EQ(Scene->FindObject("fire"), Made[0]);
  EXPECT_EQ(Made[0]->Writes, (Texts{"NAME=fire"}));
}

}  // namespace
