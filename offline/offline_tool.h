#pragma once

#include <string>
#include <vector>

// brennow-offline: the fifteen facts of an installation that is not running, read from its hive files.
// Exit statuses, as --help lists them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUnreadableInput = 1;
inline constexpr int kExitBadValue = 2;
inline constexpr int kExitUsage = 3;

struct TToolOutput {
    int status = kExitOk;
    std::string out;
    std::string err;
};

// Runs the tool on its arguments (without the program name). `msdmPath` is where the firmware's table is
// read from.
TToolOutput RunOfflineTool(const std::vector<std::string>& arguments, const std::string& msdmPath);
