/*
 * Runs brennow-offline on Windows installations that the tests write as hive files into temporary
 * folders, then checks its exit status, standard output and standard error. Most runs go through
 * RunTool, RunToolOnTerminal or RunToolWithFirmwareTable; one test forks and execs the built
 * program. The window's expected lines come from WindowLines, which runs CollectFacts over
 * TInstallationSource, an in-memory reading of the same fixture values, so the model and the tool
 * apply the same rules. A typical case writes an installation, may spoil its files, runs the tool
 * in some format, and compares the output, split with Lines, to the model or to literal text.
 */
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fact_sheet.h"
#include "hive_fixture.h"
#include "msdm_table_fixture.h"
#include "offline_tool.h"
#include "report.h"
#include "report_csv.h"
#include "installation_fixtures.h"
#include "registry_value.h"
#include "report_record.h"
#include "report_text.h"
#include "tool_run.h"
#include "utf8_text.h"
#include "value_formatting.h"

// The process environment, passed unchanged to execve so that the child tools see the same
// variables as the test.
extern char** environ;

using nlohmann::json;
using namespace std::string_view_literals;

// brennow-offline run as a user runs it, on installations the tests write.

namespace {

// Reads a stream from its start to its end. The rewind is needed because the tool's writes leave
// the position at the end, where fread would find nothing. Reading stops at the first fread that
// returns 0, so both end of file and a read error end the text.
std::string StreamText(std::FILE* stream) {
    std::string text;
    std::rewind(stream);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) {
        text.append(buffer, got);
    }
    return text;
}

// The tool run in this process as the program runs it, but with this PC's own MSDM table at `ownTable`: a PC
// whose firmware has a table, a damaged one or none, whatever this machine has.
TRun RunToolWithFirmwareTable(const std::string& ownTable, const std::vector<std::string>& arguments) {
    // Both temporary files are owned with fclose as the deleter, so they are closed on every
    // return, including the early one. A tmpfile is removed when it is closed, so a run leaves no
    // file behind.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), std::fclose);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), std::fclose);
    TRun run;
    // Without both files there is nothing to run against. The test is marked failed, and a
    // default-constructed TRun is returned.
    if (!out || !err) {
        ADD_FAILURE() << "no temporary file";
        return run;
    }
    // errIsTerminal is false, so no progress lines mix into standard error and the tests can
    // compare it exactly. ownTable takes the place of the program's table path, so --firmware
    // reads the file that the case chose.
    run.status = RunOfflineTool(arguments, out.get(), err.get(), false, ownTable);
    // Read only after RunOfflineTool has returned, so both texts are complete.
    run.out = StreamText(out.get());
    run.err = StreamText(err.get());
    return run;
}

// The window's texts for an installation: CollectFacts over a source that answers from the same values
// through the same rules the registry readers use.
class TInstallationSource final : public TFactSource {
  public:
    // Holds a reference, so the installation must outlive the source. WindowLines keeps both alive
    // for the whole of CollectFacts.
    explicit TInstallationSource(const TInstallation& installation) : installation_(installation) {}

    // The registry root is ignored: every string is looked up among the SOFTWARE values. A missing
    // value and a value with no data bytes both give an empty string. Any other value goes through
    // RegistryStringFrom with its stored type, so that function's type checks apply here as well.
    std::u16string ReadRegString(TRegistryRoot, std::u16string_view keyPath, std::u16string_view name) override {
        const TFixtureValue* value = Find(keyPath, name);
        return value && !value->data.empty() ? RegistryStringFrom(name, {value->type, value->data}) : std::u16string{};
    }
    // A missing value reads as 0. A present value, even one with empty data, is passed to
    // RegistryIntegerFrom with its type and bytes, and that function decides what the data means.
    std::int32_t ReadRegInteger(TRegistryRoot, std::u16string_view keyPath, std::u16string_view name) override {
        const TFixtureValue* value = Find(keyPath, name);
        return value ? RegistryIntegerFrom(name, {value->type, value->data}) : 0;
    }
    // Only binary data counts as the product id's bytes. A value of any other type gives an empty
    // vector, just as a missing value does.
    std::vector<std::uint8_t> ReadDigitalProductId() override {
        const TFixtureValue* value = Find(kCurrentVersionKey, u"DigitalProductId");
        return value && value->type == kRegBinary ? value->data : std::vector<std::uint8_t>{};
    }
    // Fixed answers for the two running-machine rows. WindowLines blanks both rows, so these
    // numbers never reach a compared line.
    TMemoryProbe GetTotalPhysicalMemory() override { return {true, 8000000000}; }
    int GetCleanBootMode() override { return 0; }
    // Follows the SYSTEM hive's Select\Current number to a control set and reads ComputerName
    // there. With Current stored as 2, the key read is
    // ControlSet002\Control\ComputerName\ComputerName. If Select\Current is missing, or the name
    // has no data, the result is an empty name.
    std::u16string GetPcName() override {
        const TFixtureValue* current = Find(THiveName::System, "Select", "Current");
        if (current == nullptr) {
            return {};
        }
        const std::string controlSet =
            "ControlSet00" + std::to_string(RegistryIntegerFrom(u"Current", {current->type, current->data}));
        const TFixtureValue* name =
            Find(THiveName::System, controlSet + "\\Control\\ComputerName\\ComputerName", "ComputerName");
        return name && !name->data.empty() ? RegistryStringFrom(u"ComputerName", {name->type, name->data})
                                           : std::u16string{};
    }

  private:
    // "SOFTWARE\<key>" or "Software\<key>": the fixtures name keys below SOFTWARE.
    const TFixtureValue* Find(std::u16string_view keyPath, std::u16string_view name) const {
        // Drops the path up to and including its first backslash, so SOFTWARE\Microsoft\Windows
        // NT\CurrentVersion becomes Microsoft\Windows NT\CurrentVersion. A path with no backslash
        // is kept whole, because npos + 1 wraps to 0. Both key and name are converted to UTF-8 for
        // the exact comparison below.
        return Find(THiveName::Software, Utf8FromUtf16(keyPath.substr(keyPath.find(u'\\') + 1)), Utf8FromUtf16(name));
    }
    // Linear search in fixture order. The first value whose hive, key and name all match exactly
    // is returned, so a later duplicate is never read and a difference in letter case means no
    // match.
    const TFixtureValue* Find(THiveName hive, const std::string& key, const std::string& name) const {
        for (const TFixtureValue& value : installation_) {
            if (value.hive == hive && value.key == key && value.name == name) {
                return &value;
            }
        }
        return nullptr;
    }

    // A reference member: the source never copies the installation and reads it as it is when each
    // call runs.
    const TInstallation& installation_;
};

