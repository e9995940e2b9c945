/*
 * Stores script tables as raw byte records laid out by a field list, and converts each value
 * between its stored type and the type a caller asks for. A record is its fields' bytes one after
 * another without padding, so the blocks and the list's sizes must agree; adding a field therefore
 * widens the records before the list grows. Typed reads and writes find their bytes through
 * FieldBytes and then go by the field's type. Filter compares through the typed reads, while Sort
 * loads the key bytes directly. TDBTable reads a stream into locals and checks it before replacing
 * its own contents.
 */
#include "script/dbs/dbtables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/errors.h"
#include "core/jstrm.h"
#include "core/records.h"
#include "core/tabstrings.h"
#include "core/textutil.h"
#include "script/dbs/dbstream.h"
#include "script/params/valuetext.h"

namespace orvi {

namespace {

// The bytes a field of that type takes for a declared text size.
std::int32_t FieldSizeOf(std::uint8_t type, std::int32_t size) {
  // A text field has one byte more than its declared size, for the terminator: size 20 takes 21
  // bytes. The other types ignore the size.
  switch (type) {
    case ftInt:
      return 4;
    case ftFloat:
      return 10;
    case ftBool:
      return 1;
    default:
      return size + 1;
  }
}

// Tests a stored size in bytes, not a declared one, so text may have 1 (a declared size of 0) up
// to the cap plus 1. The other types need their exact size, since their loads read a fixed number
// of bytes.
bool FieldSizeFits(std::uint8_t type, std::int32_t size) {
  if (type == ftStr) return size >= 1 && size <= kMaxDBTextSize + 1;
  return size == FieldSizeOf(type, 0);
}

// Reads the low byte first and one byte at a time, because a field may start at an odd offset, for
// instance after a bool. The bytes 2C 01 00 00 give 300.
std::int32_t LoadInt32(const std::uint8_t* p) {
  const std::uint32_t v =
      static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return static_cast<std::int32_t>(v);
}

void StoreInt32(std::uint8_t* p, std::int32_t value) {
  // Shifting the unsigned form keeps the bit pattern of negative values: -1 is stored as four FF
  // bytes and loads back as -1.
  const auto v = static_cast<std::uint32_t>(value);
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// The text of a text field: the bytes before the terminator, never past the field's end (a
// damaged stream may carry a field without one).
std::string LoadText(const std::uint8_t* p, std::int32_t size) {
  const auto* end =
      static_cast<const std::uint8_t*>(std::memchr(p, 0, static_cast<std::size_t>(size)));
  const std::size_t n = end ? static_cast<std::size_t>(end - p) : static_cast<std::size_t>(size);
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Cut byte-wise to the declared size (a double-byte character may be split), zero-filled to the
// field's end.
void StoreText(std::uint8_t* p, std::int32_t size, std::string_view text) {
  // One byte is held back for the terminator: "HELLO" in a field of 5 bytes is stored as "HELL"
  // and a zero. The size must be at least 1.
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(p, text.data(), n);
  // The fill also wipes what is left of a longer earlier text, so a field's bytes depend only on
  // its present value.
  std::memset(p + n, 0, static_cast<std::size_t>(size) - n);
}

// Rounded to nearest, ties to even; NaN and values beyond the integer range take the one
// float-to-integer conversion of the script values instead of an undefined cast.
std::int32_t RoundToInt(long double x) {
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  return FloatToInt(std::nearbyintl(x));
}

void StoreFloat(std::uint8_t* p, long double x) {
  ExtendedToBytes(x, p);
}

long double LoadFloat(const std::uint8_t* p) {
  return ExtendedFromBytes(p);
}

}  // namespace

// ---- TDBFieldList

void TDBFieldList::Recalc() {
  // Summed in 64 bits; AddField and LoadFromStream have already refused a total that would not fit
  // the 32-bit result.
  std::int64_t sum = 0;
  for (const auto& f : m_items) sum += f->Size;
  m_recordSize = static_cast<std::int32_t>(sum);
}

// Returns the new field's index, or -1 with list and records unchanged for a name already present,
// a bad type or size, or a record that would grow too large.
int TDBFieldList::AddField(const std::string& name, std::int32_t type, std::int32_t size) {
  if (IndexOf(name) >= 0) return -1;
  if (type < ftInt || type > ftStr) return -1;
  const auto t = static_cast<std::uint8_t>(type);
  // Refused like a bad type: a negative size would make a field of no bytes or fewer, and a
  // huge one would be carried by every record.
  if (t == ftStr && (size < 0 || size > kMaxDBTextSize)) return -1;
  const std::int32_t bytes = FieldSizeOf(t, size);
  if (std::int64_t{m_recordSize} + bytes > std::numeric_limits<std::int32_t>::max()) return -1;
  // The records must be widened while RecordSize still gives the old size, since AddFieldSpace
  // copies that many bytes. A list with no table has no records to widen.
  if (Table) Table->AddFieldSpace(t, bytes);
  auto field = std::make_unique<TDBField>();
  field->Size = bytes;
  field->Name = name;
  field->Type = t;
  m_items.push_back(std::move(field));
  Recalc();
  return Count() - 1;
}

// The first match wins, which matters for a list loaded from a stream, where names may repeat.
int TDBFieldList::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (ScriptSameText(m_items[static_cast<std::size_t>(i)]->Name, name)) return i;
  return -1;
}

// Adds up the sizes before field i: after an int and a bool the third field starts at 4 + 1 = 5.
// An index past the end gives the whole record size.
std::int32_t TDBFieldList::FieldOffset(int i) const {
  std::int32_t offset = 0;
  for (int k = 0; k < i && k < Count(); ++k) offset += m_items[static_cast<std::size_t>(k)]->Size;
  return offset;
}

void TDBFieldList::CopyFrom(const TDBFieldList& other) {
  // Copying a list onto itself would clear the source before it is read.
  if (&other == this) return;
  Clear();
  // Size counts the terminator while AddField takes the declared size, so a text field of 21 bytes
  // is passed on as 20.
  for (const auto& f : other.m_items)
    AddField(f->Name, f->Type, f->Type == ftStr ? f->Size - 1 : f->Size);
}

bool TDBFieldList::SameAs(const TDBFieldList& other) const {
  if (Count() != other.Count()) return false;
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    const TDBField& a = *m_items[i];
    const TDBField& b = *other.m_items[i];
    // Names must match byte for byte here, not through ScriptSameText as in IndexOf.
    if (a.Name != b.Name || a.Type != b.Type || a.Size != b.Size) return false;
  }
  return true;
}

// Leaves the table's records alone; a table that has any must drop them too, as TDBTable::Clear
// does, or their bytes no longer fit the list.
void TDBFieldList::Clear() {
  m_items.clear();
  m_recordSize = 0;
}

// The Table links are not exchanged, so each list still reports to its own table afterwards.
void TDBFieldList::Swap(TDBFieldList& other) {
  m_items.swap(other.m_items);
  std::swap(m_recordSize, other.m_recordSize);
}

void TDBFieldList::SaveToStream(TStream& stream) const {
  StreamWriteInt(stream, Count());
  for (const auto& f : m_items) {
    StreamWriteInt(stream, f->Size);
    StreamWriteStr(stream, f->Name);
    WriteStreamByte(stream, f->Type);
  }
}

void TDBFieldList::LoadFromStream(TStream& stream) {
  // Each field takes at least its size, its name's count and its type byte.
  const std::int32_t count = dbstream::ReadCount(stream, 9);
  // Fields are gathered in a local list, so damaged data raises before the present fields are
  // touched.
  std::vector<std::unique_ptr<TDBField>> items;
  std::int64_t recordSize = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    auto field = std::make_unique<TDBField>();
    field->Size = dbstream::ReadInt(stream);
    field->Name = dbstream::ReadStr(stream);
    field->Type = dbstream::ReadByte(stream);
    if (field->Type < ftInt || field->Type > ftStr || !FieldSizeFits(field->Type, field->Size))
      dbstream::Damaged();
    recordSize += field->Size;
    // Checked after every field, so the running total never goes far past the 32-bit limit and
    // Recalc can narrow it.
    if (recordSize > std::numeric_limits<std::int32_t>::max()) dbstream::Damaged();
    items.push_back(std::move(field));
  }
  // No record is resized here, unlike in AddField; records of an older layout must not be used
  // with the new list.
  m_items = std::move(items);
  Recalc();
}

