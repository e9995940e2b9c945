#pragma once

// What the script engine uses of a preview menu beyond the scene-object catalogue: finding an
// item by its name, so that the item functions take a name where they take an index. A preview
// menu answers this interface besides being a scene object; the engine asks for it with a
// dynamic_cast.

#include <cstdint>
#include <string>

namespace orvi {

class TPrevMenuLink {
 public:
  virtual ~TPrevMenuLink() = default;
  // The index of the first item of that name (exact bytes), -1 when none has it.
  virtual std::int32_t IndexOfItem(const std::string& name) const = 0;
};

}  // namespace orvi
