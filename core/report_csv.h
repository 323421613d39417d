#pragma once

#include <string>

#include "report.h"

// CSV (RFC 4180: every text field quoted, CRLF line ends). A null is an empty field with no quotes, an empty
// text is "". The header names the columns: source, status, error, warnings (one a line), the fifteen
// captions, Architecture, Product key (firmware).
std::string ReportCsvHeader();
std::string ReportCsvRow(const TReport& report);
