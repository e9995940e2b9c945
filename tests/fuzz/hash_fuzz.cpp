// Drives a THashCollection with operations read from the input and checks every lookup against a
// plain scan of the items. Names are raw bytes: lone lead bytes, NULs and anything else.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/hash.h"
#include "core/jstrm.h"

namespace {

// Reads past the end give 0, so an operation cut off by the end of the input still completes with
// zero choices.
struct TReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
  bool More() const { return pos < size; }
  std::uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  std::string Name() {
    std::string s;
    // The length is 0 to 7: a length byte of 10 asks for 2 bytes, and fewer come back if the input
    // ends first.
    for (std::size_t n = Byte() % 8; n > 0 && More(); --n) s.push_back(static_cast<char>(Byte()));
    return s;
  }
};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TReader in{data, size};
  orvi::THashCollection collection;
  // The expected answers below take no account of this mode, so both settings must give the same
  // lookups.
  collection.CompareMode = in.Byte() & 1;
  // Runs parallel to the collection's items, so each add and delete must be mirrored here.
  std::vector<long> stamps;  // when each item's name last changed
  long clock = 0;
  while (in.More()) {
    const std::uint8_t op = in.Byte();
    const int count = collection.Count();
    switch (op % 4) {
      case 0:
        collection.AddNamed(in.Name());
        stamps.push_back(++clock);
        break;
      case 1:
        if (count > 0) {
          const int i = in.Byte() % count;
          const std::string name = in.Name();
          // Compared before SetName overwrites the old name. Setting an identical name keeps its
          // stamp; a change of case alone renews it.
          if (name != collection.Items(i).Name()) stamps[i] = ++clock;
          collection.Items(i).SetName(name);
        }
        break;
      case 2:
        if (count > 0) {
          const int i = in.Byte() % count;
          collection.Delete(i);
          stamps.erase(stamps.begin() + i);
        }
        break;
      // Among names equal but for case, the latest stamp wins: add "a" (1) and "A" (2), rename
      // item 0 to "b" (3) and back to "a" (4), and "A" must find item 0.
      default: {
        const std::string name = in.Name();
        int expected = -1;
        for (int i = 0; i < count; ++i) {
          if (orvi::AnsiSameText(collection.Items(i).Name(), name) &&
              (expected < 0 || stamps[i] > stamps[expected])) {
            expected = i;
          }
        }
        Check(collection.IndexOf(name) == expected);
        // Names that differ only in case must share a hash, or a lookup by bucket would miss
        // matches the scan finds.
        Check(orvi::HashName(name) == orvi::HashName(orvi::AnsiLowerCase(name)));
        Check(orvi::HashKeyOf(name).Bucket == orvi::HashName(name));
        Check(orvi::HashKeyOf(name).Fold == orvi::HashKeyOf(orvi::AnsiLowerCase(name)).Fold);
        break;
      }
    }
  }
  // Deletes must leave the stored indexes matching the positions, with no gaps.
  for (int i = 0; i < collection.Count(); ++i) Check(collection.Items(i).Index() == i);
  return 0;
}