// ---- TDBCustomTable

bool TDBCustomTable::GetIntByName(std::string_view field, std::int32_t& value) const {
  // The ByName methods act on the current record. A missing record or an unknown field arrives as
  // -1, which the indexed methods of TDBTable refuse with false.
  return GetInt(GetRecNo(), Fields.IndexOf(field), value);
}
bool TDBCustomTable::SetIntByName(std::string_view field, std::int32_t value) {
  return SetInt(GetRecNo(), Fields.IndexOf(field), value);
}
bool TDBCustomTable::GetFloatByName(std::string_view field, long double& value) const {
  return GetFloat(GetRecNo(), Fields.IndexOf(field), value);
}
bool TDBCustomTable::SetFloatByName(std::string_view field, long double value) {
  return SetFloat(GetRecNo(), Fields.IndexOf(field), value);
}
bool TDBCustomTable::GetBoolByName(std::string_view field, bool& value) const {
  return GetBool(GetRecNo(), Fields.IndexOf(field), value);
}
bool TDBCustomTable::SetBoolByName(std::string_view field, bool value) {
  return SetBool(GetRecNo(), Fields.IndexOf(field), value);
}
bool TDBCustomTable::GetStrByName(std::string_view field, std::string& value) const {
  return GetStr(GetRecNo(), Fields.IndexOf(field), value);
}
bool TDBCustomTable::SetStrByName(std::string_view field, const std::string& value) {
  return SetStr(GetRecNo(), Fields.IndexOf(field), value);
}

