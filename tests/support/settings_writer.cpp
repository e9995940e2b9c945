/*
 * Serialises one settings object into bytes in a single fixed field order, with version checks
 * leaving out the fields a version does not store. The variables and the discs follow at the end,
 * each list behind its own count.
 */
#include "support/settings_writer.h"

#include <cstring>

namespace orvi::test {

namespace {

// Lowest byte first: 640 is written as 80 02 00 00 in hex. The shifts work on the unsigned value,
// so negative numbers keep their two's complement bytes.
void PutInt(std::vector<std::uint8_t>& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void PutStr(std::vector<std::uint8_t>& out, const std::string& s) {
  PutInt(out, static_cast<std::int32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

void PutExtended(std::vector<std::uint8_t>& out, long double v) {
  std::uint8_t b[sizeof(long double)] = {};
  std::memcpy(b, &v, sizeof v);  // x86-64: the first 10 bytes are the x87 form
  out.insert(out.end(), b, b + 10);
}

}  // namespace

std::vector<std::uint8_t> TSettingsWriter::Bytes() const {
  std::vector<std::uint8_t> out;
  PutInt(out, Version);
  PutStr(out, Title);
  PutInt(out, Width);
  PutInt(out, Height);
  PutInt(out, FullWidth);
  PutInt(out, FullHeight);
  PutStr(out, StartPage);
  // File order is not version order: this field from 110 stands before one from 104. Version 105,
  // for example, writes StatusSaving and none of the other gated fields.
  if (Version >= 110) PutStr(out, ExitPage);
  PutStr(out, RegKey);
  PutInt(out, IdentCode);
  if (Version >= 104) out.push_back(StatusSaving);
  if (Version >= 106) out.push_back(IdleSleep);
  if (Version >= 109) PutStr(out, MediaExtensions);
  if (Version >= 113) out.push_back(PauseInactive);
  if (Version >= 114) out.push_back(Reserved);
  if (Version >= 116) out.push_back(ToolbarVisible);
  PutStr(out, DiscPrompt);
  PutStr(out, ExitPrompt);
  PutInt(out, static_cast<std::int32_t>(Variables.size()));
  for (const TSettingsVariable& v : Variables) {
    out.push_back(v.Kind);
    PutStr(out, v.Name);
    // The kind byte alone selects which member is written; values set in the others are ignored.
    switch (v.Kind) {
      case 1:
        PutInt(out, v.Int);
        break;
      case 2:
        PutExtended(out, v.Float);
        break;
      case 3:
        out.push_back(v.Flag);
        break;
      case 4:
        PutStr(out, v.Text);
        break;
      default:
        out.insert(out.end(), v.Extra.begin(), v.Extra.end());
        break;
    }
  }
  PutInt(out, static_cast<std::int32_t>(Discs.size()));
  for (const TSettingsDisc& d : Discs) {
    PutStr(out, d.Folder);
    PutInt(out, d.Disc);
  }
  return out;
}

}  // namespace orvi::test
