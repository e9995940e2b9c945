#include "script/params/compiler.h"

#include <algorithm>
#include <unordered_map>

#include "core/errors.h"
#include "core/jstrm.h"
#include "core/records.h"
#include "script/params/parser.h"
#include "script/params/sysfunc_table.h"
#include "script/params/valuetext.h"

namespace orvi {
namespace {

[[noreturn]] void SyntaxError() {
  throw EOrviError("構文エラー");
}

constexpr std::size_t npos = std::string::npos;
constexpr std::string_view kOperatorSigns = "+-*/%|&^=[](),<>";
constexpr std::string_view kOperatorChars = "%&*+-/<=>^|";

bool IsIdentChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsSign(char c) {
  return kOperatorSigns.find(c) != std::string_view::npos;
}

// Every scan below steps over whole characters, so that a trail byte such as the 5B of ゼ or the
// 7C of ポ is never taken for a sign. Each one adds the characters it looks at to `visits`.

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ' && !JIsTrailByte(s, static_cast<int>(e))) --e;
  return s.substr(b, e - b);
}

bool HoldsOperatorSign(const std::string& s, std::uint64_t& visits) {
  for (std::size_t i = 0; i < s.size(); i += CharByteLength(s, i)) {
    ++visits;
    if (CharByteLength(s, i) == 1 && IsSign(s[i])) return true;
  }
  return false;
}

void CheckBalance(const std::string& s, char opening, char closing, std::uint64_t& visits) {
  int level = 0;
  for (std::size_t i = 0; i < s.size(); i += CharByteLength(s, i)) {
    ++visits;
    if (CharByteLength(s, i) != 1) continue;
    if (s[i] == opening) ++level;
    if (s[i] == closing && --level < 0) SyntaxError();
  }
  if (level != 0) SyntaxError();
}

// The literal that begins with the double quote at `open`: its value with the escapes applied,
// and the offset just after its closing quote; false when no quote closes it.
bool ReadStringLiteral(const std::string& s, std::size_t open, std::size_t& after,
                       std::string& value, std::uint64_t& visits) {
  std::string v;
  for (std::size_t j = open + 1; j < s.size();) {
    ++visits;
    const std::size_t n = CharByteLength(s, j);
    if (n == 1 && s[j] == '\\' && j + 1 < s.size() && CharByteLength(s, j + 1) == 1) {
      const char next = s[j + 1];
      if (next == '"' || next == '\\') {
        v += next;
        j += 2;
        continue;
      }
      if (next == 'n') {
        v += "\r\n";
        j += 2;
        continue;
      }
    }
    if (n == 1 && s[j] == '"') {
      after = j + 1;
      value = std::move(v);
      return true;
    }
    v.append(s, j, n);
    j += n;
  }
  return false;
}

// Splits a call's arguments at commas outside square brackets.
std::vector<std::string> SplitArguments(const std::string& s, std::uint64_t& visits) {
  std::vector<std::string> parts;
  int brackets = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); i += CharByteLength(s, i)) {
    ++visits;
    if (CharByteLength(s, i) != 1) continue;
    if (s[i] == '[') ++brackets;
    if (s[i] == ']' && --brackets < 0) SyntaxError();
    if (s[i] == ',' && brackets == 0) {
      parts.push_back(Trim(s.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (brackets != 0) SyntaxError();
  parts.push_back(Trim(s.substr(start)));
  if (!parts.empty() && parts.back().empty()) parts.pop_back();  // f(a,) and f() alike
  return parts;
}

// Splits an indexing's indexes at every comma.
std::vector<std::string> SplitIndexes(const std::string& s, std::uint64_t& visits) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); i += CharByteLength(s, i)) {
    ++visits;
    if (CharByteLength(s, i) == 1 && s[i] == ',') {
      parts.push_back(Trim(s.substr(start, i - start)));
      start = i + 1;
    }
  }
  parts.push_back(Trim(s.substr(start)));
  return parts;
}

