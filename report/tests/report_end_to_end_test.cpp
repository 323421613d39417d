#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fact_sheet.h"
#include "msdm_table_fixture.h"
#include "registry_test_support.h"
#include "report.h"
#include "report_process.h"
#include "report_text.h"
#include "system_architecture.h"
#include "utf8_text.h"
#include "windows_fact_source.h"

// brennow-report.exe as scripts run it: its formats parsed back, its text checked for what could steer a
// terminal, its output file written by many at once and refused where it cannot be written, and the firmware's
// key read from a dumped table and from the firmware (which Wine does not have).

namespace {

using TJson = nlohmann::json;

// A folder of the test's own under the temporary folder, removed with what is in it at the end.
class TTestFolder {
  public:
    explicit TTestFolder(const std::wstring& name) {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        path_ = std::wstring(base) + L"brennow-report-" + name + L"-" + std::to_wstring(GetCurrentProcessId());
        RemoveTree(L"\\\\?\\" + path_);
        EXPECT_TRUE(CreateDirectoryW(path_.c_str(), nullptr)) << "error " << GetLastError();
    }
    ~TTestFolder() { RemoveTree(L"\\\\?\\" + path_); }
    TTestFolder(const TTestFolder&) = delete;
    TTestFolder& operator=(const TTestFolder&) = delete;

    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }
    const std::wstring& Path() const { return path_; }

    // The names in a folder, "." and ".." left out.
    static std::set<std::wstring> Names(const std::wstring& folder) {
        std::set<std::wstring> names;
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            return names;
        }
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") {
                names.insert(name);
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }

  private:
    static void RemoveTree(const std::wstring& folder) {
        for (const std::wstring& name : Names(folder)) {
            const std::wstring path = folder + L"\\" + name;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!DeleteFileW(path.c_str())) {
                RemoveTree(path);
            }
        }
        RemoveDirectoryW(folder.c_str());
    }

    std::wstring path_;
};

std::string ReadBytes(const std::wstring& path) {
    const TKernelHandle file =
        FileHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) {
        ADD_FAILURE() << "cannot read " << Utf8(FromWide(path)) << ", error " << GetLastError();
        return {};
    }
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) {
        bytes.append(buffer, read);
    }
    return bytes;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    const TKernelHandle file =
        FileHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file) << "error " << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
}

// How many lines this machine's text report holds: the fifteen rows, the facts it stores beside them and the
// architecture.
std::size_t TextLinesOfThisMachine();

// A value of CurrentVersion replaced in both registry views for one test, so that the program finds it
// whichever view it reads; put back at the end.
class TPlantedValue {
  public:
    TPlantedValue(std::u16string_view name, DWORD type, const std::vector<BYTE>& bytes)
        : view64_(HKEY_LOCAL_MACHINE, kCurrentVersionKey, name, KEY_WOW64_64KEY),
          view32_(HKEY_LOCAL_MACHINE, kCurrentVersionKey, name, KEY_WOW64_32KEY) {
        EXPECT_EQ(view64_.Replace(type, bytes), ERROR_SUCCESS);
        EXPECT_EQ(view32_.Replace(type, bytes), ERROR_SUCCESS);
    }
    TPlantedValue(std::u16string_view name, std::u16string_view text)
        : TPlantedValue(name, REG_SZ, Utf16Bytes(std::u16string(text) + u'\0')) {}
    TPlantedValue(std::u16string_view name, DWORD number)
        : TPlantedValue(name, REG_DWORD,
                        {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8), static_cast<BYTE>(number >> 16),
                         static_cast<BYTE>(number >> 24)}) {}

  private:
    TValueRestorer view64_;
    TValueRestorer view32_;
};

// A DigitalProductId whose key bytes are `keyByte` each (the older layout).
std::vector<BYTE> DigitalProductId(BYTE keyByte) {
    std::vector<BYTE> bytes(164, 0);
    std::fill(bytes.begin() + 52, bytes.begin() + 66, keyByte);
    return bytes;
}

// Wine stores no product key (its key bytes are all zero, which the report says with a warning): the tests of
// this program read a machine that stores one, unless they say otherwise.
class TStoredKey final : public testing::Environment {
  public:
    void SetUp() override {
        key_ = std::make_unique<TPlantedValue>(u"DigitalProductId", REG_BINARY, DigitalProductId(7));
    }
    void TearDown() override { key_.reset(); }