// The base class stores no values: its typed accessors return false and leave the output as it
// was, until a table class overrides them.
bool TDBCustomTable::GetInt(std::int32_t, int, std::int32_t&) const {
  return false;
}
bool TDBCustomTable::SetInt(std::int32_t, int, std::int32_t) {
  return false;
}
bool TDBCustomTable::GetFloat(std::int32_t, int, long double&) const {
  return false;
}
bool TDBCustomTable::SetFloat(std::int32_t, int, long double) {
  return false;
}
bool TDBCustomTable::GetBool(std::int32_t, int, bool&) const {
  return false;
}
bool TDBCustomTable::SetBool(std::int32_t, int, bool) {
  return false;
}
bool TDBCustomTable::GetStr(std::int32_t, int, std::string&) const {
  return false;
}
bool TDBCustomTable::SetStr(std::int32_t, int, const std::string&) {
  return false;
}

void TDBCustomTable::Filter(std::vector<std::int32_t>&, const TCustomParam*, const TCustomParam*,
                            bool, bool) const {}

void TDBCustomTable::SaveToStream(TStream& stream) const {
  StreamWriteStr(stream, Name);
  WriteStreamByte(stream, Scope);
  // These three parts head every table's record, and TDBTable writes its records behind them; its
  // loader reads them in this order.
  Fields.SaveToStream(stream);
}

void TDBCustomTable::LoadFromStream(TStream& stream, std::int32_t) {
  std::string name = dbstream::ReadStr(stream);
  const std::uint8_t scope = dbstream::ReadScope(stream);
  Fields.LoadFromStream(stream);
  // Name and scope are taken over only after the fields have loaded, so a raise before that leaves
  // them as they were.
  Name = std::move(name);
  Scope = scope;
}

// ---- TDBTable: records and navigation

std::uint8_t* TDBTable::CurrentRecord() {
  // Null when no record is current. The block stays in place when records are appended but is
  // replaced when a field is added or removed.
  return m_recNo < 0 ? nullptr : m_records[static_cast<std::size_t>(m_recNo)].get();
}

