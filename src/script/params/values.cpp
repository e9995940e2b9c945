/*
 * Keeps script values as flat element lists with a separate dimension list, converts between
 * number, flag and text on access, and lets a reference forward its operations to a named
 * variable's value. Scalar setters first drop the dimensions and cut the list to element 0, while
 * indexed setters check the flat index and write in place, keeping the shape. A reference finds
 * its variable through the shared lookup and must be bound before use. In a stream the dimensions
 * come first, then the contents, and loading must read them in that same order.
 */
#include "script/params/values.h"

#include <algorithm>

#include "core/errors.h"
#include "core/jstrm.h"
#include "core/records.h"
#include "core/streamcounts.h"
#include "script/params/valuetext.h"

namespace orvi {
namespace {

// Serves both a whole size list and a single count: sizes 2 and 0 are shown as [2,0], a count of
// -1 as [-1].
[[noreturn]] void RaiseDims(const std::vector<std::int32_t>& sizes) {
  std::string list;
  for (std::size_t i = 0; i < sizes.size(); ++i) list += (i ? "," : "") + std::to_string(sizes[i]);
  throw EOrviError("配列の要素数[" + list + "]が不正です");
}

// The product of the sizes, or -1 when a size is below 1 or the product passes the cap.
std::int64_t Product(const std::vector<std::int32_t>& sizes) {
  std::int64_t n = 1;
  for (std::int32_t s : sizes) {
    if (s < 1) return -1;
    // The cap is tested after each step, so n is at most 2^24 before a multiplication by a 32-bit
    // size and the 64-bit product cannot overflow.
    n *= s;
    if (n > kMaxParamElements) return -1;
  }
  // An empty list gives 1, not an error, so callers that need at least one size must test for that
  // themselves.
  return n;
}

// An element count from the stream, checked before anything is allocated.
std::int32_t ReadCount(TStream& stream, std::int64_t minimumItemSize) {
  const std::int32_t n = ReadStreamInt(stream);
  if (n > kMaxParamElements) throw EOrviError(kDamagedData);
  return CheckedCount(stream, n, minimumItemSize);
}

}  // namespace

// Returned by reference so that the table can install itself by assignment. It starts as null,
// which is why the references test it before each lookup.
TParamLookup*& ParamLookup() {
  static TParamLookup* lookup = nullptr;
  return lookup;
}

// ---- TCustomParam

std::int32_t TCustomParam::GetDimCount() const {
  // A plain value has an empty list yet reports one dimension, and GetDimSize(0) then gives 1, so
  // a loop over the dimensions sees the shape [1].
  return m_dims.empty() ? 1 : static_cast<std::int32_t>(m_dims.size());
}

std::int32_t TCustomParam::GetDimSize(std::int32_t d) const {
  return d >= 0 && d < static_cast<std::int32_t>(m_dims.size())
             ? m_dims[static_cast<std::size_t>(d)]
             : 1;
}

void TCustomParam::AssignFrom(const TCustomParam& v) {
  m_dims = v.m_dims;
}

void TCustomParam::SetDims(const std::vector<std::int32_t>& sizes) {
  // Sizes multiply in 64 bits and are held to a cap: 65536 x 65537 must not wrap to 65536.
  const std::int64_t n = Product(sizes);
  // Raising before m_dims is touched keeps the old shape when the sizes are refused.
  if (n < 0 || sizes.empty()) RaiseDims(sizes);
  m_dims = sizes;
  // Elements keep their flat position, not their indices: going from 2 x 3 to 3 x 2, the element
  // at [1][0] (flat 3) is afterwards found at [1][1].
  SetCount(static_cast<std::int32_t>(n));
}

void TCustomParam::CopyValues(const TCustomParam&) {}

void TCustomParam::SaveDims(TStream& stream) const {
  WriteStreamInt(stream, static_cast<std::int32_t>(m_dims.size()));
  for (std::int32_t s : m_dims) WriteStreamInt(stream, s);
}

// The sizes are gathered in a local list and checked before they replace m_dims. A count of 0 is
// valid and means a plain value.
void TCustomParam::LoadDims(TStream& stream) {
  const std::int32_t d = ReadCount(stream, 4);
  std::vector<std::int32_t> sizes;
  for (std::int32_t i = 0; i < d; ++i) sizes.push_back(ReadStreamInt(stream));
  if (d > 0 && Product(sizes) < 0) throw EOrviError(kDamagedData);
  m_dims = std::move(sizes);
}

void TCustomParam::SaveToStream(TStream& stream) const {
  SaveDims(stream);
}

void TCustomParam::LoadFromStream(TStream& stream) {
  LoadDims(stream);
}

void TCustomParam::ClearDims() {
  m_dims.clear();
}

// Elements are compared in their text form, so a partial search for "1" finds the integer 10. An
// empty text matches nothing in a partial search, but in a whole comparison it finds the first
// empty element. Gives the flat index of the first match.
std::int32_t TCustomParam::IndexOfStr(const std::string& text, bool caseSensitive,
                                      bool partial) const {
  const std::string wanted = caseSensitive ? text : ScriptLowerCase(text);
  for (std::int32_t i = 0; i < GetCount(); ++i) {
    const std::string item = GetStrAt(i);
    if (partial) {
      if (text.empty()) continue;
      const std::string hay = caseSensitive ? item : ScriptLowerCase(item);
      // A match must start at a character, never inside a double-byte one.
      if (JPos(wanted, hay) > 0) return i;
    } else if (caseSensitive ? item == text : ScriptSameText(item, text)) {
      return i;
    }
  }
  return -1;
}

void TCustomParam::CheckIndex(std::int32_t i, std::int32_t count) {
  if (i < 0 || i >= count) throw EOrviError("[" + std::to_string(i) + "]:配列の添字が不正です");
}

// ---- TParamArray

template <class T, std::uint8_t Kind>
void TParamArray<T, Kind>::SetCount(std::int32_t n) {
  // Unlike SetDims, this accepts 0. It leaves m_dims alone, so the count and the dimension list
  // can differ afterwards.
  if (n < 0 || n > kMaxParamElements) RaiseDims({n});
  m_items.resize(static_cast<std::size_t>(n), T{});
}

template <class T, std::uint8_t Kind>
void TParamArray<T, Kind>::AssignFrom(const TCustomParam& v) {
  m_dims = v.Dims();
  // Elements are copied only from the same class, while the line above takes the dimensions from
  // any value. The caller must therefore pass the same class, or the list would not describe the
  // elements.
  if (const auto* same = dynamic_cast<const TParamArray*>(&v)) m_items = same->m_items;
}

template <class T, std::uint8_t Kind>
void TParamArray<T, Kind>::CopyValues(const TCustomParam& v) {
  // The cast looks at the object itself, so a reference passed as `v` is refused even when its
  // variable has the right kind.
  const auto* same = dynamic_cast<const TParamArray*>(&v);
  if (same == nullptr) throw EOrviError("CopyMem:変数の型があいません");
  // The sizes are read before anything changes: v may be this value (CopyMem (a, a)), and
  // clearing the list first would leave a copy of itself with the dimension list [1].
  std::vector<std::int32_t> dims;
  // A plain source reports one dimension of size 1, so the copy gets the list [1], not an empty
  // one.
  for (std::int32_t d = 0; d < v.GetDimCount(); ++d) dims.push_back(v.GetDimSize(d));
  m_items = same->m_items;
  m_dims = std::move(dims);
}

template <class T, std::uint8_t Kind>
void TParamArray<T, Kind>::ClearDims() {
  // An array grown by SetCount without dimensions keeps all its elements here, so a scalar write
  // to it changes element 0 and leaves the rest.
  if (m_dims.empty()) return;
  m_dims.clear();
  // The size test also covers an array with no elements, where begin() + 1 would lie past the end.
  if (m_items.size() > 1) m_items.erase(m_items.begin() + 1, m_items.end());
}

// Keeps the first of each group of equal elements in its old order: 3, 1, 3, 2 becomes 3, 1, 2.
// The dimension list is not adjusted.
template <class T, std::uint8_t Kind>
void TParamArray<T, Kind>::Unique() {
  std::vector<T> kept;
  for (const T& item : m_items) {
    if (std::find(kept.begin(), kept.end(), item) == kept.end()) kept.push_back(item);
  }
  m_items = std::move(kept);
}

template <class T, std::uint8_t Kind>
bool TParamArray<T, Kind>::Renew() {
  if (m_items.size() != 1) return false;
  // An array with the list [1] also passes the count test, and must lose that list to become a
  // plain value.
  m_dims.clear();
  m_items[0] = T{};
  return true;
}

// `v` must not be an element of m_items, because std::remove moves elements while it still
// compares with `v`. The RemoveValue callers pass a converted temporary, even if their argument is
// this same value. Removing everything leaves a count of 0, after which At(0) raises.
template <class T, std::uint8_t Kind>
void TParamArray<T, Kind>::RemoveEqual(const T& v) {
  m_items.erase(std::remove(m_items.begin(), m_items.end(), v), m_items.end());
}

template <class T, std::uint8_t Kind>
void TParamArray<T, Kind>::SaveToStream(TStream& stream) const {
  SaveDims(stream);
  // The count is written as well because it cannot be derived from the dimensions after SetCount,
  // Unique or a removal.
  WriteStreamInt(stream, GetCount());
  for (const T& item : m_items) {
    if constexpr (Kind == PT_INT) {
      WriteStreamInt(stream, item);
    } else if constexpr (Kind == PT_FLOAT) {
      // The stream form is fixed at 10 bytes, whatever size the platform gives long double.
      std::uint8_t bytes[10];
      ExtendedToBytes(item, bytes);
      stream.WriteBuffer(bytes, 10);
    } else if constexpr (Kind == PT_BOOL) {
      WriteStreamByte(stream, item);
    } else {
      WriteStreamString(stream, item);
    }
  }
}

template <class T, std::uint8_t Kind>
void TParamArray<T, Kind>::LoadFromStream(TStream& stream) {
  LoadDims(stream);
  // The least number of stream bytes per element, for the count check. Text varies in length, so
  // its 4 is a lower bound.
  constexpr std::int64_t size = Kind == PT_INT     ? 4
                                : Kind == PT_FLOAT ? 10
                                : Kind == PT_BOOL  ? 1
                                                   : 4;
  const std::int32_t n = ReadCount(stream, size);
  // Filled apart from m_items, so a read that raises partway leaves the old elements, beside the
  // dimension list already loaded.
  std::vector<T> items;
  items.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    if constexpr (Kind == PT_INT) {
      items.push_back(ReadStreamInt(stream));
    } else if constexpr (Kind == PT_FLOAT) {
      items.push_back(StreamReadExtended(stream));
    } else if constexpr (Kind == PT_BOOL) {
      items.push_back(ReadStreamByte(stream));
    } else {
      items.push_back(ReadStreamString(stream));
    }
  }
  m_items = std::move(items);
}

