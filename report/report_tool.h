#pragma once

#include <span>
#include <cstdint>
#include <string>
#include <string_view>

#include "fact_sheet.h"
#include "report.h"
#include "report_options.h"

// brennow-report: the report of the running Windows, for scripts. Everything but the program's entry, so that
// tests can run it with their own machine.

// The system's time in seconds since 1970 (UTC), from GetSystemTimeAsFileTime.
std::int64_t SystemTimeNow();

struct TReportMachine {
    TFactSource& source;
    TDateLocale locale;
    // This PC's firmware key (GetSystemFirmwareTable), asked only with --firmware; raises EFirmwareKeyError.
    std::string (*readFirmwareKey)();
    // The time, in seconds since 1970 (UTC).
    std::int64_t (*now)() = SystemTimeNow;
};

// The report as the options ask for it: the facts through the machine's source, then the firmware's key.
TReport MakeReport(const TReportOptions& options, TReportMachine& machine);

// The report in the options' format, for a console or for a file or pipe (`console` false): a byte order mark
// before a CSV header, CR LF line ends in text; on a console, CSV cells escaped as the text is.
std::string FormatReport(const TReport& report, const TReportOptions& options, bool console);

// Writes "brennow-report: text" to standard error, the text terminal-safe; a failure there (out of memory
// included) is ignored, as nothing is left to tell it to.
void WriteError(std::string_view text) noexcept;

// The whole program on its arguments. Writes to the standard handles or the output file; returns the exit
// status.
int RunReportTool(std::span<const std::u16string> arguments, TReportMachine& machine);