// The index is not checked, so callers test it against RecordCount first.
std::uint8_t* TDBTable::RecordAt(std::int32_t i) {
  return m_records[static_cast<std::size_t>(i)].get();
}

// Moves every record to a larger block with the new field's bytes at the end. They are zero, so
// existing records read 0, false or empty text in the new field.
void TDBTable::AddFieldSpace(std::uint8_t, std::int32_t size) {
  const auto oldSize = static_cast<std::size_t>(Fields.RecordSize());
  const std::size_t newSize = oldSize + static_cast<std::size_t>(size);
  for (auto& record : m_records) {
    auto grown = std::make_unique<std::uint8_t[]>(newSize);  // zero-filled
    std::memcpy(grown.get(), record.get(), oldSize);
    record = std::move(grown);
  }
}

// Cuts one field's bytes out of every record and closes the gap. The list must still contain the
// field, as offset and sizes come from it. With sizes 4, 1 and 10, removing field 1 copies 4
// bytes, skips 1 and copies 10.
void TDBTable::RemoveFieldSpace(int field) {
  if (field < 0 || field >= Fields.Count()) return;
  const auto offset = static_cast<std::size_t>(Fields.FieldOffset(field));
  const auto cut = static_cast<std::size_t>(Fields.Items(field).Size);
  const auto oldSize = static_cast<std::size_t>(Fields.RecordSize());
  for (auto& record : m_records) {
    auto shrunk = std::make_unique<std::uint8_t[]>(oldSize - cut);
    std::memcpy(shrunk.get(), record.get(), offset);
    std::memcpy(shrunk.get() + offset, record.get() + offset + cut, oldSize - offset - cut);
    record = std::move(shrunk);
  }
}

// The new record is all zero bytes and becomes the current one. At the record cap nothing is added
// and the current record stays.
bool TDBTable::Append() {
  if (RecordCount() >= kMaxDBRecordCount) return false;
  m_records.push_back(
      std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(Fields.RecordSize())));
  m_recNo = RecordCount() - 1;
  return true;
}

bool TDBTable::DeleteCurrent() {
  if (m_recNo < 0) return false;
  m_records.erase(m_records.begin() + m_recNo);
  // The following record moves into the freed index and becomes current. Deleting the last of 3
  // records steps back from 2 to 1, and deleting the only one leaves -1.
  if (m_recNo >= RecordCount()) m_recNo = RecordCount() - 1;
  return false;
}

bool TDBTable::First() {
  return RecordCount() != 0 && SetRecNo(0);
}

// The count test is needed: on an empty table SetRecNo(-1) would succeed by selecting no record.
bool TDBTable::Last() {
  return RecordCount() != 0 && SetRecNo(RecordCount() - 1);
}

bool TDBTable::Next() {
  // With no current record this fails and does not move to the first one.
  if (m_recNo < 0 || m_recNo >= RecordCount() - 1) return false;
  ++m_recNo;
  return true;
}

bool TDBTable::Prior() {
  if (m_recNo <= 0) return false;
  --m_recNo;
  return true;
}

// Any negative number selects no record and succeeds; a number past the end is refused and the
// current record stays.
bool TDBTable::SetRecNo(std::int32_t n) {
  if (n >= RecordCount()) return false;
  m_recNo = n < 0 ? -1 : n;
  return true;
}

// ---- TDBTable: typed access

const std::uint8_t* TDBTable::FieldBytes(std::int32_t rec, int field) const {
  // The range check for all typed access: a null result is what makes the getters and setters
  // return false, so they need no test of their own.
  if (rec < 0 || rec >= RecordCount() || field < 0 || field >= Fields.Count()) return nullptr;
  return m_records[static_cast<std::size_t>(rec)].get() + Fields.FieldOffset(field);
}

// The result tells only whether the cell exists. Text that is no integer still gives true, with
// the value 0.
bool TDBTable::GetInt(std::int32_t rec, int field, std::int32_t& value) const {
  const std::uint8_t* p = FieldBytes(rec, field);
  if (!p) return false;
  const TDBField& f = Fields.Items(field);
  switch (f.Type) {
    case ftInt:
      value = LoadInt32(p);
      break;
    case ftFloat:
      value = RoundToInt(LoadFloat(p));
      break;
    case ftBool:
      value = *p != 0 ? 1 : 0;
      break;
    default:
      value = TextToInt(LoadText(p, f.Size)).value_or(0);
      break;
  }
  return true;
}

