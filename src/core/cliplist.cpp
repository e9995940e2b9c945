/*
 * Collects rectangles, merging those that lie near each other into their common bounds, so that
 * adding one leaves it near no other entry. Changes to the list set Changed, which nothing here
 * resets.
 */
#include "core/cliplist.h"

#include <algorithm>

#include "core/errors.h"

namespace orvi {

// A gap of exactly d still counts as near; the 64-bit sums keep extreme coordinates from
// overflowing.
bool RectsNear(const TRect& a, const TRect& b) {
  constexpr int d = TClipList::kNearDistance;
  return !(static_cast<long long>(b.Right) + d < a.Left ||
           static_cast<long long>(b.Bottom) + d < a.Top ||
           a.Right < static_cast<long long>(b.Left) - d ||
           a.Bottom < static_cast<long long>(b.Top) - d);
}

const TRect& TClipList::GetRect(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return m_rects[static_cast<std::size_t>(index)];
}

void TClipList::AddRect(const TRect& rect) {
  if (RectIsEmpty(rect)) return;
  TRect r = rect;
  for (;;) {
    const auto near = std::find_if(m_rects.begin(), m_rects.end(),
                                   [&](const TRect& n) { return RectsNear(n, r); });
    if (near == m_rects.end()) break;
    if (near->Left <= r.Left && near->Top <= r.Top && r.Right <= near->Right &&
        r.Bottom <= near->Bottom)
      return;
    // The grown rectangle may reach entries that r did not, so the search restarts; each pass
    // erases one entry, so it ends.
    r = {std::min(near->Left, r.Left), std::min(near->Top, r.Top), std::max(near->Right, r.Right),
         std::max(near->Bottom, r.Bottom)};
    m_rects.erase(near);
    Changed = true;
  }
  m_rects.push_back(r);
  Changed = true;
}

void TClipList::DeleteRect(int index) {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  m_rects.erase(m_rects.begin() + index);
  Changed = true;
}

void TClipList::Clear() {
  m_rects.clear();
  Changed = true;
}

}  // namespace orvi
