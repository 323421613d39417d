/*
 * Turns brennow-report's arguments into TReportOptions. Each UTF-16 argument is first converted to
 * UTF-8, and it must convert back unchanged. ParseCommandLine then matches the arguments against
 * the kOptions table. Help or version ends parsing with a finished text. Otherwise any operand is
 * refused, and the format, header, window, firmware and output choices are read off the parsed
 * line. The same table also yields the options listing placed between kHelpStart and kHelpEnd, and
 * every wrong input raises EUsage naming the problem in one line.
 */
#include "report_options.h"

#include <vector>

#include "command_line.h"
#include "utf8_text.h"

namespace {

// The ids ParseCommandLine reports options by; one id may have several table entries, which is how
// -h, -? and /? all read as kHelp.
enum TReportOption {
    kJson,
    kJsonLines,
    kCsv,
    kNoHeader,
    kAsWindow,
    kFirmware,
    kFirmwareTable,
    kOutput,
    kHelp,
    kVersion
};

// Set on the three format entries only; ChosenFormat picks among them, and the tests expect
// "--json --csv" to be refused with "choose one of --json, --jsonl and --csv" while "--json
// --json" is accepted.
constexpr int kFormatGroup = 1;

// Each entry gives the id, spelling, value name ("FILE" for the options that take one), help text,
// group and a last flag, set only on the help and version entries, whose id line.Ending() then
// reports.
constexpr TOption kOptions[] = {
    {kJson, "--json", "",
     "one JSON object: formatVersion, source (null: this machine), status,\n"
     "facts [{caption, value}], architecture, firmwareProductKey (when asked),\n"
     "warnings, error",
     kFormatGroup},
    {kJsonLines, "--jsonl", "",
     "the same object on one line (JSON Lines: files from many machines join up\n"
     "into one file)",
     kFormatGroup},
    {kCsv, "--csv", "",
     "CSV for Excel: UTF-8 with a byte order mark, a header line, one row;\n"
     "fields quoted, lines ended with CR LF; a text that would start a formula\n"
     "(=, +, -, @, TAB, CR) after an apostrophe; on a console, with escapes",
     kFormatGroup},
    {kNoHeader, "--no-header", "", "CSV without the header line and the byte order mark, to append to a file"},
    {kAsWindow, "--as-window", "",
     "the fifteen rows exactly as the window shows them, up to a bad value;\n"
     "otherwise Windows 11 is named so, \"System Type\" follows the architecture,\n"
     "the key is decoded in the layout its value declares and what is not stored\n"
     "is null"},
    {kFirmware, "--firmware", "",
     "also the OEM product key from the firmware's ACPI MSDM table (Windows Vista\n"
     "and later); without the table, a warning says the firmware holds no key"},
    {kFirmwareTable, "--firmware-table", "FILE", "the same from an MSDM table dumped to FILE"},
    {kOutput, "--output", "FILE",
     "write to FILE instead of standard output, whole or not at all: a temporary\n"
     "file in the same folder, then renamed over FILE (UNC and long paths work);\n"
     "a device (NUL, CON, \\\\.\\pipe\\NAME) is written to directly"},
    {kHelp, "--help", "", "this text (also -h, -? and /?)", 0, true},
    {kHelp, "-h", "", "", 0, true},
    {kHelp, "-?", "", "", 0, true},
    {kHelp, "/?", "", "", 0, true},
    {kVersion, "--version", "", "the version", 0, true},
};

// Printed before the listing OptionsHelp makes from kOptions; kHelpEnd follows it.
constexpr char kHelpStart[] = R"help(Usage: brennow-report [--json | --jsonl | --csv [--no-header]] [--as-window]
                      [--firmware | --firmware-table FILE] [--output FILE]

Writes the facts Brennow's window shows about this Windows installation, for scripts and logon scripts:
the fifteen rows, then the release, full build, edition and installation type, the processor
architecture and, when asked, the OEM product key kept in the firmware. It shows no window, asks
nothing and changes nothing on the machine. JSON and CSV also give every fact by a stable name in
machine form (the date in UTC, memory in bytes).

)help";

