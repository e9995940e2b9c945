/*
 * Checks the script engine's "@" variables through two routes, getter and setter calls on the
 * table's parameter objects and compiled script statements, because the two can treat the same bad
 * index or text differently. A read is compared with the source behind the variable, and a write
 * with its effect on the scene, a window hook, a manager or an engine global. Most tests share a
 * fixture with a recording scene, while the last one uses the real scene root. The sources are
 * linked through process-wide pointers, so a local fake must be unlinked before a later test could
 * follow the pointer.
 */
#include "script/params/sysvars.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "host/hostglobals.h"
#include "host/hostlinks.h"
#include "platform/clock.h"
#include "script/params/compiler.h"
#include "script/params/parser.h"
#include "script/params/vartable.h"
#include "script/project/project.h"
#include "support/error_of.h"
#include "support/frame_driver.h"
#include "support/history_stand_in.h"
#include "support/run_statement.h"
#include "support/scene_harness.h"
#include "support/script_world.h"
#include "text/fontlist_link.h"

namespace orvi {
namespace {

using test::TFakeObject;
using test::TFakeScene;
using test::TScriptWorld;
using test::TScriptWriter;

// A scene whose system-variable queries answer from fields and record the writes.
class TRecordingScene : public TFakeScene {
 public:
  std::int32_t MouseX() const override { return Mouse[0]; }
  std::int32_t MouseY() const override { return Mouse[1]; }
  bool GetLeftClick() const override { return LeftClick; }
  void SetLeftClick(bool value) override { LeftClick = value; }
  bool IsLeftPushed() const override { return LeftPushed; }
  // Wheel[0] is down and Wheel[1] is up, the order in which they follow the key codes in @KeyPush.
  bool WheelDown() const override { return Wheel[0]; }
  bool WheelUp() const override { return Wheel[1]; }
  // The three key queries answer for neighbouring codes. With KeyHeld at 65, 65 is down, 66
  // clicked and 67 repeated, so a key array wired to the wrong query gives a visibly wrong answer.
  bool IsKeyDown(std::int32_t code) const override { return code == KeyHeld; }
  bool IsKeyClicked(std::int32_t code) const override { return code == KeyHeld + 1; }
  bool IsKeyRepeated(std::int32_t code) const override { return code == KeyHeld + 2; }
  TEventSender* FocusSender() const override { return Focus; }
  TEventSender* FindControlSender(const std::string& name) const override {
    return FindObject(name);
  }
  // Accepts whatever it is given, so a refused focus in the tests must have been refused by the
  // caller.
  void FocusSenderSet(TEventSender* control) override { Focus = control; }
  // The control's name decides its state: "paused", "hidden" and "nokeys" each fail one of these
  // three queries, and other names pass them.
  bool IsPaused(const TEventSender& c) const override { return c.SenderName() == "paused"; }
  bool IsVisible(const TEventSender& c) const override { return c.SenderName() != "hidden"; }
  bool HandlesKeys(const TEventSender& c) const override { return c.SenderName() != "nokeys"; }
  bool GetCGDither() const override { return Dither; }
  void SetCGDither(bool value) override { Dither = value; }
  bool GetSoundOn() const override { return SoundOn; }
  void SetSoundOn(bool value) override { SoundOn = value; }

  std::int32_t Mouse[2] = {0, 0};
  bool LeftClick = false, LeftPushed = false, Wheel[2] = {false, false};
  std::int32_t KeyHeld = 65;
  TEventSender* Focus = nullptr;
  bool Dither = false, SoundOn = true;
};

// Three equal modes are enough here, since these tests look at the count and the chosen index and
// not at a mode's contents.
class TFakeScreen : public TScreenManagerLink {
 public:
  std::int32_t ModeCount() const override { return 3; }
  TDisplayMode GetMode(std::int32_t) const override { return {640, 480, 32, 60, {}}; }
};

// Port 1 is "Synth" and port 0 "Mapper". A selection is stored as given, so a test can read back
// exactly what was passed.
class TFakeMidi : public TMidiManagerLink {
 public:
  std::int32_t PortCount() const override { return 2; }
  std::string PortName(std::int32_t i) const override { return i == 1 ? "Synth" : "Mapper"; }
  std::string CurrentPortName() const override { return Current; }
  void SelectPortByName(const std::string& name) override { Current = name; }
  std::string Current = "Mapper";
};

class SysVarsTest : public testing::Test {
 protected:
  // The scene is linked in the body, when the members are already built. Dropping the cached time
  // keeps a reading of an earlier test from answering here.
  SysVarsTest() : w(false) {
    Bases = &Scene;
    ResetCachedNow();
  }
  // Runs before the members are destroyed, so Bases is cleared while Scene still exists. The
  // window hooks capture locals of the tests and are dropped here as well; 50 is the text delay
  // that a table reset also restores.
  ~SysVarsTest() override {
    Bases = nullptr;
    ScreenMan = nullptr;
    MidiMan = nullptr;
    HostWindow() = THostWindowCalls{};
    DefaultTextWait = 50;
  }

