#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fact_sheet.h"
#include "form1_layout.h"
#include "form_expectations.h"
#include "product_key.h"
#include "registry_error.h"
#include "registry_test_support.h"
#include "report.h"
#include "report_text.h"
#include "report_process.h"
#include "system_architecture.h"
#include "utf8_text.h"
#include "window_probe.h"
#include "windows_fact_source.h"

// The real brennow.exe, started as a user would start it, read from outside with the driver's code.
// By default the 64-bit build beside these tests; with BRENNOW_EXE set, that file: the shipped 32-bit
// build, which this 64-bit process starts as a WOW64 process, as on 64-bit Windows. Beside it,
// brennow-report.exe --as-window (BRENNOW_REPORT_EXE, the same way) must give the window's cells.

namespace {

constexpr wchar_t kCurrentVersion[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
// Generous: under CPU emulation the first window in a new prefix takes 20-30 s.
constexpr ULONGLONG kWaitMs = 60000;

const std::wstring& BrennowExe() {
    static const std::wstring exe = [] {
        wchar_t path[MAX_PATH] = {};
        DWORD length = GetEnvironmentVariableW(L"BRENNOW_EXE", path, MAX_PATH);
        return length > 0 && length < MAX_PATH ? std::wstring(path, length) : std::wstring(BRENNOW_EXE);
    }();
    return exe;
}

// A 32-bit program started from this 64-bit process runs under WOW64: its default registry view is the
// 32-bit one (Wow6432Node), while this process reads and writes the 64-bit view unless told otherwise.
bool ProgramIs32Bit() {
    DWORD type = 0;
    return GetBinaryTypeW(BrennowExe().c_str(), &type) && type == SCS_32BIT_BINARY;
}

// A key under HKEY_LOCAL_MACHINE made for one test when the view lacks it (a prefix without 32-bit Wine
// has no Wow6432Node\Microsoft\Internet Explorer), and removed again at the end.
class TKeyForTheTest {
  public:
    TKeyForTheTest(std::u16string_view keyPath, REGSAM view) : path_(keyPath), view_(view) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        status_ = RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(path_), 0, nullptr, 0, KEY_QUERY_VALUE | view_, nullptr,
                                  &key, &disposition);
        if (status_ == ERROR_SUCCESS) {
            RegCloseKey(key);
            created_ = disposition == REG_CREATED_NEW_KEY;
        }
    }
    ~TKeyForTheTest() {
        if (created_) {
            EXPECT_EQ(RegDeleteKeyExW(HKEY_LOCAL_MACHINE, Wide(path_), view_, 0), ERROR_SUCCESS) << Utf8(path_);
        }
    }
    TKeyForTheTest(const TKeyForTheTest&) = delete;
    TKeyForTheTest& operator=(const TKeyForTheTest&) = delete;

    LSTATUS Status() const { return status_; }

  private:
    std::u16string path_;
    REGSAM view_;
    LSTATUS status_ = ERROR_SUCCESS;
    bool created_ = false;
};

// A value under HKEY_LOCAL_MACHINE changed in both registry views for one test and put back as it was at
// the end: the same data in both where the program must find it whichever view it reads, different data
// where the test tells the views apart.
class TValueInBothViews {
  public:
    TValueInBothViews(std::u16string_view keyPath, std::u16string_view valueName)
        : valueName_(valueName),
          key64_(keyPath, KEY_WOW64_64KEY),
          key32_(keyPath, KEY_WOW64_32KEY),
          view64_(HKEY_LOCAL_MACHINE, keyPath, valueName, KEY_WOW64_64KEY),
          view32_(HKEY_LOCAL_MACHINE, keyPath, valueName, KEY_WOW64_32KEY) {}

    LSTATUS Replace(DWORD type, const std::vector<BYTE>& data) const {
        return Store({true, type, data}, {true, type, data});
    }
    // A value that is not present is removed from that view.
    LSTATUS Store(const TSavedValue& in64, const TSavedValue& in32) const {
        for (LSTATUS status : {key64_.Status(), key32_.Status()}) {
            if (status != ERROR_SUCCESS) {
                return status;
            }
        }
        if (view64_.Status() != ERROR_SUCCESS) {
            return view64_.Status();
        }
        if (view32_.Status() != ERROR_SUCCESS) {
            return view32_.Status();
        }
        LSTATUS status = StoreValue(view64_.get(), valueName_, in64);
        return status != ERROR_SUCCESS ? status : StoreValue(view32_.get(), valueName_, in32);
    }

