#pragma once

// A font catalogue for tests: the faces a test puts in its list, on a Japanese system.

#include <utility>
#include <vector>

#include "platform/fonts.h"

namespace orvi::test {

class TListFontCatalog : public platform::TFontCatalog {
 public:
  TListFontCatalog() = default;
  explicit TListFontCatalog(std::vector<platform::TFontFace> list) : List(std::move(list)) {}
  std::vector<platform::TFontFace> Faces() const override { return List; }
  bool JapaneseSystem() const override { return true; }
  std::vector<platform::TFontFace> List;
};

}  // namespace orvi::test
