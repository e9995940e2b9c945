#pragma once

// The project settings file "orvi.qpb": title, screen size, start and exit pages, the game's
// flags and prompts, the initial variables and the folders of a multi-disc game. Versions up to
// 117 are read; later fields are gated on the version read. Strings are length-prefixed and at
// most 10 MiB.

#include <cstdint>
#include <string>
#include <vector>

#include "core/folderdisks.h"
#include "core/streams.h"

namespace orvi {

constexpr const char* ProjectSettingsFile = "orvi.qpb";
constexpr std::int32_t kProjectSettingVersionMax = 117;
// The media extensions of files older than version 109.
constexpr const char* kDefaultMediaExtensions = ".wav.wma.ogg.mid";

// One initial variable; only the value of its kind (1 int32, 2 float, 3 flag, 4 string) counts.
struct TParamData {
  std::string Name;
  std::uint8_t Kind = 0;
  std::int32_t IntValue = 0;
  long double FloatValue = 0;
  std::uint8_t BoolValue = 0;
  std::string StrValue;
};

class TProjectSetting {
 public:
  // Reads the file from the stream's position. Raises "このバージョンには対応していません" for a
  // version above 117, the record routines' errors for data that ends early, and "damaged data"
  // for a count the bytes left cannot hold. A variable of a kind other than 1 to 4 stores no value
  // and is left out (with a log line): it could hold none.
  void LoadFromStream(TStream& stream);

  std::int32_t Version = 0;
  std::string Title;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t FullWidth = 0;
  std::int32_t FullHeight = 0;
  std::string StartPage;
  std::string ExitPage;
  std::string RegKey;
  std::int32_t IdentCode = 0;
  std::uint8_t StatusSaving = 0;
  std::uint8_t IdleSleep = 0;
  std::string MediaExtensions = kDefaultMediaExtensions;
  std::uint8_t PauseInactive = 0;
  std::uint8_t Reserved = 0;  // carried, never acted on
  std::uint8_t ToolbarVisible = 1;
  std::string DiscPrompt;
  std::string ExitPrompt;
  std::vector<TParamData> InitialVariables;
  TFolderDiskList DiskList;
};

}  // namespace orvi