std::string StripOuterParens(const std::string& text, std::uint64_t& visits) {
  // Where each "(" is closed, found in one walk: the pair at the ends encloses the whole text
  // exactly when its "(" is closed by the last character.
  std::vector<std::size_t> closedAt(text.size(), npos), open;
  for (std::size_t i = 0; i < text.size(); i += CharByteLength(text, i)) {
    ++visits;
    if (CharByteLength(text, i) != 1) continue;
    if (text[i] == '(') open.push_back(i);
    if (text[i] == ')' && !open.empty()) {
      closedAt[open.back()] = i;
      open.pop_back();
    }
  }
  std::size_t b = 0, e = text.size();  // the text left is [b, e)
  while (e - b >= 2 && text[b] == '(' && text[e - 1] == ')' && closedAt[b] == e - 1) {
    ++b;
    --e;
  }
  return text.substr(b, e - b);
}

// The text of a pass that takes the last match first and replaces it with a temporary (calls,
// indexing, groups). Each replacement begins before every match still to come, so the text
// before the edit point is always the pass's input as it came in, and only the part after it
// changes. That part is kept reversed: putting a name in front of it or taking characters off its
// front costs only what is put or taken, so a whole pass stays linear in its text. Offsets count
// bytes of the text as it now reads.
class TBackwardText {
 public:
  TBackwardText(const std::string& text, std::uint64_t& visits)
      : m_source(text), m_left(text.size()), m_starts(text.size(), 0), m_visits(visits) {
    for (std::size_t i = 0; i < text.size(); i += CharByteLength(text, i)) {
      ++m_visits;
      m_starts[i] = 1;
    }
  }

  std::size_t Size() const { return m_left + m_right.size(); }
  // The untouched part is [0, Untouched()); the edits so far all lie after it.
  std::size_t Untouched() const { return m_left; }
  char At(std::size_t i) const {
    return i < m_left ? m_source[i] : m_right[m_right.size() - 1 - (i - m_left)];
  }
  std::size_t CharLength(std::size_t i) const {
    return IsLeadByte(static_cast<unsigned char>(At(i))) && i + 1 < Size() ? 2 : 1;
  }
  bool IsSingle(std::size_t i) const { return CharLength(i) == 1; }
  // Whether a character starts at offset i of the untouched part.
  bool IsStart(std::size_t i) const { return m_starts[i] != 0; }

  // The character before offset i of the untouched part (i <= Untouched()), or npos.
  std::size_t Before(std::size_t i) const {
    if (i == 0) return npos;
    return m_starts[i - 1] ? i - 1 : i - 2;
  }
  // The last character before offset i that begins with `c`, in the untouched part, or npos.
  std::size_t LastBefore(std::size_t i, char c) const {
    for (std::size_t j = Before(i); j != npos; j = Before(j)) {
      ++m_visits;
      if (At(j) == c) return j;
    }
    return npos;
  }
  // The nearest character before offset i that is not a blank, or npos.
  std::size_t NonBlankBefore(std::size_t i) const {
    std::size_t j = Before(i);
    while (j != npos && At(j) == ' ') {
      ++m_visits;
      j = Before(j);
    }
    return j;
  }
  // The first character at or after offset i that is not a blank, or Size().
  std::size_t NonBlankFrom(std::size_t i) const {
    while (i < Size() && At(i) == ' ') {
      ++m_visits;
      ++i;
    }
    return i;
  }
  // The offset of the character that closes the opening one at `open`, or npos.
  std::size_t Matching(std::size_t open, char opening, char closing) const {
    int level = 0;
    for (std::size_t i = open; i < Size(); i += CharLength(i)) {
      ++m_visits;
      if (!IsSingle(i)) continue;
      if (At(i) == opening) ++level;
      if (At(i) == closing && --level == 0) return i;
    }
    return npos;
  }
  std::string Text(std::size_t from, std::size_t to) const {
    std::string s;
    s.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) s += At(i);
    m_visits += to - from;
    return s;
  }
  std::string Text() const { return Text(0, Size()); }

  // Replaces the characters from `from` (in the untouched part) to `last` (inclusive) with
  // `name`.
  void Replace(std::size_t from, std::size_t last, const std::string& name) {
    if (last < m_left) {
      for (std::size_t i = m_left; i-- > last + 1;) m_right += m_source[i];
      m_visits += m_left - last - 1;
    } else {
      m_right.resize(m_right.size() - (last + 1 - m_left));
    }
    m_left = from;
    m_right.append(name.rbegin(), name.rend());
    m_visits += name.size();
  }

 private:
  const std::string& m_source;
  std::size_t m_left;
  std::string m_right;  // the text after the untouched part, last character first
  std::vector<std::uint8_t> m_starts;
  std::uint64_t& m_visits;
};

