#pragma once

// The 51 system variables: names beginning with "@" that read and write the running game (input,
// time, screen, interpreter and engine settings) on every access, holding no data of their own.

#include <cstdint>
#include <memory>
#include <string>

#include "script/params/vartable.h"

namespace orvi {

class TCallMan;

// The ids of the system variables, in table order.
enum TSystemVariableId : int {
  svResult = 0,
  svLClick,
  svRClick,
  svLPush,
  svRPush,
  svMouseX,
  svMouseY,
  svTextDelay,
  svHistoryCount,
  svParamCount,
  svParamStr,
  svSender,
  svScrWidth,
  svScrHeight,
  svTickCount,
  svPCTickCount,
  svUpdateCount,
  svYear,
  svMonth,
  svDay,
  svWeek,
  svHour,
  svMin,
  svSec,
  svFonts,
  svFixedFonts,
  svFullScr,
  svCursor,
  svSelStr,
  svSelIndex,
  svPi,
  svCGDither,
  sv1Hour,
  sv1Min,
  sv1Sec,
  svKeyPush,
  svKeyClick,
  svDisplayModeCount,
  svDisplayModeIndex,
  svTitle,
  svSoundON,
  svActiveCompo,
  svKeyRepeat,
  svHistoryMaxCount,
  svTemp,
  svMidiPort,
  svMidiPorts,
  svWheelDown,
  svWheelUp,
  svIsDebug,
  svStackCount,
};

// Elements of the key arrays: keys 0..255, then the wheel-down and wheel-up flags.
constexpr std::int32_t kKeyArrayCount = 258;

// The provider of the real names and values; every variable table gets it by default.
const TSystemVariables& GameSystemVariables();

// The interpreter the call values come from: the one set here (tests set their own), else the
// running project's, else none.
TCallMan*& SystemCallManOverride();
TCallMan* SystemCallMan();

// Whether `name` finds the @Temp item itself: such a name is no target (every operation would
// forward to itself without end), and AssignTemp refuses it.
bool NamesTempItself(const std::string& name);

}  // namespace orvi
