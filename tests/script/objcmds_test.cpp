// The commands that change made objects, over a real scene root installed as Bases: GetProp and
// SetProp by property id, PropMotion through a test kind for type 26 that records its fields,
// ObjDel, the two cabinets over a back layer of four controls, and Reset of a whole game.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/streams.h"
#include "host/hostglobals.h"
#include "scene/propmotion_link.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objectref.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicabinet.h"
#include "scene/qitems/orvicontrol.h"
#include "scene/qitems/scenekinds.h"
#include "script/dbs/dbtables.h"
#include "script/pages/command_classes.h"
#include "script/pages/page.h"
#include "script/params/property_table.h"
#include "script/params/vartable.h"
#include "support/history_stand_in.h"
#include "support/script_world.h"

namespace {

using namespace orvi;
using orvi::test::ByteField;
using orvi::test::ExprField;
using orvi::test::IntField;
using orvi::test::ListField;
using orvi::test::TextField;
using orvi::test::TScriptWorld;
using orvi::test::TScriptWriter;
using Texts = std::vector<std::string>;

// A box that counts the reads of its left edge.
class TTestBox : public TOrviControl {
 public:
  std::int32_t GetCompoType() const override { return QT_BOX; }
  // Virtual, so a read made by a command through the base class is counted too. A test that wants
  // the value without adding to the count calls the base version by its qualified name, as the
  // SetProp test does.
  std::int32_t GetLeft() const override {
    ++LeftReads;
    return TOrviControl::GetLeft();
  }
  // Mutable because the getter that raises it is const.
  mutable int LeftReads = 0;
};

// The property motion's stand-in: every field the command sets, as "FIELD=value" in order.
class TRecordingMotion : public TOrviComponent, public TPropMotionLink {
 public:
  std::int32_t GetCompoType() const override { return QT_PROPMOTION; }
  void SetTargetName(const std::string& v) override { Log.push_back("target=" + v); }
  // std::to_string takes the byte as an int, so 255 is logged as "255" and not as a character.
  void SetPropertyId(std::uint8_t v) override { Log.push_back("id=" + std::to_string(v)); }
  // The log notes only that an end value came, and where in the order. The value itself is kept in
  // End at full width, since a decimal text would lose the low bits the precision test compares.
  void SetEndValue(long double v) override {
    End = v;
    Log.push_back("end");
  }
  void SetDuration(std::int32_t v) override { Log.push_back("duration=" + std::to_string(v)); }
  void SetMotionType(std::uint8_t v) override { Log.push_back("type=" + std::to_string(v)); }
  void SetPaused(bool v) override { Log.push_back(std::string("paused=") + (v ? "1" : "0")); }
  Texts Log;
  long double End = 0;
};

// The fixture shared by all tests here. It swaps process-wide state (Bases, the kind registry, the
// tables, the stop flags and the host hooks) for its own, so whatever SetUp or a test changes has
// to be put back in TearDown or it leaks into the next test.
class ObjCommands : public testing::Test {
 public:
  void SetUp() override {
    World = std::make_unique<TScriptWorld>(false);
    // The scene's own kinds go in first and the two test kinds then replace theirs. The other way
    // round, this call could put the real box back over the counting one.
    RegisterSceneKinds();
    Install(QT_BOX, [](TOrviBaseList& s) { return NewObject<TTestBox>(s); });
    // Each motion a page makes is also noted in Motions, so a test can reach it even when the page
    // gave it no name. The vector only borrows the pointers.
    Install(QT_PROPMOTION, [this](TOrviBaseList& s) {
      Motions.push_back(NewObject<TRecordingMotion>(s));
      return Motions.back();
    });
    Scene = std::make_unique<TOrviBaseList>();
    Scene->SetWidth(640);
    Scene->SetHeight(480);
    // The commands find their objects through this global, so it must point at the scene before
    // any page runs.
    Bases = Scene.get();
    DBMan.Clear();
    // Starts at 0 and is set to 1 by the last command of each page from Run. A page that stops
    // early leaves it at 0, which is how StoppedWith tells the two apart.
    ParamMan->AddNamedVariable(PT_INT, "done");
  }
  // Takes things down in order of dependence: running pages first, while the scene and the
  // variables they use still exist, then the scene, then the world. Bases is cleared before the
  // scene is freed so that the global never points at a destroyed object.
  void TearDown() override {
    World->Calls.reset();
    Bases = nullptr;
    Scene.reset();
    World.reset();
    DBMan.Clear();
    // Puts back the makers that Install replaced. This also undoes a test that registered an empty
    // maker directly, because the saved one is what was there before SetUp.
    for (auto& [type, maker] : m_saved) RegisterKind(type, maker);
    m_saved.clear();
    Motions.clear();
    // The flags are globals, so a test that stops the game on purpose would otherwise make the
    // following ones look stopped.
    StopFlag = 0;
    FatalFlag = 0;
    // Drops the log hook, whose lambda holds this fixture's address and must not outlive it.
    ScriptHost() = {};
  }
  // Gives each row of a table test a fresh world. The test framework has already called SetUp
  // once, so the first call throws that unused world away. Pointers to boxes or layers taken
  // before the call are invalid after it.
  void Restart() {
    TearDown();
    SetUp();
  }

