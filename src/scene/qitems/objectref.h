#pragma once

// A remembered scene object that may be freed while remembered: the layers' mouse object, the
// focus control, film-track objects, the target of a property motion.
//
// It reads as none once its object is freed, whatever is built at the same address afterwards: it
// holds the object's sender token, not its address (a comparison of addresses, or a search of the
// registry for one, takes a new object at a freed address for the old one).

#include "scene/eventqueue.h"

namespace orvi {

template <class T>
class TObjectRef {
 public:
  TObjectRef() = default;
  TObjectRef(T* object) : m_ref(object) {}  // NOLINT: assigned from objects freely
  TObjectRef& operator=(T* object) {
    m_ref = TSenderRef(object);
    return *this;
  }
  // The object, or null when none was given or it has been freed.
  T* Get() const { return static_cast<T*>(m_ref.Get()); }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const T* object) const { return Get() == object; }
  void Reset() { m_ref = TSenderRef(); }
  // The sender form, for the event queue.
  const TSenderRef& Sender() const { return m_ref; }

 private:
  TSenderRef m_ref;
};

}  // namespace orvi