bool TDBTable::SetInt(std::int32_t rec, int field, std::int32_t value) {
  // FieldBytes is const for the getters' sake; the record blocks themselves are not const, so
  // writing through the cast is well defined.
  auto* p = const_cast<std::uint8_t*>(FieldBytes(rec, field));
  if (!p) return false;
  const TDBField& f = Fields.Items(field);
  switch (f.Type) {
    case ftInt:
      StoreInt32(p, value);
      break;
    case ftFloat:
      StoreFloat(p, value);
      break;
    case ftBool:
      *p = value != 0 ? 1 : 0;
      break;
    default:
      // Digits are cut like any other text: 12345 in a text field of declared size 3 is stored as
      // "123".
      StoreText(p, f.Size, std::to_string(value));
      break;
  }
  return true;
}

bool TDBTable::GetFloat(std::int32_t rec, int field, long double& value) const {
  const std::uint8_t* p = FieldBytes(rec, field);
  if (!p) return false;
  const TDBField& f = Fields.Items(field);
  switch (f.Type) {
    case ftInt:
      value = LoadInt32(p);
      break;
    case ftFloat:
      value = LoadFloat(p);
      break;
    case ftBool:
      value = *p != 0 ? 1 : 0;
      break;
    default:
      // As in GetInt, text that is no number reads as 0.
      value = TextToFloat(LoadText(p, f.Size)).value_or(0);
      break;
  }
  return true;
}

bool TDBTable::SetFloat(std::int32_t rec, int field, long double value) {
  auto* p = const_cast<std::uint8_t*>(FieldBytes(rec, field));
  if (!p) return false;
  const TDBField& f = Fields.Items(field);
  switch (f.Type) {
    case ftInt:
      // The fraction is lost here, so a later GetFloat on this field gives the rounded number:
      // 2.75 comes back as 3.
      StoreInt32(p, RoundToInt(value));
      break;
    case ftFloat:
      StoreFloat(p, value);
      break;
    case ftBool:
      *p = value != 0 ? 1 : 0;
      break;
    default:
      StoreText(p, f.Size, FloatToText(value));
      break;
  }
  return true;
}

bool TDBTable::GetBool(std::int32_t rec, int field, bool& value) const {
  const std::uint8_t* p = FieldBytes(rec, field);
  if (!p) return false;
  const TDBField& f = Fields.Items(field);
  switch (f.Type) {
    case ftInt:
      value = LoadInt32(p) != 0;
      break;
    case ftFloat:
      value = LoadFloat(p) != 0;
      break;
    case ftBool:
      value = *p != 0;  // a byte other than 0 and 1 (damaged data only) reads as true
      break;
    default:
      // Only this exact spelling is true, the one SetBool writes; "true" and "1" read as false.
      value = LoadText(p, f.Size) == "TRUE";
      break;
  }
  return true;
}

bool TDBTable::SetBool(std::int32_t rec, int field, bool value) {
  auto* p = const_cast<std::uint8_t*>(FieldBytes(rec, field));
  if (!p) return false;
  const TDBField& f = Fields.Items(field);
  switch (f.Type) {
    case ftInt:
      StoreInt32(p, value ? 1 : 0);
      break;
    case ftFloat:
      StoreFloat(p, value ? 1 : 0);
      break;
    case ftBool:
      *p = value ? 1 : 0;
      break;
    default:
      StoreText(p, f.Size, value ? "TRUE" : "FALSE");
      break;
  }
  return true;
}

