// The glyph renderer in the player's start-up: made before the main window over the host's font
// layer, the face list the script engine reads, "DefaultOnly" of "game.ini", and the shutdown.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_fixture.h"
#include "script/params/vartable.h"
#include "support/fake_font_rasterizer.h"
#include "text/fontlist_link.h"
#include "text/fontpixels/fontpixels.h"
#include "text/packfonts.h"

namespace orvi::test {
namespace {

// Four default faces plus "VL ゴシック", the one face that DefaultOnly must remove. The second flag is
// true for three of the five, which is the size the test expects of the fixed font list.
class TFiveFaces : public platform::TFontCatalog {
 public:
  std::vector<platform::TFontFace> Faces() const override {
    return {{"ＭＳ ゴシック", true, true, 128},
            {"ＭＳ Ｐゴシック", true, false, 128},
            {"ＭＳ 明朝", true, true, 128},
            {"ＭＳ Ｐ明朝", true, false, 128},
            {"VL ゴシック", true, true, 128}};
  }
  bool JapaneseSystem() const override { return true; }
};

class GlyphHostStart : public HostFixture {
 protected:
  // The base has already started the unit without arguments, so it is freed first and started
  // again over the fake catalog and rasterizer.
  void SetUp() override {
    HostFixture::SetUp();
    FreeViewUnit();
    InitViewUnit(&m_catalog, &m_fake);
  }
  // Plays one whole run and returns RunPlayer's result. Each call gets its own game folder and
  // user file (g0 with user1.ini, then g1 with user2.ini), so no run sees files left by an earlier
  // one.
  int RunWithIni(const std::string& ini) {
    const std::string game = MakeGame("g" + std::to_string(m_games++));
    const std::string user = m_dir.File("user" + std::to_string(m_games) + ".ini");
    WriteFileBytes(user, std::vector<std::uint8_t>(ini.begin(), ini.end()));
    TPlayerStart start = Start({game});
    start.UserGameIni = user;
    return RunPlayer(start);
  }
  // Reads the live renderer through the global, so it may be called only between InitViewUnit and
  // FreeViewUnit.
  std::vector<std::string> Installed() const {
    std::vector<std::string> names;
    for (int i = 0; i < FontPixelMan->InstalledFonts().Count(); ++i) {
      names.push_back(FontPixelMan->InstalledFonts().Items(i).Name());
    }
    return names;
  }

  // The unit is handed pointers to these two. As fixture members they last until after TearDown
  // has freed the unit.
  TFiveFaces m_catalog;
  TFakeFontRasterizer m_fake;
  int m_games = 0;
};

TEST_F(GlyphHostStart, TheRendererIsTheFaceListAndGoesAtShutdown) {
  ASSERT_TRUE(FontPixelMan);
  ASSERT_TRUE(PixelFontMan);
  EXPECT_EQ(FontList, FontPixelMan.get());
  EXPECT_EQ(Installed().size(), 5u);

  // "@Fonts" and "@FixedFonts" are the renderer's lists joined by line breaks.
  ParamMan = std::make_unique<TParamCollection>();
  const auto joined = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : "\r\n") + n;
    return text;
  };
  // The variables are compared with the renderer's own lists instead of fixed text, so the check
  // holds whatever order the lists come in.
  EXPECT_EQ(ParamMan->FindVariableItem("@Fonts")->Value->GetStr(),
            joined(FontPixelMan->GetFontList(false)));
  EXPECT_EQ(ParamMan->FindVariableItem("@FixedFonts")->Value->GetStr(),
            joined(FontPixelMan->GetFontList(true)));
  EXPECT_EQ(FontPixelMan->GetFontList(true).size(), 3u);
  ParamMan.reset();

  FreeViewUnit();
  EXPECT_EQ(FontList, nullptr);
  EXPECT_FALSE(FontPixelMan);
  EXPECT_FALSE(PixelFontMan);
  // Started again so that the FreeViewUnit in TearDown has a unit to free.
  InitViewUnit(&m_catalog, &m_fake);
}

// Runs the player twice with the same five faces, changing only the setting. Between the runs the
// unit is freed and started afresh, so the second run begins with a full list and the drop to four
// comes from DefaultOnly=1 alone.
TEST_F(GlyphHostStart, DefaultOnlyKeepsTheFourDefaultFaces) {
  EXPECT_EQ(RunWithIni("[Font]\nDefaultOnly=0\n"), 0) << m_err.str();
  EXPECT_EQ(Installed().size(), 5u);
  FreeViewUnit();
  InitViewUnit(&m_catalog, &m_fake);
  EXPECT_EQ(RunWithIni("[Font]\nDefaultOnly=1\n"), 0) << m_err.str();
  const std::vector<std::string> names = Installed();
  EXPECT_EQ(names.size(), 4u);
  for (const std::string& n : names) EXPECT_NE(n, "VL ゴシック");
  // m_err gathers the notes of both runs, so this covers the setting at 0 and at 1.
  EXPECT_EQ(m_err.str().find("DefaultOnly"), std::string::npos) << m_err.str();
}

}  // namespace
}  // namespace orvi::test
