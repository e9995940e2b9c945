#pragma once

// "game.ini": the player's own settings (not the game's), read once when the main window is
// made. The file in the program's folder is read first, then the user's settings folder's
// "orviplay/game.ini", whose keys override it; nothing here writes either.
//
//   [Sound] DirectSound  flag, default true:  Ogg and WAV through the media library, else the
//                                              player's own wave mixer
//   [Sound] DelayTime    ms, default 500:      the wave mixer's buffer length (see ClampDelayTime)
//   [Video] UseWMP       flag, default false:  video through the other video path
//   [Font]  DefaultOnly  flag, default false:  only the four default faces stay available
//
// Values are integer text; a flag is true when not zero; other text gives the default.

#include <cstdint>
#include <string>

#include "core/inifiles.h"

namespace orvi {

inline constexpr const char* kGameIniName = "game.ini";
// Where the user's copy lives, under the user's settings folder.
inline constexpr const char* kGameIniUserFolder = "orviplay";

struct TGameIni {
  bool UseDirectSound = true;
  std::int32_t DelayTime = 500;
  bool UseWMP = false;
  bool DefaultOnly = false;
  bool operator==(const TGameIni&) const = default;
};

// The buffer length of a DelayTime value: rounded toward zero to a multiple of 100, then kept
// within 100..500.
std::int32_t ClampDelayTime(std::int32_t value);

// Takes each key the text has into `settings`, leaving the others as they are.
void ApplyGameIni(const TIniText& ini, TGameIni& settings);

// The settings of the files (host paths; a missing or unreadable file is skipped), the first file
// first, over the defaults.
TGameIni ReadGameIniFiles(const std::string& programIni, const std::string& userIni);

// The settings in force, read by the main window's creation.
extern TGameIni GameIni;

}  // namespace orvi
