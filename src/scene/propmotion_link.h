#pragma once

// What the PropMotion command sets on the property motion it makes (type 26), besides its name
// and PR_PAUSED, which go through the object's own accessors. The motion finds its target by
// name on its first tick, so the command only hands over the name.

#include <cstdint>
#include <string>

namespace orvi {

class TPropMotionLink {
 public:
  virtual ~TPropMotionLink() = default;
  virtual void SetTargetName(const std::string& name) = 0;
  // The property the motion drives; the command passes the low byte of the script's id.
  virtual void SetPropertyId(std::uint8_t id) = 0;
  virtual void SetEndValue(long double value) = 0;
  // Milliseconds.
  virtual void SetDuration(std::int32_t duration) = 0;
  // MT_NORMAL 0 (linear), MT_INC 1, MT_DEC 2; any other value moves linearly.
  virtual void SetMotionType(std::uint8_t type) = 0;
};

}  // namespace orvi
