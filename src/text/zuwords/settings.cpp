// The display settings record of a document, which a message window keeps in game saves.

#include "core/records.h"
#include "text/zuwords/zuword.h"

namespace orvi {

namespace {

// The save versions that added fields: the default shadow colour, then the default border width
// and shadow offset, then the font-changeable flag.
constexpr std::int32_t kSettingsShadowColor = 110;
constexpr std::int32_t kSettingsBorderShadow = 110;    // fields read only above it
constexpr std::int32_t kSettingsFontChangeable = 140;  // read only above it

}  // namespace

void TZuWord::SaveSettings(TStream& stream) const {
  WriteStreamInt(stream, XOrigin);
  WriteStreamInt(stream, YOrigin);
  WriteStreamInt(stream, DefaultSize);
  WriteStreamString(stream, DefaultFace);
  WriteStreamInt(stream, DefaultColor);
  WriteStreamInt(stream, PageHeight);
  WriteStreamInt(stream, WrapWidth);
  WriteStreamInt(stream, AntiAliasLevel);
  WriteStreamInt(stream, LineSpacing);
  WriteStreamByte(stream, Paging);
  WriteStreamInt(stream, LinkColor);
  WriteStreamInt(stream, HoverColor);
  WriteStreamInt(stream, FadeTime);
  WriteStreamInt(stream, DefaultBorderColor);
  WriteStreamInt(stream, Alpha);
  WriteStreamByte(stream, Paused);
  WriteStreamInt(stream, CaretX);
  WriteStreamInt(stream, CaretY);
  WriteStreamInt(stream, Speed);
  WriteStreamByte(stream, EventsOn);
  WriteStreamInt(stream, DefaultShadowColor);
  WriteStreamInt(stream, DefaultBorderWidth);
  WriteStreamInt(stream, DefaultShadowOffset);
  WriteStreamByte(stream, FontChangeable);
}

void TZuWord::LoadSettings(TStream& stream, std::int32_t version) {
  XOrigin = ReadStreamInt(stream);
  YOrigin = ReadStreamInt(stream);
  DefaultSize = ReadStreamInt(stream);
  DefaultFace = ReadStreamString(stream);
  DefaultColor = ReadStreamInt(stream);
  PageHeight = ReadStreamInt(stream);
  WrapWidth = ReadStreamInt(stream);
  AntiAliasLevel = ReadStreamInt(stream);
  LineSpacing = ReadStreamInt(stream);
  Paging = ReadStreamByte(stream);
  LinkColor = ReadStreamInt(stream);
  HoverColor = ReadStreamInt(stream);
  SetFadeTime(ReadStreamInt(stream));
  DefaultBorderColor = ReadStreamInt(stream);
  Alpha = ReadStreamInt(stream);
  Paused = ReadStreamByte(stream);
  CaretX = ReadStreamInt(stream);
  CaretY = ReadStreamInt(stream);
  Speed = ReadStreamInt(stream);
  EventsOn = ReadStreamByte(stream);
  if (version >= kSettingsShadowColor) DefaultShadowColor = ReadStreamInt(stream);
  if (version > kSettingsBorderShadow) {
    DefaultBorderWidth = ReadStreamInt(stream);
    DefaultShadowOffset = ReadStreamInt(stream);
  }
  if (version > kSettingsFontChangeable) FontChangeable = ReadStreamByte(stream);
}

}  // namespace orvi
