/*
 * Builds script pages for tests through chained calls. Each command method wraps its arguments as
 * typed fields and hands them to Add, which stamps the current indent and flags on a new command
 * and appends it to the page builder. Field expressions are compiled when the command is written,
 * but the property texts of creating commands stay text until Bytes, since a later command can
 * still enlarge the id set of their opcode. Bytes fills them into a copy of the builder, so it can
 * be called midway and writing can go on afterwards.
 */
#include "support/script_writer.h"

#include "core/streams.h"
#include "script/params/compiler.h"
#include "support/temp_dir.h"

namespace orvi::test {

namespace {

// Each text gets a new compiler, so no state passes from one expression to the next. Empty text
// skips Compile and yields whatever an unused compiler saves. The return copies the range out of
// the stream before the stream is destroyed.
std::vector<std::uint8_t> CompiledBytes(const std::string& text) {
  TBuildOrviParser compiler;
  if (!text.empty()) compiler.Compile(text);
  TMemoryStream stream;
  compiler.SaveToStream(stream);
  return {stream.Memory(), stream.Memory() + stream.GetSize()};
}

}  // namespace

TPageField ExprField(const std::string& text) {
  TPageField f{'E', CompiledBytes(text), {}, 0, {}};
  return f;
}

TPageField TextField(const std::string& text) {
  return TPageField{'S', {}, text, 0, {}};
}

TPageField IntField(std::int32_t value) {
  return TPageField{'I', {}, {}, value, {}};
}

TPageField ByteField(std::int32_t value) {
  return TPageField{'B', {}, {}, value, {}};
}

// Every text is compiled into a block of its own, so an empty one still takes a place in the list
// and later arguments keep their positions.
TPageField ListField(const std::vector<std::string>& texts) {
  TPageField f{'L', {}, {}, 0, {}};
  for (const std::string& t : texts) f.List.push_back(CompiledBytes(t));
  return f;
}

// The setting lasts until the next call of At; commands already added keep the indent they were
// given.
TScriptWriter& TScriptWriter::At(std::int32_t indent) {
  m_indent = indent;
  return *this;
}

TScriptWriter& TScriptWriter::Continuing(bool yes) {
  m_continue = yes;
  return *this;
}

TScriptWriter& TScriptWriter::Skipping(bool yes) {
  m_skip = yes;
  return *this;
}

TScriptWriter& TScriptWriter::Add(std::uint8_t opcode, std::vector<TPageField> fields) {
  TPageCommand c;
  c.Opcode = opcode;
  c.Indent = m_indent;
  c.Continue = m_continue ? 1 : 0;
  c.Skip = m_skip ? 1 : 0;
  c.Line = Here() + 1;
  c.Fields = std::move(fields);
  m_builder.Commands.push_back(std::move(c));
  return *this;
}

TScriptWriter& TScriptWriter::Raw(std::uint8_t opcode, std::vector<TPageField> fields) {
  return Add(opcode, std::move(fields));
}

// clang-format off
TScriptWriter& TScriptWriter::If(const std::string& c) { return Add(0, {ExprField(c)}); }
TScriptWriter& TScriptWriter::Elseif(const std::string& c) { return Add(1, {ExprField(c)}); }
TScriptWriter& TScriptWriter::Else() { return Add(2, {}); }
TScriptWriter& TScriptWriter::Label(const std::string& n) { return Add(3, {TextField(n)}); }
TScriptWriter& TScriptWriter::Comment(const std::string& t) { return Add(27, {TextField(t)}); }
TScriptWriter& TScriptWriter::Exit(const std::string& c) { return Add(6, {ExprField(c)}); }
TScriptWriter& TScriptWriter::Calc(const std::string& s) { return Add(14, {ExprField(s)}); }
TScriptWriter& TScriptWriter::VarDel(const std::string& n) { return Add(16, {TextField(n)}); }
TScriptWriter& TScriptWriter::WhileInit(const std::string& s) { return Add(32, {ExprField(s)}); }
TScriptWriter& TScriptWriter::Ifdef() { return Add(61, {}); }
TScriptWriter& TScriptWriter::Ifndef() { return Add(62, {}); }
TScriptWriter& TScriptWriter::Endif() { return Add(63, {}); }
// clang-format on

TScriptWriter& TScriptWriter::Jump(const std::string& page, std::int32_t index,
                                   const std::string& condition) {
  return Add(4, {TextField(page), IntField(index), ExprField(condition)});
}

TScriptWriter& TScriptWriter::Call(const std::string& page, std::int32_t index,
                                   const std::string& result,
                                   const std::vector<std::string>& arguments,
                                   const std::string& condition) {
  // The stored order differs from the parameter order: the condition comes before the argument
  // list.
  return Add(5, {TextField(page), IntField(index), TextField(result), ExprField(condition),
                 ListField(arguments)});
}

TScriptWriter& TScriptWriter::VarNew(const std::string& name, std::uint8_t kind,
                                     const std::string& initial, std::uint8_t scope) {
  return Add(15, {TextField(name), ByteField(kind), ExprField(initial), ByteField(scope)});
}

// The index is stored as given, here and in the other loop and jump commands. Nothing resolves or
// checks it, so the caller has to work out a forward target before the target is written.
TScriptWriter& TScriptWriter::While(const std::string& condition, std::int32_t exitIndex) {
  return Add(31, {ExprField(condition), IntField(exitIndex)});
}

TScriptWriter& TScriptWriter::WhileLoop(const std::string& statement, std::int32_t loopIndex) {
  return Add(33, {ExprField(statement), IntField(loopIndex)});
}

TScriptWriter& TScriptWriter::Break(const std::string& condition, std::int32_t target) {
  return Add(34, {ExprField(condition), IntField(target)});
}

TScriptWriter& TScriptWriter::Continue(const std::string& condition, std::int32_t target) {
  return Add(35, {ExprField(condition), IntField(target)});
}

TScriptWriter& TScriptWriter::PCReset(const std::string& page, std::int32_t index,
                                      bool wholeReset) {
  return Add(40, {TextField(page), IntField(index), ByteField(wholeReset ? 1 : 0)});
}

TScriptWriter& TScriptWriter::Wait(const std::string& time, const std::string& holdsEvents) {
  // The condition is always the empty expression here; a test that wants another one has to build
  // the three fields itself and use Raw.
  return Add(7, {ExprField(""), ExprField(time), ExprField(holdsEvents)});
}

TScriptWriter& TScriptWriter::Creator(std::uint8_t opcode,
                                      const std::map<int, std::string>& properties,
                                      std::vector<TPageField> fields) {
  for (const auto& [id, text] : properties) {
    m_builder.AddProperty(opcode, id);
    m_sets[opcode].insert(id);
  }
  // This must come before Add: the current count is the index the new command is about to get, so
  // after three commands the key is 3. An empty map is recorded too, which lets Bytes give that
  // command empty expressions for ids set by others.
  m_creators[m_builder.Commands.size()] = properties;
  return Add(opcode, std::move(fields));
}

// If one creator gives ids 2 and 5 and a later one of the same opcode gives 3, the first stores
// its text for 2, an empty expression for 3 and its text for 5. Commands written by Raw are not in
// m_creators, so this loop leaves them alone.
std::vector<std::uint8_t> TScriptWriter::Bytes() const {
  // The set of an opcode is known only once the page is whole: each creator's expressions are
  // filled in here, for every member in ascending id order.
  TPageBuilder builder = m_builder;
  for (const auto& [index, texts] : m_creators) {
    TPageCommand& command = builder.Commands[index];
    command.Properties.clear();
    const auto set = m_sets.find(command.Opcode);
    // No creator of this opcode named any id, so the command keeps an empty property list.
    if (set == m_sets.end()) continue;
    for (const int id : set->second) {
      const auto text = texts.find(id);
      command.Properties.push_back(ExprField(text != texts.end() ? text->second : "").Bytes);
    }
  }
  return builder.Bytes();
}

// The folder must already exist, because opening the file does not create it; a failed write
// throws. An existing file of the same name is replaced.
void TScriptWriter::WriteTo(const std::string& folder) const {
  WriteFileBytes(folder + "/" + Name, Bytes());
}

}  // namespace orvi::test
