/*
 * Keeps the host's callbacks in one function-local static, built on the first call, and has both
 * wrappers test a callback before calling it, since calling an empty std::function throws
 * std::bad_function_call.
 */
#include "script/project/project_host.h"

namespace orvi {

TProjectHost& ProjectHost() {
  static TProjectHost host;
  return host;
}

TMessageResult ShowProjectMessage(const std::string& text, const std::string& caption,
                                  TMessageIcon icon, TMessageButtons buttons) {
  if (!ProjectHost().MessageBox) return TMessageResult::NotShown;
  return ProjectHost().MessageBox({text, caption, icon, buttons});
}

std::optional<std::string> ChooseProjectFile(const platform::TChooserRequest& request) {
  if (!ProjectHost().Choose) return std::nullopt;
  return ProjectHost().Choose(request);
}

}  // namespace orvi