// The template's bodies are defined in this source file, so each element kind used elsewhere needs
// its instantiation here to link.
template class TParamArray<std::int32_t, PT_INT>;
template class TParamArray<long double, PT_FLOAT>;
template class TParamArray<std::uint8_t, PT_BOOL>;
template class TParamArray<std::string, PT_STR>;

// ---- TParamInt

void TParamInt::SetFloat(long double x) {
  Scalar() = FloatToInt(x);
}
// Text that does not read as an integer stores 0 and raises nothing.
void TParamInt::SetStr(const std::string& s) {
  Scalar() = TextToInt(s).value_or(0);
}
void TParamInt::SetFloatAt(std::int32_t i, long double x) {
  At(i) = FloatToInt(x);
}
void TParamInt::SetStrAt(std::int32_t i, const std::string& s) {
  At(i) = TextToInt(s).value_or(0);
}
// Each class overrides just the fill of its own kind; FillInt on a float, flag or text array
// reaches the empty base method and changes nothing.
void TParamInt::FillInt(std::int32_t n) {
  std::fill(m_items.begin(), m_items.end(), n);
}

// ---- TParamFloat

std::int32_t TParamFloat::GetInt() const {
  return FloatToInt(At(0));
}
std::string TParamFloat::GetStr() const {
  return FloatToText(At(0));
}
void TParamFloat::SetStr(const std::string& s) {
  Scalar() = TextToFloat(s).value_or(0);
}
std::int32_t TParamFloat::GetIntAt(std::int32_t i) const {
  return FloatToInt(At(i));
}
std::string TParamFloat::GetStrAt(std::int32_t i) const {
  return FloatToText(At(i));
}
void TParamFloat::SetStrAt(std::int32_t i, const std::string& s) {
  At(i) = TextToFloat(s).value_or(0);
}
void TParamFloat::FillFloat(long double x) {
  std::fill(m_items.begin(), m_items.end(), x);
}

