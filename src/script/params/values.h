#pragma once

// Script values. Every value is an array of one element kind; a plain value is an array of one
// element without dimensions. Elements are stored row-major (the last index varies fastest).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/streams.h"

namespace orvi {

// Value kinds, as compiled expressions, variable saves, pages and the result-type tables store
// them.
constexpr std::uint8_t PT_NONE = 0;   // a reference to an element of a named variable
constexpr std::uint8_t PT_INT = 1;    // int32
constexpr std::uint8_t PT_FLOAT = 2;  // 80-bit float
constexpr std::uint8_t PT_BOOL = 3;   // flag byte
constexpr std::uint8_t PT_STR = 4;    // Shift-JIS text

// The most elements an array may have: more can only come from a script's mistake or damaged
// data, and would take the memory of the whole machine.
constexpr std::int64_t kMaxParamElements = std::int64_t{16} * 1024 * 1024;

class TCustomParam;
class TParamVar;
class TParamSystem;

// A named variable, as a reference value sees it.
class TParamVariable {
 public:
  virtual ~TParamVariable() = default;
  virtual const std::string& VariableName() const = 0;
  virtual TCustomParam& VariableValue() = 0;

  // How many references are bound to the variable now; the table keeps a deleted variable alive
  // until none is.
  int BindCount = 0;
};

// Finds variables by name: the variable table implements it.
class TParamLookup {
 public:
  virtual ~TParamLookup() = default;
  virtual TParamVariable* FindVariable(std::string_view name) = 0;
};

// The lookup that references bind through (the variable table sets itself here).
TParamLookup*& ParamLookup();

class TCustomParam {
 public:
  virtual ~TCustomParam() = default;

  virtual std::int32_t GetCount() const { return 1; }
  virtual void SetCount(std::int32_t) {}
  virtual std::uint8_t GetKind() const { return PT_INT; }
  virtual bool GetFlag() const { return false; }
  virtual long double GetFloat() const { return 0; }
  virtual std::int32_t GetInt() const { return 0; }
  virtual std::string GetStr() const { return std::string(); }
  virtual void SetFlag(bool) {}
  virtual void SetFloat(long double) {}
  virtual void SetInt(std::int32_t) {}
  virtual void SetStr(const std::string&) {}
  virtual std::int32_t GetIntAt(std::int32_t) const { return 0; }
  virtual void SetIntAt(std::int32_t, std::int32_t) {}
  virtual long double GetFloatAt(std::int32_t) const { return 0; }
  virtual void SetFloatAt(std::int32_t, long double) {}
  virtual bool GetFlagAt(std::int32_t) const { return false; }
  virtual void SetFlagAt(std::int32_t, bool) {}
  virtual std::string GetStrAt(std::int32_t) const { return std::string(); }
  virtual void SetStrAt(std::int32_t, const std::string&) {}
  // 1 for a plain value.
  virtual std::int32_t GetDimCount() const;
  // 1 for a dimension outside the list.
  virtual std::int32_t GetDimSize(std::int32_t d) const;
  // The dimension list and every element of `v`, which must be of the same class.
  virtual void AssignFrom(const TCustomParam& v);
  // Every size must be at least 1 and the product at most kMaxParamElements, else raises
  // "配列の要素数[%s]が不正です" and changes nothing.
  virtual void SetDims(const std::vector<std::int32_t>& sizes);
  virtual void FillInt(std::int32_t) {}
  virtual void FillFloat(long double) {}
  virtual void FillFlag(bool) {}
  virtual void FillStr(const std::string&) {}
  // Count, dimensions and elements of `v`; raises "CopyMem:変数の型があいません" for another
  // class.
  virtual void CopyValues(const TCustomParam& v);
  virtual void SaveToStream(TStream& stream) const;
  virtual void LoadFromStream(TStream& stream);
  // Empties a non-empty dimension list and cuts the elements to element 0.
  virtual void ClearDims();
  virtual void Unique() {}
  // Gives a plain value of one element the state of a new value of its class (no dimensions, the
  // kind's zero) and returns true, so that its storage can serve again; false, changing nothing,
  // for any other value (references, system values, arrays of more elements).
  virtual bool Renew() { return false; }
  // Removes every element equal to `v` (null: the kind's zero) converted to the array's kind.
  virtual void RemoveValue(const TCustomParam* v) { (void)v; }
  virtual std::int32_t IndexOfStr(const std::string& text, bool caseSensitive, bool partial) const;
  // This value as a reference (TParamVar), or null: the evaluator asks it of every operand.
  virtual TParamVar* AsReference() { return nullptr; }
  virtual const TParamVar* AsReference() const { return nullptr; }
  // This value as a system variable's (TParamSystem), or null.
  virtual const TParamSystem* AsSystem() const { return nullptr; }