struct TOperator {
  const char* Text;
  std::uint8_t Code;
  int Level;
};
// The nine levels, tightest first.
constexpr TOperator kOperators[] = {
    {"*", ocMul, 1},     {"/", ocDiv, 1},       {"%", ocMod, 1},     {"+", ocPlus, 2},
    {"-", ocMinus, 2},   {"<<", ocShiftL, 3},   {">>", ocShiftR, 3}, {"==", ocEqual, 4},
    {">=", ocEBig, 4},   {"<=", ocESmall, 4},   {">", ocBig, 4},     {"<", ocSmall, 4},
    {"<>", ocNEqual, 4}, {"++", ocComboStr, 5}, {"&", ocAnd, 6},     {"^", ocXor, 7},
    {"|", ocOr, 8},      {"=", ocTo, 9},
};
constexpr int kLevels = 9;

const TOperator* OperatorOf(const std::string& token) {
  if (token.empty() || token.size() > 2 || kOperatorChars.find(token[0]) == std::string_view::npos)
    return nullptr;
  for (const TOperator& op : kOperators) {
    if (token == op.Text) return &op;
  }
  return nullptr;
}

bool BeginsWithOneOf(const std::string& token, std::string_view chars) {
  return !token.empty() && chars.find(token[0]) != std::string_view::npos;
}

}  // namespace

std::string StripOuterParens(std::string text) {
  std::uint64_t visits = 0;
  return StripOuterParens(text, visits);
}

std::string TBuildOrviParser::NewTemp() {
  return "____" + std::to_string(Counter++);
}
std::string TBuildOrviParser::NewDimTemp() {
  return "____d_" + std::to_string(Counter++);
}

std::string TBuildOrviParser::ReduceArgument(const std::string& text, int depth) {
  const std::string arg = StripOuterParens(text, Visited);
  if (!HoldsOperatorSign(arg, Visited)) return arg;
  const std::string temp = NewTemp();
  ParseExpression(temp + " = " + arg, depth + 1);
  return temp;
}

// Passes 2 to 4 take the last match first, and a match is replaced by a run that starts before
// every match still to come; so each walks its text once from the end, with the edits behind it.

void TBuildOrviParser::CompileCalls(std::string& text, int depth) {
  TBackwardText t(text, Visited);
  // The call whose "(" is at `open` and whose name begins at `nameStart`.
  const auto compileCall = [&](std::size_t nameStart, std::size_t open) {
    const std::size_t close = t.Matching(open, '(', ')');
    if (close == npos) SyntaxError();
    const std::string name = Trim(t.Text(nameStart, open));
    const std::vector<std::string> args = SplitArguments(t.Text(open + 1, close), Visited);
    const std::string temp = NewTemp();
    TBuildOpeData call{ocFunc, temp, {name}};
    for (const std::string& a : args)
      call.Operands.push_back(a.empty() ? std::string() : ReduceArgument(a, depth));
    Operations.push_back(std::move(call));
    t.Replace(nameStart, close, temp);
    return temp.size();
  };
  for (std::size_t i = t.Untouched(); (i = t.LastBefore(i, '(')) != npos;) {
    const std::size_t before = t.NonBlankBefore(i);
    if (before == npos || !t.IsSingle(before) || !IsIdentChar(t.At(before))) continue;
    std::size_t nameStart = before;
    for (std::size_t j = t.Before(before); j != npos && t.IsSingle(j) && IsIdentChar(t.At(j));
         j = t.Before(j)) {
      ++Visited;
      nameStart = j;
    }
    std::size_t length = compileCall(nameStart, i);
    // The temporary is a name, so a "(" right after it (f(1)(2)) now opens a call; every other
    // "(" after it keeps what it was.
    for (std::size_t next;
         (next = t.NonBlankFrom(nameStart + length)) < t.Size() && t.At(next) == '(';) {
      length = compileCall(nameStart, next);
    }
    i = t.Untouched();
  }
  text = t.Text();
}