// ---- TParamFlag

void TParamFlag::FillFlag(bool b) {
  std::fill(m_items.begin(), m_items.end(), b ? 1 : 0);
}

// Compares truth, not bytes, since a loaded flag byte may be something other than 0 or 1. Removing
// FALSE from 0, 5, 1 leaves 1, 1; a null `v` also removes FALSE.
void TParamFlag::RemoveValue(const TCustomParam* v) {
  const bool remove = v ? v->GetFlag() : false;
  std::vector<std::uint8_t> kept;
  for (std::uint8_t item : m_items) {
    if ((item != 0) != remove) kept.push_back(item != 0 ? 1 : 0);
  }
  m_items = std::move(kept);
}

// ---- TParamStr

bool TParamStr::GetFlag() const {
  const std::string& s = At(0);
  if (s == "TRUE") return true;
  if (s == "FALSE") return false;
  // Reached by any other text, including lower-case "true": "12" gives true and "0" gives false.
  return TextToInt(s).value_or(0) != 0;
}

long double TParamStr::GetFloat() const {
  return TextToFloat(At(0)).value_or(0);
}
std::int32_t TParamStr::GetInt() const {
  return TextToInt(At(0)).value_or(0);
}
void TParamStr::SetFloat(long double x) {
  Scalar() = FloatToText(x);
}
std::int32_t TParamStr::GetIntAt(std::int32_t i) const {
  return TextToInt(At(i)).value_or(0);
}
long double TParamStr::GetFloatAt(std::int32_t i) const {
  return TextToFloat(At(i)).value_or(0);
}
void TParamStr::SetFloatAt(std::int32_t i, long double x) {
  At(i) = FloatToText(x);
}
void TParamStr::FillStr(const std::string& s) {
  std::fill(m_items.begin(), m_items.end(), s);
}

