#pragma once

#include <string>

#include "report.h"

// CSV (RFC 4180: every text field quoted, CRLF line ends). A null is an empty field with no quotes, an empty
// text is "". A text that starts with '=', '+', '-', '@', TAB or CR, which a spreadsheet would take for a formula,
// is written after an apostrophe. The header names the columns: source, status, error, warnings (one a line), fact
// errors, the fifteen captions, the extra facts, Architecture, Product key (firmware).
std::string ReportCsvHeader();

// The texts as read (Exact: for a file or a pipe), or escaped as the text report escapes them (TerminalSafe: for a
// terminal, which would act on a control character).
enum class TCsvCells { Exact, TerminalSafe };
std::string ReportCsvRow(const TReport& report, TCsvCells cells = TCsvCells::Exact);
