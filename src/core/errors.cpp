/*
 * Formats the index in decimal, so -1 ends the message with "(-1)".
 */
#include "core/errors.h"

namespace orvi {

void RaiseListIndexError(long long index) {
  throw EOrviError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace orvi
