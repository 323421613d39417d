#pragma once

#include <string>

#include "report.h"

// One JSON object: formatVersion, source (null when empty), status, facts (caption and value pairs, null for
// rows without a value), architecture, firmwareProductKey (only when asked), warnings, error. Indented over
// several lines, or on one line for JSON Lines; either ends with a newline. docs/report-format.md describes
// the fields.
enum class TJsonLayout { Indented, OneLine };
std::string ReportJson(const TReport& report, TJsonLayout layout);
