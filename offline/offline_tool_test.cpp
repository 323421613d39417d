#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fact_sheet.h"
#include "hive_fixture.h"
#include "installation_fixtures.h"
#include "registry_value.h"
#include "utf8_text.h"
#include "value_formatting.h"

extern char** environ;

// brennow-offline run as a user runs it, on installations the tests write.

namespace {

struct TRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string FileText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = FileBytes(path);
    return {bytes.begin(), bytes.end()};
}

TRun RunTool(const std::vector<std::string>& arguments, const std::string& msdmPath = "/nonexistent/MSDM") {
    const TTempFolder folder;
    const std::string out = folder / "out";
    const std::string err = folder / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> argv = {BRENNOW_OFFLINE_EXE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argvPointers;
    for (std::string& a : argv) {
        argvPointers.push_back(a.data());
    }
    argvPointers.push_back(nullptr);
    std::vector<std::string> env = {"BRENNOW_MSDM_PATH=" + msdmPath, "LC_ALL=C"};
    std::vector<char*> envPointers;
    for (std::string& e : env) {
        envPointers.push_back(e.data());
    }
    envPointers.push_back(nullptr);

    TRun run;
    pid_t child = 0;
    if (posix_spawn(&child, BRENNOW_OFFLINE_EXE, &actions, nullptr, argvPointers.data(), envPointers.data()) != 0) {
        ADD_FAILURE() << "cannot start " << BRENNOW_OFFLINE_EXE;
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = FileText(out);
    run.err = FileText(err);
    return run;
}

// The window's texts for an installation: CollectFacts over a source that answers from the same values
// through the same rules the registry readers use.
class TInstallationSource final : public TFactSource {
  public:
    explicit TInstallationSource(const TInstallation& installation) : installation_(installation) {}

    std::u16string ReadRegString(TRegistryRoot, std::u16string_view keyPath, std::u16string_view name) override {
        const TFixtureValue* value = Find(keyPath, name);
        return value && !value->data.empty() ? RegistryStringFrom(name, {value->type, value->data}) : std::u16string{};
    }
    std::int32_t ReadRegInteger(TRegistryRoot, std::u16string_view keyPath, std::u16string_view name) override {
        const TFixtureValue* value = Find(keyPath, name);
        return value ? RegistryIntegerFrom(name, {value->type, value->data}) : 0;
    }
    std::vector<std::uint8_t> ReadDigitalProductId() override {
        const TFixtureValue* value = Find(kCurrentVersionKey, u"DigitalProductId");
        return value && value->type == kRegBinary ? value->data : std::vector<std::uint8_t>{};
    }
    TMemoryProbe GetTotalPhysicalMemory() override { return {true, 8000000000}; }
    int GetCleanBootMode() override { return 0; }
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
        return Find(THiveName::Software, Utf8FromUtf16(keyPath.substr(keyPath.find(u'\\') + 1)), Utf8FromUtf16(name));
    }
    const TFixtureValue* Find(THiveName hive, const std::string& key, const std::string& name) const {
        for (const TFixtureValue& value : installation_) {
            if (value.hive == hive && value.key == key && value.name == name) {
                return &value;
            }
        }
        return nullptr;
    }

    const TInstallation& installation_;
};

// "Caption: value" lines as the window's sheet would give them, running-machine rows empty.
std::vector<std::string> WindowLines(const TInstallation& installation, std::u16string* error = nullptr) {
    TInstallationSource source(installation);
    TFactSheet sheet;
    try {
        CollectFacts(source, sheet, EnglishDateLocale());
    } catch (const ERegistryException& raised) {
        if (error != nullptr) {
            *error = raised.Message();
        }
    }
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < kFactRowCount; ++i) {
        const auto row = static_cast<TFactRow>(i);
        const bool running = row == TFactRow::TotalPhysicalMemory || row == TFactRow::BootMode;
        const std::string value = running ? "" : Utf8FromUtf16(sheet.Get(row));
        lines.push_back(Utf8FromUtf16(FactRowCaption(row)) + ":" + (value.empty() ? "" : " " + value));
    }
    return lines;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "output ends with a line break";
    return lines;
}

TEST(OfflineToolTest, WineValuesGiveTheTextsTheWindowShows) {
    const TTempFolder folder;
    WriteInstallation(folder / "vol", WineLikeInstallation());
    const TRun run = RunTool({folder / "vol"});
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
        "Installation Folder: C:\\windows",
        "Reg. Organization:",
        "Reg. Owner:",
        "System Boot Type:",
        "Internet Explorer: 9.11.9600.18376",
        "PC Name: BRENNOW-WINE",
    };
    EXPECT_EQ(expected, spelledOut);
    expected.push_back("Architecture: AMD64");
    EXPECT_EQ(Lines(run.out), expected);
}

