#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Wall-clock time from the performance counter, in milliseconds.
inline double NowMs() {
    static const double ticksPerMs = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / ticksPerMs;
}

// Sorts `values` in place; the value at `fraction` of the way from the smallest to the largest.
inline double Percentile(std::vector<double>& values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
}

// Sorts `values` in place; the middle value, or the mean of the two middle ones.
inline double Median(std::vector<double>& values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One summary line per figure, in the form the bench script collects: what, value, target, verdict.
inline void PrintFigure(const char* what, const std::string& value, const char* target, bool pass) {
    std::printf("figure: %-22s %s; target %s: %s\n", what, value.c_str(), target, pass ? "PASS" : "FAIL");
    std::fflush(stdout);
}

// A figure with no target of its own: a reference that explains the others.
inline void PrintReference(const char* what, const std::string& value) {
    std::printf("figure: %-22s %s; reference, no target\n", what, value.c_str());
    std::fflush(stdout);
}

inline std::string Format(const char* pattern, double a, double b = 0, double c = 0) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}