bool TDBTable::GetStr(std::int32_t rec, int field, std::string& value) const {
  const std::uint8_t* p = FieldBytes(rec, field);
  if (!p) return false;
  const TDBField& f = Fields.Items(field);
  switch (f.Type) {
    case ftInt:
      value = std::to_string(LoadInt32(p));
      break;
    case ftFloat:
      value = FloatToText(LoadFloat(p));
      break;
    case ftBool:
      // The same two words SetBool stores in a text field, so a bool reads alike from either type.
      value = *p != 0 ? "TRUE" : "FALSE";
      break;
    default:
      value = LoadText(p, f.Size);
      break;
  }
  return true;
}

// Parses the text into the field's own type, which is how LoadTsv fills all its columns. Text that
// is no number stores 0 in a numeric field, and anything but "TRUE" stores false in a bool.
bool TDBTable::SetStr(std::int32_t rec, int field, const std::string& value) {
  auto* p = const_cast<std::uint8_t*>(FieldBytes(rec, field));
  if (!p) return false;
  const TDBField& f = Fields.Items(field);
  switch (f.Type) {
    case ftInt:
      StoreInt32(p, TextToInt(value).value_or(0));
      break;
    case ftFloat:
      StoreFloat(p, TextToFloat(value).value_or(0));
      break;
    case ftBool:
      *p = value == "TRUE" ? 1 : 0;
      break;
    default:
      StoreText(p, f.Size, value);
      break;
  }
  return true;
}

// ---- TDBTable: filter and sort

void TDBTable::Filter(std::vector<std::int32_t>& list, const TCustomParam* fieldNames,
                      const TCustomParam* values, bool ignoreCase, bool partial) const {
  // Without keys every record is taken. Indexes are added to the list in ascending order and what
  // it already held stays, so callers pass an empty one.
  if (!fieldNames || !values) {
    for (std::int32_t r = 0; r < RecordCount(); ++r) list.push_back(r);
    return;
  }
  // The shorter array sets the number of keys; with none, every record matches.
  const std::int32_t keyCount = std::min(fieldNames->GetCount(), values->GetCount());
  std::vector<int> keys;
  for (std::int32_t i = 0; i < keyCount; ++i) {
    const int f = Fields.IndexOf(fieldNames->GetStrAt(i));
    // A key of no field stops the whole filter before any record is taken.
    if (f < 0) return;
    keys.push_back(f);
  }
  // The kind of the values array picks the comparison, not the field's type: an int field holding
  // 7 is compared as the text "7" when the values are strings.
  const std::uint8_t kind = values->GetKind();
  for (std::int32_t r = 0; r < RecordCount(); ++r) {
    bool match = true;
    // All keys must match, and the first that fails ends the work on this record.
    for (std::int32_t i = 0; match && i < keyCount; ++i) {
      const int f = keys[static_cast<std::size_t>(i)];
      switch (kind) {
        case PT_INT: {
          std::int32_t v = 0;
          GetInt(r, f, v);
          match = v == values->GetIntAt(i);
          break;
        }
        case PT_FLOAT: {
          long double v = 0;
          GetFloat(r, f, v);
          // Exact equality with no tolerance; a NaN on either side never matches.
          match = v == values->GetFloatAt(i);
          break;
        }
        case PT_BOOL: {
          bool v = false;
          GetBool(r, f, v);
          match = v == values->GetFlagAt(i);
          break;
        }
        case PT_STR: {
          std::string t;
          GetStr(r, f, t);
          // A partial match looks for this value inside the field's text, not the other way round.
          // The partial and ignoreCase flags affect string values only.
          const std::string v = values->GetStrAt(i);
          if (!partial)
            match = ignoreCase ? ScriptSameText(t, v) : t == v;
          else if (ignoreCase)
            match = JPos(ScriptUpperCase(t), ScriptUpperCase(v)) > 0;
          else
            match = JPos(t, v) > 0;  // an empty t never occurs
          break;
        }
        default:
          break;  // a values array of another kind leaves the key unchecked
      }
    }
    if (match) list.push_back(r);
  }
}

