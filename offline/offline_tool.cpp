#include "offline_tool.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>

#include "command_line.h"
#include "firmware_key.h"
#include "hive_fact_source.h"
#include "hive_locations.h"
#include "offline_options.h"
#include "path_list.h"
#include "record_writer.h"
#include "report.h"

namespace {

// The report of the installation at `path`. Failures become the report's error and status.
TReport ReadInstallation(const std::string& path, const TOfflineOptions& options) {
    try {
        const THivePaths hives = FindHives(path);
        THiveFactSource source(
            hives.software, options.systemHive.value_or(hives.system),
            options.systemHive ? THiveFactSource::TSystemHive::Named : THiveFactSource::TSystemHive::Found);
        TReport report =
            CollectReport(source, EnglishDateLocale(), options.asWindow ? TRowTexts::Window : TRowTexts::Installation);
        report.source = path;
        return report;
    } catch (const EHiveError& error) {
        return FailedReport(path, error.what());
    } catch (const std::bad_alloc&) {
        return FailedReport(path, path + ": out of memory");
    }
}

// The firmware's key from the table file the user named, or else from this PC's own table at `ownTable`.
void AddTableKey(TReport& report, const TOfflineOptions& options, const std::string& ownTable) {
    const std::string& path = options.firmwareTable ? *options.firmwareTable : ownTable;
    const TMsdmTableOrigin origin = options.firmwareTable ? TMsdmTableOrigin::NamedFile : TMsdmTableOrigin::Firmware;
    AddFirmwareKey(
        report, [&] { return ReadFirmwareProductKey(path, origin); }, path + ": ");
}

// The report as this tool's, collected now.
TReport Stamped(TReport report) {
    report.tool = "brennow-offline";
    report.collectedAt = std::time(nullptr);
    return report;
}

// Each installation read, reported and let go before the next.
int ReadAll(const TOfflineOptions& options, const std::string& ownTable, std::FILE* out, TMessages& messages) {
    TPathList paths(options.paths, options.from);
    // The progress line is cleared before a record goes to the same terminal; CSV cells are escaped for it.
    const bool outIsTerminal = fileno(out) >= 0 && isatty(fileno(out)) == 1;
    TRecordWriter writer(out, options.format, options.Several(), options.csvHeader, outIsTerminal);
    int status = kExitOk;
    std::size_t done = 0;
    TBatchTally tally;
    while (const std::optional<std::string> path = paths.Next()) {
        TReport report = Stamped(ReadInstallation(*path, options));
        if (options.firmware) {
            AddTableKey(report, options, ownTable);
        }
        messages.ReportLines(report);
        // The progress line is cleared before a record goes to the same terminal.
        if (outIsTerminal) {
            messages.ClearProgress();
        }
        writer.Write(report);
        status = WorseStatus(status, report.status);
        tally.Add(report.status);
        ++done;
        if (options.Several()) {
            messages.Progress(done, paths.Total(), *path);
        }
    }
    if (done == 0 && options.firmware) {
        TReport report = Stamped({});
        AddTableKey(report, options, ownTable);
        messages.ReportLines(report);
        writer.Write(report);
        status = report.status;
    }
    writer.Finish();
    messages.ClearProgress();
    if (options.Several()) {
        messages.Summary(tally);
    }
    return status;
}

// Standard output flushed; when it cannot be written, one line says so and the status is kExitFailure.
int Flushed(std::FILE* out, TMessages& messages, int status) {
    if (std::fflush(out) == 0 && !std::ferror(out)) {
        return status;
    }
    messages.Line(std::string("cannot write the output: ") + std::strerror(errno));
    return kExitFailure;
}

}  // namespace

int RunOfflineTool(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err, bool errIsTerminal,
                   const std::string& ownTable) {
    TMessages messages(err, errIsTerminal);
    try {
        const TOfflineOptions options = ParseOfflineCommandLine(arguments);
        if (options.text) {
            std::fputs(options.text->c_str(), out);
            return Flushed(out, messages, kExitOk);
        }
        return Flushed(out, messages, ReadAll(options, ownTable, out, messages));
    } catch (const EUsage& error) {
        messages.Line(std::string(error.what()) + " (see --help)");
        return kExitUsage;
    } catch (const EBrennowError& error) {
        // A list that cannot be read, the output that cannot be written.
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
