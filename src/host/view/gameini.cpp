/*
 * Builds the settings by layering two files over the built-in defaults. Each file is read whole
 * into memory, parsed as ini text and applied to the same record, so the later file wins key by
 * key. A file that cannot be read contributes nothing, and reading goes on with the next.
 */
#include "host/view/gameini.h"

#include <vector>

#include "core/errors.h"
#include "core/streams.h"

namespace orvi {

TGameIni GameIni;

std::int32_t ClampDelayTime(std::int32_t value) {
  // Integer division drops the remainder: 257 becomes 200, while 99 becomes 0 and is then raised
  // to 100; 740 becomes 700 and is cut to 500.
  value = value / 100 * 100;
  if (value < 100) value = 100;
  if (value > 500) value = 500;
  return value;
}

void ApplyGameIni(const TIniText& ini, TGameIni& settings) {
  const TGameIni defaults;
  // Without the key check, a key missing from the second file would put the default back over the
  // first file's value.
  if (ini.HasKey("Sound", "DirectSound")) {
    settings.UseDirectSound = ini.ReadBool("Sound", "DirectSound", defaults.UseDirectSound);
  }
  if (ini.HasKey("Sound", "DelayTime")) {
    settings.DelayTime = ClampDelayTime(ini.ReadInteger("Sound", "DelayTime", defaults.DelayTime));
  }
  if (ini.HasKey("Video", "UseWMP")) {
    settings.UseWMP = ini.ReadBool("Video", "UseWMP", defaults.UseWMP);
  }
  if (ini.HasKey("Font", "DefaultOnly")) {
    settings.DefaultOnly = ini.ReadBool("Font", "DefaultOnly", defaults.DefaultOnly);
  }
}

namespace {

// A settings file is small; anything past this is not read.
constexpr std::int64_t kMaxIniSize = 1 << 20;

bool ReadSmallFile(const std::string& name, std::string& text) {
  if (name.empty()) return false;
  try {
    TFileStream file(name, fmOpenRead | fmShareDenyNone);
    const std::int64_t size = file.GetSize();
    if (size < 0) return false;
    text.resize(static_cast<std::size_t>(size < kMaxIniSize ? size : kMaxIniSize));
    const std::int64_t read = file.Read(text.data(), static_cast<std::int64_t>(text.size()));
    if (read < 0) return false;
    // Read may deliver fewer bytes than asked, so the text is trimmed to what arrived.
    text.resize(static_cast<std::size_t>(read));
    return true;
  } catch (const EOrviError&) {
    return false;  // missing or unreadable: the defaults stay
  }
}

}  // namespace

TGameIni ReadGameIniFiles(const std::string& programIni, const std::string& userIni) {
  TGameIni settings;
  for (const std::string* name : {&programIni, &userIni}) {
    std::string text;
    if (ReadSmallFile(*name, text)) ApplyGameIni(TIniText(text), settings);
  }
  return settings;
}

}  // namespace orvi