  private:
    std::u16string valueName_;
    TKeyForTheTest key64_;
    TKeyForTheTest key32_;
    TValueRestorer view64_;
    TValueRestorer view32_;
};

std::vector<BYTE> StringBytes(std::u16string_view text) {
    std::u16string terminated(text);
    return Utf16Bytes(std::u16string_view(terminated.c_str(), terminated.size() + 1));
}

TSavedValue StoredString(std::u16string_view text) {
    return {true, REG_SZ, StringBytes(text)};
}

template <typename Condition>
bool WaitUntil(Condition condition) {
    ULONGLONG deadline = GetTickCount64() + kWaitMs;
    while (!condition()) {
        if (GetTickCount64() >= deadline) {
            return false;
        }
        Sleep(20);
    }
    return true;
}

// brennow.exe started with a show command; closed (as its close button does) at the end of the test.
class TRunningBrennow {
  public:
    explicit TRunningBrennow(WORD showCommand = SW_SHOWNORMAL) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = showCommand;
        PROCESS_INFORMATION process{};
        std::wstring commandLine = L"\"" + BrennowExe() + L"\"";
        if (!CreateProcessW(BrennowExe().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process)) {
            ADD_FAILURE() << "cannot start " << ToUtf8(BrennowExe()) << ", error " << GetLastError();
            return;
        }
        CloseHandle(process.hThread);
        process_.reset(process.hProcess);
        processId_ = process.dwProcessId;
    }
    TRunningBrennow(const TRunningBrennow&) = delete;
    TRunningBrennow& operator=(const TRunningBrennow&) = delete;
    ~TRunningBrennow() {
        if (!process_) {
            return;
        }
        if (HWND form = FindForm1(processId_); form != nullptr) {
            PostMessageW(form, WM_CLOSE, 0, 0);
        }
        if (WaitForSingleObject(process_.get(), static_cast<DWORD>(kWaitMs)) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "brennow.exe did not end after its window was closed";
            TerminateProcess(process_.get(), 1);
        } else {
            DWORD exitCode = 1;
            GetExitCodeProcess(process_.get(), &exitCode);
            EXPECT_EQ(exitCode, 0u) << "exit code after closing the window";
        }
    }

    DWORD Id() const { return processId_; }
    HANDLE Process() const { return process_.get(); }

    HWND WaitForShownWindow() const {
        HWND form = nullptr;
        bool shown = WaitUntil([&] {
            form = FindForm1(processId_);
            return form != nullptr && IsWindowVisible(form);
        });
        EXPECT_TRUE(shown) << "no Brennow window appeared";
        // The first paint is done once the window answers messages again.
        if (form != nullptr) {
            DWORD_PTR ignored = 0;
            SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(kWaitMs), &ignored);
        }
        return shown ? form : nullptr;
    }

  private:
    TKernelHandle process_;
    DWORD processId_ = 0;
};

// What the collection finds on this machine, stopping where it stops.
TFactSheet SheetOfThisMachine() {
    TWindowsFactSource source;
    TFactSheet sheet;
    try {
        CollectFacts(source, sheet, ReadUserDateLocale());
    } catch (const ERegistryException&) {
    }
    return sheet;
}

std::wstring RegistryString(const wchar_t* name) {
    wchar_t buffer[512] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kCurrentVersion, name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    return buffer;
}

