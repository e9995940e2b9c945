#pragma once

// Compiled expressions: a list of operations, each storing one result into a named variable or a
// temporary ("____..."), run over the variable table. The value of the expression, when it has
// one, is what the last operation copied into "____arg".
//
// Stream form: int32 count; per operation: opcode byte, target string, int32 operand count, the
// function id byte for ocFunc only, then per operand a kind byte (1 int32, 2 10-byte float, 3 flag
// byte, 4 string, anything else a variable name) and its payload.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/hash.h"
#include "core/streams.h"
#include "script/params/values.h"

namespace orvi {

class TParamCollectionItem;

enum TOpeCode : std::uint8_t {
  ocNone = 0,
  ocTo = 1,
  ocPlus = 2,
  ocMinus = 3,
  ocMul = 4,
  ocDiv = 5,
  ocMod = 6,
  ocOr = 7,
  ocAnd = 8,
  ocXor = 9,
  ocDimTo = 10,
  ocFunc = 11,
  ocEqual = 12,
  ocBig = 13,
  ocSmall = 14,
  ocEBig = 15,
  ocESmall = 16,
  ocShiftL = 17,
  ocShiftR = 18,
  ocComboStr = 19,
  ocNEqual = 20,
};
constexpr int kOpeCodeCount = 21;
extern const char* const OpeCodeNames[kOpeCodeCount];

// How deeply runs may nest (an expression running another through a function); deeper raises
// "式の入れ子が深すぎます" instead of exhausting the stack.
constexpr int kMaxRunDepth = 64;

struct TOpeData {
  std::uint8_t OpeCode = ocNone;
  std::string Target;
  std::uint8_t FuncId = 0;  // ocFunc only
  // Literals are plain values of their kind; every other operand is a reference holding a
  // variable name. For ocFunc these are the arguments.
  std::vector<std::unique_ptr<TCustomParam>> Operands;
  // The keys of the names the last run looked up, the target's and one per operand (resized to
  // the operands as needed); each is checked against the current name before it is used.
  TNameKeyCache TargetKey;
  std::vector<TNameKeyCache> OperandKeys;
};

// A temporary a run made, to be deleted by name when the run ends.
struct TCreatedName {
  std::string Name;
  THashKey Key;
};

class TOrviParser {
 public:
  // Frees the operations, then reads the count and the operations. A stream that cannot be a
  // compiled expression raises "damaged data".
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  // A copy of the other's operations (literals and references re-created).
  void Assign(const TOrviParser& other);
  // Runs every operation over ParamMan; the first error ends the run silently. Then, when the
  // last operation copies into "____arg", the result is a copy of it; the run's temporaries are
  // deleted. Only a reference-kind result ("____arg:不正な変数です") and a run nested too deeply
  // raise.
  void Execute();

  std::vector<TOpeData> Operations;
  // The value left by the last run (owned; valid until the next run), or null.
  std::unique_ptr<TCustomParam> Result;
  // The text of the error that ended the last run early, or "" (never shown to the player; kept
  // for traces and tests).
  std::string LastError;

 private:
  void PrepareAndRunOp(TOpeData& op, std::vector<TCreatedName>& created);
  // `target` is the target's variable as PrepareAndRunOp found it, or null.
  void EvaluateOp(TOpeData& op, TParamCollectionItem* target);
};

}  // namespace orvi
