// Reads "game.ini" from arbitrary bytes as the player does, then checks what any text must give:
// a buffer length that the player can use, and keys appended after the text that count only
// where the text did not set them first.

#include <cstdint>
#include <string>

#include "core/inifiles.h"
#include "host/view/gameini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const orvi::TIniText ini(text);
  orvi::TGameIni settings;
  orvi::ApplyGameIni(ini, settings);
  if (settings.DelayTime < 100 || settings.DelayTime > 500 || settings.DelayTime % 100 != 0) {
    __builtin_trap();
  }
  const orvi::TIniText more(text + "\n[Sound]\nDelayTime=300\n[Video]\nUseWMP=1\n");
  orvi::TGameIni after;
  orvi::ApplyGameIni(more, after);
  const bool hadDelay = ini.HasKey("Sound", "DelayTime");
  const bool hadWmp = ini.HasKey("Video", "UseWMP");
  if (after.DelayTime != (hadDelay ? settings.DelayTime : 300)) __builtin_trap();
  if (after.UseWMP != (hadWmp ? settings.UseWMP : true)) __builtin_trap();
  if (after.UseDirectSound != settings.UseDirectSound ||
      after.DefaultOnly != settings.DefaultOnly) {
    __builtin_trap();
  }
  return 0;
}
