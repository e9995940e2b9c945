#pragma once

// What the font suites share: the fonts they need, found at configure time, and the font layer
// made over the test's fonts.conf (set in FONTCONFIG_FILE by CTest).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/freetype_fonts.h"

namespace orvi::test {

// The IPA and DejaVu files; empty when their package is not installed.
constexpr const char* kIpaGothicFile = ORVI_TEST_IPAG_FILE;
constexpr const char* kIpaMinchoFile = ORVI_TEST_IPAM_FILE;
constexpr const char* kDejaVuSansFile = ORVI_TEST_DEJAVU_FILE;

inline bool FontsPresent() {
  for (const char* f : {kIpaGothicFile, kIpaMinchoFile, kDejaVuSansFile}) {
    if (*f == '\0' || !std::filesystem::exists(f)) return false;
  }
  const char* conf = std::getenv("FONTCONFIG_FILE");
  return conf != nullptr && std::filesystem::exists(conf);
}

// A missing font skips the test on a developer's machine and fails it in CI.
#define ORVI_REQUIRE_FONTS()                                                        \
  do {                                                                              \
    if (!::orvi::test::FontsPresent()) {                                            \
      const char* ci = std::getenv("CI");                                           \
      if (ci != nullptr && std::strcmp(ci, "true") == 0) {                          \
        FAIL() << "the IPA or DejaVu fonts, or the test's fonts.conf, are missing"; \
      }                                                                             \
      GTEST_SKIP() << "the IPA or DejaVu fonts are not installed";                  \
    }                                                                               \
  } while (false)

// The test's configuration beside FONTCONFIG_FILE without the mincho folder.
inline std::string ConfigWithoutMincho() {
  return (std::filesystem::path(std::getenv("FONTCONFIG_FILE")).parent_path() /
          "fonts-no-mincho.conf")
      .string();
}

inline std::unique_ptr<platform::TFreeTypeFonts> MakeFontLayer(bool japanese = true,
                                                               std::string config = {}) {
  platform::TFontLayerOptions options;
  options.JapaneseSystem = japanese;
  options.ConfigFile = std::move(config);
  return std::make_unique<platform::TFreeTypeFonts>(options);
}

}  // namespace orvi::test