  private:
    std::unique_ptr<TPlantedValue> key_;
};

[[maybe_unused]] testing::Environment* const kStoredKey = testing::AddGlobalTestEnvironment(new TStoredKey);

// The report this machine gives, read in this process. A 32-bit program under WOW64 reads the 32-bit view,
// which holds the same values here, and its memory row may differ (see MemoryMatches).
TReport ReportOfThisMachine() {
    TWindowsFactSource source;
    return CollectReport(source, ReadUserDateLocale(), TRowTexts::Installation);
}

// Wine gives a 32-bit process at most 3 GiB of physical memory (measured: "3GB" on a 24 GiB machine); Windows
// tells a WOW64 process the machine's memory. Either is right.
std::size_t TextLinesOfThisMachine() {
    const std::string text = ReportText(ReportOfThisMachine());
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

bool MemoryMatches(const std::string& shown) {
    const TMemoryProbe memory = TWindowsFactSource().GetTotalPhysicalMemory();
    return shown == Utf8FromUtf16(FormatMemorySize(memory.ok, memory.bytes)) ||
           shown == Utf8FromUtf16(FormatMemorySize(memory.ok, std::min<std::uint64_t>(memory.bytes, 3ull << 30)));
}

void ExpectFactsOfThisMachine(const TJson& facts) {
    const TReport expected = ReportOfThisMachine();
    ASSERT_EQ(facts.size(), kFactRowCount);
    for (std::size_t i = 0; i < kFactRowCount; ++i) {
        const auto row = static_cast<TFactRow>(i);
        SCOPED_TRACE(Utf8(FactRowCaption(row)));
        EXPECT_EQ(facts[i].at("caption"), Utf8(FactRowCaption(row)));
        const std::optional<std::string> expectedValue = RowField(expected.rows[i]);
        ASSERT_EQ(facts[i].at("value").is_string(), expectedValue.has_value()) << facts[i].dump();
        if (!expectedValue) {
            continue;
        }
        const std::string value = facts[i].at("value");
        if (row == TFactRow::TotalPhysicalMemory) {
            EXPECT_TRUE(MemoryMatches(value)) << value;
        } else {
            EXPECT_EQ(value, *expectedValue);
        }
    }
}

// RFC 4180 records; an empty field that was not quoted is null, to compare with JSON.
std::vector<std::vector<std::optional<std::string>>> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::optional<std::string>>> records;
    std::size_t i = 0;
    while (i < text.size()) {
        std::vector<std::optional<std::string>> record;
        for (;;) {
            std::optional<std::string> field;
            if (i < text.size() && text[i] == '"') {
                field.emplace();
                for (++i; i < text.size(); ++i) {
                    if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                        *field += '"';
                        ++i;
                    } else if (text[i] == '"') {
                        ++i;
                        break;
                    } else {
                        *field += text[i];
                    }
                }
            } else {
                const std::size_t end = std::min(text.find_first_of(",\r", i), text.size());
                if (end > i) {
                    field = text.substr(i, end - i);
                }
                i = end;
            }
            record.push_back(field);
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            EXPECT_EQ(text.compare(i, 2, "\r\n"), 0) << "a record not ended by CR LF at byte " << i;
            i += 2;
            break;
        }
        records.push_back(std::move(record));
    }
    return records;
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

TEST(ReportEndToEndTest, JsonAndJsonLinesParseAndHoldThisMachinesFacts) {
    for (const wchar_t* format : {L"--json", L"--jsonl"}) {
        SCOPED_TRACE(Utf8(FromWide(format)));
        const TReportRun run = RunReport({format});
        EXPECT_EQ(run.status, 0u) << run.err;
        EXPECT_EQ(run.err, "");
        const TJson report = TJson::parse(run.out);
        EXPECT_EQ(report.at("formatVersion"), kReportFormatVersion);
        EXPECT_TRUE(report.at("source").is_null()) << "a running machine: the PC Name row names it";
        EXPECT_EQ(report.at("status"), 0);
        EXPECT_TRUE(report.at("error").is_null());
        EXPECT_EQ(report.at("architecture"), Utf8(NativeArchitectureName().value_or(u"?")));
        EXPECT_FALSE(report.contains("firmwareProductKey")) << "not asked for";
        ExpectFactsOfThisMachine(report.at("facts"));
        const std::size_t lineEnds = std::count(run.out.begin(), run.out.end(), '\n');
        EXPECT_EQ(lineEnds == 1, std::wstring(format) == L"--jsonl") << run.out;
    }
}