// ---- TParamVar

std::int32_t TParamVar::GetCount() const {
  return Target() ? Target()->GetCount() : 0;
}
void TParamVar::SetCount(std::int32_t n) {
  if (Target()) Target()->SetCount(n);
}
std::uint8_t TParamVar::GetKind() const {
  return Target() ? Target()->GetKind() : 0;
}
// Reads through GetFlagAt, which for text accepts "TRUE" alone: a variable holding "12" is false
// through a reference, though its own GetFlag gives true.
bool TParamVar::GetFlag() const {
  return Target() ? Target()->GetFlagAt(ElementIndex) : false;
}
long double TParamVar::GetFloat() const {
  return Target() ? Target()->GetFloatAt(ElementIndex) : 0;
}
std::int32_t TParamVar::GetInt() const {
  return Target() ? Target()->GetIntAt(ElementIndex) : 0;
}
std::string TParamVar::GetStr() const {
  return Target() ? Target()->GetStrAt(ElementIndex) : std::string();
}
void TParamVar::SetFlag(bool b) {
  if (Target()) Target()->SetFlagAt(ElementIndex, b);
}
void TParamVar::SetFloat(long double x) {
  if (Target()) Target()->SetFloatAt(ElementIndex, x);
}
// Writes in place through the indexed setter, so the variable keeps its shape: with ElementIndex 4
// on a 2 x 3 array, only [1][1] changes.
void TParamVar::SetInt(std::int32_t n) {
  if (Target()) Target()->SetIntAt(ElementIndex, n);
}
void TParamVar::SetStr(const std::string& s) {
  if (Target()) Target()->SetStrAt(ElementIndex, s);
}
// The indexed methods take `i` as the flat index into the variable and ignore ElementIndex.
std::int32_t TParamVar::GetIntAt(std::int32_t i) const {
  return Target() ? Target()->GetIntAt(i) : 0;
}
void TParamVar::SetIntAt(std::int32_t i, std::int32_t n) {
  if (Target()) Target()->SetIntAt(i, n);
}
long double TParamVar::GetFloatAt(std::int32_t i) const {
  return Target() ? Target()->GetFloatAt(i) : 0;
}
void TParamVar::SetFloatAt(std::int32_t i, long double x) {
  if (Target()) Target()->SetFloatAt(i, x);
}
bool TParamVar::GetFlagAt(std::int32_t i) const {
  return Target() ? Target()->GetFlagAt(i) : false;
}
void TParamVar::SetFlagAt(std::int32_t i, bool b) {
  if (Target()) Target()->SetFlagAt(i, b);
}
std::string TParamVar::GetStrAt(std::int32_t i) const {
  return Target() ? Target()->GetStrAt(i) : std::string();
}
void TParamVar::SetStrAt(std::int32_t i, const std::string& s) {
  if (Target()) Target()->SetStrAt(i, s);
}
// Gives 0 while unbound, where a plain value gives 1; AssignConverted relies on this to recognise
// a source with nothing to copy.
std::int32_t TParamVar::GetDimCount() const {
  return Target() ? Target()->GetDimCount() : 0;
}
std::int32_t TParamVar::GetDimSize(std::int32_t d) const {
  return Target() ? Target()->GetDimSize(d) : 0;
}
// Copies the reference itself, not the elements it points to. Going through Bind keeps the
// variable's BindCount right; a source of another class is ignored.
void TParamVar::AssignFrom(const TCustomParam& v) {
  if (const auto* other = dynamic_cast<const TParamVar*>(&v)) {
    VariableName = other->VariableName;
    Reserved = other->Reserved;
    ElementIndex = other->ElementIndex;
    Bind(other->m_bound);
  }
}
void TParamVar::SetDims(const std::vector<std::int32_t>& sizes) {
  if (Target()) Target()->SetDims(sizes);
}
void TParamVar::FillInt(std::int32_t n) {
  if (Target()) Target()->FillInt(n);
}
void TParamVar::FillFloat(long double x) {
  if (Target()) Target()->FillFloat(x);
}
void TParamVar::FillFlag(bool b) {
  if (Target()) Target()->FillFlag(b);
}
void TParamVar::FillStr(const std::string& s) {
  if (Target()) Target()->FillStr(s);
}
void TParamVar::CopyValues(const TCustomParam& v) {
  if (Target()) Target()->CopyValues(v);
}
void TParamVar::ClearDims() {
  if (Target()) Target()->ClearDims();
}
void TParamVar::Unique() {
  if (Target()) Target()->Unique();
}
void TParamVar::RemoveValue(const TCustomParam* v) {
  if (Target()) Target()->RemoveValue(v);
}
std::int32_t TParamVar::IndexOfStr(const std::string& text, bool caseSensitive,
                                   bool partial) const {
  return Target() ? Target()->IndexOfStr(text, caseSensitive, partial) : -1;
}

