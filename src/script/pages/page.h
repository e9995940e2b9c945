#pragma once

// A compiled page ("qsb"): its version, the kind of its result, 64 property sets (which property
// expressions each object-creating opcode carries), and its commands.
//
// Page file: int32 version (103..117 accepted), return-kind byte, int32 set count n, int32 set size
// s, n sets of s bytes (set i belongs to opcode i; the first 22 bytes count), int32 command count
// m, then m commands (opcode byte, header, body).

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "script/pages/commands.h"

namespace orvi {

constexpr std::int32_t kPageVersionInMemory = 200;
constexpr std::int32_t kPageVersionMin = 103;
constexpr std::int32_t kPageVersionMax = 117;

using TPropertySet = std::array<std::uint8_t, kPropertySetSize>;

// What the script engine asks of the host: a warning box, the main window's close, and the log.
// Unset calls do nothing.
struct TScriptHost {
  std::function<void(const std::string& text, const std::string& caption)> Warning;
  std::function<void()> CloseMainWindow;
  std::function<void(const std::string& line)> Log;
};
TScriptHost& ScriptHost();

class TPage {
 public:
  // An empty page of version 200 (in memory only), return kind 1, with default property sets.
  TPage();
  // Frees the commands and deletes the variable "\x01" + name when the table holds one.
  ~TPage();
  TPage(const TPage&) = delete;
  TPage& operator=(const TPage&) = delete;

  // Loads the page file through the file manager. Raises the file manager's error for a missing
  // file, "不正なコマンド" for an invalid opcode and "damaged data" or a read error for a page
  // that ends early or holds counts its bytes cannot.
  void Load(const std::string& name);
  // The same from a stream holding the page file.
  void LoadFromStream(TStream& stream);
  const std::string& GetName() const { return Name; }
  bool HasProperty(std::uint8_t opcode, int id) const;
  // Runs one step of the command at `pc` for the interpreter: enters it unless it is entered
  // already (or skips it), then executes it, which may move `pc` or change `page` (null: the page
  // ended). An error stops the game (StopFlag and FatalFlag) and is swallowed.
  void ExecuteStep(TCallMan& calls, TPage*& page, bool& allowsEvents, std::uint8_t& entered,
                   std::int32_t& pc);
  void SetDefaultPropertySets();

  std::string Name;
  std::int32_t Version = kPageVersionInMemory;
  std::uint8_t ReturnKind = 1;
  std::array<TPropertySet, kOpcodeCount> PropertySets{};
  TComList Commands;
};

}  // namespace orvi
