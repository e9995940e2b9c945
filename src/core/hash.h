#pragma once

// Named collections with 256 hash buckets: the base of the variable table, the archive directory,
// the picture cache, the font lists and the read marks.
//
// A collection owns its items and keeps them in the order they were added. Each item is also linked
// into the chain of the bucket its name hashes to, newest first, so that a lookup by name walks
// one short chain. Names may repeat; a lookup finds the item whose name was set most recently.
// Everything here runs on the main thread and holds no lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

class THashCollection;

// The bucket (0..255) of a name: computed on the case-folded name (ASCII letters lowered,
// double-byte characters kept), so that names that compare equal always share a bucket.
std::uint8_t HashName(std::string_view name);

// The bucket of a name together with a 32-bit fingerprint of its case-folded bytes, in one pass.
// Names that compare equal have equal fingerprints, so a chain walk compares the texts of only
// the items whose fingerprint matches; `Bucket` is always HashName(name).
struct THashKey {
  std::uint8_t Bucket = 0;
  std::uint32_t Fold = 0;
};
THashKey HashKeyOf(std::string_view name);

// A name's key kept with the bytes it was computed for, for a caller that looks the same name up
// again and again (a compiled expression's operands): a repeat costs one byte compare instead of a
// hash, and a name rewritten in place is simply hashed again.
class TNameKeyCache {
 public:
  TNameKeyCache() : m_key(HashKeyOf({})) {}
  const THashKey& KeyOf(std::string_view name) {
    if (name != m_name) {
      m_name.assign(name);
      m_key = HashKeyOf(name);
    }
    return m_key;
  }

 private:
  std::string m_name;
  THashKey m_key;
};

class THashCollectionItem {
 public:
  THashCollectionItem() = default;
  THashCollectionItem(const THashCollectionItem&) = delete;
  THashCollectionItem& operator=(const THashCollectionItem&) = delete;
  virtual ~THashCollectionItem() = default;

  // The owning collection; null only before the item is added.
  THashCollection* Collection() const { return m_collection; }
  // The item's position in its collection.
  int Index() const { return CachedIndex; }
  int GetBucket() const { return Bucket; }
  const std::string& Name() const { return m_name; }

  // Renames the item: when `value` differs from the name byte for byte, stores it and relinks the
  // item as the newest of its bucket; an identical name changes nothing. Subclasses that do work on
  // naming (the picture cache loads its picture) override it and call this one.
  virtual void SetName(const std::string& value);
  // Copies the name of `source` through SetName and nothing else; subclasses copy their own fields.
  virtual void Assign(const THashCollectionItem& source);
  // The name, or the class name while the name is empty.
  virtual std::string GetDisplayName() const;
  virtual const char* ClassName() const { return "THashCollectionItem"; }

 private:
  friend class THashCollection;

  void LinkHash();
  void LinkHash(const THashKey& key);
  void UnlinkHash();

  THashCollection* m_collection = nullptr;
  int Bucket = 0;
  std::uint32_t m_fold = 0;  // HashKeyOf(m_name).Fold while linked
  int CachedIndex = -1;
  std::string m_name;
  THashCollectionItem* PrevInChain = nullptr;
  THashCollectionItem* NextInChain = nullptr;
};

class THashCollection {
 public:
  // Makes one new, unnamed item of the collection's item class.
  using TItemClass = std::function<std::unique_ptr<THashCollectionItem>()>;

  // Names compare without regard to ASCII letter case in both modes (AnsiSameText; the table of
  // folds in core/jstrm.h). Mode 1 is the mode of the archive directories (a Japanese-locale
  // comparison in the original); on this system the two locale comparisons are one and the same
  // Shift-JIS-aware comparison, so full-width Ａ and ａ stay two names in both.
  static constexpr std::uint8_t CM_LOCALE = 0;
  static constexpr std::uint8_t CM_JAPANESE = 1;

  explicit THashCollection(TItemClass itemClass = nullptr);
  THashCollection(const THashCollection&) = delete;
  THashCollection& operator=(const THashCollection&) = delete;
  virtual ~THashCollection();

  std::uint8_t CompareMode = CM_LOCALE;

  int Count() const { return static_cast<int>(m_items.size()); }
  // The item at `index`; raises "List index out of bounds (%d)" outside 0..Count-1.
  THashCollectionItem& Items(int index) const;

  // Adds a new unnamed item at the end (it sits in bucket 0 until it is named).
  THashCollectionItem& Add();
  // Adds an item at the end and names it through its SetName.
  THashCollectionItem& AddNamed(const std::string& name);
  // Adds an item made by the caller (of the collection's item class, in no collection) at the end,
  // as Add does a new one: unnamed, in bucket 0. A name it had is dropped.
  THashCollectionItem& Adopt(std::unique_ptr<THashCollectionItem> item);
  // Adopt, then the name, with its key at hand (HashKeyOf(name)), in one link; the item's SetName
  // is bypassed, so the caller checks the name itself.
  THashCollectionItem& AdoptNamed(std::unique_ptr<THashCollectionItem> item,
                                  const std::string& name, const THashKey& key);

  // The index of the item found under `name`, or -1: among items of equal names, the one named
  // last.
  virtual int IndexOf(std::string_view name) const;
  // The item found under `name`, or null.
  THashCollectionItem* Find(std::string_view name) const;

  // Calls `visit` for every item whose name equals `name` under the collection's comparison, in
  // chain order (the item named most recently first); stops when `visit` returns false.
  template <class Visit>
  void ForEachNamed(std::string_view name, Visit visit) const {
    ForEachNamed(name, HashKeyOf(name), visit);
  }
  // The same with the key of `name` at hand (it must be HashKeyOf(name)).
  template <class Visit>
  void ForEachNamed(std::string_view name, const THashKey& key, Visit visit) const {
    for (THashCollectionItem* item = Buckets[key.Bucket]; item != nullptr;
         item = item->NextInChain) {
      if (item->m_fold == key.Fold && NamesEqual(item->m_name, name) && !visit(*item)) return;
    }
  }

  // Frees the item at `index`; every later item moves down by one.
  void Delete(int index);
  // Takes the item at `index` out of the collection (later items move down) and hands it over.
  std::unique_ptr<THashCollectionItem> Extract(int index);
  // Frees `item`, which must belong to this collection.
  void Remove(THashCollectionItem& item);
  // Frees every item.
  void Clear();

 private:
  friend class THashCollectionItem;
  // Equal bytes are the common case and need no case folding.
  static bool NamesEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a == b || FoldedEqual(a, b));
  }
  static bool FoldedEqual(std::string_view a, std::string_view b);

  TItemClass m_itemClass;
  std::vector<std::unique_ptr<THashCollectionItem>> m_items;
  THashCollectionItem* Buckets[256] = {};
};

// A hash collection whose items are all of class T (derived from THashCollectionItem and default
// constructible), with typed access.
template <class T>
class THashCollectionOf : public THashCollection {
 public:
  THashCollectionOf() : THashCollection([] { return std::make_unique<T>(); }) {}

  T& Items(int index) const { return static_cast<T&>(THashCollection::Items(index)); }
  T& Add() { return static_cast<T&>(THashCollection::Add()); }
  T& AddNamed(const std::string& name) { return static_cast<T&>(THashCollection::AddNamed(name)); }
  T& Adopt(std::unique_ptr<T> item) {
    return static_cast<T&>(THashCollection::Adopt(std::move(item)));
  }
  T* Find(std::string_view name) const { return static_cast<T*>(THashCollection::Find(name)); }
};

}  // namespace orvi