std::string WithCrLf(const std::string& text) {
    std::string result;
    for (const char c : text) {
        result += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return result;
}

// brennow-report --as-window in the same prefix, with the same registry: its rows are the window's cells, exactly
// in JSON and through the report's text writer in the text (after them, the facts the window does not show); a
// row it did not reach is null, and empty in the window. `error` is the window's message, when it showed one: the
// report's one bad value.
void ExpectTheReportShowsTheWindowsCells(const std::vector<TFactPair>& pairs, const std::wstring& error = {}) {
    const DWORD status = error.empty() ? kExitOk : kExitBadValue;
    const TReportRun json = RunReport({L"--as-window", L"--json"});
    EXPECT_EQ(json.status, status) << json.err;
    const nlohmann::json report = nlohmann::json::parse(json.out);
    const nlohmann::json& facts = report.at("facts");
    ASSERT_EQ(facts.size(), pairs.size());
    TReport window;
    window.architecture = NativeArchitectureName();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "report row " << i + 1);
        EXPECT_EQ(facts[i].at("caption"), ToUtf8(pairs[i].caption));
        if (facts[i].at("value").is_null()) {
            EXPECT_EQ(status, kExitBadValue) << "a row unread without an error";
            EXPECT_EQ(pairs[i].value, L"") << "the window shows a row the report did not reach";
        } else {
            EXPECT_EQ(facts[i].at("value"), ToUtf8(pairs[i].value));
            window.rows[i] = {TRowState::Read, FromWide(pairs[i].value)};
        }
    }
    for (std::size_t i = 0; i < kExtraFactCount; ++i) {
        if (const nlohmann::json& extra = report.at("fields").at(ExtraFactName(static_cast<TExtraFact>(i)).field);
            !extra.is_null()) {
            window.extras[i] = {TRowState::Read, Utf16FromUtf8(extra.get<std::string>())};
        }
    }
    EXPECT_TRUE(report.at("error").is_null()) << report.at("error");
    if (error.empty()) {
        EXPECT_EQ(report.at("factErrors"), nlohmann::json::array());
    } else {
        ASSERT_EQ(report.at("factErrors").size(), 1u);
        EXPECT_EQ(report.at("factErrors")[0].at("error"), ToUtf8(error));
    }

    const TReportRun text = RunReport({L"--as-window"});
    EXPECT_EQ(text.status, status);
    EXPECT_EQ(text.out, WithCrLf(ReportText(window)));
    EXPECT_EQ(text.err, error.empty() ? "" : "brennow-report: " + ToUtf8(error) + "\r\n");
}

TEST(EndToEndTest, AllFifteenCellsHoldWhatTheRegistryAndProbesGive) {
    // Wine leaves these empty; seeded (alike in both views), every cell has a text to compare.
    const std::pair<std::u16string_view, std::u16string_view> kSeeded[] = {
        {u"BuildLabEx", u"7601.24545.amd64fre.win7sp1_ldr_escrow.200102-1707"},
        {u"RegisteredOrganization", u" Brennow Test Lab "},
        {u"RegisteredOwner", u"Ada Lovelace"},
    };
    std::vector<std::unique_ptr<TValueInBothViews>> seeded;
    for (const auto& [name, text] : kSeeded) {
        seeded.push_back(std::make_unique<TValueInBothViews>(kCurrentVersionKey, name));
        ASSERT_EQ(seeded.back()->Replace(REG_SZ, StringBytes(text)), ERROR_SUCCESS) << Utf8(name);
    }
    TRunningBrennow brennow;
    HWND form = brennow.WaitForShownWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(FindMessageBox(brennow.Id()), nullptr) << "an error box with the normal registry";

    std::vector<TFactPair> pairs = ReadFactPairs(form);
    TFactSheet expected = SheetOfThisMachine();
    ASSERT_EQ(pairs.size(), kExpectedRows.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i + 1);
        EXPECT_EQ(pairs[i].caption, kExpectedRows[i].caption);
        const auto row = static_cast<TFactRow>(i);
        if (row == TFactRow::TotalPhysicalMemory && ProgramIs32Bit()) {
            // Windows tells a WOW64 process the machine's memory; Wine gives a 32-bit process at most 3 GiB
            // (measured: "3GB" on a 24 GiB machine, where this 64-bit process reads "24GB"). Either is right.
            TMemoryProbe memory = TWindowsFactSource().GetTotalPhysicalMemory();
            const std::wstring all = Wide(FormatMemorySize(memory.ok, memory.bytes));
            const std::wstring capped =
                Wide(FormatMemorySize(memory.ok, std::min<std::uint64_t>(memory.bytes, 3ull << 30)));
            EXPECT_TRUE(pairs[i].value == all || pairs[i].value == capped) << ToUtf8(pairs[i].value);
            continue;
        }
        EXPECT_EQ(pairs[i].value, Wide(expected.Get(row)));
    }
    // A few rows against the system directly, not through the collection.
    wchar_t computerName[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    GetComputerNameW(computerName, &length);
    EXPECT_EQ(pairs[14].value, computerName);
    EXPECT_EQ(pairs[0].value, RegistryString(L"ProductName") + L" " + RegistryString(L"CSDVersion"));
    EXPECT_EQ(pairs[1].value, L"32-Bit (x86) Edition");
    EXPECT_EQ(pairs[9].value, RegistryString(L"SystemRoot"));
    EXPECT_EQ(pairs[10].value, L"Brennow Test Lab") << "trimmed";
    ExpectTheReportShowsTheWindowsCells(pairs);

    // The keyboard starts on the header's button.
    GUITHREADINFO gui{};
    gui.cbSize = sizeof(gui);
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &gui)) << "error " << GetLastError();
    EXPECT_EQ(gui.hwndFocus, HeaderControl(form, kButton1Id)) << "focus on " << ToUtf8(TextOf(gui.hwndFocus));
}