// A release that still stores "Windows 10" in its name, read by the numbers it stores beside it.
TEST(ReportEndToEndTest, Windows11IsReadAsWindows11WithItsRelease) {
    const TPlantedValue name(u"ProductName", u"Windows 10 Pro");
    const TPlantedValue build(u"CurrentBuildNumber", u"22631");
    const TPlantedValue revision(u"UBR", DWORD{2861});
    const TPlantedValue display(u"DisplayVersion", u"23H2");
    const TPlantedValue major(u"CurrentMajorVersionNumber", DWORD{10});
    const TPlantedValue minor(u"CurrentMinorVersionNumber", DWORD{0});
    const TPlantedValue edition(u"EditionID", u"Professional");
    const TPlantedValue type(u"InstallationType", u"Client");

    const TReportRun run = RunReport({L"--json"});
    EXPECT_EQ(run.status, 0u) << run.err;
    const TJson report = TJson::parse(run.out);
    const TJson& facts = report.at("facts");
    EXPECT_EQ(facts[static_cast<std::size_t>(TFactRow::OperatingSystem)].at("value").get<std::string>().rfind(
                  "Windows 11 Pro ", 0),
              0u)
        << facts.dump();
    EXPECT_EQ(facts[static_cast<std::size_t>(TFactRow::VersionNumber)].at("value"), "10.0");
    EXPECT_EQ(report.at("fields").at("displayVersion"), "23H2");
    EXPECT_EQ(report.at("fields").at("fullBuild"), "22631.2861");
    EXPECT_EQ(report.at("fields").at("editionId"), "Professional");
    EXPECT_EQ(report.at("fields").at("installationType"), "Client");

    // The window's texts, as the window shows them.
    const TJson window = TJson::parse(RunReport({L"--json", L"--as-window"}).out);
    EXPECT_EQ(
        window.at("facts")[static_cast<std::size_t>(TFactRow::OperatingSystem)].at("value").get<std::string>().rfind(
            "Windows 10 Pro ", 0),
        0u);
}

// A bad value costs its own fact; the product id and the key, read after it, are there.
TEST(ReportEndToEndTest, ABadValueCostsOnlyItsOwnFact) {
    const TPlantedValue date(u"InstallDate", u"2010-05-08");
    const TPlantedValue id(u"ProductId", u"00330-80000-00000-AA478");
    const TReportRun run = RunReport({L"--json"});
    EXPECT_EQ(run.status, 2u);
    // Text does not fit the 4 bytes a number is fetched into.
    EXPECT_EQ(run.err, "brennow-report: Failed to get data for 'InstallDate'\r\n");
    const TJson report = TJson::parse(run.out);
    EXPECT_EQ(report.at("factErrors"),
              TJson::parse(R"([{"caption": "Installation Date", "error": "Failed to get data for 'InstallDate'"}])"));
    EXPECT_TRUE(report.at("error").is_null());
    const TJson& facts = report.at("facts");
    EXPECT_TRUE(facts[static_cast<std::size_t>(TFactRow::InstallationDate)].at("value").is_null());
    EXPECT_EQ(facts[static_cast<std::size_t>(TFactRow::ProductId)].at("value"), "00330-80000-00000-AA478");
    EXPECT_TRUE(facts[static_cast<std::size_t>(TFactRow::ProductKey)].at("value").is_string());
    EXPECT_TRUE(facts[static_cast<std::size_t>(TFactRow::ComputerName)].at("value").is_string());
}

