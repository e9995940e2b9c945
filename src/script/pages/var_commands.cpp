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
  if (name.empty()) throw EOrviError("変数名がありません");
  TOrviParser* initial = ExpressionAt(*this, 2);
  if (initial) initial->Execute();
  if (!ParamMan) return;
  ParamMan->Declare(name, static_cast<std::uint8_t>(IntAt(*this, 1)),
                    static_cast<std::uint8_t>(IntAt(*this, 3)),
                    initial ? initial->Result.get() : nullptr);
}

void TComVarDel::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  const std::string& name = TextAt(*this, 0);
  // The table never frees a system variable.
  if (!name.empty() && ParamMan) ParamMan->DeleteVariable(name);
}

}  // namespace orvi
