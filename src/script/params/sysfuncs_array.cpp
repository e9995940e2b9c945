// The built-in functions on arrays and variables: sizing, filling, copying and splicing arrays,
// converting them to and from texts, searching and sorting them, and asking about or managing
// variables, the variable stack and the call levels.
//
// An array argument is the argument's value object: for a bound reference the whole value of
// the variable it is bound to. Elements are 0-based and row-major; the value operations raise
// their own index and dimension errors, which end the expression. Every change to an argument
// goes through TSysCall::Writable, so a literal destination is never changed in the page.

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/jstrm.h"
#include "core/numlists.h"
#include "script/interp/callman.h"
#include "script/params/sysfunc_families.h"
#include "script/params/sysfuncs.h"
#include "script/params/sysvars.h"

namespace orvi {
namespace {

// The ids of this family.
enum : std::uint8_t {
  fnGetArraySize = 4,
  fnSetArray = 21,
  fnFillMem = 22,
  fnCopyMem = 23,
  fnArrayToString = 28,
  fnStringToArray = 29,
  fnIndexOfStr = 30,
  fnSortStr = 31,
  fnVarExists = 50,
  fnAddArray = 66,
  fnInsertArray = 67,
  fnDeleteArray = 68,
  fnCopyArray = 70,
  fnAssignTemp = 84,
  fnGetVarType = 130,
  fnPushVar = 155,
  fnPopVar = 156,
  fnDeleteStack = 157,
  fnUniqueArray = 164,
  fnTrimArray = 165,
};

const char kLineBreak[] = "\r\n";

void SetInt(TSysCall& c, std::int64_t n) {
  c.Target.Value->SetInt(static_cast<std::int32_t>(n));
}

void SetFlag(TSysCall& c, bool b) {
  c.Target.Value->SetFlag(b);
}

bool FlagOr(const TSysCall& c, std::size_t i, bool otherwise) {
  return i < c.Args.size() ? c.Args[i]->GetFlag() : otherwise;
}

// Element `si` of `source` stored into element `di` of `dest`, converted through dest's kind; a
// dest of no element kind (an unbound reference) takes nothing.
void CopyElement(TCustomParam& dest, std::int64_t di, const TCustomParam& source, std::int64_t si) {
  const auto d = static_cast<std::int32_t>(di);
  const auto s = static_cast<std::int32_t>(si);
  switch (dest.GetKind()) {
    case PT_INT:
      dest.SetIntAt(d, source.GetIntAt(s));
      break;
    case PT_FLOAT:
      dest.SetFloatAt(d, source.GetFloatAt(s));
      break;
    case PT_BOOL:
      dest.SetFlagAt(d, source.GetFlagAt(s));
      break;
    case PT_STR:
      dest.SetStrAt(d, source.GetStrAt(s));
      break;
    default:
      break;
  }
}

// The splicing functions work on one dimension only: a plain value counts as one.
bool IsOneDimension(const TCustomParam& v) {
  return v.GetDimCount() <= 1;
}

// GetArraySize (var[, d]): d = 0 is the last dimension, the one that varies fastest.
std::int64_t ArraySize(const TSysCall& c) {
  const TCustomParam& v = *c.Args[0];
  if (c.Args.size() < 2) return v.GetCount();
  const std::int64_t position = std::int64_t{v.GetDimCount()} - 1 - c.Args[1]->GetInt();
  if (position < 0 || position >= v.GetDimCount()) return 1;
  return v.GetDimSize(static_cast<std::int32_t>(position));
}

void FillMem(TSysCall& c) {
  TCustomParam& v = c.Writable(0);
  const TCustomParam& value = *c.Args[1];
  switch (v.GetKind()) {
    case PT_INT:
      v.FillInt(value.GetInt());
      break;
    case PT_FLOAT:
      v.FillFloat(value.GetFloat());
      break;
    case PT_BOOL:
      v.FillFlag(value.GetFlag());
      break;
    default:
      v.FillStr(value.GetStr());
      break;
  }
}

// CopyArray (dest, source): dest takes the source's dimensions, then its elements.
void CopyArray(TSysCall& c) {
  TCustomParam& dest = c.Writable(0);
  const TCustomParam& source = *c.Args[1];
  std::vector<std::int32_t> sizes;
  for (std::int32_t d = 0; d < source.GetDimCount(); ++d) sizes.push_back(source.GetDimSize(d));
  // A source without dimensions at all (a reference bound to nothing) counts as a plain value.
  if (sizes.empty()) sizes.push_back(1);
  dest.SetDims(sizes);
  // Held to dest's count too: a system variable's dest keeps its own shape whatever it is given.
  const std::int32_t n = std::min(source.GetCount(), dest.GetCount());
  for (std::int32_t i = 0; i < n; ++i) CopyElement(dest, i, source, i);
}

std::int64_t AddArray(TSysCall& c) {
  TCustomParam& dest = c.Writable(0);
  const TCustomParam& source = *c.Args[1];
  const std::int64_t a = dest.GetCount();
  const std::int64_t b = source.GetCount();
  if (!IsOneDimension(dest) || !IsOneDimension(source)) return a;
  // Both counts are at most kMaxParamElements, so the sum fits; SetDims refuses it when too big.
  dest.SetDims({static_cast<std::int32_t>(a + b)});
  for (std::int64_t i = 0; i < b; ++i) CopyElement(dest, a + i, source, i);
  return a + b;
}

std::int64_t InsertArray(TSysCall& c) {
  TCustomParam& dest = c.Writable(0);
  const TCustomParam& source = *c.Args[2];
  const std::int64_t a = dest.GetCount();
  const std::int64_t b = source.GetCount();
  if (!IsOneDimension(dest) || !IsOneDimension(source)) return a;
  const std::int64_t p = std::clamp<std::int64_t>(c.Args[1]->GetInt(), 0, a);
  const std::int64_t n = a + b;
  dest.SetDims({static_cast<std::int32_t>(n)});
  for (std::int64_t i = n - 1; i >= p + b; --i) CopyElement(dest, i, dest, i - b);
  for (std::int64_t j = 0; j < b; ++j) CopyElement(dest, p + j, source, j);
  return n;
}

[[noreturn]] void RaiseIndex(std::int64_t i) {
  throw EOrviError("[" + std::to_string(i) + "]:配列の添字が不正です");
}

// DeleteArray (var, position, count). A negative count is kept as it is: its moves read or write
// outside the elements, and the value operations raise their index error there.
std::int64_t DeleteArray(TSysCall& c) {
  TCustomParam& v = c.Writable(0);
  const std::int64_t n = v.GetCount();
  // A reference bound to nothing has no elements to move.
  if (!IsOneDimension(v) || n < 1) return n;
  std::int64_t p = c.Args[1]->GetInt();
  if (p < 0) p = 0;
  if (p >= n) p = n - 1;
  std::int64_t count = c.Args[2]->GetInt();
  if (p + count > n) count = n - p;
  for (std::int64_t i = p; i <= n - count - 1; ++i) {
    // The index error an array raises for the first element outside it (the one read comes
    // first), raised here for every value: a system variable ignores the index and would
    // otherwise let a count near -2^31 run two billion moves.
    if (i + count < 0) RaiseIndex(i + count);
    if (i >= n) RaiseIndex(i);
    CopyElement(v, i, v, i + count);
  }
  // Deleting every element raises the dimension error here, after the moves, and leaves them
  // and the old count.
  const std::int64_t rest = n - count;
  v.SetDims({static_cast<std::int32_t>(rest)});
  return rest;
}

// ArrayToString (var[, delimiter]); CR LF between the elements by default.
std::string ArrayToString(const TSysCall& c) {
  const TCustomParam& v = *c.Args[0];
  const std::string delimiter = c.Args.size() > 1 ? c.Args[1]->GetStr() : kLineBreak;
  const std::int32_t n = v.GetCount();
  std::string out;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::string element = v.GetStrAt(i);
    // 16 Mi elements joined by a long delimiter could ask for terabytes: refused before building.
    const std::uint64_t more = element.size() + (i > 0 ? delimiter.size() : 0);
    if (out.size() + more > kMaxFunctionText)
      throw EOrviError(std::string(SysFuncTable[c.Id].Name) + ":文字列が長すぎます");
    if (i > 0) out += delimiter;
    out += element;
  }
  return out;
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '\r' && s[i] != '\n') {
      ++i;
      continue;
    }
    lines.push_back(s.substr(start, i - start));
    i += (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  if (start < s.size()) lines.push_back(s.substr(start));
  return lines;
}

namespace {

// Cuts at every byte of `delimiters` that is not a trail byte, while the rest is not empty.
std::vector<std::string> SplitTokens(std::string s, const std::string& delimiters) {
  std::vector<std::string> parts;
  std::string token;
  while (!s.empty()) {
    JSplitToken(s, delimiters, token);
    parts.push_back(token);
  }
  return parts;
}

void StringToArray(TSysCall& c) {
  const std::string s = c.Args[0]->GetStr();
  const std::string delimiter = c.Args.size() > 2 ? c.Args[2]->GetStr() : kLineBreak;
  const std::vector<std::string> parts =
      delimiter == kLineBreak ? SplitLines(s) : SplitTokens(s, delimiter);
  TCustomParam& v = c.Writable(1);
  if (parts.empty()) return v.SetStr(std::string());
  // More parts than any array may hold raise the dimension error (the count saturates).
  const auto count = static_cast<std::int32_t>(std::min<std::size_t>(parts.size(), INT32_MAX));
  v.SetDims({count});
  for (std::int32_t i = 0; i < count; ++i) v.SetStrAt(i, parts[static_cast<std::size_t>(i)]);
}

// SortStr (var[, descending[, numeric]]): a quicksort either way, so equal elements may change
// places.
void SortStr(TSysCall& c) {
  TCustomParam& v = c.Writable(0);
  const bool descending = FlagOr(c, 1, false);
  const bool numeric = FlagOr(c, 2, false);
  const std::int32_t n = v.GetCount();
  if (numeric) {
    TExtendedList list;
    for (std::int32_t i = 0; i < n; ++i) list.Add(v.GetFloatAt(i));
    list.Sort(descending);
    for (std::int32_t i = 0; i < n; ++i) v.SetFloatAt(i, list.GetValue(i));
    return;
  }
  std::vector<std::string> list;
  list.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) list.push_back(v.GetStrAt(i));
  std::vector<std::size_t> order(list.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
    return StringSortCompare(list, i, j, descending) < 0;
  });
  for (std::int32_t i = 0; i < n; ++i) v.SetStrAt(i, list[order[static_cast<std::size_t>(i)]]);
}