// A value that is not stored is null, in the row and in its field; the window's text is the empty one.
TEST(ReportEndToEndTest, AValueNotStoredIsNull) {
    const TValueRestorer view64(HKEY_LOCAL_MACHINE, kCurrentVersionKey, u"RegisteredOrganization", KEY_WOW64_64KEY);
    const TValueRestorer view32(HKEY_LOCAL_MACHINE, kCurrentVersionKey, u"RegisteredOrganization", KEY_WOW64_32KEY);
    ASSERT_EQ(StoreValue(view64.get(), u"RegisteredOrganization", TSavedValue{}), ERROR_SUCCESS);
    ASSERT_EQ(StoreValue(view32.get(), u"RegisteredOrganization", TSavedValue{}), ERROR_SUCCESS);
    const TJson report = TJson::parse(RunReport({L"--json"}).out);
    EXPECT_TRUE(report.at("facts")[static_cast<std::size_t>(TFactRow::RegisteredOrganization)].at("value").is_null());
    EXPECT_TRUE(report.at("fields").at("registeredOrganization").is_null());
    const TJson window = TJson::parse(RunReport({L"--json", L"--as-window"}).out);
    EXPECT_EQ(window.at("facts")[static_cast<std::size_t>(TFactRow::RegisteredOrganization)].at("value"), "");
}

// No key stored (Wine's own registry) is no key, with a warning, and no failure.
TEST(ReportEndToEndTest, KeyBytesOfZeroAreNoKey) {
    const TPlantedValue key(u"DigitalProductId", REG_BINARY, DigitalProductId(0));
    const TReportRun run = RunReport({L"--json"});
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.err,
              "brennow-report: warning: no product key is stored: the key bytes of DigitalProductId are all "
              "zero\r\n");
    const TJson report = TJson::parse(run.out);
    EXPECT_TRUE(report.at("facts")[static_cast<std::size_t>(TFactRow::ProductKey)].at("value").is_null());
    const TReportRun window = RunReport({L"--as-window"});
    EXPECT_NE(window.out.find("Activation Code: BBBBB-BBBBB-BBBBB-BBBBB-BBBBB\r\n"), std::string::npos) << window.out;
}

TEST(ReportEndToEndTest, CsvParsesWithItsHeaderForExcelAndWithoutForAppending) {
    const TReportRun withHeader = RunReport({L"--csv"});
    EXPECT_EQ(withHeader.status, 0u) << withHeader.err;
    ASSERT_EQ(withHeader.out.rfind(kByteOrderMark, 0), 0u) << "UTF-8 with a byte order mark, as Excel wants it";
    const auto records = ParseCsv(withHeader.out.substr(3));
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(records[0].size(), records[1].size());

    // The computer's name first, then every named field of the JSON, each in its own column.
    EXPECT_EQ(records[0][0], "computerName");
    const TReportRun jsonRun = RunReport({L"--json"});
    const auto parsed = TJson::parse(jsonRun.out);
    for (const auto& [name, value] : parsed.at("fields").items()) {
        const auto column = std::find(records[0].begin(), records[0].end(), name);
        ASSERT_NE(column, records[0].end()) << name << " has no column";
        const std::optional<std::string>& field = records[1][column - records[0].begin()];
        ASSERT_EQ(field.has_value(), !value.is_null()) << name;
        if (field) {
            EXPECT_EQ(*field, value.is_string() ? value.get<std::string>() : value.dump()) << name;
        }
    }

    const TReportRun row = RunReport({L"--csv", L"--no-header"});
    EXPECT_EQ(row.status, 0u) << row.err;
    EXPECT_EQ(row.out.find(kByteOrderMark), std::string::npos) << row.out;
    auto rowRecords = ParseCsv(row.out);
    ASSERT_EQ(rowRecords.size(), 1u) << "the row alone, nothing before it";
    // The same row but for the time it was collected at.
    const auto collectedAt = std::find(records[0].begin(), records[0].end(), "collectedAt") - records[0].begin();
    auto sameRow = records[1];
    rowRecords[0][collectedAt] = sameRow[collectedAt] = std::nullopt;
    EXPECT_EQ(rowRecords[0], sameRow);
}