  const std::vector<std::int32_t>& Dims() const { return m_dims; }

 protected:
  void SaveDims(TStream& stream) const;
  void LoadDims(TStream& stream);
  // Raises "[%d]:配列の添字が不正です" unless 0 <= i < count.
  static void CheckIndex(std::int32_t i, std::int32_t count);

  std::vector<std::int32_t> m_dims;
};

// The element classes share one template; each adds its conversions.
template <class T, std::uint8_t Kind>
class TParamArray : public TCustomParam {
 public:
  TParamArray() : m_items(1) {}

  std::int32_t GetCount() const override { return static_cast<std::int32_t>(m_items.size()); }
  void SetCount(std::int32_t n) override;
  std::uint8_t GetKind() const override { return Kind; }
  void AssignFrom(const TCustomParam& v) override;
  void CopyValues(const TCustomParam& v) override;
  void ClearDims() override;
  void Unique() override;
  bool Renew() override;
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;

  std::vector<T>& Items() { return m_items; }
  const std::vector<T>& Items() const { return m_items; }

 protected:
  const T& At(std::int32_t i) const {
    CheckIndex(i, GetCount());
    return m_items[static_cast<std::size_t>(i)];
  }
  T& At(std::int32_t i) {
    CheckIndex(i, GetCount());
    return m_items[static_cast<std::size_t>(i)];
  }
  // Element 0 for a scalar write, after the dimension list is cleared.
  T& Scalar() {
    ClearDims();
    return At(0);
  }
  void RemoveEqual(const T& v);

