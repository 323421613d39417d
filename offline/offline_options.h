#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "report_record.h"

// brennow-offline's command line.

struct TOfflineOptions {
    TReportFormat format = TReportFormat::Text;
    bool asWindow = false;
    bool csvHeader = true;
    // The firmware's key is asked for: from this PC's firmware, or from `firmwareTable` when a file is named.
    bool firmware = false;
    std::optional<std::string> firmwareTable;
    std::optional<std::string> systemHive;  // the SYSTEM hive to read instead of the one beside SOFTWARE
    std::optional<std::string> from;
    std::vector<std::string> paths;
    // --help or --version: this text is all the run writes.
    std::optional<std::string> text;

    // A list may hold any number of installations.
    bool Several() const { return from || paths.size() > 1; }
};

// The arguments after the program's name. Raises EUsage when the command line is wrong.
TOfflineOptions ParseOfflineCommandLine(std::span<const std::string> arguments);
