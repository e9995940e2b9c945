#include "script/params/sysfuncs.h"

#include <array>

#include "core/errors.h"

namespace orvi {

std::unique_ptr<TSysFuncMan> SysFuncMan;

namespace {

std::array<TSysFuncBody, kSysFuncCount>& Bodies() {
  static std::array<TSysFuncBody, kSysFuncCount> bodies;
  return bodies;
}

// Whether an argument is a reference bound to a variable (the functions that change their
// argument's variable need one).
bool IsBoundReference(const TCustomParam* arg) {
  const auto* ref = dynamic_cast<const TParamVar*>(arg);
  return ref != nullptr && ref->Bound() != nullptr;
}

}  // namespace

void TSysFuncMan::Register(std::uint8_t id, TSysFuncBody body) {
  if (id < kSysFuncCount) Bodies()[id] = std::move(body);
}

bool TSysFuncMan::HasBody(std::uint8_t id) {
  return id < kSysFuncCount && Bodies()[id] != nullptr;
}

void TSysFuncMan::Execute(TParamCollectionItem& target, std::uint8_t id,
                          const std::vector<TCustomParam*>& args) {
  if (id >= kSysFuncCount) return;
  const char* name = SysFuncTable[id].Name;
  struct TCheck {
    std::uint8_t Id;
    std::size_t Arguments;  // how many leading arguments must be bound references
  };
  static constexpr TCheck kChecks[] = {
      {4, 1}, {21, 1}, {22, 1}, {23, 2}};  // GetArraySize SetArray FillMem CopyMem
  for (const TCheck& c : kChecks) {
    if (c.Id != id) continue;
    for (std::size_t i = 0; i < c.Arguments; ++i) {
      if (i >= args.size() || !IsBoundReference(args[i]))
        throw EOrviError(std::string(name) + ":変数が見つかりません");
    }
  }
  const TSysFuncBody& body = Bodies()[id];
  if (!body) throw EOrviError(std::string(name) + ":この関数は使えません");
  TSysCall call{target, id, args};
  body(call);
}

}  // namespace orvi
