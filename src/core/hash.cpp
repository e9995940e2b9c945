#include "core/hash.h"

#include <cassert>

#include "core/errors.h"
#include "core/jstrm.h"

namespace orvi {

std::uint8_t HashName(std::string_view name) {
  // bucket = (length * 16 + second-to-last byte + first byte) mod 256, on the lowered name. The
  // original hashed insertions and Japanese-mode lookups with two different foldings, so a name
  // whose trail byte is an ASCII capital could be stored in one bucket and looked for in another;
  // one folding for both, the one that equality uses, keeps exact names findable.
  const std::size_t n = name.size();
  unsigned h = static_cast<unsigned>(n) * 16;
  if (n >= 2) {
    // Only the first and the second-to-last byte count; the latter is lowered only when it starts a
    // character (a trail byte keeps its value).
    std::size_t i = 0;
    while (i < n - 2) i += CharByteLength(name, i);
    const auto first = static_cast<unsigned char>(name[0]);
    auto beforeLast = static_cast<unsigned char>(name[n - 2]);
    if (i == n - 2) beforeLast = LowerAsciiByte(beforeLast);
    h += LowerAsciiByte(first) + beforeLast;
  }
  return static_cast<std::uint8_t>(h & 0xFF);
}

THashKey HashKeyOf(std::string_view name) {
  // The same folding as the comparison: a byte is lowered unless it is the trail byte of a
  // double-byte character. The fingerprint is FNV-1a over the folded bytes.
  const std::size_t n = name.size();
  std::uint32_t fold = 2166136261u;
  unsigned ends = 0;  // the folded first and second-to-last bytes
  bool trail = false;
  for (std::size_t i = 0; i < n; ++i) {
    auto b = static_cast<unsigned char>(name[i]);
    if (!trail) b = LowerAsciiByte(b);
    if (n >= 2 && i == 0) ends += b;
    if (n >= 2 && i == n - 2) ends += b;  // both, for a two-byte name
    fold = (fold ^ b) * 16777619u;
    trail = !trail && IsLeadByte(b);
  }
  THashKey key;
  key.Bucket = static_cast<std::uint8_t>((static_cast<unsigned>(n) * 16 + ends) & 0xFF);
  key.Fold = fold;
  return key;
}

// ---- THashCollectionItem

void THashCollectionItem::SetName(const std::string& value) {
  if (value == m_name) return;
  m_name = value;
  if (m_collection != nullptr) {
    UnlinkHash();
    LinkHash();
  }
}

void THashCollectionItem::Assign(const THashCollectionItem& source) {
  SetName(source.m_name);
}

std::string THashCollectionItem::GetDisplayName() const {
  return m_name.empty() ? std::string(ClassName()) : m_name;
}

void THashCollectionItem::LinkHash() {
  assert(m_collection != nullptr && PrevInChain == nullptr && NextInChain == nullptr);
  const THashKey key = HashKeyOf(m_name);
  Bucket = key.Bucket;
  m_fold = key.Fold;
  THashCollectionItem*& head = m_collection->Buckets[Bucket];
  NextInChain = head;
  if (head != nullptr) head->PrevInChain = this;
  head = this;
}

void THashCollectionItem::UnlinkHash() {
  if (PrevInChain != nullptr) {
    PrevInChain->NextInChain = NextInChain;
  } else {
    m_collection->Buckets[Bucket] = NextInChain;
  }
  if (NextInChain != nullptr) NextInChain->PrevInChain = PrevInChain;
  PrevInChain = nullptr;
  NextInChain = nullptr;
}

// ---- THashCollection

THashCollection::THashCollection(TItemClass itemClass) : m_itemClass(std::move(itemClass)) {
  if (!m_itemClass) m_itemClass = [] { return std::make_unique<THashCollectionItem>(); };
}

THashCollection::~THashCollection() {
  Clear();
}

THashCollectionItem& THashCollection::Items(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return *m_items[static_cast<std::size_t>(index)];
}

THashCollectionItem& THashCollection::Add() {
  return Adopt(m_itemClass());
}

THashCollectionItem& THashCollection::Adopt(std::unique_ptr<THashCollectionItem> item) {
  assert(item != nullptr && item->m_collection == nullptr);
  assert(item->PrevInChain == nullptr && item->NextInChain == nullptr);
  item->m_name.clear();
  item->m_collection = this;
  item->CachedIndex = Count();
  THashCollectionItem& added = *item;
  m_items.push_back(std::move(item));
  added.LinkHash();
  return added;
}

THashCollectionItem& THashCollection::AddNamed(const std::string& name) {
  THashCollectionItem& item = Add();
  item.SetName(name);
  return item;
}

int THashCollection::IndexOf(std::string_view name) const {
  const THashKey key = HashKeyOf(name);
  for (const THashCollectionItem* item = Buckets[key.Bucket]; item != nullptr;
       item = item->NextInChain) {
    if (item->m_fold == key.Fold && NamesEqual(item->m_name, name)) return item->CachedIndex;
  }
  return -1;
}

THashCollectionItem* THashCollection::Find(std::string_view name) const {
  const int index = IndexOf(name);
  return index < 0 ? nullptr : m_items[static_cast<std::size_t>(index)].get();
}

bool THashCollection::FoldedEqual(std::string_view a, std::string_view b) {
  return AnsiSameText(a, b);
}

void THashCollection::Delete(int index) {
  Extract(index);
}

std::unique_ptr<THashCollectionItem> THashCollection::Extract(int index) {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  const auto at = m_items.begin() + index;
  for (auto later = at + 1; later != m_items.end(); ++later) --(*later)->CachedIndex;
  std::unique_ptr<THashCollectionItem> item = std::move(*at);
  item->UnlinkHash();
  m_items.erase(at);
  item->m_collection = nullptr;
  // The caller frees the item (Delete does at once), when the collection is consistent again, so
  // that its destructor may look the collection up.
  return item;
}

void THashCollection::Remove(THashCollectionItem& item) {
  assert(item.m_collection == this);
  Delete(item.CachedIndex);
}

void THashCollection::Clear() {
  std::vector<std::unique_ptr<THashCollectionItem>> items = std::move(m_items);
  m_items.clear();
  for (THashCollectionItem*& head : Buckets) head = nullptr;
  for (auto& item : items) item->m_collection = nullptr;
  // Freed newest first, as items are freed one by one from the end of the collection.
  while (!items.empty()) items.pop_back();
}

}  // namespace orvi
