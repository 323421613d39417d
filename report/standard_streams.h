#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Standard output and standard error of a console program. On a console, text goes through WriteConsoleW, so
// that any name shows as it is whatever the console's code page; redirected to a file or a pipe, it is written
// as the UTF-8 bytes it is.

// Whether the standard handle (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE) is a console.
bool IsConsole(DWORD standardHandle);

// Writes all of `utf8`. Raises EOutputError naming the stream and the system's reason when it could not (no such
// handle, a closed pipe, a full disk).
void WriteStandard(DWORD standardHandle, std::string_view utf8);

// Writes all of `bytes` to a file or pipe, in pieces WriteFile takes; false, with GetLastError's reason, when it
// could not (the Win32 primitive both writers above build on).
bool WriteAllBytes(HANDLE file, std::string_view bytes);

// Text with CR LF line ends, as files on Windows have them.
std::string WithCrLf(std::string_view text);
