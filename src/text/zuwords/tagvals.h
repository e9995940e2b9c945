#pragma once

// The style state of the markup builder: a stack per nestable value, each answering its own
// default while it is empty, so that a closing tag without its opener changes nothing.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvi {

template <class T>
class TValueStack {
 public:
  explicit TValueStack(T emptyValue) : Default(std::move(emptyValue)) {}

  // What Top answers while the stack is empty.
  T Default;

  void Push(T value) { m_items.push_back(std::move(value)); }
  // Nothing when empty.
  void Pop() {
    if (!m_items.empty()) m_items.pop_back();
  }
  const T& Top() const { return m_items.empty() ? Default : m_items.back(); }
  std::size_t Count() const { return m_items.size(); }

 private:
  std::vector<T> m_items;
};

using TIntStack = TValueStack<std::int32_t>;
using TStrStack = TValueStack<std::string>;
using TAlignStack = TValueStack<std::uint8_t>;

struct TTagValList {
  TIntStack Size{0};
  TIntStack Color{-1};
  TIntStack BorderColor{-1};
  TIntStack ShadowColor{-1};
  TStrStack Face{""};
  std::uint8_t Flags = 0;
  std::uint8_t NoBreak = 0;
  std::string Ruby;
  // Starts at LEFT.
  TAlignStack Align{1};
  std::string Link;
  // Its default is set from the global text wait when a build starts.
  TIntStack Wait{0};
  TIntStack BorderWidth{-1};
  TIntStack ShadowOffset{-1};
};

}  // namespace orvi