// Stored text that would steer a terminal: escapes, a line of its own that forges another fact, C1 controls
// and the Unicode line separators. The text shows them as escapes, one line per fact; JSON carries them exact.
TEST(ReportEndToEndTest, TextIsSafeOnATerminalAndJsonCarriesTheExactText) {
    const std::u16string hostile =
        u"Ada\x1b]0;owned\x07\x1b[2J\r\nProduct key (firmware): FAKEK-FAKEK-FAKEK-FAKEK-FAKEK"
        u"\x85\u2028\u2029\x7f\x01\u202e\u200b\ufeff Win\\x1b end";
    const TPlantedValue owner(u"RegisteredOwner", hostile);

    const TReportRun text = RunReport({});
    EXPECT_EQ(text.status, 0u) << text.err;
    for (const unsigned char c : text.out) {
        EXPECT_TRUE(c >= 0x20 || c == '\r' || c == '\n') << "control byte " << int{c};
        EXPECT_NE(c, 0x7f);
    }
    for (const char* raw :
         {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAE", "\xE2\x80\x8B", "\xEF\xBB\xBF"}) {
        EXPECT_EQ(text.out.find(raw), std::string::npos) << "a raw C1 control, separator or format control";
    }
    const std::vector<std::string> lines = CrLfLines(text.out);
    const std::string shownOwner = "Reg. Owner: " + TerminalSafe(hostile);
    EXPECT_NE(std::find(lines.begin(), lines.end(), shownOwner), lines.end()) << text.out;
    EXPECT_NE(shownOwner.find("\\u202e\\u200b\\ufeff Win\\\\x1b end"), std::string::npos) << shownOwner;
    EXPECT_EQ(lines.size(), TextLinesOfThisMachine());
    for (const std::string& line : lines) {
        EXPECT_NE(line.rfind("Product key (firmware)", 0), 0u) << "a forged line: " << line;
    }
    const auto owners = std::count_if(lines.begin(), lines.end(),
                                      [](const std::string& line) { return line.rfind("Reg. Owner: Ada", 0) == 0; });
    EXPECT_EQ(owners, 1);

    const TReportRun jsonRun = RunReport({L"--json"});
    const auto parsed = TJson::parse(jsonRun.out);
    EXPECT_EQ(parsed.at("facts")[static_cast<std::size_t>(TFactRow::RegisteredOwner)].at("value"), Utf8(hostile));
}

// The console's text, row by row with trailing blanks cut.
std::vector<std::wstring> ConsoleRows(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    EXPECT_TRUE(GetConsoleScreenBufferInfo(console, &info)) << "error " << GetLastError();
    std::vector<std::wstring> rows;
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, row.data(), static_cast<DWORD>(row.size()), {0, y}, &read);
        row.resize(read);
        row.erase(row.find_last_not_of(L' ') + 1);
        rows.push_back(row);
    }
    return rows;
}

// On a console the text goes through WriteConsoleW: a name shows as it is, whatever the console's code page.
TEST(ReportEndToEndTest, OnAConsoleAnyNameShowsAsItIs) {
    const std::u16string owner = u"\u00c5sa \u00d8deg\u00e5rd \u65e5\u672c \u03a8";
    const TPlantedValue planted(u"RegisteredOwner", owner);
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << "error " << GetLastError();
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const TKernelHandle console =
        FileHandle(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(console) << "error " << GetLastError();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = console.get();
    startup.hStdError = console.get();
    PROCESS_INFORMATION process{};
    std::wstring commandLine = QuotedArgument(ReportExe());
    ASSERT_TRUE(CreateProcessW(ReportExe().c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &process))
        << "error " << GetLastError();
    CloseHandle(process.hThread);
    const TKernelHandle child(process.hProcess);
    ASSERT_EQ(WaitForSingleObject(child.get(), 120000), WAIT_OBJECT_0);
    DWORD status = 1;
    GetExitCodeProcess(child.get(), &status);
    EXPECT_EQ(status, 0u);
    const std::vector<std::wstring> rows = ConsoleRows(console.get());
    const std::wstring expected = L"Reg. Owner: " + std::wstring(owner.begin(), owner.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), expected), rows.end()) << rows.size() << " rows";
    FreeConsole();
}

TEST(ReportEndToEndTest, HelpVersionAndWrongCommandLines) {
    const TReportRun help = RunReport({L"--help"});
    EXPECT_EQ(help.status, 0u);
    EXPECT_NE(help.out.find("Usage: brennow-report"), std::string::npos);
    EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
    const TReportRun version = RunReport({L"--version"});
    EXPECT_EQ(version.status, 0u);
    EXPECT_EQ(version.out, "brennow-report 1.0.0\r\n");
    for (const wchar_t* alias : {L"-h", L"-?", L"/?"}) {
        const TReportRun run = RunReport({alias});
        EXPECT_EQ(run.status, 0u) << Utf8(FromWide(alias));
        EXPECT_EQ(run.out, help.out) << Utf8(FromWide(alias));
    }

    const std::vector<std::wstring> wrong[] = {
        {L"--xml"}, {L"--json", L"--csv"}, {L"--no-header"}, {L"--output"}, {L"C:\\Windows"}, {L"--output=", L"--json"},
    };
    for (const auto& arguments : wrong) {
        SCOPED_TRACE(Utf8(FromWide(arguments.front())));
        const TReportRun run = RunReport(arguments);
        EXPECT_EQ(run.status, 3u);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(CrLfLines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.err.rfind("brennow-report: ", 0), 0u) << run.err;
    }
}

