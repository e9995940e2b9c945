#pragma once

// The rule images of the rule-image transitions (kinds 19, 20 and 21): a grey picture, named by
// the transition's FileName, whose brighter pixels turn first. Graphics reaches the game's files
// only through the small source below, which the project installs at start-up.

#include <cstdint>
#include <string>
#include <vector>

namespace orvi {

class TStream;

class TRuleImageSource {
 public:
  virtual ~TRuleImageSource() = default;
  // Whether the game has the file (asking for its disc where it lives on another one).
  virtual bool RuleFileExists(const std::string& name) = 0;
  // The file's bytes into the stream, rewound; raises the file manager's error when it is gone.
  virtual void LoadRuleFile(TStream& target, const std::string& name) = 0;
  // The identification code the game's layered images are read with.
  virtual std::int32_t RuleIdentCode() = 0;
};

// The installed source (not owned), or null. Without one the file manager answers (Exists and
// LoadFile; nothing exists while it is not made) and the identification code is 0.
TRuleImageSource*& RuleImages();

// The rule of a width x height surface, one value per pixel at y * width + x: the grey level of
// the rule image there less 255 (-255 ... 0). The image is the first frame of the layered image
// `fileName` (no layers kept, no conversion), inverted with `reverse`, tiled from the top-left
// corner and each pixel mapped to the nearest grey. A file the source does not find gives every
// value 0 (white); an empty size gives an empty rule. Errors of the reader are raised, with the
// work surfaces freed and `rule` unchanged.
void LoadRuleImage(const std::string& fileName, bool reverse, std::int32_t width,
                   std::int32_t height, std::vector<std::int32_t>& rule);

}  // namespace orvi