  // Gives the table's own parameter object, so a setter called on it acts on the engine as a
  // script write would.
  TCustomParam& Sys(const std::string& name) {
    TParamCollectionItem* item = ParamMan->FindVariableItem(name);
    EXPECT_NE(item, nullptr) << name;
    return *item->Value;
  }
  // Compiles and runs a statement; the run's error text ("" when none).
  static std::string Run(const std::string& text) { return orvi::test::RunStatementError(text); }
  TCustomParam& Var(const std::string& name, std::uint8_t kind) {
    return *ParamMan->AddNamedVariable(kind, name).Value;
  }

  TScriptWorld w;
  // Declared after w and therefore destroyed before it.
  TRecordingScene Scene;
};

TEST_F(SysVarsTest, TheNamesInIdOrderAndTheirKinds) {
  // The position in the list is the variable's id, so a new name in the middle would shift the ids
  // behind it and the kinds expected below.
  const char* const names[kSystemVariableCount] = {"@Result",
                                                   "@LClick",
                                                   "@RClick",
                                                   "@LPush",
                                                   "@RPush",
                                                   "@MouseX",
                                                   "@MouseY",
                                                   "@TextDelay",
                                                   "@HistoryCount",
                                                   "@ParamCount",
                                                   "@ParamStr",
                                                   "@Sender",
                                                   "@ScrWidth",
                                                   "@ScrHeight",
                                                   "@TickCount",
                                                   "@PCTickCount",
                                                   "@UpdateCount",
                                                   "@Year",
                                                   "@Month",
                                                   "@Day",
                                                   "@Week",
                                                   "@Hour",
                                                   "@Min",
                                                   "@Sec",
                                                   "@Fonts",
                                                   "@FixedFonts",
                                                   "@FullScr",
                                                   "@Cursor",
                                                   "@SelStr",
                                                   "@SelIndex",
                                                   "@Pi",
                                                   "@CGDither",
                                                   "@1Hour",
                                                   "@1Min",
                                                   "@1Sec",
                                                   "@KeyPush",
                                                   "@KeyClick",
                                                   "@DisplayModeCount",
                                                   "@DisplayModeIndex",
                                                   "@Title",
                                                   "@SoundON",
                                                   "@ActiveCompo",
                                                   "@KeyRepeat",
                                                   "@HistoryMaxCount",
                                                   "@Temp",
                                                   "@MidiPort",
                                                   "@MidiPorts",
                                                   "@WheelDown",
                                                   "@WheelUp",
                                                   "@IsDebug",
                                                   "@StackCount"};
  for (int id = 0; id < kSystemVariableCount; ++id) {
    SCOPED_TRACE(names[id]);
    // Checked in both directions: the id gives the name, and the name finds a parameter with that
    // id.
    EXPECT_EQ(GameSystemVariables().Name(id), names[id]);
    const TParamSystem* value = Sys(names[id]).AsSystem();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Id, id);
  }
  // The kinds, by id (no current page and no @Temp name: @Result and @Temp are 0).
  const std::uint8_t expected[kSystemVariableCount] = {
      0, 3, 3, 3, 3, 1, 1, 1, 1, 1, 4, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 4,
      3, 4, 4, 1, 2, 3, 2, 2, 2, 3, 3, 1, 1, 4, 3, 4, 3, 1, 0, 4, 4, 3, 3, 3, 1};
  // 1 is integer, 2 float, 3 flag and 4 string. @Pi, for example, has id 30 and kind 2.
  for (int id = 0; id < kSystemVariableCount; ++id) {
    SCOPED_TRACE(names[id]);
    EXPECT_EQ(Sys(names[id]).GetKind(), expected[id]);
  }
  // Lookups ignore letter case, as for every variable.
  EXPECT_EQ(ParamMan->FindVariableItem("@PI")->Value->AsSystem()->Id, svPi);
  // Ids run from 0 to 50, so 51 is the first one past the end and -1 the last one before the
  // start. Both raise an error and do not read outside the tables.
  EXPECT_EQ(test::ErrorOf([] { TParamSystem(51).GetInt(); }), "内部エラー");
  EXPECT_EQ(test::ErrorOf([] { GameSystemVariables().Name(-1); }), "内部エラー");
}

TEST_F(SysVarsTest, TheEdgeCases) {
  // A call with two arguments.
  w.Calls->Arguments.Add("first");
  w.Calls->Arguments.Add("second");
  TCustomParam& x = Var("x", PT_STR);
  EXPECT_EQ(Sys("@ParamCount").GetInt(), 2);
  EXPECT_EQ(Sys("@ParamStr").GetStrAt(1), "second");
  // A direct read past the end gives "". The script's @ParamStr[5] below is an error instead,
  // whose text names the element and then, on a new line, the reason.
  EXPECT_EQ(Sys("@ParamStr").GetStrAt(5), "");
  // Read without an index, the list gives no text, although it has two arguments.
  EXPECT_EQ(Sys("@ParamStr").GetStr(), "");
  EXPECT_EQ(Sys("@ParamStr").GetCount(), 2);
  EXPECT_EQ(Run("x = @ParamStr[1]"), "");
  EXPECT_EQ(x.GetStr(), "second");
  EXPECT_EQ(Run("x = @ParamStr[5]"), "@ParamStr[5]\r\n要素数を超えています");
  // With both flags false the search ignores letter case.
  EXPECT_EQ(Sys("@ParamStr").IndexOfStr("SECOND", false, false), 1);

  // The key arrays.
  Scene.Wheel[0] = true;
  TCustomParam& b = Var("b", PT_BOOL);
  // 258 is 256 key codes and the two wheel directions: element 256 is wheel down, set above, and
  // 257 is wheel up.
  EXPECT_EQ(Sys("@KeyPush").GetCount(), 258);
  EXPECT_EQ(Sys("@KeyPush").GetDimCount(), 1);
  EXPECT_EQ(Sys("@KeyPush").GetDimSize(0), 258);
  EXPECT_EQ(Run("b = @KeyPush[256]"), "");
  EXPECT_TRUE(b.GetFlag());
  EXPECT_EQ(Run("b = @KeyPush[257]"), "");
  EXPECT_FALSE(b.GetFlag());
  EXPECT_EQ(Run("b = @KeyPush[65]"), "");
  EXPECT_TRUE(b.GetFlag());
  // A negative index reads as false without an error, while 300, past the end, raises one.
  EXPECT_EQ(Run("b = @KeyPush[-1]"), "");
  EXPECT_FALSE(b.GetFlag());
  EXPECT_EQ(Run("b = @KeyPush[300]"), "@KeyPush[300]\r\n要素数を超えています");
  // Without an index the array reads as false even though element 65 is true.
  EXPECT_FALSE(Sys("@KeyPush").GetFlag());
  // 66 and 67 are KeyHeld plus 1 and plus 2, which the fake gives to clicked and repeated.
  EXPECT_TRUE(Sys("@KeyClick").GetFlagAt(66));
  EXPECT_TRUE(Sys("@KeyRepeat").GetFlagAt(67));
  EXPECT_FALSE(Sys("@KeyRepeat").GetFlagAt(65));
  Sys("@KeyPush").SetFlagAt(3, true);  // writing an element does nothing
  EXPECT_FALSE(Sys("@KeyPush").GetFlagAt(3));

  // @TextDelay from text.
  TCustomParam& delay = Sys("@TextDelay");
  delay.SetInt(30);
  // Unreadable text passed to SetStr leaves the old 30. The script assignment further down takes
  // the other path and stores 0 for the same text.
  delay.SetStr("abc");
  EXPECT_EQ(DefaultTextWait, 30);
  delay.SetStr("80");
  EXPECT_EQ(DefaultTextWait, 80);
  EXPECT_EQ(Run("@TextDelay = \"abc\""), "");
  EXPECT_EQ(DefaultTextWait, 0);
  // A reset of the table also restores the delay, from 0 to 50.
  ParamMan->Reset();
  EXPECT_EQ(Sys("@TextDelay").GetInt(), 50);

  // @Week on a Sunday (2026-12-20 is one); writing @LPush does nothing and raises nothing.
  CachedNowSource() = [] {
    platform::TLocalTime t;
    t.DayOfWeek = 0;
    return t;
  };
  // The clock counts weekdays from 0 for Sunday and the variable from 1, so 0 becomes 1.
  EXPECT_EQ(Sys("@Week").GetInt(), 1);
  Scene.LeftPushed = false;
  EXPECT_EQ(Run("@LPush = 1"), "");
  // The direct setter is as silent as the statement before it, and the state stays with the scene.
  Sys("@LPush").SetInt(1);
  EXPECT_FALSE(Sys("@LPush").GetFlag());
}

TEST_F(SysVarsTest, ProjectValuesAndTitleAsFlagAndFloat) {
  TProjectStart start;
  start.ProgramFile = (w.Dir.Path() / "player").string();
  TProject project(start);
  project.Width = 800;
  project.Height = 600;
  // Links a local object. The pointer is cleared at the end of the test, before the project is
  // destroyed.
  Project = &project;
  EXPECT_EQ(Sys("@ScrWidth").GetInt(), 800);
  EXPECT_EQ(Sys("@ScrHeight").GetStr(), "600");
  // Any non-empty title is true as a flag, "0" or not. The number comes from an integer reading:
  // "123" gives 123, while "1.5" is no integer and gives 0.
  const struct {
    const char* title;
    bool flag;
    long double asFloat;
  } cases[] = {{"情報", true, 0}, {"123", true, 123}, {"1.5", true, 0}, {"", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    project.Title = c.title;
    EXPECT_EQ(Sys("@Title").GetStr(), c.title);
    EXPECT_EQ(Sys("@Title").GetFlag(), c.flag);
    EXPECT_EQ(Sys("@Title").GetFloat(), c.asFloat);  // read as an integer, never as a float
    Sys("@Title").SetStr("changed");                 // read-only
    EXPECT_EQ(project.Title, c.title);
  }
  Project = nullptr;
  // Without a project the title reads as empty text.
  EXPECT_EQ(Sys("@Title").GetStr(), "");
}

// Each cell of the two conversion tables, on one system variable of the kind: @SelIndex
// (integer), @Pi (float, read-only), @CGDither (flag) and @SelStr (string).
TEST_F(SysVarsTest, TheConversionTables) {
  TCustomParam& i = Sys("@SelIndex");
  TCustomParam& f = Sys("@Pi");
  TCustomParam& b = Sys("@CGDither");
  TCustomParam& s = Sys("@SelStr");
  // Getters.
  ParamMan->SelIndex = -7;
  EXPECT_EQ(i.GetInt(), -7);
  EXPECT_EQ(i.GetFloat(), -7.0L);
  EXPECT_TRUE(i.GetFlag());
  EXPECT_EQ(i.GetStr(), "-7");
  // The integer reading drops the fraction, and the text form keeps 15 significant digits.
  EXPECT_EQ(f.GetInt(), 3);
  EXPECT_EQ(f.GetFloat(), acosl(-1));
  EXPECT_TRUE(f.GetFlag());
  EXPECT_EQ(f.GetStr(), "3.14159265358979");
  Scene.Dither = true;
  EXPECT_EQ(b.GetInt(), 1);
  EXPECT_EQ(b.GetFloat(), 1.0L);
  EXPECT_TRUE(b.GetFlag());
  EXPECT_EQ(b.GetStr(), "TRUE");
  // Text becomes a number only if it reads as an integer: "$10" is hexadecimal and gives 16, "2.5"
  // gives 0. The flag asks only whether there is text, so even "FALSE" is true here.
  const struct {
    const char* text;
    std::int32_t asInt;
    bool asFlag;
  } texts[] = {{"42", 42, true}, {"$10", 16, true},  {"2.5", 0, true},
               {"abc", 0, true}, {"FALSE", 0, true}, {"", 0, false}};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.text);
    ParamMan->SelStr = t.text;
    EXPECT_EQ(s.GetInt(), t.asInt);
    // The float goes by way of the integer reading, so "2.5" gives 0 and not 2.5.
    EXPECT_EQ(s.GetFloat(), static_cast<long double>(t.asInt));
    EXPECT_EQ(s.GetFlag(), t.asFlag);
    EXPECT_EQ(s.GetStr(), t.text);
  }
  // Setters into the integer.
  i.SetInt(5);
  EXPECT_EQ(ParamMan->SelIndex, 5);
  // Cuts toward zero: -2.9 becomes -2, where rounding down would give -3.
  i.SetFloat(-2.9L);
  EXPECT_EQ(ParamMan->SelIndex, -2);
  i.SetFlag(true);
  EXPECT_EQ(ParamMan->SelIndex, 1);
  i.SetStr("12");
  EXPECT_EQ(ParamMan->SelIndex, 12);
  i.SetStr("1.5");  // unreadable as an integer: unchanged
  EXPECT_EQ(ParamMan->SelIndex, 12);
  // Into the float: every float system variable is read-only, and nothing raises.
  f.SetInt(1);
  f.SetFloat(2);
  f.SetFlag(false);
  f.SetStr("4");
  EXPECT_EQ(f.GetFloat(), acosl(-1));
  // Into the flag.
  const struct {
    const char* what;
    std::function<void()> set;
    bool expected;
  } flags[] = {
      {"SetInt 2", [&] { b.SetInt(2); }, true},
      {"SetInt 0", [&] { b.SetInt(0); }, false},
      {"SetFloat 0.5", [&] { b.SetFloat(0.5L); }, true},
      {"SetFlag false", [&] { b.SetFlag(false); }, false},
      {"SetStr 3", [&] { b.SetStr("3"); }, true},
      {"SetStr TRUE", [&] { b.SetStr("TRUE"); }, false},
      {"SetStr -1", [&] { b.SetStr("-1"); }, true},
      {"SetStr abc", [&] { b.SetStr("abc"); }, false},
  };
  for (const auto& c : flags) {
    SCOPED_TRACE(c.what);
    c.set();
    EXPECT_EQ(Scene.Dither, c.expected);
  }
  // Into the string.
  s.SetInt(-3);
  EXPECT_EQ(ParamMan->SelStr, "-3");
  s.SetFloat(0.25L);
  EXPECT_EQ(ParamMan->SelStr, "0.25");
  s.SetFlag(true);
  EXPECT_EQ(ParamMan->SelStr, "TRUE");
  s.SetStr("abc");
  EXPECT_EQ(ParamMan->SelStr, "abc");
  // Elements: the plain value for the scalar kinds, text forms for the string kinds.
  EXPECT_EQ(i.GetIntAt(9), 12);
  i.SetIntAt(4, 8);
  EXPECT_EQ(ParamMan->SelIndex, 8);
  // The element setter follows another rule than SetStr. There "3" made the flag true; here "1"
  // makes it false, and "TRUE" makes it true.
  b.SetStrAt(0, "1");  // a flag element stores whether the text is "TRUE"
  EXPECT_FALSE(Scene.Dither);
  b.SetStrAt(0, "TRUE");
  EXPECT_TRUE(Scene.Dither);
  ParamMan->SelStr = "FALSE";
  // As an element, "FALSE" is false, although GetFlag on the same text gives true. "7" is true as
  // an element.
  EXPECT_FALSE(s.GetFlagAt(0));
  ParamMan->SelStr = "7";
  EXPECT_TRUE(s.GetFlagAt(3));
  EXPECT_EQ(s.GetFloatAt(0), 7.0L);
  s.SetFlagAt(0, false);
  EXPECT_EQ(ParamMan->SelStr, "FALSE");
  // Unique and RemoveValue change nothing; the fills and shape changes neither.
  s.Unique();
  s.RemoveValue(nullptr);
  s.FillStr("x");
  // The shape stays that of a scalar, so the count below is still 1.
  s.SetCount(5);
  EXPECT_EQ(ParamMan->SelStr, "FALSE");
  EXPECT_EQ(s.GetCount(), 1);
}

