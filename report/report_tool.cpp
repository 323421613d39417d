#include "report_tool.h"

#include <windows.h>

#include "firmware_table.h"
#include "output_file.h"
#include "standard_streams.h"
#include "system_error.h"

namespace {

constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

bool WriteError(std::string_view text) {
    const bool console = IsConsole(STD_ERROR_HANDLE);
    return WriteStandard(STD_ERROR_HANDLE, console ? std::string(text) : WithCrLf(text));
}

}  // namespace

TReport MakeReport(const TReportOptions& options, TReportMachine& machine) {
    TReport report;
    report.architecture = machine.architecture;
    CollectReport(machine.source, machine.locale, options.asWindow, {}, report);
    if (options.firmware) {
        AddFirmwareKey(report,
                       options.firmwareTable ? ReadFirmwareKeyFile(*options.firmwareTable) : machine.readFirmwareKey(),
                       "the firmware's product key was not read: ");
    }
    return report;
}

std::string FormatReport(const TReport& report, const TReportOptions& options, bool console) {
    switch (options.format) {
        case TReportFormat::Json:
            return ReportJson(report, TJsonLayout::Indented);
        case TReportFormat::JsonLines:
            return ReportJson(report, TJsonLayout::OneLine);
        case TReportFormat::Csv: {
            // Excel takes a CSV file for UTF-8 only with the mark; a console shows it as a stray character.
            std::string csv = options.csvHeader ? (console ? "" : kUtf8ByteOrderMark) + ReportCsvHeader() : "";
            return csv + ReportCsvRow(report);
        }
        case TReportFormat::Text:
            break;
    }
    return console ? ReportText(report) : WithCrLf(ReportText(report));
}

std::string ProgramMessage(std::string_view text) {
    return "brennow-report: " + TerminalSafe(text) + "\n";
}

std::string ReportMessages(const TReport& report) {
    std::string messages;
    for (const std::string& warning : report.warnings) {
        messages += ProgramMessage(warning);
    }
    if (report.error) {
        messages += ProgramMessage(*report.error);
    }
    return messages;
}

int RunReportTool(std::span<const std::u16string> arguments, TReportMachine& machine) {
    const TParsedCommandLine parsed = ParseReportCommandLine(arguments);
    if (!parsed.options) {
        WriteError(ProgramMessage(parsed.problem));
        return kExitUsage;
    }
    const TReportOptions& options = *parsed.options;
    if (options.help || options.version) {
        const std::string text = options.help ? kReportHelp : kReportVersion;
        return WriteStandard(STD_OUTPUT_HANDLE, IsConsole(STD_OUTPUT_HANDLE) ? text : WithCrLf(text)) ? kExitOk
                                                                                                      : kExitFailure;
    }

    const TReport report = MakeReport(options, machine);
    WriteError(ReportMessages(report));
    if (options.output) {
        if (const std::string problem = WriteFileWhole(*options.output, FormatReport(report, options, false));
            !problem.empty()) {
            WriteError(ProgramMessage(problem));
            return kExitFailure;
        }
        return report.status;
    }
    const bool console = IsConsole(STD_OUTPUT_HANDLE);
    if (!WriteStandard(STD_OUTPUT_HANDLE, FormatReport(report, options, console))) {
        WriteError(ProgramMessage("cannot write to standard output: " + SystemErrorText(GetLastError())));
        return kExitFailure;
    }
    return report.status;
}
