/*
 * Checks a property catalogue by stating its content a second time by hand, in words and
 * comma-separated lists, and comparing the two. Small parsers turn the words of a row into the
 * type, access, base and creation rules that the matching catalogue entry must hold, and names are
 * resolved to ids through the name table. Creation defaults and creation order have lists of their
 * own, so they are checked against a source separate from the rows. Other tests run code: the
 * conversions between float and integer views, and reads and writes by id on a default-constructed
 * object, again judged by the rows. Tests here share constant data only, so none depends on
 * another having run first.
 */
#include "scene/qitems/property_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "scene/qitems/orviobject.h"
#include "scene/qitems/property_access.h"
#include "script/params/property_table.h"

namespace orvi {
namespace {

// The catalogue written out in words: id, name, type, accessor, base value, creation default,
// skipped flag, and the event id the property serves (-1: none). Written apart from both the
// name table and the catalogue table, so a slip in any of the three shows as a mismatch.
struct TCatalogueRow {
  // Must equal the row's position in kRows. The tests index PropertyTable and the catalogue with
  // this number, so a row out of place is reported by EveryIdOnce.
  int Id;
  const char* Name;
  // One of the four words TypeOfText knows; any other word is a test failure there.
  const char* Type;
  // Parsed by AccessOfText, so the wording matters: the part before the slash, a digit in brackets
  // and the ending "read-only" each select a result.
  const char* Accessor;
  // What a getter answers when the kind of object does not override it. It may be a number, a word
  // such as "empty", or a formula over another property, as in "ZOOMX / 256"; BaseOfText
  // understands exactly these forms.
  const char* Base;
  // What creation applies when no value is given, which is often not the base value: PR_VOLUME
  // reads 0 from the base getter but is created with 1000, and PR_BRIGHTNESS is 255 against 0.
  // Keep the two columns apart when editing a row.
  const char* Creation;
  // Repeats the word "skipped" of the creation column as a flag, because the catalogue answers the
  // two through different routes: the entry's CreationRule and IsSkippedAtCreation.
  bool Skipped;
  // Where it is not -1 it must equal Id, as the event id and the property id are the same number.
  int Event;
};

// clang-format off
const TCatalogueRow kRows[] = {
    {0, "PR_NAME", "string", "GetName/SetName", "empty", "unchanged", false, -1},
    {1, "PR_PARENT", "string", "GetParent/SetParent", "none", "active layer", false, -1},
    {2, "PR_SOURCE", "string", "GetSource/SetSource", "empty", "empty", false, -1},
    {3, "PR_LEFT", "int32", "GetLeft/SetLeft", "0", "0", false, -1},
    {4, "PR_TOP", "int32", "GetTop/SetTop", "0", "0", false, -1},
    {5, "PR_WIDTH", "int32", "GetWidth/SetWidth", "0", "0", false, -1},
    {6, "PR_HEIGHT", "int32", "GetHeight/SetHeight", "0", "0", false, -1},
    {7, "PR_ZOOMX", "int32", "GetZoomX/SetZoomX", "256", "no default", false, -1},
    {8, "PR_COLOR", "int32", "GetColor/SetColor", "0xFFFFFF (white)", "-1", false, -1},
    {9, "PR_BORDERWIDTH", "int32", "GetBorderWidth/SetBorderWidth", "0", "0", false, -1},
    {10, "PR_BORDERCOLOR", "int32", "GetBorderColor/SetBorderColor", "-1", "-1", false, -1},
    {11, "PR_ALPHA", "int32", "GetAlpha/SetAlpha", "255", "255", false, -1},
    {12, "PR_PRIORITY", "int32", "field / SetPriority", "0", "0", false, -1},
    {13, "PR_OFFSETX", "int32", "GetOffsetX/SetOffsetX", "0", "0", false, -1},
    {14, "PR_OFFSETY", "int32", "GetOffsetY/SetOffsetY", "0", "0", false, -1},
    {15, "PR_FONTNAME", "string", "GetFontName/SetFontName", "empty", "empty", false, -1},
    {16, "PR_FONTHEIGHT", "int32", "GetFontHeight/SetFontHeight", "0", "16", false, -1},
    {17, "PR_FONTSTYLE", "int32", "GetFontStyle/SetFontStyle", "0", "0", false, -1},
    {18, "PR_LINESPACE", "int32", "GetLineSpace/SetLineSpace", "0", "0", false, -1},
    {19, "PR_FONTCOLOR", "int32", "GetFontColor/SetFontColor", "0", "0", false, -1},
    {20, "PR_FONTLINKCOLOR", "int32", "GetFontLinkColor/SetFontLinkColor", "0", "0", false, -1},
    {21, "PR_FONTBORDERCOLOR", "int32", "GetFontBorderColor/SetFontBorderColor", "0", "0", false, -1},
    {22, "PR_FONTHOVERCOLOR", "int32", "GetFontHoverColor/SetFontHoverColor", "0", "0", false, -1},
    {23, "PR_FONTHOVERSTYLE", "int32", "GetFontHoverStyle/SetFontHoverStyle", "0", "0", false, -1},
    {24, "PR_HOVERCOLOR", "int32", "GetHoverColor/SetHoverColor", "-1", "-1", false, -1},
    {25, "PR_ANTIALIAS", "flag", "GetAntiAlias/SetAntiAlias", "false", "false", false, -1},
    {26, "PR_DELAY", "int32", "GetDelay/SetDelay", "0", "0", false, -1},
    {27, "PR_PAUSED", "flag", "GetPaused/SetPaused", "false", "false", false, -1},
    {28, "PR_VOLUME", "int32", "GetVolume/SetVolume", "0", "1000", false, -1},
    {29, "PR_REPEAT", "flag", "GetRepeat/SetRepeat", "false", "false", false, -1},
    {30, "PR_BALANCE", "int32", "GetBalance/SetBalance", "0", "0", false, -1},
    {31, "PR_ANGLE", "int32", "GetAngle/SetAngle", "0", "no default", false, -1},
    {32, "PR_ONPLAYING", "string", "GetOnPlaying/SetOnPlaying", "empty", "empty", false, 32},
    {33, "PR_ONNOTIFY", "string", "GetOnNotify/SetOnNotify", "empty", "empty", false, 33},
    {34, "PR_ONMOUSEMOVE", "string", "GetOnMouseMove/SetOnMouseMove", "empty", "empty", false, 34},
    {35, "PR_ONMOUSEOUT", "string", "GetOnMouseOut/SetOnMouseOut", "empty", "empty", false, 35},
    {36, "PR_ONLBTNDOWN", "string", "GetOnLBtnDown/SetOnLBtnDown", "empty", "empty", false, 36},
    {37, "PR_ONLBTNUP", "string", "GetOnLBtnUp/SetOnLBtnUp", "empty", "empty", false, 37},
    {38, "PR_ONRBTNDOWN", "string", "GetOnRBtnDown/SetOnRBtnDown", "empty", "empty", false, 38},
    {39, "PR_ONRBTNUP", "string", "GetOnRBtnUp/SetOnRBtnUp", "empty", "empty", false, 39},
    {40, "PR_ONWHEELDOWN", "string", "GetOnWheelDown/SetOnWheelDown", "empty", "empty", false, 40},
    {41, "PR_ONWHEELUP", "string", "GetOnWheelUp/SetOnWheelUp", "empty", "empty", false, 41},
    {42, "PR_BRIGHTNESS", "int32", "GetBrightness/SetBrightness", "255", "0", false, -1},
    {43, "PR_ONPLAYEND", "string", "GetOnPlayEnd/SetOnPlayEnd", "empty", "empty", false, 43},
    {44, "PR_INDEX", "int32", "GetIndex/SetIndex", "-1", "0", false, -1},
    {45, "PR_COUNT", "int32", "GetCount/SetCount", "0", "0", false, -1},
    {46, "PR_ONLINK", "string", "GetOnLink/SetOnLink", "empty", "empty", false, 46},
    {47, "PR_VISIBLE", "flag", "GetVisible/SetVisible", "false", "true", false, -1},
    {48, "PR_COLCOUNT", "int32", "GetColCount/SetColCount", "0", "1", false, -1},
    {49, "PR_ROWCOUNT", "int32", "GetRowCount/SetRowCount", "0", "1", false, -1},
    {50, "PR_TEXT", "string", "GetText/SetText", "empty", "empty", false, -1},
    {51, "PR_MARGINX", "int32", "GetMarginX/SetMarginX", "0", "0", false, -1},
    {52, "PR_MARGINY", "int32", "GetMarginY/SetMarginY", "0", "0", false, -1},
    {53, "PR_HALIGN", "int32", "GetHAlign/SetHAlign", "0", "0", false, -1},
    {54, "PR_BORDERSOURCETL", "string", "GetBorderSource/SetBorderSource (0)", "empty", "empty", false, -1},
    {55, "PR_BORDERSOURCETC", "string", "GetBorderSource/SetBorderSource (1)", "empty", "empty", false, -1},
    {56, "PR_BORDERSOURCETR", "string", "GetBorderSource/SetBorderSource (2)", "empty", "empty", false, -1},
    {57, "PR_BORDERSOURCECL", "string", "GetBorderSource/SetBorderSource (3)", "empty", "empty", false, -1},
    {58, "PR_BORDERSOURCECC", "string", "GetBorderSource/SetBorderSource (4)", "empty", "empty", false, -1},
    {59, "PR_BORDERSOURCECR", "string", "GetBorderSource/SetBorderSource (5)", "empty", "empty", false, -1},
    {60, "PR_BORDERSOURCEBL", "string", "GetBorderSource/SetBorderSource (6)", "empty", "empty", false, -1},
    {61, "PR_BORDERSOURCEBC", "string", "GetBorderSource/SetBorderSource (7)", "empty", "empty", false, -1},
    {62, "PR_BORDERSOURCEBR", "string", "GetBorderSource/SetBorderSource (8)", "empty", "empty", false, -1},
    {63, "PR_BORDERHALIGNT", "int32", "GetBorderHAlign/SetBorderHAlign (1)", "0", "0", false, -1},
    {64, "PR_BORDERHALIGNC", "int32", "GetBorderHAlign/SetBorderHAlign (4)", "0", "0", false, -1},
    {65, "PR_BORDERHALIGNB", "int32", "GetBorderHAlign/SetBorderHAlign (7)", "0", "0", false, -1},
    {66, "PR_BORDERVALIGNL", "int32", "GetBorderVAlign/SetBorderVAlign (3)", "0", "0", false, -1},
    {67, "PR_BORDERVALIGNC", "int32", "GetBorderVAlign/SetBorderVAlign (4)", "0", "0", false, -1},
    {68, "PR_BORDERVALIGNR", "int32", "GetBorderVAlign/SetBorderVAlign (5)", "0", "0", false, -1},
    {69, "PR_SCROLLSOURCE", "string", "GetScrollSource/SetScrollSource", "empty", "empty", false, -1},
    {70, "PR_CHECKSOURCE", "string", "GetCheckSource/SetCheckSource", "empty", "empty", false, -1},
    {71, "PR_AUTOSCRAP", "flag", "GetAutoScrap/SetAutoScrap", "false", "false", false, -1},
    {72, "PR_ONSELECT", "string", "GetOnSelect/SetOnSelect", "empty", "empty", false, 72},
    {73, "PR_RCLICKSCRAP", "flag", "GetRClickScrap/SetRClickScrap", "false", "false", false, -1},
    {74, "PR_ONOPENING", "string", "GetOnOpening/SetOnOpening", "empty", "empty", false, 74},
    {75, "PR_ONOPENED", "string", "GetOnOpened/SetOnOpened", "empty", "empty", false, 75},
    {76, "PR_ONCLOSING", "string", "GetOnClosing/SetOnClosing", "empty", "empty", false, 76},
    {77, "PR_ONCLOSED", "string", "GetOnClosed/SetOnClosed", "empty", "empty", false, 77},
    {78, "PR_CARETX", "int32", "GetCaretPos (x), read-only", "0", "skipped", true, -1},
    {79, "PR_CARETY", "int32", "GetCaretPos (y), read-only", "0", "skipped", true, -1},
    {80, "PR_IGNOREMOUSE", "int32", "GetIgnoreMouse/SetIgnoreMouse", "0", "0", false, -1},
    {81, "PR_TEXTPAUSED", "flag", "GetTextPaused/SetTextPaused", "false", "false", false, -1},
    {82, "PR_TEXTDELAY", "int32", "GetTextDelay/SetTextDelay", "256", "256", false, -1},
    {83, "PR_HOVERSOURCE", "string", "GetHoverSource/SetHoverSource", "empty", "empty", false, -1},
    {84, "PR_PRESSEDSOURCE", "string", "GetPressedSource/SetPressedSource", "empty", "empty", false, -1},
    {85, "PR_GROUPINDEX", "int32", "GetGroupIndex/SetGroupIndex", "0", "0", false, -1},
    {86, "PR_ALLOWALLUP", "flag", "GetAllowAllUp/SetAllowAllUp", "false", "false", false, -1},
    {87, "PR_SELECTED", "flag", "GetSelected/SetSelected", "false", "false", false, -1},
    {88, "PR_CAPTUREMASK", "flag", "GetCaptureMask/SetCaptureMask", "false", "false", false, -1},
    {89, "PR_POWER", "int32", "GetPower/SetPower", "0", "0", false, -1},
    {90, "PR_ORIGWIDTH", "int32", "GetOrigWidth/SetOrigWidth", "WIDTH", "0", false, -1},
    {91, "PR_ORIGHEIGHT", "int32", "GetOrigHeight/SetOrigHeight", "HEIGHT", "0", false, -1},
    {92, "PR_APPEARX", "int32", "none", "0", "skipped", true, -1},
    {93, "PR_APPEARY", "int32", "none", "0", "skipped", true, -1},
    {94, "PR_PARTMOTION", "int32", "GetPartMotion/SetPartMotion", "1", "0", false, -1},
    {95, "PR_PARAM1", "float", "GetParam/SetParam (0)", "0.0", "0.0", false, -1},
    {96, "PR_PARAM2", "float", "GetParam/SetParam (1)", "0.0", "0.0", false, -1},
    {97, "PR_TOPINDEX", "int32", "GetTopIndex/SetTopIndex", "0", "0", false, -1},
    {98, "PR_READONLY", "flag", "GetReadOnly/SetReadOnly", "false", "false", false, -1},
    {99, "PR_CURSOR", "string", "GetCursor/SetCursor", "empty", "empty", false, -1},
    {100, "PR_POSZOOMED", "flag", "GetPosZoomed/SetPosZoomed", "false", "false", false, -1},
    {101, "PR_ONPLAYSTART", "string", "GetOnPlayStart/SetOnPlayStart", "empty", "empty", false, 101},
    {102, "PR_PARAM3", "float", "GetParam/SetParam (2)", "0.0", "0.0", false, -1},
    {103, "PR_ONMOUSEIN", "string", "GetOnMouseIn/SetOnMouseIn", "empty", "empty", false, 103},
    {104, "PR_ONMAPIN", "string", "GetOnMapIn/SetOnMapIn", "empty", "empty", false, 104},
    {105, "PR_ONMAPOUT", "string", "GetOnMapOut/SetOnMapOut", "empty", "empty", false, 105},
    {106, "PR_MAPSOURCE", "string", "GetMapSource/SetMapSource", "empty", "empty", false, -1},
    {107, "PR_AMP", "int32", "GetAmp/SetAmp", "0", "1", false, -1},
    {108, "PR_WAVELEN", "int32", "GetWaveLen/SetWaveLen", "0", "100", false, -1},
    {109, "PR_SCROLLX", "int32", "GetScrollX/SetScrollX", "0", "0", false, -1},
    {110, "PR_SCROLLY", "int32", "GetScrollY/SetScrollY", "0", "0", false, -1},
    {111, "PR_FLIPH", "flag", "GetFlipH/SetFlipH", "false", "false", false, -1},
    {112, "PR_FLIPV", "flag", "GetFlipV/SetFlipV", "false", "false", false, -1},
    {113, "PR_ONIDLE", "string", "GetOnIdle/SetOnIdle", "empty", "empty", false, 113},
    {114, "PR_DISTANCEX", "int32", "GetDistanceX/SetDistanceX", "0", "0", false, -1},
    {115, "PR_DISTANCEY", "int32", "GetDistanceY/SetDistanceY", "0", "0", false, -1},
    {116, "PR_CLIPLEFT", "int32", "GetClipLeft/SetClipLeft", "0", "0", false, -1},
    {117, "PR_CLIPTOP", "int32", "GetClipTop/SetClipTop", "0", "0", false, -1},
    {118, "PR_CLIPWIDTH", "int32", "GetClipWidth/SetClipWidth", "0", "0", false, -1},
    {119, "PR_CLIPHEIGHT", "int32", "GetClipHeight/SetClipHeight", "0", "0", false, -1},
    {120, "PR_DURATION", "int32", "GetDuration/SetDuration", "0", "0", false, -1},
    {121, "PR_THUMBSOURCE", "string", "GetThumbSource/SetThumbSource", "empty", "empty", false, -1},
    {122, "PR_BUTTONSOURCE", "string", "GetButtonSource/SetButtonSource", "empty", "empty", false, -1},
    {123, "PR_MIN", "int32", "GetMin/SetMin", "0", "0", false, -1},
    {124, "PR_MAX", "int32", "GetMax/SetMax", "0", "0", false, -1},
    {125, "PR_VALUE", "int32", "GetValue/SetValue", "0", "0", false, -1},
    {126, "PR_ORIENTATION", "int32", "GetOrientation/SetOrientation", "0", "0", false, -1},
    {127, "PR_SMALLCHANGE", "int32", "GetSmallChange/SetSmallChange", "1", "1", false, -1},
    {128, "PR_LARGECHANGE", "int32", "GetLargeChange/SetLargeChange", "1", "1", false, -1},
    {129, "PR_MAPTEXT", "string", "GetMapText/SetMapText", "empty", "empty", false, -1},
    {130, "PR_GLYPHWIDTH", "int32", "GetGlyphWidth/SetGlyphWidth", "0", "1", false, -1},
    {131, "PR_GLYPHHEIGHT", "int32", "GetGlyphHeight/SetGlyphHeight", "0", "1", false, -1},
    {132, "PR_ZOOMY", "int32", "GetZoomY/SetZoomY", "256", "no default", false, -1},
    {133, "PR_CLICKEDSOURCE", "string", "GetClickedSource/SetClickedSource", "empty", "empty", false, -1},
    {134, "PR_ANIPAUSED", "flag", "GetAniPaused/SetAniPaused", "false", "false", false, -1},
    {135, "PR_ONHOLD", "string", "GetOnHold/SetOnHold", "empty", "empty", false, 135},
    {136, "PR_ONRELEASE", "string", "GetOnRelease/SetOnRelease", "empty", "empty", false, 136},
    {137, "PR_REVERSE", "flag", "GetReverse/SetReverse", "false", "false", false, -1},
    {138, "PR_PLAYING", "flag", "GetPlaying, read-only", "false", "skipped", true, -1},
    {139, "PR_REWINDONLOAD", "flag", "GetRewindOnLoad/SetRewindOnLoad", "true", "false", false, -1},
    {140, "PR_COMPOTYPE", "int32", "GetCompoType, read-only", "0", "skipped", true, -1},
    {141, "PR_FONTSHADOWCOLOR", "int32", "GetFontShadowColor/SetFontShadowColor", "0", "0", false, -1},
    {142, "PR_FONTBORDER", "int32", "GetFontBorder/SetFontBorder", "0", "0", false, -1},
    {143, "PR_FONTSHADOW", "int32", "GetFontShadow/SetFontShadow", "0", "0", false, -1},
    {144, "PR_ONKEYDOWN", "string", "GetOnKeyDown/SetOnKeyDown", "empty", "empty", false, 144},
    {145, "PR_ONKEYUP", "string", "GetOnKeyUp/SetOnKeyUp", "empty", "empty", false, 145},
    {146, "PR_ONKEYREPEAT", "string", "GetOnKeyRepeat/SetOnKeyRepeat", "empty", "empty", false, 146},
    {147, "PR_HANDLEKEY", "int32", "GetHandleKey/SetHandleKey", "0", "0", false, -1},
    {148, "PR_ONFOCUSIN", "string", "GetOnFocusIn/SetOnFocusIn", "empty", "empty", false, 148},
    {149, "PR_ONFOCUSOUT", "string", "GetOnFocusOut/SetOnFocusOut", "empty", "empty", false, 149},
    {150, "PR_OVERLAY", "flag", "GetOverlay/SetOverlay", "true", "true", false, -1},
    {151, "PR_TAG", "string", "field", "empty", "empty", false, -1},
    {152, "PR_CAPTURELINK", "flag", "GetCaptureLink/SetCaptureLink", "false", "false", false, -1},
    {153, "PR_FONTHOVERBORDER", "int32", "GetFontHoverBorder/SetFontHoverBorder", "0", "0", false, -1},
    {154, "PR_FONTHOVERBORDERCOLOR", "int32", "GetFontHoverBorderColor/SetFontHoverBorderColor", "0", "0", false, -1},
    {155, "PR_FONTHOVERSHADOW", "int32", "GetFontHoverShadow/SetFontHoverShadow", "0", "0", false, -1},
    {156, "PR_FONTHOVERSHADOWCOLOR", "int32", "GetFontHoverShadowColor/SetFontHoverShadowColor", "0", "0", false, -1},
    {157, "PR_BARSIZE", "int32", "GetBarSize/SetBarSize", "0", "0", false, -1},
    {158, "PR_MUTEONLOAD", "flag", "GetMuteOnLoad/SetMuteOnLoad", "false", "false", false, -1},
    {159, "PR_PLUSX", "int32", "GetPlusX/SetPlusX", "0", "skipped", true, -1},
    {160, "PR_PLUSY", "int32", "GetPlusY/SetPlusY", "0", "skipped", true, -1},
    {161, "PR_CARETHEIGHT", "int32", "GetCaretHeight, read-only", "0", "skipped", true, -1},
    {162, "PR_REPEATPOS", "int32", "GetRepeatPos/SetRepeatPos", "0", "0", false, -1},
    {163, "PR_BLURSPAN", "int32", "GetBlurSpan/SetBlurSpan", "0", "0", false, -1},
    {164, "PR_BLURDELAY", "int32", "GetBlurDelay/SetBlurDelay", "0", "0", false, -1},
    {165, "PR_FONTCHANGEABLED", "flag", "GetFontChangeabled/SetFontChangeabled", "true", "true", false, -1},
    {166, "PR_IMEMODE", "int32", "GetImeMode/SetImeMode", "3", "3", false, -1},
    {167, "PR_FLOATANGLE", "float", "GetFloatAngle/SetFloatAngle", "ANGLE x 2 pi / 255", "0.0", false, -1},
    {168, "PR_FLOATZOOMX", "float", "GetFloatZoomX/SetFloatZoomX", "ZOOMX / 256", "1.0", false, -1},
    {169, "PR_FLOATZOOMY", "float", "GetFloatZoomY/SetFloatZoomY", "ZOOMY / 256", "1.0", false, -1},
    {170, "PR_CAPMASKLEVEL", "int32", "GetCapMaskLevel/SetCapMaskLevel", "255", "128", false, -1},
};
// clang-format on

int IdOfName(std::string_view name) {
  // A linear search comparing text, not pointers, since one side is a string_view. The full name
  // with its "PR_" prefix is needed; callers that start from a short name add the prefix first.
  for (int i = 0; i < kPropertyCount; ++i)
    if (name == PropertyTable[i].Name) return i;
  // Outside the range of ids, so a misspelt name cannot pass for property 0, which is PR_NAME.
  return -1;
}

// Translates the type column into the codes held by PropertyTable, so the rows can stay readable
// and still be compared with the numeric types.
std::uint8_t TypeOfText(std::string_view text) {
  if (text == "int32") return PT_INT;
  if (text == "float") return PT_FLOAT;
  if (text == "flag") return PT_BOOL;
  if (text == "string") return PT_STR;
  // Reports the failure without leaving the function, which ASSERT macros could not do here
  // because they need a void return type. The PT_NONE that follows then matches no case in the
  // switches of the access tests.
  ADD_FAILURE() << "unknown type " << text;
  return PT_NONE;
}

// A number in words: decimal, "0x" hexadecimal (a trailing remark in brackets is
// dropped), "true", "false", or "empty" for a string.
long double NumberOfText(std::string_view text) {
  // Both words stand for zero because the catalogue keeps one number per entry whatever the type:
  // an empty string and a false flag are each compared with 0.
  if (text == "empty" || text == "false") return 0;
  if (text == "true") return 1;
  // Cuts at the first blank, so "0xFFFFFF (white)" becomes "0xFFFFFF". Without a blank, find gives
  // npos and substr keeps the whole text.
  const std::string s(text.substr(0, text.find(' ')));
  // stold recognises the "0x" prefix by itself, giving 16777215 for the white above, and it takes
  // signs and fractions. Text that is no number makes it throw, so a new word in a column needs
  // its own branch before this point.
  return std::stold(s, nullptr);
}

// The parsed base column. Number has meaning with the Constant rule, and Source with the other
// rules, where it is the id of the property the value is derived from. The half that does not
// apply holds a filler and is not compared.
struct TExpectedBase {
  TBaseRule Rule;
  long double Number;
  int Source;
};

// Turns the base column into a rule. The special words and formulas must be tested before the
// final line, since NumberOfText would throw on them. PR_NAME as a source is merely the filler for
// constants.
TExpectedBase BaseOfText(std::string_view text) {
  // "none" is the parent getter's answer, no object; read as text it is empty.
  if (text == "none") return {TBaseRule::Constant, 0, PR_NAME};
  // The word is itself a property name without its prefix: "WIDTH" becomes "PR_WIDTH" and so id 5,
  // which the entry of PR_ORIGWIDTH must name as its source.
  if (text == "WIDTH" || text == "HEIGHT")
    return {TBaseRule::SameAs, 0, IdOfName("PR_" + std::string(text))};
  // The first five characters are the source name, "ZOOMX" or "ZOOMY", so "ZOOMX / 256" yields
  // PR_ZOOMX, id 7. A source name of another length would be cut wrongly and need its own
  // handling.
  if (text.ends_with(" / 256"))
    return {TBaseRule::ZoomView, 0, IdOfName("PR_" + std::string(text.substr(0, 5)))};
  // Matched as a whole phrase, so the wording in the row of PR_FLOATANGLE and the wording here
  // have to change together.
  if (text == "ANGLE x 2 pi / 255") return {TBaseRule::AngleView, 0, PR_ANGLE};
  return {TBaseRule::Constant, NumberOfText(text), PR_NAME};
}

// The parsed creation column. Number is meaningful with the Default rule alone and is 0 otherwise.
struct TExpectedCreation {
  TCreationRule Rule;
  long double Number;
};

// The four phrases name rules that carry no number, and the rest is a default value. "unchanged"
// maps to NonEmpty and "no default" to NoDefault, which are separate rules, so the two phrases are
// not interchangeable in a row.
TExpectedCreation CreationOfText(std::string_view text) {
  if (text == "unchanged") return {TCreationRule::NonEmpty, 0};
  if (text == "active layer") return {TCreationRule::ActiveLayer, 0};
  if (text == "no default") return {TCreationRule::NoDefault, 0};
  if (text == "skipped") return {TCreationRule::Skipped, 0};
  return {TCreationRule::Default, NumberOfText(text)};
}

// The parsed accessor column. Index is the argument that lets several ids share one getter and
// setter, or -1 where the pair takes none.
struct TExpectedAccess {
  TPropertyAccess Access;
  int Index;
};

// Reads the index first and then picks the access kind by the text's beginning or end. Whatever
// matches none of the tests is an ordinary getter and setter pair, so a misspelt accessor name
// lands there too.
TExpectedAccess AccessOfText(std::string_view text) {
  int index = -1;
  // Only a digit right after " (" counts as an index. "GetBorderSource/SetBorderSource (7)" gives
  // 7, while "GetCaretPos (x), read-only" finds the bracket, sees a letter and keeps -1. The size
  // check keeps the look ahead inside the text, and one digit is read, so an index above 9 would
  // not parse.
  if (const auto open = text.find(" ("); open != std::string_view::npos && text.size() > open + 2 &&
                                         text[open + 2] >= '0' && text[open + 2] <= '9')
    index = text[open + 2] - '0';
  // The slash in the prefix matters: it ties the match to the complete getter name, so a longer
  // name that begins the same way is not taken for the indexed pair.
  if (text.starts_with("GetBorderSource/")) return {TPropertyAccess::BorderSource, index};
  if (text.starts_with("GetBorderHAlign/")) return {TPropertyAccess::BorderHAlign, index};
  if (text.starts_with("GetBorderVAlign/")) return {TPropertyAccess::BorderVAlign, index};
  if (text.starts_with("GetParam/")) return {TPropertyAccess::Param, index};
  // Covers both "field" and "field / SetPriority": the catalogue files PR_PRIORITY under Field
  // although the row also names a setter for it.
  if (text.starts_with("field")) return {TPropertyAccess::Field, -1};
  if (text.ends_with("read-only")) return {TPropertyAccess::ReadOnly, -1};
  if (text == "none") return {TPropertyAccess::None, -1};
  return {TPropertyAccess::Pair, -1};
}

// The size check is an ASSERT because the loop runs to kPropertyCount and would read past kRows if
// rows were missing. Equal size and Id equal to position together mean that no id is absent or
// doubled.
TEST(PropertyCatalogueTable, EveryIdOnce) {
  ASSERT_EQ(std::size(kRows), static_cast<std::size_t>(kPropertyCount));
  for (int i = 0; i < kPropertyCount; ++i) EXPECT_EQ(kRows[i].Id, i);
}

// Compares the name table with the rows by text and type. SCOPED_TRACE adds the property's name to
// a failure message, without which a mismatch in a loop over the rows would not say which row it
// belongs to.
TEST(PropertyCatalogueTable, NamesAndTypesAgreeWithThePropertyTable) {
  for (const TCatalogueRow& row : kRows) {
    SCOPED_TRACE(row.Name);
    EXPECT_STREQ(PropertyTable[row.Id].Name, row.Name);
    EXPECT_EQ(PropertyTable[row.Id].Type, TypeOfText(row.Type));
  }
}

// Parses three columns of each row and compares them with the catalogue entry, field by field.
// Numbers and sources are compared only where the expected rule uses them, so a value in an unused
// field of an entry is not constrained here.
TEST(PropertyCatalogueTable, AccessBaseValueAndCreationDefault) {
  for (const TCatalogueRow& row : kRows) {
    SCOPED_TRACE(row.Name);
    const auto id = static_cast<TPropertyId>(row.Id);
    const TCatalogueEntry& e = CatalogueEntry(id);

    // For PR_BORDERHALIGNC the row says "GetBorderHAlign/SetBorderHAlign (4)", so the entry must
    // hold BorderHAlign with index 4. Entries without an index must hold -1, not 0, because 0 is a
    // real index for BorderSource and Param.
    const TExpectedAccess access = AccessOfText(row.Accessor);
    EXPECT_EQ(e.Access, access.Access);
    EXPECT_EQ(e.Index, access.Index);

    // PR_FLOATZOOMX shows the derived case: its text "ZOOMX / 256" gives the ZoomView rule with
    // source 7, and the entry's BaseNumber is then left unchecked. PR_ALPHA shows the constant
    // case, where 255 is compared and the source is not.
    const TExpectedBase base = BaseOfText(row.Base);
    EXPECT_EQ(e.BaseRule, base.Rule);
    if (base.Rule == TBaseRule::Constant) {
      // An exact comparison is fine here: the constants in the rows are whole numbers, which a
      // long double holds without rounding.
      EXPECT_EQ(e.BaseNumber, base.Number);
    } else {
      EXPECT_EQ(e.BaseSource, base.Source);
    }

    const TExpectedCreation creation = CreationOfText(row.Creation);
    EXPECT_EQ(e.CreationRule, creation.Rule);
    if (creation.Rule == TCreationRule::Default) {
      EXPECT_EQ(e.CreationNumber, creation.Number);
    }

    // Also ties the row to itself: the "skipped" wording fixes the entry's rule above and this
    // flag fixes the predicate, so the two cannot drift apart unnoticed.
    EXPECT_EQ(IsSkippedAtCreation(id), row.Skipped);
  }
}

// States the skipped ids as plain numbers, apart from the rows, so changing the flag of a row
// together with the catalogue still fails until this list is changed too. The loop climbs through
// the ids, so the list must be in ascending order.
TEST(PropertyCatalogueTable, SkippedIdsAreTheNine) {
  std::vector<int> skipped;
  for (int i = 0; i < kPropertyCount; ++i)
    if (IsSkippedAtCreation(static_cast<TPropertyId>(i))) skipped.push_back(i);
  EXPECT_EQ(skipped, (std::vector<int>{78, 79, 92, 93, 138, 140, 159, 160, 161}));
}

// The ids an object posts with its events are exactly the ON-properties, and they hold text.
TEST(PropertyCatalogueTable, OnPropertiesAreTheEventIds) {
  // Counts the event rows so that the total is pinned as well: if the rows and IsOnProperty lost
  // the same event together, the comparison per row would still agree, but the count would fall
  // below 29.
  int count = 0;
  for (const TCatalogueRow& row : kRows) {
    SCOPED_TRACE(row.Name);
    const auto id = static_cast<TPropertyId>(row.Id);
    EXPECT_EQ(IsOnProperty(id), row.Event >= 0);
    if (row.Event >= 0) {
      EXPECT_EQ(row.Event, row.Id);
      // A handler is held as text, so an event property with a numeric type would be a mistake in
      // the name table even if the row repeated it.
      EXPECT_EQ(PropertyTable[id].Type, PT_STR);
      ++count;
    }
  }
  EXPECT_EQ(count, 29);
}

// How a creating command evaluates each id and what it applies when the expression leaves no value,
// as the creating commands are written: the evaluation kind, then "NAME" (default 0 or
// empty) or "NAME number".
struct TApplyGroup {
  std::uint8_t Evaluated;  // PT_NONE where the command evaluates nothing
  // One rule for the whole group, which is why NAME and PARENT sit in groups of their own although
  // they are strings like the first group.
  TCreationRule Rule;
  // Items are separated by commas, each a short name with an optional number after one blank:
  // "ALPHA 255" means PR_ALPHA with default 255, and "LEFT" means PR_LEFT with 0. A missing comma
  // would turn the next name into the number and make stold throw.
  const char* List;
};

// clang-format off
const TApplyGroup kApplyGroups[] = {
    {PT_STR, TCreationRule::Default,
     "SOURCE, FONTNAME, TEXT, MAPTEXT, CURSOR, SCROLLSOURCE, CHECKSOURCE, HOVERSOURCE, "
     "PRESSEDSOURCE, MAPSOURCE, THUMBSOURCE, BUTTONSOURCE, CLICKEDSOURCE, ONPLAYING, ONNOTIFY, "
     "ONMOUSEMOVE, ONMOUSEOUT, ONLBTNDOWN, ONLBTNUP, ONRBTNDOWN, ONRBTNUP, ONWHEELDOWN, ONWHEELUP, "
     "ONPLAYEND, ONLINK, ONSELECT, ONOPENING, ONOPENED, ONCLOSING, ONCLOSED, ONPLAYSTART, "
     "ONMOUSEIN, ONMAPIN, ONMAPOUT, ONIDLE, ONHOLD, ONRELEASE, ONKEYDOWN, ONKEYUP, ONKEYREPEAT, "
     "ONFOCUSIN, ONFOCUSOUT, BORDERSOURCETL, BORDERSOURCETC, BORDERSOURCETR, BORDERSOURCECL, "
     "BORDERSOURCECC, BORDERSOURCECR, BORDERSOURCEBL, BORDERSOURCEBC, BORDERSOURCEBR, TAG"},
    {PT_STR, TCreationRule::NonEmpty, "NAME"},
    {PT_STR, TCreationRule::ActiveLayer, "PARENT"},
    {PT_INT, TCreationRule::Default,
     "LEFT, TOP, WIDTH, HEIGHT, BORDERWIDTH, OFFSETX, OFFSETY, LINESPACE, FONTCOLOR, "
     "FONTLINKCOLOR, FONTBORDERCOLOR, FONTHOVERCOLOR, DELAY, BALANCE, BRIGHTNESS, INDEX, COUNT, "
     "MARGINX, MARGINY, HALIGN, IGNOREMOUSE, GROUPINDEX, POWER, ORIGWIDTH, ORIGHEIGHT, PARTMOTION, "
     "TOPINDEX, SCROLLX, SCROLLY, DISTANCEX, DISTANCEY, CLIPLEFT, CLIPTOP, CLIPWIDTH, CLIPHEIGHT, "
     "DURATION, MIN, MAX, VALUE, ORIENTATION, FONTSHADOWCOLOR, FONTBORDER, FONTSHADOW, "
     "FONTHOVERBORDER, FONTHOVERBORDERCOLOR, FONTHOVERSHADOW, FONTHOVERSHADOWCOLOR, BARSIZE, "
     "REPEATPOS, BLURSPAN, BLURDELAY, "
     "COLOR -1, BORDERCOLOR -1, HOVERCOLOR -1, ALPHA 255, FONTHEIGHT 16, VOLUME 1000, COLCOUNT 1, "
     "ROWCOUNT 1, AMP 1, WAVELEN 100, SMALLCHANGE 1, LARGECHANGE 1, GLYPHWIDTH 1, GLYPHHEIGHT 1, "
     "TEXTDELAY 256, IMEMODE 3, CAPMASKLEVEL 128, "
     "FONTSTYLE, FONTHOVERSTYLE, PRIORITY, BORDERHALIGNT, BORDERHALIGNC, BORDERHALIGNB, "
     "BORDERVALIGNL, BORDERVALIGNC, BORDERVALIGNR"},
    {PT_INT, TCreationRule::NoDefault, "ZOOMX, ZOOMY, ANGLE"},
    {PT_BOOL, TCreationRule::Default,
     "ANTIALIAS, PAUSED, REPEAT, AUTOSCRAP, RCLICKSCRAP, TEXTPAUSED, ALLOWALLUP, SELECTED, "
     "CAPTUREMASK, READONLY, POSZOOMED, FLIPH, FLIPV, ANIPAUSED, REVERSE, REWINDONLOAD, HANDLEKEY, "
     "CAPTURELINK, MUTEONLOAD, VISIBLE 1, OVERLAY 1, FONTCHANGEABLED 1"},
    {PT_FLOAT, TCreationRule::Default,
     "FLOATANGLE, PARAM1, PARAM2, PARAM3, FLOATZOOMX 1, FLOATZOOMY 1"},
    {PT_NONE, TCreationRule::Skipped,
     "CARETX, CARETY, CARETHEIGHT, APPEARX, APPEARY, PLAYING, COMPOTYPE, PLUSX, PLUSY"},
};
// clang-format on

// A second, independent account of the creation defaults: every id in exactly one group, with the
// rule and number the catalogue holds. The command evaluates each id as its type says, except
// PR_HANDLEKEY: an integer property that the bridge reads and writes as a flag.
TEST(PropertyCatalogueTable, CreationDefaultsAgreeWithTheCommandsApplyRules) {
  // One counter per id. Starting from zero, an id in no group stays 0 and an id in two groups
  // reaches 2, so a single comparison with all ones at the end finds both mistakes.
  std::vector<int> seen(kPropertyCount, 0);
  for (const TApplyGroup& group : kApplyGroups) {
    std::stringstream in(group.List);
    std::string item;
    while (std::getline(in, item, ',')) {
      // The items are separated by a comma and a blank and the list is split at the comma alone,
      // so the leading blank has to go before the search for the blank that introduces the number.
      item.erase(0, item.find_first_not_of(' '));
      const std::size_t space = item.find(' ');
      // With no number present, space is npos and substr takes the whole item. "COLOR -1" splits
      // at position 5 into "PR_COLOR" and -1.
      const std::string name = "PR_" + item.substr(0, space);
      const long double number =
          space == std::string::npos ? 0 : std::stold(item.substr(space + 1), nullptr);
      SCOPED_TRACE(name);
      const int id = IdOfName(name);
      // Must stop the test, not just record a failure, because id is used as an index in the next
      // lines and an unknown name yields -1.
      ASSERT_GE(id, 0);
      ++seen[id];
      const TCatalogueEntry& e = PropertyCatalogue[id];
      EXPECT_EQ(e.CreationRule, group.Rule);
      // The other rules carry no number in these lists, so the parsed 0 would mean nothing for
      // them and is not compared.
      if (group.Rule == TCreationRule::Default) {
        EXPECT_EQ(e.CreationNumber, number);
      }
      // PT_NONE marks the skipped group, whose members have various types: PLAYING is a flag while
      // CARETX is an integer, so no single type could be expected of them.
      if (group.Evaluated != PT_NONE && id != PR_HANDLEKEY) {
        EXPECT_EQ(PropertyTable[id].Type, group.Evaluated);
      }
    }
  }
  EXPECT_EQ(seen, std::vector<int>(kPropertyCount, 1));
  // Pins the exception itself. PR_HANDLEKEY is listed with the flags above but is an integer in
  // the name table; if its type there became a flag, this line fails and the special case could be
  // reconsidered.
  EXPECT_EQ(PropertyTable[PR_HANDLEKEY].Type, PT_INT);
}

// The pairs shared by several ids each cover their index range once.
TEST(PropertyCatalogueTable, IndexedPairsCoverTheirRanges) {
  // Expected indexes of one shared pair, in the order in which the catalogue lists the ids that
  // use it.
  struct TCase {
    TPropertyAccess Access;
    std::vector<int> Indexes;
  };
  // The alignment pairs do not number from 0: they use the same index numbers as the border
  // sources. PR_BORDERSOURCETC and PR_BORDERHALIGNT both carry 1, for instance, and index 4
  // appears in all three border pairs.
  const TCase cases[] = {
      {TPropertyAccess::BorderSource, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {TPropertyAccess::BorderHAlign, {1, 4, 7}},
      {TPropertyAccess::BorderVAlign, {3, 4, 5}},
      {TPropertyAccess::Param, {0, 1, 2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Access));
    // Collected in id order and compared without sorting, so a gap, a repeated index and two
    // exchanged indexes each fail. For Param the ids are 95, 96 and 102, which are not neighbours
    // but still give 0, 1, 2.
    std::vector<int> got;
    for (const TCatalogueEntry& e : PropertyCatalogue)
      if (e.Access == c.Access) got.push_back(e.Index);
    EXPECT_EQ(got, c.Indexes);
  }
}

// A kind that overrides nothing: its own size, zoom and angle are the base values too, so the
// derived rules answer from those.
TEST(PropertyCatalogueBase, RulesThatReadAnotherProperty) {
  // Source is the value of the property that the rule reads, passed in by the test, so
  // ResolveBaseNumber is exercised without an object.
  struct TCase {
    TPropertyId Id;
    std::int32_t Source;
    long double Expected;
  };
  // ORIGWIDTH returns its source unchanged, so 640 stays 640. The zoom views divide by 256, so 128
  // gives 0.5, and the angle view maps 255 to a full turn of 2 pi. Zero is included for the size
  // and angle rules to show that it is passed through and not replaced by a default.
  const TCase cases[] = {
      {PR_INDEX, 77, -1},  // a constant ignores the source value
      {PR_ORIGWIDTH, 0, 0},
      {PR_ORIGWIDTH, 640, 640},
      {PR_ORIGHEIGHT, 480, 480},
      {PR_FLOATZOOMX, 256, 1.0L},
      {PR_FLOATZOOMY, 128, 0.5L},
      {PR_FLOATANGLE, 0, 0},
      {PR_FLOATANGLE, 255, 2 * std::numbers::pi_v<long double>},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(PropertyTable[c.Id].Name);
    // The comparison is exact, without a tolerance. Division by 256 is exact in binary, but the
    // angle case depends on how the formula rounds, so rearranging its multiplication and division
    // may fail here by one last digit.
    EXPECT_EQ(ResolveBaseNumber(c.Id, c.Source), c.Expected);
  }
}

// The apply order of a creating command written out by name, without their "PR_" prefix.
constexpr const char* kApplyOrder =
    "NAME, PARENT, SOURCE, FLOATZOOMX, ZOOMX, FLOATZOOMY, ZOOMY, POSZOOMED, WIDTH, HEIGHT, "
    "LEFT, TOP, COLOR, BARSIZE, BORDERWIDTH, BORDERCOLOR, ALPHA, PRIORITY, OFFSETX, OFFSETY, "
    "PLUSX, PLUSY, FONTNAME, FONTHEIGHT, FONTSTYLE, LINESPACE, FONTCOLOR, FONTLINKCOLOR, "
    "FONTBORDERCOLOR, FONTHOVERCOLOR, FONTHOVERSTYLE, HOVERCOLOR, FONTHOVERBORDER, "
    "FONTHOVERBORDERCOLOR, FONTHOVERSHADOW, FONTHOVERSHADOWCOLOR, ANTIALIAS, DELAY, "
    "FONTCHANGEABLED, PAUSED, VOLUME, REPEAT, REPEATPOS, BALANCE, FLOATANGLE, ANGLE, "
    "ONPLAYING, ONNOTIFY, ONMOUSEMOVE, ONMOUSEOUT, ONLBTNDOWN, ONLBTNUP, ONRBTNDOWN, "
    "ONRBTNUP, ONWHEELDOWN, ONWHEELUP, BRIGHTNESS, ONPLAYEND, INDEX, COUNT, ONLINK, VISIBLE, "
    "COLCOUNT, ROWCOUNT, TEXT, MARGINX, MARGINY, HALIGN, BORDERSOURCETL, BORDERSOURCETC, "
    "BORDERSOURCETR, BORDERSOURCECL, BORDERSOURCECC, BORDERSOURCECR, BORDERSOURCEBL, "
    "BORDERSOURCEBC, BORDERSOURCEBR, BORDERHALIGNT, BORDERHALIGNC, BORDERHALIGNB, "
    "BORDERVALIGNL, BORDERVALIGNC, BORDERVALIGNR, SCROLLSOURCE, CHECKSOURCE, AUTOSCRAP, "
    "ONSELECT, RCLICKSCRAP, ONOPENING, ONOPENED, ONCLOSING, ONCLOSED, CARETX, CARETY, "
    "CARETHEIGHT, IGNOREMOUSE, TEXTPAUSED, TEXTDELAY, HOVERSOURCE, PRESSEDSOURCE, "
    "GROUPINDEX, ALLOWALLUP, SELECTED, CAPTUREMASK, CAPMASKLEVEL, POWER, ORIGWIDTH, "
    "ORIGHEIGHT, APPEARX, APPEARY, PARTMOTION, PARAM1, PARAM2, TOPINDEX, READONLY, IMEMODE, "
    "CURSOR, ONPLAYSTART, PARAM3, ONMOUSEIN, ONMAPIN, ONMAPOUT, MAPSOURCE, AMP, WAVELEN, "
    "SCROLLX, SCROLLY, FLIPH, FLIPV, ONIDLE, DISTANCEX, DISTANCEY, CLIPLEFT, CLIPTOP, "
    "CLIPWIDTH, CLIPHEIGHT, DURATION, THUMBSOURCE, BUTTONSOURCE, MIN, MAX, VALUE, "
    "ORIENTATION, SMALLCHANGE, LARGECHANGE, MAPTEXT, GLYPHWIDTH, GLYPHHEIGHT, CLICKEDSOURCE, "
    "ANIPAUSED, ONHOLD, ONRELEASE, REVERSE, PLAYING, REWINDONLOAD, COMPOTYPE, "
    "FONTSHADOWCOLOR, FONTBORDER, FONTSHADOW, ONKEYDOWN, ONKEYUP, ONKEYREPEAT, HANDLEKEY, "
    "ONFOCUSIN, ONFOCUSOUT, OVERLAY, TAG, CAPTURELINK, MUTEONLOAD, BLURSPAN, BLURDELAY";

// The ids the same command reads but never applies.
constexpr const char* kNotApplied =
    "CARETX, CARETY, CARETHEIGHT, APPEARX, APPEARY, PLAYING, "
    "COMPOTYPE, PLUSX, PLUSY";

// Turns a list of short names into ids in the order written, which the walk test relies on. It
// takes names without numbers, unlike the lists in kApplyGroups.
std::vector<int> IdsOfList(const char* list) {
  std::vector<int> ids;
  std::stringstream in(list);
  std::string word;
  while (std::getline(in, word, ',')) {
    word.erase(0, word.find_first_not_of(' '));
    const int id = IdOfName("PR_" + word);
    // EXPECT and not ASSERT, since the function returns a vector and ASSERT may be used only in
    // functions returning void. The streamed word shows which name in the list is wrong.
    EXPECT_GE(id, 0) << word;
    ids.push_back(id);
  }
  return ids;
}

// The walk has one step per property and one extra step at the end, hence kPropertyCount + 1. Both
// sizes are asserted before the loop because it indexes the walk and the expected ids together. An
// order test is needed beside the once-only test, as two exchanged steps would pass that one.
TEST(PropertyCatalogueWalk, MatchesTheWrittenApplyOrder) {
  const std::span<const TCreationStep> walk = CreationWalk();
  ASSERT_EQ(walk.size(), static_cast<std::size_t>(kPropertyCount + 1));
  const std::vector<int> expected = IdsOfList(kApplyOrder);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kPropertyCount));
  for (int i = 0; i < kPropertyCount; ++i) {
    SCOPED_TRACE(i);
    // The invalidating step belongs to no property, so meeting one before the end would mean that
    // invalidation happens while properties are still to be applied.
    EXPECT_NE(walk[i].Action, TCreationAction::Invalidate);
    // Compares names instead of ids so that a failure shows readable words. The std::string on one
    // side makes it a comparison of text; two bare char pointers would be compared by address.
    EXPECT_EQ(PropertyTable[walk[i].Id].Name, std::string(PropertyTable[expected[i]].Name));
  }
  EXPECT_EQ(walk.back().Action, TCreationAction::Invalidate);
}

// Gathers the steps marked Skip and compares them with the written list of ids that are read but
// not applied. The marked steps stay in the walk at their place in the order, which is why they
// also appear in kApplyOrder.
TEST(PropertyCatalogueWalk, PassesOverExactlyTheIdsNeverApplied) {
  std::vector<int> passed;
  for (const TCreationStep& step : CreationWalk())
    if (step.Action == TCreationAction::Skip) passed.push_back(step.Id);
  std::vector<int> notApplied = IdsOfList(kNotApplied);
  // The walk meets these ids in creation order and the list has an order of its own, so both are
  // sorted first. Vectors keep duplicates, so an id passed over twice would still show.
  std::sort(passed.begin(), passed.end());
  std::sort(notApplied.begin(), notApplied.end());
  EXPECT_EQ(passed, notApplied);
}

// Needs no written list: it counts visits per id, so it still tells a lost or doubled step apart
// from a mere slip in kApplyOrder. The closing Invalidate step is left out because it stands for
// no property.
TEST(PropertyCatalogueWalk, VisitsEveryIdOnce) {
  std::vector<int> seen(kPropertyCount, 0);
  for (const TCreationStep& step : CreationWalk())
    if (step.Action != TCreationAction::Invalidate) ++seen[step.Id];
  EXPECT_EQ(seen, std::vector<int>(kPropertyCount, 1));
}

// Writes through a float view and reads the integer it keeps, or the reverse. The non-finite and
// huge writes would be undefined as a plain cast; the sanitizer build runs these too.
TEST(PropertyCatalogueFloatViews, WriteAndRead) {
  constexpr long double kPi = std::numbers::pi_v<long double>;
  constexpr long double kInf = std::numeric_limits<long double>::infinity();
  const long double kNaN = std::numeric_limits<long double>::quiet_NaN();
  struct TCase {
    const char* What;
    long double Written;
    // A function pointer, so that one table can hold cases for both conversions; they share the
    // same signature.
    std::int32_t (*Write)(long double);
    std::int32_t Kept;
  };
  // Zoom is multiplied by 256 and angle by 255 / (2 pi), then cut toward zero: 0.999 gives 255.744
  // and keeps 255, and minus pi gives -127.5 and keeps -127, where rounding down would give -128.
  // Values that are not finite or do not fit in 32 bits are kept as 0, not clamped to the nearest
  // limit.
  const TCase writes[] = {
      {"FLOATANGLE pi", kPi, FloatToAngle, 127},  // 127.5 truncated
      {"FLOATANGLE -pi", -kPi, FloatToAngle, -127},
      {"FLOATANGLE 2 pi", 2 * kPi, FloatToAngle, 255},
      {"FLOATZOOMX 1.5", 1.5L, FloatToZoom, 384},
      {"FLOATZOOMX 0.999", 0.999L, FloatToZoom, 255},
      {"FLOATZOOMX -1.5", -1.5L, FloatToZoom, -384},
      {"FLOATZOOMX NaN", kNaN, FloatToZoom, 0},
      {"FLOATZOOMX +inf", kInf, FloatToZoom, 0},
      {"FLOATZOOMX -inf", -kInf, FloatToZoom, 0},
      {"FLOATZOOMX 1e30", 1e30L, FloatToZoom, 0},
      {"FLOATANGLE NaN", kNaN, FloatToAngle, 0},
      {"FLOATANGLE +inf", kInf, FloatToAngle, 0},
      {"FLOATANGLE -inf", -kInf, FloatToAngle, 0},
      {"FLOATANGLE 1e30", 1e30L, FloatToAngle, 0},
  };
  for (const TCase& c : writes) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(c.Write(c.Written), c.Kept);
  }
  // The reading direction: 385 / 256 is exactly 1.50390625, so plain equality is right. The value
  // is chosen off a round zoom to show that the fraction survives.
  EXPECT_EQ(ZoomToFloat(385), 1.50390625L);
  EXPECT_EQ(ZoomToFloat(256), 1.0L);
  EXPECT_EQ(AngleToFloat(255), 2 * kPi);
  // A round trip has to give back the same integer. Because the write cuts the fraction off, a
  // product that came out slightly below 127 would be kept as 126, so this guards the rounding of
  // both formulas together.
  EXPECT_EQ(FloatToAngle(AngleToFloat(127)), 127);
}