void TBuildOrviParser::CompileIndexing(std::string& text, int depth) {
  TBackwardText t(text, Visited);
  for (std::size_t open = t.Untouched(); (open = t.LastBefore(open, '[')) != npos;) {
    const std::size_t close = t.Matching(open, '[', ']');
    if (close == npos) SyntaxError();
    const std::size_t end = t.NonBlankBefore(open);
    if (end == npos || (t.IsSingle(end) && IsSign(t.At(end)))) SyntaxError();
    std::size_t nameStart = end;
    for (std::size_t j = t.Before(end);
         j != npos && !(t.IsSingle(j) && (t.At(j) == ' ' || IsSign(t.At(j)))); j = t.Before(j)) {
      ++Visited;
      nameStart = j;
    }
    const std::string name = t.Text(nameStart, end + t.CharLength(end));
    const std::vector<std::string> indexes = SplitIndexes(t.Text(open + 1, close), Visited);
    if (indexes.size() == 1 && indexes[0].empty()) throw EOrviError("配列の添え字が不正です");
    const std::string temp = NewDimTemp();
    TBuildOpeData dim{ocDimTo, temp, {name}};
    for (const std::string& index : indexes) dim.Operands.push_back(ReduceArgument(index, depth));
    Operations.push_back(std::move(dim));
    t.Replace(nameStart, close, temp);
    open = t.Untouched();
  }
  text = t.Text();
}

void TBuildOrviParser::CompileGroups(std::string& text, int depth) {
  TBackwardText t(text, Visited);
  for (std::size_t open = t.Untouched(); (open = t.LastBefore(open, '(')) != npos;) {
    const std::size_t close = t.Matching(open, '(', ')');
    if (close == npos) SyntaxError();
    const std::string temp = NewTemp();
    ParseExpression(temp + " = " + t.Text(open + 1, close), depth + 1);
    t.Replace(open, close, temp);
    open = t.Untouched();
  }
  text = t.Text();
}

