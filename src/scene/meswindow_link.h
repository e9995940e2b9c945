#pragma once

// What the script engine uses of a message window beyond the scene-object catalogue. A message
// window answers this interface besides being a scene object; the engine asks an object for it
// with a dynamic_cast and treats any object that does not answer as no message window.

#include <cstdint>

namespace orvi {

class TMessageWindowLink {
 public:
  virtual ~TMessageWindowLink() = default;
  // Where the window's text comes from: 0 is text a script set directly, which is tied to no
  // page position, so it earns no read marks. A script's write of the text sets 0 first.
  virtual void SetSourceMode(std::int32_t mode) = 0;
};

}  // namespace orvi
