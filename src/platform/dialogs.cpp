#include "platform/dialogs.h"

#include <utility>

#include "platform/charset.h"

namespace orvi::platform {
namespace {

bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The text cut into characters: one byte, or a lead byte and its trail.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n =
        IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// Splits at a one-byte separator, never at a trail byte that has its value ("|" is 0x7C, which
// a double-byte character may end in).
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts(1);
  for (std::string_view c : Characters(text)) {
    if (c.size() == 1 && c[0] == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameCharacter(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() == 1) return FoldAscii(a[0]) == FoldAscii(b[0]);
  return a == b;
}

}  // namespace

std::vector<TFileFilter> ParseFileFilter(std::string_view text) {
  const std::vector<std::string> parts = Split(text, '|');
  std::vector<TFileFilter> filters;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    TFileFilter filter;
    for (std::string& pattern : Split(parts[i + 1], ';')) {
      if (!pattern.empty()) filter.Patterns.push_back(std::move(pattern));
    }
    if (filter.Patterns.empty()) continue;
    filter.Name = parts[i].empty() ? parts[i + 1] : parts[i];
    filters.push_back(std::move(filter));
  }
  return filters;
}

bool FilterPatternMatches(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  const std::vector<std::string_view> p = Characters(pattern);
  const std::vector<std::string_view> n = Characters(name);
  // Greedy matching with one point to come back to: the last "*" and where its run ends now.
  std::size_t pi = 0, ni = 0, star = p.size(), resume = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == "*") {
      star = pi++;
      resume = ni;
    } else if (pi < p.size() && (p[pi] == "?" || SameCharacter(p[pi], n[ni]))) {
      ++pi;
      ++ni;
    } else if (star != p.size()) {
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == "*") ++pi;
  return pi == p.size();
}

std::optional<std::string> ChosenPathText(std::string_view hostPath) {
  if (hostPath.empty()) return std::nullopt;
  std::optional<std::string> text = Utf8ToCp932Exact(hostPath);
  if (!text) return std::nullopt;
  // "/" is below every trail byte, so each one found is a separator.
  for (char& c : *text) {
    if (c == '/') c = '\\';
  }
  return text;
}

TBoxResult CloseAnswer(std::uint32_t buttons) {
  if (buttons & kBoxCancel) return TBoxResult::Cancel;
  // A question dismissed is not a yes: closing "exit?" or "overwrite?" must not do it.
  if (buttons & kBoxNo) return TBoxResult::No;
  static constexpr std::pair<std::uint32_t, TBoxResult> kOrder[] = {
      {kBoxOk, TBoxResult::Ok},           {kBoxYes, TBoxResult::Yes},
      {kBoxNo, TBoxResult::No},           {kBoxAbort, TBoxResult::Abort},
      {kBoxRetry, TBoxResult::Retry},     {kBoxIgnore, TBoxResult::Ignore},
      {kBoxNoToAll, TBoxResult::NoToAll}, {kBoxYesToAll, TBoxResult::YesToAll},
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

std::optional<std::string> TScriptedDialogs::Choose(const TChooserRequest& request) {
  Chosen.push_back(request);
  return m_nextChoice < ChooserAnswers.size() ? ChooserAnswers[m_nextChoice++] : std::nullopt;
}

}  // namespace orvi::platform
