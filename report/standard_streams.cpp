/*
 * Writes UTF-8 text to standard output or standard error. A console handle gets the text converted
 * to UTF-16 and written with WriteConsoleW in pieces. Any other handle gets the bytes through
 * WriteFile, looping until every byte is taken. IsConsole chooses the path at each write. A
 * failure becomes EOutputError naming the stream and the system's reason.
 */
#include "standard_streams.h"

#include <algorithm>

#include "brennow_error.h"
#include "system_error.h"

namespace {

// GetStdHandle gives null when the process has no such handle and INVALID_HANDLE_VALUE when the
// call fails.
bool IsUsable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

std::wstring WideFromUtf8(std::string_view utf8) {
    // Returned early because MultiByteToWideChar fails on a length of zero.
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    // A failed count of 0 gives an empty string, so the second call writes nothing.
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

bool WriteToConsole(HANDLE console, std::string_view utf8) {
    const std::wstring text = WideFromUtf8(utf8);
    // Consoles before Windows 8 refuse large writes (a 64 KiB shared buffer): a few thousand units at a time.
    constexpr std::size_t kChunk = 8192;
    for (std::size_t done = 0; done < text.size();) {
        std::size_t count = std::min(kChunk, text.size() - done);
        // A piece never ends between the two halves of a character beyond U+FFFF.
        if (count > 1 && done + count < text.size() && IS_HIGH_SURROGATE(text[done + count - 1])) {
            --count;
        }
        DWORD written = 0;
        // Zero written counts as failure, or the loop would never end; adding written handles a
        // partial write.
        if (!WriteConsoleW(console, text.data() + done, static_cast<DWORD>(count), &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

bool IsConsole(DWORD standardHandle) {
    const HANDLE handle = GetStdHandle(standardHandle);
    DWORD mode = 0;
    // NUL is a character device too, but GetConsoleMode fails on it, so it is written as bytes.
    return IsUsable(handle) && GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

void WriteStandard(DWORD standardHandle, std::string_view utf8) {
    const HANDLE handle = GetStdHandle(standardHandle);
    const bool written = IsUsable(handle)
                             ? (IsConsole(standardHandle) ? WriteToConsole(handle, utf8) : WriteAllBytes(handle, utf8))
                             : utf8.empty();
    if (!written) {
        // Without a handle GetLastError would not name the cause, so ERROR_INVALID_HANDLE is
        // reported.
        const DWORD error = IsUsable(handle) ? GetLastError() : ERROR_INVALID_HANDLE;
        throw EOutputError(std::string("cannot write to ") +
                           (standardHandle == STD_ERROR_HANDLE ? "standard error: " : "standard output: ") +
                           SystemErrorText(error));
    }
}

std::string WithCrLf(std::string_view text) {
    std::string result;
    // One extra byte per sixteen is reserved for the inserted CRs.
    result.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An LF that already follows a CR is left alone: "a\r\nb\n" becomes "a\r\nb\r\n".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            result += '\r';
        }
        result += text[i];
    }
    return result;
}

bool WriteAllBytes(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        // Pieces of at most 1 MiB keep the DWORD count from overflowing on very large text.
        const DWORD count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        // Zero written counts as failure, or the loop would spin for ever.
        if (!WriteFile(file, bytes.data(), count, &written, nullptr) || written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}
