// Start to exit of brennow-report.exe against the empty console program, in turns under the same Wine session:
//
//   bench_console RUNS REPORT_EXE FLOOR_EXE ARGUMENTS...
//
// ARGUMENTS go to the report (such as --json); its standard output goes to NUL, and it must end with status 0.
// One round first that is not counted: neither program pays for the first load of the shared system files.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

struct TProgram {
    const char* label;
    std::wstring path;
    std::wstring arguments;
};

double RunOnce(const TProgram& program) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE nul =
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    std::wstring commandLine = L"\"" + program.path + L"\"" + program.arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    PROCESS_INFORMATION process{};
    const double start = NowMs();
    if (!CreateProcessW(program.path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "bench_console: cannot start %s, error %lu\n", program.label, GetLastError());
        std::exit(1);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    const double ms = NowMs() - start;
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(nul);
    if (status != 0) {
        std::fprintf(stderr, "bench_console: %s ended with status %lu\n", program.label, status);
        std::exit(1);
    }
    return ms;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_console RUNS REPORT_EXE FLOOR_EXE ARGUMENTS...\n");
        return 2;
    }
    const int runs = _wtoi(argv[1]);
    TProgram report{"brennow-report", argv[2], {}};
    for (int i = 4; i < argc; ++i) {
        report.arguments += std::wstring(L" ") + argv[i];
    }
    const TProgram floor{"the empty console program", argv[3], {}};
    std::vector<double> reportMs;
    std::vector<double> floorMs;
    for (int run = 0; run <= runs; ++run) {
        // In turns, each first every other round.
        const bool reportFirst = run % 2 == 0;
        const double a = RunOnce(reportFirst ? report : floor);
        const double b = RunOnce(reportFirst ? floor : report);
        if (run == 0) {
            continue;
        }
        reportMs.push_back(reportFirst ? a : b);
        floorMs.push_back(reportFirst ? b : a);
        std::printf("run %2d: brennow-report %6.1f ms, empty %6.1f ms\n", run, reportMs.back(), floorMs.back());
    }
    const double reportMedian = Median(reportMs);
    const double floorMedian = Median(floorMs);
    const double ratio = reportMedian / floorMedian;
    PrintFigure(
        "report start-up",
        Format("brennow-report %.1f ms / empty console program %.1f ms = %.3f", reportMedian, floorMedian, ratio) +
            Format(" (start to exit, median of %.0f runs each)", runs),
        "<= 1.10", ratio <= 1.10);
    return 0;
}
