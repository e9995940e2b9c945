/*
 * Fills the project settings from a stream in a single forward pass. The version read first
 * decides which of the later fields are present, and an absent one gets a default without moving
 * the stream. Since nothing marks where a field begins, the order of the reads is the file format:
 * one read too many or too few shifts everything after it, down to the variables and the disk
 * list.
 */
#include "script/project/project_setting.h"

#include "core/arraystring.h"
#include "core/errors.h"
#include "core/records.h"
#include "script/pages/page.h"
#include "script/params/values.h"

namespace orvi {

namespace {

constexpr std::int32_t kVersionStatusSaving = 104;
constexpr std::int32_t kVersionIdleSleep = 106;
constexpr std::int32_t kVersionMediaExtensions = 109;
constexpr std::int32_t kVersionExitPage = 110;
constexpr std::int32_t kVersionPauseInactive = 113;
constexpr std::int32_t kVersionReserved = 114;
constexpr std::int32_t kVersionToolbar = 116;
// A variable record is at least its kind byte and a string count.
constexpr std::int64_t kMinVariableRecord = 5;

}  // namespace

void TProjectSetting::LoadFromStream(TStream& stream) {
  Version = StreamReadInt(stream);
  // On this throw Version already holds the rejected number, while the other fields keep their
  // earlier values.
  if (Version > kProjectSettingVersionMax) throw EOrviError("このバージョンには対応していません");
  Title = StreamReadStr(stream);
  Width = StreamReadInt(stream);
  Height = StreamReadInt(stream);
  FullWidth = StreamReadInt(stream);
  FullHeight = StreamReadInt(stream);
  StartPage = StreamReadStr(stream);
  // A version 109 file, for example, stores StatusSaving, IdleSleep and MediaExtensions, but no
  // ExitPage, PauseInactive, Reserved or ToolbarVisible.
  ExitPage = Version >= kVersionExitPage ? StreamReadStr(stream) : std::string();
  RegKey = StreamReadStr(stream);
  IdentCode = StreamReadInt(stream);
  StatusSaving = Version >= kVersionStatusSaving ? StreamReadByte(stream) : 0;
  IdleSleep = Version >= kVersionIdleSleep ? StreamReadByte(stream) : 0;
  MediaExtensions =
      Version >= kVersionMediaExtensions ? StreamReadStr(stream) : kDefaultMediaExtensions;
  PauseInactive = Version >= kVersionPauseInactive ? StreamReadByte(stream) : 0;
  Reserved = Version >= kVersionReserved ? StreamReadByte(stream) : 0;
  // Unlike the other gated flags this one defaults to 1, so files before version 116 show the
  // toolbar.
  ToolbarVisible = Version >= kVersionToolbar ? StreamReadByte(stream) : 1;
  DiscPrompt = StreamReadStr(stream);
  ExitPrompt = StreamReadStr(stream);

  // Without this, loading again into the same object would append to the old variables.
  InitialVariables.clear();
  const std::int32_t count = ReadListCount(stream, kMinVariableRecord);
  for (std::int32_t i = 0; i < count; ++i) {
    TParamData data;
    data.Kind = StreamReadByte(stream);
    data.Name = StreamReadStr(stream);
    switch (data.Kind) {
      case PT_INT:
        data.IntValue = StreamReadInt(stream);
        break;
      case PT_FLOAT:
        data.FloatValue = StreamReadExtended(stream);
        break;
      case PT_BOOL:
        data.BoolValue = StreamReadByte(stream);
        break;
      case PT_STR:
        data.StrValue = StreamReadStr(stream);
        break;
      default:
        // The record stores no value; a variable made from it would have none to read.
        if (ScriptHost().Log)
          ScriptHost().Log(ProjectSettingsFile + std::string(": initial variable ") + data.Name +
                           " of kind " + std::to_string(data.Kind) + " skipped");
        // Goes on with the for loop, past the push_back; kind and name are already consumed, so
        // the stream stands at the next record.
        continue;
    }
    InitialVariables.push_back(std::move(data));
  }
  DiskList.LoadFromStream(stream);
}

}  // namespace orvi