// The words of the table, read by id from a kind that overrides nothing: every getter's base
// body against the transcription, and every write by id ignored. Its size and zoom are the base
// ones (0, 256), so WIDTH reads 0 and ZOOMX / 256 reads 1.
TEST(PropertyCatalogueAccess, KindOverridingNothingAnswersTheBaseValuesById) {
  TOrviObject o;
  for (const TCatalogueRow& row : kRows) {
    SCOPED_TRACE(row.Name);
    const auto id = static_cast<TPropertyId>(row.Id);
    const TPropertyValue v = ReadProperty(o, id);
    const std::string_view base = row.Base;
    switch (TypeOfText(row.Type)) {
      case PT_STR:
        // Stops the test before std::get, which would throw on a variant holding another type. The
        // same guard stands in the other cases, and it also proves that the id answers in the type
        // its row names.
        ASSERT_TRUE(std::holds_alternative<std::string>(v));
        // Needs no look at the base column: the string rows say "empty", or "none" for the parent,
        // and both read as empty text.
        EXPECT_EQ(std::get<std::string>(v), "");
        break;
      case PT_INT:
        ASSERT_TRUE(std::holds_alternative<std::int32_t>(v));
        // These two words are no numbers and would make NumberOfText throw. ORIGWIDTH and
        // ORIGHEIGHT follow the object's size, which is 0 here.
        if (base == "WIDTH" || base == "HEIGHT")
          EXPECT_EQ(std::get<std::int32_t>(v), 0);
        else
          EXPECT_EQ(std::get<std::int32_t>(v), NumberOfText(base));
        break;
      case PT_BOOL:
        ASSERT_TRUE(std::holds_alternative<bool>(v));
        EXPECT_EQ(std::get<bool>(v), base == "true");
        break;
      case PT_FLOAT:
        ASSERT_TRUE(std::holds_alternative<long double>(v));
        // The row's formula is not evaluated; the result is known from the base values. The two
        // zoom views give 256 / 256 = 1, and the angle view and the three parameters give 0.
        EXPECT_EQ(std::get<long double>(v), base.ends_with(" / 256") ? 1.0L : 0.0L);
        break;
    }
  }
  // Compares whole variants, so both the held type and the value must match. The index is worth
  // stating by hand because its base value is -1 while creation applies 0.
  EXPECT_EQ(ReadProperty(o, PR_INDEX), TPropertyValue(std::int32_t{-1}));
}