constexpr char kHelpEnd[] = R"help(
Text is one "Caption: value" line per fact in the window's order; characters that could control a
terminal or disguise a text are shown as escapes (\x1b, \u202e), a backslash as \\. On a console any
name shows as it is; redirected or written to a file, text is UTF-8 with CR LF line ends. Warnings and errors go to standard error, one line each.

Exit status:
  0  the report was written (with --firmware also when the firmware holds no key)
  1  the output cannot be written (nothing is left behind), or the firmware's table was asked for and
     cannot be read or is damaged (one line says why; the other facts are written)
  2  a registry value holds bad data: its message on standard error, its fact left out (null), every
     other fact read
  3  the command line is wrong
)help";

constexpr std::size_t kHelpColumn = 24;

// The argument in UTF-8; refused when it does not convert back whole (a file name holding a UTF-16 unit with no
// partner would otherwise name another file).
std::string Utf8Argument(const std::u16string& argument) {
    // Round trip: u"a" plus a lone 0xd800 becomes "a\xef\xbf\xbd", which converts back to a
    // different string and is refused, with the converted form shown in the message.
    std::string utf8 = Utf8FromUtf16(argument);
    if (Utf16FromUtf8(utf8) != argument) {
        throw EUsage("an argument is not valid Unicode: '" + utf8 + "'");
    }
    return utf8;
}

// An absent option stays absent; a value becomes UTF-16 again, which the round-trip check makes
// match what was typed.
std::optional<std::u16string> Utf16Value(const std::optional<std::string>& value) {
    return value ? std::optional<std::u16string>(Utf16FromUtf8(*value)) : std::nullopt;
}

}  // namespace

TReportOptions ParseReportCommandLine(std::span<const std::u16string> arguments) {
    std::vector<std::string> utf8Arguments;
    for (const std::u16string& argument : arguments) {
        utf8Arguments.push_back(Utf8Argument(argument));
    }
    const TCommandLine line = ParseCommandLine(kOptions, utf8Arguments);
    TReportOptions options;
    // Checked before operands and format, so help or version wins even over an unknown option:
    // "--json --help --unknown" gives the help text.
    if (line.Ending()) {
        // The help text is rebuilt from the table at each call; the version text ends in LF only,
        // for example "brennow-report 1.0.0\n".
        options.text = line.Ending() == kHelp ? kHelpStart + OptionsHelp(kOptions, kHelpColumn) + kHelpEnd
                                              : "brennow-report " + std::string(kBrennowVersion) + "\n";
        return options;
    }
    // Only the first operand is named. One starting with '/' reads as a mistyped option ("/json"
    // gives "unknown option '/json'"), and any other, such as "C:\Windows", is told the report is
    // of this machine.
    if (!line.Operands().empty()) {
        const std::string& operand = line.Operands().front();
        if (operand.starts_with('/')) {
            throw EUsage("unknown option '" + operand + "'");
        }
        throw EUsage("unexpected argument '" + operand + "': the report is of this machine");
    }
    options.format = ChosenFormat(line, kJson, kJsonLines, kCsv);
    // Checked after the format is chosen, so order does not matter: "--no-header --csv" is
    // accepted.
    if (line.Has(kNoHeader) && options.format != TReportFormat::Csv) {
        throw EUsage("--no-header goes with --csv");
    }
    options.csvHeader = !line.Has(kNoHeader);
    options.asWindow = line.Has(kAsWindow);
    options.firmwareTable = Utf16Value(line.Value(kFirmwareTable));
    // A dumped table alone also turns on the firmware key.
    options.firmware = line.Has(kFirmware) || options.firmwareTable;
    options.output = Utf16Value(line.Value(kOutput));
    return options;
}
