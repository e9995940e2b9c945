// GameSave and GameLoad: each records its request in the running project, which carries it out
// after the scene tick of the same frame. Without a project the request goes nowhere.

#include "script/pages/command_classes.h"
#include "script/pages/command_fields.h"
#include "script/project/project.h"

namespace orvi {

namespace {

// GameSave: slot, resume page, resume index, caption.
constexpr std::size_t kSaveSlot = 0;
constexpr std::size_t kSavePage = 1;
constexpr std::size_t kSaveIndex = 2;
constexpr std::size_t kSaveCaption = 3;

std::int32_t IntOf(TOrviParser* expression) {
  if (expression == nullptr) return 0;
  expression->Execute();
  return expression->Result ? expression->Result->GetInt() : 0;
}

std::string TextOf(TOrviParser* expression) {
  if (expression == nullptr) return std::string();
  expression->Execute();
  return expression->Result ? expression->Result->GetStr() : std::string();
}

}  // namespace

void TComGameSave::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  const std::int32_t slot = IntOf(ExpressionAt(*this, kSaveSlot));
  const std::string caption = TextOf(ExpressionAt(*this, kSaveCaption));
  if (Project == nullptr) return;
  Project->SaveSlot = slot;
  Project->SavePage = TextAt(*this, kSavePage);
  Project->SaveIndex = IntAt(*this, kSaveIndex);
  Project->SaveCaption = caption;
}

void TComGameLoad::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  const std::int32_t slot = IntOf(ExpressionAt(*this, 0));
  if (Project != nullptr) Project->LoadSlot = slot;
}

}  // namespace orvi
