#pragma once

// Writes page files from readable command lines: each command is given by name with its fields,
// expressions as script text (compiled by the expression compiler), indents explicit. Lines are
// numbered from 1 in the order written, so a trace reads "page(line)".

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/page_builder.h"

namespace orvi::test {

class TScriptWriter {
 public:
  explicit TScriptWriter(std::string name) : Name(std::move(name)) {}

  // The index the next command will have.
  std::int32_t Here() const { return static_cast<std::int32_t>(m_builder.Commands.size()); }
  // The indent of the commands written next.
  TScriptWriter& At(std::int32_t indent);
  // Whether the commands written next continue the frame (they do unless told otherwise).
  TScriptWriter& Continuing(bool yes);
  // Whether the commands written next carry the stored skip flag (they do not unless told).
  TScriptWriter& Skipping(bool yes);

  TScriptWriter& If(const std::string& condition);
  TScriptWriter& Elseif(const std::string& condition);
  TScriptWriter& Else();
  TScriptWriter& Label(const std::string& name);
  TScriptWriter& Comment(const std::string& text);
  TScriptWriter& Jump(const std::string& page, std::int32_t index,
                      const std::string& condition = "TRUE");
  TScriptWriter& Call(const std::string& page, std::int32_t index, const std::string& result,
                      const std::vector<std::string>& arguments,
                      const std::string& condition = "TRUE");
  TScriptWriter& Exit(const std::string& condition = "TRUE");
  TScriptWriter& Calc(const std::string& statement);
  TScriptWriter& VarNew(const std::string& name, std::uint8_t kind, const std::string& initial,
                        std::uint8_t scope);
  TScriptWriter& VarDel(const std::string& name);
  TScriptWriter& While(const std::string& condition, std::int32_t exitIndex);
  TScriptWriter& WhileInit(const std::string& statement);
  TScriptWriter& WhileLoop(const std::string& statement, std::int32_t loopIndex);
  TScriptWriter& Break(const std::string& condition, std::int32_t target);
  TScriptWriter& Continue(const std::string& condition, std::int32_t target);
  TScriptWriter& PCReset(const std::string& page, std::int32_t index, bool wholeReset);
  TScriptWriter& Ifdef();
  TScriptWriter& Ifndef();
  TScriptWriter& Endif();
  // Wait (opcode 7): condition, time, holds events.
  TScriptWriter& Wait(const std::string& time, const std::string& holdsEvents = "FALSE");
  // Any opcode with fields written as given.
  TScriptWriter& Raw(std::uint8_t opcode, std::vector<TPageField> fields);
  // A creating command (or a cabinet) with its property expressions by id, as script text, and
  // any fields after them. Every id given joins the page's set for the opcode; a command of that
  // opcode that gives no text for a member of the set stores an empty expression for it.
  TScriptWriter& Creator(std::uint8_t opcode, const std::map<int, std::string>& properties,
                         std::vector<TPageField> fields = {});

  std::vector<std::uint8_t> Bytes() const;
  // Writes the page file into a folder (a host path).
  void WriteTo(const std::string& folder) const;

  std::string Name;
  std::uint8_t& ReturnKind() { return m_builder.ReturnKind; }
  // The page version written in the header; the body fields follow it.
  std::int32_t& Version() { return m_builder.Version; }

 private:
  TScriptWriter& Add(std::uint8_t opcode, std::vector<TPageField> fields);

  TPageBuilder m_builder;
  // The property texts of each creating command by its index, and each opcode's set so far.
  std::map<std::size_t, std::map<int, std::string>> m_creators;
  std::map<std::uint8_t, std::set<int>> m_sets;
  std::int32_t m_indent = 0;
  bool m_continue = true;
  bool m_skip = false;
};

// Field makers: an expression compiled from text ("" gives an empty expression), a string, an
// int32, a byte, an expression list.
TPageField ExprField(const std::string& text);
TPageField TextField(const std::string& text);
TPageField IntField(std::int32_t value);
TPageField ByteField(std::int32_t value);
TPageField ListField(const std::vector<std::string>& texts);

}  // namespace orvi::test