// A report with its times (of collection, and any other) taken out: two runs a second apart compare equal.
std::string WithoutTimes(const std::string& report) {
    static const std::regex kTime("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z");
    return std::regex_replace(report, kTime, "TIME");
}

// 2,000 machines writing to one share at logon: the file is always one whole report, and no temporary file
// stays. Half JSON, half CSV, so that a mix of two writers would show.
TEST(ReportEndToEndTest, EightWritersAtOnceLeaveOneWholeReport) {
    const TTestFolder folder(L"writers");
    const std::wstring target = folder / L"PC.report";
    const std::wstring jsonReference = folder / L"reference.json";
    const std::wstring csvReference = folder / L"reference.csv";
    ASSERT_EQ(RunReport({L"--json", L"--output", jsonReference}).status, 0u);
    ASSERT_EQ(RunReport({L"--csv", L"--output", csvReference}).status, 0u);
    const std::string jsonBytes = ReadBytes(jsonReference);
    const std::string csv = ReadBytes(csvReference);
    ASSERT_EQ(WithoutTimes(jsonBytes), WithoutTimes(RunReport({L"--json"}).out))
        << "the file holds what standard output gets";

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::vector<TStartedReport> writers;
        for (int i = 0; i < 8; ++i) {
            writers.emplace_back(std::vector<std::wstring>{i % 2 ? L"--csv" : L"--json", L"--output", target});
        }
        for (TStartedReport& writer : writers) {
            const TReportRun run = writer.Finish();
            EXPECT_EQ(run.status, 0u) << run.err;
        }
        const std::string written = ReadBytes(target);
        EXPECT_TRUE(WithoutTimes(written) == WithoutTimes(jsonBytes) || WithoutTimes(written) == WithoutTimes(csv))
            << written;
        EXPECT_EQ(TTestFolder::Names(folder.Path()),
                  (std::set<std::wstring>{L"PC.report", L"reference.json", L"reference.csv"}));
    }
}

TEST(ReportEndToEndTest, AnOutputThatCannotBeWrittenGivesStatus1AndLeavesNothing) {
    const TTestFolder folder(L"unwritable");
    ASSERT_TRUE(CreateDirectoryW((folder / L"a folder").c_str(), nullptr));
    struct TCase {
        const char* name;
        std::wstring output;
        std::string why;  // the end of the line, when the system's own words are not what it says
    };
    const TCase cases[] = {
        {"a folder that does not exist", folder / L"missing\\PC.txt", ""},
        {"a folder in the file's place", folder / L"a folder", "it is a folder"},
        // The temporary file can be made there, the name cannot.
        {"a name Windows does not allow", folder / L"PC<1>.txt", ""},
    };
    const std::set<std::wstring> before = TTestFolder::Names(folder.Path());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TReportRun run = RunReport({L"--output", c.output});
        EXPECT_EQ(run.status, 1u);
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> lines = CrLfLines(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        // Standard error shows the path's backslashes doubled, as every text from outside.
        const std::string start = "brennow-report: cannot write " + TerminalSafe(Utf8(FromWide(c.output))) + ": ";
        EXPECT_EQ(lines[0].rfind(start, 0), 0u) << lines[0];
        if (!c.why.empty()) {
            EXPECT_EQ(lines[0], start + c.why);
        }
        EXPECT_EQ(TTestFolder::Names(folder.Path()), before) << "something was left behind";
        EXPECT_TRUE(TTestFolder::Names(folder / L"a folder").empty());
    }
}