TEST(EndToEndTest, BadRegistryDataShowsTheErrorFirstThenTheRowsGatheredBeforeIt) {
    struct TCase {
        const char* name;
        std::u16string_view valueName;
        DWORD type;
        std::vector<BYTE> data;
        const wchar_t* message;
        std::vector<std::size_t> filledRows;  // in display order, from 1
    };
    const std::vector<std::size_t> beforeTheDate = {1, 2, 6, 7, 8};
    const TCase cases[] = {
        // Text does not fit the 4 bytes the integer read fetches; this is the exception path that unwinds
        // through the window's creation.
        {"InstallDate as text", u"InstallDate", REG_SZ, StringBytes(u"2010-05-08"),
         L"Failed to get data for 'InstallDate'", beforeTheDate},
        {"InstallDate as 4 binary bytes",
         u"InstallDate",
         REG_BINARY,
         {0x9a, 0x01, 0xe5, 0x4b},
         L"Invalid data type for 'InstallDate'",
         beforeTheDate},
        {"CurrentType as a multi-string",
         u"CurrentType",
         REG_MULTI_SZ,
         StringBytes(u"Multiprocessor Free"),
         L"Invalid data type for 'CurrentType'",
         {1, 2, 6, 7}},
        {"ProductName as a number, the first read",
         u"ProductName",
         REG_DWORD,
         DwordBytes(7),
         L"Invalid data type for 'ProductName'",
         {}},
    };
    // So that the build row, gathered early, has something to show.
    const std::wstring buildLab = L"7601.win7sp1_rtm.101119-1850";
    const TValueInBothViews buildLabEx(kCurrentVersionKey, u"BuildLabEx");
    ASSERT_EQ(buildLabEx.Replace(REG_SZ, StringBytes(FromWide(buildLab))), ERROR_SUCCESS);

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TValueInBothViews bad(kCurrentVersionKey, c.valueName);
        ASSERT_EQ(bad.Replace(c.type, c.data), ERROR_SUCCESS);
        TFactSheet expected = SheetOfThisMachine();

        TRunningBrennow brennow;
        HWND box = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (box = FindMessageBox(brennow.Id())) != nullptr; })) << "no error box";
        HWND form = FindForm1(brennow.Id());
        EXPECT_TRUE(form == nullptr || !IsWindowVisible(form)) << "the window showed before the error box";
        TErrorBoxText shown = ReadMessageBox(box);
        EXPECT_EQ(shown.caption, L"Brennow");
        EXPECT_EQ(shown.text, c.message);
        AnswerMessageBox(box);

        form = brennow.WaitForShownWindow();
        ASSERT_NE(form, nullptr);
        std::vector<TFactPair> pairs = ReadFactPairs(form);
        ASSERT_EQ(pairs.size(), kExpectedRows.size());
        for (std::size_t row = 1; row <= pairs.size(); ++row) {
            SCOPED_TRACE(testing::Message() << "row " << row);
            bool filled = std::find(c.filledRows.begin(), c.filledRows.end(), row) != c.filledRows.end();
            EXPECT_EQ(!pairs[row - 1].value.empty(), filled)
                << "value \"" << std::string(ToUtf8(pairs[row - 1].value)) << "\"";
            EXPECT_EQ(pairs[row - 1].value, Wide(expected.Get(static_cast<TFactRow>(row - 1))));
        }
        if (!c.filledRows.empty()) {
            EXPECT_EQ(pairs[5].value, buildLab);
        }
        ExpectTheReportShowsTheWindowsCells(pairs, c.message);
    }
}

