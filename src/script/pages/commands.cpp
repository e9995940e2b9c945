/*
 * Describes how each opcode's body is stored and loads commands from a page stream by that
 * description. LoadFromStream reads a fixed header, then ReadBody walks the opcode's layout and
 * fills Fields in the same order; creating commands read their property expressions between the
 * two. Nothing in the stream marks where a field starts, so a wrong kind or order in a layout
 * shifts every read after it. The rest evaluates property expressions with fallbacks, reads state
 * version tags and finds labels.
 */
#include "script/pages/commands.h"

#include "core/digits.h"
#include "core/errors.h"
#include "core/records.h"
#include "script/pages/page.h"

namespace orvi {

// Indexed directly by opcode when an error message is built, so an entry's position is its
// meaning. A name may differ from its class: entry 58 is "FormatHist", while CreateCommand makes a
// TComEntryHist for it.
const char* const CommandNames[kOpcodeCount] = {
    "If",          "Elseif",    "Else",        "Label",      "Jump",         "Call",
    "Exit",        "Wait",      "BoxNew",      "ImgNew",     "MesNew",       "Timer",
    "Movie",       "Flip",      "Calc",        "VarNew",     "VarDel",       "GetProp",
    "SetProp",     "ObjDel",    "TextIns",     "MovieStop",  "ClrHist",      "Cinema",
    "Caption",     "Menu",      "MenuClose",   "Comment",    "TextClr",      "CallHist",
    "Button",      "While",     "WhileInit",   "WhileLoop",  "Break",        "Continue",
    "ParticleNew", "FireNew",   "GameSave",    "GameLoad",   "PCReset",      "Reset",
    "Sound",       "EditNew",   "MemoNew",     "Terminate",  "DoEvent",      "ClrRead",
    "MapImgNew",   "WaveNew",   "TileNew",     "SliderNew",  "ScrollbarNew", "GaugeNew",
    "CGCaption",   "MediaPlay", "PrevMenuNew", "PropMotion", "FormatHist",   "SaveCabinet",
    "LoadCabinet", "IFDEF",     "IFNDEF",      "ENDIF"};

namespace {

using K = TFieldKind;

// The stored bodies, by opcode.
const std::array<TBodyLayout, kOpcodeCount>& Layouts() {
  // Built once on the first call and constant afterwards, so the references BodyLayout hands out
  // stay valid.
  static const std::array<TBodyLayout, kOpcodeCount> layouts = [] {
    // Opcodes not set below keep an empty layout, and ReadBody takes no bytes for them: 2 (Else),
    // 22, 45 to 47 and 61 to 63.
    std::array<TBodyLayout, kOpcodeCount> l{};
    const auto set = [&](int op, std::vector<TFieldLayout> fields, bool properties = false) {
      l[static_cast<std::size_t>(op)] = {properties, std::move(fields)};
    };
    // These shorthands leave MinVersion at 0. A field written with a number, such as Wait's third
    // with 107, is stored from that page version on.
    const TFieldLayout E{K::Expression}, S{K::Text}, I{K::Int32}, B{K::Byte}, D{K::Data},
        L{K::Expressions};
    set(0, {E});              // If: condition
    set(1, {E});              // Elseif
    set(3, {S});              // Label: name
    set(4, {S, I, E});        // Jump: page, index, condition
    set(5, {S, I, S, E, L});  // Call: page, index, return variable, condition, arguments
    set(6, {E});              // Exit: condition
    set(7, {E, E, {K::Expression, 107}});  // Wait: condition, time, holds events
    set(13, {E,
             E,
             E,
             E,
             L,
             E,
             E,
             E,
             {K::Expression, 101},
             {K::Expression, 107},
             {K::Expression, 117}});  // Flip
    set(14, {E});                     // Calc: statement
    set(15, {S, B, E, B});            // VarNew: name, kind, initial value, scope
    set(16, {S});                     // VarDel: name
    set(17, {E, E, S});               // GetProp: object, property id, variable
    set(18, {E, E, E});               // SetProp: object, property id, value
    set(19, {E});                     // ObjDel: object
    set(20,
        {D, E, E, E, {K::Expression, 107}});   // TextIns: message data, window, record, wait, holds
    set(21, {E, E, E, {K::Expression, 107}});  // MovieStop: object, fade, wait, holds events
    set(26, {E});                              // MenuClose: menu
    set(27, {S});                              // Comment: text
    set(28, {E});                              // TextClr: window
    set(29, {E, E, E, E, {K::Expression, 111}});  // CallHist: window, first row, rows, view, format
    set(31, {E, I});                              // While: condition, exit index
    set(32, {E});                                 // WhileInit: statement
    set(33, {E, I});                              // WhileLoop: statement, loop index
    set(34, {E, I});                              // Break: condition, target
    set(35, {E, I});                              // Continue: condition, target
    set(38, {E, S, {K::Int32, 105}, E});  // GameSave: slot, resume page, resume index, caption
    set(39, {E});                         // GameLoad: slot
    set(40, {S, I, B});                   // PCReset: page, index, whole-reset flag
    set(41, {S, I, B});                   // Reset
    set(55, {E});                         // MediaPlay: object
    set(57, {E, E, E, E, E, E, {K::Expression, 108}});  // PropMotion
    set(58, {E, {K::Expression, 111}});                 // FormatHist: object, format
    set(59, {E, L}, true);  // SaveCabinet: properties, invert, object names
    set(60, {E, L}, true);  // LoadCabinet
    // These have no fields after their properties: their data is the property expressions, which
    // are read before ReadBody runs.
    for (int op :
         {8, 9, 10, 11, 12, 23, 24, 25, 30, 36, 37, 42, 43, 44, 48, 49, 50, 51, 52, 53, 54, 56})
      set(op, {}, true);
    return l;
  }();
  return layouts;
}

// The expression consumes its own bytes, so the next field starts wherever it leaves the stream.
std::unique_ptr<TOrviParser> ReadExpression(TStream& stream) {
  auto e = std::make_unique<TOrviParser>();
  e->LoadFromStream(stream);
  return e;
}

}  // namespace

// The mask keeps the index within 0 to 63 without raising. It is narrower than the one in
// CreateCommand: 64 is refused there but gives the layout of opcode 0 here.
const TBodyLayout& BodyLayout(std::uint8_t opcode) {
  return Layouts()[opcode & 0x3F];
}

// Fields ends up parallel to the layout, since a field the version lacks still gets its entry. The
// commands rely on this to address fields by fixed index. If a read raises, the fields read before
// it remain.
void TCommand::ReadBody(TStream& stream, std::int32_t version) {
  Fields.clear();
  for (const TFieldLayout& f : BodyLayout(GetOpcode()).Fields) {
    TCommandField field;
    field.Kind = f.Kind;
    field.Present = version >= f.MinVersion;
    if (!field.Present) {
      // No bytes are consumed for an absent field. A Wait from a version 106 page reads two
      // expressions and gets an empty parser as its third, so the pointer is not null.
      if (f.Kind == TFieldKind::Expression) field.Expression = std::make_unique<TOrviParser>();
      Fields.push_back(std::move(field));
      continue;
    }
    switch (f.Kind) {
      case TFieldKind::Expression:
        field.Expression = ReadExpression(stream);
        break;
      case TFieldKind::Text:
        field.Text = ReadStreamString(stream);
        break;
      case TFieldKind::Int32:
        field.Int = ReadStreamInt(stream);
        break;
      case TFieldKind::Byte:
        // Shares Int with the four-byte kind, so IntAt serves both.
        field.Int = ReadStreamByte(stream);
        break;
      case TFieldKind::Data: {
        const std::int32_t size = ReadStreamInt(stream);
        // Checked before the resize: a negative size would turn into a huge unsigned one, and a
        // damaged count could demand far more memory than the stream can fill.
        if (size < 0 || size > stream.GetSize() - stream.GetPosition())
          throw EOrviError(kDamagedData);
        field.Data.resize(static_cast<std::size_t>(size));
        stream.ReadBuffer(field.Data.data(), size);
        break;
      }
      case TFieldKind::Expressions: {
        const std::int32_t n = ReadStreamInt(stream);
        // Counts at least four bytes per expression: with 10 bytes left, 2 passes (8) and 3 raises
        // (12). The product is taken in 64 bits because a count of 2^30 would overflow 32.
        if (n < 0 || static_cast<std::int64_t>(n) * 4 > stream.GetSize() - stream.GetPosition()) {
          throw EOrviError(kDamagedData);
        }
        for (std::int32_t k = 0; k < n; ++k) field.List.push_back(ReadExpression(stream));
        break;
      }
    }
    Fields.push_back(std::move(field));
  }
}

// The header order is the stored one, not that of the members. The opcode is not part of it, as it
// must be known already to choose the class.
void TCommand::LoadFromStream(TStream& stream) {
  Indent = ReadStreamInt(stream);
  Skip = ReadStreamByte(stream);
  Continue = ReadStreamByte(stream);
  Line = ReadStreamInt(stream);
  ReadBody(stream, Owner.Page ? Owner.Page->Version : kPageVersionInMemory);
}

// When it raises, pc still points at this command, because the step comes after the check.
void TCommand::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  if (!HasBehaviour())
    throw EOrviError(std::string(CommandNames[GetOpcode()]) + ":この命令は使えません");
  ++pc;
}