// Saves the reference's own dimension list, not the variable's. The bound name is stored apart
// from VariableName, and is empty while unbound.
void TParamVar::SaveToStream(TStream& stream) const {
  SaveDims(stream);
  WriteStreamString(stream, VariableName);
  WriteStreamString(stream, m_bound ? m_bound->VariableName() : std::string());
  WriteStreamByte(stream, Reserved);
  WriteStreamInt(stream, ElementIndex);
}

void TParamVar::LoadFromStream(TStream& stream) {
  LoadDims(stream);
  VariableName = ReadStreamString(stream);
  const std::string bound = ReadStreamString(stream);
  Reserved = ReadStreamByte(stream);
  ElementIndex = ReadStreamInt(stream);
  // Releases the old binding and its count first, so that an empty saved name cannot leave the
  // reference on its former variable.
  Bind(nullptr);
  // A bound variable the table no longer holds leaves the reference unbound.
  if (!bound.empty() && ParamLookup() != nullptr) Bind(ParamLookup()->FindVariable(bound));
}

// A missing lookup raises the same error as an unknown name, and both do so before the element
// index or the old binding changes.
void TParamVar::BindReference() {
  TParamVariable* found = ParamLookup() ? ParamLookup()->FindVariable(VariableName) : nullptr;
  if (found == nullptr) throw EOrviError("\"" + VariableName + "\" 変数がありません");
  // A reference to an element reference reaches the same element.
  if (const auto* inner = dynamic_cast<const TParamVar*>(&found->VariableValue()))
    ElementIndex = inner->ElementIndex;
  // Access then passes through the inner reference's indexed methods, which ignore its own
  // ElementIndex. That is why the index was copied: if the inner one is 3, this reference must ask
  // for 3 itself.
  Bind(found);
}

