#pragma once

// A headless scene for message windows: the scene harness (real interpreter, real scene root
// whose factory makes the window kinds of this library), a generated pixel face as the font,
// the read-mark registry and the history format manager installed, script pages whose
// "TextIns" commands carry message streams of the writer, and handler pages that append what
// each event brought to the string variable "evlog".

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/fontnames.h"
#include "host/hostglobals.h"
#include "scene/qitemex/mes.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/scenekinds.h"
#include "scene/readmarks.h"
#include "script/params/property_table.h"
#include "script/params/vartable.h"
#include "support/fake_font_rasterizer.h"
#include "support/list_font_catalog.h"
#include "support/qft_writer.h"
#include "support/scene_harness.h"
#include "support/script_writer.h"
#include "support/test_bytes.h"
#include "support/word_writer.h"
#include "text/fontpixels/fontpixels.h"
#include "text/histories/histories.h"
#include "text/packfonts.h"
#include "text/zuwords/zuword.h"

namespace orvi::test {

inline constexpr const char* kMesFace = "MesPixel";
inline constexpr std::int32_t kMesFontSize = 16;
inline constexpr std::uint8_t kOpTextIns = 20;
inline constexpr std::uint8_t kOpTextClr = 28;
inline constexpr std::uint8_t kOpCallHist = 29;

// The scene root of the harness, whose factory also makes the kinds of this library.
class TMesScene : public TTestScene {
 public:
  TMesScene(std::int32_t width, std::int32_t height) : TTestScene(width, height) {}
  TOrviObject* CreateByType(std::int32_t typeId) override {
    TOrviObject* object = TTestScene::CreateByType(typeId);
    return object != nullptr ? object : TOrviBaseList::CreateByType(typeId);
  }
};

using TMesCatalog = test::TListFontCatalog;

// A message stream of characters in one 16-pixel style, each waiting `wait` (1/256 of the
// reveal speed's units, as written): "\n" is a line break, "{name}" an EVENT glyph ("|" in the
// name a CR LF), "[link:text]" characters linked to `link` ("|" in the link a CR LF).
inline std::string WithCrLf(std::string text) {
  for (std::size_t at = 0; (at = text.find('|', at)) != std::string::npos; at += 2) {
    text.replace(at, 1, "\r\n");
  }
  return text;
}

inline std::vector<std::uint8_t> MessageStream(const std::string& text, std::int32_t wait = 20) {
  TWordStreamWriter w;
  TWordStyle style;
  style.Size = kMesFontSize;
  w.Style(style);
  std::string link;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      w.Return(0);
    } else if (c == '{') {
      const std::size_t end = text.find('}', i);
      w.Event(WithCrLf(text.substr(i + 1, end - i - 1)));
      i = end;
    } else if (c == '[') {
      const std::size_t colon = text.find(':', i);
      link = WithCrLf(text.substr(i + 1, colon - i - 1));
      i = colon;
    } else if (c == ']') {
      link.clear();
    } else {
      w.Char(static_cast<std::uint8_t>(c), 0, link, wait);
    }
  }
  return w.Bytes();
}

inline TPageField DataField(std::vector<std::uint8_t> bytes) {
  return TPageField{'D', std::move(bytes), {}, 0, {}};
}

