#pragma once

// The picture cache keys a picture by its file name followed by "?m" when it is wanted with a
// mask and then "?t" when it is wanted trimmed: one file under up to four keys.

#include <string>

namespace orvi {

struct TTeskPictureName {
  std::string FileName;  // the key without its suffixes
  bool Mask = false;     // "?m" was in the key
  bool Trim = false;     // "?t" was in the key
};

// Each flag is set when its suffix appears anywhere in the key; for each one set, the last two
// bytes of the key go, which leaves the file name. A key shorter than what is to go leaves "".
TTeskPictureName SplitPictureName(const std::string& key);

}  // namespace orvi