TEST_F(SysVarsTest, OraclesOfTheClocks) {
  // Pi to the last bit of the 80-bit float.
  const long double pi = Sys("@Pi").GetFloat();
  const long double glibc = acosl(-1);
  // Compares 10 bytes because the 80-bit format has that many; the rest of a long double is
  // padding whose contents are not defined.
  EXPECT_EQ(std::memcmp(&pi, &glibc, 10), 0);
  // One hour, minute and second as fractions of a day.
  EXPECT_NEAR(static_cast<double>(Sys("@1Hour").GetFloat() * 24), 1.0, 1e-15);
  EXPECT_NEAR(static_cast<double>(Sys("@1Min").GetFloat() * 1440), 1.0, 1e-15);
  EXPECT_NEAR(static_cast<double>(Sys("@1Sec").GetFloat() * 86400), 1.0, 1e-15);
  // The date parts against the C library's local time of the same instant, in several zones
  // and around a year's end.
  const std::int64_t instants[] = {1798848000, 1798761599, 951782400, 0};  // 2027-01-01...
  for (const std::int64_t instant : instants) {
    SCOPED_TRACE(instant);
    CachedNowSource() = [instant] { return platform::LocalTimeOf(instant); };
    GameClock += 16;  // a new frame reads again
    const time_t t = static_cast<time_t>(instant);
    tm parts{};
    // The expected parts come from the C library, independently of the engine's own conversion.
    ASSERT_NE(localtime_r(&t, &parts), nullptr);
    // tm counts years from 1900 and months and weekdays from 0, while the script variables hold
    // the full year and count months and weekdays from 1.
    EXPECT_EQ(Sys("@Year").GetInt(), parts.tm_year + 1900);
    EXPECT_EQ(Sys("@Month").GetInt(), parts.tm_mon + 1);
    EXPECT_EQ(Sys("@Day").GetInt(), parts.tm_mday);
    EXPECT_EQ(Sys("@Week").GetInt(), parts.tm_wday + 1);
    EXPECT_EQ(Sys("@Hour").GetInt(), parts.tm_hour);
    EXPECT_EQ(Sys("@Min").GetInt(), parts.tm_min);
    EXPECT_EQ(Sys("@Sec").GetInt(), parts.tm_sec);
  }
  // Within a frame the reading stays, however the clock moves.
  CachedNowSource() = [] { return platform::LocalTimeOf(1798848000); };
  GameClock += 16;
  const std::int32_t year = Sys("@Year").GetInt();
  CachedNowSource() = [] { return platform::LocalTimeOf(0); };
  // The source has changed but GameClock has not, so the value read earlier in this frame must
  // still be given. A page thus sees one date and time throughout a frame.
  EXPECT_EQ(Sys("@Year").GetInt(), year);
  // Moving the game clock is what makes the cached time out of date.
  GameClock += 16;
  EXPECT_NE(Sys("@Year").GetInt(), year);
  // The game clock and the frame counter follow the frame loop.
  test::FrameDriver frames(test::TFrameSteps{});
  frames.Run(3, 20);
  EXPECT_EQ(Sys("@TickCount").GetInt(), GameClock);
  EXPECT_EQ(Sys("@UpdateCount").GetInt(), UpdateCount);
  const std::int32_t ticks = GameClock, updates = UpdateCount;
  // One step of 40 must move the clock by 40 and the frame counter by 1, whatever both held
  // before.
  frames.Step(40);
  EXPECT_EQ(Sys("@TickCount").GetInt(), ticks + 40);
  EXPECT_EQ(Sys("@UpdateCount").GetInt(), updates + 1);
  // The platform's millisecond timer never goes back.
  std::uint32_t last = static_cast<std::uint32_t>(Sys("@PCTickCount").GetInt());
  for (int k = 0; k < 1000; ++k) {
    const auto now = static_cast<std::uint32_t>(Sys("@PCTickCount").GetInt());
    // The unsigned difference also holds when the counter wraps: from FFFFFFFF to 0 it is 1. A
    // step back by 1 would give 4294967295 and fail.
    EXPECT_LE(now - last, 1000u);  // modulo 2^32: no step back
    last = now;
  }
}

