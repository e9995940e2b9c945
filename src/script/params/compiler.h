#pragma once

// The expression compiler: one text of the script language into the flat list of operations that
// the evaluator runs. Pages carry their expressions compiled already; the player compiles text at
// run time for statements built by scripts, the VAR tags of messages and the Calc function.

#include <cstdint>
#include <string>
#include <vector>

#include "core/streams.h"

namespace orvi {

// Hostile text reaches the compiler at run time: nesting and length are held to these, past which
// the text is a syntax error. Every pass is linear in its text, so a whole compile is too.
constexpr int kMaxCompileDepth = 256;
constexpr std::size_t kMaxCompileText = 8192;

struct TBuildOpeData {
  std::uint8_t OpeCode = 0;
  std::string Target;
  // Literals as written, variable or temporary names; for a call, the function name first.
  std::vector<std::string> Operands;

  // Writes the operation in the compiled-expression form, typing each operand from its text
  // (integer, float, TRUE/FALSE, "string", else a variable name) and putting the function's id in
  // place of its name.
  void WriteOp(TStream& stream) const;
};

class TBuildOrviParser {
 public:
  // Appends the operations of the text; raises "構文エラー", "配列の添え字が不正です" or a
  // function-table error (the operations appended so far stay).
  void Compile(const std::string& text);
  void SaveToStream(TStream& stream) const;
  void Clear() { Operations.clear(); }

  std::vector<TBuildOpeData> Operations;
  std::int32_t Counter = 0;  // numbers the temporaries; never reset
  // The characters and tokens the passes have looked at so far: a measure of the work done,
  // which grows in proportion to the text.
  std::uint64_t Visited = 0;

 private:
  void ParseExpression(std::string text, int depth);
  // Passes 2, 3 and 4 on the text, which becomes the text with every call, indexing or group
  // replaced by its temporary.
  void CompileCalls(std::string& text, int depth);
  void CompileIndexing(std::string& text, int depth);
  void CompileGroups(std::string& text, int depth);
  // The operand for an argument or index: itself, or a new temporary compiled from it.
  std::string ReduceArgument(const std::string& text, int depth);
  std::string NewTemp();
  std::string NewDimTemp();
};

// While the text begins with "(" and ends with the ")" that closes it, both are removed.
std::string StripOuterParens(std::string text);

// Compiles and runs a statement; false for an empty text or one that does not compile, or when
// an error leaves the run.
bool RunStatementText(const std::string& text);

}  // namespace orvi
