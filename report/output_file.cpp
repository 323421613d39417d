#include "output_file.h"

#include <windows.h>

#include <algorithm>

#include "brennow_error.h"
#include "standard_streams.h"
#include "system_error.h"
#include "utf8_text.h"
#include "wide_text.h"
#include "win_handles.h"

namespace {

// The absolute path of `path` as the process sees it (relative to its current folder and drive).
std::u16string FullPath(std::u16string_view path) {
    const std::u16string terminated(path);
    std::u16string full(MAX_PATH, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = GetFullPathNameW(Wide(terminated), static_cast<DWORD>(full.size()), Wide(full), nullptr);
        if (length == 0) {
            return terminated;
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.assign(length, u'\0');
    }
    return terminated;
}

std::u16string Hex(unsigned long value) {
    constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string text;
    do {
        text.insert(text.begin(), kDigits[value & 0xf]);
        value >>= 4;
    } while (value != 0);
    return text;
}

// A new, empty file beside the target, its name unique to this process; CREATE_NEW never opens another
// writer's file, whichever machine it runs on.
TKernelHandle CreateTemporaryFile(const std::u16string& folder, std::u16string& name) {
    const std::u16string stem =
        folder + u"~brennow-report-" + Hex(GetCurrentProcessId()) + u"-" + Hex(GetTickCount()) + u"-";
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        name = stem + Hex(attempt) + u".tmp";
        TKernelHandle file =
            FileHandle(CreateFileW(Wide(name), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file || (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)) {
            return file;
        }
    }
    return {};
}

// Another process renaming onto the same target at this moment makes Windows refuse for an instant (the target
// is open for its replacement): a few more tries.
bool MoveOver(const std::u16string& from, const std::u16string& to) {
    constexpr int kTries = 20;
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(Wide(from), Wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        const DWORD error = GetLastError();
        if (attempt == kTries || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)) {
            return false;
        }
        Sleep(10 * attempt);
    }
}

// The device namespace, where Windows puts the names it keeps for devices (the full path of "NUL" or "COM1" is
// "\\.\NUL", "\\.\COM1") and where named pipes live.
bool IsDevicePath(std::u16string_view fullPath) {
    return fullPath.starts_with(u"\\\\.\\");
}

// A device cannot be replaced by a rename: the bytes go to it as they are.
void WriteToDevice(std::u16string_view path, const std::string& shown, std::string_view bytes) {
    const std::u16string terminated(path);
    const TKernelHandle device =
        FileHandle(CreateFileW(Wide(terminated), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!device || !WriteAllBytes(device.get(), bytes)) {
        const DWORD error = GetLastError();
        throw EOutputError("cannot write " + shown + ": " + SystemErrorText(error));
    }
}

}  // namespace

std::u16string ExtendedLengthPath(std::u16string_view fullPath) {
    if (fullPath.starts_with(u"\\\\?\\") || fullPath.starts_with(u"\\\\.\\") || fullPath.starts_with(u"\\??\\")) {
        return std::u16string(fullPath);
    }
    if (fullPath.starts_with(u"\\\\")) {
        return u"\\\\?\\UNC\\" + std::u16string(fullPath.substr(2));
    }
    return u"\\\\?\\" + std::u16string(fullPath);
}

void WriteFileWhole(std::u16string_view path, std::string_view bytes) {
    const std::string shown = Utf8FromUtf16(path);
    const std::u16string fullPath = FullPath(path);
    if (IsDevicePath(fullPath)) {
        WriteToDevice(path, shown, bytes);
        return;
    }
    const std::u16string target = ExtendedLengthPath(fullPath);
    const std::size_t slash = target.find_last_of(u'\\');
    if (slash == std::u16string::npos || slash + 1 == target.size()) {
        throw EOutputError("cannot write " + shown + ": not a file name");
    }
    const DWORD attributes = GetFileAttributesW(Wide(target));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw EOutputError("cannot write " + shown + ": it is a folder");
    }
    std::u16string temporary;
    TKernelHandle file = CreateTemporaryFile(target.substr(0, slash + 1), temporary);
    if (!file) {
        throw EOutputError("cannot write " + shown + ": " + SystemErrorText(GetLastError()));
    }
    bool written = WriteAllBytes(file.get(), bytes) && FlushFileBuffers(file.get());
    DWORD error = written ? ERROR_SUCCESS : GetLastError();
    file.reset();
    if (written && !MoveOver(temporary, target)) {
        written = false;
        error = GetLastError();
    }
    if (!written) {
        DeleteFileW(Wide(temporary));
        throw EOutputError("cannot write " + shown + ": " + SystemErrorText(error));
    }
}
