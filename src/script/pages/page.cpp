#include "script/pages/page.h"

#include <algorithm>

#include "core/errors.h"
#include "core/records.h"
#include "core/vrfiles/filemanager.h"
#include "host/hostglobals.h"
#include "script/params/vartable.h"

namespace orvi {

TScriptHost& ScriptHost() {
  static TScriptHost host;
  return host;
}

TPage::TPage() : Commands(this) {
  SetDefaultPropertySets();
}

TPage::~TPage() {
  Commands.Clear();
  if (ParamMan) ParamMan->DeleteVariable("\x01" + Name);
}

bool TPage::HasProperty(std::uint8_t opcode, int id) const {
  if (id < 0 || id >= kPropertySetSize * 8) return false;
  const TPropertySet& set = PropertySets[opcode & 0x3F];
  return (set[static_cast<std::size_t>(id / 8)] >> (id % 8) & 1) != 0;
}

void TPage::SetDefaultPropertySets() {
  PropertySets = {};
  const auto add = [this](int opcode, std::initializer_list<int> ids) {
    for (int id : ids)
      PropertySets[static_cast<std::size_t>(opcode)][static_cast<std::size_t>(id / 8)] |=
          1 << (id % 8);
  };
  // Every creator names its object; the timer also carries its timing and handler.
  for (int op :
       {8, 9, 10, 12, 23, 24, 25, 30, 36, 37, 42, 43, 44, 48, 49, 50, 51, 52, 53, 54, 56, 59, 60})
    add(op, {PR_NAME});
  add(11, {PR_NAME, PR_DELAY, PR_PAUSED, PR_ONNOTIFY, PR_AUTOSCRAP, PR_TAG});
}

void TPage::Load(const std::string& name) {
  Commands.Clear();
  Name = name;
  TMemoryStream file;
  if (!VrFileMan) throw EOrviError(name + ":ファイルがありません");
  VrFileMan->LoadFile(file, name);
  LoadFromStream(file);
}

void TPage::LoadFromStream(TStream& stream) {
  Commands.Clear();
  Version = ReadStreamInt(stream);
  if (Version > kPageVersionMax) {
    // A page of a newer tool loads empty, as stored games expect; the log says why.
    if (ScriptHost().Log)
      ScriptHost().Log(Name + ": page version " + std::to_string(Version) + " is newer than 117");
    return;
  }
  if (Version < kPageVersionMin) {
    StopFlag = 1;
    FatalFlag = 1;
    if (ScriptHost().Warning) ScriptHost().Warning(Name + "\r\nリビルドしてください", "警告");
    if (ScriptHost().CloseMainWindow) ScriptHost().CloseMainWindow();
    return;
  }
  ReturnKind = ReadStreamByte(stream);
  const std::int32_t n = ReadStreamInt(stream);
  const std::int32_t s = ReadStreamInt(stream);
  const std::int64_t left = stream.GetSize() - stream.GetPosition();
  // Counts come from the file: negative or larger than the bytes left is damage, not a page.
  if (n < 0 || s < 0 || static_cast<std::int64_t>(n) * s > left) throw EOrviError(kDamagedData);
  PropertySets = {};
  const std::int32_t kept = std::min(n, kOpcodeCount);
  for (std::int32_t i = 0; i < kept; ++i) {
    const std::int32_t take = std::min(s, kPropertySetSize);
    stream.ReadBuffer(PropertySets[static_cast<std::size_t>(i)].data(), take);
    stream.Seek(s - take, soFromCurrent);
  }
  // Sets beyond the 64 opcodes are skipped in one step (a set size of 0 and a huge count must not
  // turn into a long loop).
  stream.Seek(static_cast<std::int64_t>(n - kept) * s, soFromCurrent);
  const std::int32_t m = ReadStreamInt(stream);
  // Every command takes at least its opcode byte and its 10-byte header.
  if (m < 0 || static_cast<std::int64_t>(m) * 11 > stream.GetSize() - stream.GetPosition()) {
    throw EOrviError(kDamagedData);
  }
  for (std::int32_t i = 0; i < m; ++i) {
    const std::uint8_t opcode = ReadStreamByte(stream);
    std::unique_ptr<TCommand> command = CreateCommand(Commands, opcode);
    command->LoadFromStream(stream);
    Commands.Add(std::move(command));
  }
}

}  // namespace orvi