TEST(OfflineToolTest, InstallationsOfSeveralKinds) {
    struct Case {
        const char* name;
        TInstallation installation;
        std::vector<std::string> extraLines;
    };
    const Case cases[] = {
        {"Windows 7", Windows7Installation(), {"Architecture: AMD64"}},
        {"Windows 10, newer key layout, browser only under Wow6432Node",
         Windows10Installation(),
         {"Architecture: ARM64", "Product key (Windows 8 and later): HJ4PQ-NRT6X-WY3VC-8GMDB-2KF97"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTempFolder folder;
        const THivePaths hives = WriteInstallation(folder.Path(), c.installation);
        std::vector<std::string> expected = WindowLines(c.installation);
        expected.insert(expected.end(), c.extraLines.begin(), c.extraLines.end());
        // The Windows folder, and the SOFTWARE file with SYSTEM found beside it.
        for (const std::string& given : {folder / "Windows", hives.software}) {
            const TRun run = RunTool({given});
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(Lines(run.out), expected);
        }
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
        TInstallation installation = WithCurrentVersionValue(WineLikeInstallation(), "BuildLabEx", kRegSz,
                                                             StringData(u"7601.win7sp1_rtm.101119-1850"));
        installation = WithCurrentVersionValue(installation, c.value, c.type, c.data);
        const THivePaths hives = WriteInstallation(folder.Path(), installation);
        std::u16string windowError;
        const std::vector<std::string> expected = WindowLines(installation, &windowError);
        ASSERT_EQ(Utf8FromUtf16(windowError), c.message);

        const TRun run = RunTool({hives.software});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "brennow-offline: " + hives.software + ": " + c.message + "\n");
        EXPECT_EQ(Lines(run.out), expected);
    }
}

TEST(OfflineToolTest, InstallDateAsTextLeavesRowsOneTwoSixSevenEight) {
    const TTempFolder folder;
    TInstallation installation =
        WithCurrentVersionValue(WineLikeInstallation(), "InstallDate", kRegSz, StringData(u"2010-05-08"));
    installation = WithCurrentVersionValue(installation, "BuildLabEx", kRegSz, StringData(u"7601.win7sp1_rtm"));
    const THivePaths hives = WriteInstallation(folder.Path(), installation);
    const TRun run = RunTool({"--json", hives.software});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out,
              "{\n  \"source\": \"" + hives.software +
                  "\",\n  \"facts\": [\n"
                  "    {\"caption\": \"Operating System\", \"value\": \"Microsoft Windows 7 Service Pack 1\"},\n"
                  "    {\"caption\": \"System Type\", \"value\": \"32-Bit (x86) Edition\"},\n"
                  "    {\"caption\": \"Total Physical RAM\", \"value\": null},\n"
                  "    {\"caption\": \"Product Id\", \"value\": \"\"},\n"
                  "    {\"caption\": \"Activation Code\", \"value\": \"\"},\n"
                  "    {\"caption\": \"Build Version\", \"value\": \"7601.win7sp1_rtm\"},\n"
                  "    {\"caption\": \"Internal Version\", \"value\": \"6.1\"},\n"
                  "    {\"caption\": \"Processor\", \"value\": \"Uniprocessor Free\"},\n"
                  "    {\"caption\": \"Installation Date\", \"value\": \"\"},\n"
                  "    {\"caption\": \"Installation Folder\", \"value\": \"\"},\n"
                  "    {\"caption\": \"Reg. Organization\", \"value\": \"\"},\n"
                  "    {\"caption\": \"Reg. Owner\", \"value\": \"\"},\n"
                  "    {\"caption\": \"System Boot Type\", \"value\": null},\n"
                  "    {\"caption\": \"Internet Explorer\", \"value\": \"\"},\n"
                  "    {\"caption\": \"PC Name\", \"value\": \"\"}\n"
                  "  ],\n  \"architecture\": null,\n  \"productKeyWindows8\": null,\n"
                  "  \"error\": \"Failed to get data for 'InstallDate'\"\n}\n");
}