TEST_F(SysVarsTest, ResultInCalledPagesOfEachReturnKind) {
  // The kinds 0 to 4 are the return kinds a page can declare here, from PT_NONE to string.
  for (std::uint8_t kind = 0; kind <= 4; ++kind) {
    SCOPED_TRACE(static_cast<int>(kind));
    TScriptWriter main("main.qsb");
    // The called page's result goes to the variable r.
    main.Call("f.qsb", 0, "r", {});
    main.Continuing(false).Calc("done = 1");
    w.Write(main);
    TScriptWriter f("f.qsb");
    f.ReturnKind() = kind;
    // The wait keeps f.qsb the current page after the frame, so @Result can be examined while the
    // page is still running.
    f.Continuing(false).Wait("1000");
    w.Write(f);
    w.NewInterpreter();
    w.Calls->StartPage("main.qsb");
    w.Frames(1);
    // The rest makes sense only inside the called page, so the test stops here if the call was not
    // made.
    ASSERT_EQ(w.Calls->CurrentPage()->Name, "f.qsb");
    TCustomParam& result = Sys("@Result");
    EXPECT_EQ(result.GetKind(), kind);
    // @Result has no storage of its own for this: kind, count and dimensions must be those of the
    // page's return value.
    TCustomParam* target = w.Calls->GetReturnValue();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(result.GetCount(), target->GetCount());
    EXPECT_EQ(result.GetDimCount(), target->GetDimCount());
    if (kind == PT_NONE) {
      // A page that returns a reference holds an unbound one: it reads 0 and takes nothing.
      EXPECT_EQ(result.GetInt(), 0);
      result.SetInt(5);
      EXPECT_EQ(result.GetInt(), 0);
      continue;
    }
    result.SetStr("12");
    // The text goes through the target's own conversion. Integer, float and string give "12" back,
    // but a flag accepts no such text and reads "FALSE".
    EXPECT_EQ(target->GetStr(), kind == PT_BOOL ? "FALSE" : "12");  // as the target converts
    // A change of shape is passed on as well, unlike for the plain scalar variables.
    result.SetDims({3});
    EXPECT_EQ(result.GetCount(), 3);
    EXPECT_EQ(result.GetDimSize(0), 3);
  }
  // No current page: kind 0, getters give zeros.
  w.NewInterpreter();
  // A fresh interpreter has not started a page. The result then has kind 0 and empty text, but
  // still a count of 1.
  EXPECT_EQ(Sys("@Result").GetKind(), 0);
  EXPECT_EQ(Sys("@Result").GetStr(), "");
  EXPECT_EQ(Sys("@Result").GetCount(), 1);
}

