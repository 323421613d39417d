// One start-up measured by a driver process of its own; bench/run starts a new driver for every run, in a
// prefix set up apart from the one bench_startup uses:
//
//   bench_startup_once PROGRAM_EXE CLASS_NAME [cells]
//
// Starts the program with CreateProcessW and polls every millisecond for its visible top-level window of
// CLASS_NAME. With "cells" the window counts as shown only once its fifteen value cells hold what
// CollectFacts reads here (empty where this prefix has no value). Prints "shown MS" and, for every line
// "step NAME MS" the program writes to its standard output (the bench-only build that times its own steps),
// the same line with MS counted from the process's creation. Then it closes the window.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "startup_window.h"
#include "fact_sheet.h"
#include "window_probe.h"
#include "windows_fact_source.h"

namespace {

constexpr DWORD kShowTimeoutMs = 30000;
constexpr DWORD kCloseTimeoutMs = 10000;

[[noreturn]] void Fail(const char* what, HANDLE process = nullptr) {
    std::fprintf(stderr, "bench_startup_once: %s\n", what);
    if (process != nullptr) {
        TerminateProcess(process, 1);
    }
    std::exit(1);
}

// What the program wrote, with each "step NAME MS" line's performance-counter time made relative to `start`.
void PrintSteps(HANDLE output, double start) {
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(output, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        text.append(buffer, got);
    }
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(begin, end - begin);
        char name[64] = {};
        double at = 0;
        if (std::sscanf(line.c_str(), "step %63s %lf", name, &at) == 2) {
            std::printf("step %s %.2f\n", name, at - start);
        }
        begin = end + 1;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && lstrcmpW(argv[3], L"cells") != 0)) {
        std::fprintf(stderr, "usage: bench_startup_once PROGRAM_EXE CLASS_NAME [cells]\n");
        return 2;
    }
    const bool cells = argc == 4;
    TFactSheet expected;
    if (cells) {
        TWindowsFactSource source;
        CollectFacts(source, expected, ReadUserDateLocale());
    }

    // The program's standard output is a pipe read once it has closed.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 16)) {
        Fail("CreatePipe failed");
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
    PROCESS_INFORMATION process{};

    const double start = NowMs();
    if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        Fail("CreateProcessW failed");
    }
    CloseHandle(writeEnd);
    HWND window = nullptr;
    double shown = 0;
    for (;;) {
        const HWND found = FindShownWindow(process.dwProcessId, argv[2]);
        const double seen = NowMs();
        if (found != nullptr && (!cells || CellsHold(found, expected))) {
            window = found;
            shown = seen - start;
            break;
        }
        if (seen - start > kShowTimeoutMs || WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
            Fail("no window with its cells filled", process.hProcess);
        }
        Sleep(1);
    }
    WaitForInputIdle(process.hProcess, kCloseTimeoutMs);
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, kCloseTimeoutMs) != WAIT_OBJECT_0) {
        Fail("the window did not close", process.hProcess);
    }
    std::printf("shown %.2f\n", shown);
    PrintSteps(readEnd, start);
    CloseHandle(readEnd);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
