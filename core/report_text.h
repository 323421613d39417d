#pragma once

#include <string>
#include <string_view>

#include "report.h"

// The report as text for people, and text from outside made safe for a terminal.

// The characters that text from outside never shows raw: C0 and C1 controls, DEL, the line and paragraph separators
// (U+2028, U+2029) and the invisible and bidirectional format controls (U+200B-U+200F, U+202A-U+202E,
// U+2060-U+2069, U+FEFF). Each could end a line, start a terminal's escape sequence, or make a text read other than
// it is stored. The text writes them as escapes, JSON as \uXXXX.
bool IsEscapedCharacter(char32_t code);

// Text for a terminal, every escape unambiguous: a backslash is written `\\`; `\xHH` stands for one byte, a C0
// control or DEL (`\x1b`, `\x7f`) or a byte that is not part of valid UTF-8 (`\xff`); `\uXXXX` for one other
// escaped character (a C1 control `\u0085`, `\u2028`, `\u202e`, `\ufeff`). Everything else is kept.
std::string TerminalSafe(std::string_view bytes);
// The same for UTF-16 text; a unit with no partner becomes U+FFFD.
std::string TerminalSafe(std::u16string_view text);

// Bytes such as a path as UTF-8 text that keeps every byte: a backslash as `\\`, each byte that is not part of valid
// UTF-8 as `\xHH`, everything else as it is. Two different paths never give the same text.
std::string ByteExactText(std::string_view bytes);

// "Caption: value" lines in the window's order (Unread rows left out, NoValue rows with the caption alone),
// then "Architecture: ..." when it is known and "Product key (firmware): ..." when it was read. Terminal-safe.
// Warnings and the error are not part of it: the tools write them to standard error.
std::string ReportText(const TReport& report);