TEST_F(SysVarsTest, StackCountAndSender) {
  TScriptWriter main("main.qsb");
  // Arguments are script expressions, so a text needs its own quotes inside the C++ string.
  main.Call("f.qsb", 0, "", {"\"a\"", "\"b\""});
  main.Continuing(false).Calc("done = 1");
  w.Write(main);
  TScriptWriter f("f.qsb");
  f.Call("g.qsb", 0, "", {});
  w.Write(f);
  TScriptWriter g("g.qsb");
  g.Continuing(false).Wait("1000");
  w.Write(g);
  EXPECT_EQ(Sys("@StackCount").GetInt(), 0);
  w.Calls->StartPage("main.qsb");
  w.Frames(1);
  // g.qsb is current and main.qsb and f.qsb wait for it, so two pages are on the stack; the
  // current page is not counted.
  EXPECT_EQ(Sys("@StackCount").GetInt(), 2);
  EXPECT_EQ(Sys("@Sender").GetStr(), "");  // outside an event

  TScriptWriter m2("m2.qsb");
  m2.Continuing(false).Calc("x = 1");
  w.Write(m2);
  TScriptWriter h("h.qsb");
  // Waiting keeps the event's page running past the next frame, so its sender and arguments can
  // still be read.
  h.Continuing(false).Wait("3").Continuing(true).Exit();
  w.Write(h);
  Var("x", PT_INT);
  Scene.Add("button");
  w.NewInterpreter();
  w.Calls->StartPage("m2.qsb");
  w.Frames(1);
  // Posts an event from the button with two arguments, and the next frame starts its page.
  Scene.Post("button", "h.qsb", {"a", "b"});
  w.Frames(1);
  EXPECT_EQ(Sys("@Sender").GetStr(), "button");
  // The arguments are now those of the event.
  EXPECT_EQ(Sys("@ParamCount").GetInt(), 2);
  // The control is freed while its event's page is still running. @Sender must then read as empty
  // and not reach for the freed object.
  Scene.Free("button");
  EXPECT_EQ(Sys("@Sender").GetStr(), "");  // its sender was freed
}

