/*
 * Records named performance-counter readings during start-up and prints them later. StartupStep
 * keeps at most 32 in a file-scope array and drops any after that. ReportStartupSteps writes one
 * line per step, with the raw counter converted to milliseconds, and then empties the list.
 */
#include "startup_steps.h"

#include <windows.h>

#include <cstdio>

namespace {

struct TStep {
    const char* name;
    LONGLONG at;
};

TStep steps[32];
int stepCount = 0;

}  // namespace

void StartupStep(const char* name) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // A 33rd step and any later one are ignored.
    if (stepCount < static_cast<int>(sizeof steps / sizeof steps[0])) {
        steps[stepCount++] = {name, now.QuadPart};
    }
}

void ReportStartupSteps() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    for (int i = 0; i < stepCount; ++i) {
        char line[128];
        int length = std::snprintf(line, sizeof line, "step %s %.3f\n", steps[i].name,
                                   static_cast<double>(steps[i].at) * 1000.0 / static_cast<double>(frequency.QuadPart));
        DWORD written = 0;
        if (output != nullptr && output != INVALID_HANDLE_VALUE && length > 0) {
            WriteFile(output, line, static_cast<DWORD>(length), &written, nullptr);
        }
    }
    stepCount = 0;
}
