/*
 * Gives the script's built-in @ variables their names, kinds and values, backed by live engine
 * state rather than stored copies. A variable's id indexes the table for its kind, and the kind
 * picks one of the native readers or writers, whose result is converted to the type the caller
 * asked for. @Result and @Temp have no value of their own and pass each operation on to another
 * parameter, looked up again at each use. Array variables answer by element through separate paths
 * and ignore element writes. Missing managers mostly yield zero, false or empty text, while an id
 * that fits no reader raises an error.
 */
#include "script/params/sysvars.h"

#include <algorithm>

#include "core/errors.h"
#include "host/hostglobals.h"
#include "host/hostlinks.h"
#include "platform/clock.h"
#include "scene/scenelink.h"
#include "script/interp/callman.h"
#include "script/params/valuetext.h"
#include "script/project/project.h"
#include "text/fontlist_link.h"
#include "text/historyformats_link.h"

namespace orvi {

namespace {

struct TSystemVariableInfo {
  const char* Name;
  std::uint8_t Kind;  // @Result and @Temp: the kind of their target instead
};

// The position of a row is the variable's id, so the rows have to stay in the order of the sv
// constants. A row moved on its own would give one variable's name and kind to another variable's
// reader.
constexpr TSystemVariableInfo kSystemVariables[kSystemVariableCount] = {
    {"@Result", PT_NONE},
    {"@LClick", PT_BOOL},
    {"@RClick", PT_BOOL},
    {"@LPush", PT_BOOL},
    {"@RPush", PT_BOOL},
    {"@MouseX", PT_INT},
    {"@MouseY", PT_INT},
    {"@TextDelay", PT_INT},
    {"@HistoryCount", PT_INT},
    {"@ParamCount", PT_INT},
    {"@ParamStr", PT_STR},
    {"@Sender", PT_STR},
    {"@ScrWidth", PT_INT},
    {"@ScrHeight", PT_INT},
    {"@TickCount", PT_INT},
    {"@PCTickCount", PT_INT},
    {"@UpdateCount", PT_INT},
    {"@Year", PT_INT},
    {"@Month", PT_INT},
    {"@Day", PT_INT},
    {"@Week", PT_INT},
    {"@Hour", PT_INT},
    {"@Min", PT_INT},
    {"@Sec", PT_INT},
    {"@Fonts", PT_STR},
    {"@FixedFonts", PT_STR},
    {"@FullScr", PT_BOOL},
    {"@Cursor", PT_STR},
    {"@SelStr", PT_STR},
    {"@SelIndex", PT_INT},
    {"@Pi", PT_FLOAT},
    {"@CGDither", PT_BOOL},
    {"@1Hour", PT_FLOAT},
    {"@1Min", PT_FLOAT},
    {"@1Sec", PT_FLOAT},
    {"@KeyPush", PT_BOOL},
    {"@KeyClick", PT_BOOL},
    {"@DisplayModeCount", PT_INT},
    {"@DisplayModeIndex", PT_INT},
    {"@Title", PT_STR},
    {"@SoundON", PT_BOOL},
    {"@ActiveCompo", PT_STR},
    {"@KeyRepeat", PT_BOOL},
    {"@HistoryMaxCount", PT_INT},
    {"@Temp", PT_NONE},
    {"@MidiPort", PT_STR},
    {"@MidiPorts", PT_STR},
    {"@WheelDown", PT_BOOL},
    {"@WheelUp", PT_BOOL},
    {"@IsDebug", PT_BOOL},
    {"@StackCount", PT_INT},
};

// Pi to the 64 bits of an 80-bit float's mantissa.
constexpr long double kPi = 0xc.90fdaa22168c235p-2L;

constexpr std::int32_t kMillisecondsPerDay = 86400000;

// A time of day as the date functions' EncodeTime gives it: a fraction of a day.
double EncodeTimeOfDay(std::int32_t h, std::int32_t m, std::int32_t s) {
  // The milliseconds are worked out in 32-bit integers, and the cast makes the division a floating
  // one. One hour gives 3600000 / 86400000, or 1/24; without the cast the result would be 0.
  return static_cast<double>(((h * 60 + m) * 60 + s) * 1000) / kMillisecondsPerDay;
}

// Being noreturn, it can end the default branch of a value-returning switch without a dummy
// return.
[[noreturn]] void RaiseInternal() {
  throw EOrviError("内部エラー");
}

bool IsKeyArray(int id) {
  return id == svKeyPush || id == svKeyClick || id == svKeyRepeat;
}

// Covers the key arrays too, so code that treats flag elements and text elements differently has
// to test IsKeyArray first.
bool IsArray(int id) {
  return IsKeyArray(id) || id == svParamStr || id == svMidiPorts;
}

// A missing manager and a negative count both become 0, so the bounds test in ArrayElementText
// then rejects every index.
std::int32_t MidiPortCount() {
  return MidiMan != nullptr ? std::max(MidiMan->PortCount(), 0) : 0;
}

// Puts a line break after each face and then trims the ends, so faces A and B give "A\r\nB".
// Blanks inside a name stay. The unsigned cast in the trimming keeps bytes of 0x80 and above, as
// in multibyte names, from counting as blanks where char is signed.
std::string FontsText(bool fixedOnly) {
  if (FontList == nullptr) return std::string();
  std::string text;
  for (const std::string& face : FontList->GetFontList(fixedOnly)) text += face + "\r\n";
  // The list is trimmed: no blank or line break at either end.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  std::size_t first = 0;
  while (first < text.size() && blank(text[first])) ++first;
  return text.substr(first);
}

// Can return null, so callers test the result before using it; the readers then give 0 and the
// writer does nothing.
THistoryLink* DefaultHistory() {
  return TextHistoryFormats != nullptr ? TextHistoryFormats->Find("") : nullptr;
}

// The element reading of an array variable, as text.
std::string ArrayElementText(int id, std::int32_t i) {
  // An index outside the array yields empty text, tested before the owner is asked for the
  // element. Key arrays have no text elements and would reach the error branch, so callers send
  // them to KeyElement.
  switch (id) {
    case svParamStr: {
      const TCallMan* calls = SystemCallMan();
      if (calls == nullptr || i < 0 || i >= calls->GetArgCount()) return std::string();
      return calls->GetArg(i);
    }
    case svMidiPorts:
      if (i < 0 || i >= MidiPortCount()) return std::string();
      return MidiMan->PortName(i);
    default:
      RaiseInternal();
  }
}

bool KeyElement(int id, std::int32_t i) {
  if (Bases == nullptr || i < 0 || i >= kKeyArrayCount) return false;
  // Indices 256 and 257 stand for the wheel in all three key arrays. They are answered before the
  // switch, so the key queries do not receive them.
  if (i == 256) return Bases->WheelDown();
  if (i == 257) return Bases->WheelUp();
  switch (id) {
    case svKeyPush:
      return Bases->IsKeyDown(i);
    case svKeyClick:
      return Bases->IsKeyClicked(i);
    // Callers check IsKeyArray first, which leaves only svKeyRepeat for this branch.
    default:
      return Bases->IsKeyRepeated(i);
  }
}

// ---- the native readings and writings, by kind

std::int32_t ReadInt(int id) {
  // Null when no call manager is available; the argument and stack counts then read as 0.
  TCallMan* calls = SystemCallMan();
  switch (id) {
    case svMouseX:
      return Bases ? Bases->MouseX() : 0;
    case svMouseY:
      return Bases ? Bases->MouseY() : 0;
    case svTextDelay:
      return DefaultTextWait;
    case svHistoryCount:
      return DefaultHistory() ? DefaultHistory()->GetExtent() : 0;
    case svParamCount:
      return calls ? calls->GetArgCount() : 0;
    case svScrWidth:
      return Project ? Project->Width : 0;
    case svScrHeight:
      return Project ? Project->Height : 0;
    case svTickCount:
      return GameClock;
    // The result is signed, so 2147483648 ms, a little under 25 days, reads as -2147483648.
    // Scripts that time an interval should rely on the difference of two readings, not on their
    // size.
    case svPCTickCount:
      // The low 32 bits, wrapping as a 32-bit millisecond timer does.
      return static_cast<std::int32_t>(
          static_cast<std::uint32_t>(platform::MonotonicMilliseconds()));
    case svUpdateCount:
      return UpdateCount;
    case svYear:
      return CachedNow().Year;
    case svMonth:
      return CachedNow().Month;
    case svDay:
      return CachedNow().Day;
    case svWeek:
      // Scripts see a number one higher than the clock's, so a DayOfWeek of 0 reads as 1.
      return CachedNow().DayOfWeek + 1;
    case svHour:
      return CachedNow().Hour;
    case svMin:
      return CachedNow().Minute;
    case svSec:
      return CachedNow().Second;
    case svSelIndex:
      return ParamMan ? ParamMan->SelIndex : 0;
    case svDisplayModeCount:
      return ScreenMan ? ScreenMan->ModeCount() : 0;
    case svDisplayModeIndex:
      return ScreenMan ? ScreenMan->BestIndex : 0;
    case svHistoryMaxCount:
      return DefaultHistory() ? DefaultHistory()->GetMaxCount() : 0;
    case svStackCount:
      return calls ? calls->Stack.Count() : 0;
    default:
      RaiseInternal();
  }
}

// An id without a case is ignored here, whereas ReadInt raises for one. This is what makes a
// script's assignment to @Year or @ScrWidth harmless. The host's callbacks may be unset and are
// tested before each call.
void WriteInt(int id, std::int32_t n) {
  switch (id) {
    case svMouseX:
      if (HostWindow().SetMouseX) HostWindow().SetMouseX(n);
      return;
    case svMouseY:
      if (HostWindow().SetMouseY) HostWindow().SetMouseY(n);
      return;
    case svTextDelay:
      DefaultTextWait = n;
      return;
    case svSelIndex:
      if (ParamMan) ParamMan->SelIndex = n;
      return;
    case svDisplayModeIndex:
      if (ScreenMan == nullptr) return;
      // The callback is given no index, so the new one is stored first; in the other order it
      // would run while BestIndex still held the old mode.
      ScreenMan->BestIndex = n;
      if (HostWindow().ApplyDisplayMode) HostWindow().ApplyDisplayMode();
      return;
    case svHistoryMaxCount:
      if (DefaultHistory()) DefaultHistory()->SetMaxCount(n);
      return;
    default:
      return;  // read-only
  }
}

long double ReadFloat(int id) {
  switch (id) {
    case svPi:
      return kPi;
    // The three durations are fractions of a day, so they can be added to day-based time values:
    // an hour is about 0.0416667, a minute 0.000694444 and a second 0.0000115741.
    case sv1Hour:
      return EncodeTimeOfDay(1, 0, 0) - EncodeTimeOfDay(0, 0, 0);
    case sv1Min:
      return EncodeTimeOfDay(0, 1, 0) - EncodeTimeOfDay(0, 0, 0);
    case sv1Sec:
      return EncodeTimeOfDay(0, 0, 1) - EncodeTimeOfDay(0, 0, 0);
    default:
      RaiseInternal();
  }
}

// A missing manager reads as false. The wheel flags come from the same two queries as elements 256
// and 257 of the key arrays.
bool ReadFlag(int id) {
  switch (id) {
    case svLClick:
      return Bases && Bases->GetLeftClick();
    case svRClick:
      return Bases && Bases->GetRightClick();
    case svLPush:
      return Bases && Bases->IsLeftPushed();
    case svRPush:
      return Bases && Bases->IsRightPushed();
    case svFullScr:
      return ScreenMan && ScreenMan->FullScreen != 0;
    case svCGDither:
      return Bases && Bases->GetCGDither();
    case svKeyPush:
    case svKeyClick:
    case svKeyRepeat:
      return false;  // the plain value of a key array
    case svSoundON:
      return Bases && Bases->GetSoundOn();
    case svWheelDown:
      return Bases && Bases->WheelDown();
    case svWheelUp:
      return Bases && Bases->WheelUp();
    case svIsDebug:
      return false;
    default:
      RaiseInternal();
  }
}

// Flags without a case, such as the push states, the wheel and the key arrays, drop the write
// silently.
void WriteFlag(int id, bool b) {
  switch (id) {
    case svLClick:
      if (Bases) Bases->SetLeftClick(b);
      return;
    case svRClick:
      if (Bases) Bases->SetRightClick(b);
      return;
    case svFullScr:
      // Only the host callback runs here. ScreenMan->FullScreen, which ReadFlag reports, is not
      // set by this function, so it changes only if the host's side updates it.
      if (HostWindow().SetFullScreen) HostWindow().SetFullScreen(b);
      return;
    case svCGDither:
      if (Bases) Bases->SetCGDither(b);
      return;
    case svSoundON:
      if (Bases) Bases->SetSoundOn(b);
      return;
    default:
      return;  // read-only
  }
}

std::string ReadStr(int id) {
  switch (id) {
    case svParamStr:
      return std::string();  // the plain value
    case svSender: {
      const TCallMan* calls = SystemCallMan();
      return calls ? calls->GetSenderName() : std::string();
    }
    case svFonts:
      return FontsText(false);
    case svFixedFonts:
      return FontsText(true);
    case svCursor:
      return DefaultCursorFile;
    case svSelStr:
      return ParamMan ? ParamMan->SelStr : std::string();
    case svTitle:
      return Project ? Project->Title : std::string();
    case svActiveCompo: {
      const TEventSender* focus = Bases ? Bases->FocusSender() : nullptr;
      return focus ? focus->SenderName() : std::string();
    }
    case svMidiPort:
      return MidiMan ? MidiMan->CurrentPortName() : std::string();
    // The plain value of this array is its first port name, or empty text when there are no ports.
    // @ParamStr differs: its plain value does not look at the arguments.
    case svMidiPorts:
      return ArrayElementText(id, 0);
    default:
      RaiseInternal();
  }
}

void WriteStr(int id, const std::string& s) {
  switch (id) {
    case svCursor:
      DefaultCursorFile = s;
      return;
    case svSelStr:
      if (ParamMan) ParamMan->SelStr = s;
      return;
    case svActiveCompo: {
      // Empty text leaves the focus where it is rather than clearing it.
      if (s.empty() || Bases == nullptr) return;
      TEventSender* control = Bases->FindControlSender(s);
      // Focus moves only to a control that exists, is not paused, is visible and handles keys;
      // otherwise the present focus stays. The null test has to come first because the other tests
      // dereference the control.
      if (control == nullptr || Bases->IsPaused(*control) || !Bases->IsVisible(*control) ||
          !Bases->HandlesKeys(*control))
        return;
      Bases->FocusSenderSet(control);
      return;
    }
    case svMidiPort:
      if (MidiMan) MidiMan->SelectPortByName(s);
      return;
    default:
      return;  // read-only
  }
}

// Ids are checked against the table's size before indexing, so a bad id raises an error instead of
// reading past the array.
std::uint8_t TableKind(int id) {
  if (id < 0 || id >= kSystemVariableCount) RaiseInternal();
  return kSystemVariables[id].Kind;
}

// A text read as an integer for the system conversions; 0 when it does not read.
std::int32_t TextInt(const std::string& s) {
  return TextToInt(s).value_or(0);
}

// The flag of a string element: "TRUE", "FALSE", else a non-zero integer.
bool TextElementFlag(const std::string& s) {
  // Only these exact capitals are recognised as words. Any other text goes through TextInt, so
  // text that does not read as an integer counts as false.
  if (s == "TRUE") return true;
  if (s == "FALSE") return false;
  return TextInt(s) != 0;
}

// Holds no state: names come from the table, and a made value is given nothing but its id.
class TGameSystemVariables : public TSystemVariables {
 public:
  std::string Name(int id) const override {
    if (id < 0 || id >= kSystemVariableCount) RaiseInternal();
    return kSystemVariables[id].Name;
  }
  // Each call makes a new object owned by the caller. Two values made for one id still read and
  // write the same engine state, because neither keeps a copy.
  std::unique_ptr<TParamSystem> MakeValue(int id) const override {
    if (id < 0 || id >= kSystemVariableCount) RaiseInternal();
    return std::make_unique<TParamSystem>(id);
  }
};

}  // namespace

// The single instance is created on the first call and lives until the program ends, so the
// reference may be kept.
const TSystemVariables& GameSystemVariables() {
  static const TGameSystemVariables system;
  return system;
}

// Returns a reference to the stored pointer, so assigning to the result installs an override and
// assigning null removes it. The pointer is not owned; whoever sets it must keep the manager alive
// until the override is removed.
TCallMan*& SystemCallManOverride() {
  static TCallMan* calls = nullptr;
  return calls;
}

// An override wins over the project's own manager. The result is borrowed and may be null, when
// there is no override and no project or the project has no manager.
TCallMan* SystemCallMan() {
  if (SystemCallManOverride() != nullptr) return SystemCallManOverride();
  return Project != nullptr ? Project->CallMan.get() : nullptr;
}

// Uses the same lookup as Target, so it can tell beforehand whether a name would lead @Temp back
// to itself. It compares ids, so any system value with the svTemp id counts, while Target compares
// the object's address.
bool NamesTempItself(const std::string& name) {
  if (!ParamMan) return false;
  const TParamCollectionItem* item = ParamMan->FindVariableItem(name);
  const TParamSystem* system = item ? item->Value->AsSystem() : nullptr;
  return system != nullptr && system->Id == svTemp;
}

// ---- TParamSystem

bool TParamSystem::Forwards() const {
  return Id == svResult || Id == svTemp;
}

// Resolved anew on each call, because the return value follows the running call and TempName may
// change; the borrowed pointer should not be kept. For ids that do not forward the result is null,
// which the bulk operations below rely on to do nothing.
TCustomParam* TParamSystem::Target() const {
  if (Id == svResult) {
    TCallMan* calls = SystemCallMan();
    return calls ? calls->GetReturnValue() : nullptr;
  }
  if (Id == svTemp) {
    if (!ParamMan || ParamMan->TempName.empty()) return nullptr;
    TParamCollectionItem* item = ParamMan->FindVariableItem(ParamMan->TempName);
    // A name that finds @Temp itself is no target: it would forward to itself without end.
    if (item == nullptr || item->Value.get() == this) return nullptr;
    return item->Value.get();
  }
  return nullptr;
}

// For @Result the kind comes from the current page's ReturnKind, not from the target, so it can be
// asked even when there is no return value. PT_NONE means that nothing is there to give a kind.
std::uint8_t TParamSystem::GetKind() const {
  if (Id == svResult) {
    const TCallMan* calls = SystemCallMan();
    const TPage* page = calls ? calls->CurrentPage() : nullptr;
    return page ? page->ReturnKind : PT_NONE;
  }
  if (Id == svTemp) {
    const TCustomParam* target = Target();
    return target ? target->GetKind() : PT_NONE;
  }
  return TableKind(Id);
}

// A forwarding variable without a target counts as one element, like a scalar. The array counts
// are read live, so @ParamStr changes size with the current call and may have 0 elements.
std::int32_t TParamSystem::GetCount() const {
  if (Forwards()) {
    const TCustomParam* target = Target();
    return target ? target->GetCount() : 1;
  }
  if (IsKeyArray(Id)) return kKeyArrayCount;
  if (Id == svParamStr) {
    const TCallMan* calls = SystemCallMan();
    return calls ? calls->GetArgCount() : 0;
  }
  if (Id == svMidiPorts) return MidiPortCount();
  return 1;
}

void TParamSystem::SetCount(std::int32_t n) {
  // Target is null for the other system variables, so their size cannot be changed from a script.
  if (TCustomParam* target = Target()) target->SetCount(n);
}

std::int32_t TParamSystem::GetDimCount() const {
  if (Forwards()) {
    const TCustomParam* target = Target();
    return target ? target->GetDimCount() : 1;
  }
  return TCustomParam::GetDimCount();
}

std::int32_t TParamSystem::GetDimSize(std::int32_t d) const {
  if (Forwards()) {
    const TCustomParam* target = Target();
    return target ? target->GetDimSize(d) : 1;
  }
  // Arrays have a single dimension: dimension 0 spans GetCount elements and any other is 1. A
  // scalar gives 1 throughout.
  return d == 0 ? GetCount() : 1;
}

// ---- scalar getters: the conversion table of the system variables

std::int32_t TParamSystem::GetInt() const {
  // Forwarding is settled before the switch because these two ids can have the kind PT_NONE, which
  // would end in RaiseInternal. Without a target the reading is 0. The other getters follow the
  // same order.
  if (Forwards()) return Target() ? Target()->GetInt() : 0;
  switch (GetKind()) {
    case PT_INT:
      return ReadInt(Id);
    case PT_FLOAT:
      return FloatToInt(ReadFloat(Id));
    case PT_BOOL:
      return ReadFlag(Id) ? 1 : 0;
    case PT_STR:
      return TextInt(ReadStr(Id));
    default:
      RaiseInternal();
  }
}

long double TParamSystem::GetFloat() const {
  if (Forwards()) return Target() ? Target()->GetFloat() : 0;
  switch (GetKind()) {
    case PT_INT:
      return ReadInt(Id);
    case PT_FLOAT:
      return ReadFloat(Id);
    case PT_BOOL:
      return ReadFlag(Id) ? 1 : 0;
    case PT_STR:
      return TextInt(ReadStr(Id));  // as an integer, not as a float
    default:
      RaiseInternal();
  }
}

bool TParamSystem::GetFlag() const {
  if (Forwards()) return Target() ? Target()->GetFlag() : false;
  switch (GetKind()) {
    case PT_INT:
      return ReadInt(Id) != 0;
    case PT_FLOAT:
      return ReadFloat(Id) != 0;
    case PT_BOOL:
      return ReadFlag(Id);
    // Any text that is not empty is true here, even "FALSE". GetFlagAt reads the words instead, so
    // with "FALSE" in @SelStr this gives true and the element reading gives false.
    case PT_STR:
      return !ReadStr(Id).empty();
    default:
      RaiseInternal();
  }
}

std::string TParamSystem::GetStr() const {
  if (Forwards()) return Target() ? Target()->GetStr() : std::string();
  switch (GetKind()) {
    case PT_INT:
      return std::to_string(ReadInt(Id));
    case PT_FLOAT:
      return FloatToText(ReadFloat(Id));
    case PT_BOOL:
      return ReadFlag(Id) ? "TRUE" : "FALSE";
    case PT_STR:
      return ReadStr(Id);
    default:
      RaiseInternal();
  }
}

// ---- scalar setters

void TParamSystem::SetInt(std::int32_t n) {
  // A write without a target is dropped, and the return keeps it from reaching the switch, where
  // PT_NONE would raise. The other scalar setters share this pattern.
  if (Forwards()) {
    if (TCustomParam* target = Target()) target->SetInt(n);
    return;
  }
  switch (GetKind()) {
    case PT_INT:
      return WriteInt(Id, n);
    case PT_FLOAT:
      return;  // every float system variable is read-only
    case PT_BOOL:
      return WriteFlag(Id, n != 0);
    case PT_STR:
      return WriteStr(Id, std::to_string(n));
    default:
      RaiseInternal();
  }
}

void TParamSystem::SetFloat(long double x) {
  if (Forwards()) {
    if (TCustomParam* target = Target()) target->SetFloat(x);
    return;
  }
  switch (GetKind()) {
    case PT_INT:
      return WriteInt(Id, FloatToInt(x));
    case PT_FLOAT:
      return;
    // The value is tested before any rounding, so 0.25 sets the flag.
    case PT_BOOL:
      return WriteFlag(Id, x != 0);
    case PT_STR:
      return WriteStr(Id, FloatToText(x));
    default:
      RaiseInternal();
  }
}

void TParamSystem::SetFlag(bool b) {
  if (Forwards()) {
    if (TCustomParam* target = Target()) target->SetFlag(b);
    return;
  }
  switch (GetKind()) {
    case PT_INT:
      return WriteInt(Id, b ? 1 : 0);
    case PT_FLOAT:
      return;
    case PT_BOOL:
      return WriteFlag(Id, b);
    // Stores the same words GetStr gives for a flag, so a flag copied into a text variable reads
    // the same either way.
    case PT_STR:
      return WriteStr(Id, b ? "TRUE" : "FALSE");
    default:
      RaiseInternal();
  }
}

void TParamSystem::SetStr(const std::string& s) {
  if (Forwards()) {
    if (TCustomParam* target = Target()) target->SetStr(s);
    return;
  }
  switch (GetKind()) {
    case PT_INT:
      // Unreadable text changes nothing.
      if (const auto n = TextToInt(s)) WriteInt(Id, *n);
      return;
    case PT_FLOAT:
      return;
    // Text that does not read as an integer clears the flag, whereas the integer case above leaves
    // its variable unchanged. SetStrAt decides flags by comparing with "TRUE" instead.
    case PT_BOOL:
      return WriteFlag(Id, TextInt(s) != 0);
    case PT_STR:
      return WriteStr(Id, s);
    default:
      RaiseInternal();
  }
}

// ---- element operations: the arrays read their elements, the other kinds their plain value

std::int32_t TParamSystem::GetIntAt(std::int32_t i) const {
  if (Forwards()) return Target() ? Target()->GetIntAt(i) : 0;
  // Key arrays have to be handled before the IsArray test, which also accepts them, because
  // ArrayElementText raises for their ids.
  if (IsKeyArray(Id)) return KeyElement(Id, i) ? 1 : 0;
  if (IsArray(Id)) return TextInt(ArrayElementText(Id, i));
  return GetInt();
}

long double TParamSystem::GetFloatAt(std::int32_t i) const {
  if (Forwards()) return Target() ? Target()->GetFloatAt(i) : 0;
  if (IsKeyArray(Id)) return KeyElement(Id, i) ? 1 : 0;
  // Goes through an integer as GetFloat does for text variables, so an element and a plain text
  // value convert alike.
  if (IsArray(Id)) return TextInt(ArrayElementText(Id, i));
  return GetFloat();
}

bool TParamSystem::GetFlagAt(std::int32_t i) const {
  if (Forwards()) return Target() ? Target()->GetFlagAt(i) : false;
  if (IsKeyArray(Id)) return KeyElement(Id, i);
  if (IsArray(Id)) return TextElementFlag(ArrayElementText(Id, i));
  // A scalar ignores the index, but its text is still judged by the element rule and not by
  // GetFlag's test for empty text.
  if (GetKind() == PT_STR) return TextElementFlag(ReadStr(Id));
  return GetFlag();
}

std::string TParamSystem::GetStrAt(std::int32_t i) const {
  if (Forwards()) return Target() ? Target()->GetStrAt(i) : std::string();
  // An index outside a key array gives "FALSE", while one outside a text array gives empty text.
  if (IsKeyArray(Id)) return KeyElement(Id, i) ? "TRUE" : "FALSE";
  if (IsArray(Id)) return ArrayElementText(Id, i);
  return GetStr();
}

void TParamSystem::SetIntAt(std::int32_t i, std::int32_t n) {
  if (Forwards()) {
    if (TCustomParam* target = Target()) target->SetIntAt(i, n);
    return;
  }
  // Array elements are read-only, so the write is dropped. On a scalar the index is ignored:
  // SetIntAt(5, 100) on @MouseX does the same as SetInt(100).
  if (!IsArray(Id)) SetInt(n);
}

void TParamSystem::SetFloatAt(std::int32_t i, long double x) {
  if (Forwards()) {
    if (TCustomParam* target = Target()) target->SetFloatAt(i, x);
    return;
  }
  if (!IsArray(Id)) SetFloat(x);
}

void TParamSystem::SetFlagAt(std::int32_t i, bool b) {
  if (Forwards()) {
    if (TCustomParam* target = Target()) target->SetFlagAt(i, b);
    return;
  }
  if (!IsArray(Id)) SetFlag(b);
}

void TParamSystem::SetStrAt(std::int32_t i, const std::string& s) {
  if (Forwards()) {
    if (TCustomParam* target = Target()) target->SetStrAt(i, s);
    return;
  }
  if (IsArray(Id)) return;
  // A flag element stores whether the text is "TRUE", as an ordinary flag element does.
  if (GetKind() == PT_BOOL) return WriteFlag(Id, s == "TRUE");
  // Only integer, float and text scalars get this far, so SetStr's own flag rule is not used for
  // element writes.
  SetStr(s);
}

// ---- shape and bulk operations act only through the forwarding

void TParamSystem::AssignFrom(const TCustomParam& v) {
  if (Forwards()) {
    if (TCustomParam* target = Target()) target->AssignFrom(v);
    return;
  }
  // Only the dimensions are taken from v; the engine state behind the variable is not written.
  // GetCount does not consult m_dims, so the element count stays as it was.
  m_dims = v.Dims();
}

void TParamSystem::SetDims(const std::vector<std::int32_t>& sizes) {
  if (Forwards()) {
    if (TCustomParam* target = Target()) target->SetDims(sizes);
    return;
  }
  TCustomParam::SetDims(sizes);
}

void TParamSystem::FillInt(std::int32_t n) {
  // No Forwards test is needed, since Target is null for the other ids and the fill then does
  // nothing. The fills and copies below work the same way.
  if (TCustomParam* target = Target()) target->FillInt(n);
}
void TParamSystem::FillFloat(long double x) {
  if (TCustomParam* target = Target()) target->FillFloat(x);
}
void TParamSystem::FillFlag(bool b) {
  if (TCustomParam* target = Target()) target->FillFlag(b);
}
void TParamSystem::FillStr(const std::string& s) {
  if (TCustomParam* target = Target()) target->FillStr(s);
}
void TParamSystem::CopyValues(const TCustomParam& v) {
  if (TCustomParam* target = Target()) target->CopyValues(v);
}
void TParamSystem::ClearDims() {
  // Unlike SetDims, this has no fallback to the base class, so a variable that does not forward
  // keeps the dimensions it has.
  if (TCustomParam* target = Target()) target->ClearDims();
}

}  // namespace orvi
