#pragma once

#include <optional>
#include <span>
#include <string>

// brennow-report's command line.

enum class TReportFormat { Text, Json, JsonLines, Csv };

struct TReportOptions {
    TReportFormat format = TReportFormat::Text;
    bool csvHeader = true;
    bool asWindow = false;
    bool firmware = false;
    // A table dumped from a machine's firmware, read instead of this machine's (implies `firmware`).
    std::optional<std::u16string> firmwareTable;
    std::optional<std::u16string> output;
    bool help = false;
    bool version = false;
};

struct TParsedCommandLine {
    std::optional<TReportOptions> options;
    std::string problem;  // what is wrong with the command line (UTF-8), when `options` is empty
};

// The arguments after the program's name.
TParsedCommandLine ParseReportCommandLine(std::span<const std::u16string> arguments);

extern const char kReportHelp[];
extern const char kReportVersion[];
