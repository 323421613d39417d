#include "offline_tool.h"

#include <algorithm>
#include <optional>

#include "fact_sheet.h"
#include "firmware_key.h"
#include "hive_fact_source.h"
#include "hive_file.h"
#include "hive_locations.h"
#include "json_text.h"
#include "product_key.h"
#include "registry_error.h"
#include "utf8_text.h"
#include "value_formatting.h"

namespace {

constexpr char kProgram[] = "brennow-offline";
constexpr char kVersion[] = "brennow-offline 1.0.0\n";
constexpr char kHelp[] = R"help(Usage: brennow-offline [--json] [--firmware] [PATH]

Shows the fifteen facts Brennow's window shows, for a Windows installation that is not running, read
from its registry hive files. Nothing is written: the hives are opened read-only.

PATH is a mounted Windows volume, its Windows folder, the folder Windows\System32\config, or a SOFTWARE
hive file (the SYSTEM hive is looked for beside it; it gives the computer name and the architecture).

  --json       one JSON object: {"source", "facts": [{"caption", "value"}], "architecture",
               "productKeyWindows8", "firmwareProductKey" (with --firmware), "error"}
  --firmware   also the OEM product key kept in this PC's firmware (ACPI MSDM table, readable by
               root only); PATH may then be left out
  --help       this text
  --version    the version

Text output is one "Caption: value" line per fact, in the window's order, then the lines the window
does not have: "Architecture", "Product key (Windows 8 and later)" when the key is stored in that
layout, and "Product key (firmware)". Memory and boot mode belong to a running machine: their values
are empty (null in JSON). Dates are written with English names.

Exit status:
  0  the facts were read
  1  PATH is missing, holds no hive, or a hive cannot be read (unreadable, not a hive, damaged, or
     not a SOFTWARE or SYSTEM hive where one is expected); nothing is written to standard output

A hive that was not cleanly written (its latest changes may sit in its .LOG1/.LOG2 files, which are
not applied) is read as it is, with one warning line on standard error; the status is unchanged.
  2  a value holds bad data: its message goes to standard error, the rows gathered before it to
     standard output
  3  the command line is wrong
)help";

struct TReport {
    std::optional<std::string> source;
    TFactSheet sheet;
    std::optional<std::u16string> architecture;
    std::optional<std::u16string> windows8Key;
    std::optional<TFirmwareKey> firmware;
    std::optional<std::u16string> error;
};

bool IsRunningMachineRow(TFactRow row) {
    return std::find(kRunningMachineRows.begin(), kRunningMachineRows.end(), row) != kRunningMachineRows.end();
}

TFactRow RowAt(std::size_t index) {
    return static_cast<TFactRow>(index);
}

void AddLine(std::string& out, std::string_view caption, const std::string& value) {
    out += caption;
    out += ':';
    if (!value.empty()) {
        out += ' ';
        out += value;
    }
    out += '\n';
}

std::string TextReport(const TReport& report) {
    std::string out;
    if (report.source) {
        for (std::size_t i = 0; i < kFactRowCount; ++i) {
            const TFactRow row = RowAt(i);
            AddLine(out, Utf8FromUtf16(FactRowCaption(row)),
                    IsRunningMachineRow(row) ? std::string{} : Utf8FromUtf16(report.sheet.Get(row)));
        }
    }
    if (report.architecture) {
        AddLine(out, "Architecture", Utf8FromUtf16(*report.architecture));
    }
    if (report.windows8Key) {
        AddLine(out, "Product key (Windows 8 and later)", Utf8FromUtf16(*report.windows8Key));
    }
    if (report.firmware && report.firmware->key) {
        AddLine(out, "Product key (firmware)", *report.firmware->key);
    }
    return out;
}

std::string JsonOrNull(const std::optional<std::u16string>& text) {
    return text ? JsonString(Utf8FromUtf16(*text)) : "null";
}