void TBuildOrviParser::ParseExpression(std::string text, int depth) {
  if (depth > kMaxCompileDepth || text.size() > kMaxCompileText) SyntaxError();

  // 1. String literals, first to last: each becomes a temporary. A quote that no other closes
  // is no literal, and neither is any quote after it.
  {
    std::string rest;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); i += CharByteLength(text, i)) {
      ++Visited;
      if (CharByteLength(text, i) != 1 || text[i] != '"') continue;
      std::size_t after = 0;
      std::string value;
      if (!ReadStringLiteral(text, i, after, value, Visited)) break;
      const std::string temp = NewTemp();
      Operations.push_back({ocTo, temp, {"\"" + value + "\""}});
      rest.append(text, copied, i - copied);
      rest += temp;
      copied = after;
      i = after - 1;  // the closing quote is one byte
    }
    if (copied > 0) text = rest + text.substr(copied);
  }
  CheckBalance(text, '(', ')', Visited);

  // 2. Function calls: the last "(" right after an identifier.
  CompileCalls(text, depth);

  // 3. Indexing: the last "[".
  CheckBalance(text, '[', ']', Visited);
  CompileIndexing(text, depth);

  // 4. Groups: the last "(".
  CompileGroups(text, depth);

  // 5. Tokens.
  std::vector<std::string> tokens;
  {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); i += CharByteLength(text, i)) {
      ++Visited;
      if (i < start || CharByteLength(text, i) != 1 ||
          kOperatorChars.find(text[i]) == std::string_view::npos)
        continue;
      const std::string operand = Trim(text.substr(start, i - start));
      if (!operand.empty()) tokens.push_back(operand);
      std::size_t length = 1;
      if (i + 1 < text.size()) {
        const std::string two = text.substr(i, 2);
        if (two == "==" || two == ">=" || two == "<=" || two == "++" || two == "<>" ||
            two == "<<" || two == ">>") {
          length = 2;
        }
      }
      tokens.push_back(text.substr(i, length));
      start = i + length;
    }
    const std::string last = Trim(text.substr(std::min(start, text.size())));
    if (!last.empty()) tokens.push_back(last);
  }

  // 8. An empty text.
  if (tokens.empty()) {
    Operations.push_back({ocTo, "____arg", {Trim(text)}});
    return;
  }

  // 6. Unary signs after an operator, from the second-to-last token down to the second. The
  // tokens from the one looked at onwards are kept reversed in `after`, so a sign and its operand
  // become one token without moving the rest.
  if (tokens.size() >= 3) {
    std::vector<std::string> after;  // last token first
    after.reserve(tokens.size());
    after.push_back(std::move(tokens.back()));
    for (std::size_t k = tokens.size() - 2; k >= 1; --k) {
      ++Visited;
      std::string& t = tokens[k];
      if ((t == "+" || t == "-") && BeginsWithOneOf(tokens[k - 1], "=+-*/%&^|[(,<>")) {
        if (t == "-") {
          const std::string temp = NewTemp();
          Operations.push_back({ocMinus, temp, {"0", after.back()}});
          after.back() = temp;
        }
        continue;  // a "+" sign is dropped
      }
      after.push_back(std::move(t));
    }
    after.push_back(std::move(tokens[0]));
    tokens.assign(std::make_move_iterator(after.rbegin()), std::make_move_iterator(after.rend()));
  }

  // 7. Reduction. Level by level from the tightest, the leftmost operator after a token takes
  // its neighbours; so every level is one walk of the tokens left to right. A sign that leads the
  // whole expression binds last: only then is a leading + or - applied (so -a * b is
  // 0 - (a * b) and -1 >> 28 is 0 - (1 >> 28)).
  bool assigned = false;
  for (int level = 1; level <= kLevels; ++level) {
    std::vector<std::string> reduced;
    reduced.reserve(tokens.size());
    for (std::size_t k = 0; k < tokens.size(); ++k) {
      ++Visited;
      const TOperator* op = reduced.empty() ? nullptr : OperatorOf(tokens[k]);
      if (op == nullptr || op->Level != level) {
        reduced.push_back(std::move(tokens[k]));
        continue;
      }
      if (k + 1 >= tokens.size() || OperatorOf(tokens[k + 1]) != nullptr) SyntaxError();
      if (op->Code == ocTo) {
        Operations.push_back({ocTo, reduced.back(), {tokens[k + 1]}});
        reduced.pop_back();
        assigned = true;
      } else {
        if (BeginsWithOneOf(reduced.back(), "+-*/%|&^=[(<>")) SyntaxError();
        const std::string temp = NewTemp();
        Operations.push_back({op->Code, temp, {reduced.back(), tokens[k + 1]}});
        reduced.back() = temp;
      }
      ++k;
    }
    tokens = std::move(reduced);
  }
  if (tokens.empty()) return;
  if (const TOperator* lead = OperatorOf(tokens[0])) {
    if (tokens.size() < 2 || OperatorOf(tokens[1]) != nullptr) SyntaxError();
    if (lead->Code != ocPlus && lead->Code != ocMinus) SyntaxError();
    const std::string temp = NewTemp();
    Operations.push_back({lead->Code, temp, {"0", tokens[1]}});
    tokens.erase(tokens.begin());
    tokens[0] = temp;
  }
  if (tokens.size() != 1 || assigned) SyntaxError();
  Operations.push_back({ocTo, "____arg", {tokens[0]}});
}

