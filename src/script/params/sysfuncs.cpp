#include "script/params/sysfuncs.h"

#include <array>

#include "core/errors.h"
#include "script/params/sysfunc_families.h"

namespace orvi {

std::unique_ptr<TSysFuncMan> SysFuncMan;

namespace {

// Every family's bodies, one entry per family unit.
void (*const kFamilies[])() = {
    RegisterTextFunctions,  RegisterNumberFunctions, RegisterTableFunctions, RegisterSceneFunctions,
    RegisterArrayFunctions, RegisterSystemFunctions, RegisterFileFunctions,
};

// The bodies by id, the families' registered on first use. A plain flag, not a function-local
// static's initialiser, guards the families, since they register through Register, which comes
// back here.
std::array<TSysFuncBody, kSysFuncCount>& Bodies() {
  static std::array<TSysFuncBody, kSysFuncCount> bodies;
  static bool registered = false;
  if (!registered) {
    registered = true;
    for (void (*family)() : kFamilies) family();
  }
  return bodies;
}

// Whether an argument is a reference bound to a variable (the functions that change their
// argument's variable need one).
bool IsBoundReference(const TCustomParam* arg) {
  const auto* ref = dynamic_cast<const TParamVar*>(arg);
  return ref != nullptr && ref->Bound() != nullptr;
}

}  // namespace

TCustomParam& TSysCall::Writable(std::size_t i) {
  TCustomParam* arg = Args.at(i);
  if (arg->AsReference() != nullptr) return *arg;
  auto copy = MakeParamOfKind(arg->GetKind());
  copy->AssignFrom(*arg);
  m_scratch.push_back(std::move(copy));
  return *m_scratch.back();
}

void TSysFuncMan::Register(std::uint8_t id, TSysFuncBody body) {
  if (id < kSysFuncCount) Bodies()[id] = std::move(body);
}

bool TSysFuncMan::HasBody(std::uint8_t id) {
  return id < kSysFuncCount && Bodies()[id] != nullptr;
}

TSysFuncBody TSysFuncMan::Body(std::uint8_t id) {
  return id < kSysFuncCount ? Bodies()[id] : TSysFuncBody();
}

void TSysFuncMan::Execute(TParamCollectionItem& target, std::uint8_t id,
                          const std::vector<TCustomParam*>& args) {
  if (id >= kSysFuncCount) return;
  const TSysFuncInfo& info = SysFuncTable[id];
  const char* name = info.Name;
  // The compiler holds every call to the table's argument counts, but a page's stored call can
  // hold any count: the bodies read their arguments by position, so a stored count outside the
  // range raises the compiler's own error here rather than reading past the arguments.
  const auto count = static_cast<std::int64_t>(args.size());
  if (count < info.MinArgs || (info.MaxArgs >= 0 && count > info.MaxArgs))
    throw EOrviError(std::string(name) + " 引数の数が不正です");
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
  TSysCall call(target, id, args);
  body(call);
}

}  // namespace orvi