// "Caption: value" lines as the text shows the window's sheet (terminal-safe: a backslash doubled), running-machine
// rows empty, rows not reached left out.
std::vector<std::string> WindowLines(const TInstallation& installation, std::u16string* error = nullptr) {
    // The sheet fills as CollectFacts reads. Whatever rows it holds when an ERegistryException
    // ends the reading are still listed below. This is how the model of a bad value shows only the
    // rows read before it.
    TInstallationSource source(installation);
    TFactSheet sheet;
    try {
        CollectFacts(source, sheet, EnglishDateLocale());
    } catch (const ERegistryException& raised) {
        // The message is kept only when the caller asks for it. Otherwise the throw leaves its
        // trace only in the rows that are missing.
        if (error != nullptr) {
            *error = raised.Message();
        }
    }
    std::vector<std::string> lines;
    // Rows are listed in TFactRow order, from 0 to kFactRowCount - 1. Rows the sheet never
    // received are skipped, not printed empty.
    for (std::size_t i = 0; i < kFactRowCount; ++i) {
        const auto row = static_cast<TFactRow>(i);
        if (!sheet.Has(row)) {
            continue;
        }
        // RAM and boot mode describe the running PC, not the installation on disk, so their lines
        // are the bare caption with its colon, such as "Total Physical RAM:".
        const bool running = row == TFactRow::TotalPhysicalMemory || row == TFactRow::BootMode;
        const std::string value = running ? "" : Utf8FromUtf16(sheet.Get(row));
        std::string line = Utf8FromUtf16(FactRowCaption(row)) + ":";
        // An empty value gives "Caption:" with no trailing space, matching lines such as "Reg.
        // Owner:".
        if (!value.empty()) {
            line += ' ';
            // The text output's escaping: a stored C:\windows is compared as C:\\windows.
            line += TerminalSafe(value);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Splits text at each '\n' and drops the breaks, so "a\nb\n" gives {"a", "b"} and an empty text
// gives no lines. Text that does not end with a break fails the expectation below and loses its
// last piece: "a\nb" gives {"a"}. A '\r' before a break stays in the line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "output ends with a line break";
    return lines;
}

// The model's lines are also written out literally, so a change in CollectFacts that moved the
// tool and the model together would still be caught.
TEST(OfflineToolTest, AsWindowGivesTheTextsTheWindowShows) {
    const TTempFolder folder;
    WriteInstallation(folder / "vol", WineLikeInstallation());
    const TRun run = RunTool({"--as-window", folder / "vol"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    std::vector<std::string> expected = WindowLines(WineLikeInstallation());
    const std::vector<std::string> spelledOut = {
        "Operating System: Microsoft Windows 7 Service Pack 1",
        "System Type: 32-Bit (x86) Edition",
        "Total Physical RAM:",
        "Product Id: 12345-oem-0000001-54321",
        "Activation Code: BBBBB-BBBBB-BBBBB-BBBBB-BBBBB",
        "Build Version:",
        "Internal Version: 6.1",
        "Processor: Uniprocessor Free",
        "Installation Date: Saturday, May 8, 2010, at 06:15 AM",
        "Installation Folder: C:\\\\windows",
        "Reg. Organization:",
        "Reg. Owner:",
        "System Boot Type:",
        "Internet Explorer: 9.11.9600.18376",
        "PC Name: BRENNOW-WINE",
    };
    EXPECT_EQ(expected, spelledOut);
    // The tool adds Architecture, which it reads from SYSTEM, after all the rows. The model has no
    // such line.
    expected.push_back("Architecture: AMD64");
    EXPECT_EQ(Lines(run.out), expected);
}

// `installation` with the stored processor architecture replaced.
TInstallation WithArchitecture(TInstallation installation, std::u16string_view architecture) {
    // Every value named PROCESSOR_ARCHITECTURE, in any hive, gets the new text as its string data.
    // Its stored type is left as it was.
    for (TFixtureValue& value : installation) {
        if (value.name == "PROCESSOR_ARCHITECTURE") {
            value.data = StringData(architecture);
        }
    }
    return installation;
}

// The window's line for `caption` replaced by `line`.
std::vector<std::string> WithLine(std::vector<std::string> lines, const std::string& caption, const std::string& line) {
    // Each line that starts with the caption and a colon is replaced whole. If no line has that
    // caption, the list comes back unchanged and the new line is not added.
    for (std::string& each : lines) {
        if (each.starts_with(caption + ":")) {
            each = line;
        }
    }
    return lines;
}

TEST(OfflineToolTest, TheReportsRowsAreTrueToTheInstallation) {
    // systemType replaces the window's System Type line. An empty activationCode keeps the
    // window's Activation Code line. extraLines follow the rows in the plain report.
    struct Case {
        const char* name;
        TInstallation installation;
        std::string systemType;
        std::string activationCode;
        std::vector<std::string> extraLines;
    };
    // Only the SOFTWARE values, so this installation has no SYSTEM hive to read beside SOFTWARE.
    const TInstallation noSystem = [] {
        TInstallation software;
        for (const TFixtureValue& value : Windows10Installation()) {
            if (value.hive == THiveName::Software) {
                software.push_back(value);
            }
        }
        return software;
    }();
    const Case cases[] = {
        {"Windows 7 on x64", Windows7Installation(), "System Type: 64-Bit (x64) Edition", "", {"Architecture: AMD64"}},
        {"Windows 10 on ARM64, newer key layout, browser only under Wow6432Node",
         Windows10Installation(),
         "System Type: 64-Bit (ARM64) Edition",
         "Activation Code: HJ4PQ-NRT6X-WY3VC-8GMDB-2KF97",
         {"Architecture: ARM64"}},
        {"no SYSTEM hive: the architecture is not known",
         noSystem,
         "System Type:",
         "Activation Code: HJ4PQ-NRT6X-WY3VC-8GMDB-2KF97",
         {}},
        {"an architecture of no known name is shown as stored",
         WithArchitecture(Windows7Installation(), u"MIPS"),
         "System Type: MIPS",
         "",
         {"Architecture: MIPS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTempFolder folder;
        const THivePaths hives = WriteInstallation(folder.Path(), c.installation);
        // The plain report differs from the window only where the case says: always in System
        // Type, in Activation Code when the case gives one, and by the extra lines at the end.
        std::vector<std::string> expected = WithLine(WindowLines(c.installation), "System Type", c.systemType);
        if (!c.activationCode.empty()) {
            expected = WithLine(expected, "Activation Code", c.activationCode);
        }
        expected.insert(expected.end(), c.extraLines.begin(), c.extraLines.end());
        // The Windows folder, and the SOFTWARE file with SYSTEM found beside it.
        for (const std::string& given : {folder / "Windows", hives.software}) {
            const TRun run = RunTool({given});
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(Lines(run.out), expected);
        }
        std::vector<std::string> window = WindowLines(c.installation);
        window.insert(window.end(), c.extraLines.begin(), c.extraLines.end());
        // With --as-window the rows are exactly the window's, but the extra lines still follow
        // them.
        EXPECT_EQ(Lines(RunTool({"--as-window", hives.software}).out), window);
    }
}

TEST(OfflineToolTest, ABadValueGivesItsMessageTheRowsBeforeItAndStatus2) {
    struct Case {
        const char* name;
        std::string value;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
        std::string message;
    };
    // Each case stores one CurrentVersion value with a type or data that the readers refuse, along
    // with the message CollectFacts gives for it.
    const Case cases[] = {
        {"InstallDate as text", "InstallDate", kRegSz, StringData(u"2010-05-08"),
         "Failed to get data for 'InstallDate'"},
        {"InstallDate as 4 binary bytes", "InstallDate", kRegBinary, DwordBytes(5),
         "Invalid data type for 'InstallDate'"},
        {"InstallDate as a QWORD", "InstallDate", kRegQword, std::vector<std::uint8_t>(8, 1),
         "Failed to get data for 'InstallDate'"},
        {"InstallDate big-endian", "InstallDate", kRegDwordBigEndian, DwordBytes(5),
         "Invalid data type for 'InstallDate'"},
        {"ProductName as a multi-string", "ProductName", kRegMultiSz, StringData(u"a"),
         "Invalid data type for 'ProductName'"},
        {"CurrentType as a number", "CurrentType", kRegDword, DwordBytes(1), "Invalid data type for 'CurrentType'"},
        {"ProductId as binary", "ProductId", kRegBinary, {1, 2, 3}, "Invalid data type for 'ProductId'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTempFolder folder;
        // BuildLabEx is stored first so that Build Version has a value; the case's value is then
        // applied on top.
        TInstallation installation = WithCurrentVersionValue(WineLikeInstallation(), "BuildLabEx", kRegSz,
                                                             StringData(u"7601.win7sp1_rtm.101119-1850"));
        installation = WithCurrentVersionValue(installation, c.value, c.type, c.data);
        const THivePaths hives = WriteInstallation(folder.Path(), installation);
        std::u16string windowError;
        std::vector<std::string> expected = WindowLines(installation, &windowError);
        // The model must fail with the same message the tool has to print, so the expected lines
        // and the expected error come from a single reading.
        ASSERT_EQ(Utf8FromUtf16(windowError), c.message);
        // The architecture comes from SYSTEM, apart from the rows: it is known whatever stopped them.
        expected.push_back("Architecture: AMD64");

        const TRun run = RunTool({"--as-window", hives.software});
        EXPECT_EQ(run.status, 2);
        // One line: the program name, the hive file that holds the value, and the message.
        EXPECT_EQ(run.err, "brennow-offline: " + hives.software + ": " + c.message + "\n");
        EXPECT_EQ(Lines(run.out), expected);
    }
}

// The message names the hive that holds the bad value: these two live in SYSTEM. The facts of SOFTWARE are
// all read.
TEST(OfflineToolTest, ABadValueInSystemIsNamedWithTheSystemHive) {
    struct Case {
        std::string value;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
        std::string message;
    };
    const Case cases[] = {
        {"PROCESSOR_ARCHITECTURE", kRegDword, DwordBytes(9), "Invalid data type for 'PROCESSOR_ARCHITECTURE'"},
        {"ComputerName", kRegDword, DwordBytes(1), "Invalid data type for 'ComputerName'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const TTempFolder folder;
        TInstallation installation = Windows7Installation();
        // Every SYSTEM value with the case's name becomes a DWORD, a type the readers refuse for
        // that value.
        for (TFixtureValue& value : installation) {
            if (value.hive == THiveName::System && value.name == c.value) {
                value.type = c.type;
                value.data = c.data;
            }
        }
        const THivePaths hives = WriteInstallation(folder.Path(), installation);
        const TRun run = RunTool({hives.software});
        EXPECT_EQ(run.status, 2);
        // One line for one bad value, even where two facts depend on it.
        EXPECT_EQ(run.err, "brennow-offline: " + hives.system + ": " + c.message + "\n");
        // The activation code is a SOFTWARE fact, so its line shows that reading went on past the
        // SYSTEM failure. The leading "\n" also shows it is not the first line.
        EXPECT_NE(run.out.find("\nActivation Code: "), std::string::npos) << run.out;
    }
}

TEST(OfflineToolTest, ABadValueCostsOnlyItsOwnFact) {
    const TTempFolder folder;
    TInstallation installation =
        WithCurrentVersionValue(WineLikeInstallation(), "InstallDate", kRegSz, StringData(u"2010-05-08"));
    // Here the date fails as text, while the short build string is read as it is stored.
    installation = WithCurrentVersionValue(installation, "BuildLabEx", kRegSz, StringData(u"7601.win7sp1_rtm"));
    const THivePaths hives = WriteInstallation(folder.Path(), installation);
    const std::string noKey = "no product key is stored: the key bytes of DigitalProductId are all zero";
    const std::string badDate = hives.software + ": Failed to get data for 'InstallDate'";
    const TRun run = RunTool({"--json", hives.software});
    EXPECT_EQ(run.status, 2);
    // The warning comes before the failure line, and each line carries its own prefix.
    EXPECT_EQ(run.err, "brennow-offline: warning: " + noKey + "\nbrennow-offline: " + badDate + "\n");
    const json report = json::parse(run.out);
    EXPECT_EQ(report["formatVersion"], kReportFormatVersion);
    EXPECT_EQ(report["source"], hives.software);
    EXPECT_EQ(report["status"], 2);
    // A bad value is not the record's error: that field stays null, and the failure goes into
    // factErrors under the row's caption, with the same text as the line on standard error.
    EXPECT_TRUE(report["error"].is_null());
    EXPECT_EQ(report["factErrors"],
              json::parse(R"([{"caption": "Installation Date", "error": ")" + badDate + R"("}])"));
    EXPECT_EQ(report["architecture"], "AMD64");
    EXPECT_EQ(report["warnings"], json({noKey}));
    EXPECT_FALSE(report.contains("firmwareProductKey"));
    // Everything but the date (and what a hive cannot hold, or does not store) is read.
    const json expected = {
        "Microsoft Windows 7 Service Pack 1",
        "64-Bit (x64) Edition",
        nullptr,
        "12345-oem-0000001-54321",
        nullptr,
        "7601.win7sp1_rtm",
        "6.1",
        "Uniprocessor Free",
        nullptr,
        "C:\\windows",
        "",
        "",
        nullptr,
        "9.11.9600.18376",
        "BRENNOW-WINE",
    };
    // The record lists every row, filled or not, so it always holds kFactRowCount facts.
    ASSERT_EQ(report["facts"].size(), kFactRowCount);
    for (std::size_t i = 0; i < kFactRowCount; ++i) {
        EXPECT_EQ(report["facts"][i]["caption"], Utf8FromUtf16(FactRowCaption(static_cast<TFactRow>(i))));
        EXPECT_EQ(report["facts"][i]["value"], expected[i]) << i;
    }
    const std::vector<std::string> lines = Lines(RunTool({hives.software}).out);
    // Both Installation Date and Installation Folder start with "Install", so exactly one such
    // line means the text leaves one of them out.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("Install"); }),
              1);
    // A null row can still appear in the text as its bare caption, as the activation code does
    // here.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Activation Code:"), lines.end());
    const TRun csv = RunTool({"--csv", hives.software});
    EXPECT_EQ(csv.status, 2);
    // The CSV row holds the computer name, the source, status 2, an empty error field, the
    // warning, the fact error with its caption, and the program name.
    EXPECT_NE(csv.out.find("\r\n\"BRENNOW-WINE\",\"" + hives.software + "\",2,,\"" + noKey +
                           "\",\"Installation Date: " + badDate + "\",\"brennow-offline\","),
              std::string::npos)
        << csv.out;
    // The date's fields are null; the product id after them is there.
    EXPECT_NE(csv.out.find(",\"12345-oem-0000001-54321\",,,,,\"C:\\windows\","), std::string::npos) << csv.out;

    // As the window, the reading stops at the bad value.
    const TRun window = RunTool({"--as-window", hives.software});
    EXPECT_EQ(window.status, 2);
    EXPECT_EQ(window.err, "brennow-offline: " + badDate + "\n");
    // Only the rows read before the date, in order, and then Architecture, which comes from SYSTEM
    // whatever stopped the rows.
    EXPECT_EQ(Lines(window.out), (std::vector<std::string>{"Operating System: Microsoft Windows 7 Service Pack 1",
                                                           "System Type: 32-Bit (x86) Edition",
                                                           "Build Version: 7601.win7sp1_rtm", "Internal Version: 6.1",
                                                           "Processor: Uniprocessor Free", "Architecture: AMD64"}));
}

// What each release stores, read as the release it is.
TEST(OfflineToolTest, EachReleaseByItsOwnName) {
    struct Case {
        const char* name;
        TInstallation installation;
        json expected;  // fields of the record, and facts by caption
    };
    const Case cases[] = {
        {"Windows 11 23H2",
         Windows11Installation(),
         {{"Operating System", "Windows 11 Pro "},
          {"Internal Version", "10.0"},
          {"displayVersion", "23H2"},
          {"fullBuild", "22631.2861"},
          {"editionId", "Professional"},
          {"installationType", "Client"}}},
        {"Windows Server 2022",
         Server2022Installation(),
         {{"Operating System", "Windows Server 2022 Standard "},
          {"Internal Version", "10.0"},
          {"displayVersion", "21H2"},
          {"fullBuild", "20348.2849"},
          {"editionId", "ServerStandard"},
          {"installationType", "Server"}}},
        {"Windows 10 LTSC 2021",
         Windows10LtscInstallation(),
         {{"Operating System", "Windows 10 Enterprise LTSC 2021 "},
          {"Internal Version", "10.0"},
          {"displayVersion", "21H2"},
          {"fullBuild", "19044.5131"},
          {"editionId", "EnterpriseS"},
          {"installationType", "Client"}}},
        {"Windows XP",
         WindowsXpInstallation(),
         {{"Operating System", "Microsoft Windows XP Service Pack 3"},
          {"Internal Version", "5.1"},
          {"System Type", "32-Bit (x86) Edition"},
          {"displayVersion", nullptr},
          {"fullBuild", "2600"},
          {"editionId", nullptr},
          {"installationType", nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTempFolder folder;
        WriteInstallation(folder.Path(), c.installation);
        const TRun run = RunTool({"--json", folder.Path()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const json report = json::parse(run.out);
        // Each expected key is looked for first among the record's fields. A key not found there
        // is taken as a fact caption, and that fact must exist.
        for (const auto& [field, value] : c.expected.items()) {
            if (report["fields"].contains(field)) {
                EXPECT_EQ(report["fields"][field], value) << field;
                continue;
            }
            const auto fact = std::find_if(report["facts"].begin(), report["facts"].end(),
                                           [&](const json& f) { return f["caption"] == field; });
            ASSERT_NE(fact, report["facts"].end()) << field;
            EXPECT_EQ((*fact)["value"], value) << field;
        }
    }

    // The text: the extra facts after the rows, those not stored left out; the window's own texts as the window.
    const TTempFolder folder;
    WriteInstallation(folder.Path(), Windows11Installation());
    const std::vector<std::string> lines = Lines(RunTool({folder.Path()}).out);
    // 15 rows, four extra facts and Architecture make 20 lines, with the extra facts at indexes 15
    // to 18.
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0], "Operating System: Windows 11 Pro ");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 15, lines.end()),
              (std::vector<std::string>{"Display Version: 23H2", "Full Build: 22631.2861", "Edition ID: Professional",
                                        "Installation Type: Client", "Architecture: AMD64"}));
    const std::vector<std::string> window = Lines(RunTool({"--as-window", folder.Path()}).out);
    // --as-window keeps the window's own texts, so the same Windows 11 installation shows another
    // product name, and 6.3 at index 6, the Internal Version row.
    EXPECT_EQ(window[0], "Operating System: Windows 10 Pro ");
    EXPECT_EQ(window[6], "Internal Version: 6.3");
}

// A value stored without data is no number: none of these gives a made-up 1970, 0.0 or ".0".
TEST(OfflineToolTest, NumbersStoredWithoutDataAreNull) {
    const TTempFolder folder;
    TInstallation installation = Windows11Installation();
    // Each of the three numbers is stored as a DWORD with no data bytes.
    for (const char* name : {"InstallDate", "CurrentMajorVersionNumber", "UBR"}) {
        installation = WithCurrentVersionValue(installation, name, kRegDword, {});
    }
    // A string where binary data is expected: this gives only a warning, and the status stays 0.
    installation = WithCurrentVersionValue(installation, "DigitalProductId", kRegSz, StringData(u"not a key"));
    WriteInstallation(folder.Path(), installation);
    const TRun run = RunTool({"--json", folder.Path()});
    EXPECT_EQ(run.status, 0) << run.err;
    const json report = json::parse(run.out);
    EXPECT_TRUE(report["fields"]["installDate"].is_null());
    // Row 8 is Installation Date: it is null rather than a date computed from zero.
    EXPECT_TRUE(report["facts"][8]["value"].is_null());
    // With CurrentMajorVersionNumber empty, internalVersion comes out as 6.3. With UBR empty,
    // fullBuild has no dotted part.
    EXPECT_EQ(report["fields"]["internalVersion"], "6.3");
    EXPECT_EQ(report["fields"]["fullBuild"], "22631");
    EXPECT_TRUE(report["fields"]["productKey"].is_null());
    EXPECT_EQ(report["warnings"], json({"no product key is stored: DigitalProductId is not binary data"}));
}

// A SYSTEM hive that cannot be used costs the computer name, the system type and the architecture, with one
// warning; SOFTWARE's facts are all read, and the run is a success.
TEST(OfflineToolTest, ASystemHiveThatCannotBeUsedCostsOnlyWhatItGives) {
    // The common ending of the warning; each case's reason goes in front of it.
    const std::string kNotKnown = ": the computer name, the system type and the architecture are not known";
    struct Case {
        const char* name;
        std::function<void(const THivePaths&)> spoil;
        // The reason uses placeholders because the hive paths are known only after
        // WriteInstallation runs.
        std::string why;  // SYSTEM_HIVE stands for the hive's path
    };
    const Case cases[] = {
        {"missing", [](const THivePaths& h) { std::filesystem::remove(h.system); },
         "no SYSTEM hive beside SOFTWARE_HIVE"},
        {"random bytes", [](const THivePaths& h) { WriteFileBytes(h.system, std::vector<std::uint8_t>(16384, 0xa5)); },
         "SYSTEM_HIVE: not a registry hive, or a damaged one"},
        {"truncated to its signature",
         [](const THivePaths& h) {
             WriteFileBytes(h.system, {'r', 'e', 'g', 'f'});
         },
         "SYSTEM_HIVE: not a registry hive, or a damaged one"},
        {"a SOFTWARE hive in its place",
         [](const THivePaths& h) {
             std::filesystem::copy_file(h.software, h.system, std::filesystem::copy_options::overwrite_existing);
         },
         "SYSTEM_HIVE: not a SYSTEM hive (it has no Select key)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTempFolder folder;
        const THivePaths hives = WriteInstallation(folder.Path(), Windows10Installation());
        c.spoil(hives);
        std::string why = c.why;
        // Replaces the first placeholder of each kind with this run's path.
        for (const auto& [token, path] : {std::pair<std::string, std::string>{"SOFTWARE_HIVE", hives.software},
                                          std::pair<std::string, std::string>{"SYSTEM_HIVE", hives.system}}) {
            if (const std::size_t at = why.find(token); at != std::string::npos) {
                why.replace(at, token.size(), path);
            }
        }
        const TRun run = RunTool({"--json", folder.Path()});
        // Status 0: a SYSTEM hive found beside SOFTWARE that cannot be used gives a warning, not a
        // failure.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "brennow-offline: warning: " + why + kNotKnown + "\n");
        const json report = json::parse(run.out);
        EXPECT_EQ(report["warnings"], json({why + kNotKnown}));
        // Rows 1 (System Type) and 14 (PC Name) need SYSTEM and are null. Rows 0 and 4 come from
        // SOFTWARE and are still read.
        EXPECT_TRUE(report["facts"][1]["value"].is_null());
        EXPECT_TRUE(report["facts"][14]["value"].is_null());
        EXPECT_TRUE(report["architecture"].is_null());
        EXPECT_EQ(report["facts"][0]["value"], "Windows 10 Pro ");
        EXPECT_EQ(report["facts"][4]["value"], "HJ4PQ-NRT6X-WY3VC-8GMDB-2KF97");
        const std::vector<std::string> lines = Lines(RunTool({folder.Path()}).out);
        // When the architecture is not known there is no Architecture line, so the bare PC Name
        // caption comes last.
        EXPECT_EQ(lines.back(), "PC Name:");
    }
}

// A collection keeps SYSTEM under another name: --system reads it with the SOFTWARE given.
TEST(OfflineToolTest, TheSystemHiveFromAnotherFile) {
    const TTempFolder folder;
    const THivePaths hives = WriteInstallation(folder / "vol", Windows7Installation());
    // The rename takes SYSTEM away from beside SOFTWARE, so without --system the architecture is
    // null.
    std::filesystem::rename(hives.system, folder / "host-42.SYSTEM");
    const TRun without = RunTool({"--json", hives.software});
    EXPECT_TRUE(json::parse(without.out)["architecture"].is_null());

    const TRun run = RunTool({"--json", "--system", folder / "host-42.SYSTEM", hives.software});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const json report = json::parse(run.out);
    EXPECT_EQ(report["facts"][14]["value"], "WIN7-PC");
    EXPECT_EQ(report["architecture"], "AMD64");

    // Given a SOFTWARE hive's folder too. A --system file that cannot be used is a failure: the user named it.
    EXPECT_EQ(
        json::parse(
            RunTool({"--json", "--system=" + folder / "host-42.SYSTEM", folder / "vol"}).out)["facts"][14]["value"],
        "WIN7-PC");
    // A --system file that cannot be opened gives status 1 with nothing on standard output, unlike
    // a SYSTEM found beside SOFTWARE.
    const TRun missing = RunTool({"--system", folder / "nothing", hives.software});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "brennow-offline: " + folder / "nothing" +
                               ": cannot open as a registry hive: No such file or directory\n");
    const TRun notSystem = RunTool({"--system", hives.software, hives.software});
    EXPECT_EQ(notSystem.status, 1);
    EXPECT_EQ(notSystem.err, "brennow-offline: " + hives.software + ": not a SYSTEM hive (it has no Select key)\n");

    // --system with two installations, or with a list, is a command-line error with status 3.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--system", folder / "x", hives.software, hives.software},
          {"--system", folder / "x", "--from", "-"}}) {
        const TRun refused = RunTool(wrong);
        EXPECT_EQ(refused.status, 3);
        EXPECT_NE(refused.err.find("--system belongs to one installation"), std::string::npos) << refused.err;
    }
}

// Whether `bytes` holds a character that text from outside never shows raw, apart from the line ends `allowed`.
bool HoldsRawEscapedCharacter(const std::string& bytes, std::u16string_view allowed) {
    // Converts to UTF-16 so that every unit, inside ASCII or not, is tested with
    // IsEscapedCharacter. The allowed line ends are the only exceptions.
    const std::u16string units = Utf16FromUtf8(bytes);
    return std::any_of(units.begin(), units.end(), [allowed](char16_t unit) {
        return IsEscapedCharacter(unit) && allowed.find(unit) == std::u16string_view::npos;
    });
}

TEST(OfflineToolTest, StoredTextReachesATerminalOnlyAsVisibleEscapes) {
    const TTempFolder folder;
    // Owner text holding characters that IsEscapedCharacter flags. shownOwner is the exact text
    // expected after escaping, with the stored backslash doubled.
    const std::u16string forged =
        u"Owner\x1b]0;pwned\a\x1b[2J\r\nProduct key (firmware): FAKEK-FAKEK-FAKEK-FAKEK-FAKEK\u2028\u009b"
        u"\u202egnp.exe\u200b\ufeff Win\\x1b";
    const std::string shownOwner =
        "Owner\\x1b]0;pwned\\x07\\x1b[2J\\x0d\\x0aProduct key (firmware): FAKEK-FAKEK-FAKEK-FAKEK-FAKEK"
        "\\u2028\\u009b\\u202egnp.exe\\u200b\\ufeff Win\\\\x1b";
    // The organization's UTF-16LE data, written as raw bytes rather than through StringData. Its
    // expected UTF-8 appears below.
    const std::vector<std::uint8_t> lone = {'A', 0, 0x00, 0xd8, 'B', 0, '"', 0, 0x3d, 0xd8, 0x00, 0xde, 0, 0};
    TInstallation installation =
        WithCurrentVersionValue(WineLikeInstallation(), "RegisteredOwner", kRegSz, StringData(forged));
    installation = WithCurrentVersionValue(installation, "RegisteredOrganization", kRegSz, lone);
    WriteInstallation(folder.Path(), installation);

    const TRun text = RunTool({folder.Path()});
    EXPECT_EQ(text.status, 0) << text.err;
    const std::vector<std::string> lines = Lines(text.out);
    // 15 rows and Architecture: the stored line breaks in the owner did not add any lines.
    EXPECT_EQ(lines.size(), 16u) << text.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Reg. Owner: " + shownOwner), lines.end()) << text.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Reg. Organization: A\xef\xbf\xbd"
                        "B\"\xf0\x9f\x98\x80"),
              lines.end())
        << text.out;
    // Only '\n' may appear raw anywhere in the text output.
    EXPECT_FALSE(HoldsRawEscapedCharacter(text.out, u"\n")) << text.out;

    // The machine formats carry the exact text (a lone surrogate, which UTF-8 cannot hold, as U+FFFD).
    const json report = json::parse(RunTool({"--json", folder.Path()}).out);
    // JSON keeps the owner exactly, in row 11; row 10 holds the organization.
    EXPECT_EQ(report["facts"][11]["value"], Utf8FromUtf16(forged));
    EXPECT_EQ(report["facts"][10]["value"],
              "A\xef\xbf\xbd"
              "B\"\xf0\x9f\x98\x80");
    const std::string csv = RunTool({"--csv", folder.Path()}).out;
    // CSV written to a file also keeps the exact text, inside its quoted field.
    EXPECT_NE(csv.find(",\"" + Utf8FromUtf16(forged) + "\","), std::string::npos) << csv;

    // On a terminal no such character arrives raw: the text as it is anywhere, the CSV with the text's escapes.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::u16string_view lineEnds;
        std::string owner;
    };
    const Case cases[] = {
        {"text", {folder.Path()}, u"\n", "Reg. Owner: " + shownOwner + "\n"},
        {"CSV", {"--csv", folder.Path()}, u"\r\n", ",\"" + shownOwner + "\","},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Standard output is a terminal here. The CSV then uses the text's escapes, and only its
        // CR LF line ends may appear raw.
        const TRun shown = RunToolOnTerminal(c.arguments, STDOUT_FILENO);
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_FALSE(HoldsRawEscapedCharacter(shown.out, c.lineEnds)) << shown.out;
        EXPECT_NE(shown.out.find(c.owner), std::string::npos) << shown.out;
    }
    // The text output is already escaped everywhere, so on a terminal it is byte for byte the same
    // as the run into a file.
    EXPECT_EQ(RunToolOnTerminal({folder.Path()}, STDOUT_FILENO).out, text.out);
}

// Paths that are not UTF-8 keep every byte: no two installations share a source, in any format.
TEST(OfflineToolTest, EachPathIsItsOwnSourceWhateverItsBytes) {
    const TTempFolder folder;
    struct Case {
        std::string name;
        std::string source;  // the source in JSON and CSV, after the folder
        std::string shown;   // on a terminal and in the text's Source line
    };
    // Each name is a folder under the test folder. A raw byte that is not UTF-8 appears as \xNN,
    // and a real backslash is doubled, so a name spelled with a backslash cannot match one holding
    // that byte. Valid UTF-8 is kept as it is, except that the fifth case's character is escaped
    // where shown.
    const Case cases[] = {
        {"bad\xff", "bad\\xff", "bad\\xff"},          {"bad\xfe", "bad\\xfe", "bad\\xfe"},
        {"bad\\xff", "bad\\\\xff", "bad\\\\xff"},     {"bad\xc3\xbf", "bad\xc3\xbf", "bad\xc3\xbf"},
        {"bad\xc2\x85", "bad\xc2\x85", "bad\\u0085"}, {"bad\x85", "bad\\x85", "bad\\x85"},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        paths.push_back(folder / c.name);
        WriteInstallation(paths.back(), Windows7Installation());
    }
    // A lambda called at once builds "--jsonl" followed by every path.
    const TRun jsonl = RunTool([&] {
        std::vector<std::string> arguments = {"--jsonl"};
        arguments.insert(arguments.end(), paths.begin(), paths.end());
        return arguments;
    }());
    EXPECT_EQ(jsonl.status, 0) << jsonl.err;
    const std::vector<std::string> records = Lines(jsonl.out);
    // One record per installation, in argument order, which the index loop below relies on.
    ASSERT_EQ(records.size(), std::size(cases));
    std::vector<std::string> arguments = {"--csv"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    const std::vector<std::string> rows = Lines(RunTool(arguments).out);
    ASSERT_EQ(rows.size(), 1 + std::size(cases));
    // Removing "--csv" leaves only the paths, which gives the text run.
    arguments.erase(arguments.begin());
    const std::vector<std::string> text = Lines(RunTool(arguments).out);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(json::parse(records[i])["source"], folder.Path() + "/" + cases[i].source);
        // Each CSV row starts with the computer name, the escaped source and status 0.
        EXPECT_TRUE(rows[1 + i].starts_with("\"WIN7-PC\",\"" + folder.Path() + "/" + cases[i].source + "\",0,"))
            << rows[1 + i];
        EXPECT_NE(std::find(text.begin(), text.end(), "Source: " + folder.Path() + "/" + cases[i].shown), text.end());
    }
}

// A spreadsheet would run a cell that starts with =, +, - or @: the CSV starts it with an apostrophe, JSON keeps the
// text as it is.
TEST(OfflineToolTest, AFormulaLikeValueIsTextInCsvAndExactInJson) {
    const TTempFolder folder;
    // A value starting with '=' and another starting with '-'. example.invalid is a reserved name,
    // so it never resolves.
    const std::u16string formula = u"=HYPERLINK(\"http://example.invalid\",\"open\")";
    TInstallation installation =
        WithCurrentVersionValue(Windows7Installation(), "RegisteredOwner", kRegSz, StringData(formula));
    installation = WithCurrentVersionValue(installation, "RegisteredOrganization", kRegSz, StringData(u"-2+3"));
    WriteInstallation(folder.Path(), installation);
    const std::string csv = RunTool({"--csv", folder.Path()}).out;
    // In CSV each such cell gets an apostrophe inside its quotes, and every double quote in the
    // text is doubled.
    EXPECT_NE(csv.find(",\"'-2+3\",\"'=HYPERLINK(\"\"http://example.invalid\"\",\"\"open\"\")\","), std::string::npos)
        << csv;
    const json report = json::parse(RunTool({"--json", folder.Path()}).out);
    EXPECT_EQ(report["facts"][10]["value"], "-2+3");
    EXPECT_EQ(report["facts"][11]["value"], Utf8FromUtf16(formula));
}

// `installation` with a value "Mallory" named `name` in the key at `keyPath`: a value the window's lines, which
// read only the names the window reads, never show.
TInstallation WithValueIn(TInstallation installation, const std::string& keyPath, const std::string& name) {
    // Appends a SOFTWARE value and leaves any value with the same key and name in place.
    installation.push_back({THiveName::Software, keyPath, name, kRegSz, StringData(u"Mallory")});
    return installation;
}

// Hives nobody here controls: each gives the right answer, a warning, or one line and status 1.
TEST(OfflineToolTest, HostileHives) {
    struct Case {
        const char* name;
        TInstallation installation;
        std::function<void(const THivePaths&)> spoil;
        int status;
        // Filled in from the hive paths: the exact standard error (where a backslash is doubled); standard output
        // is the window's lines when the status is 0.
        std::function<std::string(const THivePaths&)> err;
    };
    // For the cases that expect nothing on standard error.
    const auto none = [](const THivePaths&) { return std::string(); };
    // The warning for a hive whose two sequence numbers differ, set to 12 and 11 by the cases
    // below.
    const auto notCleanlyWritten = [](const std::string& hive) {
        return "brennow-offline: warning: " + hive +
               ": not cleanly written (sequence numbers 12 and 11 differ): its latest changes may be in " + hive +
               ".LOG1/.LOG2 and were not applied\n";
    };
    const Case cases[] = {
        {"an unconvertible key name beside Microsoft in SOFTWARE", Windows7Installation(),
         [](const THivePaths& h) { BreakSiblingKeyName(h.software, ""); }, 0, none},
        {"an unconvertible key name beside CurrentVersion", Windows7Installation(),
         [](const THivePaths& h) { BreakSiblingKeyName(h.software, "Microsoft\\Windows NT"); }, 0, none},
        {"an unconvertible value name beside CurrentVersion's values", Windows7Installation(),
         [](const THivePaths& h) { BreakSiblingValueName(h.software, kCurrentVersionPath); }, 0, none},
        {"an unconvertible key name beside Select in SYSTEM", Windows7Installation(),
         [](const THivePaths& h) { BreakSiblingKeyName(h.system, ""); }, 0, none},
        {"an unconvertible key name in the control set's path", Windows7Installation(),
         [](const THivePaths& h) { BreakSiblingKeyName(h.system, "ControlSet002\\Control"); }, 0, none},
        {"a key CurrentVersion<NUL>x listed before CurrentVersion",
         WithValueIn(Windows7Installation(), "Microsoft\\Windows NT\\CurrentVersion_x", "RegisteredOwner"),
         [](const THivePaths& h) {
             // The sv literal keeps the NUL inside the name; a plain string literal would end at
             // it.
             RenameKey(h.software, "Microsoft\\Windows NT\\CurrentVersion_x", "CurrentVersion\0x"sv, TListed::First);
         },
         0, none},
        {"a value RegisteredOwner<NUL> listed before RegisteredOwner",
         WithValueIn(Windows7Installation(), kCurrentVersionPath, "RegisteredOwner_"),
         [](const THivePaths& h) {
             RenameValue(h.software, kCurrentVersionPath, "RegisteredOwner_", "RegisteredOwner\0"sv, TListed::First);
         },
         0, none},
        {"two values named RegisteredOwner",
         WithValueIn(Windows7Installation(), kCurrentVersionPath, "REGISTEREDOWNEX"),
         [](const THivePaths& h) {
             // Renamed to the same letters in upper case, so the key holds two values that the
             // warning treats as one name. The first one listed is the one read.
             RenameValue(h.software, kCurrentVersionPath, "REGISTEREDOWNEX", "REGISTEREDOWNER", TListed::InPlace);
         },
         0,
         [](const THivePaths& h) {
             return "brennow-offline: warning: " + h.software +
                    ": holds more than one value named \"RegisteredOwner\" in Microsoft\\\\Windows "
                    "NT\\\\CurrentVersion: "
                    "the first listed is read\n";
         }},
        {"SOFTWARE not cleanly written", Windows7Installation(),
         [](const THivePaths& h) { SetSequenceNumbers(h.software, 12, 11); }, 0,
         [&](const THivePaths& h) { return notCleanlyWritten(h.software); }},
        {"both hives not cleanly written", Windows7Installation(),
         [](const THivePaths& h) {
             // Both hives are spoiled, so there are two warnings, SOFTWARE's first.
             SetSequenceNumbers(h.software, 12, 11);
             SetSequenceNumbers(h.system, 12, 11);
         },
         0, [&](const THivePaths& h) { return notCleanlyWritten(h.software) + notCleanlyWritten(h.system); }},
        {"a user's hive given as SOFTWARE",
         UserHiveAsSoftwareInstallation(),
         {},
         1,
         [](const THivePaths& h) {
             return "brennow-offline: " + h.software +
                    ": not a SOFTWARE hive (it has no Microsoft\\\\Windows NT\\\\CurrentVersion key)\n";
         }},
        {"a SYSTEM hive given as SOFTWARE",
         SystemHiveAsSoftwareInstallation(),
         {},
         1,
         [](const THivePaths& h) {
             return "brennow-offline: " + h.software +
                    ": not a SOFTWARE hive (it has no Microsoft\\\\Windows NT\\\\CurrentVersion key)\n";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTempFolder folder;
        const THivePaths hives = WriteInstallation(folder.Path(), c.installation);
        // The two refusal cases need no spoiling, and their empty std::function must not be
        // called.
        if (c.spoil) {
            c.spoil(hives);
        }
        const TRun run = RunTool({"--as-window", folder.Path()});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err(hives));
        if (c.status == 0) {
            // For status 0 the output is what the untouched fixture values give, so no broken
            // sibling, NUL name or duplicate changed a fact.
            std::vector<std::string> expected = WindowLines(c.installation);
            expected.push_back("Architecture: AMD64");
            EXPECT_EQ(Lines(run.out), expected);
        } else {
            EXPECT_EQ(run.out, "");
        }
        // JSON: the same status, the warnings listed, the refusal as the record's error.
        const std::string err = c.err(hives);
        const json record = json::parse(RunTool({"--json", folder.Path()}).out);
        EXPECT_EQ(record["status"], c.status);
        if (c.status == 0) {
            // The record holds one warning for each warning line on standard error.
            EXPECT_EQ(record["warnings"].size(), static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n')));
        } else {
            // ProgramLine turns the record's error back into the standard error line, so both
            // carry the same text.
            EXPECT_EQ(ProgramLine("brennow-offline", record["error"].get<std::string>()), err);
        }
    }
}

TEST(OfflineToolTest, UnreadableInputIsOneLineAndStatus1) {
    const TTempFolder folder;
    const THivePaths good = WriteInstallation(folder / "good", WineLikeInstallation());
    // Only the first byte of the signature is broken; the rest is a good SOFTWARE hive.
    std::vector<std::uint8_t> wrongSignature = FileBytes(good.software);
    wrongSignature[0] = 'X';
    std::filesystem::create_directories(folder / "bad");
    WriteFileBytes(folder / "bad/SOFTWARE", wrongSignature);
    std::vector<std::uint8_t> truncated = FileBytes(good.software);
    // Keeps 4096 + 1000 = 5096 bytes of a valid hive.
    truncated.resize(4096 + 1000);
    std::filesystem::create_directories(folder / "cut");
    WriteFileBytes(folder / "cut/SOFTWARE", truncated);
    // A folder with no hive inside it.
    std::filesystem::create_directories(folder / "empty");

    struct Case {
        std::string path;
        std::string err;
    };
    const Case cases[] = {
        {folder / "absent", folder / "absent" + ": no such file or folder"},
        {folder / "empty", folder / "empty" + ": no registry hive found (looked for Windows/System32/config/SOFTWARE)"},
        {folder / "bad", folder / "bad/SOFTWARE" + ": not a registry hive, or a damaged one"},
        {folder / "cut/SOFTWARE", folder / "cut/SOFTWARE" + ": not a registry hive, or a damaged one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const TRun text = RunTool({c.path});
        EXPECT_EQ(text.status, 1);
        EXPECT_EQ(text.out, "");
        EXPECT_EQ(text.err, "brennow-offline: " + c.err + "\n");

        // In JSON the failure is a record of its own.
        const TRun run = RunTool({"--json", c.path});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "brennow-offline: " + c.err + "\n");
        const json report = json::parse(run.out);
        EXPECT_EQ(report["status"], 1);
        EXPECT_EQ(report["source"], c.path);
        EXPECT_EQ(report["error"], c.err);
        // Even a failed installation's record lists its rows, all null.
        EXPECT_TRUE(report["facts"][0]["value"].is_null());
    }
}

TEST(OfflineToolTest, HiveFilesAreLeftUntouched) {
    const TTempFolder folder;
    const THivePaths hives = WriteInstallation(folder.Path(), Windows10Installation());
    // An mtime in the past, so that any write, even within the same second, would show.
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    for (const std::string& hive : {hives.software, hives.system}) {
        ASSERT_EQ(utimensat(AT_FDCWD, hive.c_str(), past, 0), 0);
    }
    const std::vector<std::uint8_t> softwareBefore = FileBytes(hives.software);
    const std::vector<std::uint8_t> systemBefore = FileBytes(hives.system);
    // Read-only files too: the tool never asks for more than reading.
    chmod(hives.software.c_str(), 0444);

    for (const auto& arguments : {std::vector<std::string>{folder.Path()}, {"--json", hives.software}}) {
        EXPECT_EQ(RunTool(arguments).status, 0);
    }
    EXPECT_EQ(FileBytes(hives.software), softwareBefore);
    EXPECT_EQ(FileBytes(hives.system), systemBefore);
    for (const std::string& hive : {hives.software, hives.system}) {
        struct stat status {};
        ASSERT_EQ(stat(hive.c_str(), &status), 0);
        // The mtime must be unchanged, down to the nanosecond.
        EXPECT_EQ(status.st_mtim.tv_sec, 1000000000) << hive;
        EXPECT_EQ(status.st_mtim.tv_nsec, 0) << hive;
    }
}

TEST(OfflineToolTest, FirmwareKeyOrOneLineSayingWhyNotAndStatus1) {
    const TTempFolder folder;
    const std::string key = "TM29K-TGVWH-C9W66-CT3VR-F3QHH";
    WriteFileBytes(folder / "MSDM", MsdmTable(key));
    // A valid table padded with 'A' up to 16 MiB, so that only its size is wrong.
    std::vector<std::uint8_t> oversized = MsdmTable(key);
    oversized.resize(16 * 1024 * 1024, 'A');
    WriteFileBytes(folder / "huge", oversized);
    WriteFileBytes(folder / "damaged", DamagedMsdmTable(key));
    WriteInstallation(folder / "vol", Windows7Installation());

    const TRun alone = RunTool({"--firmware-table", folder / "MSDM"});
    EXPECT_EQ(alone.status, 0);
    EXPECT_EQ(alone.out, "Product key (firmware): " + key + "\n");
    EXPECT_EQ(alone.err, "");

    const TRun withInstallation = RunTool({"--firmware-table=" + folder / "MSDM", folder / "vol"});
    EXPECT_EQ(withInstallation.status, 0);
    // The firmware key line comes after the installation's lines.
    EXPECT_EQ(Lines(withInstallation.out).back(), "Product key (firmware): " + key);

    const json report = json::parse(RunTool({"--json", "--firmware-table", folder / "MSDM"}).out);
    // With only a table and no installation, the record has no source.
    EXPECT_TRUE(report["source"].is_null());
    EXPECT_EQ(report["firmwareProductKey"], key);
    EXPECT_EQ(report["status"], 0);

    struct Case {
        std::string table;
        std::string why;
    };
    // A missing file, an oversized table, a folder, and a damaged table, each with its own reason.
    const Case failures[] = {
        {folder / "absent", "no such file"},
        {folder / "huge", "larger than 1024 bytes: not an MSDM table"},
        {folder / "vol", "not a table file"},
        {folder / "damaged", "the MSDM table's checksum is wrong: the table is damaged"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.table);
        const TRun failed = RunTool({"--firmware-table", c.table, folder / "vol"});
        EXPECT_EQ(failed.status, 1);
        EXPECT_EQ(failed.err, "brennow-offline: " + c.table + ": " + c.why + "\n");
        // The other facts are still there.
        EXPECT_EQ(Lines(failed.out).size(), 16u);
        const json record = json::parse(RunTool({"--json", "--firmware-table", c.table, folder / "vol"}).out);
        EXPECT_EQ(record["status"], 1);
        EXPECT_TRUE(record["firmwareProductKey"].is_null());
        EXPECT_EQ(record["error"], c.table + ": " + c.why);
    }
}

// Most PCs (every virtual machine, most sold without Windows) have no MSDM table: --firmware says so in a warning
// and the run ends as it would without it. A table that is there but damaged, or a file the user named that is
// not there, is still a failure.
TEST(OfflineToolTest, FirmwareWithoutAnMsdmTableIsAWarningNotAFailure) {
    const TTempFolder folder;
    const std::string key = "TM29K-TGVWH-C9W66-CT3VR-F3QHH";
    WriteFileBytes(folder / "MSDM", MsdmTable(key));
    WriteFileBytes(folder / "damaged", DamagedMsdmTable(key));
    WriteInstallation(folder / "vol", Windows7Installation());
    const std::string absent = folder / "no-MSDM";
    // The plain run's output, which a run whose only problem is a missing table must match
    // exactly.
    const std::string facts = RunTool({folder / "vol"}).out;
    const std::string noKey = "brennow-offline: warning: the firmware holds no product key (no ACPI MSDM table)\n";

    struct Case {
        const char* name;
        std::string ownTable;
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
    };
    // The ownTable path plays the machine's firmware: the absent path is a PC without the table.
    const Case cases[] = {
        {"no table, firmware only", absent, {"--firmware"}, 0, "", noKey},
        {"no table, with an installation", absent, {"--firmware", folder / "vol"}, 0, facts, noKey},
        {"a table", folder / "MSDM", {"--firmware"}, 0, "Product key (firmware): " + key + "\n", ""},
        {"a damaged table",
         folder / "damaged",
         {"--firmware"},
         1,
         "",
         "brennow-offline: " + folder / "damaged" + ": the MSDM table's checksum is wrong: the table is damaged\n"},
        {"a named file that is not there",
         folder / "MSDM",
         {"--firmware", "--firmware-table", absent},
         1,
         "",
         "brennow-offline: " + absent + ": no such file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TRun run = RunToolWithFirmwareTable(c.ownTable, c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }

    // In JSON and CSV the key is null and the warning is the record's.
    const json record = json::parse(RunToolWithFirmwareTable(absent, {"--json", "--firmware", folder / "vol"}).out);
    EXPECT_EQ(record["status"], 0);
    EXPECT_TRUE(record["firmwareProductKey"].is_null());
    EXPECT_EQ(record["warnings"], json::array({"the firmware holds no product key (no ACPI MSDM table)"}));
    EXPECT_TRUE(record["error"].is_null());
    // The warning leaves the facts exactly as a run without --firmware gives them.
    EXPECT_EQ(record["facts"], json::parse(RunTool({"--json", folder / "vol"}).out)["facts"]);
    const std::string csv = RunToolWithFirmwareTable(absent, {"--csv", "--firmware", folder / "vol"}).out;
    // The first data row, taken after the header's CR LF.
    const std::string row = csv.substr(csv.find("\r\n") + 2);
    // source, status, error, warnings, ...
    EXPECT_NE(row.find("\",0,,\"the firmware holds no product key (no ACPI MSDM table)\","), std::string::npos) << row;
    // The empty field after that quoted value is the firmware key's column, as the failure message
    // says.
    EXPECT_NE(row.find("\"9V2Q4-FT669-GMTBX-73MP2-7XFVP\",,\""), std::string::npos) << "an empty firmware key: " << row;
}

// One CSV convention for the two tools: a byte order mark and a header, even with no installation; --no-header
// for rows appended by batches, which then open as one table.
TEST(OfflineToolTest, CsvHeaderOnceForABatchAndAlwaysForAnEmptyOne) {
    const TTempFolder folder;
    WriteInstallation(folder / "a", Windows7Installation());
    WriteInstallation(folder / "b", Windows10Installation());
    // A UTF-8 byte order mark comes before the header.
    const std::string header = "\xEF\xBB\xBF" + ReportCsvHeader();

    // An empty list gives no records, but still the byte order mark and the header.
    const TRun empty = RunTool({"--csv", "--from", "/dev/null"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, header);

    std::string batch = RunTool({"--csv", folder / "a"}).out;
    // Rows appended with --no-header carry neither a header nor a byte order mark, so the joined
    // text is one table of 3 lines.
    batch += RunTool({"--csv", "--no-header", folder / "b"}).out;
    const std::vector<std::string> lines = Lines(batch);
    ASSERT_EQ(lines.size(), 3u) << batch;
    EXPECT_EQ(batch.substr(0, header.size()), header);
    EXPECT_NE(lines[1].find("\"WIN7-PC\""), std::string::npos);
    EXPECT_NE(lines[2].find("\"DESKTOP-10\""), std::string::npos);
    EXPECT_EQ(lines[2].find("\xEF\xBB\xBF"), std::string::npos);

    // --no-header goes only with --csv; with any other format it is status 3.
    const TRun refused = RunTool({"--json", "--no-header", folder / "a"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.err, "brennow-offline: --no-header goes with --csv (see --help)\n");
}

// Records with their time of collection taken out, to compare two runs.
std::string WithoutTime(std::string records) {
    // Empties every "collectedAt" value and keeps the key and its quotes: "collectedAt":"X"
    // becomes "collectedAt":"". With no closing quote, the count exceeds what remains and erase
    // stops at the end of the string.
    static const std::string kField = "\"collectedAt\":\"";
    for (std::size_t at = 0; (at = records.find(kField, at)) != std::string::npos;) {
        records.erase(at + kField.size(), records.find('"', at + kField.size()) - at - kField.size());
        // Moves past the now empty value so the search does not find the same field again.
        at += kField.size();
    }
    return records;
}

TEST(OfflineToolTest, ManyInstallationsInOneRunEachARecord) {
    const TTempFolder folder;
    const THivePaths seven = WriteInstallation(folder / "seven", Windows7Installation());
    const THivePaths ten = WriteInstallation(folder / "ten", Windows10Installation());
    const THivePaths bad = WriteInstallation(
        folder / "bad", WithCurrentVersionValue(Windows7Installation(), "InstallDate", kRegSz, StringData(u"x")));
    const std::vector<std::string> paths = {folder / "seven", folder / "absent", folder / "ten", bad.software};
    // For each path: read, missing, read, bad value.
    const std::vector<int> statuses = {0, 1, 0, 2};

    const TRun jsonl = RunTool({"--jsonl", paths[0], paths[1], paths[2], paths[3]});
    // The worst status met: 1 outranks 2.
    EXPECT_EQ(jsonl.status, 1);
    // Standard error lists the failures in input order.
    EXPECT_EQ(jsonl.err, "brennow-offline: " + paths[1] + ": no such file or folder\nbrennow-offline: " + bad.software +
                             ": Invalid data type for 'InstallDate'\n");
    const std::vector<std::string> lines = Lines(jsonl.out);
    ASSERT_EQ(lines.size(), paths.size()) << jsonl.out;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const json record = json::parse(lines[i]);
        EXPECT_EQ(record["source"], paths[i]);
        EXPECT_EQ(record["status"], statuses[i]);
        // error is set only for status 1, and factErrors is non-empty only for status 2.
        EXPECT_EQ(record["error"].is_null(), statuses[i] != 1) << lines[i];
        EXPECT_EQ(record["factErrors"].empty(), statuses[i] != 2) << lines[i];
    }
    EXPECT_EQ(json::parse(lines[2])["facts"][4]["value"], "HJ4PQ-NRT6X-WY3VC-8GMDB-2KF97");

    // The same list from a file and from standard input, with blank lines and CR LF line ends.
    const std::string list = paths[0] + "\r\n\n" + paths[1] + "\n" + paths[2] + "\n" + paths[3];
    WriteFileBytes(folder / "list", {list.begin(), list.end()});
    EXPECT_EQ(WithoutTime(RunTool({"--jsonl", "--from", folder / "list"}).out), WithoutTime(jsonl.out));
    EXPECT_EQ(WithoutTime(RunTool({"--jsonl", "--from", "-"}, list).out), WithoutTime(jsonl.out));
    // Paths on the command line come first, then the paths from standard input.
    EXPECT_EQ(WithoutTime(RunTool({"--jsonl", paths[0], "--from=-"}, paths[1] + "\n" + paths[2] + "\n" + paths[3]).out),
              WithoutTime(jsonl.out));

    const TRun csv = RunTool({"--csv", "--from", folder / "list"});
    EXPECT_EQ(csv.status, 1);
    const std::vector<std::string> rows = Lines(csv.out);
    ASSERT_EQ(rows.size(), 1 + paths.size());
    EXPECT_TRUE(rows[0].starts_with("\xEF\xBB\xBF\"computerName\",\"source\",\"status\",\"error\",\"warnings\","))
        << rows[0];
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_NE(rows[1 + i].find(",\"" + paths[i] + "\"," + std::to_string(statuses[i]) + ","), std::string::npos)
            << rows[1 + i];
    }

    // Text: each installation under its source; one that cannot be read leaves only its line on stderr.
    const TRun text = RunTool({folder / "seven", folder / "absent", folder / "ten"});
    EXPECT_EQ(text.status, 1);
    const std::vector<std::string> textLines = Lines(text.out);
    EXPECT_EQ(textLines.front(), "Source: " + folder / "seven");
    // The text of the two installations that were read holds exactly two empty lines.
    EXPECT_EQ(std::count(textLines.begin(), textLines.end(), ""), 2);
    EXPECT_NE(std::find(textLines.begin(), textLines.end(), "Source: " + folder / "ten"), textLines.end());
    // No progress when standard error is not a terminal.
    EXPECT_EQ(text.err, "brennow-offline: " + folder / "absent" + ": no such file or folder\n");
    (void)seven;
    (void)ten;
}

// A list that holds something other than paths (a binary file, find -print0's output) stops the run at the
// line that shows it, after the records of the lines before it.
TEST(OfflineToolTest, AListLineThatCannotBeAPathStopsTheRun) {
    const TTempFolder folder;
    WriteInstallation(folder / "vol", Windows7Installation());
    struct Case {
        const char* name;
        std::string second;
        std::string why;
    };
    // A NUL byte, a line over 4096 bytes, and a line of 1 MiB.
    const Case cases[] = {
        {"a NUL byte", std::string("vol\0x", 5), "line 2 holds a NUL byte: not a path (one path a line)"},
        {"a line longer than any path", std::string(5000, 'a'), "line 2 is longer than 4096 bytes: not a path"},
        {"endless", std::string(1 << 20, 'a'), "line 2 is longer than 4096 bytes: not a path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string list = folder / "vol" + "\n" + c.second + "\n" + folder / "vol" + "\n";
        WriteFileBytes(folder / "list", {list.begin(), list.end()});
        const TRun fromFile = RunTool({"--jsonl", "--from", folder / "list"});
        EXPECT_EQ(fromFile.status, 1);
        EXPECT_EQ(fromFile.err, "brennow-offline: " + folder / "list" + ": " + c.why + "\n");
        EXPECT_EQ(Lines(fromFile.out).size(), 1u) << fromFile.out;
        const TRun fromInput = RunTool({"--jsonl", "--from", "-"}, list);
        // From standard input, the message names "standard input" in place of a file.
        EXPECT_EQ(fromInput.err, "brennow-offline: standard input: " + c.why + "\n");
    }
}

// Each record leaves in one piece: runs side by side into one file (xargs -P) give whole lines.
TEST(OfflineToolTest, RunsSideBySideIntoOneFileGiveWholeRecords) {
    const TTempFolder folder;
    WriteInstallation(folder / "vol", WineLikeInstallation());
    std::string list;
    // 300 lines of the same volume give 300 records from each child.
    for (int i = 0; i < 300; ++i) {
        list += folder / "vol" + "\n";
    }
    WriteFileBytes(folder / "list", {list.begin(), list.end()});
    const std::string out = folder / "out";
    // No O_APPEND is used: the four children share one open file description through fork, and so
    // one file offset. O_CLOEXEC does not carry over to STDOUT_FILENO, because dup2 clears it on
    // the copy.
    const int shared = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(shared, 0);
    std::string listPath = folder / "list";
    std::vector<pid_t> children;
    for (const char* format : {"--jsonl", "--jsonl", "--csv", "--csv"}) {
        const pid_t child = fork();
        // In the child: standard output goes to the shared file, then the built program replaces
        // this process.
        if (child == 0) {
            dup2(shared, STDOUT_FILENO);
            char* argv[] = {const_cast<char*>(BRENNOW_OFFLINE_EXE), const_cast<char*>(format),
                            const_cast<char*>("--from"), listPath.data(), nullptr};
            execve(BRENNOW_OFFLINE_EXE, argv, environ);
            // Reached only if execve fails. _exit skips the exit handlers copied from the test
            // process.
            _exit(126);
        }
        children.push_back(child);
    }
    // The parent closes its copy; the children hold their own.
    close(shared);
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::size_t records = 0;
    std::size_t rows = 0;
    // "NAME","PATH",0, : a record of a volume read whole.
    std::string rowStart = "\"BRENNOW-WINE\",\"";
    rowStart += folder / "vol";
    rowStart += "\",0,";
    // Every line must be a whole JSON record, a whole CSV row of a fully read volume, or a CSV
    // header. A line made of two interleaved writes fits none of these.
    for (const std::string& line : Lines(FileText(out))) {
        if (line.starts_with("{")) {
            EXPECT_TRUE(json::accept(line)) << line;
            ++records;
        } else if (line.starts_with(rowStart)) {
            ++rows;
        } else {
            EXPECT_TRUE(line.starts_with("\xEF\xBB\xBF\"computerName\",")) << line;
        }
    }
    // Two JSON Lines children and two CSV children, each with 300 lines.
    EXPECT_EQ(records, 600u);
    EXPECT_EQ(rows, 600u);
}

#if !defined(__SANITIZE_ADDRESS__)
// Out of memory anywhere (hivex, the tool, the runtime) ends in one line and status 1 or a value's error, never
// in an uncaught exception. The sanitizers reserve more address space than any limit here, so only the plain
// build runs this.
TEST(OfflineToolTest, RunningOutOfMemoryIsOneLineNeverACrash) {
    const TTempFolder folder;
    // A ProductName of 400 * 1024 UTF-16 units, which is 819,200 bytes of data, so reading it
    // needs memory that the low limits deny.
    const THivePaths hives =
        WriteInstallation(folder.Path(), WithCurrentVersionValue(Windows10Installation(), "ProductName", kRegSz,
                                                                 StringData(std::u16string(400 * 1024, u'x'))));
    bool someFailed = false;
    // Twenty limits a megabyte apart from the first the loader itself can start the tool in.
    std::size_t ran = 0;
    // Limits from 5 MB upward, until 20 runs have started or 256 MB has been passed.
    for (rlim_t megabytes = 5; megabytes <= 256 && ran < 20; ++megabytes) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        // megabytes << 20 is the limit in bytes, so 5 MB is 5,242,880. The same installation is
        // given twice, once as its folder and once as its SOFTWARE file.
        const TRun run = RunTool({"--jsonl", folder.Path(), hives.software}, {}, megabytes << 20);
        if (run.status == 127) {
            continue;  // the loader itself found too little room: the tool never ran
        }
        ++ran;
        ASSERT_TRUE(run.status == 0 || run.status == 1 || run.status == 2) << run.status << " " << run.err;
        // At least one limit must make a run fail, or the test has shown nothing.
        someFailed = someFailed || run.status != 0;
        // Standard error is empty exactly when the status is 0, and each of its lines carries the
        // program's prefix.
        EXPECT_EQ(run.err.empty(), run.status == 0) << run.err;
        for (const std::string& line : Lines(run.err)) {
            EXPECT_TRUE(line.starts_with("brennow-offline: ")) << line;
        }
    }
    EXPECT_TRUE(someFailed) << "no limit was low enough to matter";
}
#endif

TEST(OfflineToolTest, CommandLine) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{}, 3, "brennow-offline: no installation given (see --help)\n"},
        {{"--verbose"}, 3, "brennow-offline: unknown option '--verbose' (see --help)\n"},
        {{"--json", "a", "b"},
         3,
         "brennow-offline: --json writes one installation: use --jsonl or --csv for several (see --help)\n"},
        {{"--json", "--from", "list"},
         3,
         "brennow-offline: --json writes one installation: use --jsonl or --csv for several (see --help)\n"},
        {{"--json", "--csv", "a"}, 3, "brennow-offline: choose one of --json, --jsonl and --csv (see --help)\n"},
        {{"--firmware", "a", "b"},
         3,
         "brennow-offline: the firmware's key belongs to one machine: give at most one installation with it (see "
         "--help)\n"},
        {{"--from"}, 3, "brennow-offline: option '--from' needs a value (see --help)\n"},
        {{"--firmware-table"}, 3, "brennow-offline: option '--firmware-table' needs a value (see --help)\n"},
        // A value option may be given once, and not empty: the same rules as every tool's.
        {{"--firmware-table=", "a"}, 3, "brennow-offline: option '--firmware-table' needs a value (see --help)\n"},
        {{"--firmware-table", "", "a"}, 3, "brennow-offline: option '--firmware-table' needs a value (see --help)\n"},
        {{"--firmware-table", "t1", "--firmware-table=t2", "a"},
         3,
         "brennow-offline: option '--firmware-table' is given twice (see --help)\n"},
        {{"--from", "l1", "--from", "l2"}, 3, "brennow-offline: option '--from' is given twice (see --help)\n"},
        {{"--json=yes", "a"}, 3, "brennow-offline: option '--json' takes no value (see --help)\n"},
        {{"--from", "/nonexistent/list"},
         1,
         "brennow-offline: /nonexistent/list: cannot read the list of installations: No such file or directory\n"},
        {{"--jsonl", "--from", "/"}, 1, "brennow-offline: /: cannot read the list of installations: Is a directory\n"},
        {{"--unknown\x1b[2J"}, 3, "brennow-offline: unknown option '--unknown\\x1b[2J' (see --help)\n"},
        {{"--version"}, 0, ""},
        {{"--help"}, 0, ""},
        {{"-h"}, 0, ""},
        {{"-?"}, 0, ""},
        {{"--", "-dash"}, 1, "brennow-offline: -dash: no such file or folder\n"},
    };
    // Each case is checked for its status and its exact standard error.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const TRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
    }
    const TRun help = RunTool({"--help"});
    // Help lists each exit status with its number, and every option.
    for (const char* documented : {"0  the facts", "1  PATH", "2  a value", "3  the command line", "--json", "--jsonl",
                                   "--csv", "--from", "--as-window", "--firmware", "--firmware-table"}) {
        EXPECT_NE(help.out.find(documented), std::string::npos) << documented;
    }
    // --version prints one line: the program name and its version.
    EXPECT_EQ(RunTool({"--version"}).out, "brennow-offline 1.0.0\n");
    for (const char* alias : {"-h", "-?"}) {
        EXPECT_EQ(RunTool({alias}).out, help.out) << alias;
    }
}

// Standard output that cannot be written (a full disk) is one line on standard error and status 1, whatever was
// to be written.
TEST(OfflineToolTest, AnOutputThatCannotBeWrittenIsOneLineAndStatus1) {
    const TTempFolder folder;
    WriteInstallation(folder / "vol", Windows7Installation());
    const std::string volume = folder / "vol";
    const std::vector<std::string> cases[] = {
        {"--help"}, {"--version"}, {volume}, {"--json", volume}, {"--csv", volume}, {"--jsonl", volume, volume},
    };
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        // Standard output is /dev/full, where every write fails with ENOSPC, so even help and
        // version must report the failure.
        const TRun run = RunTool(arguments, {}, 0, "/dev/full");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "brennow-offline: cannot write the output: No space left on device\n");
    }
}

// With several installations and standard error a terminal, the run ends with one line that sums it up; in a file
// or a pipe, and for one installation, there is none.
TEST(OfflineToolTest, ABatchOnATerminalEndsWithItsSummary) {
    const TTempFolder folder;
    WriteInstallation(folder / "seven", Windows7Installation());
    WriteInstallation(folder / "ten", Windows10Installation());
    const THivePaths bad = WriteInstallation(
        folder / "bad", WithCurrentVersionValue(Windows7Installation(), "InstallDate", kRegSz, StringData(u"x")));
    const std::vector<std::string> batch = {"--jsonl", folder / "seven", folder / "absent", bad.software,
                                            folder / "ten"};
    // 2 read (seven and ten), 1 with a bad value, 1 failed.
    const std::string summary = "brennow-offline: 2 read, 1 with bad values, 1 failed\n";

    const TRun shown = RunToolOnTerminal(batch, STDERR_FILENO);
    EXPECT_EQ(shown.status, 1);
    // Four records, including the one for the failed installation.
    EXPECT_EQ(Lines(shown.out).size(), 4u);
    EXPECT_TRUE(shown.err.ends_with(summary)) << shown.err;
    // The summary appears only once, and last.
    EXPECT_EQ(shown.err.find(summary), shown.err.size() - summary.size()) << "said once: " << shown.err;

    // No summary when standard error is not a terminal.
    EXPECT_EQ(RunTool(batch).err.find(" read, "), std::string::npos);
    // A single installation on a terminal: no summary, and a clean run leaves standard error
    // empty.
    const TRun one = RunToolOnTerminal({folder / "seven"}, STDERR_FILENO);
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.err, "");
}

}  // namespace
