/*
 * Shapes a collected report for output: ChosenFormat maps command-line options to a format,
 * ReportRecord hands the report to that format's writer, and ReportMessageLines gathers the lines
 * for standard error, which ProgramLine then prefixes and escapes.
 */
#include "report_record.h"

#include <algorithm>

#include "report_csv.h"
#include "report_json.h"
#include "report_text.h"

TReportFormat ChosenFormat(const TCommandLine& line, int json, int jsonLines, int csv) {
    // The options are tested in the order JSON, JSON lines, CSV, so if two were present the
    // earlier one would win.
    return line.Has(json)        ? TReportFormat::Json
           : line.Has(jsonLines) ? TReportFormat::JsonLines
           : line.Has(csv)       ? TReportFormat::Csv
                                 : TReportFormat::Text;
}

std::string ReportRecord(const TReport& report, TReportFormat format, bool csvHeader, TCsvCells cells) {
    switch (format) {
        case TReportFormat::Json:
            return ReportJson(report, TJsonLayout::Indented);
        case TReportFormat::JsonLines:
            return ReportJson(report, TJsonLayout::OneLine);
        case TReportFormat::Csv:
            // Without csvHeader the result is a bare row, with no byte order mark and no header.
            return (csvHeader ? ReportCsvStart(cells) : std::string()) + ReportCsvRow(report, cells);
        case TReportFormat::Text:
            break;
    }
    // Text is reached both from its own case and from any value outside the enum.
    return ReportText(report);
}

std::vector<std::string> ReportMessageLines(const TReport& report) {
    std::vector<std::string> lines;
    for (const std::string& warning : report.warnings) {
        lines.push_back("warning: " + warning);
    }
    // One bad value that two facts depend on (SYSTEM's Select\Current) is said once.
    for (const TFactError& error : report.factErrors) {
        // Duplicates are judged on the whole formatted line, so one message from two different
        // files still appears twice. Lines keep the order in which they first appear.
        if (std::string line = FactErrorLine(error); std::find(lines.begin(), lines.end(), line) == lines.end()) {
            lines.push_back(std::move(line));
        }
    }
    if (report.error) {
        lines.push_back(*report.error);
    }
    return lines;
}

std::string ProgramLine(std::string_view program, std::string_view text) {
    std::string line(program);
    line += ": ";
    // Only the text is made terminal-safe; the program name goes out as given.
    line += TerminalSafe(text);
    line += '\n';
    return line;
}