class TMesFixture : public testing::Test {
 public:
  void SetUp() override {
    Catalog.List = {{kDefaultGlyphFace, true, true, SHIFTJIS_CHARSET}};
    PixelFontMan = std::make_unique<TPixelFontManager>();
    const std::string file = (H.World.Dir.Path() / "mes.qft").string();
    WriteFileBytes(file, BuildQft(GeneratedQftFace(kMesFace, kMesFontSize, 26, 'a', 7)));
    ASSERT_NE(PixelFontMan->AddFile(file), nullptr);
    FontPixelMan = std::make_unique<TFontPixelManager>(Catalog, Fake);

    RegisterSceneKinds();
    H.Scene = std::make_unique<TMesScene>(kWidth, kHeight);
    Bases = H.Scene.get();
    TextRead = &ReadMarks;
    TextHistoryFormats = &Histories;
    // The default history keeps rows 16 pixels high in a 200-pixel wide page.
    TOrviHistoryFormat& format = Histories.FindOrAddFormat("");
    format.FontSize = kMesFontSize;
    format.WrapWidth = 200;
    format.PageHeight = 400;
    format.LineSpacing = 0;

    ParamMan->AddNamedVariable(PT_STR, "evlog");
    ParamMan->AddNamedVariable(PT_INT, "done");
    for (const auto& [page, tag] : kHandlers) {
      // tag(arg0,arg1,...): an index past the arguments would stop the handler.
      TScriptWriter handler(page);
      handler.Calc("evlog = evlog ++ \"" + std::string(tag) + "(\"");
      for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        handler.At(0).If("@ParamCount > " + n).At(1);
        handler.Calc(std::string("evlog = evlog ++ ") + (i > 0 ? "\",\" ++ " : "") + "@ParamStr[" +
                     n + "]");
      }
      handler.At(0).Calc("evlog = evlog ++ \")\"");
      H.World.Write(handler);
    }
  }
  void TearDown() override {
    H.Scene.reset();
    Bases = nullptr;
    if (TextRead == &ReadMarks) TextRead = nullptr;
    if (TextHistoryFormats == &Histories) TextHistoryFormats = nullptr;
    FontPixelMan.reset();
    PixelFontMan.reset();
    ResetHostGlobals();
  }

  // A window made by the factory on the active layer, at (10, 20) and 200 x 48 (three rows of
  // 16 pixels a page), in the pixel face, with every handler set.
  TOrviMes* NewWindow(const std::string& name = "mes", bool handlers = true) {
    auto* window = dynamic_cast<TOrviMes*>(H.Scene->CreateByType(QT_MES));
    EXPECT_NE(window, nullptr);
    window->SetName(name);
    window->SetParent(H.Scene->GetActiveLayer());
    window->SetLeft(10);
    window->SetTop(20);
    window->SetWidth(200);
    window->SetHeight(48);
    window->SetFontName(kMesFace);
    window->SetFontHeight(kMesFontSize);
    if (handlers) {
      window->SetOnPlayStart("onstart.qsb");
      window->SetOnPlaying("onplaying.qsb");
      window->SetOnPlayEnd("onend.qsb");
      window->SetOnLink("onlink.qsb");
      window->SetOnNotify("onnotify.qsb");
    }
    return window;
  }

  // A page of one "TextIns" of `text` into window `window` (record, wait and the
  // event-holding flag as script expressions), then "done = 1".
  void WriteTextIns(const std::string& page, const std::string& text,
                    const std::string& window = "\"mes\"", const std::string& record = "TRUE",
                    const std::string& wait = "TRUE", const std::string& holds = "FALSE") {
    TScriptWriter p(page);
    p.Raw(kOpTextIns, {DataField(MessageStream(text)), ExprField(window), ExprField(record),
                       ExprField(wait), ExprField(holds)});
    p.Calc("done = 1");
    H.World.Write(p);
  }
  void Start(const std::string& page) { H.World.Calls->StartPage(page); }
  // Frames until the condition holds, at most `limit`; whether it held.
  template <class F>
  bool FramesUntil(F condition, int limit = 400) {
    for (int i = 0; i < limit; ++i) {
      if (condition()) return true;
      H.Frame();
    }
    return condition();
  }
  std::string Log() const { return H.World.Str("evlog"); }
  void ClearLog() { ParamMan->FindVariableItem("evlog")->Value->SetStr(std::string()); }

  static constexpr std::int32_t kWidth = 320;
  static constexpr std::int32_t kHeight = 240;
  static constexpr std::pair<const char*, const char*> kHandlers[] = {
      {"onstart.qsb", "S"},  {"onplaying.qsb", "P"}, {"onend.qsb", "E"},  {"onlink.qsb", "L"},
      {"onnotify.qsb", "N"}, {"onidle.qsb", "I"},    {"onlbtn.qsb", "D"},
  };

  TMesCatalog Catalog;
  TFakeFontRasterizer Fake;
  TSceneHarness H{kWidth, kHeight};
  TOrviReadList ReadMarks;
  TOrviHistoryFormatManager Histories;
};

}  // namespace orvi::test
