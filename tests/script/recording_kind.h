/*
 * Lets a test compare the exact sequence of property writes that a command makes with the sequence
 * it expects. A setter hands its value to Note, which turns it into text and stores it through
 * Push, both in the ordered list and in a map of latest values. StartRecording must come first:
 * until then Note drops what it is given. A few getters read from that map, so code that writes a
 * property and reads it back sees its own value. Tests then look at the public lists.
 */
#pragma once

// A control kind that records every property write a creating command makes, in order, as
// "NAME=value" (the id's name without its prefix), after Recording is switched on. Each setter
// of the property catalogue is overridden to record only, so no write causes another. The tag and
// the priority have no setter to override: their change is noted at the next write or repaint.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "scene/qitems/orvicontrol.h"
#include "scene/qitems/orviobject.h"

namespace orvi::test {

// Only the name, the parent and repaint requests are passed on to the base class. Other setters
// keep the value as text here, so the base's own fields do not follow them. A property setter
// added to the base needs an override here as well, or its writes would go unrecorded.
class TRecordingKind : public TOrviControl {
 public:
  // Reports whatever type number the test has put in TypeId, so one class can stand in for
  // different kinds of control.
  std::int32_t GetCompoType() const override { return TypeId; }
  // Noted first and then passed on: the base has to hold the real name, because SetParent writes
  // down its parent's GetName.
  void SetName(const std::string& v) override {
    Note("NAME", v);
    TOrviControl::SetName(v);
  }
  void SetParent(TOrviObject* parent) override {
    // A null parent is recorded as "-", which keeps "no parent" apart from a parent whose name is
    // empty.
    Note("PARENT", parent == nullptr ? std::string("-") : parent->GetName());
    TOrviControl::SetParent(parent);
  }
  void Invalidate() override {
    // Runs before the count is taken, so that a priority or tag changed just before the repaint is
    // counted among the writes that precede it.
    NoteFields();
    // Stores how many writes came before the request: 3 means that it followed the third write, 0
    // that it came ahead of them all. The same number twice means two repaints with no write
    // between them.
    if (Recording) InvalidatedAt.push_back(Writes.size());
    TOrviControl::Invalidate();
  }
  // These getters answer from the recorded text and give 0 while nothing is recorded under the
  // name. A value set before StartRecording is therefore not seen here.
  std::int32_t GetDelay() const override { return IntOf("DELAY"); }
  std::int32_t GetZoomX() const override { return IntOf("ZOOMX"); }
  std::int32_t GetHandleKey() const override { return IntOf("HANDLEKEY"); }
  // Kept apart from Writes and stored even when Recording is off. It does not check for a changed
  // priority or tag either, so its place among the property writes is not known.
  void SetPlayMode(std::int32_t mode) override { PlayModes.push_back(mode); }
  void SetSource(const std::string& v) override { Note("SOURCE", v); }
  void SetLeft(std::int32_t v) override { Note("LEFT", v); }
  void SetTop(std::int32_t v) override { Note("TOP", v); }
  void SetWidth(std::int32_t v) override { Note("WIDTH", v); }
  void SetHeight(std::int32_t v) override { Note("HEIGHT", v); }
  void SetZoomX(std::int32_t v) override { Note("ZOOMX", v); }
  void SetColor(std::int32_t v) override { Note("COLOR", v); }
  void SetBorderWidth(std::int32_t v) override { Note("BORDERWIDTH", v); }
  void SetBorderColor(std::int32_t v) override { Note("BORDERCOLOR", v); }
  void SetAlpha(std::int32_t v) override { Note("ALPHA", v); }
  void SetOffsetX(std::int32_t v) override { Note("OFFSETX", v); }
  void SetOffsetY(std::int32_t v) override { Note("OFFSETY", v); }
  void SetFontName(const std::string& v) override { Note("FONTNAME", v); }
  void SetFontHeight(std::int32_t v) override { Note("FONTHEIGHT", v); }
  void SetFontStyle(std::int32_t v) override { Note("FONTSTYLE", v); }
  void SetLineSpace(std::int32_t v) override { Note("LINESPACE", v); }
  void SetFontColor(std::int32_t v) override { Note("FONTCOLOR", v); }
  void SetFontLinkColor(std::int32_t v) override { Note("FONTLINKCOLOR", v); }
  void SetFontBorderColor(std::int32_t v) override { Note("FONTBORDERCOLOR", v); }
  void SetFontHoverColor(std::int32_t v) override { Note("FONTHOVERCOLOR", v); }
  void SetFontHoverStyle(std::int32_t v) override { Note("FONTHOVERSTYLE", v); }
  void SetHoverColor(std::int32_t v) override { Note("HOVERCOLOR", v); }
  void SetAntiAlias(bool v) override { Note("ANTIALIAS", v); }
  void SetDelay(std::int32_t v) override { Note("DELAY", v); }
  void SetPaused(bool v) override { Note("PAUSED", v); }
  void SetVolume(std::int32_t v) override { Note("VOLUME", v); }
  void SetRepeat(bool v) override { Note("REPEAT", v); }
  void SetBalance(std::int32_t v) override { Note("BALANCE", v); }
  void SetAngle(std::int32_t v) override { Note("ANGLE", v); }
  void SetOnPlaying(const std::string& v) override { Note("ONPLAYING", v); }
  void SetOnNotify(const std::string& v) override { Note("ONNOTIFY", v); }
  void SetOnMouseMove(const std::string& v) override { Note("ONMOUSEMOVE", v); }
  void SetOnMouseOut(const std::string& v) override { Note("ONMOUSEOUT", v); }
  void SetOnLBtnDown(const std::string& v) override { Note("ONLBTNDOWN", v); }
  void SetOnLBtnUp(const std::string& v) override { Note("ONLBTNUP", v); }
  void SetOnRBtnDown(const std::string& v) override { Note("ONRBTNDOWN", v); }
  void SetOnRBtnUp(const std::string& v) override { Note("ONRBTNUP", v); }
  void SetOnWheelDown(const std::string& v) override { Note("ONWHEELDOWN", v); }
  void SetOnWheelUp(const std::string& v) override { Note("ONWHEELUP", v); }
  void SetBrightness(std::int32_t v) override { Note("BRIGHTNESS", v); }
  void SetOnPlayEnd(const std::string& v) override { Note("ONPLAYEND", v); }
  void SetIndex(std::int32_t v) override { Note("INDEX", v); }
  void SetCount(std::int32_t v) override { Note("COUNT", v); }
  void SetOnLink(const std::string& v) override { Note("ONLINK", v); }
  void SetVisible(bool v) override { Note("VISIBLE", v); }
  void SetColCount(std::int32_t v) override { Note("COLCOUNT", v); }
  void SetRowCount(std::int32_t v) override { Note("ROWCOUNT", v); }
  void SetText(const std::string& v) override { Note("TEXT", v); }
  void SetMarginX(std::int32_t v) override { Note("MARGINX", v); }
  void SetMarginY(std::int32_t v) override { Note("MARGINY", v); }
  void SetHAlign(std::int32_t v) override { Note("HALIGN", v); }
  // The index becomes part of the name, so the nine border images appear as nine separate
  // properties: index 0 is BORDERSOURCETL and index 8 is BORDERSOURCEBR.
  void SetBorderSource(std::int32_t i, const std::string& v) override {
    Note(BorderSourceName(i), v);
  }
  void SetBorderHAlign(std::int32_t i, std::int32_t v) override { Note(BorderHAlignName(i), v); }
  void SetBorderVAlign(std::int32_t i, std::int32_t v) override { Note(BorderVAlignName(i), v); }
  void SetScrollSource(const std::string& v) override { Note("SCROLLSOURCE", v); }
  void SetCheckSource(const std::string& v) override { Note("CHECKSOURCE", v); }
  void SetAutoScrap(bool v) override { Note("AUTOSCRAP", v); }
  void SetOnSelect(const std::string& v) override { Note("ONSELECT", v); }
  void SetRClickScrap(bool v) override { Note("RCLICKSCRAP", v); }
  void SetOnOpening(const std::string& v) override { Note("ONOPENING", v); }
  void SetOnOpened(const std::string& v) override { Note("ONOPENED", v); }
  void SetOnClosing(const std::string& v) override { Note("ONCLOSING", v); }
  void SetOnClosed(const std::string& v) override { Note("ONCLOSED", v); }
  void SetIgnoreMouse(std::int32_t v) override { Note("IGNOREMOUSE", v); }
  void SetTextPaused(bool v) override { Note("TEXTPAUSED", v); }
  void SetTextDelay(std::int32_t v) override { Note("TEXTDELAY", v); }
  void SetHoverSource(const std::string& v) override { Note("HOVERSOURCE", v); }
  void SetPressedSource(const std::string& v) override { Note("PRESSEDSOURCE", v); }
  void SetGroupIndex(std::int32_t v) override { Note("GROUPINDEX", v); }
  void SetAllowAllUp(bool v) override { Note("ALLOWALLUP", v); }
  void SetSelected(bool v) override { Note("SELECTED", v); }
  void SetCaptureMask(bool v) override { Note("CAPTUREMASK", v); }
  void SetPower(std::int32_t v) override { Note("POWER", v); }
  void SetOrigWidth(std::int32_t v) override { Note("ORIGWIDTH", v); }
  void SetOrigHeight(std::int32_t v) override { Note("ORIGHEIGHT", v); }
  void SetPartMotion(std::int32_t v) override { Note("PARTMOTION", v); }
  // The index counts from 0 but the recorded name from 1, so SetParam(0, 2.5) is noted as
  // "PARAM1=2.5".
  void SetParam(std::int32_t i, long double v) override { Note(ParamName(i), v); }
  void SetTopIndex(std::int32_t v) override { Note("TOPINDEX", v); }
  void SetReadOnly(bool v) override { Note("READONLY", v); }
  void SetCursor(const std::string& v) override { Note("CURSOR", v); }
  void SetPosZoomed(bool v) override { Note("POSZOOMED", v); }
  void SetOnPlayStart(const std::string& v) override { Note("ONPLAYSTART", v); }
  void SetOnMouseIn(const std::string& v) override { Note("ONMOUSEIN", v); }
  void SetOnMapIn(const std::string& v) override { Note("ONMAPIN", v); }
  void SetOnMapOut(const std::string& v) override { Note("ONMAPOUT", v); }
  void SetMapSource(const std::string& v) override { Note("MAPSOURCE", v); }
  void SetAmp(std::int32_t v) override { Note("AMP", v); }
  void SetWaveLen(std::int32_t v) override { Note("WAVELEN", v); }
  void SetScrollX(std::int32_t v) override { Note("SCROLLX", v); }
  void SetScrollY(std::int32_t v) override { Note("SCROLLY", v); }
  void SetFlipH(bool v) override { Note("FLIPH", v); }
  void SetFlipV(bool v) override { Note("FLIPV", v); }
  void SetOnIdle(const std::string& v) override { Note("ONIDLE", v); }
  void SetDistanceX(std::int32_t v) override { Note("DISTANCEX", v); }
  void SetDistanceY(std::int32_t v) override { Note("DISTANCEY", v); }
  void SetClipLeft(std::int32_t v) override { Note("CLIPLEFT", v); }
  void SetClipTop(std::int32_t v) override { Note("CLIPTOP", v); }
  void SetClipWidth(std::int32_t v) override { Note("CLIPWIDTH", v); }
  void SetClipHeight(std::int32_t v) override { Note("CLIPHEIGHT", v); }
  void SetDuration(std::int32_t v) override { Note("DURATION", v); }
  void SetThumbSource(const std::string& v) override { Note("THUMBSOURCE", v); }
  void SetButtonSource(const std::string& v) override { Note("BUTTONSOURCE", v); }
  void SetMin(std::int32_t v) override { Note("MIN", v); }
  void SetMax(std::int32_t v) override { Note("MAX", v); }
  void SetValue(std::int32_t v) override { Note("VALUE", v); }
  void SetOrientation(std::int32_t v) override { Note("ORIENTATION", v); }
  void SetSmallChange(std::int32_t v) override { Note("SMALLCHANGE", v); }
  void SetLargeChange(std::int32_t v) override { Note("LARGECHANGE", v); }
  void SetMapText(const std::string& v) override { Note("MAPTEXT", v); }
  void SetGlyphWidth(std::int32_t v) override { Note("GLYPHWIDTH", v); }
  void SetGlyphHeight(std::int32_t v) override { Note("GLYPHHEIGHT", v); }
  void SetZoomY(std::int32_t v) override { Note("ZOOMY", v); }
  void SetClickedSource(const std::string& v) override { Note("CLICKEDSOURCE", v); }
  void SetAniPaused(bool v) override { Note("ANIPAUSED", v); }
  void SetOnHold(const std::string& v) override { Note("ONHOLD", v); }
  void SetOnRelease(const std::string& v) override { Note("ONRELEASE", v); }
  void SetReverse(bool v) override { Note("REVERSE", v); }
  void SetRewindOnLoad(bool v) override { Note("REWINDONLOAD", v); }
  void SetFontShadowColor(std::int32_t v) override { Note("FONTSHADOWCOLOR", v); }
  void SetFontBorder(std::int32_t v) override { Note("FONTBORDER", v); }
  void SetFontShadow(std::int32_t v) override { Note("FONTSHADOW", v); }
  void SetOnKeyDown(const std::string& v) override { Note("ONKEYDOWN", v); }
  void SetOnKeyUp(const std::string& v) override { Note("ONKEYUP", v); }
  void SetOnKeyRepeat(const std::string& v) override { Note("ONKEYREPEAT", v); }
  void SetHandleKey(std::int32_t v) override { Note("HANDLEKEY", v); }
  void SetOnFocusIn(const std::string& v) override { Note("ONFOCUSIN", v); }
  void SetOnFocusOut(const std::string& v) override { Note("ONFOCUSOUT", v); }
  void SetOverlay(bool v) override { Note("OVERLAY", v); }
  void SetCaptureLink(bool v) override { Note("CAPTURELINK", v); }
  void SetFontHoverBorder(std::int32_t v) override { Note("FONTHOVERBORDER", v); }
  void SetFontHoverBorderColor(std::int32_t v) override { Note("FONTHOVERBORDERCOLOR", v); }
  void SetFontHoverShadow(std::int32_t v) override { Note("FONTHOVERSHADOW", v); }
  void SetFontHoverShadowColor(std::int32_t v) override { Note("FONTHOVERSHADOWCOLOR", v); }
  void SetBarSize(std::int32_t v) override { Note("BARSIZE", v); }
  void SetMuteOnLoad(bool v) override { Note("MUTEONLOAD", v); }
  void SetPlusX(std::int32_t v) override { Note("PLUSX", v); }
  void SetPlusY(std::int32_t v) override { Note("PLUSY", v); }
  void SetRepeatPos(std::int32_t v) override { Note("REPEATPOS", v); }
  void SetBlurSpan(std::int32_t v) override { Note("BLURSPAN", v); }
  void SetBlurDelay(std::int32_t v) override { Note("BLURDELAY", v); }
  void SetFontChangeabled(bool v) override { Note("FONTCHANGEABLED", v); }
  void SetImeMode(std::int32_t v) override { Note("IMEMODE", v); }
  // Recorded under a name of its own, so a test can tell whether a command used the whole-number
  // angle or this one. The same goes for the two float zooms.
  void SetFloatAngle(long double v) override { Note("FLOATANGLE", v); }
  void SetFloatZoomX(long double v) override { Note("FLOATZOOMX", v); }
  void SetFloatZoomY(long double v) override { Note("FLOATZOOMY", v); }
  void SetCapMaskLevel(std::int32_t v) override { Note("CAPMASKLEVEL", v); }

