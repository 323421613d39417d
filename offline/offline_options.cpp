/*
 * Parses brennow-offline's command line into TOfflineOptions and builds its help text. kOptions
 * describes every option for the shared ParseCommandLine and OptionsHelp; ParseOfflineCommandLine
 * returns early for --help or --version with only the text set, otherwise fills in the format,
 * flags and values and throws EUsage for combinations that cannot work together. The help is
 * kHelpStart, then the option list laid out by OptionsHelp, then kHelpEnd.
 */
#include "offline_options.h"

#include "command_line.h"

namespace {

// The identifiers kOptions gives its entries and the parsed line is queried by; one identifier may
// stand for several spellings, as kHelp does for --help, -h and -?.
enum TOfflineOption {
    kJson,
    kJsonLines,
    kCsv,
    kNoHeader,
    kFrom,
    kSystem,
    kAsWindow,
    kFirmware,
    kFirmwareTable,
    kHelp,
    kVersion
};

// The group number shared by the three format options, from which ChosenFormat yields one
// TReportFormat.
constexpr int kFormatGroup = 1;

// Each entry holds the identifier, the spelling, the value's name (empty for a flag), the help
// text and the group; -h and -? have empty help, so only --help's line mentions them, and the
// trailing true appears only on the help and version entries, the ones read back through Ending.
constexpr TOption kOptions[] = {
    {kJson, "--json", "", "one JSON object (one installation)", kFormatGroup},
    {kJsonLines, "--jsonl", "", "JSON Lines: one JSON object a line, one line per installation", kFormatGroup},
    {kCsv, "--csv", "",
     "CSV: a byte order mark (not on a terminal) and one header line, then one line\n"
     "per installation (the header even when there is none)",
     kFormatGroup},
    {kNoHeader, "--no-header", "", "CSV without the header line and the byte order mark, to append to a file"},
    {kFrom, "--from", "FILE", "also read the installations' paths from FILE, one a line ('-': standard input)"},
    {kSystem, "--system", "FILE",
     "the installation's SYSTEM hive is FILE (one kept under another name or folder)\n"
     "instead of the one beside SOFTWARE"},
    {kAsWindow, "--as-window", "",
     "the fifteen rows hold exactly the window's texts (System Type always\n"
     "\"32-Bit (x86) Edition\", the product key always in the older layout)"},
    {kFirmware, "--firmware", "",
     "also the OEM product key kept in this PC's firmware (ACPI MSDM table, readable by\n"
     "root only); PATH may then be left out. A PC without the table (a virtual\n"
     "machine, a PC without an OEM licence) holds no key: a warning says so"},
    {kFirmwareTable, "--firmware-table", "FILE",
     "the same, from an MSDM table file, such as one saved from another machine"},
    {kHelp, "--help", "", "show this help and exit (also -h and -?)", 0, true},
    {kHelp, "-h", "", "", 0, true},
    {kHelp, "-?", "", "", 0, true},
    {kVersion, "--version", "", "show the version and exit", 0, true},
};

constexpr char kHelpStart[] = R"help(Usage: brennow-offline [OPTION]... PATH...
  or:  brennow-offline [OPTION]... --from FILE
  or:  brennow-offline --firmware [--firmware-table FILE] [OPTION]... [PATH]

Reports the fifteen facts Brennow's window shows, for Windows installations that are not running, read
from their registry hive files. Nothing is written to them: the hives are opened read-only.

PATH is a mounted Windows volume, its Windows folder, the folder Windows/System32/config, or a SOFTWARE
hive file (the SYSTEM hive is looked for beside it; it gives the computer name and the architecture, and
without it, or with a damaged one, the other facts are still read, with a warning).

PATH may also be a disk image, told by its content whatever its name: raw (dd), a split raw set named by
its first segment (disk.001), E01 (its other segments are found beside it), VHD, VHDX, VMDK or QCOW2, or
a block device (read permission is enough: no root, no mount). It is read in place, read-only. Every
partition (MBR with its logical partitions, GPT, or a volume without a partition table) whose NTFS or FAT
file system holds Windows/System32/config/SOFTWARE is one installation, named IMAGE#pN (N as Linux
numbers partitions; IMAGE alone for a volume without a table); JSON gives its partitionOffset. A
BitLocker-encrypted volume (not unlocked), a partition past the image's end, a damaged table, an image
of no known format, one missing a segment or holding no Windows: one record with its error each, and
the run goes on.

Options:
)help";