// Every write by id leaves the value read by id as it was. The name, priority and tag are fields
// of every object, so they take their writes.
TEST(PropertyCatalogueAccess, KindOverridingNothingIgnoresEveryWriteById) {
  TOrviObject o;
  for (const TCatalogueRow& row : kRows) {
    SCOPED_TRACE(row.Name);
    const auto id = static_cast<TPropertyId>(row.Id);
    // These three would keep the written value, so the check that the value stays as it was cannot
    // hold for them.
    if (id == PR_NAME || id == PR_PRIORITY || id == PR_TAG) continue;
    // Read anew for each row and kept as a variant, so one comparison at the end serves the four
    // types.
    const TPropertyValue before = ReadProperty(o, id);
    // Has to differ from the base value, or an accepted write could not be told from an ignored
    // one: "zz" is not empty, 12345 is no base value in the rows, the flag is inverted, and 2.5 is
    // neither 0 nor 1.
    TPropertyValue other;
    switch (TypeOfText(row.Type)) {
      case PT_STR:
        other = std::string("zz");
        break;
      case PT_INT:
        other = std::int32_t{12345};
        break;
      case PT_BOOL:
        other = !std::get<bool>(before);
        break;
      case PT_FLOAT:
        other = 2.5L;
        break;
    }
    const std::string_view accessor = row.Accessor;
    // The result of WriteProperty tells whether the id has a setter to call, not whether the value
    // changed: PR_LEFT returns true here although the object ignores the write. PR_PARENT returns
    // false even though its row names a setter. Being skipped at creation is a different matter,
    // as PR_PLUSX is skipped but writable.
    const bool writable = !accessor.ends_with("read-only") && accessor != "none" && id != PR_PARENT;
    EXPECT_EQ(WriteProperty(o, id, other), writable);
    EXPECT_EQ(ReadProperty(o, id), before);
  }
}

}  // namespace
}  // namespace orvi
