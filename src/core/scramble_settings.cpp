#include "core/scramble_settings.h"

namespace orvi {

TScrambleSettings& ScrambleSettings() {
  static TScrambleSettings settings;
  return settings;
}

}  // namespace orvi
