#pragma once

// In-memory stand-ins for the read marks and the picture cache, with records of their own:
// read marks as an int32 count and length-prefixed keys (only Marks is saved); the picture cache
// as its dither byte. The read marks keep the marks of IsRead, SetPending and CommitPending in
// Read, by exact key, with one pending mark; Clear empties both lists.
// Each installs itself while it lives. The picture cache stand-in is a cache whose dither and
// surface requests only count, so that a test sees them without decoding pictures.

#include <cstdint>
#include <string>
#include <vector>

#include "scene/qitemex/teskman.h"
#include "scene/readmarks_link.h"

namespace orvi::test {

class TMemoryReadMarks : public TReadMarksLink {
 public:
  TMemoryReadMarks() { TextRead = this; }
  ~TMemoryReadMarks() override {
    if (TextRead == this) TextRead = nullptr;
  }
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream, std::int32_t version) override;
  void Clear() override {
    Marks.clear();
    Read.clear();
    Pending = {};
  }
  bool IsRead(const std::string& key, std::int32_t command, std::int32_t page) const override;
  void SetPending(const std::string& window, const std::string& key, std::int32_t page,
                  std::int32_t command) override;
  void CommitPending(const std::string& window) override;

  struct TMark {
    std::string Window, Key;
    std::int32_t Page = 0, Command = 0;
    bool operator==(const TMark&) const = default;
  };
  std::vector<std::string> Marks;
  // Committed marks (their window is the one that committed them), and the pending one (no key:
  // none).
  std::vector<TMark> Read;
  TMark Pending;
};

class TMemoryPictureCache : public TTeskCollection {
 public:
  TMemoryPictureCache() { TeskMan = this; }
  ~TMemoryPictureCache() override {
    if (TeskMan == this) TeskMan = nullptr;
  }
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream, std::int32_t version) override;
  bool GetDither() const override { return Dither != 0; }
  void SetDither(bool value) override {
    if (value != GetDither()) ++Reloads;
    Dither = value ? 1 : 0;
  }
  void ReleaseSurfaces() override { ++Releases; }
  void RestoreSurfaces() override { ++Restores; }

  std::uint8_t Dither = 0;
  int Reloads = 0, Releases = 0, Restores = 0;
};

}  // namespace orvi::test