TEST(OfflineToolTest, JsonIsValidUtf8WithLoneSurrogatesReplaced) {
    const TTempFolder folder;
    const std::vector<std::uint8_t> lone = {'A', 0, 0x00, 0xd8, 'B', 0, '"', 0, 0x3d, 0xd8, 0x00, 0xde, 0, 0};
    const THivePaths hives = WriteInstallation(
        folder.Path(), WithCurrentVersionValue(WineLikeInstallation(), "RegisteredOwner", kRegSz, lone));
    const TRun run = RunTool({"--json", folder.Path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("{\"caption\": \"Reg. Owner\", \"value\": \"A\xef\xbf\xbd"
                           "B\\\"\xf0\x9f\x98\x80\"}"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"architecture\": \"AMD64\""), std::string::npos);
    const TRun text = RunTool({folder.Path()});
    EXPECT_NE(text.out.find("Reg. Owner: A\xef\xbf\xbd"
                            "B\"\xf0\x9f\x98\x80\n"),
              std::string::npos)
        << text.out;
}

TEST(OfflineToolTest, UnreadableInputIsOneLineAndStatus1WithNothingOnStdout) {
    const TTempFolder folder;
    const THivePaths good = WriteInstallation(folder / "good", WineLikeInstallation());
    std::vector<std::uint8_t> wrongSignature = FileBytes(good.software);
    wrongSignature[0] = 'X';
    std::filesystem::create_directories(folder / "bad");
    WriteFileBytes(folder / "bad/SOFTWARE", wrongSignature);
    std::vector<std::uint8_t> truncated = FileBytes(good.software);
    truncated.resize(4096 + 1000);
    std::filesystem::create_directories(folder / "cut");
    WriteFileBytes(folder / "cut/SOFTWARE", truncated);
    std::filesystem::create_directories(folder / "empty");
    std::filesystem::create_directories(folder / "badsystem");
    std::filesystem::copy_file(good.software, folder / "badsystem/SOFTWARE");
    WriteFileBytes(folder / "badsystem/SYSTEM", {'r', 'e', 'g', 'f'});

    struct Case {
        std::string path;
        std::string err;
    };
    const Case cases[] = {
        {folder / "absent", folder / "absent" + ": no such file or folder"},
        {folder / "empty", folder / "empty" + ": no registry hive found (looked for Windows/System32/config/SOFTWARE)"},
        {folder / "bad", folder / "bad/SOFTWARE" + ": not a registry hive, or a damaged one"},
        {folder / "cut/SOFTWARE", folder / "cut/SOFTWARE" + ": not a registry hive, or a damaged one"},
        {folder / "badsystem", folder / "badsystem/SYSTEM" + ": not a registry hive, or a damaged one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        for (const bool json : {false, true}) {
            const TRun run = json ? RunTool({"--json", c.path}) : RunTool({c.path});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "brennow-offline: " + c.err + "\n");
        }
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
        EXPECT_EQ(status.st_mtim.tv_sec, 1000000000) << hive;
        EXPECT_EQ(status.st_mtim.tv_nsec, 0) << hive;
    }
}

TEST(OfflineToolTest, FirmwareKeyOrOneLineSayingWhyNot) {
    const TTempFolder folder;
    std::vector<std::uint8_t> table(56, 0);
    std::copy_n("MSDM", 4, table.begin());
    table[4] = 85;
    const std::string key = "TM29K-TGVWH-C9W66-CT3VR-F3QHH";
    table.resize(85);
    std::copy(key.begin(), key.end(), table.begin() + 56);
    WriteFileBytes(folder / "MSDM", table);
    WriteInstallation(folder / "vol", WineLikeInstallation());

    const TRun alone = RunTool({"--firmware"}, folder / "MSDM");
    EXPECT_EQ(alone.status, 0);
    EXPECT_EQ(alone.out, "Product key (firmware): " + key + "\n");
    EXPECT_EQ(alone.err, "");

    const TRun withInstallation = RunTool({"--firmware", folder / "vol"}, folder / "MSDM");
    EXPECT_EQ(withInstallation.status, 0);
    EXPECT_EQ(Lines(withInstallation.out).back(), "Product key (firmware): " + key);

    const TRun json = RunTool({"--json", "--firmware"}, folder / "MSDM");
    EXPECT_EQ(json.out,
              "{\n  \"source\": null,\n  \"facts\": [],\n  \"architecture\": null,\n"
              "  \"productKeyWindows8\": null,\n  \"firmwareProductKey\": \"" +
                  key +
                  "\",\n"
                  "  \"error\": null\n}\n");

    const TRun absent = RunTool({"--firmware", folder / "vol"}, folder / "absent");
    EXPECT_EQ(absent.status, 0);
    EXPECT_EQ(absent.err,
              "brennow-offline: " + folder / "absent" + ": no MSDM table (this firmware keeps no product key)\n");
    EXPECT_EQ(Lines(absent.out).size(), 16u);
}

TEST(OfflineToolTest, CommandLine) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string errStart;
    };
    const Case cases[] = {
        {{}, 3, "brennow-offline: no installation given (see --help)\n"},
        {{"--verbose"}, 3, "brennow-offline: unknown option '--verbose' (see --help)\n"},
        {{"a", "b"}, 3, "brennow-offline: one installation at a time (see --help)\n"},
        {{"--version"}, 0, ""},
        {{"--help"}, 0, ""},
        {{"--", "-dash"}, 1, "brennow-offline: -dash: no such file or folder\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const TRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.errStart);
    }
    const TRun help = RunTool({"--help"});
    for (const char* documented :
         {"0  the facts", "1  PATH", "2  a value", "3  the command line", "--json", "--firmware"}) {
        EXPECT_NE(help.out.find(documented), std::string::npos) << documented;
    }
    EXPECT_EQ(RunTool({"--version"}).out, "brennow-offline 1.0.0\n");
}

}  // namespace
