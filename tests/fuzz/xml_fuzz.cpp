// Reads arbitrary bytes as a document and as a plain element. Whatever reads must write and read
// back to the same tree, apart from the elements that have nothing to write (no attributes, no
// text, no children left), which the writer leaves out by design. Also checks that decoding
// undoes encoding for the input taken as one text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/streams.h"
#include "core/zuxmls.h"

namespace {

// True when the element and everything below it would write nothing.
bool WritesNothing(const orvi::TZuXmlElement& e) {
  if (e.AttrCount() != 0 || !e.Text.empty()) return false;
  for (const auto& c : e.Children()) {
    if (!WritesNothing(*c)) return false;
  }
  return true;
}

// Recursion is bounded by the reader's depth limit.
bool SameTree(const orvi::TZuXmlElement& a, const orvi::TZuXmlElement& b) {
  const bool emptyA = WritesNothing(a);
  const bool emptyB = WritesNothing(b);
  if (emptyA || emptyB) return emptyA == emptyB;
  if (a.Name != b.Name || a.Text != b.Text || a.AttrCount() != b.AttrCount()) return false;
  for (int i = 0; i < a.AttrCount(); ++i) {
    if (a.GetAttr(i)->Name != b.GetAttr(i)->Name || a.GetAttr(i)->Value != b.GetAttr(i)->Value) {
      return false;
    }
  }
  int j = 0;
  for (int i = 0; i < a.ChildCount(); ++i) {
    if (WritesNothing(*a.GetChild(i))) continue;
    while (j < b.ChildCount() && WritesNothing(*b.GetChild(j))) ++j;
    if (j >= b.ChildCount() || !SameTree(*a.GetChild(i), *b.GetChild(j))) return false;
    ++j;
  }
  while (j < b.ChildCount() && WritesNothing(*b.GetChild(j))) ++j;
  return j == b.ChildCount();
}

template <class TElement>
void RoundTrip(const std::uint8_t* data, std::size_t size) {
  TElement first;
  orvi::TMemoryStream input;
  input.Write(data, static_cast<std::int64_t>(size));
  input.SetPosition(0);
  try {
    first.LoadFromStream(input);
  } catch (const orvi::EOrviError&) {
    return;
  }
  orvi::TMemoryStream written;
  first.SaveToStream(written);
  written.SetPosition(0);
  TElement second;
  second.LoadFromStream(written);  // our own output must read, declaration included
  if (!SameTree(first, second)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RoundTrip<orvi::TZuXml>(data, size);
  RoundTrip<orvi::TZuXmlElement>(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (orvi::XmlDecode(orvi::XmlEncode(text)) != text) __builtin_trap();
  return 0;
}
