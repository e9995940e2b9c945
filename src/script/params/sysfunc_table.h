#pragma once

// The table of the built-in functions: name (case matters), argument counts and result kind, by
// function id 0..168.

#include <cstdint>
#include <string_view>

#include "script/params/values.h"

namespace orvi {

constexpr int kSysFuncCount = 169;

// The families the functions belong to.
enum TSysFuncFamily : std::uint8_t {
  sfString,
  sfNumber,
  sfArray,
  sfScene,
  sfFile,
  sfSystem,
  sfTable
};

struct TSysFuncInfo {
  const char* Name;
  std::int32_t MinArgs;
  std::int32_t MaxArgs;  // -1: no upper limit
  std::uint8_t ResultType;
  TSysFuncFamily Family;
};

extern const TSysFuncInfo SysFuncTable[kSysFuncCount];

// The id of the function of exactly that name (case-sensitive); false when there is none.
bool FindSysFuncName(std::string_view name, std::uint8_t& id);

// The rule the expression compiler applies to a call of `name` with `arguments` arguments: the
// function's id; raises `"%s" 関数名がありません` for an unknown name and the name followed by
// " 引数の数が不正です" for a count outside the function's range.
std::uint8_t CheckSysFuncCall(std::string_view name, std::int32_t arguments);

}  // namespace orvi
