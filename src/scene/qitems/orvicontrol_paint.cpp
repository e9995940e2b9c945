#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/dibx.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicontrol.h"

namespace orvi {

// Drawing order, drawing of the children, repaint bookkeeping and the hit test.

namespace {

// The snapshot object of a screen flip is named by two characters of code 1 and is drawn on top.
bool IsFlipSnapshot(const std::string& name) {
  return name.size() == 2 && name[0] == '\001' && name[1] == '\001';
}

// Objects the system makes for itself have names beginning with code 1; they are drawn first.
bool IsSystemName(const std::string& name) {
  return !name.empty() && name[0] == '\001';
}

int Sign(std::int64_t value) {
  return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

}  // namespace

int TOrviControl::CompareDrawOrder(const TOrviControl* a, const TOrviControl* b) {
  if (a == b) return 0;
  const bool aGhost = a->IsBlurGhost();
  const bool bGhost = b->IsBlurGhost();
  // Ghosts of one trail stack by their fading: the remainders keep the sign of the alpha.
  if (aGhost && bGhost) return a->GetAlpha() % 256 - b->GetAlpha() % 256;
  // A ghost is drawn under the image it trails.
  if (aGhost && a->GetGhostSource() == b) return -1;
  if (bGhost && b->GetGhostSource() == a) return 1;
  const std::string& aName = a->GetName();
  const std::string& bName = b->GetName();
  if (IsFlipSnapshot(aName)) return 1;
  if (IsFlipSnapshot(bName)) return -1;
  const bool aSystem = IsSystemName(aName);
  const bool bSystem = IsSystemName(bName);
  if (aSystem != bSystem) return aSystem ? -1 : 1;
  // Sums of two 32-bit values, so their difference is taken in 64 bits.
  const std::int64_t aKey = static_cast<std::int64_t>(a->GetPriority()) + a->GetOrder();
  const std::int64_t bKey = static_cast<std::int64_t>(b->GetPriority()) + b->GetOrder();
  if (aKey != bKey) return Sign(aKey - bKey);
  // std::string compares its bytes as unsigned char: the ordinal, case-sensitive order.
  return Sign(aName.compare(bName));
}

// The comparison is no strict weak order (the ghost rules and the snapshot rule can form cycles
// with the priority rule, and loaded names may repeat), so std::sort could run out of its range.
// A binary insertion sort stays within the list for any answers of the comparison, keeps equal
// children in their order, and costs one comparison a child on the usual already-sorted list (a
// child appended and the list re-sorted).
void TOrviControl::SortChildren() {
  std::vector<TOrviControl*>& list = m_children;
  for (std::size_t i = 1; i < list.size(); ++i) {
    TOrviControl* item = list[i];
    if (CompareDrawOrder(list[i - 1], item) <= 0) continue;
    // The first place in [0, i - 1) whose child draws after the item (the upper bound).
    std::size_t low = 0, high = i - 1;
    while (low < high) {
      const std::size_t mid = low + (high - low) / 2;
      if (CompareDrawOrder(item, list[mid]) < 0) {
        high = mid;
      } else {
        low = mid + 1;
      }
    }
    for (std::size_t j = i; j > low; --j) list[j] = list[j - 1];
    list[low] = item;
  }
}

void TOrviControl::Draw() {
  TCustomDIBX* target = GetTargetSurface();
  if (target == nullptr) return;
  // The clip as found, restored exactly at the end. The region children may paint in is that clip
  // within the surface: a clip stored beyond the surface must not turn into "no clip" when it is
  // handed back to AddClip, which drops what lies outside.
  const TRect savedField = target->ClipRect;
  const TRect saved = orvi::IntersectRects(target->GetClipRect(), target->GetBoundsRect());
  TRect area = GetBoundsRect();
  if (IntersectRects(area, saved)) {
    // By index: a child's drawing must not invalidate the walk if it changes the list.
    for (std::size_t i = 0; i < m_children.size(); ++i) {
      TOrviControl* child = m_children[i];
      if (child->GetName().empty() || !child->GetVisible()) continue;
      TRect r = area;
      const TRect c = child->GetClipRect();
      if (!RectIsEmpty(c) && !IntersectRects(r, c)) continue;
      target->ResetClip();
      target->AddClip(r);
      child->Draw();
      target->ResetClip();
    }
  }
  target->SetClipRect(savedField);
}

void TOrviControl::Invalidate() {
  if (!GetVisible()) return;
  TOrviBase* layer = OwnerLayerOf(*this);
  if (layer == nullptr) return;
  TRect r = GetScreenRect();
  if (m_parent != nullptr && !m_parent->IntersectsRect(r)) return;
  const TRect c = GetClipRect();
  if (!RectIsEmpty(c) && !IntersectRects(r, c)) return;
  AdjustDirtyRect(r);
  layer->AddDirtyRect(r);
}

TOrviObject* TOrviControl::HitTest(TPoint point, std::uint32_t mask) {
  if (!GetVisible() || !PointInRect(point, GetBoundsRect())) return nullptr;
  const std::int32_t ignore = GetIgnoreMouse();
  TOrviObject* candidate =
      ignore >= 0 && ignore <= 7 && ((mask >> ignore) & 1U) != 0 ? this : nullptr;
  for (std::size_t i = m_children.size(); i > 0; --i) {
    TOrviObject* hit = m_children[i - 1]->HitTest(point, mask);
    if (hit != nullptr) return hit;
  }
  return candidate;
}

}  // namespace orvi