  // From here on writes are recorded (the making's own automatic name is not).
  void StartRecording() {
    // Call it once the control is made and before the command's writes begin. The present priority
    // and tag become the starting point for comparison, so values they already have are not
    // reported as changes. Earlier contents of the lists are not cleared.
    Recording = true;
    m_priority = GetPriority();
    m_tag = GetTag();
  }

  std::int32_t TypeId = 2;
  bool Recording = false;
  // The writes in order, the last value of each, and the write count at each repaint request.
  std::vector<std::string> Writes;
  // Holds one value for each name, so a second write replaces the first here while Writes keeps
  // both.
  std::map<std::string, std::string> Last;
  // Entries are positions in Writes, not times: entry n lies between Writes[n - 1] and Writes[n].
  std::vector<std::size_t> InvalidatedAt;
  std::vector<std::int32_t> PlayModes;

 private:
  static std::string Text(std::int32_t v) { return std::to_string(v); }
  // Note picks the overload by the type of its argument. A bare string literal would land here,
  // since a pointer converts to bool more readily than to std::string, and be recorded as "1";
  // string values must arrive as std::string.
  static std::string Text(bool v) { return v ? "1" : "0"; }
  static std::string Text(long double v) {
    char b[64];
    // %Lg keeps six significant digits and drops trailing zeros: 2.5 gives "2.5", 3 gives "3" and
    // 1.23456789 gives "1.23457". Expected texts in tests have to be written in that form.
    std::snprintf(b, sizeof b, "%Lg", v);
    return b;
  }
  static std::string Text(const std::string& v) { return v; }
  static std::string BorderSourceName(std::int32_t i) {
    // The cells run row by row from the top left, so the index is row * 3 + column; 5 is row 1,
    // column 2, or "CR".
    static const char* const cells[] = {"TL", "TC", "TR", "CL", "CC", "CR", "BL", "BC", "BR"};
    // An index outside 0 to 8 is recorded with "?" instead of reading past the table, so a wrong
    // index shows up in the comparison.
    return std::string("BORDERSOURCE") + (i >= 0 && i < 9 ? cells[i] : "?");
  }
  static std::string BorderHAlignName(std::int32_t i) {
    // Horizontal alignment applies to the cells of the middle column, 1, 4 and 7 in the numbering
    // above. Another index gives "?".
    return std::string("BORDERHALIGN") + (i == 1 ? "T" : i == 4 ? "C" : i == 7 ? "B" : "?");
  }
  static std::string BorderVAlignName(std::int32_t i) {
    // Vertical alignment applies to the middle row, cells 3, 4 and 5. Cell 4 is the one that takes
    // both alignments.
    return std::string("BORDERVALIGN") + (i == 3 ? "L" : i == 4 ? "C" : i == 5 ? "R" : "?");
  }
  static std::string ParamName(std::int32_t i) { return "PARAM" + std::to_string(i + 1); }
  std::int32_t IntOf(const std::string& name) const {
    const auto it = Last.find(name);
    // Turns the recorded text back into a number. std::stoi throws on text that is not one, so
    // this suits only names whose setter takes a whole number, as the three getters' names do.
    return it == Last.end() ? 0 : std::stoi(it->second);
  }
  // Does not look at Recording itself; Note and NoteFields test it before they get here.
  void Push(const std::string& name, const std::string& value) {
    Writes.push_back(name + "=" + value);
    Last[name] = value;
  }
  // Compares the priority and the tag with the values last seen and records the differences.
  // Several changes between two calls merge into one: from 1 to 2 to 3 is noted as 3, and from 1
  // to 2 and back to 1 is not noted. When both have changed, the priority comes first, whichever
  // was set first.
  void NoteFields() {
    if (!Recording) return;
    if (GetPriority() != m_priority) {
      // The remembered value is moved forward with the note, so the next call does not report the
      // same change again.
      m_priority = GetPriority();
      Push("PRIORITY", Text(m_priority));
    }
    if (GetTag() != m_tag) {
      m_tag = GetTag();
      Push("TAG", m_tag);
    }
  }
  template <class V>
  void Note(const std::string& name, const V& v) {
    if (!Recording) return;
    // Comes before the new write because a changed priority or tag was set ahead of it; the other
    // way round the list would show them in the wrong order.
    NoteFields();
    Push(name, Text(v));
  }

  // The priority and tag as last seen by NoteFields. A change made after the final write or
  // repaint stays out of Writes, so a test that cares about it must read the property itself.
  std::int32_t m_priority = 0;
  std::string m_tag;
};

}  // namespace orvi::test