TEST_F(SysVarsTest, TheLinkedValuesAgainstRecordingFakes) {
  // Mouse and clicks of the active layer.
  std::vector<std::string> moves;
  // The hooks append to local lists by reference. The fixture's destructor replaces them, and
  // nothing calls them between the end of the test and that point.
  HostWindow().SetMouseX = [&](std::int32_t x) { moves.push_back("x" + std::to_string(x)); };
  HostWindow().SetMouseY = [&](std::int32_t y) { moves.push_back("y" + std::to_string(y)); };
  Scene.Mouse[0] = 12;
  EXPECT_EQ(Sys("@MouseX").GetInt(), 12);
  EXPECT_EQ(Run("@MouseX = 100"), "");
  EXPECT_EQ(Run("@MouseY = 7"), "");
  // Reads come from the scene but writes go to the window hooks. Comparing the whole list shows
  // that each statement called its own hook exactly once.
  EXPECT_EQ(moves, (std::vector<std::string>{"x100", "y7"}));
  EXPECT_EQ(Run("@LClick = TRUE"), "");
  EXPECT_TRUE(Scene.LeftClick);
  EXPECT_TRUE(Sys("@LClick").GetFlag());
  Scene.Wheel[1] = true;
  EXPECT_TRUE(Sys("@WheelUp").GetFlag());
  EXPECT_FALSE(Sys("@WheelDown").GetFlag());
  EXPECT_FALSE(Sys("@IsDebug").GetFlag());

  // Full screen and display modes, without and with a screen manager.
  std::vector<std::string> window;
  HostWindow().SetFullScreen = [&](bool b) { window.push_back(b ? "full" : "windowed"); };
  HostWindow().ApplyDisplayMode = [&] { window.push_back("apply"); };
  EXPECT_FALSE(Sys("@FullScr").GetFlag());
  EXPECT_EQ(Sys("@DisplayModeCount").GetInt(), 0);
  // Without a screen manager the write is accepted silently and must not call the window.
  EXPECT_EQ(Run("@DisplayModeIndex = 2"), "");
  EXPECT_TRUE(window.empty());
  TFakeScreen screen;
  ScreenMan = &screen;
  screen.FullScreen = 1;
  EXPECT_TRUE(Sys("@FullScr").GetFlag());
  // The write asks the window for the change through its hook and does not set the manager's field
  // itself.
  EXPECT_EQ(Run("@FullScr = FALSE"), "");
  EXPECT_EQ(Sys("@DisplayModeCount").GetInt(), 3);
  EXPECT_EQ(Run("@DisplayModeIndex = 2"), "");
  // The index is stored in the manager and the window is asked to apply it. The list below also
  // shows that the write made without a manager left no late call behind.
  EXPECT_EQ(screen.BestIndex, 2);
  EXPECT_EQ(Sys("@DisplayModeIndex").GetInt(), 2);
  EXPECT_EQ(window, (std::vector<std::string>{"windowed", "apply"}));

  // Sound and dither.
  EXPECT_TRUE(Sys("@SoundON").GetFlag());
  EXPECT_EQ(Run("@SoundON = FALSE"), "");
  EXPECT_FALSE(Scene.SoundOn);
  EXPECT_EQ(Run("@CGDither = TRUE"), "");
  EXPECT_TRUE(Scene.Dither);

  // The focus: refused for a missing, paused, hidden and non-key control and the empty text.
  for (const char* name : {"paused", "hidden", "nokeys", "ok"}) Scene.Add(name);
  for (const char* name : {"", "missing", "paused", "hidden", "nokeys"}) {
    SCOPED_TRACE(name);
    Sys("@ActiveCompo").SetStr(name);
    // The fake would have taken any control, so a null here means that the caller checked first.
    EXPECT_EQ(Scene.Focus, nullptr);
    EXPECT_EQ(Sys("@ActiveCompo").GetStr(), "");
  }
  Sys("@ActiveCompo").SetStr("ok");
  ASSERT_NE(Scene.Focus, nullptr);
  EXPECT_EQ(Sys("@ActiveCompo").GetStr(), "ok");

  // MIDI, without and with a manager.
  EXPECT_EQ(Sys("@MidiPort").GetStr(), "");
  // Without a manager the list has no elements, where a scalar without its source keeps a count of
  // 1.
  EXPECT_EQ(Sys("@MidiPorts").GetCount(), 0);
  EXPECT_EQ(Sys("@MidiPorts").GetStr(), "");
  Sys("@MidiPort").SetStr("Synth");  // nothing to select
  TFakeMidi midi;
  MidiMan = &midi;
  EXPECT_EQ(Sys("@MidiPorts").GetCount(), 2);
  EXPECT_EQ(Sys("@MidiPorts").GetStr(), "Mapper");
  EXPECT_EQ(Sys("@MidiPorts").GetStrAt(1), "Synth");
  // Port names are found regardless of letter case, as the call arguments were.
  EXPECT_EQ(Sys("@MidiPorts").IndexOfStr("synth", false, false), 1);
  Sys("@MidiPort").SetStr("Synth");
  EXPECT_EQ(midi.Current, "Synth");
  EXPECT_EQ(Sys("@MidiPort").GetStr(), "Synth");

  // The default history.
  EXPECT_EQ(Sys("@HistoryCount").GetInt(), 0);
  test::TMemoryHistoryFormats histories;
  // The default history is the format whose name is empty; @HistoryCount and @HistoryMaxCount
  // refer to it.
  histories.Formats[""].Entries = {"a", "b", "c"};
  EXPECT_EQ(Sys("@HistoryCount").GetInt(), 3);
  Sys("@HistoryMaxCount").SetInt(20);
  EXPECT_EQ(histories.Formats[""].MaxCount, 20);
  EXPECT_EQ(Sys("@HistoryMaxCount").GetInt(), 20);

  // Settings of the table and the engine.
  EXPECT_EQ(Run("@Cursor = \"hand.cur\""), "");
  EXPECT_EQ(DefaultCursorFile, "hand.cur");
  // A process-wide setting that the fixture does not restore, so the test clears it for those that
  // follow.
  DefaultCursorFile.clear();
  EXPECT_EQ(Sys("@Fonts").GetStr(), "");  // no font list yet
  // Gives different lists for the two requests, so @Fonts and @FixedFonts cannot be exchanged
  // unnoticed.
  struct TFonts : TFontListLink {
    std::vector<std::string> GetFontList(bool fixedOnly) const override {
      if (fixedOnly) return {"ＭＳ ゴシック"};
      return {"ＭＳ ゴシック", "Arial", "pixel"};
    }
  } fonts;
  FontList = &fonts;
  // Names are joined by CR LF with none after the last, in the order the list gave them.
  EXPECT_EQ(Sys("@Fonts").GetStr(), "ＭＳ ゴシック\r\nArial\r\npixel");
  EXPECT_EQ(Sys("@FixedFonts").GetStr(), "ＭＳ ゴシック");
  // The fixture's destructor does not clear this link, and fonts is a local of this test.
  FontList = nullptr;
}

