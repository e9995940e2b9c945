#pragma once

// The class of each opcode. Classes share their bases as the command families do: the creators
// derive from TComControl, Elseif from If, Comment from Label (so a comment can be found as a
// label), Break and Continue from Exit, Reset from PCReset, the two cabinets from TComCabinet.

#include "scene/qitems/objectref.h"
#include "script/pages/commands.h"

namespace orvi {

class TOrviControl;

class TComControl : public TComComponent {
 public:
  using TComComponent::TComComponent;
};

// Commands that keep no stored state of their own but belong to the block machinery.
class TComRuntime : public TCommand {
 public:
  using TCommand::TCommand;
};

// The cabinets: the names list and the invert flag after their property expressions.
class TComCabinet : public TComComponent {
 public:
  using TComComponent::TComComponent;
};

// clang-format off
class TComIf : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 0; }
  const char* ClassName() const override { return "TComIf"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComElseif : public TComIf {
 public:
  using TComIf::TComIf;
  std::uint8_t GetOpcode() const override { return 1; }
  const char* ClassName() const override { return "TComElseif"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComElse : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 2; }
  const char* ClassName() const override { return "TComElse"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
  bool GetContinue() const override { return true; }
};

class TComLabel : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 3; }
  const char* ClassName() const override { return "TComLabel"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
  bool MatchesLabel(const std::string& name) const override { return !Fields.empty() && Fields[0].Text == name; }
};

class TComJump : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 4; }
  const char* ClassName() const override { return "TComJump"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComCall : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 5; }
  const char* ClassName() const override { return "TComCall"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComExit : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 6; }
  const char* ClassName() const override { return "TComExit"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

// Pauses the script for a time, or while a condition holds; the frame it is entered in does not
// count. Fields: condition, time in ms, holds events.
class TComWait : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 7; }
  const char* ClassName() const override { return "TComWait"; }
  bool HasBehaviour() const override { return true; }
  void Enter(TCallMan* calls) override;
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
  bool AllowsEvents() const override { return true; }
  bool BlocksEvents() const override { return m_holdsEvents != 0; }
  // "orvi100", int32 remaining time, int32 first-frame counter, byte holds events.
  void SaveState(std::unique_ptr<TMemoryStream>& stream) override;
  // An untagged state (older saves) has no holds-events byte.
  void LoadState(TStream& stream) override;

 private:
  // Counted in 64 bits: a time near the int32 limits must not wrap past 0 while it runs down.
  // Between frames it never leaves the int32 range it started in (it ends once at or below 0).
  std::int64_t m_remaining = 0;
  std::int32_t m_firstFrame = 0;
  std::uint8_t m_holdsEvents = 0;
};

class TComBoxNew : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 8; }
  const char* ClassName() const override { return "TComBoxNew"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComImgNew : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 9; }
  const char* ClassName() const override { return "TComImgNew"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComMesNew : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 10; }
  const char* ClassName() const override { return "TComMesNew"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComTimer : public TComComponent {
 public:
  using TComComponent::TComComponent;
  std::uint8_t GetOpcode() const override { return 11; }
  const char* ClassName() const override { return "TComTimer"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComMovie : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 12; }
  const char* ClassName() const override { return "TComMovie"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

// Makes the back layer the visible one through a screen transition timed by the game clock,
// optionally carrying objects of the active layer across (under a snapshot of it) and clearing
// the old layer at the end. Fields: kind, duration, reverse, carry mode, name lists, clear old
// layer, parameters 0 and 1, rule file, holds events, changed pixels only.
class TComFlip : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 13; }
  const char* ClassName() const override { return "TComFlip"; }
  bool HasBehaviour() const override { return true; }
  void Enter(TCallMan* calls) override;
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
  // The finish without moving pc; with clear-old-layer cabinets are released too.
  void Abort() override;
  // The duration expression's last result is above 0 (none before the first entry).
  bool AllowsEvents() const override;
  bool BlocksEvents() const override { return m_holdsEvents != 0; }
  // "orvi100", byte holds events, byte clear old layer; phase and start time are not kept.
  void SaveState(std::unique_ptr<TMemoryStream>& stream) override;
  // An untagged state (older saves) holds nothing.
  void LoadState(TStream& stream) override;

  // The phases of a running flip.
  static constexpr std::int32_t kPhaseStarted = 0;
  static constexpr std::int32_t kPhaseTiming = 1;
  static constexpr std::int32_t kPhaseRunning = 2;
  static constexpr std::int32_t kPhaseFinishing = 3;
  std::int32_t GetPhase() const { return m_phase; }

 private:
  enum class TClearMode : std::uint8_t { KeepCabinets, All };
  // Swaps to the back layer without a transition, drops the snapshot and clears the old layer.
  void Finish(TClearMode mode);

  std::int32_t m_startTime = 0;
  std::int32_t m_phase = kPhaseStarted;
  std::uint8_t m_holdsEvents = 0;
  std::uint8_t m_clearOldLayer = 0;
};

class TComCalc : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 14; }
  const char* ClassName() const override { return "TComCalc"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComVarNew : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 15; }
  const char* ClassName() const override { return "TComVarNew"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComVarDel : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 16; }
  const char* ClassName() const override { return "TComVarDel"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComGetProp : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 17; }
  const char* ClassName() const override { return "TComGetProp"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComSetProp : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 18; }
  const char* ClassName() const override { return "TComSetProp"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComObjDel : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 19; }
  const char* ClassName() const override { return "TComObjDel"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComTextIns : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 20; }
  const char* ClassName() const override { return "TComTextIns"; }
  bool HasBehaviour() const override { return true; }
  // Puts the message data into the named message window; fields: message data, window name,
  // record, wait, holds events.
  void Enter(TCallMan* calls) override;
  // Stays while it waits and the window it filled still has pages.
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
  bool AllowsEvents() const override { return m_wait != 0; }
  bool BlocksEvents() const override { return m_holdsEvents != 0; }
  // "orvi100", string window name ("" for none), byte wait, byte holds events.
  void SaveState(std::unique_ptr<TMemoryStream>& stream) override;
  // An untagged state (older saves) has no holds-events byte; the window is found again by name
  // and kept only when it is a message window.
  void LoadState(TStream& stream) override;

 private:
  // Weak: a window freed while the command waits reads as none, and the wait ends.
  TObjectRef<TOrviControl> m_target;
  std::uint8_t m_wait = 0;
  std::uint8_t m_holdsEvents = 0;
};

