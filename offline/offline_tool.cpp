#include "offline_tool.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "firmware_key.h"
#include "hive_fact_source.h"
#include "hive_file.h"
#include "hive_locations.h"
#include "registry_error.h"
#include "report.h"
#include "utf8_text.h"

namespace {

constexpr char kProgram[] = "brennow-offline";
constexpr char kVersion[] = "brennow-offline 1.0.0\n";
constexpr char kHelp[] = R"help(Usage: brennow-offline [OPTION]... PATH...
  or:  brennow-offline [OPTION]... --from FILE
  or:  brennow-offline --firmware [--firmware-table FILE] [OPTION]... [PATH]

Reports the fifteen facts Brennow's window shows, for Windows installations that are not running, read
from their registry hive files. Nothing is written to them: the hives are opened read-only.

PATH is a mounted Windows volume, its Windows folder, the folder Windows/System32/config, or a SOFTWARE
hive file (the SYSTEM hive is looked for beside it; it gives the computer name and the architecture).

Options:
  --json         one JSON object (one installation)
  --jsonl        JSON Lines: one JSON object a line, one line per installation
  --csv          CSV: one header line, then one line per installation
  --from FILE    also read the installations' paths from FILE, one a line ('-': standard input)
  --as-window    the fifteen rows hold exactly the window's texts (System Type always
                 "32-Bit (x86) Edition", the product key always in the older layout)
  --firmware     also the OEM product key kept in this PC's firmware (ACPI MSDM table, readable by
                 root only); PATH may then be left out
  --firmware-table FILE
                 the same, from an MSDM table file, such as one saved from another machine
  --help         show this help and exit
  --version      show the version and exit

The text output is one "Caption: value" line per fact, in the window's order, then "Architecture" (the
stored processor architecture) and "Product key (firmware)". "System Type" follows the architecture,
and "Activation Code" is decoded in the layout the stored value declares. Memory and boot mode belong to
a running machine: their values are empty (null in JSON and CSV). Control characters in a value are
shown as escapes such as \x1b; JSON and CSV carry the exact text. With several installations the text
output gives each a "Source:" line and a blank line after it. Warnings (a hive whose latest changes sit
in its .LOG1/.LOG2 files) and errors go to standard error, one line each. When standard error is a
terminal and several installations are read, it shows their progress.

Exit status (with several installations, the worst one met: 1, then 2, then 0):
  0  the facts were read
  1  PATH is missing, holds no SOFTWARE hive (a user's NTUSER.DAT or a SYSTEM hive is refused), or a
     hive cannot be read: one line on standard error, nothing on standard output in text, a record
     with its error in JSON and CSV; the firmware's key was asked for and not read; the output cannot
     be written
  2  a value holds bad data: its message goes to standard error, the rows read before it to standard
     output (in JSON and CSV the rows not read are null)
  3  the command line is wrong
)help";

enum class TFormat { Text, Json, JsonLines, Csv };

struct TOptions {
    TFormat format = TFormat::Text;
    bool formatGiven = false;
    bool asWindow = false;
    std::optional<std::string> firmwareTable;  // set when the firmware's key is asked for
    std::optional<std::string> from;
    std::vector<std::string> paths;
};

class EOutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class EUsage : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A list may hold any number of installations.
bool Several(const TOptions& options) {
    return options.from || options.paths.size() > 1;
}

void SetFormat(TOptions& options, TFormat format) {
    if (options.formatGiven && options.format != format) {
        throw EUsage("choose one of --json, --jsonl and --csv");
    }
    options.format = format;
    options.formatGiven = true;
}

TOptions ParseCommandLine(const std::vector<std::string>& arguments, bool& done, std::string& doneText) {
    TOptions options;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // --name VALUE or --name=VALUE
        const auto value = [&](std::string_view name) -> std::optional<std::string> {
            if (argument == name) {
                if (i + 1 == arguments.size()) {
                    throw EUsage("option '" + argument + "' needs a value");
                }
                return arguments[++i];
            }
            if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=') {
                return argument.substr(name.size() + 1);
            }
            return std::nullopt;
        };
        if (optionsEnd || argument == "-" || !argument.starts_with('-')) {
            options.paths.push_back(argument);
        } else if (argument == "--") {
            optionsEnd = true;
        } else if (argument == "--help" || argument == "--version") {
            done = true;
            doneText = argument == "--help" ? kHelp : kVersion;
            return options;
        } else if (argument == "--json") {
            SetFormat(options, TFormat::Json);
        } else if (argument == "--jsonl") {
            SetFormat(options, TFormat::JsonLines);
        } else if (argument == "--csv") {
            SetFormat(options, TFormat::Csv);
        } else if (argument == "--as-window") {
            options.asWindow = true;
        } else if (argument == "--firmware") {
            options.firmwareTable = options.firmwareTable.value_or(kMsdmTablePath);
        } else if (auto table = value("--firmware-table")) {
            options.firmwareTable = std::move(table);
        } else if (auto from = value("--from")) {
            if (options.from) {
                throw EUsage("--from is given twice");
            }
            options.from = std::move(from);
        } else {
            throw EUsage("unknown option '" + argument + "'");
        }
    }
    const bool several = Several(options);
    if (!options.from && options.paths.empty() && !options.firmwareTable) {
        throw EUsage("no installation given");
    }
    if (several && options.format == TFormat::Json) {
        throw EUsage("--json writes one installation: use --jsonl or --csv for several");
    }
    if (several && options.firmwareTable) {
        throw EUsage("the firmware's key belongs to one machine: give at most one installation with it");
    }
    return options;
}