// Different values in the two registry views: strings and integers come from the program's own view
// (the 32-bit one for the shipped 32-bit file on 64-bit Windows), the product key always from the 64-bit
// view. A 64-bit process sees the 64-bit view either way, so only the 32-bit program tells the view
// flags apart.
TEST(EndToEndTest, EachFactComesFromItsRegistryView) {
    const bool wow64 = ProgramIs32Bit();
    constexpr std::u16string_view kStrings[] = {u"ProductName",     u"CSDVersion",  u"BuildLabEx",
                                                u"CurrentVersion",  u"CurrentType", u"RegisteredOrganization",
                                                u"RegisteredOwner", u"SystemRoot",  u"ProductId"};
    auto planted = [](bool view64, std::u16string_view name) {
        return std::u16string(view64 ? u"64-bit " : u"32-bit ") + std::u16string(name);
    };
    std::vector<std::unique_ptr<TValueInBothViews>> values;
    for (std::u16string_view name : kStrings) {
        values.push_back(std::make_unique<TValueInBothViews>(kCurrentVersionKey, name));
        ASSERT_EQ(values.back()->Store(StoredString(planted(true, name)), StoredString(planted(false, name))),
                  ERROR_SUCCESS)
            << Utf8(name);
    }
    constexpr std::int32_t kInstallDate64 = 1273299354;  // 8 May 2010
    constexpr std::int32_t kInstallDate32 = 1000000000;  // 9 September 2001
    const TValueInBothViews installDate(kCurrentVersionKey, u"InstallDate");
    ASSERT_EQ(
        installDate.Store({true, REG_DWORD, DwordBytes(kInstallDate64)}, {true, REG_DWORD, DwordBytes(kInstallDate32)}),
        ERROR_SUCCESS);
    std::vector<BYTE> productId64(164, 0);
    std::vector<BYTE> productId32(164, 0);
    for (std::size_t i = 52; i <= 66; ++i) {
        productId64[i] = static_cast<BYTE>(i * 7 + 3);
        productId32[i] = static_cast<BYTE>(i * 11 + 5);
    }
    const std::u16string key64 = TrimText(DecodeProductKey(productId64));
    ASSERT_NE(key64, TrimText(DecodeProductKey(productId32)));
    const TValueInBothViews digitalProductId(kCurrentVersionKey, u"DigitalProductId");
    ASSERT_EQ(digitalProductId.Store({true, REG_BINARY, productId64}, {true, REG_BINARY, productId32}), ERROR_SUCCESS);

    auto own = [&](std::u16string_view name) { return planted(!wow64, name); };
    const TDateLocale locale = ReadUserDateLocale();
    const std::pair<TFactRow, std::u16string> expectedRows[] = {
        {TFactRow::OperatingSystem, own(u"ProductName") + u" " + own(u"CSDVersion")},
        {TFactRow::ProductId, own(u"ProductId")},
        {TFactRow::ProductKey, key64},
        {TFactRow::Build, own(u"BuildLabEx")},
        {TFactRow::VersionNumber, own(u"CurrentVersion")},
        {TFactRow::ProcessorType, own(u"CurrentType")},
        {TFactRow::InstallationDate, TrimText(FormatInstallDate(wow64 ? kInstallDate32 : kInstallDate64, locale))},
        {TFactRow::WindowsFolder, own(u"SystemRoot")},
        {TFactRow::RegisteredOrganization, own(u"RegisteredOrganization")},
        {TFactRow::RegisteredOwner, own(u"RegisteredOwner")},
    };

    // The browser version: the program's own view first, then Wow6432Node. From a 32-bit process that
    // path leads to the 32-bit key again (on Windows, and on Wine as measured with both reg.exe builds),
    // so the 32-bit program never sees the 64-bit value.
    struct TBrowserCase {
        const char16_t* in64;  // nullptr: absent
        const char16_t* in32;
        std::u16string_view shownBy32Bit;
        std::u16string_view shownBy64Bit;
    };
    const TBrowserCase browserCases[] = {
        {u"64-bit IE", u"32-bit IE", u"32-bit IE", u"64-bit IE"},
        {nullptr, u"32-bit IE", u"32-bit IE", u"32-bit IE"},
        {u"64-bit IE", nullptr, u"", u"64-bit IE"},
    };
    const TValueInBothViews browserVersion(kInternetExplorerKey, u"Version");
    auto stored = [](const char16_t* text) { return text != nullptr ? StoredString(text) : TSavedValue{}; };
    for (const TBrowserCase& c : browserCases) {
        SCOPED_TRACE(testing::Message() << "browser version 64-bit " << (c.in64 ? Utf8(c.in64) : "absent")
                                        << ", 32-bit " << (c.in32 ? Utf8(c.in32) : "absent"));
        ASSERT_EQ(browserVersion.Store(stored(c.in64), stored(c.in32)), ERROR_SUCCESS);

        TRunningBrennow brennow;
        HWND form = brennow.WaitForShownWindow();
        ASSERT_NE(form, nullptr);
        BOOL underWow64 = FALSE;
        ASSERT_TRUE(IsWow64Process(brennow.Process(), &underWow64));
        EXPECT_EQ(underWow64 != FALSE, wow64) << "how the program runs";
        std::vector<TFactPair> pairs = ReadFactPairs(form);
        ASSERT_EQ(pairs.size(), kExpectedRows.size());
        for (const auto& [row, text] : expectedRows) {
            EXPECT_EQ(pairs[static_cast<std::size_t>(row)].value, Wide(text))
                << "row " << static_cast<int>(row) + 1 << ", " << ToUtf8(pairs[static_cast<std::size_t>(row)].caption);
        }
        EXPECT_EQ(pairs[static_cast<std::size_t>(TFactRow::BrowserVersion)].value,
                  Wide(std::u16string(wow64 ? c.shownBy32Bit : c.shownBy64Bit)));
    }
}

