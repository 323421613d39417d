#pragma once

#include <sys/resource.h>

#include <string>
#include <vector>

// brennow-offline run as a user runs it, for the tool's tests.

struct TRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string FileText(const std::string& path);

// Runs the tool with `input` on its standard input; with `addressSpace`, under that limit of memory; with
// `outPath`, writing its standard output there (such as /dev/full) instead of to a file of the test's.
TRun RunTool(const std::vector<std::string>& arguments, const std::string& input = {}, rlim_t addressSpace = 0,
             const std::string& outPath = {});

// Runs the tool with `onTerminal` (standard output or standard error) on a pseudo-terminal in raw mode, so its
// bytes arrive as written, and the other stream in a file.
TRun RunToolOnTerminal(const std::vector<std::string>& arguments, int onTerminal);
