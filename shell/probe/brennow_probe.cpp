// brennow-probe: drives a running Brennow from the command line (end-to-end checks and headless runs).
//
//   brennow-probe read [--timeout SECONDS]
//       Waits for the Brennow main window. If its error box comes up first, prints one line
//           Error box "<caption>": <text>
//       and presses OK. Once the window is shown, prints its fifteen rows, top to bottom, as
//           <caption>: <value>
//   brennow-probe close [--timeout SECONDS]
//       Closes the Brennow main window (as its close button does) and waits until it is gone.
//
// Output is UTF-8, one line each. The window is found by its class on any desktop of the window station
// (including a Wine virtual desktop), the cells by id. Default timeout 15 s.
// Exit status: 0 done, 1 nothing found in time, 2 wrong usage.

#include <windows.h>

#include <cwchar>
#include <string>

#include "window_probe.h"

namespace {

constexpr DWORD kPollMs = 50;

void WriteLine(const std::wstring& line) {
    std::string bytes = ToUtf8(line) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

bool TimedOut(ULONGLONG deadline) {
    return GetTickCount64() >= deadline;
}

int Read(ULONGLONG deadline) {
    for (;;) {
        HWND form = FindForm1();
        if (form != nullptr) {
            DWORD processId = 0;
            GetWindowThreadProcessId(form, &processId);
            if (HWND box = FindMessageBox(processId); box != nullptr) {
                TErrorBoxText shown = ReadMessageBox(box);
                WriteLine(L"Error box \"" + shown.caption + L"\": " + shown.text);
                AnswerMessageBox(box);
                // Wait for the box to go before looking at the window again.
                while (IsWindow(box) && IsShown(box) && !TimedOut(deadline)) {
                    Sleep(kPollMs);
                }
                continue;
            }
            if (IsShown(form)) {
                for (const TFactPair& pair : ReadFactPairs(form)) {
                    WriteLine(pair.caption + L": " + pair.value);
                }
                return 0;
            }
        }
        if (TimedOut(deadline)) {
            WriteLine(L"brennow-probe: no Brennow window");
            return 1;
        }
        Sleep(kPollMs);
    }
}

int Close(ULONGLONG deadline) {
    HWND form = nullptr;
    while ((form = FindForm1()) == nullptr) {
        if (TimedOut(deadline)) {
            WriteLine(L"brennow-probe: no Brennow window");
            return 1;
        }
        Sleep(kPollMs);
    }
    PostMessageW(form, WM_CLOSE, 0, 0);
    while (IsWindow(form)) {
        if (TimedOut(deadline)) {
            WriteLine(L"brennow-probe: the Brennow window did not close");
            return 1;
        }
        Sleep(kPollMs);
    }
    return 0;
}

int Usage() {
    WriteLine(L"usage: brennow-probe read|close [--timeout SECONDS]");
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && argc != 4) {
        return Usage();
    }
    ULONGLONG timeoutMs = 15000;
    if (argc == 4) {
        wchar_t* end = nullptr;
        double seconds = std::wcstod(argv[3], &end);
        if (std::wcscmp(argv[2], L"--timeout") != 0 || *end != L'\0' || !(seconds > 0)) {
            return Usage();
        }
        timeoutMs = static_cast<ULONGLONG>(seconds * 1000);
    }
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    std::wstring command = argv[1];
    if (command == L"read") {
        return Read(deadline);
    }
    if (command == L"close") {
        return Close(deadline);
    }
    return Usage();
}