constexpr char kHelpEnd[] = R"help(
The text output is one "Caption: value" line per fact, in the window's order, then the facts the window
does not show where they are stored ("Display Version", "Full Build", "Edition ID", "Installation Type",
"Architecture") and "Product key (firmware)". "Operating System" says Windows 11 where the stored name
still says Windows 10, "Internal Version" is the major.minor number Windows 10 and later store, "System
Type" follows the architecture, and "Activation Code" is decoded in the layout the stored value
declares. A value that is not stored has no value: its caption stands alone (null in JSON and CSV), as
do memory and boot mode, which belong to a running machine. Control characters and invisible or
bidirectional format characters in a value are shown as escapes (\x1b, \u0085, \u202e) and a backslash
as \\, so every escape reads back one way; JSON carries the exact text, and so does CSV in a file or a
pipe (CSV on a terminal shows the text's escapes). A CSV field whose text starts with =, +, -, @, TAB or
CR, which a spreadsheet would take for a formula, starts with an apostrophe. A PATH that is not UTF-8
keeps every byte in the record's source: a byte that is not UTF-8 as \xHH, a backslash as \\. With
several installations the text output gives each a "Source:" line and a blank line after it. Warnings
(a hive whose latest changes sit in its .LOG1/.LOG2 files, or whose key holds two keys or two values of
a name read: the first listed is read; a firmware that holds no product key) and errors go to standard
error, one line each. When standard error is a terminal and several installations are read, it shows
their progress, then one line such as "403 read, 2 with bad values, 1 failed".

An image holding several installations is written as several installations are (--json, which writes
one, refuses it: use --jsonl or --csv).

Exit status (with several installations, the worst one met: 1, then 2, then 0):
  0  the facts were read (also when --firmware finds no MSDM table: the firmware holds no key)
  1  PATH is missing, holds no SOFTWARE hive (a user's NTUSER.DAT or a SYSTEM hive is refused), or a
     hive, an image or a volume in it cannot be read: one line on standard error, nothing on standard
     output in text, a record with its error in JSON and CSV; the firmware's MSDM table (or the table
     file named) was asked for and cannot be read or is damaged (its checksum is wrong); the output
     cannot be written (one line says why)
  2  a value holds bad data: its message goes to standard error and its fact is left out (null in JSON
     and CSV); every other fact is read (with --as-window, the reading stops there, as the window's does)
  3  the command line is wrong
)help";

// Given to OptionsHelp with kOptions when the help text is built.
constexpr std::size_t kHelpColumn = 17;

}  // namespace

TOfflineOptions ParseOfflineCommandLine(std::span<const std::string> arguments) {
    const TCommandLine line = ParseCommandLine(kOptions, arguments);
    TOfflineOptions options;
    // Help and version are checked before every other rule, so --help with --no-header and no
    // --csv still prints the help instead of being refused.
    if (line.Ending() == kHelp) {
        options.text = kHelpStart + OptionsHelp(kOptions, kHelpColumn) + kHelpEnd;
        return options;
    }
    if (line.Ending() == kVersion) {
        options.text = "brennow-offline " + std::string(kBrennowVersion) + "\n";
        return options;
    }
    options.format = ChosenFormat(line, kJson, kJsonLines, kCsv);
    options.asWindow = line.Has(kAsWindow);
    // --no-header is refused with any format but CSV rather than ignored; the check reads the
    // format just chosen, so it must come after ChosenFormat.
    if (line.Has(kNoHeader) && options.format != TReportFormat::Csv) {
        throw EUsage("--no-header goes with --csv");
    }
    options.csvHeader = !line.Has(kNoHeader);
    options.from = line.Value(kFrom);
    options.firmwareTable = line.Value(kFirmwareTable);
    options.systemHive = line.Value(kSystem);
    // Naming a table file implies asking for the firmware's key, so --firmware-table alone is
    // enough.
    options.firmware = options.firmwareTable || line.Has(kFirmware);
    options.paths = line.Operands();
    // A run needs something to read: a --from list, at least one PATH, or the firmware's key, so
    // --firmware with no PATH passes.
    if (!options.from && options.paths.empty() && !options.firmware) {
        throw EUsage("no installation given");
    }
    // Several() is true for any --from list or for two or more PATHs, so --json with either is
    // refused here; a single PATH that turns out to hold several installations is refused only
    // once it has been read.
    if (options.Several() && options.format == TReportFormat::Json) {
        throw EUsage("--json writes one installation: use --jsonl or --csv for several");
    }
    // --system needs exactly one PATH and no list: Several() rules out two PATHs and any --from
    // list, and the empty check rules out --firmware with no PATH.
    if (options.systemHive && (options.Several() || options.paths.empty())) {
        throw EUsage("--system belongs to one installation: give exactly one PATH with it");
    }
    // --firmware or --firmware-table is refused with any list or with two or more PATHs; one PATH
    // or none is allowed.
    if (options.Several() && options.firmware) {
        throw EUsage("the firmware's key belongs to one machine: give at most one installation with it");
    }
    return options;
}
