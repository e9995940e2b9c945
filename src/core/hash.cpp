#include "core/hash.h"

#include <bit>
#include <cassert>
#include <cstring>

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

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// The word loads put the first byte lowest only on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

std::uint64_t Load32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Up to eight bytes of a name (n of them, 1..8), zero-padded, with the first byte lowest. Wider
// loads overlap where n is not a power of two; the bytes they share are the same bytes.
std::uint64_t LoadWord(const char* p, std::size_t n) {
  const auto byte = [p](std::size_t k) { return std::uint64_t{static_cast<unsigned char>(p[k])}; };
  if (n == 8) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }
  if (n >= 4) return Load32(p) | (Load32(p + n - 4) << (8 * (n - 4)));
  return byte(0) | (byte(n / 2) << (8 * (n / 2))) | (byte(n - 1) << (8 * (n - 1)));
}

// ASCII capitals lowered in a word whose bytes are all below 0x80.
std::uint64_t LowerAsciiWord(std::uint64_t w) {
  const std::uint64_t atLeastA = w + (0x80 - 'A') * kOnes;
  const std::uint64_t aboveZ = w + (0x80 - 'Z' - 1) * kOnes;
  return w | (((atLeastA & ~aboveZ) & kHighBits) >> 2);
}

}  // namespace

THashKey HashKeyOf(std::string_view name) {
  // The same folding as the comparison: a byte is lowered unless it is the trail byte of a
  // double-byte character. Words of eight folded bytes are mixed into the fingerprint; a word of
  // plain ASCII that does not start on a trail byte folds all at once.
  const std::size_t n = name.size();
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  unsigned ends = 0;  // the folded first and second-to-last bytes
  bool trail = false;
  for (std::size_t at = 0; at < n; at += 8) {
    const std::size_t len = n - at < 8 ? n - at : 8;
    std::uint64_t w = LoadWord(name.data() + at, len);
    if (!trail && (w & kHighBits) == 0) {
      w = LowerAsciiWord(w);
    } else {
      std::uint64_t folded = 0;
      for (std::size_t k = 0; k < len; ++k) {
        auto b = static_cast<unsigned char>(w >> (8 * k));
        if (!trail) b = LowerAsciiByte(b);
        folded |= std::uint64_t{b} << (8 * k);
        trail = !trail && IsLeadByte(b);
      }
      w = folded;
    }
    if (n >= 2 && at == 0) ends += static_cast<unsigned>(w & 0xFF);
    if (n >= 2 && n - 2 >= at && n - 2 < at + len)
      ends += static_cast<unsigned>((w >> (8 * (n - 2 - at))) & 0xFF);  // both, for two bytes
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  THashKey key;
  key.Bucket = static_cast<std::uint8_t>((static_cast<unsigned>(n) * 16 + ends) & 0xFF);
  key.Fold = static_cast<std::uint32_t>(h ^ (h >> 32));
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
  // An item joins unnamed, and an empty name's key never changes.
  static const THashKey empty = HashKeyOf({});
  LinkHash(m_name.empty() ? empty : HashKeyOf(m_name));
}

void THashCollectionItem::LinkHash(const THashKey& key) {
  assert(m_collection != nullptr && PrevInChain == nullptr && NextInChain == nullptr);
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

THashCollectionItem& THashCollection::AdoptNamed(std::unique_ptr<THashCollectionItem> item,
                                                 const std::string& name, const THashKey& key) {
  assert(item != nullptr && item->m_collection == nullptr);
  assert(item->PrevInChain == nullptr && item->NextInChain == nullptr);
  assert(key.Bucket == HashKeyOf(name).Bucket && key.Fold == HashKeyOf(name).Fold);
  item->m_name = name;
  item->m_collection = this;
  item->CachedIndex = Count();
  THashCollectionItem& added = *item;
  m_items.push_back(std::move(item));
  added.LinkHash(key);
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
