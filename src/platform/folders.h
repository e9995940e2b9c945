#pragma once

// The user's folders, as host paths (UTF-8).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvi::platform {

// The per-user application-data folder: $XDG_DATA_HOME, or ~/.local/share.
std::optional<std::string> UserDataFolder();

// The per-user settings folder: $XDG_CONFIG_HOME, or ~/.config.
std::optional<std::string> UserConfigFolder();

// The user's desktop and documents folders: XDG_DESKTOP_DIR and XDG_DOCUMENTS_DIR of the user-dirs
// file (user-dirs.dirs in the settings folder), else ~/Desktop and ~/Documents. Nothing without a
// home folder. The folder need not exist.
std::optional<std::string> DesktopFolder();
std::optional<std::string> DocumentsFolder();
// The folder `key` ("XDG_DESKTOP_DIR") gives in the text of a user-dirs file: its quoted value,
// "$HOME" at its start standing for `home`; nothing when the key is missing or its value is
// neither absolute nor under "$HOME" (a file of that form holds nothing else). The last line of
// the key counts, as in a shell.
std::optional<std::string> UserDirFromFile(std::string_view text, std::string_view key,
                                           std::string_view home);

// A folder private to the user for lock files: $XDG_RUNTIME_DIR, or a 0700 folder of ours under
// the temporary folder that the user owns. Nothing when neither can be had safely.
std::optional<std::string> UserRuntimeFolder();

// The host path of the running program's own file.
std::string ProgramFile();
// Whether a host path names the running program's own file (the same file on disk, whatever the
// name it is reached by; also when the program's file was replaced or removed since it started).
bool IsProgramFile(std::string_view path);

// A seed from the system's random source, in 0..2147483646.
std::int32_t RandomSeed();

}  // namespace orvi::platform