  // Runs a page of the commands given, then "done = 1", for one frame; the errors logged are
  // kept in Log.
  void Run(const std::function<void(TScriptWriter&)>& commands, std::int32_t version = 117) {
    // The counter is not reset by Restart, so each run within a test gets its own file name:
    // p0.qsb, p1.qsb and so on.
    const std::string name = "p" + std::to_string(m_runs++) + ".qsb";
    TScriptWriter page(name);
    page.Version() = version;
    commands(page);
    page.Calc("done = 1");
    World->Write(page);
    // Cleared for each run, so a test sees only the errors of its latest page.
    Log.clear();
    ScriptHost().Log = [this](const std::string& line) { Log.push_back(line); };
    World->Calls->StartPage(name);
    World->Frames(1);
  }
  bool Finished() const { return World->Int("done") == 1 && !StopFlag && !FatalFlag; }
  // Wants both flags, an unreached end of page and exactly one logged line that contains the text.
  // It suits only the first run in a world, because an earlier page that finished has already set
  // "done" to 1.
  bool StoppedWith(const std::string& error) const {
    return StopFlag && FatalFlag && World->Int("done") == 0 && Log.size() == 1 &&
           Log[0].find(error) != std::string::npos;
  }

  // Made through the scene's factory, as a command would make it, so the scene knows the object
  // and can find it by name. The cast holds because SetUp installed TTestBox for QT_BOX.
  TTestBox* Box(const std::string& name, TOrviObject* parent) {
    auto* box = static_cast<TTestBox*>(Scene->CreateByType(QT_BOX));
    box->SetName(name);
    box->SetParent(parent);
    return box;
  }
  // The names of an object's children, sorted.
  static Texts Children(const TOrviObject* parent) {
    Texts names;
    // The cabinet test passes the result of a failed cast straight in; no cabinet then reads as no
    // children.
    if (parent == nullptr) return names;
    for (std::int32_t i = 0; i < parent->GetChildCount(); ++i)
      names.push_back(parent->GetChild(i)->GetName());
    // Sorted so that the expected lists do not depend on the order in which children were attached
    // or moved.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<TScriptWorld> World;
  std::unique_ptr<TOrviBaseList> Scene;
  std::vector<TRecordingMotion*> Motions;
  Texts Log;

 private:
  void Install(std::int32_t type, TKindMaker maker) {
    // RegisterKind hands back the maker it replaces, which is kept for TearDown.
    m_saved.emplace_back(type, RegisterKind(type, std::move(maker)));
  }
  std::vector<std::pair<std::int32_t, TKindMaker>> m_saved;
  int m_runs = 0;
};

// The page fields of the commands.
void GetProp(TScriptWriter& p, const std::string& object, const std::string& id,
             const std::string& variable) {
  // The variable is a plain text field holding its name, while the object and the id are
  // expressions evaluated when the page runs. An object name therefore needs its own quotes inside
  // the C++ string.
  p.Raw(17, {ExprField(object), ExprField(id), TextField(variable)});
}
void SetProp(TScriptWriter& p, const std::string& object, const std::string& id,
             const std::string& value) {
  // Unlike GetProp, the last field is an expression too: its result is the value to write.
  p.Raw(18, {ExprField(object), ExprField(id), ExprField(value)});
}
void ObjDel(TScriptWriter& p, const std::string& object) {
  p.Raw(19, {ExprField(object)});
}
void Cabinet(TScriptWriter& p, std::uint8_t opcode, const std::string& name,
             const std::string& invert, const Texts& names) {
  // Opcode 59 saves controls into the cabinet and 60 loads them back out. The cabinet's name
  // travels in the property table, and the invert flag and the list of control names follow as
  // fields.
  p.Creator(opcode, {{PR_NAME, name}}, {ExprField(invert), ListField(names)});
}

TEST_F(ObjCommands, EveryCommandHasItsBehaviour) {
  TPage page;
  for (const std::uint8_t opcode : {17, 18, 19, 41, 57, 59, 60}) {
    // Cast to int because a byte would be printed as a character in the failure trace.
    SCOPED_TRACE(static_cast<int>(opcode));
    EXPECT_TRUE(CreateCommand(page.Commands, opcode)->HasBehaviour());
  }
}

// An empty name and an expression with no result both mean the active layer, but a name that
// matches nothing does not fall back to it: the variable is left untouched.
TEST_F(ObjCommands, GetPropReadsTheNamedObjectOrTheActiveLayer) {
  struct Case {
    const char* what;
    std::int32_t active;
    std::string object;
    std::string expected;  // the variable's text afterwards
  };
  // Layer names start with a byte of value 1. The octal escape ends after three digits; a
  // hexadecimal one would also swallow the B and the A that follow.
  const Case cases[] = {
      {"no result, layer 0 active", 0, "", "\001BASE0"},
      {"the empty text, layer 0 active", 0, "\"\"", "\001BASE0"},
      {"no result, layer 1 active", 1, "", "\001BASE1"},
      {"the empty text, layer 1 active", 1, "\"\"", "\001BASE1"},
      {"a named object", 0, "\"box\"", "box"},
      {"a name that finds nothing", 0, "\"nobody\"", "before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    // Attached while layer 0 is still active, so the box sits on layer 0 in every row, whichever
    // layer is made active next.
    Box("box", Scene->GetActiveLayer());
    Scene->SetActiveIndex(c.active);
    ParamMan->AddNamedVariable(PT_STR, "s");
    // A marker value: if it is still there after the run, the command wrote nothing.
    ParamMan->FindVariableItem("s")->Value->SetStr("before");
    Run([&](TScriptWriter& p) { GetProp(p, c.object, std::to_string(PR_NAME), "s"); });
    EXPECT_TRUE(Finished());
    EXPECT_EQ(World->Str("s"), c.expected);
  }
}

// The target variable is checked before the property is read, so the getter is never called for a
// name that is unknown or empty. The counts hold only as long as nothing else in a frame asks the
// box for its left edge.
TEST_F(ObjCommands, GetPropIntoAMissingVariableReadsAndCreatesNothing) {
  TTestBox* box = Box("box", Scene->GetActiveLayer());
  box->SetLeft(12);
  ParamMan->AddNamedVariable(PT_INT, "x");
  Run([](TScriptWriter& p) {
    GetProp(p, "\"box\"", std::to_string(PR_LEFT), "nosuch");
    GetProp(p, "\"box\"", std::to_string(PR_LEFT), "");
  });
  EXPECT_TRUE(Finished());
  EXPECT_FALSE(World->Has("nosuch"));
  EXPECT_EQ(box->LeftReads, 0);
  // The same read into a variable that exists reads the edge once.
  Run([](TScriptWriter& p) { GetProp(p, "\"box\"", std::to_string(PR_LEFT), "x"); });
  EXPECT_EQ(World->Int("x"), 12);
  EXPECT_EQ(box->LeftReads, 1);
}

// An empty value expression is not zero or empty text: the property keeps its 5. With "30 + 3" the
// expression is evaluated and 33 is written.
TEST_F(ObjCommands, SetPropWritesOnlyAValueWithAResult) {
  TTestBox* box = Box("box", Scene->GetActiveLayer());
  box->SetLeft(5);
  Run([](TScriptWriter& p) { SetProp(p, "\"box\"", std::to_string(PR_LEFT), ""); });
  EXPECT_TRUE(Finished());
  EXPECT_EQ(box->TOrviControl::GetLeft(), 5);
  Run([](TScriptWriter& p) { SetProp(p, "\"box\"", std::to_string(PR_LEFT), "30 + 3"); });
  EXPECT_EQ(box->TOrviControl::GetLeft(), 33);
  // The empty name writes the active layer.
  Run([](TScriptWriter& p) { SetProp(p, "\"\"", std::to_string(PR_TAG), "\"layer tag\""); });
  EXPECT_EQ(Scene->GetActiveLayer()->GetTag(), "layer tag");
}

// The object is looked up before the id is judged. With no object the command ends quietly even if
// the id is missing; with one, a missing id is fatal. An assignment such as "s = 1" yields no
// result and so counts as missing. PropMotion makes its own object, so a missing id stops it too.
TEST_F(ObjCommands, AMissingPropertyIdStopsTheGameOnlyWhenTheObjectExists) {
  struct Case {
    const char* what;
    std::function<void(TScriptWriter&)> page;
    bool stops;
  };
  const std::string name = std::to_string(PR_NAME);
  const Case cases[] = {
      {"GetProp of the active layer", [](TScriptWriter& p) { GetProp(p, "", "", "s"); }, true},
      {"GetProp of a box", [](TScriptWriter& p) { GetProp(p, "\"box\"", "", "s"); }, true},
      {"GetProp of nothing", [](TScriptWriter& p) { GetProp(p, "\"nobody\"", "", "s"); }, false},
      {"SetProp of a box", [](TScriptWriter& p) { SetProp(p, "\"box\"", "", "1"); }, true},
      {"SetProp of nothing", [](TScriptWriter& p) { SetProp(p, "\"nobody\"", "", "1"); }, false},
      {"SetProp with an assignment for id",
       [](TScriptWriter& p) { SetProp(p, "\"box\"", "s = 1", "1"); }, true},
      {"PropMotion",
       [](TScriptWriter& p) {
         // Every field but the third, the id, has a result, so only the id can be the cause of the
         // stop.
         p.Raw(57, {ExprField("\"m\""), ExprField("\"box\""), ExprField(""), ExprField("1"),
                    ExprField("100"), ExprField("0"), ExprField("FALSE")});
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    Box("box", Scene->GetActiveLayer());
    // The variable exists so that the GetProp rows reach the id check; a missing variable would be
    // a second reason to do nothing.
    ParamMan->AddNamedVariable(PT_STR, "s");
    Run(c.page);
    if (c.stops) {
      EXPECT_TRUE(StoppedWith("プロパティ指定が不正です"));
    } else {
      EXPECT_TRUE(Finished());
      EXPECT_TRUE(Log.empty());
    }
  }
}

// A setter is called only for an expression with a result, so the log shows the gaps as well as
// the order. The id and the type are cut to a byte: 300 becomes 300 - 256 = 44, 258 becomes 2 and
// -1 becomes 255. An empty target text is treated like no result.
TEST_F(ObjCommands, PropMotionSetsTheFieldsThatHaveResults) {
  struct Case {
    const char* what;
    std::int32_t version;
    std::vector<std::string> expressions;  // name, target, id, end, duration, type[, paused]
    std::string name;
    Texts log;
  };
  const Case cases[] = {
      {"every field",
       117,
       {"\"m1\"", "\"box\"", "300", "1.0 / 3.0", "1500", "258", "TRUE"},
       "m1",
       {"target=box", "id=44", "end", "duration=1500", "type=2", "paused=1"}},
      {"paused false",
       108,
       {"\"m1\"", "\"box\"", "45", "2", "10", "1", "FALSE"},
       "m1",
       {"target=box", "id=45", "end", "duration=10", "type=1", "paused=0"}},
      {"only the id (the name its making gave stays)",
       117,
       {"", "\"\"", "3", "", "", "", ""},
       "object0",
       {"id=3"}},
      {"before version 108 there is no paused expression",
       107,
       {"\"m2\"", "\"box\"", "-1", "7", "20", "2"},
       "m2",
       {"target=box", "id=255", "end", "duration=20", "type=2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    std::vector<orvi::test::TPageField> fields;
    // The number of fields has to fit the page version: seven from version 108 on, six before it,
    // as the paused field is then absent from the page.
    for (const std::string& e : c.expressions) fields.push_back(ExprField(e));
    Run([&](TScriptWriter& p) { p.Raw(57, fields); }, c.version);
    EXPECT_TRUE(Finished());
    ASSERT_EQ(Motions.size(), 1u);
    EXPECT_EQ(Motions[0]->GetName(), c.name);
    EXPECT_EQ(Motions[0]->Log, c.log);
    EXPECT_TRUE(Scene->IsRegistered(Motions[0]));
  }
  // The end value keeps the 64 bits of an extended mantissa, which a double would round.
  Restart();
  Run([](TScriptWriter& p) {
    // The id is the one field that must have a result here, since the command stops the game
    // without it.
    p.Raw(57, {ExprField(""), ExprField(""), ExprField("1"), ExprField("1.0 / 3.0"), ExprField(""),
               ExprField(""), ExprField("")});
  });
  ASSERT_EQ(Motions.size(), 1u);
  // Exact equality is meant: both sides are the same division done in long double, and any step
  // through double on the way would break it.
  EXPECT_EQ(Motions[0]->End, 1.0L / 3.0L);
  // Guards the check above by showing that the two widths really differ for this value. It needs a
  // platform where long double is wider than double.
  EXPECT_NE(Motions[0]->End, static_cast<long double>(static_cast<double>(1.0L / 3.0L)));
}

TEST_F(ObjCommands, PropMotionWithoutItsKindStopsWithTheFactorysError) {
  // Registered directly and not through Install, so the maker saved by SetUp stays the one that
  // TearDown restores.
  RegisterKind(QT_PROPMOTION, TKindMaker());
  Run([](TScriptWriter& p) {
    p.Raw(57, {ExprField("\"m\""), ExprField("\"box\""), ExprField("1"), ExprField("1"),
               ExprField("1"), ExprField("0"), ExprField("FALSE")});
  });
  EXPECT_TRUE(StoppedWith("cannot be made yet"));
}

TEST_F(ObjCommands, ObjDel) {
  TTestBox* box = Box("box", Scene->GetActiveLayer());
  // A reference that turns false once its object is freed, which lets the test tell an object that
  // is merely queued for deletion from one that is gone.
  TObjectRef<TOrviObject> ref(box);
  ParamMan->AddNamedVariable(PT_STR, "s");
  ParamMan->FindVariableItem("s")->Value->SetStr("before");
  // Gone from the lookup in its own frame (GetProp of it reads nothing), freed by the next tick.
  Run([](TScriptWriter& p) {
    ObjDel(p, "\"box\"");
    // Runs after ObjDel in the same frame. The object still exists in memory, but its name no
    // longer finds it, so "s" keeps its marker.
    GetProp(p, "\"box\"", std::to_string(PR_NAME), "s");
  });
  EXPECT_TRUE(Finished());
  EXPECT_EQ(World->Str("s"), "before");
  EXPECT_EQ(Scene->FindObject("box"), nullptr);
  EXPECT_TRUE(ref);
  Scene->Tick();
  EXPECT_FALSE(ref);

  // The empty name and a name that finds nothing delete nothing.
  Box("other", Scene->GetActiveLayer());
  Run([](TScriptWriter& p) {
    // Here the empty name must not mean the active layer as it does for GetProp and SetProp, or a
    // blank name would strike the layer itself.
    ObjDel(p, "\"\"");
    ObjDel(p, "");
    ObjDel(p, "\"nobody\"");
  });
  EXPECT_TRUE(Finished());
  // The tick above already emptied the queue of the first deletion, so zero means that none of the
  // three commands added to it.
  EXPECT_EQ(Scene->GetDeleteCount(), 0);
  EXPECT_EQ(Scene->GetActiveLayer()->GetName(), "\001BASE0");

  // A layer loses its name and stays; the scene still paints and saves.
  TOrviBase* layer = Scene->GetLayer(0);
  Run([](TScriptWriter& p) { ObjDel(p, "\"\001BASE0\""); });
  EXPECT_TRUE(Finished());
  EXPECT_EQ(layer->GetName(), "");
  Scene->Tick();
  EXPECT_EQ(Scene->GetLayer(0), layer);
  EXPECT_EQ(Scene->GetDeleteCount(), 0);
  EXPECT_EQ(Children(layer), (Texts{"other"}));
  Scene->Draw();
  TMemoryStream saved;
  EXPECT_NO_THROW(Scene->SaveToStream(saved));
  EXPECT_GT(saved.GetSize(), 0);
}

// Each row runs twice, once with each layer active, because the commands collect from the back
// layer, whichever that is. The box "shown" on the active layer must never be taken, even by a
// save of everything.
TEST_F(ObjCommands, Cabinets) {
  struct Case {
    const char* what;
    std::function<void(TScriptWriter&)> page;
    Texts cabinet;  // the children of "cab" afterwards (no cabinet: empty)
    Texts back;     // the back layer's children other than the cabinet
    bool found;     // whether "cab" names a cabinet afterwards
  };
  const Texts all = {"a", "b", "c", "d"};
  const Case cases[] = {
      {"invert with no names saves all",
       [](TScriptWriter& p) { Cabinet(p, 59, "\"cab\"", "TRUE", {}); },
       all,
       {},
       true},
      {"a listed subset",
       [](TScriptWriter& p) {
         // The list names what to move when invert is false and what to leave when it is true:
         // with a and c listed, the first moves a and c, the inverted form b and d.
         Cabinet(p, 59, "\"cab\"", "FALSE", {"\"a\"", "\"c\""});
       },
       {"a", "c"},
       {"b", "d"},
       true},
      {"a listed subset inverted",
       [](TScriptWriter& p) {
         Cabinet(p, 59, "\"cab\"", "TRUE", {"\"a\"", "\"c\""});
       },
       {"b", "d"},
       {"a", "c"},
       true},
      {"a name without a result selects nothing; no invert result is false",
       [](TScriptWriter& p) {
         // The list item without a result is skipped and does not match everything, so b alone is
         // moved.
         Cabinet(p, 59, "\"cab\"", "", {"", "\"b\""});
       },
       {"b"},
       {"a", "c", "d"},
       true},
      {"names compare exactly",
       [](TScriptWriter& p) {
         // Neither letter case nor a trailing space is forgiven. Nothing is selected, so the newly
         // made cabinet is released and "cab" finds nothing.
         Cabinet(p, 59, "\"cab\"", "FALSE", {"\"A\"", "\"b \""});
       },
       {},
       all,
       false},
      {"an existing cabinet collects more",
       [](TScriptWriter& p) {
         // The second save finds the cabinet of the first and adds to it, so a stays inside when d
         // arrives.
         Cabinet(p, 59, "\"cab\"", "FALSE", {"\"a\""});
         Cabinet(p, 59, "\"cab\"", "FALSE", {"\"d\""});
       },
       {"a", "d"},
       {"b", "c"},
       true},
      {"loading all releases the cabinet; a second load finds nothing",
       [](TScriptWriter& p) {
         // The first load takes out the last child, which releases the cabinet; the second then
         // meets a name that is no longer there and must change nothing.
         Cabinet(p, 59, "\"cab\"", "TRUE", {});
         Cabinet(p, 60, "\"cab\"", "TRUE", {});
         Cabinet(p, 60, "\"cab\"", "TRUE", {});
       },
       {},
       all,
       false},
      {"loading a subset keeps the rest",
       [](TScriptWriter& p) {
         Cabinet(p, 59, "\"cab\"", "TRUE", {});
         Cabinet(p, 60, "\"cab\"", "FALSE", {"\"b\""});
       },
       {"a", "c", "d"},
       {"b"},
       true},
      {"loading a name that is no cabinet does nothing",
       [](TScriptWriter& p) { Cabinet(p, 60, "\"a\"", "TRUE", {}); },
       {},
       all,
       false},
  };
  for (const std::int32_t active : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", layer " + std::to_string(active) + " active");
      Restart();
      Scene->SetActiveIndex(active);
      TOrviBase* back = Scene->GetBackLayer();
      for (const std::string& name : all) Box(name, back);
      Box("shown", Scene->GetActiveLayer());
      Run(c.page);
      EXPECT_TRUE(Finished());
      auto* cabinet = dynamic_cast<TOrviCabinet*>(Scene->FindObject("cab"));
      // Checked before the tick, so a released cabinet must have lost its name within the frame of
      // the command.
      EXPECT_EQ(cabinet != nullptr, c.found);
      // Released cabinets are freed by the next tick; what they held is kept.
      Scene->Tick();
      EXPECT_EQ(Children(cabinet), c.cabinet);
      Texts onBack = Children(back);
      // A cabinet sits on layer 0, which is the back layer while layer 1 is active.
      const auto self = std::find(onBack.begin(), onBack.end(), "cab");
      EXPECT_EQ(self != onBack.end(), c.found && active == 1);
      // Taken out of the list so that the rows can state the back layer's children without regard
      // to which layer is active.
      if (self != onBack.end()) onBack.erase(self);
      EXPECT_EQ(onBack, c.back);
      EXPECT_EQ(Children(Scene->GetActiveLayer()),
                active == 0 && c.found ? (Texts{"cab", "shown"}) : (Texts{"shown"}));
      std::int32_t cabinets = 0;
      // Walks the whole scene and not just the name "cab", so a leftover cabinet under another
      // name or none would be counted too.
      for (std::int32_t i = 0; i < Scene->GetObjectCount(); ++i)
        cabinets += Scene->GetObject(i)->GetCompoType() == QT_CABINET ? 1 : 0;
      EXPECT_EQ(cabinets, c.found ? 1 : 0);
      // Five boxes, the four on the back layer and "shown", plus the cabinet if one remains:
      // moving controls neither loses nor copies any.
      EXPECT_EQ(Scene->GetObjectCount(), 5 + cabinets);
    }
  }
}

TEST_F(ObjCommands, SaveCabinetOverAnObjectThatIsNoCabinetMakesANewOne) {
  TTestBox* a = Box("a", Scene->GetBackLayer());
  Box("b", Scene->GetBackLayer());
  // The cabinet's name is that of an existing box, while only b is listed, so a must be neither
  // reused as a cabinet nor collected into one.
  Run([](TScriptWriter& p) { Cabinet(p, 59, "\"a\"", "FALSE", {"\"b\""}); });
  EXPECT_TRUE(Finished());
  auto* cabinet = dynamic_cast<TOrviCabinet*>(Scene->FindObject("a"));
  ASSERT_NE(cabinet, nullptr);
  // New cabinets go on layer 0, although the controls they collect come from the back layer, which
  // is layer 1 here.
  EXPECT_EQ(cabinet->GetParent(), Scene->GetLayer(0));
  EXPECT_EQ(Children(cabinet), (Texts{"b"}));
  // The box that bore the name moves aside to a free name, as for any control's new name, and
  // stays where it was.
  EXPECT_FALSE(Scene->IsQueuedForDelete(a));
  EXPECT_NE(a->GetName(), "a");
  EXPECT_FALSE(a->GetName().empty());
  EXPECT_EQ(a->GetParent(), Scene->GetBackLayer());
}

// Both commands select nothing, the first with no name at all and the second because "zzz" matches
// no control. Each has made a cabinet by then, hence two queued deletions, and one object left
// after the tick.
TEST_F(ObjCommands, SaveCabinetWithoutANameOrSelectionReleasesItsNewCabinet) {
  Box("a", Scene->GetBackLayer());
  Run([](TScriptWriter& p) {
    Cabinet(p, 59, "\"\"", "FALSE", {});
    Cabinet(p, 59, "\"cab\"", "FALSE", {"\"zzz\""});
  });
  EXPECT_TRUE(Finished());
  EXPECT_EQ(Scene->FindObject("cab"), nullptr);
  EXPECT_EQ(Scene->GetDeleteCount(), 2);
  Scene->Tick();
  EXPECT_EQ(Scene->GetObjectCount(), 1);
  EXPECT_EQ(Children(Scene->GetBackLayer()), (Texts{"a"}));
}

// The test fills each store with something that should go and, where there is such a thing,
// something that should stay, then resets into a second page and compares.
TEST_F(ObjCommands, ResetEmptiesTheGameButWhatOutlivesIt) {
  orvi::test::TMemoryHistoryFormats histories;
  TScriptWriter target("r.qsb");
  // Index 0 of the target page. The Reset below starts at index 1, so this variable must never
  // come into being while "landed" does.
  target.VarNew("skipped", 1, "1", 0);
  target.VarNew("landed", 1, "1", 0);
  target.Calc("kept = kept + 1");
  World->Write(target);

  Run([](TScriptWriter& p) {
    // The last argument decides the fate at Reset: with 3 the variable survives, with 0 it is
    // removed.
    p.VarNew("kept", 1, "7", 3);
    p.VarNew("plain", 1, "5", 0);
  });
  ParamMan->PushVars({"plain"});
  ASSERT_EQ(ParamMan->VariableStack.size(), 1u);
  DBMan.CreateTable("save0", 0);
  DBMan.CreateTable("global1", 1);
  TTestBox* box = Box("box", Scene->GetActiveLayer());
  Box("inner", box);
  Scene->CreateByType(QT_CABINET)->SetName("cab");
  // One event belongs to an object and the other to none, so clearing only the events of freed
  // objects would leave one behind.
  Scene->GetEvents().Post(box, "handler.qsb", nullptr, 1);
  Scene->GetEvents().Post(nullptr, "other.qsb", nullptr, 2);
  TObjectRef<TOrviObject> ref(box);

  Run([](TScriptWriter& p) {
    p.Raw(41, {TextField("r.qsb"), IntField(1), ByteField(0)});
    // This and the "done = 1" that Run appends stand after the Reset; neither variable exists
    // afterwards, as the run goes on in the target page.
    p.Calc("after = 1");
  });
  // Finished cannot be used here: it reads "done", which the Reset removes.
  EXPECT_FALSE(StopFlag || FatalFlag);
  EXPECT_TRUE(Log.empty());
  // Persistent variables, the variable stack and the scope-1 table stay.
  EXPECT_EQ(World->Int("kept"), 8);
  EXPECT_EQ(ParamMan->VariableStack.size(), 1u);
  EXPECT_GE(DBMan.IndexOf("global1"), 0);
  // Plain variables, scope-0 tables, objects and events go.
  EXPECT_FALSE(World->Has("plain"));
  EXPECT_FALSE(World->Has("done"));
  EXPECT_FALSE(World->Has("after"));
  EXPECT_LT(DBMan.IndexOf("save0"), 0);
  EXPECT_FALSE(ref);
  EXPECT_EQ(Scene->GetObjectCount(), 0);
  EXPECT_EQ(Scene->FindObject("cab"), nullptr);
  EXPECT_EQ(Scene->GetEvents().Count(), 0);
  EXPECT_NE(Scene->GetLayer(0), nullptr);
  EXPECT_EQ(Scene->GetLayer(0)->GetName(), "\001BASE0");
  EXPECT_EQ(Scene->GetWidth(), 640);
  // The histories are reset, and the run went on at the target index.
  EXPECT_EQ(histories.Resets, 1);
  EXPECT_FALSE(World->Has("skipped"));
  EXPECT_TRUE(World->Has("landed"));
}

// Index 0 is valid for any page, so the missing file alone is at fault. The test checks that one
// error is logged but not its wording.
TEST_F(ObjCommands, ResetToAMissingPageStopsTheGame) {
  Run([](TScriptWriter& p) { p.Raw(41, {TextField("missing.qsb"), IntField(0), ByteField(0)}); });
  EXPECT_TRUE(StopFlag && FatalFlag);
  EXPECT_EQ(Log.size(), 1u);
}

}  // namespace
