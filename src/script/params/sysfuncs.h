#pragma once

// The executor of the built-in functions. The bodies belong to their families; a function whose
// body this build does not have yet raises "<name>:この関数は使えません" rather than giving a
// silent 0.

#include <cstdint>
#include <functional>
#include <vector>

#include "script/params/sysfunc_table.h"
#include "script/params/vartable.h"

namespace orvi {

// One call: the variable that takes the result and the arguments in source order (literals are
// plain values, variables are references bound for the call).
struct TSysCall {
  TParamCollectionItem& Target;
  std::uint8_t Id;
  const std::vector<TCustomParam*>& Args;
};

using TSysFuncBody = std::function<void(TSysCall&)>;

class TSysFuncMan {
 public:
  // Carries out function `id`; an id above 168 does nothing. The first argument of
  // GetArraySize, SetArray and FillMem (and both of CopyMem) must be a bound variable reference.
  void Execute(TParamCollectionItem& target, std::uint8_t id,
               const std::vector<TCustomParam*>& args);
  // Gives a function its body (the family units register theirs).
  static void Register(std::uint8_t id, TSysFuncBody body);
  static bool HasBody(std::uint8_t id);
};

extern std::unique_ptr<TSysFuncMan> SysFuncMan;

}  // namespace orvi