  std::vector<T> m_items;
};

class TParamInt final : public TParamArray<std::int32_t, PT_INT> {
 public:
  bool GetFlag() const override { return At(0) != 0; }
  long double GetFloat() const override { return At(0); }
  std::int32_t GetInt() const override { return At(0); }
  std::string GetStr() const override { return std::to_string(At(0)); }
  void SetFlag(bool b) override { Scalar() = b ? 1 : 0; }
  void SetFloat(long double x) override;
  void SetInt(std::int32_t n) override { Scalar() = n; }
  void SetStr(const std::string& s) override;
  std::int32_t GetIntAt(std::int32_t i) const override { return At(i); }
  void SetIntAt(std::int32_t i, std::int32_t n) override { At(i) = n; }
  long double GetFloatAt(std::int32_t i) const override { return At(i); }
  void SetFloatAt(std::int32_t i, long double x) override;
  bool GetFlagAt(std::int32_t i) const override { return At(i) != 0; }
  void SetFlagAt(std::int32_t i, bool b) override { At(i) = b ? 1 : 0; }
  std::string GetStrAt(std::int32_t i) const override { return std::to_string(At(i)); }
  void SetStrAt(std::int32_t i, const std::string& s) override;
  void FillInt(std::int32_t n) override;
  void RemoveValue(const TCustomParam* v) override { RemoveEqual(v ? v->GetInt() : 0); }
};

class TParamFloat final : public TParamArray<long double, PT_FLOAT> {
 public:
  bool GetFlag() const override { return At(0) != 0; }
  long double GetFloat() const override { return At(0); }
  std::int32_t GetInt() const override;
  std::string GetStr() const override;
  void SetFlag(bool b) override { Scalar() = b ? 1 : 0; }
  void SetFloat(long double x) override { Scalar() = x; }
  void SetInt(std::int32_t n) override { Scalar() = n; }
  void SetStr(const std::string& s) override;
  std::int32_t GetIntAt(std::int32_t i) const override;
  void SetIntAt(std::int32_t i, std::int32_t n) override { At(i) = n; }
  long double GetFloatAt(std::int32_t i) const override { return At(i); }
  void SetFloatAt(std::int32_t i, long double x) override { At(i) = x; }
  bool GetFlagAt(std::int32_t i) const override { return At(i) != 0; }
  void SetFlagAt(std::int32_t i, bool b) override { At(i) = b ? 1 : 0; }
  std::string GetStrAt(std::int32_t i) const override;
  void SetStrAt(std::int32_t i, const std::string& s) override;
  void FillFloat(long double x) override;
  void RemoveValue(const TCustomParam* v) override { RemoveEqual(v ? v->GetFloat() : 0); }
};

class TParamFlag final : public TParamArray<std::uint8_t, PT_BOOL> {
 public:
  bool GetFlag() const override { return At(0) != 0; }
  long double GetFloat() const override { return At(0) != 0 ? 1 : 0; }
  std::int32_t GetInt() const override { return At(0) != 0 ? 1 : 0; }
  std::string GetStr() const override { return At(0) != 0 ? "TRUE" : "FALSE"; }
  void SetFlag(bool b) override { Scalar() = b ? 1 : 0; }
  void SetFloat(long double x) override { Scalar() = x != 0 ? 1 : 0; }
  void SetInt(std::int32_t n) override { Scalar() = n != 0 ? 1 : 0; }
  void SetStr(const std::string& s) override { Scalar() = s == "TRUE" ? 1 : 0; }
  std::int32_t GetIntAt(std::int32_t i) const override { return At(i) != 0 ? 1 : 0; }
  void SetIntAt(std::int32_t i, std::int32_t n) override { At(i) = n != 0 ? 1 : 0; }
  long double GetFloatAt(std::int32_t i) const override { return At(i) != 0 ? 1 : 0; }
  void SetFloatAt(std::int32_t i, long double x) override { At(i) = x != 0 ? 1 : 0; }
  bool GetFlagAt(std::int32_t i) const override { return At(i) != 0; }
  void SetFlagAt(std::int32_t i, bool b) override { At(i) = b ? 1 : 0; }
  std::string GetStrAt(std::int32_t i) const override { return At(i) != 0 ? "TRUE" : "FALSE"; }
  void SetStrAt(std::int32_t i, const std::string& s) override { At(i) = s == "TRUE" ? 1 : 0; }
  void FillFlag(bool b) override;
  void RemoveValue(const TCustomParam* v) override;
};

class TParamStr final : public TParamArray<std::string, PT_STR> {
 public:
  // "TRUE" and "FALSE", else whether the text reads as a non-zero integer.
  bool GetFlag() const override;
  long double GetFloat() const override;
  std::int32_t GetInt() const override;
  std::string GetStr() const override { return At(0); }
  void SetFlag(bool b) override { Scalar() = b ? "TRUE" : "FALSE"; }
  void SetFloat(long double x) override;
  void SetInt(std::int32_t n) override { Scalar() = std::to_string(n); }
  void SetStr(const std::string& s) override { Scalar() = s; }
  std::int32_t GetIntAt(std::int32_t i) const override;
  void SetIntAt(std::int32_t i, std::int32_t n) override { At(i) = std::to_string(n); }
  long double GetFloatAt(std::int32_t i) const override;
  void SetFloatAt(std::int32_t i, long double x) override;
  // Stricter than GetFlag: only "TRUE" is true.
  bool GetFlagAt(std::int32_t i) const override { return At(i) == "TRUE"; }
  void SetFlagAt(std::int32_t i, bool b) override { At(i) = b ? "TRUE" : "FALSE"; }
  std::string GetStrAt(std::int32_t i) const override { return At(i); }
  void SetStrAt(std::int32_t i, const std::string& s) override { At(i) = s; }
  void FillStr(const std::string& s) override;
  void RemoveValue(const TCustomParam* v) override { RemoveEqual(v ? v->GetStr() : std::string()); }
};

// A reference to an element of a named variable. Bound just before an operation uses it and
// unbound right after; while unbound, getters give zeros and everything else does nothing.
class TParamVar : public TCustomParam {
 public:
  TParamVar() = default;
  TParamVar(const TParamVar&) = delete;
  TParamVar& operator=(const TParamVar&) = delete;
  ~TParamVar() override { Bind(nullptr); }
  TParamVar* AsReference() override { return this; }
  const TParamVar* AsReference() const override { return this; }

