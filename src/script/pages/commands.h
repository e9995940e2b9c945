#pragma once

// Script commands: the 64 kinds a compiled page holds, their stored bodies, and the list that
// holds them. What each command does when it runs comes with its family; until then a command
// that has no behaviour yet stops the game with a clear error when it executes.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/objlist.h"
#include "core/streams.h"
#include "script/params/parser.h"
#include "script/params/property_table.h"

namespace orvi {

class TComList;
class TPage;
class TCallMan;
class TOrviObject;

constexpr int kOpcodeCount = 64;
constexpr int kPropertySetSize = 22;  // bytes of one stored property set (bits for ids 0..175)

// The command names, in opcode order: the command vocabulary of the script language.
extern const char* const CommandNames[kOpcodeCount];

// One field of a stored body.
enum class TFieldKind : std::uint8_t {
  Expression,   // one compiled expression
  Text,         // a length-prefixed string
  Int32,        // four bytes
  Byte,         // one byte
  Data,         // int32 size, then that many bytes (message data)
  Expressions,  // int32 n, then n expressions
};

struct TCommandField {
  TFieldKind Kind = TFieldKind::Expression;
  std::unique_ptr<TOrviParser> Expression;         // Expression
  std::string Text;                                // Text
  std::int32_t Int = 0;                            // Int32, Byte
  std::vector<std::uint8_t> Data;                  // Data
  std::vector<std::unique_ptr<TOrviParser>> List;  // Expressions
  bool Present = true;  // false for a field the page's version does not have (its default then)
};

// A body field's kind and the first page version that stores it.
struct TFieldLayout {
  TFieldKind Kind;
  std::int32_t MinVersion = 0;
};

// The layout of a body: the property expressions of the opcode's set first (creators and
// cabinets), then the fields.
struct TBodyLayout {
  bool PropertyExpressions = false;
  std::vector<TFieldLayout> Fields;
};
const TBodyLayout& BodyLayout(std::uint8_t opcode);

class TCommand {
 public:
  explicit TCommand(TComList& owner) : Owner(owner) {}
  TCommand(const TCommand&) = delete;
  TCommand& operator=(const TCommand&) = delete;
  virtual ~TCommand() = default;

  // The fourteen operations, in slot order.
  virtual std::uint8_t GetOpcode() const = 0;
  virtual bool GetContinue() const { return Continue != 0; }
  virtual bool GetSkip() const { return Skip != 0; }
  virtual void SetSkip(bool skip) { Skip = skip ? 1 : 0; }
  virtual bool BlocksEvents() const { return false; }
  // (The virtual constructor of the original is CreateCommand.)
  virtual bool MatchesLabel(const std::string&) const { return false; }
  // The header, then the body of the class, gated by the version of the page being loaded.
  virtual void LoadFromStream(TStream& stream);
  virtual void Enter(TCallMan* calls) { (void)calls; }
  // The base steps on; a command without its behaviour yet raises "<name>:この命令は使えません".
  virtual void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc);
  // Appends the runtime state to `stream` (made here when empty).
  virtual void SaveState(std::unique_ptr<TMemoryStream>& stream) { (void)stream; }
  virtual void LoadState(TStream& stream) { (void)stream; }
  virtual void Abort() {}
  virtual bool AllowsEvents() const { return false; }

  virtual const char* ClassName() const = 0;
  // Whether the behaviour is built (the family units say so for theirs).
  virtual bool HasBehaviour() const { return false; }

  // "orvi" and three digits: the state version; 0 (the stream back where it was) for an
  // untagged state.
  static std::int32_t ReadStateVersion(TStream& stream);

  TComList& Owner;
  std::uint8_t Continue = 0;
  std::uint8_t Skip = 0;
  std::int32_t Line = 0;
  std::int32_t Indent = 0;
  std::vector<TCommandField> Fields;

 protected:
  void ReadBody(TStream& stream, std::int32_t version);
};

// The object-creating commands: one expression per property id of the opcode's set.
class TComComponent : public TCommand {
 public:
  explicit TComComponent(TComList& owner);
  void LoadFromStream(TStream& stream) override;
  // The result of the property's expression, or the default when it has none or leaves none.
  std::int32_t EvalInt(int id, std::int32_t fallback);
  long double EvalFloat(int id, long double fallback);
  bool EvalFlag(int id, bool fallback);
  std::string EvalStr(int id, const std::string& fallback);
  // Writes the listed properties into `object` in the scene's creation order, then asks for its
  // repaint. An error of an expression or a setter passes through, with what was written so far
  // staying written.
  void ApplyProperties(TOrviObject& object);

  std::array<std::unique_ptr<TOrviParser>, kPropertyCount> Properties;

 protected:
  // A creator's run: pc + 1, the object of the opcode's kind made in Bases, its extra steps
  // around ApplyProperties. The object stays in the scene when a step raises.
  void ExecuteCreator(std::int32_t& pc);
};

class TComList : public TObjList<TCommand> {
 public:
  explicit TComList(TPage* page) : Page(page) {}
  TCommand* GetCommand(int index) const { return Items(index); }
  // The first command that is the label of `name`, or -1.
  int IndexOfLabel(const std::string& name) const;

  TPage* Page;
};

// A new command for an opcode byte (its low 7 bits); raises "不正なコマンド" for one above 63.
std::unique_ptr<TCommand> CreateCommand(TComList& list, std::uint8_t opcode);

// Makes the command of one opcode in place of its own class: the interpreter's tests run pages
// of commands made for them. A null maker restores the opcode's own class; returns the maker that
// was installed before.
using TCommandMaker = std::function<std::unique_ptr<TCommand>(TComList& list)>;
TCommandMaker SetCommandMaker(std::uint8_t opcode, TCommandMaker maker);

}  // namespace orvi
