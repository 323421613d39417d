// Start-up and memory of brennow.exe against the floor programs, in turns under the same Wine session:
//
//   bench_startup RUNS BRENNOW_EXE FLOOR_EXE CONTROLS_FLOOR_EXE
//
// FLOOR_EXE shows one empty window; CONTROLS_FLOOR_EXE the same window holding Brennow's controls, empty.
// The ratio over the controls is the target's: it is what Brennow's own work adds to what the platform charges
// for its window's controls. The ratio over the empty window is printed as a reference, with no target: most of
// that gap is Wine's cost of child windows, which no program with these controls can avoid.
//
// A run starts the program with CreateProcessW and polls (every millisecond) for a visible top-level
// window of the child of the program's class. For Brennow the window counts as shown only once its fifteen
// value cells hold what CollectFacts reads here, in this prefix; they must all be non-empty. Then the
// child's peak working set is read (after it went idle, so the first paint is in it) and the window closed.

#include <windows.h>
#include <psapi.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.h"
#include "startup_window.h"
#include "fact_sheet.h"
#include "form1_layout.h"
#include "window_probe.h"
#include "windows_fact_source.h"

namespace {

constexpr DWORD kShowTimeoutMs = 30000;
constexpr DWORD kCloseTimeoutMs = 10000;

struct TProgram {
    const char* label;
    std::wstring path;
    const wchar_t* className;
    const TFactSheet* expectedCells;  // null: a window with no cells
};

struct TSample {
    double shownMs = 0;
    double idleMs = 0;
    double peakWorkingSetMiB = 0;
};

[[noreturn]] void Fail(const char* what, const TProgram& program) {
    std::fprintf(stderr, "bench_startup: %s (%s)\n", what, program.label);
    std::exit(1);
}

TSample RunOnce(const TProgram& program) {
    std::wstring commandLine = L"\"" + program.path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};

    const double start = NowMs();
    if (!CreateProcessW(program.path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        Fail("CreateProcessW failed", program);
    }
    TSample sample;
    HWND window = nullptr;
    for (;;) {
        window = FindShownWindow(process.dwProcessId, program.className);
        const double seen = NowMs();
        if (window != nullptr && (program.expectedCells == nullptr || CellsHold(window, *program.expectedCells))) {
            sample.shownMs = seen - start;
            break;
        }
        if (seen - start > kShowTimeoutMs || WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
            Fail("no window with its cells filled", program);
        }
        Sleep(1);
    }
    WaitForInputIdle(process.hProcess, kCloseTimeoutMs);
    sample.idleMs = NowMs() - start;

    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory)) {
        sample.peakWorkingSetMiB = static_cast<double>(memory.PeakWorkingSetSize) / (1024.0 * 1024.0);
    }

    PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, kCloseTimeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        Fail("the window did not close", program);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return sample;
}

std::vector<double> Field(const std::vector<TSample>& samples, double TSample::*field) {
    std::vector<double> values;
    for (const TSample& sample : samples) {
        values.push_back(sample.*field);
    }
    return values;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5 || _wtoi(argv[1]) < 1) {
        std::fprintf(stderr, "usage: bench_startup RUNS BRENNOW_EXE FLOOR_EXE CONTROLS_FLOOR_EXE\n");
        return 2;
    }
    const int runs = _wtoi(argv[1]);

    TFactSheet expected;
    TWindowsFactSource source;
    CollectFacts(source, expected, ReadUserDateLocale());
    for (std::size_t row = 0; row < kFactRowCount; ++row) {
        if (expected.Get(static_cast<TFactRow>(row)).empty()) {
            std::fprintf(stderr, "bench_startup: row %zu reads empty in this prefix; fill its value first\n", row);
            return 1;
        }
    }

    const TProgram brennow{"brennow", argv[2], kForm1ClassName, &expected};
    const TProgram floor{"floor", argv[3], L"Brennow.Floor", nullptr};
    const TProgram controls{"controls", argv[4], L"Brennow.Floor", nullptr};
    enum : std::size_t { kFloor, kControls, kBrennow };
    const TProgram* const programs[] = {&floor, &controls, &brennow};
    constexpr std::size_t kPrograms = std::size(programs);

    // One unmeasured start each, so that none pays for the first load of the shared system DLLs.
    for (const TProgram* program : programs) {
        RunOnce(*program);
    }

    std::vector<TSample> samples[kPrograms];
    for (int run = 0; run < runs; ++run) {
        // Forwards, then backwards, so that a drift in the machine's load falls on all alike.
        for (std::size_t turn = 0; turn < kPrograms; ++turn) {
            const std::size_t which = run % 2 == 0 ? turn : kPrograms - 1 - turn;
            samples[which].push_back(RunOnce(*programs[which]));
        }
        const TSample& f = samples[kFloor].back();
        const TSample& c = samples[kControls].back();
        const TSample& b = samples[kBrennow].back();
        std::printf(
            "run %2d: brennow shown %6.1f ms, idle %6.1f ms, peak %5.1f MiB | controls shown %6.1f ms | floor shown "
            "%6.1f ms, idle %6.1f ms, peak %5.1f MiB\n",
            run + 1, b.shownMs, b.idleMs, b.peakWorkingSetMiB, c.shownMs, f.shownMs, f.idleMs, f.peakWorkingSetMiB);
    }

    const auto median = [](const std::vector<TSample>& values, double TSample::*field) {
        std::vector<double> picked = Field(values, field);
        return Median(picked);
    };
    const std::vector<TSample>& floorSamples = samples[kFloor];
    const std::vector<TSample>& brennowSamples = samples[kBrennow];
    const double brennowShown = median(brennowSamples, &TSample::shownMs);
    const double floorShown = median(floorSamples, &TSample::shownMs);
    const double controlsShown = median(samples[kControls], &TSample::shownMs);
    const double brennowIdle = median(brennowSamples, &TSample::idleMs);
    const double floorIdle = median(floorSamples, &TSample::idleMs);
    const double brennowPeak = median(brennowSamples, &TSample::peakWorkingSetMiB);
    const double floorPeak = median(floorSamples, &TSample::peakWorkingSetMiB);
    std::printf(
        "medians of %d runs: shown brennow %.1f ms, controls %.1f ms, floor %.1f ms; idle brennow %.1f ms, floor "
        "%.1f ms\n",
        runs, brennowShown, controlsShown, floorShown, brennowIdle, floorIdle);

    const double startupRatio = brennowShown / floorShown;
    PrintReference("start-up",
                   Format("brennow %.1f ms / floor %.1f ms = %.3f", brennowShown, floorShown, startupRatio) +
                       Format(" (median of %.0f runs each)", runs));
    const double ownWorkRatio = brennowShown / controlsShown;
    PrintFigure(
        "start-up over controls",
        Format("brennow %.1f ms / the same controls, empty, %.1f ms = %.3f", brennowShown, controlsShown, ownWorkRatio),
        "<= 1.10", ownWorkRatio <= 1.10);
    const double memoryRatio = brennowPeak / floorPeak;
    PrintFigure("peak working set",
                Format("brennow %.1f MiB / floor %.1f MiB = %.3f", brennowPeak, floorPeak, memoryRatio), "<= 1.20",
                floorPeak > 0 && memoryRatio <= 1.20);
    return 0;
}
