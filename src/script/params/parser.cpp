/*
 * Runs a compiled expression over the shared variable table, and loads, saves and copies its
 * operation list. Execute walks the list in order: for each operation PrepareAndRunOp binds the
 * operand names to table items, finds the target or makes a missing temporary of a fitting kind,
 * and EvaluateOp computes the value and stores it there. Runs can nest, so a file-wide depth
 * counter gives each level its own temporary names and its own list of temporaries to delete.
 * Execute copies the result out before that deletion, and raises a failed copy only after it.
 */
#include "script/params/parser.h"

#include <cmath>
#include <limits>

#include "core/errors.h"
#include "core/records.h"
#include "core/streamcounts.h"
#include "script/params/property_table.h"
#include "script/params/sysfuncs.h"
#include "script/params/valuetext.h"
#include "script/params/vartable.h"

namespace orvi {

// Indexed by opcode, so the order must follow TOpeCode; the names appear only in the text of
// RaiseBadExpression.
const char* const OpeCodeNames[kOpeCodeCount] = {
    "ocNone",  "ocTo",   "ocPlus",   "ocMinus",  "ocMul",    "ocDiv",      "ocMod",
    "ocOr",    "ocAnd",  "ocXor",    "ocDimTo",  "ocFunc",   "ocEqual",    "ocBig",
    "ocSmall", "ocEBig", "ocESmall", "ocShiftL", "ocShiftR", "ocComboStr", "ocNEqual"};

namespace {

// The depth of the run now going on (1 for a top-level run).
int g_depth = 0;

// A scope guard, so that a run left by an exception also lowers the depth again.
struct TRunDepth {
  TRunDepth() { ++g_depth; }
  ~TRunDepth() { --g_depth; }
};

// Temporaries are private to their run: below the top level their names get a suffix no script
// can write, so a nested run never writes into the temporaries of the run that called it.
// The name itself at the top level (no copy); below it, a temporary's suffixed name in `buffer`.
const std::string& RunName(const std::string& name, std::string& buffer) {
  // The returned reference is to one of the two arguments, so both must outlive its use. At depth
  // 3 "____arg" becomes "____arg", the byte 1 and "3".
  if (g_depth <= 1 || name.compare(0, 4, "____") != 0) return name;
  buffer = name + "\x01" + std::to_string(g_depth);
  return buffer;
}

// The names of the temporaries each run level created, kept per level so that their storage
// serves every later run of the level (runs nest strictly, so one level has one run at a time).
std::vector<TCreatedName> g_created[kMaxRunDepth + 1];

bool IsTemporary(const std::string& name) {
  return name.compare(0, 4, "____") == 0;
}

// Execute calls this outside its per-operation try, so a missing table leaves Execute as an
// exception instead of ending up in LastError.
TParamCollection& Table() {
  if (!ParamMan) throw EOrviError("\"\" 変数がありません");
  return *ParamMan;
}

// Opcodes are loaded unchecked, so one past the name table is shown by number: 25 gives "oc25".
[[noreturn]] void RaiseBadExpression(const TOpeData& op) {
  std::string text = "不正な式\r\n\r\n代入先:" + op.Target + "演算タイプ:";
  text += op.OpeCode < kOpeCodeCount ? OpeCodeNames[op.OpeCode] : "oc" + std::to_string(op.OpeCode);
  for (const auto& operand : op.Operands) text += "\r\n" + operand->GetStr();
  throw EOrviError(text);
}

// The operand count comes from the stream and is not tied to the opcode; an ocPlus loaded with one
// operand raises here instead of reading past the vector.
const TCustomParam& Operand(const TOpeData& op, std::size_t i) {
  if (i >= op.Operands.size()) RaiseBadExpression(op);
  return *op.Operands[i];
}

// Integer arithmetic is done unsigned, where overflow wraps by definition, and turned back here:
// 2147483647 + 1 gives -2147483648.
std::int32_t Wrap(std::uint32_t v) {
  return static_cast<std::int32_t>(v);
}

std::unique_ptr<TCustomParam> ReadOperand(TStream& stream) {
  const std::uint8_t kind = ReadStreamByte(stream);
  switch (kind) {
    case PT_INT: {
      auto v = std::make_unique<TParamInt>();
      v->SetInt(ReadStreamInt(stream));
      return v;
    }
    case PT_FLOAT: {
      auto v = std::make_unique<TParamFloat>();
      v->SetFloat(StreamReadExtended(stream));
      return v;
    }
    case PT_BOOL: {
      auto v = std::make_unique<TParamFlag>();
      v->SetFlag(ReadStreamByte(stream) != 0);
      return v;
    }
    case PT_STR: {
      auto v = std::make_unique<TParamStr>();
      v->SetStr(ReadStreamString(stream));
      return v;
    }
    // Whatever the unlisted kind byte was, a name string follows it. WriteOperand saves such an
    // operand under PT_NONE, so the byte read is not kept.
    default: {
      auto v = std::make_unique<TParamVar>();
      v->VariableName = ReadStreamString(stream);
      return v;
    }
  }
}

void WriteOperand(TStream& stream, const TCustomParam& operand) {
  // Tested before the kind is asked for: a reference is saved as its name, not as the value of the
  // variable it may be bound to.
  if (const auto* ref = dynamic_cast<const TParamVar*>(&operand)) {
    WriteStreamByte(stream, PT_NONE);
    WriteStreamString(stream, ref->VariableName);
    return;
  }
  const std::uint8_t kind = operand.GetKind();
  WriteStreamByte(stream, kind);
  switch (kind) {
    case PT_INT:
      WriteStreamInt(stream, operand.GetInt());
      break;
    case PT_FLOAT: {
      std::uint8_t bytes[10];
      ExtendedToBytes(operand.GetFloat(), bytes);
      stream.WriteBuffer(bytes, 10);
      break;
    }
    case PT_BOOL:
      WriteStreamByte(stream, operand.GetFlag() ? 1 : 0);
      break;
    default:
      WriteStreamString(stream, operand.GetStr());
      break;
  }
}

// A reference is copied by name alone and so starts unbound; a literal is rebuilt in its own kind
// and then takes over the value.
std::unique_ptr<TCustomParam> CopyOperand(const TCustomParam& operand) {
  if (const auto* ref = dynamic_cast<const TParamVar*>(&operand)) {
    auto v = std::make_unique<TParamVar>();
    v->VariableName = ref->VariableName;
    return v;
  }
  auto v = MakeParamOfKind(operand.GetKind());
  v->AssignFrom(operand);
  return v;
}

}  // namespace

void TOrviParser::LoadFromStream(TStream& stream) {
  // Cleared before the first read: when a read raises midway, the old operations are gone and
  // those fully read so far stay.
  Operations.clear();
  // An operation takes at least its opcode, its target's count and its operand count.
  const std::int32_t count = ReadListCount(stream, 9);
  for (std::int32_t i = 0; i < count; ++i) {
    TOpeData op;
    op.OpeCode = ReadStreamByte(stream);
    op.Target = ReadStreamString(stream);
    // An operand takes at least its kind byte and one byte of payload.
    const std::int32_t operands = ReadListCount(stream, 2);
    // The id sits between the operand count and the operands. SaveToStream must keep the same
    // place, or everything read after it would be shifted by a byte.
    if (op.OpeCode == ocFunc) op.FuncId = ReadStreamByte(stream);
    for (std::int32_t k = 0; k < operands; ++k) op.Operands.push_back(ReadOperand(stream));
    Operations.push_back(std::move(op));
  }
}

void TOrviParser::SaveToStream(TStream& stream) const {
  WriteStreamInt(stream, static_cast<std::int32_t>(Operations.size()));
  for (const TOpeData& op : Operations) {
    WriteStreamByte(stream, op.OpeCode);
    WriteStreamString(stream, op.Target);
    WriteStreamInt(stream, static_cast<std::int32_t>(op.Operands.size()));
    if (op.OpeCode == ocFunc) WriteStreamByte(stream, op.FuncId);
    for (const auto& operand : op.Operands) WriteOperand(stream, *operand);
  }
}

// The other parser must be a different object, since this list is emptied before the copying
// starts. Cached keys are not copied, and Result and LastError of this object stay as they are.
void TOrviParser::Assign(const TOrviParser& other) {
  Operations.clear();
  for (const TOpeData& op : other.Operations) {
    TOpeData copy;
    copy.OpeCode = op.OpeCode;
    copy.Target = op.Target;
    copy.FuncId = op.FuncId;
    for (const auto& operand : op.Operands) copy.Operands.push_back(CopyOperand(*operand));
    Operations.push_back(std::move(copy));
  }
}

void TOrviParser::Execute() {
  // The previous result is gone from here on; its storage may hold the new one.
  std::unique_ptr<TCustomParam> previous = std::move(Result);
  LastError.clear();
  // Checked before the guard below counts this run, so levels 1 to 64 can run and a refused run
  // leaves the depth untouched. The level indexes g_created, hence its one extra slot.
  if (g_depth >= kMaxRunDepth) throw EOrviError("式の入れ子が深すぎます");
  TRunDepth depth;
  TParamCollection& table = Table();
  std::vector<TCreatedName>& created = g_created[g_depth];
  // The list is not emptied when a run ends, so without this the names of the level's previous run
  // would be deleted again.
  created.clear();
  for (TOpeData& op : Operations) {
    try {
      PrepareAndRunOp(op, created);
    } catch (const std::exception& e) {
      LastError = e.what();
      // Only the loop ends here: the result step and the deletion of temporaries below still take
      // place.
      break;  // the first error ends the run, silently
    }
  }
  // Kept as text instead of thrown at once, so that the temporaries are deleted before the error
  // leaves.
  std::string error;
  // Only the last operation decides whether there is a result; an expression ending in an
  // assignment to an ordinary variable leaves Result null.
  if (!Operations.empty() && Operations.back().OpeCode == ocTo &&
      Operations.back().Target == "____arg") {
    try {
      static const std::string arg = "____arg";
      // Hashed once for all runs, and valid only for the unsuffixed name. Comparing addresses
      // below tells whether RunName returned that very string or a suffixed one in the buffer.
      static const THashKey argKey = HashKeyOf(arg);
      std::string buffer;
      const std::string& name = RunName(arg, buffer);
      Result = table.CopyValue(name, &name == &arg ? argKey : HashKeyOf(name), std::move(previous));
    } catch (const EOrviError&) {
      error = "____arg:不正な変数です";
    }
  }
  // Newest first: each is then the last item of the table, and no later item has to move down.
  for (auto name = created.rbegin(); name != created.rend(); ++name)
    table.DeleteVariable(name->Name, name->Key);
  if (!error.empty()) throw EOrviError(error);
}

// Operands are bound before the target is looked up, because the kind of a new temporary is worked
// out from the kinds of the bound operands.
void TOrviParser::PrepareAndRunOp(TOpeData& op, std::vector<TCreatedName>& created) {
  TParamCollection& table = Table();
  // Bindings last for one operation. The destructor drops them on an exception too, so no operand
  // keeps pointing at a temporary that Execute deletes afterwards.
  struct TUnbind {
    TOpeData& Op;
    ~TUnbind() {
      for (auto& operand : Op.Operands) {
        if (TParamVar* ref = operand->AsReference()) ref->Unbind();
      }
    }
  } unbind{op};
  if (op.OperandKeys.size() != op.Operands.size()) op.OperandKeys.resize(op.Operands.size());
  for (std::size_t i = 0; i < op.Operands.size(); ++i) {
    TParamVar* ref = op.Operands[i]->AsReference();
    if (ref == nullptr) continue;
    std::string buffer;
    const std::string& name = RunName(ref->VariableName, buffer);
    TParamCollectionItem* found = table.FindVariableItem(name, op.OperandKeys[i].KeyOf(name));
    if (found == nullptr) throw EOrviError("\"" + ref->VariableName + "\" 変数がありません");
    // A variable may itself hold a reference, as an ocDimTo temporary does; the operand then takes
    // over its element index.
    if (const TParamVar* inner = found->Value->AsReference())
      ref->ElementIndex = inner->ElementIndex;
    ref->Bind(found);
  }
  std::string buffer;
  const std::string& target = RunName(op.Target, buffer);
  // The target as looked up here, handed on so that it is not looked up twice.
  const THashKey& key = op.TargetKey.KeyOf(target);
  TParamCollectionItem* found = table.FindVariableItem(target, key);
  // Only temporaries come into being by being written to. A missing ordinary variable stays null
  // and makes EvaluateOp raise, and a temporary that already exists keeps its kind.
  if (found == nullptr && IsTemporary(op.Target)) {
    std::uint8_t kind;
    switch (op.OpeCode) {
      case ocTo:
        kind = Operand(op, 0).GetKind();
        break;
      case ocPlus:
        // The left operand alone can make the temporary a string, while a float on either side
        // makes it a float: 1 + 2.5 gets a float, 1 + 2 an integer.
        kind = Operand(op, 0).GetKind() == PT_STR ? PT_STR
               : (Operand(op, 0).GetKind() == PT_FLOAT || Operand(op, 1).GetKind() == PT_FLOAT)
                   ? PT_FLOAT
                   : PT_INT;
        break;
      // Two integers give an integer temporary, so 7 / 2 stores 3 and not 3.5.
      case ocMinus:
      case ocMul:
      case ocDiv:
        kind = (Operand(op, 0).GetKind() == PT_FLOAT || Operand(op, 1).GetKind() == PT_FLOAT)
                   ? PT_FLOAT
                   : PT_INT;
        break;
      case ocDimTo:
        kind = PT_NONE;
        break;
      case ocFunc:
        if (op.FuncId == 2) {  // GetProp: the property's own kind
          // Reduced modulo 256 just as the property bridge does, so 258 means property 2 in both
          // places; otherwise the kind could belong to another property than the value.
          const std::uint32_t id = static_cast<std::uint32_t>(Operand(op, 1).GetInt()) & 0xFF;
          if (id >= kPropertyCount) throw EOrviError("GetPropの引数が違います");
          kind = PropertyTable[id].Type;
        } else {
          kind = op.FuncId < kSysFuncCount ? SysFuncTable[op.FuncId].ResultType : PT_INT;
        }
        break;
      case ocEqual:
      case ocBig:
      case ocSmall:
      case ocEBig:
      case ocESmall:
      case ocNEqual:
        kind = PT_BOOL;
        break;
      case ocComboStr:
        kind = PT_STR;
        break;
      case ocMod:
      case ocOr:
      case ocAnd:
      case ocXor:
      case ocShiftL:
      case ocShiftR:
        kind = PT_INT;
        break;
      // Reached by ocNone and unknown opcodes, but only when a temporary would have to be made;
      // with an existing target EvaluateOp does nothing for them.
      default:
        RaiseBadExpression(op);
    }
    TParamCollectionItem& item = table.AddNamedVariable(kind, target, key);
    // Noted straight after the creation, so that the temporary is still deleted when binding the
    // element below raises.
    created.push_back({target, key});
    found = &item;
    // Operand 0 must be a bound variable, the array; the others are its indexes in order, so the
    // operands a, 1, 2 give the indexes 1 and 2.
    if (op.OpeCode == ocDimTo) {
      const auto* array = dynamic_cast<const TParamVar*>(&Operand(op, 0));
      if (array == nullptr || array->Bound() == nullptr) RaiseBadExpression(op);
      std::vector<std::int32_t> indexes;
      for (std::size_t i = 1; i < op.Operands.size(); ++i)
        indexes.push_back(op.Operands[i]->GetInt());
      TParamCollectionItem::BindElement(item, array->Bound()->VariableName(), indexes);
      found = table.FindVariableItem(target, key);  // looked up again after the binding
    }
  }
  EvaluateOp(op, found);
}

// The target's kind, not the operands', selects float or integer arithmetic and the getter used by
// ocTo. Comparisons go by the kind of their left operand instead.
void TOrviParser::EvaluateOp(TOpeData& op, TParamCollectionItem* found) {
  if (found == nullptr) throw EOrviError("\"" + op.Target + "\" 変数がありません");
  TCustomParam& t = *found->Value;
  const std::uint8_t kind = t.GetKind();
  // Both operands are read before the target is set, so a variable may be its own operand. Each is
  // converted to an integer first and the operation done afterwards.
  const auto intOp = [&](auto f) {
    const auto a = static_cast<std::uint32_t>(Operand(op, 0).GetInt());
    const auto b = static_cast<std::uint32_t>(Operand(op, 1).GetInt());
    t.SetInt(Wrap(f(a, b)));
  };
  switch (op.OpeCode) {
    case ocTo: {
      const TCustomParam& a = Operand(op, 0);
      switch (kind) {
        case PT_INT:
          t.SetInt(a.GetInt());
          break;
        case PT_FLOAT:
          t.SetFloat(a.GetFloat());
          break;
        case PT_BOOL:
          t.SetFlag(a.GetFlag());
          break;
        case PT_STR:
          t.SetStr(a.GetStr());
          break;
        default:
          break;  // a reference target is left alone
      }
      break;
    }
    // Any target that is not a float adds as integers, a string one included; joining text is the
    // work of ocComboStr.
    case ocPlus:
      if (kind == PT_FLOAT) {
        t.SetFloat(CheckedFloat(Operand(op, 0).GetFloat() + Operand(op, 1).GetFloat()));
      } else {
        intOp([](std::uint32_t a, std::uint32_t b) { return a + b; });
      }
      break;
    case ocMinus:
      if (kind == PT_FLOAT) {
        t.SetFloat(CheckedFloat(Operand(op, 0).GetFloat() - Operand(op, 1).GetFloat()));
      } else {
        intOp([](std::uint32_t a, std::uint32_t b) { return a - b; });
      }
      break;
    case ocMul:
      if (kind == PT_FLOAT) {
        t.SetFloat(CheckedFloat(Operand(op, 0).GetFloat() * Operand(op, 1).GetFloat()));
      } else {
        intOp([](std::uint32_t a, std::uint32_t b) { return a * b; });
      }
      break;
    case ocDiv:
    case ocMod: {
      // A remainder is computed on integers even when the target is a float.
      if (op.OpeCode == ocDiv && kind == PT_FLOAT) {
        const long double b = Operand(op, 1).GetFloat();
        t.SetFloat(CheckedFloat(Operand(op, 0).GetFloat() / b, b));
        break;
      }
      const std::int32_t a = Operand(op, 0).GetInt();
      const std::int32_t b = Operand(op, 1).GetInt();
      if (b == 0) throw EOrviError("Division by zero");
      // The processor traps on the one quotient that does not fit.
      if (a == std::numeric_limits<std::int32_t>::min() && b == -1)
        throw EOrviError("Integer overflow");
      // Division truncates toward zero and the remainder takes the sign of the dividend: -7 and 2
      // give -3 and -1.
      t.SetInt(op.OpeCode == ocDiv ? a / b : a % b);
      break;
    }
    case ocOr:
      intOp([](std::uint32_t a, std::uint32_t b) { return a | b; });
      break;
    case ocAnd:
      intOp([](std::uint32_t a, std::uint32_t b) { return a & b; });
      break;
    case ocXor:
      intOp([](std::uint32_t a, std::uint32_t b) { return a ^ b; });
      break;
    case ocShiftL:
      // The count is taken modulo 32, since a shift by 32 or more is undefined in C++: 33 shifts
      // by 1.
      intOp([](std::uint32_t a, std::uint32_t b) { return a << (b & 31); });
      break;
    case ocShiftR:
      // The shift works on the unsigned value, so zeros enter from the left and the sign is lost:
      // -8 shifted by 1 gives 2147483644.
      intOp([](std::uint32_t a, std::uint32_t b) { return a >> (b & 31); });
      break;
    case ocComboStr:
      t.SetStr(Operand(op, 0).GetStr() + Operand(op, 1).GetStr());
      break;
    case ocFunc: {
      // Plain pointers for the length of the call; the operation keeps ownership of its operands.
      std::vector<TCustomParam*> args;
      for (auto& operand : op.Operands) args.push_back(operand.get());
      static TSysFuncMan fallback;
      (SysFuncMan ? *SysFuncMan : fallback).Execute(*found, op.FuncId, args);
      break;
    }
    case ocEqual:
    case ocNEqual:
    case ocBig:
    case ocSmall:
    case ocEBig:
    case ocESmall: {
      // The left operand's kind decides how both sides are read. With the string "10" on the left,
      // "10" is below "9"; with the integer 10 on the left, the right side is read as an integer.
      const TCustomParam& a = Operand(op, 0);
      const TCustomParam& b = Operand(op, 1);
      // -1, 0 or 1 as a is below, equal to or above b; kUnordered when a NaN takes part (only a
      // stored float literal can hold one): then no ordered comparison holds and only <> does.
      constexpr int kUnordered = 2;
      int c;
      switch (a.GetKind()) {
        case PT_STR: {
          // compare promises only a sign, so its result is reduced to -1, 0 or 1, the exact values
          // tested below.
          const int r = a.GetStr().compare(b.GetStr());
          c = (r > 0) - (r < 0);
          break;
        }
        case PT_FLOAT: {
          const long double x = a.GetFloat(), y = b.GetFloat();
          c = std::isnan(x) || std::isnan(y) ? kUnordered : (x > y) - (x < y);
          break;
        }
        case PT_BOOL: {
          const int x = a.GetFlag() ? 1 : 0, y = b.GetFlag() ? 1 : 0;
          c = (x > y) - (x < y);
          break;
        }
        default: {
          const std::int32_t x = a.GetInt(), y = b.GetInt();
          c = (x > y) - (x < y);
          break;
        }
      }
      bool r = false;
      switch (op.OpeCode) {
        case ocEqual:
          r = c == 0;
          break;
        case ocNEqual:
          r = c != 0;
          break;
        case ocBig:
          r = c == 1;
          break;
        case ocSmall:
          r = c == -1;
          break;
        case ocEBig:
          // Written as two equalities because c >= 0 would also accept kUnordered, which is 2.
          r = c == 0 || c == 1;
          break;
        // Only ocESmall is left among the opcodes that reach this switch.
        default:
          r = c == 0 || c == -1;
          break;
      }
      t.SetFlag(r);
      break;
    }
    default:
      break;  // ocDimTo: done when the temporary was made; ocNone: nothing
  }
}

}  // namespace orvi