// Standard error: one line per message, each clearing the progress line first.
class TMessages {
  public:
    TMessages(std::FILE* err, bool terminal) : err_(err), terminal_(terminal) {}

    void Line(std::string_view text) {
        ClearProgress();
        const std::string line = std::string(kProgram) + ": " + TerminalSafe(text) + "\n";
        std::fwrite(line.data(), 1, line.size(), err_);
    }

    // "12/1000  35.2/s  PATH", at most ten times a second.
    void Progress(std::size_t done, std::optional<std::size_t> total, const std::string& path) {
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

    void ClearProgress() {
        if (progressShown_) {
            std::fputs("\r\x1b[K", err_);
            progressShown_ = false;
        }
    }

  private:
    std::FILE* err_;
    bool terminal_;
    bool progressShown_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown_{};
};

// The record of an installation that could not be read at all.
TReport FailedReport(const std::string& path, std::string error) {
    TReport report;
    report.source = path;
    report.error = std::move(error);
    report.status = kExitFailure;
    return report;
}

// A report with where its error was met: the hive that holds a bad value, for the message on standard error.
struct TRead {
    TReport report;
    std::string where;
};

// The report of the installation at `path`. Failures become the report's error and status.
TRead ReadInstallation(const std::string& path, bool asWindow) {
    TRead read;
    TReport& report = read.report;
    report.source = path;
    try {
        const THivePaths hives = FindHives(path);
        THiveFactSource source(hives.software, hives.system);
        report.warnings = source.Warnings();
        // A bad architecture value is reported after the rows, as if read after them: the window's rows do
        // not depend on it.
        std::optional<ERegistryException> architectureError;
        try {
            if (std::u16string architecture = source.ReadProcessorArchitecture(); !architecture.empty()) {
                report.architecture = std::move(architecture);
            }
        } catch (const ERegistryException& error) {
            architectureError = error;
        }
        const std::string architectureHive = source.LastReadHive();
        CollectReport(source, EnglishDateLocale(), asWindow, kRunningMachineRows, report);
        read.where = source.LastReadHive();
        if (architectureError && report.status == kExitOk) {
            report.error = Utf8FromUtf16(architectureError->Message());
            report.status = kExitBadValue;
            read.where = architectureHive;
        }
    } catch (const EHiveError& error) {
        report = FailedReport(path, error.what());
    }
    return read;
}

// Writes each report as it is made, so that memory stays flat however many there are.
class TReportWriter {
  public:
    TReportWriter(std::FILE* out, TFormat format, bool several) : out_(out), format_(format), several_(several) {}

    void Write(const TReport& report) {
        std::string text;
        switch (format_) {
            case TFormat::Text:
                text = ReportText(report);
                if (several_ && report.status != kExitFailure) {
                    text = "Source: " + TerminalSafe(std::string_view(report.source)) + "\n" + text + "\n";
                }
                break;
            case TFormat::Json:
                text = ReportJson(report, TJsonLayout::Indented);
                break;
            case TFormat::JsonLines:
                text = ReportJson(report, TJsonLayout::OneLine);
                break;
            case TFormat::Csv:
                text = (written_ ? "" : ReportCsvHeader()) + ReportCsvRow(report);
                break;
        }
        written_ = true;
        WriteRecord(text);
    }

  private:
    // One record, one write(2): runs side by side into one file (xargs -P) never cut into each other's
    // records, and a failed write stops the run at once. A stream without a descriptor goes through stdio.
    void WriteRecord(const std::string& text) {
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

    std::FILE* out_;
    TFormat format_;
    bool several_;
    bool written_ = false;
};

struct TFileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// The paths given on the command line, then those read from --from, one at a time.
class TPathList {
  public:
    explicit TPathList(const TOptions& options)
        : paths_(options.paths), listName_(options.from == "-" ? "standard input" : options.from.value_or("")) {
        if (!options.from) {
            return;
        }
        if (*options.from == "-") {
            lines_ = stdin;
            return;
        }
        file_.reset(std::fopen(options.from->c_str(), "re"));
        if (!file_) {
            throw EHiveError(*options.from + ": cannot read the list of installations: " + std::strerror(errno));
        }
        lines_ = file_.get();
    }

