#pragma once

#include <string>
#include <string_view>

#include "report.h"

// The report as text for people, and text from outside made safe for a terminal.

// Text for a terminal: nothing in it can end a line or start an escape sequence. C0 and C1 controls, DEL,
// U+2028 and U+2029 are written as visible escapes (`\x1b`, `\x7f`, `\x85`, `\u2028`); a UTF-16 unit with
// no partner becomes U+FFFD. Everything else, backslashes included, is kept.
std::string TerminalSafe(std::u16string_view text);
// The same for UTF-8 text such as a path: invalid bytes become U+FFFD first.
std::string TerminalSafe(std::string_view utf8);

// "Caption: value" lines in the window's order (Unread rows left out, NoValue rows with the caption alone),
// then "Architecture: ..." when it is known and "Product key (firmware): ..." when it was read. Terminal-safe.
// Warnings and the error are not part of it: the tools write them to standard error.
std::string ReportText(const TReport& report);
