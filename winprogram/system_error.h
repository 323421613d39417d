#pragma once

#include <windows.h>

#include <string>

#include "win_handles.h"

// How the system's message is laid out: its lines as written, or joined into one line (the closing line break
// then a space).
enum class TMessageLines { kAsWritten, kJoined };

// The system's own message for `error`; empty where it has none. Each program shows it in a form of its own: the
// window's is Win32ErrorMessage (shell/toolkit.h), a console's SystemErrorText. Inline, so that the window takes in
// no object file for it: a program keeps every function of each object file it links (the unwind tables are kept
// whole), and system_error.cpp's form needs the UTF-8 code.
inline std::wstring SystemMessage(DWORD error, TMessageLines lines) {
    const DWORD lineFlags = lines == TMessageLines::kJoined ? FORMAT_MESSAGE_MAX_WIDTH_MASK : 0;
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | lineFlags,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const TLocalMemory<wchar_t> owned(text);
    return std::wstring(text, length);
}

// A system error's message on one line (UTF-8), with its number, for a console: "Access is denied. (error 5)";
// "system error (error N)" where the system has none.
std::string SystemErrorText(DWORD error);
