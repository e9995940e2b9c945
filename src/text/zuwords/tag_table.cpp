#include "text/zuwords/tag.h"

namespace orvi {

// Kind 2 + index. Openers and their closers sit side by side.
const char* const MarkupTagTable[kMarkupTagCount] = {
    "A",  "/A",    "B",     "/B",    "FONT",  "/FONT", "I",   "/I",       "S",      "/S",
    "U",  "/U",    "NOBR",  "/NOBR", "RUBY",  "/RUBY", "DIV", "/DIV",     "INDENT", "UNDENT",
    "BR", "CLEAR", "EVENT", "WAIT",  "/WAIT", "VAR",   "IMG", "HISTCHAR",
};

}  // namespace orvi
