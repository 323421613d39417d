#include "report_options.h"

#include <array>
#include <string_view>

#include "utf8_text.h"

const char kReportHelp[] = R"help(Usage: brennow-report [--json | --jsonl | --csv [--no-header]] [--as-window]
                      [--firmware | --firmware-table FILE] [--output FILE]

Writes the facts Brennow's window shows about this Windows installation, for scripts and logon scripts:
the fifteen rows, then the processor architecture and, when asked, the OEM product key kept in the
firmware. It shows no window, asks nothing and changes nothing on the machine.

  --json                one JSON object: formatVersion, source (null: this machine), status,
                        facts [{caption, value}], architecture, firmwareProductKey (when asked),
                        warnings, error
  --jsonl               the same object on one line (JSON Lines: files from many machines join up
                        into one file)
  --csv                 CSV for Excel: UTF-8 with a byte order mark, a header line, one row;
                        fields quoted, lines ended with CR LF
  --no-header           CSV without the header line and the byte order mark, to append to a file
  --as-window           the fifteen rows exactly as the window shows them; otherwise "System Type"
                        follows the architecture and the key is decoded in the layout its value
                        declares (Windows 8 and later)
  --firmware            also the OEM product key from the firmware's ACPI MSDM table (Windows Vista
                        and later)
  --firmware-table FILE the same from an MSDM table dumped to FILE
  --output FILE         write to FILE instead of standard output, whole or not at all: a temporary
                        file in the same folder, then renamed over FILE (UNC and long paths work)
  --help                this text
  --version             the version

Text is one "Caption: value" line per fact in the window's order; characters that could control a
terminal are shown as escapes (\x1b). On a console any name shows as it is; redirected or written to a
file, text is UTF-8 with CR LF line ends. Warnings and errors go to standard error, one line each.

Exit status:
  0  the report was written
  1  the output cannot be written (nothing is left behind), or the firmware's key was asked for and
     not read (one line says why; the other facts are written)
  2  a registry value holds bad data: its message on standard error, the rows read before it in the
     report
  3  the command line is wrong
)help";

const char kReportVersion[] = "brennow-report 1.0.0\n";

namespace {

struct TFormatOption {
    std::u16string_view name;
    TReportFormat format;
};

constexpr std::array<TFormatOption, 3> kFormatOptions = {{
    {u"--json", TReportFormat::Json},
    {u"--jsonl", TReportFormat::JsonLines},
    {u"--csv", TReportFormat::Csv},
}};

TParsedCommandLine Problem(std::string problem) {
    return {std::nullopt, std::move(problem) + " (see --help)"};
}

// The value of an option that takes one: "--output FILE" or "--output=FILE".
struct TValueOption {
    std::u16string_view name;
    std::optional<std::u16string> TReportOptions::*field;
};

constexpr std::array<TValueOption, 2> kValueOptions = {{
    {u"--output", &TReportOptions::output},
    {u"--firmware-table", &TReportOptions::firmwareTable},
}};

}  // namespace

TParsedCommandLine ParseReportCommandLine(std::span<const std::u16string> arguments) {
    TReportOptions options;
    bool formatGiven = false;
    bool noHeader = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::u16string_view argument = arguments[i];
        const std::string shown = "'" + Utf8FromUtf16(argument) + "'";
        bool matched = false;
        for (const TFormatOption& option : kFormatOptions) {
            if (argument == option.name) {
                if (formatGiven) {
                    return Problem("one output format at a time: " + shown);
                }
                formatGiven = true;
                options.format = option.format;
                matched = true;
            }
        }
        for (const TValueOption& option : kValueOptions) {
            const bool separate = argument == option.name;
            const bool joined = argument.starts_with(option.name) && argument.size() > option.name.size() &&
                                argument[option.name.size()] == u'=';
            if (!separate && !joined) {
                continue;
            }
            const std::string name = Utf8FromUtf16(option.name);
            if (separate && i + 1 == arguments.size()) {
                return Problem(name + " needs a file name");
            }
            const std::u16string value(separate ? std::u16string_view(arguments[++i])
                                                : argument.substr(option.name.size() + 1));
            if (value.empty()) {
                return Problem(name + " needs a file name");
            }
            if (options.*option.field) {
                return Problem(name + " is given twice");
            }
            options.*option.field = value;
            matched = true;
        }
        if (matched) {
            continue;
        }
        if (argument == u"--no-header") {
            noHeader = true;
        } else if (argument == u"--as-window") {
            options.asWindow = true;
        } else if (argument == u"--firmware") {
            options.firmware = true;
        } else if (argument == u"--help" || argument == u"-h" || argument == u"/?") {
            options.help = true;
        } else if (argument == u"--version") {
            options.version = true;
        } else if (argument.starts_with(u"-") || argument.starts_with(u"/")) {
            return Problem("unknown option " + shown);
        } else {
            return Problem("unexpected argument " + shown + ": the report is of this machine");
        }
    }
    if (noHeader) {
        if (options.format != TReportFormat::Csv) {
            return Problem("--no-header goes with --csv");
        }
        options.csvHeader = false;
    }
    if (options.firmwareTable) {
        options.firmware = true;
    }
    return {options, {}};
}