bool AssignTemp(const TSysCall& c) {
  const std::string name = c.Args[0]->GetStr();
  if (name.empty() || !ParamMan || ParamMan->FindVariableItem(name) == nullptr) return false;
  // @Temp standing for itself would forward every operation to itself without end.
  if (NamesTempItself(name)) return false;
  ParamMan->TempName = name;
  return true;
}

// DeleteStack (level): the call level `level` goes with its frame and its variables, and every
// level above moves down one.
bool DeleteStack(const TSysCall& c) {
  TCallMan* calls = SystemCallMan();
  const std::int32_t level = c.Args[0]->GetInt();
  if (calls == nullptr || !ParamMan || level < 0 || level >= calls->Stack.Count()) return false;
  ParamMan->DeleteLevel(level);
  // The removal also sets the table's current level to the new frame count, so the running
  // page's own variables, lowered below, are still found.
  calls->Stack.Delete(level);
  ParamMan->LowerLevelsAbove(level);
  return true;
}

}  // namespace

void RegisterArrayFunctions() {
  const auto reg = [](std::uint8_t id, TSysFuncBody body) {
    TSysFuncMan::Register(id, std::move(body));
  };

  // ---- Shape and content. The executor has checked the references these need.
  reg(fnGetArraySize, [](TSysCall& c) { SetInt(c, ArraySize(c)); });
  reg(fnSetArray, [](TSysCall& c) {
    std::vector<std::int32_t> sizes;
    for (std::size_t i = 1; i < c.Args.size(); ++i) sizes.push_back(c.Args[i]->GetInt());
    c.Writable(0).SetDims(sizes);
  });
  reg(fnFillMem, FillMem);
  reg(fnCopyMem, [](TSysCall& c) {
    // The source's whole variable value, not the element its reference reads.
    c.Writable(0).CopyValues(c.Args[1]->AsReference()->Bound()->VariableValue());
  });
  reg(fnCopyArray, [](TSysCall& c) {
    CopyArray(c);
    SetFlag(c, true);
  });
  reg(fnAddArray, [](TSysCall& c) { SetInt(c, AddArray(c)); });
  reg(fnInsertArray, [](TSysCall& c) { SetInt(c, InsertArray(c)); });
  reg(fnDeleteArray, [](TSysCall& c) { SetInt(c, DeleteArray(c)); });
  reg(fnUniqueArray, [](TSysCall& c) {
    TCustomParam& v = c.Writable(0);
    if (v.GetDimCount() == 1) v.Unique();
    SetInt(c, v.GetCount());
  });
  reg(fnTrimArray, [](TSysCall& c) {
    TCustomParam& v = c.Writable(0);
    if (v.GetDimCount() == 1) v.RemoveValue(c.Args.size() > 1 ? c.Args[1] : nullptr);
    SetInt(c, v.GetCount());
  });

  // ---- Text conversion, search and sort.
  reg(fnArrayToString, [](TSysCall& c) { c.Target.Value->SetStr(ArrayToString(c)); });
  reg(fnStringToArray, StringToArray);
  reg(fnIndexOfStr, [](TSysCall& c) {
    SetInt(c, c.Args[0]->IndexOfStr(c.Args[1]->GetStr(), FlagOr(c, 2, true), FlagOr(c, 3, false)));
  });
  reg(fnSortStr, SortStr);

  // ---- Variables.
  reg(fnVarExists, [](TSysCall& c) {
    SetFlag(c, ParamMan && ParamMan->FindVariableItem(c.Args[0]->GetStr()) != nullptr);
  });
  // A reference gives its variable's kind, 0 while it is bound to none.
  reg(fnGetVarType, [](TSysCall& c) { SetInt(c, c.Args[0]->GetKind()); });
  reg(fnAssignTemp, [](TSysCall& c) { SetFlag(c, AssignTemp(c)); });
  reg(fnPushVar, [](TSysCall& c) {
    std::vector<std::string> names;
    for (const TCustomParam* arg : c.Args) names.push_back(arg->GetStr());
    if (ParamMan) ParamMan->PushVars(names);
    SetFlag(c, true);
  });
  reg(fnPopVar, [](TSysCall& c) {
    if (ParamMan) ParamMan->PopVars();
    SetFlag(c, true);
  });
  reg(fnDeleteStack, [](TSysCall& c) { SetFlag(c, DeleteStack(c)); });
}

}  // namespace orvi
