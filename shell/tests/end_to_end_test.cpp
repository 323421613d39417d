#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fact_sheet.h"
#include "form_expectations.h"
#include "registry_error.h"
#include "registry_test_support.h"
#include "window_probe.h"
#include "windows_fact_source.h"

// The real brennow.exe, started as a user would start it, read from outside with the driver's code.

namespace {

constexpr wchar_t kCurrentVersion[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr ULONGLONG kWaitMs = 20000;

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
        std::wstring commandLine = L"\"" + std::wstring(BRENNOW_EXE) + L"\"";
        if (!CreateProcessW(BRENNOW_EXE, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process)) {
            ADD_FAILURE() << "cannot start brennow.exe, error " << GetLastError();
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

TEST(EndToEndTest, AllFifteenCellsHoldWhatTheRegistryAndProbesGive) {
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
        EXPECT_EQ(pairs[i].value, Wide(expected.Get(static_cast<TFactRow>(i))));
    }
    // A few rows against the system directly, not through the collection.
    wchar_t computerName[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    GetComputerNameW(computerName, &length);
    EXPECT_EQ(pairs[14].value, computerName);
    EXPECT_EQ(pairs[0].value, RegistryString(L"ProductName") + L" " + RegistryString(L"CSDVersion"));
    EXPECT_EQ(pairs[1].value, L"32-Bit (x86) Edition");
    EXPECT_EQ(pairs[9].value, RegistryString(L"SystemRoot"));
}

TEST(EndToEndTest, InstallDateStoredAsTextShowsTheErrorFirstThenTheRowsGatheredBeforeIt) {
    const TValueRestorer installDate(HKEY_LOCAL_MACHINE, kCurrentVersionKey, u"InstallDate");
    ASSERT_EQ(installDate.Replace(REG_SZ, Utf16Bytes(std::u16string_view(u"2010-05-08", 11))), ERROR_SUCCESS);
    // So that the build row, gathered before the date, has something to show.
    const std::wstring buildLab = L"7601.win7sp1_rtm.101119-1850";
    const TValueRestorer buildLabEx(HKEY_LOCAL_MACHINE, kCurrentVersionKey, u"BuildLabEx");
    ASSERT_EQ(buildLabEx.Replace(REG_SZ, Utf16Bytes(std::u16string_view(u"7601.win7sp1_rtm.101119-1850", 29))),
              ERROR_SUCCESS);
    TFactSheet expected = SheetOfThisMachine();

    TRunningBrennow brennow;
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = FindMessageBox(brennow.Id())) != nullptr; })) << "no error box";
    HWND form = FindForm1(brennow.Id());
    EXPECT_TRUE(form == nullptr || !IsWindowVisible(form)) << "the window showed before the error box";
    TErrorBoxText shown = ReadMessageBox(box);
    EXPECT_EQ(shown.caption, L"Brennow");
    EXPECT_EQ(shown.text, L"Failed to get data for 'InstallDate'");
    AnswerMessageBox(box);

    form = brennow.WaitForShownWindow();
    ASSERT_NE(form, nullptr);
    std::vector<TFactPair> pairs = ReadFactPairs(form);
    const std::vector<std::size_t> filledRows = {1, 2, 6, 7, 8};
    for (std::size_t row = 1; row <= pairs.size(); ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        bool filled = std::find(filledRows.begin(), filledRows.end(), row) != filledRows.end();
        EXPECT_EQ(!pairs[row - 1].value.empty(), filled)
            << "value \"" << std::string(ToUtf8(pairs[row - 1].value)) << "\"";
        EXPECT_EQ(pairs[row - 1].value, Wide(expected.Get(static_cast<TFactRow>(row - 1))));
    }
    EXPECT_EQ(pairs[5].value, buildLab);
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
