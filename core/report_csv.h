#pragma once

#include <string>

#include "report.h"

// CSV (RFC 4180: every text field quoted, numbers not, CRLF line ends). A null is an empty field with no quotes,
// an empty text is "". A text that starts with '=', '+', '-', '@', TAB or CR, which a spreadsheet would take for a
// formula, is written after an apostrophe. The header names the columns: computerName, then source, status, error,
// warnings and factErrors (one a line), tool, toolVersion, collectedAt, then the named fields (report_fields.h).
std::string ReportCsvHeader();

// The texts as read (Exact: for a file or a pipe), or escaped as the text report escapes them (TerminalSafe: for a
// terminal, which would act on a control character).
enum class TCsvCells { Exact, TerminalSafe };
std::string ReportCsvRow(const TReport& report, TCsvCells cells = TCsvCells::Exact);

// What a CSV starts with: UTF-8's byte order mark, then the header line (Exact: a file or a pipe; Excel, and Windows
// PowerShell 5.1's Import-Csv, read UTF-8 without the mark in the ANSI code page); the header alone on a terminal
// (TerminalSafe), which would show the mark as a stray character.
std::string ReportCsvStart(TCsvCells cells);
