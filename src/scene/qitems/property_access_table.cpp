#include "scene/qitems/property_access_table.h"

#include "scene/qitems/orviobject.h"

namespace orvi {

namespace {

using IntType = std::int32_t;
using FloatType = long double;
using FlagType = bool;
using TextType = std::string;

// The setters receive a value already converted to the property's type.
#define PAIR(K, N)                                                    \
  {                                                                   \
    [](const TOrviObject& o, std::int32_t) {                          \
      return TPropertyValue(std::in_place_type<K##Type>, o.Get##N()); \
    },                                                                \
        [](TOrviObject& o, std::int32_t, const TPropertyValue& v) {   \
          o.Set##N(std::get<K##Type>(v));                             \
        }                                                             \
  }
#define INDEXED(K, N)                                                  \
  {                                                                    \
    [](const TOrviObject& o, std::int32_t i) {                         \
      return TPropertyValue(std::in_place_type<K##Type>, o.Get##N(i)); \
    },                                                                 \
        [](TOrviObject& o, std::int32_t i, const TPropertyValue& v) {  \
          o.Set##N(i, std::get<K##Type>(v));                           \
        }                                                              \
  }
#define GETTER(K, N)                                                  \
  {                                                                   \
    [](const TOrviObject& o, std::int32_t) {                          \
      return TPropertyValue(std::in_place_type<K##Type>, o.Get##N()); \
    },                                                                \
        nullptr                                                       \
  }

TPropertyValue ReadName(const TOrviObject& o, std::int32_t) {
  return o.GetName();
}
void WriteName(TOrviObject& o, std::int32_t, const TPropertyValue& v) {
  o.SetName(std::get<std::string>(v));
}
TPropertyValue ReadParent(const TOrviObject& o, std::int32_t) {
  const TOrviObject* parent = o.GetParent();
  return parent != nullptr ? parent->GetName() : std::string();
}
TPropertyValue ReadPriority(const TOrviObject& o, std::int32_t) {
  return TPropertyValue(std::in_place_type<std::int32_t>, o.GetPriority());
}
// Through SetPriority, so that the sub-order and the parent's order follow.
void WritePriority(TOrviObject& o, std::int32_t, const TPropertyValue& v) {
  o.SetPriority(std::get<std::int32_t>(v));
}
TPropertyValue ReadTag(const TOrviObject& o, std::int32_t) {
  return o.GetTag();
}
void WriteTag(TOrviObject& o, std::int32_t, const TPropertyValue& v) {
  o.SetTag(std::get<std::string>(v));
}
TPropertyValue ReadCaretX(const TOrviObject& o, std::int32_t) {
  return TPropertyValue(std::in_place_type<std::int32_t>, o.GetCaretPos().X);
}
TPropertyValue ReadCaretY(const TOrviObject& o, std::int32_t) {
  return TPropertyValue(std::in_place_type<std::int32_t>, o.GetCaretPos().Y);
}

}  // namespace

// Read null: no accessor (the base value answers). Write null: writes do nothing.
// clang-format off
const TPropertyAccessor PropertyAccessors[kPropertyCount] = {
    {ReadName, WriteName},  // 0 PR_NAME
    {ReadParent, nullptr},  // 1 PR_PARENT
    PAIR(Text, Source),  // 2 PR_SOURCE
    PAIR(Int, Left),  // 3 PR_LEFT
    PAIR(Int, Top),  // 4 PR_TOP
    PAIR(Int, Width),  // 5 PR_WIDTH
    PAIR(Int, Height),  // 6 PR_HEIGHT
    PAIR(Int, ZoomX),  // 7 PR_ZOOMX
    PAIR(Int, Color),  // 8 PR_COLOR
    PAIR(Int, BorderWidth),  // 9 PR_BORDERWIDTH
    PAIR(Int, BorderColor),  // 10 PR_BORDERCOLOR
    PAIR(Int, Alpha),  // 11 PR_ALPHA
    {ReadPriority, WritePriority},  // 12 PR_PRIORITY
    PAIR(Int, OffsetX),  // 13 PR_OFFSETX
    PAIR(Int, OffsetY),  // 14 PR_OFFSETY
    PAIR(Text, FontName),  // 15 PR_FONTNAME
    PAIR(Int, FontHeight),  // 16 PR_FONTHEIGHT
    PAIR(Int, FontStyle),  // 17 PR_FONTSTYLE
    PAIR(Int, LineSpace),  // 18 PR_LINESPACE
    PAIR(Int, FontColor),  // 19 PR_FONTCOLOR
    PAIR(Int, FontLinkColor),  // 20 PR_FONTLINKCOLOR
    PAIR(Int, FontBorderColor),  // 21 PR_FONTBORDERCOLOR
    PAIR(Int, FontHoverColor),  // 22 PR_FONTHOVERCOLOR
    PAIR(Int, FontHoverStyle),  // 23 PR_FONTHOVERSTYLE
    PAIR(Int, HoverColor),  // 24 PR_HOVERCOLOR
    PAIR(Flag, AntiAlias),  // 25 PR_ANTIALIAS
    PAIR(Int, Delay),  // 26 PR_DELAY
    PAIR(Flag, Paused),  // 27 PR_PAUSED
    PAIR(Int, Volume),  // 28 PR_VOLUME
    PAIR(Flag, Repeat),  // 29 PR_REPEAT
    PAIR(Int, Balance),  // 30 PR_BALANCE
    PAIR(Int, Angle),  // 31 PR_ANGLE
    PAIR(Text, OnPlaying),  // 32 PR_ONPLAYING
    PAIR(Text, OnNotify),  // 33 PR_ONNOTIFY
    PAIR(Text, OnMouseMove),  // 34 PR_ONMOUSEMOVE
    PAIR(Text, OnMouseOut),  // 35 PR_ONMOUSEOUT
    PAIR(Text, OnLBtnDown),  // 36 PR_ONLBTNDOWN
    PAIR(Text, OnLBtnUp),  // 37 PR_ONLBTNUP
    PAIR(Text, OnRBtnDown),  // 38 PR_ONRBTNDOWN
    PAIR(Text, OnRBtnUp),  // 39 PR_ONRBTNUP
    PAIR(Text, OnWheelDown),  // 40 PR_ONWHEELDOWN
    PAIR(Text, OnWheelUp),  // 41 PR_ONWHEELUP
    PAIR(Int, Brightness),  // 42 PR_BRIGHTNESS
    PAIR(Text, OnPlayEnd),  // 43 PR_ONPLAYEND
    PAIR(Int, Index),  // 44 PR_INDEX
    PAIR(Int, Count),  // 45 PR_COUNT
    PAIR(Text, OnLink),  // 46 PR_ONLINK
    PAIR(Flag, Visible),  // 47 PR_VISIBLE
    PAIR(Int, ColCount),  // 48 PR_COLCOUNT
    PAIR(Int, RowCount),  // 49 PR_ROWCOUNT
    PAIR(Text, Text),  // 50 PR_TEXT
    PAIR(Int, MarginX),  // 51 PR_MARGINX
    PAIR(Int, MarginY),  // 52 PR_MARGINY
    PAIR(Int, HAlign),  // 53 PR_HALIGN
    INDEXED(Text, BorderSource),  // 54 PR_BORDERSOURCETL
    INDEXED(Text, BorderSource),  // 55 PR_BORDERSOURCETC
    INDEXED(Text, BorderSource),  // 56 PR_BORDERSOURCETR
    INDEXED(Text, BorderSource),  // 57 PR_BORDERSOURCECL
    INDEXED(Text, BorderSource),  // 58 PR_BORDERSOURCECC
    INDEXED(Text, BorderSource),  // 59 PR_BORDERSOURCECR
    INDEXED(Text, BorderSource),  // 60 PR_BORDERSOURCEBL
    INDEXED(Text, BorderSource),  // 61 PR_BORDERSOURCEBC
    INDEXED(Text, BorderSource),  // 62 PR_BORDERSOURCEBR
    INDEXED(Int, BorderHAlign),  // 63 PR_BORDERHALIGNT
    INDEXED(Int, BorderHAlign),  // 64 PR_BORDERHALIGNC
    INDEXED(Int, BorderHAlign),  // 65 PR_BORDERHALIGNB
    INDEXED(Int, BorderVAlign),  // 66 PR_BORDERVALIGNL
    INDEXED(Int, BorderVAlign),  // 67 PR_BORDERVALIGNC
    INDEXED(Int, BorderVAlign),  // 68 PR_BORDERVALIGNR
    PAIR(Text, ScrollSource),  // 69 PR_SCROLLSOURCE
    PAIR(Text, CheckSource),  // 70 PR_CHECKSOURCE
    PAIR(Flag, AutoScrap),  // 71 PR_AUTOSCRAP
    PAIR(Text, OnSelect),  // 72 PR_ONSELECT
    PAIR(Flag, RClickScrap),  // 73 PR_RCLICKSCRAP
    PAIR(Text, OnOpening),  // 74 PR_ONOPENING
    PAIR(Text, OnOpened),  // 75 PR_ONOPENED
    PAIR(Text, OnClosing),  // 76 PR_ONCLOSING
    PAIR(Text, OnClosed),  // 77 PR_ONCLOSED
    {ReadCaretX, nullptr},  // 78 PR_CARETX
    {ReadCaretY, nullptr},  // 79 PR_CARETY
    PAIR(Int, IgnoreMouse),  // 80 PR_IGNOREMOUSE
    PAIR(Flag, TextPaused),  // 81 PR_TEXTPAUSED
    PAIR(Int, TextDelay),  // 82 PR_TEXTDELAY
    PAIR(Text, HoverSource),  // 83 PR_HOVERSOURCE
    PAIR(Text, PressedSource),  // 84 PR_PRESSEDSOURCE
    PAIR(Int, GroupIndex),  // 85 PR_GROUPINDEX
    PAIR(Flag, AllowAllUp),  // 86 PR_ALLOWALLUP
    PAIR(Flag, Selected),  // 87 PR_SELECTED
    PAIR(Flag, CaptureMask),  // 88 PR_CAPTUREMASK
    PAIR(Int, Power),  // 89 PR_POWER
    PAIR(Int, OrigWidth),  // 90 PR_ORIGWIDTH
    PAIR(Int, OrigHeight),  // 91 PR_ORIGHEIGHT
    {nullptr, nullptr},  // 92 PR_APPEARX
    {nullptr, nullptr},  // 93 PR_APPEARY
    PAIR(Int, PartMotion),  // 94 PR_PARTMOTION
    INDEXED(Float, Param),  // 95 PR_PARAM1
    INDEXED(Float, Param),  // 96 PR_PARAM2
    PAIR(Int, TopIndex),  // 97 PR_TOPINDEX
    PAIR(Flag, ReadOnly),  // 98 PR_READONLY
    PAIR(Text, Cursor),  // 99 PR_CURSOR
    PAIR(Flag, PosZoomed),  // 100 PR_POSZOOMED
    PAIR(Text, OnPlayStart),  // 101 PR_ONPLAYSTART
    INDEXED(Float, Param),  // 102 PR_PARAM3
    PAIR(Text, OnMouseIn),  // 103 PR_ONMOUSEIN
    PAIR(Text, OnMapIn),  // 104 PR_ONMAPIN
    PAIR(Text, OnMapOut),  // 105 PR_ONMAPOUT
    PAIR(Text, MapSource),  // 106 PR_MAPSOURCE
    PAIR(Int, Amp),  // 107 PR_AMP
    PAIR(Int, WaveLen),  // 108 PR_WAVELEN
    PAIR(Int, ScrollX),  // 109 PR_SCROLLX
    PAIR(Int, ScrollY),  // 110 PR_SCROLLY
    PAIR(Flag, FlipH),  // 111 PR_FLIPH
    PAIR(Flag, FlipV),  // 112 PR_FLIPV
    PAIR(Text, OnIdle),  // 113 PR_ONIDLE
    PAIR(Int, DistanceX),  // 114 PR_DISTANCEX
    PAIR(Int, DistanceY),  // 115 PR_DISTANCEY
    PAIR(Int, ClipLeft),  // 116 PR_CLIPLEFT
    PAIR(Int, ClipTop),  // 117 PR_CLIPTOP
    PAIR(Int, ClipWidth),  // 118 PR_CLIPWIDTH
    PAIR(Int, ClipHeight),  // 119 PR_CLIPHEIGHT
    PAIR(Int, Duration),  // 120 PR_DURATION
    PAIR(Text, ThumbSource),  // 121 PR_THUMBSOURCE
    PAIR(Text, ButtonSource),  // 122 PR_BUTTONSOURCE
    PAIR(Int, Min),  // 123 PR_MIN
    PAIR(Int, Max),  // 124 PR_MAX
    PAIR(Int, Value),  // 125 PR_VALUE
    PAIR(Int, Orientation),  // 126 PR_ORIENTATION
    PAIR(Int, SmallChange),  // 127 PR_SMALLCHANGE
    PAIR(Int, LargeChange),  // 128 PR_LARGECHANGE
    PAIR(Text, MapText),  // 129 PR_MAPTEXT
    PAIR(Int, GlyphWidth),  // 130 PR_GLYPHWIDTH
    PAIR(Int, GlyphHeight),  // 131 PR_GLYPHHEIGHT
    PAIR(Int, ZoomY),  // 132 PR_ZOOMY
    PAIR(Text, ClickedSource),  // 133 PR_CLICKEDSOURCE
    PAIR(Flag, AniPaused),  // 134 PR_ANIPAUSED
    PAIR(Text, OnHold),  // 135 PR_ONHOLD
    PAIR(Text, OnRelease),  // 136 PR_ONRELEASE
    PAIR(Flag, Reverse),  // 137 PR_REVERSE
    GETTER(Flag, Playing),  // 138 PR_PLAYING
    PAIR(Flag, RewindOnLoad),  // 139 PR_REWINDONLOAD
    GETTER(Int, CompoType),  // 140 PR_COMPOTYPE
    PAIR(Int, FontShadowColor),  // 141 PR_FONTSHADOWCOLOR
    PAIR(Int, FontBorder),  // 142 PR_FONTBORDER
    PAIR(Int, FontShadow),  // 143 PR_FONTSHADOW
    PAIR(Text, OnKeyDown),  // 144 PR_ONKEYDOWN
    PAIR(Text, OnKeyUp),  // 145 PR_ONKEYUP
    PAIR(Text, OnKeyRepeat),  // 146 PR_ONKEYREPEAT
    PAIR(Int, HandleKey),  // 147 PR_HANDLEKEY
    PAIR(Text, OnFocusIn),  // 148 PR_ONFOCUSIN
    PAIR(Text, OnFocusOut),  // 149 PR_ONFOCUSOUT
    PAIR(Flag, Overlay),  // 150 PR_OVERLAY
    {ReadTag, WriteTag},  // 151 PR_TAG
    PAIR(Flag, CaptureLink),  // 152 PR_CAPTURELINK
    PAIR(Int, FontHoverBorder),  // 153 PR_FONTHOVERBORDER
    PAIR(Int, FontHoverBorderColor),  // 154 PR_FONTHOVERBORDERCOLOR
    PAIR(Int, FontHoverShadow),  // 155 PR_FONTHOVERSHADOW
    PAIR(Int, FontHoverShadowColor),  // 156 PR_FONTHOVERSHADOWCOLOR
    PAIR(Int, BarSize),  // 157 PR_BARSIZE
    PAIR(Flag, MuteOnLoad),  // 158 PR_MUTEONLOAD
    PAIR(Int, PlusX),  // 159 PR_PLUSX
    PAIR(Int, PlusY),  // 160 PR_PLUSY
    GETTER(Int, CaretHeight),  // 161 PR_CARETHEIGHT
    PAIR(Int, RepeatPos),  // 162 PR_REPEATPOS
    PAIR(Int, BlurSpan),  // 163 PR_BLURSPAN
    PAIR(Int, BlurDelay),  // 164 PR_BLURDELAY
    PAIR(Flag, FontChangeabled),  // 165 PR_FONTCHANGEABLED
    PAIR(Int, ImeMode),  // 166 PR_IMEMODE
    PAIR(Float, FloatAngle),  // 167 PR_FLOATANGLE
    PAIR(Float, FloatZoomX),  // 168 PR_FLOATZOOMX
    PAIR(Float, FloatZoomY),  // 169 PR_FLOATZOOMY
    PAIR(Int, CapMaskLevel),  // 170 PR_CAPMASKLEVEL
};
// clang-format on

#undef PAIR
#undef INDEXED
#undef GETTER

}  // namespace orvi