// Stops a sound or video, at once or fading out, and optionally waits until the object has
// left the scene. Fields: object name, fade time in ms, wait for the end, holds events.
class TComMovieStop : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 21; }
  const char* ClassName() const override { return "TComMovieStop"; }
  bool HasBehaviour() const override { return true; }
  void Enter(TCallMan* calls) override;
  // Stays while it waits and its target is still registered in the scene.
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
  bool AllowsEvents() const override { return m_waiting != 0; }
  bool BlocksEvents() const override { return m_holdsEvents != 0; }
  // "orvi100", string target name ("" when none or gone), byte waiting, byte holds events.
  void SaveState(std::unique_ptr<TMemoryStream>& stream) override;
  // An untagged state (older saves) has no holds-events byte; the target is found again by name.
  void LoadState(TStream& stream) override;

 private:
  // The target, when it is one still registered in the scene; else null.
  TOrviObject* LiveTarget() const;

  // Weak: an object freed while the command waits reads as none, and the wait ends.
  TObjectRef<TOrviObject> m_target;
  std::uint8_t m_waiting = 0;
  std::uint8_t m_holdsEvents = 0;
};

class TComClrHist : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 22; }
  const char* ClassName() const override { return "TComClrHist"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComCinema : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 23; }
  const char* ClassName() const override { return "TComCinema"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComCaption : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 24; }
  const char* ClassName() const override { return "TComCaption"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComMenu : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 25; }
  const char* ClassName() const override { return "TComMenu"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComMenuClose : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 26; }
  const char* ClassName() const override { return "TComMenuClose"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComComment : public TComLabel {
 public:
  using TComLabel::TComLabel;
  std::uint8_t GetOpcode() const override { return 27; }
  const char* ClassName() const override { return "TComComment"; }
  bool HasBehaviour() const override { return true; }
  bool GetContinue() const override { return false; }
  bool GetSkip() const override { return true; }
};

class TComTextClr : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 28; }
  const char* ClassName() const override { return "TComTextClr"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComCallHist : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 29; }
  const char* ClassName() const override { return "TComCallHist"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComBtnNew : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 30; }
  const char* ClassName() const override { return "TComBtnNew"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComWhile : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 31; }
  const char* ClassName() const override { return "TComWhile"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComWhileInit : public TComRuntime {
 public:
  using TComRuntime::TComRuntime;
  std::uint8_t GetOpcode() const override { return 32; }
  const char* ClassName() const override { return "TComWhileInit"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
  bool GetContinue() const override { return true; }
};

class TComWhileLoop : public TComWhileInit {
 public:
  using TComWhileInit::TComWhileInit;
  std::uint8_t GetOpcode() const override { return 33; }
  const char* ClassName() const override { return "TComWhileLoop"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComBreak : public TComExit {
 public:
  using TComExit::TComExit;
  std::uint8_t GetOpcode() const override { return 34; }
  const char* ClassName() const override { return "TComBreak"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComContinue : public TComExit {
 public:
  using TComExit::TComExit;
  std::uint8_t GetOpcode() const override { return 35; }
  const char* ClassName() const override { return "TComContinue"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComParticleNew : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 36; }
  const char* ClassName() const override { return "TComParticleNew"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComFireNew : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 37; }
  const char* ClassName() const override { return "TComFireNew"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

// The two save commands only record a request, which the project carries out after the scene
// tick of the frame; neither continues, so the main line's frame ends after them.
class TComGameSave : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 38; }
  const char* ClassName() const override { return "TComGameSave"; }
  bool GetContinue() const override { return false; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComGameLoad : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 39; }
  const char* ClassName() const override { return "TComGameLoad"; }
  bool GetContinue() const override { return false; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComPCReset : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 40; }
  const char* ClassName() const override { return "TComPCReset"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComReset : public TComPCReset {
 public:
  using TComPCReset::TComPCReset;
  std::uint8_t GetOpcode() const override { return 41; }
  const char* ClassName() const override { return "TComReset"; }
  bool HasBehaviour() const override { return true; }
  // Empties the scene, the variables but the persistent ones, the scope-0 tables and the
  // histories, then starts its page at its target index; raises when the page cannot be loaded.
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComSound : public TComComponent {
 public:
  using TComComponent::TComComponent;
  std::uint8_t GetOpcode() const override { return 42; }
  const char* ClassName() const override { return "TComSound"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComEditNew : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 43; }
  const char* ClassName() const override { return "TComEditNew"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComMemoNew : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 44; }
  const char* ClassName() const override { return "TComMemoNew"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComTerminate : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 45; }
  const char* ClassName() const override { return "TComTerminate"; }
  // Stops the game and asks the main window to close; pc stays, so nothing after it runs.
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
  bool HasBehaviour() const override { return true; }
};

class TComDoEvent : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 46; }
  const char* ClassName() const override { return "TComDoEvent"; }
  // Never continues and always allows events: on the main line it ends the frame's run, inside a
  // handler it lets the interpreter take further events.
  bool GetContinue() const override { return false; }
  bool AllowsEvents() const override { return true; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComClrRead : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 47; }
  const char* ClassName() const override { return "TComClrRead"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComMapImgNew : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 48; }
  const char* ClassName() const override { return "TComMapImgNew"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComWaveNew : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 49; }
  const char* ClassName() const override { return "TComWaveNew"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComTileNew : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 50; }
  const char* ClassName() const override { return "TComTileNew"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComSliderNew : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 51; }
  const char* ClassName() const override { return "TComSliderNew"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComScrollbarNew : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 52; }
  const char* ClassName() const override { return "TComScrollbarNew"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComGaugeNew : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 53; }
  const char* ClassName() const override { return "TComGaugeNew"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComCGCaption : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 54; }
  const char* ClassName() const override { return "TComCGCaption"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

// Starts the playback of the named object. Field: object name.
class TComMediaPlay : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 55; }
  const char* ClassName() const override { return "TComMediaPlay"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComPrevMenuNew : public TComControl {
 public:
  using TComControl::TComControl;
  std::uint8_t GetOpcode() const override { return 56; }
  const char* ClassName() const override { return "TComPrevMenuNew"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t& pc) override { ExecuteCreator(pc); }
};

class TComPropMotion : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 57; }
  const char* ClassName() const override { return "TComPropMotion"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComEntryHist : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 58; }
  const char* ClassName() const override { return "TComEntryHist"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComCabinetSave : public TComCabinet {
 public:
  using TComCabinet::TComCabinet;
  std::uint8_t GetOpcode() const override { return 59; }
  const char* ClassName() const override { return "TComCabinetSave"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComCabinetLoad : public TComCabinet {
 public:
  using TComCabinet::TComCabinet;
  std::uint8_t GetOpcode() const override { return 60; }
  const char* ClassName() const override { return "TComCabinetLoad"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
};

class TComIfdef : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 61; }
  const char* ClassName() const override { return "TComIfdef"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
  bool GetContinue() const override { return false; }
  bool GetSkip() const override { return true; }
};

class TComIfndef : public TComIfdef {
 public:
  using TComIfdef::TComIfdef;
  std::uint8_t GetOpcode() const override { return 62; }
  const char* ClassName() const override { return "TComIfndef"; }
  bool HasBehaviour() const override { return true; }
};

class TComEndif : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 63; }
  const char* ClassName() const override { return "TComEndif"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
  bool GetContinue() const override { return false; }
  bool GetSkip() const override { return true; }
};
// clang-format on

}  // namespace orvi
