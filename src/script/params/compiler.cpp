#include "script/params/compiler.h"

#include <algorithm>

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

constexpr std::string_view kOperatorSigns = "+-*/%|&^=[](),<>";
constexpr std::string_view kOperatorChars = "%&*+-/<=>^|";

bool IsIdentChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The byte offsets at which characters start: every scan below walks these, so that a trail
// byte such as the 5B of ゼ or the 7C of ポ is never taken for a sign.
std::vector<std::size_t> Starts(const std::string& s) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < s.size(); i += CharByteLength(s, i)) starts.push_back(i);
  return starts;
}

bool IsSingle(const std::string& s, std::size_t i) {
  return CharByteLength(s, i) == 1;
}

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ' && !JIsTrailByte(s, static_cast<int>(e))) --e;
  return s.substr(b, e - b);
}

bool HoldsOperatorSign(const std::string& s) {
  for (std::size_t i : Starts(s)) {
    if (IsSingle(s, i) && kOperatorSigns.find(s[i]) != std::string_view::npos) return true;
  }
  return false;
}

// The offset of the character that closes the opening one at `open` (same kind), or npos.
std::size_t Matching(const std::string& s, std::size_t open, char opening, char closing) {
  int level = 0;
  for (std::size_t i : Starts(s)) {
    if (i < open || !IsSingle(s, i)) continue;
    if (s[i] == opening) ++level;
    if (s[i] == closing && --level == 0) return i;
  }
  return std::string::npos;
}

void CheckBalance(const std::string& s, char opening, char closing) {
  int level = 0;
  for (std::size_t i : Starts(s)) {
    if (!IsSingle(s, i)) continue;
    if (s[i] == opening) ++level;
    if (s[i] == closing && --level < 0) SyntaxError();
  }
  if (level != 0) SyntaxError();
}

// The nearest character before `at` that is not a blank, or npos.
std::size_t NonBlankBefore(const std::string& s, const std::vector<std::size_t>& starts,
                           std::size_t at) {
  std::size_t found = std::string::npos;
  for (std::size_t i : starts) {
    if (i >= at) break;
    if (!(IsSingle(s, i) && s[i] == ' ')) found = i;
  }
  return found;
}

// The literal text's value with its escapes applied, and the offset just after its closing quote.
bool FindStringLiteral(const std::string& s, std::size_t& open, std::size_t& after,
                       std::string& value) {
  const std::vector<std::size_t> starts = Starts(s);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t i = starts[k];
    if (!IsSingle(s, i) || s[i] != '"') continue;
    std::string v;
    for (std::size_t m = k + 1; m < starts.size(); ++m) {
      const std::size_t j = starts[m];
      const std::size_t n = CharByteLength(s, j);
      if (n == 1 && s[j] == '\\' && m + 1 < starts.size() && IsSingle(s, starts[m + 1])) {
        const char next = s[starts[m + 1]];
        if (next == '"' || next == '\\') {
          v += next;
          ++m;
          continue;
        }
        if (next == 'n') {
          v += "\r\n";
          ++m;
          continue;
        }
      }
      if (n == 1 && s[j] == '"') {
        open = i;
        after = j + 1;
        value = v;
        return true;
      }
      v.append(s, j, n);
    }
    return false;  // a quote without a partner is no literal
  }
  return false;
}

