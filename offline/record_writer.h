#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "offline_options.h"
#include "report.h"
#include "report_record.h"

// What brennow-offline writes: the records on standard output, the messages and the progress on standard error.

// Writes each report as it is made, so that memory stays flat however many there are. Each record goes out in
// one write(2): runs side by side into one file (xargs -P) never cut into each other's records. CSV cells are
// exact, or escaped as the text is when `outIsTerminal`. Raises EOutputError when a write fails.
// CSV starts with the byte order mark (not on a terminal) and the header line, unless `csvHeader` is false.
class TRecordWriter {
  public:
    TRecordWriter(std::FILE* out, TReportFormat format, bool several, bool csvHeader, bool outIsTerminal);

    void Write(const TReport& report);
    // After the last record: a CSV that had none still gets its header, so that the file is a table.
    void Finish();

  private:
    void WriteRecord(const std::string& text);

    std::FILE* out_;
    TReportFormat format_;
    bool several_;
    bool csvHeader_;
    TCsvCells csvCells_;
    bool written_ = false;
};

// How the installations of a batch went, by their status: read (0), with bad values (2), failed (1).
struct TBatchTally {
    std::size_t read = 0;
    std::size_t badValues = 0;
    std::size_t failed = 0;

    void Add(int status);
};

// Standard error: one line per message ("brennow-offline: ..."), terminal-safe, each clearing the progress line
// first; and, on a terminal only, the progress of a batch and its summary.
class TMessages {
  public:
    TMessages(std::FILE* err, bool terminal) : err_(err), terminal_(terminal) {}

    void Line(std::string_view text);
    // The report's warnings, then its error (ReportMessageLines).
    void ReportLines(const TReport& report);

    // "12/1000  35.2/s  PATH", at most ten times a second.
    void Progress(std::size_t done, std::optional<std::size_t> total, const std::string& path);
    void ClearProgress();
    // "403 read, 2 with bad values, 1 failed", on a terminal only.
    void Summary(const TBatchTally& tally);

  private:
    std::FILE* err_;
    bool terminal_;
    bool progressShown_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown_{};
};