std::string JsonReport(const TReport& report) {
    std::string out = "{\n  \"source\": ";
    out += report.source ? JsonString(*report.source) : "null";
    out += ",\n  \"facts\": [";
    if (report.source) {
        for (std::size_t i = 0; i < kFactRowCount; ++i) {
            const TFactRow row = RowAt(i);
            out += i == 0 ? "\n    " : ",\n    ";
            out += "{\"caption\": " + JsonString(Utf8FromUtf16(FactRowCaption(row))) + ", \"value\": ";
            out += IsRunningMachineRow(row) ? "null" : JsonString(Utf8FromUtf16(report.sheet.Get(row)));
            out += '}';
        }
        out += "\n  ";
    }
    out += "],\n  \"architecture\": " + JsonOrNull(report.architecture);
    out += ",\n  \"productKeyWindows8\": " + JsonOrNull(report.windows8Key);
    if (report.firmware) {
        out += ",\n  \"firmwareProductKey\": ";
        out += report.firmware->key ? JsonString(*report.firmware->key) : "null";
    }
    out += ",\n  \"error\": " + JsonOrNull(report.error) + "\n}\n";
    return out;
}

std::string ErrorLine(std::string_view what) {
    return std::string(kProgram) + ": " + ValidUtf8(what) + "\n";
}

TToolOutput UsageError(std::string_view problem) {
    return {kExitUsage, {}, ErrorLine(std::string(problem) + " (see --help)")};
}

}  // namespace

TToolOutput RunOfflineTool(const std::vector<std::string>& arguments, const std::string& msdmPath) {
    bool json = false;
    bool firmware = false;
    bool optionsEnd = false;
    std::optional<std::string> path;
    for (const std::string& argument : arguments) {
        if (!optionsEnd && argument == "--help") {
            return {kExitOk, kHelp, {}};
        } else if (!optionsEnd && argument == "--version") {
            return {kExitOk, kVersion, {}};
        } else if (!optionsEnd && argument == "--json") {
            json = true;
        } else if (!optionsEnd && argument == "--firmware") {
            firmware = true;
        } else if (!optionsEnd && argument == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && argument.size() > 1 && argument.front() == '-') {
            return UsageError("unknown option '" + argument + "'");
        } else if (path) {
            return UsageError("one installation at a time");
        } else {
            path = argument;
        }
    }
    if (!path && !firmware) {
        return UsageError("no installation given");
    }

    TToolOutput output;
    TReport report;
    if (path) {
        try {
            const THivePaths hives = FindHives(*path);
            // A hive that cannot be read at all, or is not of its kind, is found here, before anything is
            // written.
            THiveFactSource source(hives.software, hives.system);
            report.source = hives.software;
            for (const std::string& warning : source.Warnings()) {
                output.err += ErrorLine(warning);
            }
            try {
                CollectFacts(source, report.sheet, EnglishDateLocale());
                if (std::u16string architecture = source.ReadProcessorArchitecture(); !architecture.empty()) {
                    report.architecture = std::move(architecture);
                }
                if (const std::vector<std::uint8_t> productId = source.ReadDigitalProductId();
                    HasWindows8KeyLayout(productId)) {
                    report.windows8Key = DecodeWindows8ProductKey(productId);
                }
            } catch (const ERegistryException& error) {
                report.error = error.Message();
                output.status = kExitBadValue;
                output.err += ErrorLine(hives.software + ": " + Utf8FromUtf16(error.Message()));
            }
        } catch (const EHiveError& error) {
            return {kExitUnreadableInput, {}, ErrorLine(error.what())};
        }
    }
    if (firmware) {
        report.firmware = ReadFirmwareProductKey(msdmPath);
        if (!report.firmware->key) {
            output.err += ErrorLine(msdmPath + ": " + report.firmware->problem);
        }
    }
    output.out = json ? JsonReport(report) : TextReport(report);
    return output;
}
