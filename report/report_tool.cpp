/*
 * Runs brennow-report once. It parses the options and then either writes the help or version text
 * or collects a report through the TReportMachine. The report's message lines go to standard
 * error, then the formatted report goes to the output file or to standard output. The exit status
 * is the report's own, kExitUsage for EUsage or kExitFailure for EOutputError; any other exception
 * passes to the caller. A console gets LF line ends, and files and pipes get CR LF.
 */
#include "report_tool.h"

#include <windows.h>

#include "command_line.h"
#include "firmware_table.h"
#include "output_file.h"
#include "report_record.h"
#include "standard_streams.h"

namespace {

constexpr char kProgram[] = "brennow-report";

// Text for a standard handle: as it is on a console, with CR LF line ends in a file or pipe.
std::string ForStandard(DWORD standardHandle, std::string_view text) {
    return IsConsole(standardHandle) ? std::string(text) : WithCrLf(text);
}

}  // namespace

std::int64_t SystemTimeNow() {
    // FILETIME counts 100 ns intervals since 1601; 1970 comes 11,644,473,600 seconds later.
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const std::uint64_t intervals = std::uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime;
    return static_cast<std::int64_t>(intervals / 10'000'000) - 11'644'473'600;
}

TReport MakeReport(const TReportOptions& options, TReportMachine& machine) {
    TReport report =
        CollectReport(machine.source, machine.locale, options.asWindow ? TRowTexts::Window : TRowTexts::Installation);
    report.tool = kProgram;
    report.collectedAt = machine.now();
    if (options.firmware) {
        AddFirmwareKey(
            report,
            [&] {
                // Inside a lambda so the key is read only when AddFirmwareKey asks; a dumped
                // table, when given, replaces this machine's firmware.
                return options.firmwareTable ? ReadFirmwareKeyFile(*options.firmwareTable) : machine.readFirmwareKey();
            },
            "the firmware's product key was not read: ");
    }
    return report;
}

std::string FormatReport(const TReport& report, const TReportOptions& options, bool console) {
    const std::string record =
        ReportRecord(report, options.format, options.csvHeader, console ? TCsvCells::TerminalSafe : TCsvCells::Exact);
    // Only text gets CR LF here; the other formats are returned as ReportRecord made them.
    return options.format == TReportFormat::Text && !console ? WithCrLf(record) : record;
}

void WriteError(std::string_view text) noexcept {
    try {
        // Any failure, out of memory included, is swallowed, which keeps the noexcept promise.
        WriteStandard(STD_ERROR_HANDLE, ForStandard(STD_ERROR_HANDLE, ProgramLine(kProgram, text)));
    } catch (...) {
    }
}

int RunReportTool(std::span<const std::u16string> arguments, TReportMachine& machine) {
    try {
        const TReportOptions options = ParseReportCommandLine(arguments);
        if (options.text) {
            WriteStandard(STD_OUTPUT_HANDLE, ForStandard(STD_OUTPUT_HANDLE, *options.text));
            return kExitOk;
        }
        const TReport report = MakeReport(options, machine);
        // Written before the report, so warnings and errors reach standard error even when writing
        // the report then fails.
        for (const std::string& line : ReportMessageLines(report)) {
            WriteError(line);
        }
        if (options.output) {
            // A file always gets the form for a file or pipe, whether or not standard output is a
            // console.
            WriteFileWhole(*options.output, FormatReport(report, options, false));
        } else {
            WriteStandard(STD_OUTPUT_HANDLE, FormatReport(report, options, IsConsole(STD_OUTPUT_HANDLE)));
        }
        // The report's status (0, 1 or 2, as the help lists them) is the exit status.
        return report.status;
    } catch (const EUsage& error) {
        WriteError(std::string(error.what()) + " (see --help)");
        return kExitUsage;
    } catch (const EOutputError& error) {
        WriteError(error.what());
        return kExitFailure;
    }
}
