// The variable commands: a statement, a declaration, a deletion.

#include "core/errors.h"
#include "script/pages/command_classes.h"
#include "script/pages/command_fields.h"
#include "script/params/vartable.h"

namespace orvi {

void TComCalc::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  RunStatement(*this);
}

void TComVarNew::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  const std::string& name = TextAt(*this, 0);
  // Tested before the table, so an empty name raises even without one; pc has already advanced.
  if (name.empty()) throw EOrviError("変数名がありません");
  if (!ParamMan) return;
  TOrviParser* initial = ExpressionAt(*this, 2);
  // The casts keep the low 8 bits, so 257 arrives as 1.
  ParamMan->Declare(name, static_cast<std::uint8_t>(IntAt(*this, 1)),
                    static_cast<std::uint8_t>(IntAt(*this, 3)),
                    [initial]() -> const TCustomParam* {
                      // Runs only if Declare calls back; null means no expression or no result.
                      if (initial == nullptr) return nullptr;
                      initial->Execute();
                      // Borrowed pointer: the parser's Result still owns the value.
                      return initial->Result.get();
                    });
}

void TComVarDel::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  // Unlike in a declaration, an empty name is skipped without an error.
  const std::string& name = TextAt(*this, 0);
  // The table never frees a system variable.
  if (!name.empty() && ParamMan) ParamMan->DeleteVariable(name);
}

}  // namespace orvi
