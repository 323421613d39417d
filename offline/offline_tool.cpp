#include "offline_tool.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <new>
#include <optional>
#include <vector>

#include "command_line.h"
#include "firmware_key.h"
#include "hive_fact_source.h"
#include "hive_locations.h"
#include "image_kind.h"
#include "images_loader.h"
#include "offline_options.h"
#include "path_list.h"
#include "record_writer.h"
#include "report.h"

namespace {

// The report of the installation whose hives are `software` and `system` (the one --system names instead, when it
// does), named `source`. Failures become the report's error and status.
TReport ReadHives(const std::string& source, const THiveLocation& software, const THiveLocation& system,
                  const TOfflineOptions& options) {
    try {
        THiveFactSource hives(
            software, options.systemHive ? THiveLocation(*options.systemHive) : system,
            options.systemHive ? THiveFactSource::TSystemHive::Named : THiveFactSource::TSystemHive::Found);
        TReport report =
            CollectReport(hives, EnglishDateLocale(), options.asWindow ? TRowTexts::Window : TRowTexts::Installation);
        report.source = source;
        return report;
    } catch (const EHiveError& error) {
        return FailedReport(source, error.what());
    } catch (const std::bad_alloc&) {
        return FailedReport(source, source + ": out of memory");
    }
}

// The reports of what `path` names, each given to `deliver` as soon as it is read: one for a folder or a hive file;
// one per Windows installation (or per volume or image that cannot be read) for a disk image.
void ReadPath(const std::string& path, const TOfflineOptions& options, const std::function<void(TReport)>& deliver) {
    try {
        if (!IsDiskImage(path)) {
            const THivePaths hives = FindHives(path);
            deliver(ReadHives(path, hives.software, hives.system, options));
            return;
        }
        ReadDiskImage(path, [&](const TImageInstallation& installation) {
            TReport report = installation.error.empty()
                                 ? ReadHives(installation.source, installation.software, installation.system, options)
                                 : FailedReport(installation.source, installation.error);
            report.partitionOffset = installation.offset;
            deliver(std::move(report));
        });
    } catch (const EHiveError& error) {
        deliver(FailedReport(path, error.what()));
    } catch (const std::bad_alloc&) {
        deliver(FailedReport(path, path + ": out of memory"));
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

// Each installation read, reported and let go before the next. A single PATH's reports are held until it is read:
// a disk image may hold several installations, and the output is then that of several.
int ReadAll(const TOfflineOptions& options, const std::string& ownTable, std::FILE* out, TMessages& messages) {
    TPathList paths(options.paths, options.from);
    // CSV cells are escaped for a terminal, and the progress line cleared before a record goes to it.
    const bool outIsTerminal = fileno(out) >= 0 && isatty(fileno(out)) == 1;
    std::optional<TRecordWriter> writer;
    if (options.Several()) {
        writer.emplace(out, options.format, true, options.csvHeader, outIsTerminal);
    }
    int status = kExitOk;
    TBatchTally tally;
    const auto write = [&](const TReport& report) {
        messages.ReportLines(report);
        if (outIsTerminal) {
            messages.ClearProgress();
        }
        writer->Write(report);
        status = WorseStatus(status, report.status);
        tally.Add(report.status);
    };
    std::vector<TReport> held;
    std::size_t done = 0;
    while (const std::optional<std::string> path = paths.Next()) {
        ReadPath(*path, options, [&](TReport read) {
            TReport report = Stamped(std::move(read));
            if (options.firmware) {
                AddTableKey(report, options, ownTable);
            }
            if (writer) {
                write(report);
            } else {
                held.push_back(std::move(report));
            }
        });
        ++done;
        if (options.Several()) {
            messages.Progress(done, paths.Total(), *path);
        }
    }
    if (!writer) {
        if (held.size() > 1 && options.format == TReportFormat::Json) {
            throw EUsage(options.paths.front() + " holds " + std::to_string(held.size()) +
                         " installations, and --json writes one: use --jsonl or --csv");
        }
        writer.emplace(out, options.format, held.size() > 1, options.csvHeader, outIsTerminal);
        for (const TReport& report : held) {
            write(report);
        }
    }
    if (done == 0 && options.firmware) {
        TReport report = Stamped({});
        AddTableKey(report, options, ownTable);
        write(report);
    }
    writer->Finish();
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
