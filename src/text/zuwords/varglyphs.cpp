// The variable glyphs' expansion into characters and line breaks, its removal, and the values a
// page remembers for the history.

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/jstrm.h"
#include "core/streams.h"
#include "script/params/compiler.h"
#include "script/params/parser.h"
#include "script/params/values.h"
#include "text/zuwords/glyphs.h"
#include "text/zuwords/zuword.h"

namespace orvi {

namespace {

constexpr char kLineBreakByte = '\x01';
constexpr std::uint16_t kCR = 13;
constexpr std::uint16_t kFirstShown = 32;

// The string form of the parser's result after a run, or nothing without one.
std::optional<std::string> RunForValue(TOrviParser& parser) {
  parser.Execute();
  if (!parser.Result) return std::nullopt;
  return parser.Result->GetStr();
}

// The expression compiled and run now, as a statement built at run time is.
std::optional<std::string> EvaluateText(const std::string& expression) {
  const std::string text = JTrim(expression);
  if (text.empty()) return std::nullopt;
  TBuildOrviParser compiler;
  compiler.Compile(text);
  TMemoryStream stream;
  compiler.SaveToStream(stream);
  stream.SetPosition(0);
  TOrviParser parser;
  parser.LoadFromStream(stream);
  return RunForValue(parser);
}

// The variable that made a glyph by its expansion, or null.
const TWdOpeVar* ExpandedByOf(const TWdGlyph* g) {
  if (const auto* ch = dynamic_cast<const TWdVarChar*>(g)) return ch->ExpandedBy;
  if (const auto* ret = dynamic_cast<const TWdVarReturn*>(g)) return ret->ExpandedBy;
  return nullptr;
}

}  // namespace

bool FindVarValue(const std::vector<std::string>& lines, std::string_view name,
                  std::string* value) {
  // A line is named by what comes before its "=": the name may hold "=" itself (an expression
  // with a comparison), so the line is matched on the whole name and the byte after it.
  for (const std::string& line : lines) {
    if (line.size() <= name.size() || line[name.size()] != '=') continue;
    if (!AnsiSameText(std::string_view(line).substr(0, name.size()), name)) continue;
    if (value != nullptr) *value = line.substr(name.size() + 1);
    return true;
  }
  return false;
}

void TWdOpeHistChar::ExpandVar(bool history) {
  if (history) TWdOpeVar::ExpandVar(history);
}

void TWdOpeVar::ExpandVar(bool /*history*/) {
  std::optional<std::string> value;
  try {
    std::string remembered;
    if (Expression.empty()) {
      if (Compiled) value = RunForValue(*Compiled);
    } else if (FindVarValue(Document->VarValues, Expression, &remembered)) {
      // 0x01 is never a trail byte, so each one is a line break of its own.
      for (char& c : remembered) {
        if (c == kLineBreakByte) c = static_cast<char>(kCR);
      }
      value = std::move(remembered);
    } else {
      value = EvaluateText(Expression);
    }
  } catch (const std::exception&) {
    // A message shows nothing for an expression that does not compile or fails when run.
    return;
  }
  if (!value || value->empty()) return;
  const std::int32_t at = Document->IndexOf(this);
  if (at < 0) return;

  // The glyphs are made first and inserted in one go: a value is script data of any length, and
  // one insertion a character would move the document's tail once for each.
  const std::string& s = *value;
  std::vector<std::unique_ptr<TWdGlyph>> made;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t length = CharByteLength(s, i);
    const auto lead = static_cast<unsigned char>(s[i]);
    // A lead byte that ends the value has no trail byte: it is no character.
    if (length == 1 && IsLeadByte(lead)) break;
    const std::uint16_t code =
        length == 2 ? static_cast<std::uint16_t>(lead << 8 | static_cast<unsigned char>(s[i + 1]))
                    : lead;
    i += length;
    if (code == kCR) {
      auto ret = std::make_unique<TWdVarReturn>(*Document);
      ret->ExpandedBy = this;
      made.push_back(std::move(ret));
    } else if (code >= kFirstShown) {
      auto ch = std::make_unique<TWdVarChar>(*Document);
      ch->Code = code;
      ch->ExpandedBy = this;
      ch->SetSize(Style->Size);
      ch->SetColor(Style->Color);
      ch->SetBorderColor(Style->BorderColor);
      ch->SetShadowColor(Style->ShadowColor);
      ch->SetFace(Style->Face);
      ch->SetFlags(Style->Flags);
      ch->SetNoBreak(Style->NoBreak);
      ch->SetRuby(Style->Ruby);
      ch->SetLink(Link);
      ch->SetWait(Wait);
      ch->SetBorder(Style->BorderWidth);
      ch->SetShadow(Style->ShadowOffset);
      made.push_back(std::move(ch));
    }
  }
  Expanded.reserve(Expanded.size() + made.size());
  for (const auto& g : made) Expanded.push_back(g.get());
  auto& glyphs = Document->Glyphs;
  glyphs.insert(glyphs.begin() + at + 1, std::make_move_iterator(made.begin()),
                std::make_move_iterator(made.end()));
}