// For example, "orvi100" gives 100 and leaves the stream just after the tag, ready for the state's
// own bytes.
std::int32_t TCommand::ReadStateVersion(TStream& stream) {
  const std::int64_t start = stream.GetPosition();
  char tag[7];
  if (stream.Read(tag, 7) != 7 || std::string(tag, 4) != "orvi") {
    // An untagged state has its data where the tag would be, so the bytes taken by the probe are
    // given back.
    stream.SetPosition(start);
    return 0;
  }
  return static_cast<std::int32_t>(ParseDigits(std::string_view(tag + 4, 3), 10, 999).value_or(0));
}

TComComponent::TComComponent(TComList& owner) : TCommand(owner) {}

// Repeats the base header instead of calling the base method, which would go straight on to the
// fields and miss the property expressions stored before them.
void TComComponent::LoadFromStream(TStream& stream) {
  Indent = ReadStreamInt(stream);
  Skip = ReadStreamByte(stream);
  Continue = ReadStreamByte(stream);
  Line = ReadStreamInt(stream);
  // One expression per member of the opcode's set, in ascending id order.
  for (int id = 0; id < kPropertyCount; ++id) {
    // Clearing each slot keeps a second load from leaving old expressions behind. A null slot is
    // how the Eval methods and ApplyProperties recognise a property the page did not list.
    Properties[static_cast<std::size_t>(id)].reset();
    if (Owner.Page != nullptr && Owner.Page->HasProperty(GetOpcode(), id)) {
      Properties[static_cast<std::size_t>(id)] = ReadExpression(stream);
    }
  }
  ReadBody(stream, Owner.Page ? Owner.Page->Version : kPageVersionInMemory);
}

