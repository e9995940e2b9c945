#pragma once

// A plain list of controls, not owning them: the controls the layer offers right clicks to.
// Kinds add themselves when built and remove themselves when freed.

#include <vector>

namespace orvi {

class TOrviControl;

class TOrviList {
 public:
  // Appended unless already present.
  void Add(TOrviControl* control);
  // Removed if present.
  void Remove(const TOrviControl* control);
  // Null outside 0..Count-1.
  TOrviControl* GetItem(int index) const;
  int Count() const { return static_cast<int>(m_items.size()); }

 private:
  std::vector<TOrviControl*> m_items;
};

}  // namespace orvi
