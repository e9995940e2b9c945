#pragma once

// The executor of the built-in functions. The bodies belong to their families; a function whose
// body this build does not have yet raises "<name>:この関数は使えません" rather than giving a
// silent 0.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "script/params/sysfunc_table.h"
#include "script/params/vartable.h"

namespace orvi {

// One call: the variable that takes the result and the arguments in source order (literals are
// plain values, variables are references bound for the call).
struct TSysCall {
  TSysCall(TParamCollectionItem& target, std::uint8_t id, const std::vector<TCustomParam*>& args)
      : Target(target), Id(id), Args(args) {}

  // Argument i as a variable for the function to change (Delete's text, an out-parameter): a
  // reference changes the variable (or element) it is bound to; a literal lives in the compiled
  // page, so it gets a scratch copy that dies with the call and the page keeps what it was
  // compiled to. Bodies write into arguments only through this. i < Args.size().
  TCustomParam& Writable(std::size_t i);

  TParamCollectionItem& Target;
  std::uint8_t Id;
  const std::vector<TCustomParam*>& Args;

 private:
  std::vector<std::unique_ptr<TCustomParam>> m_scratch;
};

using TSysFuncBody = std::function<void(TSysCall&)>;

class TSysFuncMan {
 public:
  // Carries out function `id`; an id above 168 does nothing. The first argument of
  // GetArraySize, SetArray and FillMem (and both of CopyMem) must be a bound variable reference.
  void Execute(TParamCollectionItem& target, std::uint8_t id,
               const std::vector<TCustomParam*>& args);
  // Gives a function its body, in place of the one it had (the family units register theirs; a
  // test may put a stand-in there and give the old one back afterwards).
  static void Register(std::uint8_t id, TSysFuncBody body);
  static bool HasBody(std::uint8_t id);
  // The body function `id` has now (empty when none, or for an id above 168).
  static TSysFuncBody Body(std::uint8_t id);
};

extern std::unique_ptr<TSysFuncMan> SysFuncMan;

}  // namespace orvi