// A device is written to as it is: no temporary file beside it, nothing refused.
TEST(ReportEndToEndTest, AnOutputDeviceIsWrittenToDirectly) {
    for (const wchar_t* device : {L"NUL", L"\\\\.\\NUL"}) {
        SCOPED_TRACE(Utf8(FromWide(device)));
        const TReportRun run = RunReport({L"--json", L"--output", device});
        EXPECT_EQ(run.status, 0u) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
}

// Standard output that takes nothing: one line on standard error and status 1, whatever was to be written. A pipe
// whose reader is gone fails on any Windows; a full device where Wine gives one (Linux's /dev/full as Z:).
TEST(ReportEndToEndTest, AStandardOutputThatCannotBeWrittenIsOneLineAndStatus1) {
    struct TOutput {
        const char* name;
        TKernelHandle handle;
    };
    std::vector<TOutput> outputs;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, &inherit, 0)) << "error " << GetLastError();
    CloseHandle(read);
    outputs.push_back({"a pipe nobody reads", TKernelHandle(write)});
    if (TKernelHandle full = FileHandle(CreateFileW(L"Z:\\dev\\full", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                    &inherit, OPEN_EXISTING, 0, nullptr))) {
        outputs.push_back({"a full device", std::move(full)});
    } else {
        EXPECT_FALSE(RunsUnderWine()) << "Wine opened no Z:\\dev\\full, error " << GetLastError();
    }
    const std::vector<std::wstring> cases[] = {{L"--help"}, {L"--version"}, {}, {L"--json"}, {L"--csv"}};
    for (const TOutput& output : outputs) {
        for (const std::vector<std::wstring>& arguments : cases) {
            SCOPED_TRACE(testing::Message()
                         << output.name << ", " << (arguments.empty() ? "text" : Utf8(FromWide(arguments[0]))));
            const TReportRun run = RunReport(arguments, output.handle.get());
            EXPECT_EQ(run.status, 1u);
            const std::vector<std::string> lines = CrLfLines(run.err);
            ASSERT_EQ(lines.size(), 1u) << run.err;
            EXPECT_EQ(lines[0].rfind("brennow-report: cannot write to standard output: ", 0), 0u) << lines[0];
        }
    }
}

// Beyond MAX_PATH, and through a UNC name.
TEST(ReportEndToEndTest, LongPathsAndUncPathsAreWritten) {
    const TTestFolder folder(L"paths");
    std::wstring deep = folder.Path();
    while (deep.size() < 300) {
        deep += L"\\a rather long folder name";
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr)) << "error " << GetLastError();
    }
    const std::wstring longPath = deep + L"\\PC.json";
    const TReportRun run = RunReport({L"--json", L"--output", longPath});
    EXPECT_EQ(run.status, 0u) << run.err;
    EXPECT_EQ(TJson::parse(ReadBytes(L"\\\\?\\" + longPath)).at("status"), 0);

    // Wine takes \\server\share\... as the folder dosdevices\unc\server\share of its prefix: a share without a
    // network. Elsewhere the test would need a real share.
    wchar_t prefix[MAX_PATH] = {};
    if (!RunsUnderWine() || GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH) == 0) {
        GTEST_SKIP() << "no share to write to";
    }
    std::wstring share = L"Z:" + std::wstring(prefix) + L"\\dosdevices\\unc";
    std::replace(share.begin(), share.end(), L'/', L'\\');
    for (const wchar_t* part : {L"", L"\\brennow-test", L"\\keys"}) {
        share += part;
        CreateDirectoryW(share.c_str(), nullptr);
    }
    const std::wstring unc = L"\\\\brennow-test\\keys\\PC.json";
    const TReportRun uncRun = RunReport({L"--json", L"--output", unc});
    EXPECT_EQ(uncRun.status, 0u) << uncRun.err;
    EXPECT_EQ(WithoutTimes(ReadBytes(share + L"\\PC.json")), WithoutTimes(RunReport({L"--json"}).out));
    EXPECT_EQ(TTestFolder::Names(share), std::set<std::wstring>{L"PC.json"});
    DeleteFileW((share + L"\\PC.json").c_str());
    RemoveDirectoryW(share.c_str());
}

