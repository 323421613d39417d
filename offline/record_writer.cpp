#include "record_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "report_csv.h"
#include "report_text.h"

namespace {

constexpr char kProgram[] = "brennow-offline";

}  // namespace

TRecordWriter::TRecordWriter(std::FILE* out, TReportFormat format, bool several, bool csvHeader, bool outIsTerminal)
    : out_(out),
      format_(format),
      several_(several),
      csvHeader_(csvHeader),
      csvCells_(outIsTerminal ? TCsvCells::TerminalSafe : TCsvCells::Exact) {}

void TRecordWriter::Finish() {
    if (format_ == TReportFormat::Csv && csvHeader_ && !written_) {
        written_ = true;
        WriteRecord(ReportCsvStart(csvCells_));
    }
}

void TRecordWriter::Write(const TReport& report) {
    std::string text = ReportRecord(report, format_, csvHeader_ && !written_, csvCells_);
    if (format_ == TReportFormat::Text && several_ && report.status != kExitFailure) {
        text = "Source: " + TerminalSafe(std::string_view(report.source)) + "\n" + text + "\n";
    }
    written_ = true;
    WriteRecord(text);
}

// A failed write stops the run at once. A stream without a descriptor goes through stdio.
void TRecordWriter::WriteRecord(const std::string& text) {
    const int fd = fileno(out_);
    if (fd < 0) {
        std::fwrite(text.data(), 1, text.size(), out_);
        return;
    }
    std::fflush(out_);
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote < 0) {
            throw EOutputError(std::string("cannot write the output: ") + std::strerror(errno));
        }
        done += static_cast<std::size_t>(wrote);
    }
}

void TMessages::Line(std::string_view text) {
    ClearProgress();
    const std::string line = ProgramLine(kProgram, text);
    std::fwrite(line.data(), 1, line.size(), err_);
}

void TMessages::ReportLines(const TReport& report) {
    for (const std::string& line : ReportMessageLines(report)) {
        Line(line);
    }
}

void TMessages::Progress(std::size_t done, std::optional<std::size_t> total, const std::string& path) {
    if (!terminal_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (done > 1 && now - shown_ < std::chrono::milliseconds(100) && (!total || done != *total)) {
        return;
    }
    shown_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    char figures[64];
    std::snprintf(figures, sizeof figures, "%zu%s%s  %.1f/s  ", done, total ? "/" : " done",
                  total ? std::to_string(*total).c_str() : "", seconds > 0 ? done / seconds : 0.0);
    std::string shownPath = TerminalSafe(std::string_view(path));
    constexpr std::size_t kPathRoom = 50;
    if (shownPath.size() > kPathRoom) {
        shownPath = "..." + shownPath.substr(shownPath.size() - kPathRoom);
    }
    const std::string line = "\r\x1b[K" + std::string(figures) + shownPath;
    std::fwrite(line.data(), 1, line.size(), err_);
    std::fflush(err_);
    progressShown_ = true;
}

void TMessages::ClearProgress() {
    if (progressShown_) {
        std::fputs("\r\x1b[K", err_);
        progressShown_ = false;
    }
}

void TMessages::Summary(const TBatchTally& tally) {
    if (terminal_) {
        Line(std::to_string(tally.read) + " read, " + std::to_string(tally.badValues) + " with bad values, " +
             std::to_string(tally.failed) + " failed");
    }
}

void TBatchTally::Add(int status) {
    ++(status == kExitFailure ? failed : status == kExitBadValue ? badValues : read);
}