    std::optional<std::size_t> Total() const {
        return lines_ ? std::nullopt : std::optional<std::size_t>(paths_.size());
    }

    std::optional<std::string> Next() {
        if (next_ < paths_.size()) {
            return paths_[next_++];
        }
        while (lines_) {
            std::string line;
            ++lineNumber_;
            int c;
            while ((c = getc_unlocked(lines_)) != EOF && c != '\n') {
                // Not a list of paths (a binary file, or find -print0's output): refused rather than read as
                // paths cut at their first NUL, or held whole however large.
                if (c == '\0') {
                    throw EHiveError(LineName() + " holds a NUL byte: not a path (one path a line)");
                }
                if (line.size() == kListLineLimit) {
                    throw EHiveError(LineName() + " is longer than " + std::to_string(kListLineLimit) +
                                     " bytes: not a path");
                }
                line.push_back(static_cast<char>(c));
            }
            if (c == EOF) {
                if (std::ferror(lines_)) {
                    throw EHiveError(listName_ + ": cannot read the list of installations: " + std::strerror(errno));
                }
                lines_ = nullptr;
            }
            // One path a line; lists written on Windows end their lines with CR LF.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty()) {
                return line;
            }
        }
        return std::nullopt;
    }

  private:
    // A line that holds a path: no longer than the longest path the system takes, with a CR after it.
    static constexpr std::size_t kListLineLimit = PATH_MAX;

    std::string LineName() const { return listName_ + ": line " + std::to_string(lineNumber_); }

    const std::vector<std::string>& paths_;
    std::string listName_;
    std::size_t next_ = 0;
    std::unique_ptr<std::FILE, TFileCloser> file_;
    std::FILE* lines_ = nullptr;
    std::size_t lineNumber_ = 0;
};

void ReportMessages(const TReport& report, const std::string& where, TMessages& messages) {
    for (const std::string& warning : report.warnings) {
        messages.Line("warning: " + warning);
    }
    if (report.error) {
        messages.Line(report.status == kExitBadValue ? where + ": " + *report.error : *report.error);
    }
}

// Each installation read, reported and let go before the next.
int ReadAll(const TOptions& options, std::FILE* out, TMessages& messages) {
    TPathList paths(options);
    const bool several = Several(options);
    TReportWriter writer(out, options.format, several);
    // The progress line is cleared before a record goes to the same terminal.
    const bool outIsTerminal = fileno(out) >= 0 && isatty(fileno(out)) == 1;
    int status = kExitOk;
    std::size_t done = 0;
    while (const std::optional<std::string> path = paths.Next()) {
        TRead read;
        try {
            read = ReadInstallation(*path, options.asWindow);
        } catch (const std::bad_alloc&) {
            read.report = FailedReport(*path, *path + ": out of memory");
        }
        TReport& report = read.report;
        if (options.firmwareTable) {
            AddFirmwareKey(report, ReadFirmwareProductKey(*options.firmwareTable), *options.firmwareTable + ": ");
        }
        ReportMessages(report, read.where, messages);
        if (outIsTerminal) {
            messages.ClearProgress();
        }
        writer.Write(report);
        status = WorseStatus(status, report.status);
        ++done;
        if (several) {
            messages.Progress(done, paths.Total(), *path);
        }
    }
    if (done == 0 && options.firmwareTable) {
        TReport report;
        AddFirmwareKey(report, ReadFirmwareProductKey(*options.firmwareTable), *options.firmwareTable + ": ");
        ReportMessages(report, {}, messages);
        writer.Write(report);
        status = report.status;
    }
    messages.ClearProgress();
    return status;
}

}  // namespace

int RunOfflineTool(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err, bool errIsTerminal) {
    TMessages messages(err, errIsTerminal);
    try {
        bool done = false;
        std::string doneText;
        const TOptions options = ParseCommandLine(arguments, done, doneText);
        if (done) {
            std::fputs(doneText.c_str(), out);
            return std::fflush(out) == 0 ? kExitOk : kExitFailure;
        }
        int status = ReadAll(options, out, messages);
        if (std::fflush(out) != 0 || std::ferror(out)) {
            messages.Line(std::string("cannot write the output: ") + std::strerror(errno));
            status = kExitFailure;
        }
        return status;
    } catch (const EUsage& error) {
        messages.Line(std::string(error.what()) + " (see --help)");
        return kExitUsage;
    } catch (const EHiveError& error) {
        messages.Line(error.what());
        return kExitFailure;
    } catch (const EOutputError& error) {
        messages.Line(error.what());
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        messages.Line("out of memory");
        return kExitFailure;
    } catch (const std::exception& error) {
        messages.Line(std::string("unexpected error: ") + error.what());
        return kExitFailure;
    }
}