void TBuildOrviParser::Compile(const std::string& text) {
  const std::size_t first = Operations.size();
  ParseExpression(text, 0);
  // Copy elimination: a copy between two plain temporaries is dropped and its target's later
  // uses take its source. Each dropped target is looked up once per later use: `renamed` maps it
  // to its source, which a later copy may rename in turn (a dropped name never comes back, so
  // the chains end).
  const auto plainTemp = [](const std::string& n) {
    return n.compare(0, 4, "____") == 0 && n.compare(0, 6, "____d_") != 0 && n != "____arg";
  };
  std::unordered_map<std::string, std::string> renamed;
  const auto follow = [&](std::string& name) {
    auto it = renamed.find(name);
    if (it == renamed.end()) return;
    std::string to = it->second;
    for (auto next = renamed.find(to); next != renamed.end(); next = renamed.find(to)) {
      ++Visited;
      to = next->second;
    }
    it->second = to;
    name = to;
  };
  std::size_t kept = first;
  for (std::size_t i = first; i < Operations.size(); ++i) {
    ++Visited;
    TBuildOpeData& op = Operations[i];
    if (!renamed.empty()) {
      follow(op.Target);
      for (std::string& o : op.Operands) follow(o);
    }
    if (op.OpeCode == ocTo && op.Operands.size() == 1 && plainTemp(op.Target) &&
        plainTemp(op.Operands[0])) {
      if (op.Target != op.Operands[0]) renamed[op.Target] = op.Operands[0];
      continue;
    }
    if (kept != i) Operations[kept] = std::move(op);
    ++kept;
  }
  Operations.resize(kept);
}

void TBuildOpeData::WriteOp(TStream& stream) const {
  WriteStreamByte(stream, OpeCode);
  WriteStreamString(stream, Target);
  std::size_t first = 0;
  std::uint8_t id = 0;
  if (OpeCode == ocFunc) {
    if (Operands.empty()) throw EOrviError("構文エラー");
    id = CheckSysFuncCall(Operands[0], static_cast<std::int32_t>(Operands.size()) - 1);
    first = 1;
  }
  WriteStreamInt(stream, static_cast<std::int32_t>(Operands.size() - first));
  if (OpeCode == ocFunc) WriteStreamByte(stream, id);
  for (std::size_t i = first; i < Operands.size(); ++i) {
    const std::string& text = Operands[i];
    if (const auto n = TextToInt(text)) {
      WriteStreamByte(stream, PT_INT);
      WriteStreamInt(stream, *n);
    } else if (const auto x = TextToFloat(text)) {
      WriteStreamByte(stream, PT_FLOAT);
      std::uint8_t bytes[10];
      ExtendedToBytes(*x, bytes);
      stream.WriteBuffer(bytes, 10);
    } else if (text == "TRUE" || text == "FALSE") {
      WriteStreamByte(stream, PT_BOOL);
      WriteStreamByte(stream, text == "TRUE" ? 1 : 0);
    } else if (text.size() > 1 && text.front() == '"' && text.back() == '"') {
      WriteStreamByte(stream, PT_STR);
      WriteStreamString(stream, text.substr(1, text.size() - 2));
    } else {
      WriteStreamByte(stream, PT_NONE);
      WriteStreamString(stream, text);
    }
  }
}

void TBuildOrviParser::SaveToStream(TStream& stream) const {
  // The operations are written to memory first, so that a function-table error leaves the
  // target stream untouched.
  TMemoryStream ops;
  for (const TBuildOpeData& op : Operations) op.WriteOp(ops);
  WriteStreamInt(stream, static_cast<std::int32_t>(Operations.size()));
  stream.WriteBuffer(ops.Memory(), ops.GetSize());
}

bool RunStatementText(const std::string& text) {
  const std::string statement = JTrim(text);
  if (statement.empty()) return false;
  TMemoryStream stream;
  try {
    TBuildOrviParser compiler;
    compiler.Compile(statement);
    compiler.SaveToStream(stream);
  } catch (const EOrviError&) {
    return false;
  }
  stream.SetPosition(0);
  try {
    TOrviParser parser;
    parser.LoadFromStream(stream);
    parser.Execute();
  } catch (const EOrviError&) {
    return false;
  }
  return true;
}

}  // namespace orvi
