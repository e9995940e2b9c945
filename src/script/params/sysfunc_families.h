#pragma once

// The families of built-in function bodies, each in a unit of its own. The executor calls every
// function of this list once, before it first looks up or replaces a body. Calling them from
// there, never from a static initialiser in the family's own unit, is what keeps each unit in
// the program: the static library's link drops a unit that nothing else refers to.

#include <cstddef>
#include <string>
#include <vector>

namespace orvi {

// The longest text a text function builds (StringOfChar, IntToStr, IntToHex, StringReplace):
// their counts come from scripts and can ask for far more than their input, so a longer result
// raises "<name>:文字列が長すぎます" instead of taking the machine's memory.
constexpr std::size_t kMaxFunctionText = std::size_t{16} * 1024 * 1024;

// The lines of `s`, as StringToArray and LoadTextFile take them: breaks are CR LF, LF or CR, and a
// break at the very end adds no empty line.
std::vector<std::string> SplitLines(const std::string& s);

// Texts and single values: string operations byte- and character-wise, file names, number and
// text conversions.
void RegisterTextFunctions();

// Numbers and dates: integer and float arithmetic, trigonometry, the program's random numbers,
// and dates as float day counts.
void RegisterNumberFunctions();

// The script tables: the tables of the table manager, their fields, records and searches.
void RegisterTableFunctions();
// The scene: properties by id, item states, object names and coordinates, creating and deleting
// objects, layers, cabinets and the input method, over the global scene root.
void RegisterSceneFunctions();
// The user and the system: the message box, the file and folder choosers, the shell, the
// wallpaper, the display modes, the histories' counts and statements run from text.
void RegisterSystemFunctions();

// Arrays and variables: sizing, filling, copying, splicing, converting, searching and sorting
// arrays, and the variables' existence, kinds, stack and call levels.
void RegisterArrayFunctions();

// Files and save data: existence, text files, the save slots' captions, copies between in-memory
// entries ("mem:", "save:") and extracting game files to the user's folders.
void RegisterFileFunctions();

}  // namespace orvi
