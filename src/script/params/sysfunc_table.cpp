/*
 * Holds the fixed table that gives each built-in function its name, argument range, result kind
 * and family, and resolves a name to an id. An entry's position is its id; the trailing numbers
 * are plain comments that nothing checks, so an entry added in the middle shifts every id after
 * it. CheckSysFuncCall builds on FindSysFuncName: the name gives the id, the id gives the row, and
 * the row's limits decide whether the call stands. TSysFuncMan::Execute later reads the same rows
 * by id. The table is constant and is the only state shared here.
 */
#include "script/params/sysfunc_table.h"

#include <cstring>
#include <string>

#include "core/errors.h"

namespace orvi {

// The built-in functions by id. The ids are stored in compiled expressions: never renumber.
// clang-format off
const TSysFuncInfo SysFuncTable[kSysFuncCount] = {
    {"IntToStr", 1, 2, PT_STR, sfString},  // 0
    {"IntToHex", 2, 2, PT_STR, sfString},  // 1
    {"GetProp", 2, 2, PT_STR, sfScene},  // 2
    {"SetProp", 3, 3, PT_STR, sfScene},  // 3
    {"GetArraySize", 1, 2, PT_INT, sfArray},  // 4
    {"Length", 1, 1, PT_INT, sfString},  // 5
    {"JLength", 1, 1, PT_INT, sfString},  // 6
    {"Copy", 2, 3, PT_STR, sfString},  // 7
    {"JCopy", 2, 3, PT_STR, sfString},  // 8
    {"Delete", 2, 3, PT_STR, sfString},  // 9
    {"JDelete", 2, 3, PT_STR, sfString},  // 10
    {"Insert", 3, 3, PT_STR, sfString},  // 11
    {"JInsert", 3, 3, PT_STR, sfString},  // 12
    {"CompareStr", 2, 2, PT_INT, sfString},  // 13
    {"CompareText", 2, 2, PT_INT, sfString},  // 14
    {"Pos", 2, 2, PT_INT, sfString},  // 15
    {"JPos", 2, 2, PT_INT, sfString},  // 16
    {"Trim", 1, 1, PT_STR, sfString},  // 17
    {"JTrim", 1, 1, PT_STR, sfString},  // 18
    {"Exists", 1, 1, PT_BOOL, sfScene},  // 19
    {"Not", 1, 1, PT_BOOL, sfString},  // 20
    {"SetArray", 2, -1, PT_INT, sfArray},  // 21
    {"FillMem", 2, 2, PT_INT, sfArray},  // 22
    {"CopyMem", 2, 2, PT_INT, sfArray},  // 23
    {"GetCheck", 2, 2, PT_BOOL, sfScene},  // 24
    {"SetCheck", 3, 3, PT_INT, sfScene},  // 25
    {"Random", 1, 1, PT_INT, sfNumber},  // 26
    {"GetSaveCaption", 1, 1, PT_STR, sfFile},  // 27
    {"ArrayToString", 1, 2, PT_STR, sfArray},  // 28
    {"StringToArray", 2, 3, PT_INT, sfArray},  // 29
    {"IndexOfStr", 2, 4, PT_INT, sfArray},  // 30
    {"SortStr", 1, 3, PT_INT, sfArray},  // 31
    {"ListCompo", 1, 4, PT_INT, sfScene},  // 32
    {"ToClientX", 2, 2, PT_INT, sfScene},  // 33
    {"ToClientY", 2, 2, PT_INT, sfScene},  // 34
    {"ToScreenX", 2, 2, PT_INT, sfScene},  // 35
    {"ToScreenY", 2, 2, PT_INT, sfScene},  // 36
    {"Int", 1, 1, PT_INT, sfNumber},  // 37
    {"Float", 1, 1, PT_FLOAT, sfNumber},  // 38
    {"Sin", 1, 1, PT_FLOAT, sfNumber},  // 39
    {"Cos", 1, 1, PT_FLOAT, sfNumber},  // 40
    {"Tan", 1, 1, PT_FLOAT, sfNumber},  // 41
    {"ArcSin", 1, 1, PT_FLOAT, sfNumber},  // 42
    {"ArcCos", 1, 1, PT_FLOAT, sfNumber},  // 43
    {"ArcTan", 1, 1, PT_FLOAT, sfNumber},  // 44
    {"ArcTan2", 2, 2, PT_FLOAT, sfNumber},  // 45
    {"Hypot", 2, 2, PT_FLOAT, sfNumber},  // 46
    {"IndexOfMenu", 2, 2, PT_INT, sfScene},  // 47
    {"Abs", 1, 1, PT_INT, sfNumber},  // 48
    {"Fabs", 1, 1, PT_FLOAT, sfNumber},  // 49
    {"VarExists", 1, 1, PT_BOOL, sfArray},  // 50
    {"EncodeDate", 3, 3, PT_FLOAT, sfNumber},  // 51
    {"EncodeTime", 3, 3, PT_FLOAT, sfNumber},  // 52
    {"DecodeDate", 4, 4, PT_INT, sfNumber},  // 53
    {"DecodeTime", 4, 4, PT_INT, sfNumber},  // 54
    {"GetYear", 1, 1, PT_INT, sfNumber},  // 55
    {"GetMonth", 1, 1, PT_INT, sfNumber},  // 56
    {"GetDay", 1, 1, PT_INT, sfNumber},  // 57
    {"GetHour", 1, 1, PT_INT, sfNumber},  // 58
    {"GetMin", 1, 1, PT_INT, sfNumber},  // 59
    {"GetSec", 1, 1, PT_INT, sfNumber},  // 60
    {"GetWeek", 1, 1, PT_INT, sfNumber},  // 61
    {"GetWeekStr", 1, 1, PT_STR, sfNumber},  // 62
    {"GetWeekJStr", 1, 1, PT_STR, sfNumber},  // 63
    {"FixStr", 1, 1, PT_STR, sfString},  // 64
    {"GetDisplayMode", 5, 5, PT_BOOL, sfSystem},  // 65
    {"AddArray", 2, 2, PT_INT, sfArray},  // 66
    {"InsertArray", 3, 3, PT_INT, sfArray},  // 67
    {"DeleteArray", 3, 3, PT_INT, sfArray},  // 68
    {"InPrimary", 1, 1, PT_BOOL, sfScene},  // 69
    {"CopyArray", 2, 2, PT_BOOL, sfArray},  // 70
    {"FileExists", 1, 1, PT_BOOL, sfFile},  // 71
    {"LoadTextFile", 2, 2, PT_BOOL, sfFile},  // 72
    {"LowerCase", 1, 1, PT_STR, sfString},  // 73
    {"UpperCase", 1, 1, PT_STR, sfString},  // 74
    {"ExtractFilePath", 1, 1, PT_STR, sfString},  // 75
    {"ExtractFileName", 1, 1, PT_STR, sfString},  // 76
    {"ExtractFileExt", 1, 1, PT_STR, sfString},  // 77
    {"IsPathDelimiter", 2, 2, PT_BOOL, sfString},  // 78
    {"AddBackSlash", 1, 1, PT_STR, sfString},  // 79
    {"ChangeFileExt", 2, 2, PT_STR, sfString},  // 80
    {"IsDelimiter", 3, 3, PT_BOOL, sfString},  // 81
    {"StringOfChar", 2, 2, PT_STR, sfString},  // 82
    {"StringReplace", 3, 5, PT_STR, sfString},  // 83
    {"AssignTemp", 1, 1, PT_BOOL, sfArray},  // 84
    {"HanToZen", 1, 1, PT_STR, sfString},  // 85
    {"ZenToHan", 1, 1, PT_STR, sfString},  // 86
    {"DBCreateTable", 2, 2, PT_BOOL, sfTable},  // 87
    {"DBSetActive", 1, 1, PT_BOOL, sfTable},  // 88
    {"DBAddField", 2, 3, PT_BOOL, sfTable},  // 89
    {"DBSetRecNo", 1, 1, PT_BOOL, sfTable},  // 90
    {"DBInsert", 0, -1, PT_BOOL, sfTable},  // 91
    {"DBDelete", 0, 0, PT_BOOL, sfTable},  // 92
    {"DBGetInt", 1, 1, PT_INT, sfTable},  // 93
    {"DBSetInt", 2, 2, PT_BOOL, sfTable},  // 94
    {"DBGetFloat", 1, 1, PT_FLOAT, sfTable},  // 95
    {"DBSetFloat", 2, 2, PT_BOOL, sfTable},  // 96
    {"DBGetBool", 1, 1, PT_BOOL, sfTable},  // 97
    {"DBSetBool", 2, 2, PT_BOOL, sfTable},  // 98
    {"DBGetStr", 1, 1, PT_STR, sfTable},  // 99
    {"DBSetStr", 2, 2, PT_BOOL, sfTable},  // 100
    {"DBRecordCount", 0, 1, PT_INT, sfTable},  // 101
    {"DBFindFirst", 0, 0, PT_BOOL, sfTable},  // 102
    {"DBFindLast", 0, 0, PT_BOOL, sfTable},  // 103
    {"DBFindNext", 0, 0, PT_BOOL, sfTable},  // 104
    {"DBFindPrior", 0, 0, PT_BOOL, sfTable},  // 105
    {"DBLocate", 2, 4, PT_BOOL, sfTable},  // 106
    {"DBLoadTsvFile", 1, 1, PT_BOOL, sfTable},  // 107
    {"DBDirectGetInt", 7, 7, PT_INT, sfTable},  // 108
    {"DBDirectSetInt", 7, 7, PT_BOOL, sfTable},  // 109
    {"DBDirectGetFloat", 7, 7, PT_FLOAT, sfTable},  // 110
    {"DBDirectSetFloat", 7, 7, PT_BOOL, sfTable},  // 111
    {"DBDirectGetBool", 7, 7, PT_BOOL, sfTable},  // 112
    {"DBDirectSetBool", 7, 7, PT_BOOL, sfTable},  // 113
    {"DBDirectGetStr", 7, 7, PT_STR, sfTable},  // 114
    {"DBDirectSetStr", 7, 7, PT_BOOL, sfTable},  // 115
    {"DBCopyTable", 1, 5, PT_BOOL, sfTable},  // 116
    {"DBDeleteTable", 0, 1, PT_BOOL, sfTable},  // 117
    {"DBInsertTable", 1, 5, PT_BOOL, sfTable},  // 118
    {"DBCopy", 1, 1, PT_BOOL, sfTable},  // 119
    {"DBClearTable", 0, 0, PT_BOOL, sfTable},  // 120
    {"DBSort", 2, 2, PT_BOOL, sfTable},  // 121
    {"DBGetActive", 0, 0, PT_STR, sfTable},  // 122
    {"DBGetRecNo", 0, 1, PT_INT, sfTable},  // 123
    {"DBClearRecord", 0, 1, PT_BOOL, sfTable},  // 124
    {"SetWallPaper", 2, 2, PT_BOOL, sfSystem},  // 125
    {"Min", 2, 2, PT_INT, sfNumber},  // 126
    {"Max", 2, 2, PT_INT, sfNumber},  // 127
    {"Fmin", 2, 2, PT_FLOAT, sfNumber},  // 128
    {"Fmax", 2, 2, PT_FLOAT, sfNumber},  // 129
    {"GetVarType", 1, 1, PT_INT, sfArray},  // 130
    {"GetEnabled", 2, 2, PT_BOOL, sfScene},  // 131
    {"SetEnabled", 3, 3, PT_INT, sfScene},  // 132
    {"AddDelimiter", 2, 2, PT_STR, sfString},  // 133
    {"ListSaveCaption", 0, 2, PT_INT, sfFile},  // 134
    {"OpenUrl", 1, 1, PT_BOOL, sfSystem},  // 135
    {"Calc", 1, 1, PT_STR, sfSystem},  // 136
    {"SaveScreen", 1, 5, PT_BOOL, sfFile},  // 137
    {"StrToIntDef", 2, 2, PT_INT, sfString},  // 138
    {"StrToFloatDef", 2, 2, PT_FLOAT, sfString},  // 139
    {"GetVisible", 2, 2, PT_BOOL, sfScene},  // 140
    {"SetVisible", 3, 3, PT_BOOL, sfScene},  // 141
    {"GetHistoryCount", 1, 1, PT_INT, sfSystem},  // 142
    {"GetHistoryMaxCount", 1, 1, PT_INT, sfSystem},  // 143
    {"SetHistoryMaxCount", 2, 2, PT_BOOL, sfSystem},  // 144
    {"GetGroupIndex", 2, 2, PT_INT, sfScene},  // 145
    {"GetSelected", 2, 2, PT_BOOL, sfScene},  // 146
    {"SetSelected", 3, 3, PT_BOOL, sfScene},  // 147
    {"SelectOpenFile", 1, 2, PT_BOOL, sfSystem},  // 148
    {"SelectSaveFile", 1, 2, PT_BOOL, sfSystem},  // 149
    {"SelectDirectory", 1, 1, PT_BOOL, sfSystem},  // 150
    {"ExtractFile", 1, 3, PT_BOOL, sfFile},  // 151
    {"Chr", 1, 1, PT_STR, sfString},  // 152
    {"Ord", 1, 1, PT_INT, sfString},  // 153
    {"InCabinet", 1, 1, PT_BOOL, sfScene},  // 154
    {"PushVar", 1, -1, PT_BOOL, sfArray},  // 155
    {"PopVar", 0, 0, PT_BOOL, sfArray},  // 156
    {"DeleteStack", 1, 1, PT_BOOL, sfArray},  // 157
    {"CopyFile", 2, 2, PT_BOOL, sfFile},  // 158
    {"DBGetTableCount", 0, 0, PT_INT, sfTable},  // 159
    {"DBGetTable", 2, 3, PT_BOOL, sfTable},  // 160
    {"CreateObject", 2, 3, PT_BOOL, sfScene},  // 161
    {"DeleteObject", 1, 1, PT_BOOL, sfScene},  // 162
    {"GetItem", 2, 2, PT_STR, sfScene},  // 163
    {"UniqueArray", 1, 1, PT_INT, sfArray},  // 164
    {"TrimArray", 1, 2, PT_INT, sfArray},  // 165
    {"GetImeOpened", 1, 1, PT_BOOL, sfScene},  // 166
    {"SetImeOpened", 2, 2, PT_BOOL, sfScene},  // 167
    {"Alert", 1, 1, PT_BOOL, sfSystem},  // 168
};
// clang-format on

bool FindSysFuncName(std::string_view name, std::uint8_t& id) {
  // A plain scan from id 0 upwards, so the first match wins and a later entry with the same name
  // could never be reached by name. For "Copy" it passes ids 0 to 6 and stops at 7; an unknown
  // name costs all 169 comparisons.
  for (int i = 0; i < kSysFuncCount; ++i) {
    // This compares whole names, byte for byte: "CopyMem" does not match "Copy", and neither does
    // "copy". It reads Name as a C string, so every row must have one. If kSysFuncCount were
    // raised without adding a row, the last Name would be null and this comparison would have
    // undefined behaviour.
    if (name == SysFuncTable[i].Name) {
      // The index fits because the highest id is 168. Eight bits hold ids up to 255; at 256 the
      // cast would wrap to 0 and give the id of IntToStr.
      id = static_cast<std::uint8_t>(i);
      return true;
    }
  }
  // On a miss `id` keeps whatever the caller had in it, so the result must be tested before the id
  // is used.
  return false;
}

// The name is checked before the count, so an unknown name with a wrong count raises the name
// error. TSysFuncMan::Execute repeats the count rule for stored calls, with the same limits and
// the same message; a change to the rule or its wording here has to be made there too.
std::uint8_t CheckSysFuncCall(std::string_view name, std::int32_t arguments) {
  // The 0 is only a starting value and does not mean "none": it is the id of IntToStr. Only the
  // lookup's return value tells whether a function was found.
  std::uint8_t id = 0;
  // This has to come before the row is read. Without the throw, an unknown name would go on with
  // id 0 and be held to IntToStr's range of 1 to 2 arguments.
  if (!FindSysFuncName(name, id))
    throw EOrviError("\"" + std::string(name) + "\" 関数名がありません");
  // The id came from a table position, so this index is within bounds.
  const TSysFuncInfo& f = SysFuncTable[id];
  // Both limits are inclusive: StringReplace (3 to 5) accepts 3 and 5 but raises on 2 and 6. The
  // MaxArgs >= 0 test keeps -1 out of the comparison, since every non-negative count is greater
  // than -1 and SetArray (2, -1) would then refuse all calls; with it, 40 arguments pass and 1
  // still raises. A maximum of 0 is a real limit, so DBFindFirst with one argument raises.
  if (arguments < f.MinArgs || (f.MaxArgs >= 0 && arguments > f.MaxArgs)) {
    // The name can be quoted as the caller gave it, because an exact match means it is spelt as in
    // the table. The limits themselves are not part of the message.
    throw EOrviError(std::string(name) + " 引数の数が不正です");
  }
  // Reached only when the name is known and the count is in range, so the caller can index
  // SysFuncTable with this id, for example to read ResultType.
  return id;
}

}  // namespace orvi