TEST_F(SysVarsTest, TempForwardsAndNeverToItself) {
  // Without a name: 0, kind 0, and writes are silent.
  EXPECT_EQ(Sys("@Temp").GetInt(), 0);
  EXPECT_EQ(Sys("@Temp").GetKind(), 0);
  EXPECT_EQ(Sys("@Temp").GetCount(), 1);
  // There is no target to write to, and the call must still end without an error.
  Sys("@Temp").SetInt(3);
  // An integer array named.
  TCustomParam& a = Var("arr", PT_INT);
  a.SetDims({4});
  a.SetIntAt(2, 42);
  // From here on @Temp takes its kind, count and elements from the variable of this name.
  ParamMan->TempName = "arr";
  EXPECT_EQ(Sys("@Temp").GetKind(), PT_INT);
  EXPECT_EQ(Sys("@Temp").GetCount(), 4);
  TCustomParam& x = Var("x", PT_INT);
  // Element 2 of @Temp is element 2 of arr, set to 42 above. The write to element 3 goes the
  // opposite way.
  EXPECT_EQ(Run("x = @Temp[2]"), "");
  EXPECT_EQ(x.GetInt(), 42);
  EXPECT_EQ(Run("@Temp[3] = 9"), "");
  EXPECT_EQ(a.GetIntAt(3), 9);
  // The regression: a name that finds @Temp itself, in any case, is no target.
  for (const char* name : {"@Temp", "@TEMP", "@temp"}) {
    SCOPED_TRACE(name);
    ParamMan->TempName = name;
    EXPECT_TRUE(NamesTempItself(name));
    // Followed as a target, @Temp would look itself up again without end. Such a name counts as no
    // name: reads give 0 and writes vanish.
    EXPECT_EQ(Sys("@Temp").GetInt(), 0);
    EXPECT_EQ(Sys("@Temp").GetKind(), 0);
    Sys("@Temp").SetInt(5);
    Sys("@Temp").SetDims({2});
    EXPECT_EQ(Run("@Temp = 7"), "");
    EXPECT_EQ(Run("x = @Temp"), "");
    // x held 42 before the first round, so the 0 was really assigned and is not a leftover.
    EXPECT_EQ(x.GetInt(), 0);
  }
  EXPECT_FALSE(NamesTempItself("arr"));
  // Only @Temp itself is excluded; another system variable is not refused by this test.
  EXPECT_FALSE(NamesTempItself("@Result"));
}

