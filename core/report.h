#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fact_sheet.h"
#include "installation_identity.h"
#include "msdm_table.h"

// The report of one installation, as the command-line tools give it to people and scripts: the fifteen rows,
// the facts the window does not show, warnings, the facts whose values hold bad data, and the error that kept it
// from being read. Its writers, one file each, are shared by every tool: report_text.h, report_json.h,
// report_csv.h, with the named fields of report_fields.h.

// The JSON "formatVersion". Version 1 had no version field, no "status" and no "warnings"; version 2 had no named
// fields, no "factErrors" and no tool or time, and its "error" also held the bad value that stopped the reading.
inline constexpr int kReportFormatVersion = 3;

// The tools' version, as their --version and every report give it.
inline constexpr std::string_view kBrennowVersion = BRENNOW_VERSION;

// Exit statuses, shared by the command-line tools; a record of a batch carries its own.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;   // the input cannot be read, the output cannot be written, or the
                                         // firmware's table was asked for and cannot be read or is damaged
inline constexpr int kExitBadValue = 2;  // a stored value holds bad data: its fact is null, the others are read
inline constexpr int kExitUsage = 3;

enum class TRowState : std::uint8_t {
    Unread,   // a bad value, or the window's reading stopped before this row: null in JSON and CSV, left out of
              // the text
    NoValue,  // nothing is stored for it, or this source has no value for it (memory offline, System Type with
              // no architecture): null in JSON and CSV, "Caption:" alone in the text
    Read,     // `text`, possibly empty
};

struct TReportRow {
    TRowState state = TRowState::Unread;
    std::u16string text;
};

// A fact whose stored value holds bad data: the fact's caption (one of the program's own), the message, and the
// file that holds the value (a hive; empty on a running machine).
struct TFactError {
    std::u16string_view caption;
    std::string message;
    std::string where;
};

struct TReport {
    // The tool that wrote the report ("brennow-offline"), and when it collected it (seconds since 1970, UTC).
    std::string tool;
    std::optional<std::int64_t> collectedAt;
    // What was read, as the user named it (a path; on Linux any bytes, every one of them shown: see SourceField).
    // Empty when nothing was read (a firmware-only run, or this running machine).
    std::string source;
    // Where the volume read starts in the disk image `source` names, in bytes; nothing when no image was read.
    std::optional<std::uint64_t> partitionOffset;
    std::array<TReportRow, kFactRowCount> rows;
    std::array<TReportRow, kExtraFactCount> extras;
    // The numbers behind the date, memory and boot mode rows, for the named fields.
    TFactNumbers numbers;
    // The processor architecture as the installation stores its name ("x86", "AMD64", "ARM64", ...); nothing
    // when it is not known.
    std::optional<std::u16string> architecture;
    // The OEM key kept in the firmware, when it was asked for; `firmwareAsked` without a key: the firmware holds
    // none (a warning says so) or it was not read (the error says why).
    bool firmwareAsked = false;
    std::optional<std::string> firmwareKey;
    // One line each (UTF-8), such as a hive whose latest changes sit in its logs.
    std::vector<std::string> warnings;
    // One for each fact whose value holds bad data (status kExitBadValue), in the order they were read.
    std::vector<TFactError> factErrors;
    // Why the installation could not be read, or why the firmware's key could not be read (UTF-8); set when
    // `status` is kExitFailure.
    std::optional<std::string> error;
    int status = kExitOk;
};

// The worse of two exit statuses: kExitFailure outranks kExitBadValue (nothing read, or a fact asked for and not
// read, is worse than a bad value), and both outrank kExitOk.
int WorseStatus(int a, int b);

// The record of an installation that could not be read at all.
TReport FailedReport(std::string source, std::string error);

// Which texts the fifteen rows hold: the installation's own, or exactly the window's.
// - Installation: every fact is read whatever another's value holds; a value that is not stored is no value
//   (null), never a made-up text; a key that is not stored is no value, with a warning; the product key is
//   decoded in the layout its value declares; "System Type" follows the architecture; "Operating System" says
//   Windows 11 where the stored name still says Windows 10; "Internal Version" is Major.Minor where stored.
// - Window: the window's texts, and its reading stops at the first bad value (the later rows stay Unread).
enum class TRowTexts { Installation, Window };

// Reads every fact through `source` in the collection's order, then the extra facts, the architecture and the
// warnings. A bad value (ERegistryException) leaves its fact Unread and adds a TFactError (status kExitBadValue).
// Rows the source has no value for are NoValue. Any other exception passes through.
TReport CollectReport(TFactSource& source, const TDateLocale& locale, TRowTexts texts);

// Records that the firmware's key was asked for and not read: `problem` joins the report's error (after the
// installation's, when it could not be read) and the status becomes kExitFailure.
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
// architecture is none). The source keeps every byte of the path (ByteExactText: a backslash as `\\`, a byte that
// is not part of valid UTF-8 as `\xHH`), so two paths never give one source.
std::optional<std::string> SourceField(const TReport& report);
std::optional<std::string> RowField(const TReportRow& row);
// A fact error as one line: "where: message", or the message alone.
std::string FactErrorLine(const TFactError& error);
std::optional<std::string> ArchitectureField(const TReport& report);

// The captions of the two facts after the rows.
inline constexpr std::u16string_view kArchitectureCaption = u"Architecture";
inline constexpr std::u16string_view kFirmwareKeyCaption = u"Product key (firmware)";