// ---- helpers

std::unique_ptr<TCustomParam> MakeParamOfKind(std::uint8_t kind) {
  // Masking lets 0x84 make a text value just as 4 does. Callers must expect null for an unknown
  // kind.
  switch (kind & 0x7F) {
    case PT_NONE:
      return std::make_unique<TParamVar>();
    case PT_INT:
      return std::make_unique<TParamInt>();
    case PT_FLOAT:
      return std::make_unique<TParamFloat>();
    case PT_BOOL:
      return std::make_unique<TParamFlag>();
    case PT_STR:
      return std::make_unique<TParamStr>();
    default:
      return nullptr;
  }
}

void AssignConverted(TCustomParam& target, const TCustomParam& source) {
  std::vector<std::int32_t> sizes;
  for (std::int32_t d = 0; d < source.GetDimCount(); ++d) sizes.push_back(source.GetDimSize(d));
  // A source without a shape (an unbound reference: the result of a page that returns nothing)
  // has nothing to copy; the target keeps its value rather than the copy raising on no sizes.
  if (sizes.empty()) return;
  // A plain source has the shape [1], so assigning the integer 5 to a text array of three elements
  // leaves the one element "5" with the list [1].
  target.SetDims(sizes);
  // The source's count may differ from the product of its sizes, for example after Unique, so the
  // smaller count keeps both sides within range.
  const std::int32_t n = std::min(source.GetCount(), target.GetCount());
  for (std::int32_t i = 0; i < n; ++i) {
    // The target's kind picks the getter, so the source does the converting: the text "1" becomes
    // FALSE in a flag array, because GetFlagAt accepts only "TRUE".
    switch (target.GetKind()) {
      case PT_INT:
        target.SetIntAt(i, source.GetIntAt(i));
        break;
      case PT_FLOAT:
        target.SetFloatAt(i, source.GetFloatAt(i));
        break;
      case PT_BOOL:
        target.SetFlagAt(i, source.GetFlagAt(i));
        break;
      default:
        target.SetStrAt(i, source.GetStrAt(i));
        break;
    }
  }
}

// Reduces the result to -1, 0 or 1, so that reversing it is a plain negation. Upper case sorts
// before lower case, "B" before "a". Both indices must be within the list, as they are not
// checked.
int StringSortCompare(const std::vector<std::string>& list, std::size_t i, std::size_t j,
                      bool descending) {
  const int c = list[i].compare(list[j]);
  const int sign = (c > 0) - (c < 0);
  return descending ? -sign : sign;
}

}  // namespace orvi