// The queries answered by the real scene root, fed as the window feeds it.
TEST(SysVarsScene, TheSceneRootAnswers) {
  test::TSceneHarness h(64, 48);
  // There is no fixture here, so the lookup goes straight to the global table that the harness has
  // set up.
  const auto sys = [](const char* name) -> TCustomParam& {
    return *ParamMan->FindVariableItem(name)->Value;
  };
  h.MoveMouse(5, 7);
  h.KeyDown(65);
  // The input is given before the frame and the variables are read after it, the order in which a
  // running game meets them.
  h.Frame();
  EXPECT_EQ(sys("@MouseX").GetInt(), 5);
  EXPECT_EQ(sys("@MouseY").GetInt(), 7);
  EXPECT_TRUE(sys("@KeyPush").GetFlagAt(65));
  EXPECT_FALSE(sys("@KeyPush").GetFlagAt(66));
  // Read before the press, so the true below must come from it.
  EXPECT_FALSE(sys("@LPush").GetFlag());
  h.PressMouse(test::TMouseButton::Left);
  h.Frame();
  EXPECT_TRUE(sys("@LPush").GetFlag());
  // Cleared before it is set, so both directions are seen whatever the press above has left.
  sys("@LClick").SetFlag(false);
  EXPECT_FALSE(sys("@LClick").GetFlag());
  sys("@LClick").SetFlag(true);
  EXPECT_TRUE(sys("@LClick").GetFlag());
  // The write must reach the active layer itself and not merely be remembered by the variable.
  EXPECT_TRUE(h.Scene->GetActiveLayer()->GetLeftPress());
  EXPECT_TRUE(sys("@SoundON").GetFlag());
  sys("@SoundON").SetFlag(false);
  EXPECT_FALSE(h.Scene->GetSoundOn());
  sys("@CGDither").SetFlag(true);
  EXPECT_EQ(h.Scene->GetCGDither(), sys("@CGDither").GetFlag());
  // The real root must refuse an unknown control as the fake did, leaving no focus to name.
  sys("@ActiveCompo").SetStr("missing");
  EXPECT_EQ(sys("@ActiveCompo").GetStr(), "");
}

}  // namespace
}  // namespace orvi
