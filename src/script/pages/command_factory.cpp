/*
 * Turns an opcode byte into a new command object bound to the list it is given. The table of
 * installed makers is asked first, and the switch builds the opcode's own class when no maker is
 * installed for it. SetCommandMaker and CreateCommand share that one table, so an installed maker
 * affects commands created afterwards and leaves existing ones alone. The switch numbers are the
 * same opcodes that index CommandNames and the body layouts, so the three have to change together.
 */
#include "script/pages/command_classes.h"

#include <array>

#include "core/errors.h"

namespace orvi {

namespace {

// A function-local static is built on first use, so an early caller still finds a constructed
// table. Its slots start as empty functions, which test false and let CreateCommand go on to its
// switch.
std::array<TCommandMaker, kOpcodeCount>& Makers() {
  static std::array<TCommandMaker, kOpcodeCount> makers;
  return makers;
}

}  // namespace

// The opcode is taken unmasked here, unlike in CreateCommand: 0x85 raises instead of meaning 5.
// Handing the old maker back lets a caller put it in again later, which undoes nested replacements
// in reverse order.
TCommandMaker SetCommandMaker(std::uint8_t opcode, TCommandMaker maker) {
  if (opcode >= kOpcodeCount) throw EOrviError("不正なコマンド");
  TCommandMaker& slot = Makers()[opcode];
  // The old maker is moved out before the slot is overwritten; the other order would lose it.
  TCommandMaker old = std::move(slot);
  slot = std::move(maker);
  return old;
}

// The top bit is dropped before the lookup, so 0x85 gives 5 and a TComCall, while 0xC0 gives 64
// and raises.
std::unique_ptr<TCommand> CreateCommand(TComList& list, std::uint8_t opcode) {
  const std::uint8_t op = opcode & 0x7F;
  // The range test comes first because seven bits reach 127 and the table ends at 63. Whatever the
  // maker returns goes to the caller unchanged, without a look at its class.
  if (op < kOpcodeCount && Makers()[op]) return Makers()[op](list);
  switch (op) {
    case 0:
      return std::make_unique<TComIf>(list);
    case 1:
      return std::make_unique<TComElseif>(list);
    case 2:
      return std::make_unique<TComElse>(list);
    case 3:
      return std::make_unique<TComLabel>(list);
    case 4:
      return std::make_unique<TComJump>(list);
    case 5:
      return std::make_unique<TComCall>(list);
    case 6:
      return std::make_unique<TComExit>(list);
    case 7:
      return std::make_unique<TComWait>(list);
    case 8:
      return std::make_unique<TComBoxNew>(list);
    case 9:
      return std::make_unique<TComImgNew>(list);
    case 10:
      return std::make_unique<TComMesNew>(list);
    case 11:
      return std::make_unique<TComTimer>(list);
    case 12:
      return std::make_unique<TComMovie>(list);
    case 13:
      return std::make_unique<TComFlip>(list);
    case 14:
      return std::make_unique<TComCalc>(list);
    case 15:
      return std::make_unique<TComVarNew>(list);
    case 16:
      return std::make_unique<TComVarDel>(list);
    case 17:
      return std::make_unique<TComGetProp>(list);
    case 18:
      return std::make_unique<TComSetProp>(list);
    case 19:
      return std::make_unique<TComObjDel>(list);
    case 20:
      return std::make_unique<TComTextIns>(list);
    case 21:
      return std::make_unique<TComMovieStop>(list);
    case 22:
      return std::make_unique<TComClrHist>(list);
    case 23:
      return std::make_unique<TComCinema>(list);
    case 24:
      return std::make_unique<TComCaption>(list);
    case 25:
      return std::make_unique<TComMenu>(list);
    case 26:
      return std::make_unique<TComMenuClose>(list);
    case 27:
      return std::make_unique<TComComment>(list);
    case 28:
      return std::make_unique<TComTextClr>(list);
    case 29:
      return std::make_unique<TComCallHist>(list);
    case 30:
      // The script name of this opcode is "Button", not the class's name; errors show the
      // CommandNames entry.
      return std::make_unique<TComBtnNew>(list);
    case 31:
      return std::make_unique<TComWhile>(list);
    case 32:
      return std::make_unique<TComWhileInit>(list);
    case 33:
      return std::make_unique<TComWhileLoop>(list);
    case 34:
      return std::make_unique<TComBreak>(list);
    case 35:
      return std::make_unique<TComContinue>(list);
    case 36:
      return std::make_unique<TComParticleNew>(list);
    case 37:
      return std::make_unique<TComFireNew>(list);
    case 38:
      return std::make_unique<TComGameSave>(list);
    case 39:
      return std::make_unique<TComGameLoad>(list);
    case 40:
      return std::make_unique<TComPCReset>(list);
    case 41:
      return std::make_unique<TComReset>(list);
    case 42:
      return std::make_unique<TComSound>(list);
    case 43:
      return std::make_unique<TComEditNew>(list);
    case 44:
      return std::make_unique<TComMemoNew>(list);
    case 45:
      return std::make_unique<TComTerminate>(list);
    case 46:
      return std::make_unique<TComDoEvent>(list);
    case 47:
      return std::make_unique<TComClrRead>(list);
    case 48:
      return std::make_unique<TComMapImgNew>(list);
    case 49:
      return std::make_unique<TComWaveNew>(list);
    case 50:
      return std::make_unique<TComTileNew>(list);
    case 51:
      return std::make_unique<TComSliderNew>(list);
    case 52:
      return std::make_unique<TComScrollbarNew>(list);
    case 53:
      return std::make_unique<TComGaugeNew>(list);
    case 54:
      return std::make_unique<TComCGCaption>(list);
    case 55:
      return std::make_unique<TComMediaPlay>(list);
    case 56:
      return std::make_unique<TComPrevMenuNew>(list);
    case 57:
      return std::make_unique<TComPropMotion>(list);
    case 58:
      return std::make_unique<TComEntryHist>(list);
    case 59:
      return std::make_unique<TComCabinetSave>(list);
    case 60:
      return std::make_unique<TComCabinetLoad>(list);
    case 61:
      return std::make_unique<TComIfdef>(list);
    case 62:
      return std::make_unique<TComIfndef>(list);
    case 63:
      return std::make_unique<TComEndif>(list);
    // Reached for 64 to 127, the values that seven bits can hold beyond the last opcode.
    default:
      throw EOrviError("不正なコマンド");
  }
}

}  // namespace orvi