// Splits a call's arguments at commas outside square brackets.
std::vector<std::string> SplitArguments(const std::string& s) {
  std::vector<std::string> parts;
  int brackets = 0;
  std::size_t start = 0;
  for (std::size_t i : Starts(s)) {
    if (!IsSingle(s, i)) continue;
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

const TOperator* OperatorOf(const std::string& token) {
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
  while (text.size() >= 2 && text.front() == '(' && text.back() == ')' &&
         Matching(text, 0, '(', ')') == text.size() - 1) {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

std::string TBuildOrviParser::NewTemp() {
  return "____" + std::to_string(Counter++);
}
std::string TBuildOrviParser::NewDimTemp() {
  return "____d_" + std::to_string(Counter++);
}

std::string TBuildOrviParser::ReduceArgument(const std::string& text, int depth) {
  const std::string arg = StripOuterParens(text);
  if (!HoldsOperatorSign(arg)) return arg;
  const std::string temp = NewTemp();
  ParseExpression(temp + " = " + arg, depth + 1);
  return temp;
}

void TBuildOrviParser::ParseExpression(std::string text, int depth) {
  if (depth > kMaxCompileDepth || text.size() > kMaxCompileText) SyntaxError();

  // 1. String literals.
  for (std::size_t open, after;;) {
    std::string value;
    if (!FindStringLiteral(text, open, after, value)) break;
    const std::string temp = NewTemp();
    Operations.push_back({ocTo, temp, {"\"" + value + "\""}});
    text.replace(open, after - open, temp);
  }
  CheckBalance(text, '(', ')');

  // 2. Function calls: the last "(" right after an identifier.
  for (;;) {
    const std::vector<std::size_t> starts = Starts(text);
    std::size_t open = std::string::npos, nameStart = 0;
    for (std::size_t i : starts) {
      if (!IsSingle(text, i) || text[i] != '(') continue;
      const std::size_t before = NonBlankBefore(text, starts, i);
      if (before != std::string::npos && IsSingle(text, before) && IsIdentChar(text[before])) {
        open = i;
        std::size_t b = before;
        for (std::size_t k = starts.size(); k-- > 0;) {
          const std::size_t j = starts[k];
          if (j > before) continue;
          if (IsSingle(text, j) && IsIdentChar(text[j])) {
            b = j;
          } else {
            break;
          }
        }
        nameStart = b;
      }
    }
    if (open == std::string::npos) break;
    const std::size_t close = Matching(text, open, '(', ')');
    if (close == std::string::npos) SyntaxError();
    const std::string name = Trim(text.substr(nameStart, open - nameStart));
    const std::vector<std::string> args = SplitArguments(text.substr(open + 1, close - open - 1));
    const std::string temp = NewTemp();
    TBuildOpeData call{ocFunc, temp, {name}};
    for (const std::string& a : args)
      call.Operands.push_back(a.empty() ? std::string() : ReduceArgument(a, depth));
    Operations.push_back(std::move(call));
    text.replace(nameStart, close + 1 - nameStart, temp);
  }

  // 3. Indexing: the last "[".
  CheckBalance(text, '[', ']');
  for (;;) {
    const std::vector<std::size_t> starts = Starts(text);
    std::size_t open = std::string::npos;
    for (std::size_t i : starts) {
      if (IsSingle(text, i) && text[i] == '[') open = i;
    }
    if (open == std::string::npos) break;
    const std::size_t close = Matching(text, open, '[', ']');
    if (close == std::string::npos) SyntaxError();
    const std::size_t end = NonBlankBefore(text, starts, open);
    if (end == std::string::npos ||
        (IsSingle(text, end) && kOperatorSigns.find(text[end]) != std::string_view::npos)) {
      SyntaxError();
    }
    std::size_t nameStart = end;
    for (std::size_t k = starts.size(); k-- > 0;) {
      const std::size_t j = starts[k];
      if (j > end) continue;
      if (IsSingle(text, j) &&
          (text[j] == ' ' || kOperatorSigns.find(text[j]) != std::string_view::npos))
        break;
      nameStart = j;
    }
    const std::string name = text.substr(nameStart, end + CharByteLength(text, end) - nameStart);
    std::vector<std::string> indexes;
    {
      const std::string inner = text.substr(open + 1, close - open - 1);
      std::size_t start = 0;
      for (std::size_t i : Starts(inner)) {
        if (IsSingle(inner, i) && inner[i] == ',') {
          indexes.push_back(Trim(inner.substr(start, i - start)));
          start = i + 1;
        }
      }
      indexes.push_back(Trim(inner.substr(start)));
    }
    if (indexes.size() == 1 && indexes[0].empty()) throw EOrviError("配列の添え字が不正です");
    const std::string temp = NewDimTemp();
    TBuildOpeData dim{ocDimTo, temp, {name}};
    for (const std::string& index : indexes) dim.Operands.push_back(ReduceArgument(index, depth));
    Operations.push_back(std::move(dim));
    text.replace(nameStart, close + 1 - nameStart, temp);
  }

  // 4. Groups: the last "(" not after an identifier.
  for (;;) {
    const std::vector<std::size_t> starts = Starts(text);
    std::size_t open = std::string::npos;
    for (std::size_t i : starts) {
      if (IsSingle(text, i) && text[i] == '(') open = i;
    }
    if (open == std::string::npos) break;
    const std::size_t close = Matching(text, open, '(', ')');
    if (close == std::string::npos) SyntaxError();
    const std::string temp = NewTemp();
    ParseExpression(temp + " = " + text.substr(open + 1, close - open - 1), depth + 1);
    text.replace(open, close + 1 - open, temp);
  }

  // 5. Tokens.
  std::vector<std::string> tokens;
  {
    std::size_t start = 0;
    const std::vector<std::size_t> starts = Starts(text);
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const std::size_t i = starts[k];
      if (i < start || !IsSingle(text, i) || kOperatorChars.find(text[i]) == std::string_view::npos)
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

  // 6. Unary signs after an operator.
  if (tokens.size() >= 3) {
    for (std::size_t k = tokens.size() - 2; k >= 1; --k) {
      if (k + 1 >= tokens.size()) continue;
      const std::string& t = tokens[k];
      if ((t == "+" || t == "-") && BeginsWithOneOf(tokens[k - 1], "=+-*/%&^|[(,<>")) {
        if (t == "+") {
          tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(k));
        } else {
          const std::string temp = NewTemp();
          Operations.push_back({ocMinus, temp, {"0", tokens[k + 1]}});
          tokens[k] = temp;
          tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(k) + 1);
        }
      }
    }
  }

  // 7. Reduction. A sign that leads the whole expression binds last: operators after a token are
  // reduced first, level by level; only then is a leading + or - applied (so -a * b is
  // 0 - (a * b) and -1 >> 28 is 0 - (1 >> 28)).
  bool assigned = false;
  while (!tokens.empty()) {
    std::size_t at = std::string::npos;
    const TOperator* chosen = nullptr;
    for (int level = 1; level <= 9 && chosen == nullptr; ++level) {
      for (std::size_t k = 1; k < tokens.size(); ++k) {
        const TOperator* op = OperatorOf(tokens[k]);
        if (op != nullptr && op->Level == level) {
          chosen = op;
          at = k;
          break;
        }
      }
    }
    if (chosen == nullptr && OperatorOf(tokens[0]) != nullptr) {
      chosen = OperatorOf(tokens[0]);
      at = 0;
    }
    if (chosen == nullptr) {
      if (tokens.size() == 1 && !assigned) {
        Operations.push_back({ocTo, "____arg", {tokens[0]}});
        return;
      }
      SyntaxError();
    }
    if (at + 1 >= tokens.size() || OperatorOf(tokens[at + 1]) != nullptr) SyntaxError();
    if (chosen->Code == ocTo) {
      if (at == 0) SyntaxError();
      Operations.push_back({ocTo, tokens[at - 1], {tokens[at + 1]}});
      tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(at) - 1,
                   tokens.begin() + static_cast<std::ptrdiff_t>(at) + 2);
      assigned = true;
      continue;
    }
    if (at == 0) {
      if (chosen->Code != ocPlus && chosen->Code != ocMinus) SyntaxError();
      const std::string temp = NewTemp();
      Operations.push_back({chosen->Code, temp, {"0", tokens[1]}});
      tokens.erase(tokens.begin(), tokens.begin() + 2);
      tokens.insert(tokens.begin(), temp);
      continue;
    }
    if (BeginsWithOneOf(tokens[at - 1], "+-*/%|&^=[(<>")) SyntaxError();
    const std::string temp = NewTemp();
    Operations.push_back({chosen->Code, temp, {tokens[at - 1], tokens[at + 1]}});
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(at) - 1,
                 tokens.begin() + static_cast<std::ptrdiff_t>(at) + 2);
    tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(at) - 1, temp);
  }
}

void TBuildOrviParser::Compile(const std::string& text) {
  const std::size_t first = Operations.size();
  ParseExpression(text, 0);
  // Copy elimination: a copy between two plain temporaries is dropped and its target's later
  // uses take its source.
  for (std::size_t i = first; i < Operations.size();) {
    const TBuildOpeData& op = Operations[i];
    const auto plainTemp = [](const std::string& n) {
      return n.compare(0, 4, "____") == 0 && n.compare(0, 6, "____d_") != 0 && n != "____arg";
    };
    if (op.OpeCode == ocTo && op.Operands.size() == 1 && plainTemp(op.Target) &&
        plainTemp(op.Operands[0])) {
      const std::string from = op.Target, to = op.Operands[0];
      for (std::size_t k = i + 1; k < Operations.size(); ++k) {
        if (Operations[k].Target == from) Operations[k].Target = to;
        for (std::string& o : Operations[k].Operands) {
          if (o == from) o = to;
        }
      }
      Operations.erase(Operations.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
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