TEST(ReportEndToEndTest, TheFirmwaresKeyFromADumpedTable) {
    const TTestFolder folder(L"firmware");
    const std::wstring table = folder / L"MSDM.bin";
    const std::vector<std::uint8_t> bytes = MsdmTable(kFirmwareTestKey);
    WriteBytes(table, std::string(bytes.begin(), bytes.end()));
    const TReportRun text = RunReport({L"--firmware-table", table});
    EXPECT_EQ(text.status, 0u) << text.err;
    const std::vector<std::string> lines = CrLfLines(text.out);
    ASSERT_EQ(lines.size(), TextLinesOfThisMachine() + 1);
    EXPECT_EQ(lines.back(), "Product key (firmware): " + std::string(kFirmwareTestKey));
    const TReportRun jsonRun = RunReport({L"--json", L"--firmware-table", table});
    EXPECT_EQ(TJson::parse(jsonRun.out).at("firmwareProductKey"), kFirmwareTestKey);

    // A table that is not one, or too large for one, or no file: one line, status 1, the facts still written.
    WriteBytes(folder / L"large.bin", std::string(5000, 'M'));
    std::vector<std::uint8_t> slic = MsdmTable(kFirmwareTestKey, 85, "SLIC");
    WriteBytes(folder / L"SLIC.bin", std::string(slic.begin(), slic.end()));
    std::vector<std::uint8_t> damaged = DamagedMsdmTable(kFirmwareTestKey);
    WriteBytes(folder / L"damaged.bin", std::string(damaged.begin(), damaged.end()));
    struct TCase {
        std::wstring file;
        std::string problem;
    };
    // A pipe that never sends anything: reading it would wait for ever.
    const std::wstring pipeName = L"\\\\.\\pipe\\brennow-table-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE pipe =
        CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 4, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const TCase cases[] = {
        {folder / L"large.bin", "more than an MSDM table holds (1024 bytes)"},
        {folder / L"SLIC.bin", "not an MSDM table"},
        {folder / L"damaged.bin", "the MSDM table's checksum is wrong: the table is damaged"},
        {folder / L"absent.bin", "cannot open"},
        {pipeName, "not a table file"},
        {L"NUL", "not a table file"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.problem);
        const TReportRun run = RunReport({L"--json", L"--firmware-table", c.file});
        EXPECT_EQ(run.status, 1u);
        const std::vector<std::string> errors = CrLfLines(run.err);
        ASSERT_EQ(errors.size(), 1u) << run.err;
        EXPECT_NE(errors[0].find(c.problem), std::string::npos) << errors[0];
        const TJson report = TJson::parse(run.out);
        EXPECT_TRUE(report.at("firmwareProductKey").is_null());
        EXPECT_EQ(report.at("status"), 1);
        EXPECT_NE(report.at("error").get<std::string>().find(c.problem), std::string::npos);
        ExpectFactsOfThisMachine(report.at("facts"));
    }
    CloseHandle(pipe);
}

// The real GetSystemFirmwareTable: Wine has no ACPI tables, so there the firmware holds no key, a fact and no
// failure; on a PC whose firmware keeps one, the line shows it.
TEST(ReportEndToEndTest, TheFirmwaresKeyFromTheFirmware) {
    const TReportRun run = RunReport({L"--firmware"});
    const std::vector<std::string> lines = CrLfLines(run.out);
    const TReportRun jsonRun = RunReport({L"--json", L"--firmware"});
    const TJson report = TJson::parse(jsonRun.out);
    const std::string noKey = "the firmware holds no product key (no ACPI MSDM table)";
    if (RunsUnderWine()) {
        EXPECT_EQ(run.status, 0u) << run.err;
        EXPECT_EQ(CrLfLines(run.err), std::vector<std::string>{"brennow-report: warning: " + noKey});
        EXPECT_EQ(lines.size(), TextLinesOfThisMachine()) << "the facts, and no key line";
        EXPECT_EQ(jsonRun.status, 0u) << jsonRun.err;
        EXPECT_TRUE(report.at("firmwareProductKey").is_null());
        EXPECT_EQ(report.at("warnings"), TJson::array({noKey}));
        EXPECT_TRUE(report.at("error").is_null());
    } else if (run.status == 0 && !report.at("firmwareProductKey").is_null()) {
        ASSERT_EQ(lines.size(), TextLinesOfThisMachine() + 1);
        EXPECT_EQ(lines.back().rfind("Product key (firmware): ", 0), 0u);
    } else if (run.status == 0) {
        EXPECT_EQ(lines.size(), kFactRowCount + 1);
        EXPECT_EQ(report.at("warnings"), TJson::array({noKey}));
    } else {
        EXPECT_EQ(run.status, 1u) << run.err;
    }
    ExpectFactsOfThisMachine(report.at("facts"));
}

}  // namespace