  std::int32_t GetCount() const override;
  void SetCount(std::int32_t n) override;
  std::uint8_t GetKind() const override;
  bool GetFlag() const override;
  long double GetFloat() const override;
  std::int32_t GetInt() const override;
  std::string GetStr() const override;
  void SetFlag(bool b) override;
  void SetFloat(long double x) override;
  void SetInt(std::int32_t n) override;
  void SetStr(const std::string& s) override;
  std::int32_t GetIntAt(std::int32_t i) const override;
  void SetIntAt(std::int32_t i, std::int32_t n) override;
  long double GetFloatAt(std::int32_t i) const override;
  void SetFloatAt(std::int32_t i, long double x) override;
  bool GetFlagAt(std::int32_t i) const override;
  void SetFlagAt(std::int32_t i, bool b) override;
  std::string GetStrAt(std::int32_t i) const override;
  void SetStrAt(std::int32_t i, const std::string& s) override;
  std::int32_t GetDimCount() const override;
  std::int32_t GetDimSize(std::int32_t d) const override;
  void AssignFrom(const TCustomParam& v) override;
  void SetDims(const std::vector<std::int32_t>& sizes) override;
  void FillInt(std::int32_t n) override;
  void FillFloat(long double x) override;
  void FillFlag(bool b) override;
  void FillStr(const std::string& s) override;
  void CopyValues(const TCustomParam& v) override;
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void ClearDims() override;
  void Unique() override;
  void RemoveValue(const TCustomParam* v) override;
  std::int32_t IndexOfStr(const std::string& text, bool caseSensitive, bool partial) const override;

  // Binds by VariableName through the lookup; a name the table lacks raises `"%s"
  // 変数がありません`.
  void BindReference();
  void Bind(TParamVariable* variable) {
    if (m_bound != nullptr) --m_bound->BindCount;
    m_bound = variable;
    if (m_bound != nullptr) ++m_bound->BindCount;
  }
  void Unbind() { Bind(nullptr); }
  TParamVariable* Bound() const { return m_bound; }

  std::string VariableName;
  std::uint8_t Reserved = 0;
  std::int32_t ElementIndex = 0;

 private:
  TCustomParam* Target() const { return m_bound ? &m_bound->VariableValue() : nullptr; }
  TParamVariable* m_bound = nullptr;
};

// A system variable's value: computed from the running game, not stored. Its stream form is the
// dimension part alone, so a saved or pushed system variable keeps its current value.
// Its operations live with the system variables (sysvars.cpp). @Result and @Temp forward every
// operation to their target; without one, getters give the kind's zero and setters do nothing.
class TParamSystem : public TCustomParam {
 public:
  explicit TParamSystem(int id) : Id(id) {}
  const TParamSystem* AsSystem() const override { return this; }

  std::int32_t GetCount() const override;
  void SetCount(std::int32_t n) override;
  std::uint8_t GetKind() const override;
  bool GetFlag() const override;
  long double GetFloat() const override;
  std::int32_t GetInt() const override;
  std::string GetStr() const override;
  void SetFlag(bool b) override;
  void SetFloat(long double x) override;
  void SetInt(std::int32_t n) override;
  void SetStr(const std::string& s) override;
  std::int32_t GetIntAt(std::int32_t i) const override;
  void SetIntAt(std::int32_t i, std::int32_t n) override;
  long double GetFloatAt(std::int32_t i) const override;
  void SetFloatAt(std::int32_t i, long double x) override;
  bool GetFlagAt(std::int32_t i) const override;
  void SetFlagAt(std::int32_t i, bool b) override;
  std::string GetStrAt(std::int32_t i) const override;
  void SetStrAt(std::int32_t i, const std::string& s) override;
  std::int32_t GetDimCount() const override;
  std::int32_t GetDimSize(std::int32_t d) const override;
  void AssignFrom(const TCustomParam& v) override;
  void SetDims(const std::vector<std::int32_t>& sizes) override;
  void FillInt(std::int32_t n) override;
  void FillFloat(long double x) override;
  void FillFlag(bool b) override;
  void FillStr(const std::string& s) override;
  void CopyValues(const TCustomParam& v) override;
  void ClearDims() override;
  void Unique() override {}
  void RemoveValue(const TCustomParam*) override {}

  const int Id;

 private:
  // The value @Result or @Temp forwards to, or null (also for every other id).
  TCustomParam* Target() const;
  bool Forwards() const;
};

// An empty value for a kind byte (bit 7 ignored); null for any other kind.
std::unique_ptr<TCustomParam> MakeParamOfKind(std::uint8_t kind);

// The target takes the source's shape and each element converted to the target's kind. A source
// of no dimensions at all (an unbound reference reports none) leaves the target unchanged.
void AssignConverted(TCustomParam& target, const TCustomParam& source);

// Entries i and j compared case-sensitively (by bytes; the original used the system's collation,
// which cannot be had here); the sign is reversed when `descending`.
int StringSortCompare(const std::vector<std::string>& list, std::size_t i, std::size_t j,
                      bool descending);

}  // namespace orvi
