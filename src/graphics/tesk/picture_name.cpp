/*
 * Takes a picture cache key apart by searching for its suffixes.
 */
#include "graphics/tesk/picture_name.h"

namespace orvi {

TTeskPictureName SplitPictureName(const std::string& key) {
  TTeskPictureName name;
  name.Mask = key.find("?m") != std::string::npos;
  name.Trim = key.find("?t") != std::string::npos;
  const std::size_t cut = 2 * ((name.Mask ? 1 : 0) + (name.Trim ? 1 : 0));
  // "a.png?m?t" has 9 bytes and a cut of 4, which leaves "a.png".
  name.FileName = key.substr(0, key.size() >= cut ? key.size() - cut : 0);
  return name;
}

}  // namespace orvi
