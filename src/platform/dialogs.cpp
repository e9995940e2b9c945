#include "platform/dialogs.h"

#include <utility>

namespace orvi::platform {

TBoxResult CloseAnswer(std::uint32_t buttons) {
  if (buttons & kBoxCancel) return TBoxResult::Cancel;
  static constexpr std::pair<std::uint32_t, TBoxResult> kOrder[] = {
      {kBoxOk, TBoxResult::Ok},       {kBoxYes, TBoxResult::Yes},
      {kBoxNo, TBoxResult::No},       {kBoxAbort, TBoxResult::Abort},
      {kBoxRetry, TBoxResult::Retry}, {kBoxIgnore, TBoxResult::Ignore},
  };
  for (const auto& [bit, result] : kOrder) {
    if (buttons & bit) return result;
  }
  return TBoxResult::Ok;
}

TBoxResult TScriptedDialogs::Show(const TMessageBox& box) {
  Shown.push_back(box);
  return m_next < Answers.size() ? Answers[m_next++] : TBoxResult::NotShown;
}

}  // namespace orvi::platform
