#pragma once

#include <string>

#include "report.h"

// CSV (RFC 4180: every text field quoted, numbers not, CRLF line ends). A null is an empty field with no quotes,
// an empty text is "". The header names the columns: computerName, then source, status, error, warnings and
// factErrors (one a line), tool, toolVersion, collectedAt, then the named fields (report_fields.h).
std::string ReportCsvHeader();
std::string ReportCsvRow(const TReport& report);

// UTF-8's byte order mark, which a CSV file starts with before its header: Excel, and Windows PowerShell 5.1's
// Import-Csv, read UTF-8 without it in the ANSI code page.
inline constexpr char kCsvByteOrderMark[] = "\xEF\xBB\xBF";
