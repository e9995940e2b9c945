#pragma once

// Writes project settings files ("orvi.qpb") byte by byte for any version, each field only where
// that version stores it, with its own byte helpers (so a reader that misplaces a gate does not
// agree with the writer by sharing code).

#include <cstdint>
#include <string>
#include <vector>

namespace orvi::test {

struct TSettingsVariable {
  std::uint8_t Kind = 1;
  std::string Name;
  std::int32_t Int = 0;
  long double Float = 0;
  std::uint8_t Flag = 0;
  std::string Text;
  // Bytes written after the name for a kind outside 1..4 (the reader takes none).
  std::vector<std::uint8_t> Extra;
};

struct TSettingsDisc {
  std::string Folder;
  std::int32_t Disc = 0;
};

struct TSettingsWriter {
  std::int32_t Version = 117;
  std::string Title = "Game";
  std::int32_t Width = 640, Height = 480;
  std::int32_t FullWidth = 800, FullHeight = 600;
  std::string StartPage = "start.qsb";
  std::string ExitPage;  // version >= 110
  std::string RegKey = "Key";
  std::int32_t IdentCode = 1234;
  std::uint8_t StatusSaving = 1;                 // >= 104
  std::uint8_t IdleSleep = 1;                    // >= 106
  std::string MediaExtensions = ".wav.ogg.mp3";  // >= 109
  std::uint8_t PauseInactive = 1;                // >= 113
  std::uint8_t Reserved = 1;                     // >= 114
  std::uint8_t ToolbarVisible = 0;               // >= 116
  std::string DiscPrompt = "disc %d";
  std::string ExitPrompt = "bye";
  std::vector<TSettingsVariable> Variables;
  std::vector<TSettingsDisc> Discs;

  std::vector<std::uint8_t> Bytes() const;
};

}  // namespace orvi::test