namespace {

// Everything a comparison needs to know of a field, worked out once before sorting so that the
// field list is not searched for every pair.
struct TDBSortKey {
  std::size_t Offset;
  std::int32_t Size;
  std::uint8_t Type;
  bool Descending;
};

// The record order of one sort, with its keys: the state lives here, so that sorts of different
// tables never share it.
class TDBSortCompare {
 public:
  explicit TDBSortCompare(std::vector<TDBSortKey> keys) : m_keys(std::move(keys)) {}

  // Equal records give false both ways round, as std::stable_sort requires; they then keep their
  // former order.
  bool operator()(const std::unique_ptr<std::uint8_t[]>& a,
                  const std::unique_ptr<std::uint8_t[]>& b) const {
    return Compare(a.get(), b.get()) < 0;
  }

 private:
  int Compare(const std::uint8_t* a, const std::uint8_t* b) const {
    for (const TDBSortKey& k : m_keys) {
      const std::uint8_t* pa = a + k.Offset;
      const std::uint8_t* pb = b + k.Offset;
      int c = 0;
      switch (k.Type) {
        case ftInt: {
          const std::int32_t x = LoadInt32(pa);
          const std::int32_t y = LoadInt32(pb);
          // Compared rather than subtracted, because the difference of two far-apart values would
          // overflow, as with -2147483648 and 1.
          c = x < y ? -1 : (x > y ? 1 : 0);
          if (k.Descending) c = -c;
          break;
        }
        case ftFloat: {
          const long double x = LoadFloat(pa);
          const long double y = LoadFloat(pb);
          // NaN after every number, in either direction, so that the order stays a strict
          // weak order whatever the keys hold.
          const bool nx = std::isnan(x);
          const bool ny = std::isnan(y);
          if (nx || ny) {
            // Returns the NaN order without applying Descending, so 1, NaN, 2 sorts to 2, 1, NaN
            // when descending.
            c = nx == ny ? 0 : (nx ? 1 : -1);
          } else {
            c = x < y ? -1 : (x > y ? 1 : 0);
            if (k.Descending) c = -c;
          }
          break;
        }
        case ftBool:
          c = *pa < *pb ? -1 : (*pa > *pb ? 1 : 0);
          break;
        default: {
          const std::string x = LoadText(pa, k.Size);
          const std::string y = LoadText(pb, k.Size);
          const int r = x.compare(y);  // bytes as unsigned values
          c = r < 0 ? -1 : (r > 0 ? 1 : 0);
          break;
        }
      }
      // A later key is consulted only when all earlier ones are equal.
      if (c != 0) return c;
    }
    return 0;
  }

  std::vector<TDBSortKey> m_keys;
};

}  // namespace

// Orders the records by the named fields, the first name weighing most, each paired with the flag
// at the same index. Either array being null leaves the table as it is.
void TDBTable::Sort(const TCustomParam* fieldNames, const TCustomParam* descending) {
  if (!fieldNames || !descending) return;
  std::vector<TDBSortKey> keys;
  const std::int32_t n = std::min(fieldNames->GetCount(), descending->GetCount());
  for (std::int32_t i = 0; i < n; ++i) {
    const int f = Fields.IndexOf(fieldNames->GetStrAt(i));
    // An unknown field is passed over and the remaining keys still sort, whereas Filter gives up
    // on one.
    if (f < 0) continue;
    const TDBField& field = Fields.Items(f);
    keys.push_back({static_cast<std::size_t>(Fields.FieldOffset(f)), field.Size, field.Type,
                    descending->GetFlagAt(i)});
  }
  // Without keys every record compares equal: the order stays.
  if (keys.empty()) return;
  // A stable sort is one of the orders allowed, and the same on every run.
  std::stable_sort(m_records.begin(), m_records.end(), TDBSortCompare(std::move(keys)));
}

// ---- TDBTable: table file, clearing, stream