TEST(EndToEndTest, TheStartupShowCommandDecidesTheFirstAppearance) {
    struct TCase {
        WORD showCommand;
        const char* name;
        bool maximised;
        bool minimised;
    };
    const TCase cases[] = {
        {SW_SHOWMAXIMIZED, "3, maximised", true, false},
        {SW_SHOWMINNOACTIVE, "7, minimised without activation", false, true},
        {SW_SHOWNORMAL, "1, normal", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRunningBrennow brennow(c.showCommand);
        HWND form = brennow.WaitForShownWindow();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(IsZoomed(form) != FALSE, c.maximised);
        EXPECT_EQ(IsIconic(form) != FALSE, c.minimised);
        if (c.maximised) {
            RECT client{};
            GetClientRect(form, &client);
            EXPECT_GT(client.right, 541) << "the window did not grow";
            EXPECT_EQ(BoxInParent(Panel1Of(form)).width, client.right) << "Panel1 spans the client width";
        }
    }
}

TEST(EndToEndTest, At120DpiEveryRectangleIsScaledByTheZeroHeight) {
    // Wine reads the system dpi from here when a process starts (and from HKEY_CURRENT_CONFIG\Software\Fonts
    // when this value is missing); Windows keeps it here too.
    const TValueRestorer logPixels(HKEY_CURRENT_USER, u"Control Panel\\Desktop", u"LogPixels");
    ASSERT_EQ(logPixels.Replace(REG_DWORD, DwordBytes(120)), ERROR_SUCCESS);
    TRunningBrennow brennow;
    HWND form = brennow.WaitForShownWindow();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(ExpectedScale(120).zeroHeight, 13) << "120 dpi should change the form font's height";
    ExpectGeometry(form, 120);
}

}  // namespace
