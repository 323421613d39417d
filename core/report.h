#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fact_sheet.h"
#include "msdm_table.h"

// The report of one installation, as the command-line tools give it to people and scripts: the fifteen rows,
// the facts the window does not show, warnings, and the error that stopped the reading. Its writers, one file
// each, are shared by every tool: report_text.h, report_json.h, report_csv.h.

// The JSON "formatVersion". Version 1 had no version field, no "status" and no "warnings".
inline constexpr int kReportFormatVersion = 2;

// Exit statuses, shared by the command-line tools; a record of a batch carries its own.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;   // the input cannot be read, the output cannot be written, or the
                                         // firmware's table was asked for and cannot be read or is damaged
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
    // replaced). Empty when nothing was read (a firmware-only run, or this running machine).
    std::string source;
    std::array<TReportRow, kFactRowCount> rows;
    // The processor architecture as the installation stores its name ("x86", "AMD64", "ARM64", ...); nothing
    // when it is not known.
    std::optional<std::u16string> architecture;
    // The OEM key kept in the firmware, when it was asked for; `firmwareAsked` without a key: the firmware holds
    // none (a warning says so) or it was not read (the error says why).
    bool firmwareAsked = false;
    std::optional<std::string> firmwareKey;
    // One line each (UTF-8), such as a hive whose latest changes sit in its logs.
    std::vector<std::string> warnings;
    // Why the reading stopped or failed (UTF-8); set whenever `status` is not kExitOk.
    std::optional<std::string> error;
    // The file that holds the bad value the error is about (a hive), for the line on standard error; empty
    // when the error is not about a file's value.
    std::string errorWhere;
    int status = kExitOk;
};

// The worse of two exit statuses: kExitFailure outranks kExitBadValue (nothing read, or a fact asked for and not
// read, is worse than a bad value), and both outrank kExitOk.
int WorseStatus(int a, int b);

// The record of an installation that could not be read at all.
TReport FailedReport(std::string source, std::string error);

// Which texts the fifteen rows hold: the installation's own (System Type from the architecture, the product key
// decoded in the layout its value declares), or exactly the window's.
enum class TRowTexts { Installation, Window };

// Reads every fact through `source` in the collection's order, then the architecture and the warnings. Rows the
// source has no value for are NoValue; "System Type" follows the architecture (NoValue when it is not known)
// unless the rows are the window's. An ERegistryException stops the reading of the rows: its message becomes
// the error, the status kExitBadValue, and the rows not reached stay Unread; the architecture is still read,
// and its own bad value is the error when the rows had none. Any other exception passes through.
TReport CollectReport(TFactSource& source, const TDateLocale& locale, TRowTexts texts);

// Records that the firmware's key was asked for and not read: `problem` joins the report's error (after a bad
// value's message, when there is one) and the status becomes the worse one.
void AddFirmwareProblem(TReport& report, std::string problem);

// Records the firmware's key that `readKey` returns. When it raises EFirmwareHoldsNoKey, the key stays null and a
// warning says so, the status unchanged; when it raises another EFirmwareKeyError, `problemPrefix` and why.
template <typename TReadKey>
void AddFirmwareKey(TReport& report, TReadKey readKey, std::string_view problemPrefix) {
    report.firmwareAsked = true;
    try {
        report.firmwareKey = readKey();
    } catch (const EFirmwareHoldsNoKey& none) {
        report.warnings.emplace_back(none.what());
    } catch (const EFirmwareKeyError& problem) {
        AddFirmwareProblem(report, std::string(problemPrefix) + problem.what());
    }
}

// The text of "System Type" for a stored architecture name: x86, AMD64, ARM64 and IA64 by their edition names,
// any other name as it is stored.
std::u16string SystemTypeFor(std::u16string_view architecture);

// The report's fields as the writers write them: UTF-8 text, or nothing for a null (an empty source or
// architecture is none).
std::optional<std::string> SourceField(const TReport& report);
std::optional<std::string> RowField(const TReportRow& row);
std::optional<std::string> ArchitectureField(const TReport& report);

// The captions of the two facts after the rows.
inline constexpr std::u16string_view kArchitectureCaption = u"Architecture";
inline constexpr std::u16string_view kFirmwareKeyCaption = u"Product key (firmware)";