bool TDBTable::LoadTsv(const std::vector<std::string>& lines) {
  // The old contents go before the lines are looked at, so a failed load leaves the table empty.
  Clear();
  if (lines.empty()) return false;
  TTabStrings cells;
  cells.SetLine(lines[0]);
  for (const std::string& cell : cells.Items) {
    // A header cell is a name, a type word and a size parted by spaces. "HP int" makes an integer
    // field and "Title str 40" a text field of declared size 40; any type word other than the
    // three below means text, and a missing size takes the default.
    std::string rest = cell;
    std::string name;
    JSplitToken(rest, " ", name);
    name = JTrim(name);
    // A nameless column fails the whole load. The fields added so far are removed again, and no
    // record exists yet.
    if (name.empty()) {
      Fields.Clear();
      return false;
    }
    std::string typeWord;
    JSplitToken(rest, " ", typeWord);
    typeWord = JTrim(typeWord);
    const std::int32_t size = TextToInt(JTrim(rest)).value_or(kDefaultDBTextSize);
    std::uint8_t type = ftStr;
    if (typeWord == "int")
      type = ftInt;
    else if (typeWord == "float")
      type = ftFloat;
    else if (typeWord == "bool")
      type = ftBool;
    // A duplicate name, or a text size below 0 or above the cap, leaves the cell out.
    Fields.AddField(name, type, size);
  }
  for (std::size_t l = 1; l < lines.size(); ++l) {
    // An empty line makes no record, not a record of empty cells.
    if (lines[l].empty()) continue;
    // The line is unescaped as a whole before it is split into cells, so what the escapes yield
    // takes part in the split.
    cells.SetLine(UnescapeText(lines[l]));
    // Reaching the record cap ends the load with the records read so far, and the result is still
    // true.
    if (!Append()) break;
    // Cells and fields pair up by position. Surplus cells are ignored, and fields without a cell
    // keep the zero bytes of the new record.
    const int n = std::min(cells.Count(), Fields.Count());
    for (int i = 0; i < n; ++i) SetStr(m_recNo, i, cells.Items[static_cast<std::size_t>(i)]);
  }
  return true;
}

void TDBTable::Clear() {
  TDBCustomTable::Clear();
  ClearRecords();
}

void TDBTable::ClearRecords() {
  m_records.clear();
  // Without records no index is valid, and CurrentRecord relies on -1 to return null.
  m_recNo = -1;
}

void TDBTable::SaveToStream(TStream& stream) const {
  TDBCustomTable::SaveToStream(stream);
  StreamWriteInt(stream, RecordCount());
  const std::int32_t size = Fields.RecordSize();
  // Records are written without a length of their own; the reader gets their size from the field
  // list written before them.
  for (const auto& record : m_records) stream.WriteBuffer(record.get(), size);
  StreamWriteInt(stream, m_recNo);
}

void TDBTable::LoadFromStream(TStream& stream, std::int32_t) {
  // Everything is read before anything changes, so that damaged data leaves the table as it was.
  std::string name = dbstream::ReadStr(stream);
  const std::uint8_t scope = dbstream::ReadScope(stream);
  // A separate list, so that loading it does not disturb the layout of the records the table still
  // holds.
  TDBFieldList fields;
  fields.LoadFromStream(stream);
  const std::int32_t size = fields.RecordSize();
  const std::int32_t count = dbstream::ReadInt(stream);
  // The product is formed in 64 bits so it cannot wrap. The cap is needed as well: with no fields
  // the record size is 0, and any count would pass the byte test.
  if (count < 0 || count > kMaxDBRecordCount || std::int64_t{count} * size > BytesLeft(stream))
    dbstream::Damaged();
  std::vector<std::unique_ptr<std::uint8_t[]>> records;
  records.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    auto record = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(size));
    dbstream::ReadBytes(stream, record.get(), size);
    records.push_back(std::move(record));
  }
  const std::int32_t recNo = dbstream::ReadInt(stream);
  // -1 stands for no current record; any other value must name one of the records just read, since
  // CurrentRecord indexes with it unchecked.
  if (recNo < -1 || recNo >= count) dbstream::Damaged();

  Clear();
  Name = std::move(name);
  Scope = scope;
  // Swapping keeps this list's link to its table and does not call AddFieldSpace, as the new
  // records already have the new layout.
  Fields.Swap(fields);
  m_records = std::move(records);
  m_recNo = recNo;
}

}  // namespace orvi