std::vector<TWdGlyph*> TWdOpeVar::ExpandedInDocument() const {
  // The record holds addresses only: a glyph freed by other means may have left its address to
  // a new glyph, which the mark tells apart (and a glyph recorded twice is taken once).
  std::unordered_set<const TWdGlyph*> listed;
  listed.reserve(Document->Glyphs.size());
  for (const auto& g : Document->Glyphs) {
    if (ExpandedByOf(g.get()) == this) listed.insert(g.get());
  }
  std::vector<TWdGlyph*> still;
  for (TWdGlyph* g : Expanded) {
    if (listed.erase(g) != 0) still.push_back(g);
  }
  return still;
}

void TWdOpeVar::CollapseVar() {
  // Only glyphs the document still lists are touched: one that was deleted by other means is
  // gone already and must not be freed again.
  const std::vector<TWdGlyph*> still = ExpandedInDocument();
  Expanded.clear();
  if (still.empty()) return;
  const std::unordered_set<const TWdGlyph*> doomed(still.begin(), still.end());
  // Out of the list first, freed after, so that no destructor runs while the list is reshuffled.
  std::vector<std::unique_ptr<TWdGlyph>> removed;
  removed.reserve(still.size());
  auto& glyphs = Document->Glyphs;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (doomed.count(glyphs[i].get()) != 0) {
      removed.push_back(std::move(glyphs[i]));
    } else {
      if (kept != i) glyphs[kept] = std::move(glyphs[i]);
      ++kept;
    }
  }
  glyphs.resize(kept);
}

void TWdOpeVar::CollectVarValues(std::vector<std::string>& list) {
  if (FindVarValue(list, Expression) || !FindVarValue(Document->VarValues, Expression)) return;
  std::string line = Expression + "=";
  for (const TWdGlyph* g : ExpandedInDocument()) {
    if (dynamic_cast<const TWdVarChar*>(g) != nullptr) {
      line += g->GetText();
    } else {
      line += kLineBreakByte;
    }
  }
  list.push_back(std::move(line));
}

void TZuWord::ExpandVars(std::int32_t first, std::int32_t last, bool history) {
  if (last < 0 || last >= GetCount()) last = GetCount() - 1;
  for (std::int32_t i = last; i >= first && i >= 0; --i) {
    if (TWdGlyph* g = GetGlyph(i)) g->ExpandVar(history);
  }
}

void TZuWord::CollapseVars(std::int32_t first, std::int32_t last) {
  if (last < 0 || last >= GetCount()) last = GetCount() - 1;
  for (std::int32_t i = last; i >= first && i >= 0; --i) {
    // Checked again: a recorded glyph that a caller moved before its variable leaves with it.
    if (TWdGlyph* g = GetGlyph(i)) g->CollapseVar();
  }
}

}  // namespace orvi
