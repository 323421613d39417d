#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fact_sheet.h"
#include "msdm_table.h"

// The report of one installation, as the command-line tools give it to people and scripts: the fifteen rows,
// the facts the window does not show, warnings, and the error that stopped the reading. One module writes it
// in every format, so that every tool writes the same report the same way.

// The JSON "formatVersion". Version 1 had no version field, no "status" and no "warnings".
inline constexpr int kReportFormatVersion = 2;

// Exit statuses, shared by the command-line tools; a record of a batch carries its own.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;   // the input cannot be read, the output cannot be written, or the
                                         // firmware's key was asked for and not read
inline constexpr int kExitBadValue = 2;  // a stored value holds bad data: the rows before it are reported
inline constexpr int kExitUsage = 3;

enum class TRowState : std::uint8_t {
    Unread,   // the reading stopped before this row: null in JSON and CSV, left out of the text
    NoValue,  // this source has no value for it (memory offline, System Type with no architecture): null in
              // JSON and CSV, "Caption:" alone in the text
    Read,     // `text`, possibly empty
};

struct TReportRow {
    TRowState state = TRowState::Unread;
    std::u16string text;
};

struct TReport {
    // What was read, as the user named it (a path; on Linux any bytes, shown as UTF-8 with invalid bytes
    // replaced). Empty when nothing was read (a firmware-only run).
    std::string source;
    std::array<TReportRow, kFactRowCount> rows;
    // The processor architecture as the installation stores its name ("x86", "AMD64", "ARM64", ...); nothing
    // when it is not known.
    std::optional<std::u16string> architecture;
    // The OEM key kept in the firmware, when it was asked for; `firmwareAsked` without a key: not read.
    bool firmwareAsked = false;
    std::optional<std::string> firmwareKey;
    // One line each (UTF-8), such as a hive whose latest changes sit in its logs.
    std::vector<std::string> warnings;
    // Why the reading stopped or failed (UTF-8); set whenever `status` is not kExitOk.
    std::optional<std::string> error;
    int status = kExitOk;
};

// The worse of two exit statuses: kExitFailure outranks kExitBadValue (nothing read, or a fact asked for and not
// read, is worse than a bad value), and both outrank kExitOk.
int WorseStatus(int a, int b);

// Records the firmware's key in `report`, or why it was not read: then `problemPrefix` and the problem join the
// report's error (after a bad value's message, when there is one) and the status becomes the worse one.
void AddFirmwareKey(TReport& report, TFirmwareKey firmware, std::string_view problemPrefix);

// The text of "System Type" for a stored architecture name: x86, AMD64, ARM64 and IA64 by their edition names,
// any other name as it is stored.
std::u16string SystemTypeFor(std::u16string_view architecture);

// Reads every fact through `source` in the collection's order into `report.rows`. The reports' rows are true
// to the installation: "System Type" follows `report.architecture` (NoValue when it is not known), and the
// product key is decoded in the layout its value declares. With `asWindow` every row holds exactly the
// window's text instead. Rows in `noValueRows` are NoValue. An ERegistryException stops the reading: its
// message becomes `report.error`, the status kExitBadValue, and the rows not reached stay Unread. Any other
// exception passes through.
void CollectReport(TFactSource& source, const TDateLocale& locale, bool asWindow, std::span<const TFactRow> noValueRows,
                   TReport& report);

// Text for a terminal: nothing in it can end a line or start an escape sequence. C0 and C1 controls, DEL,
// U+2028 and U+2029 are written as visible escapes (`\x1b`, `\x7f`, `\x85`, `\u2028`); a UTF-16 unit with
// no partner becomes U+FFFD. Everything else, backslashes included, is kept.
std::string TerminalSafe(std::u16string_view text);
// The same for UTF-8 text such as a path: invalid bytes become U+FFFD first.
std::string TerminalSafe(std::string_view utf8);

// "Caption: value" lines in the window's order (Unread rows left out, NoValue rows with the caption alone),
// then "Architecture: ..." when it is known and "Product key (firmware): ..." when it was read. Terminal-safe.
// Warnings and the error are not part of it: the tools write them to standard error.
std::string ReportText(const TReport& report);

// One JSON object: formatVersion, source (null when empty), status, facts (caption and value pairs, null for
// rows without a value), architecture, firmwareProductKey (only when asked), warnings, error. Indented over
// several lines, or on one line for JSON Lines; either ends with a newline.
enum class TJsonLayout { Indented, OneLine };
std::string ReportJson(const TReport& report, TJsonLayout layout);

// CSV (RFC 4180: every text field quoted, CRLF line ends). A null is an empty field with no quotes, an empty
// text is "". The header names the columns: source, status, error, warnings (one a line), the fifteen
// captions, Architecture, Product key (firmware).
std::string ReportCsvHeader();
std::string ReportCsvRow(const TReport& report);