// Runs the expression anew on every call, so any side effects repeat. The id indexes the array
// unchecked and must lie within 0 to kPropertyCount - 1.
std::int32_t TComComponent::EvalInt(int id, std::int32_t fallback) {
  auto& e = Properties[static_cast<std::size_t>(id)];
  if (!e) return fallback;
  e->Execute();
  return e->Result ? e->Result->GetInt() : fallback;
}

long double TComComponent::EvalFloat(int id, long double fallback) {
  auto& e = Properties[static_cast<std::size_t>(id)];
  if (!e) return fallback;
  e->Execute();
  return e->Result ? e->Result->GetFloat() : fallback;
}

// Unlike Holds, an expression that leaves no value gives the caller's fallback here, not false.
bool TComComponent::EvalFlag(int id, bool fallback) {
  auto& e = Properties[static_cast<std::size_t>(id)];
  if (!e) return fallback;
  e->Execute();
  return e->Result ? e->Result->GetFlag() : fallback;
}

// ApplyProperties passes an empty fallback, so a missing value and an empty text are treated alike
// there.
std::string TComComponent::EvalStr(int id, const std::string& fallback) {
  auto& e = Properties[static_cast<std::size_t>(id)];
  if (!e) return fallback;
  e->Execute();
  return e->Result ? e->Result->GetStr() : fallback;
}

// Asks through the virtual MatchesLabel, whose base answers false, so ordinary commands are passed
// over. With the same name at 4 and 9 the result is 4.
int TComList::IndexOfLabel(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    if (Items(i)->MatchesLabel(name)) return i;
  }
  return -1;
}

}  // namespace orvi
