#pragma once

// The dirty rectangles of a scene layer. Rectangles that lie within 20 pixels of each other are
// merged into their union, so that a frame repaints a few large areas instead of many small ones.

#include <vector>

#include "core/rects.h"

namespace orvi {

class TClipList {
 public:
  static constexpr int kNearDistance = 20;

  int Count() const { return static_cast<int>(m_rects.size()); }
  // Raises "List index out of bounds (%d)" outside 0..Count-1.
  const TRect& GetRect(int index) const;
  // Adds nothing for an empty rectangle or one inside a near rectangle; otherwise merges it with
  // the near rectangles (repeatedly) or appends it.
  void AddRect(const TRect& rect);
  void DeleteRect(int index);
  void Clear();

  // Set by every change; the layers clear it once they have used the list.
  bool Changed = false;

 private:
  std::vector<TRect> m_rects;
};

// Whether two rectangles lie within kNearDistance pixels of each other on every side.
bool RectsNear(const TRect& a, const TRect& b);

}  // namespace orvi
