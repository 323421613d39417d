#pragma once

#include <optional>
#include <span>
#include <string>

#include "report_record.h"

// brennow-report's command line.

struct TReportOptions {
    TReportFormat format = TReportFormat::Text;
    bool csvHeader = true;
    bool asWindow = false;
    bool firmware = false;
    // A table dumped from a machine's firmware, read instead of this machine's (implies `firmware`).
    std::optional<std::u16string> firmwareTable;
    std::optional<std::u16string> output;
    // --help or --version: this text (UTF-8) is all the run writes.
    std::optional<std::string> text;
};

// The arguments after the program's name. Raises EUsage when the command line is wrong.
TReportOptions ParseReportCommandLine(std::span<const std::u16string> arguments);
