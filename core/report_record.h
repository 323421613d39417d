#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "report_csv.h"
#include "report.h"

// One report as a tool writes it, in the format its command line chose, and what it says on standard error.

enum class TReportFormat { Text, Json, JsonLines, Csv };

// The format a command line chose with the options whose ids are given (one group: at most one is there); text
// when none is.
TReportFormat ChosenFormat(const TCommandLine& line, int json, int jsonLines, int csv);

// The report as one record: text lines, an indented JSON object, one JSON line, or a CSV row, after the CSV's start
// (ReportCsvStart: the byte order mark outside a terminal, and the header line) when `csvHeader`, its cells as
// `cells` asks (escaped for a terminal, or exact). Ends with a newline (CR LF in CSV).
std::string ReportRecord(const TReport& report, TReportFormat format, bool csvHeader, TCsvCells cells);

// The report's lines for standard error: each warning ("warning: ..."), each bad value once (after the file that
// holds it, when there is one), then the error. Not yet terminal-safe (see ProgramLine).
std::vector<std::string> ReportMessageLines(const TReport& report);

// "program: text\n", the text terminal-safe: every line a tool writes to standard error.
std::string ProgramLine(std::string_view program, std::string_view text);
