/*
 * Checks TWindowsFactSource and its free functions against the live registry and system calls,
 * never against a fake. Registry tests plant values in scratch keys, or swap a real value and let
 * a restorer put it back. TWatchedRegistry sends a read's open and query calls through watched
 * functions that record them, and can also refuse them or change the value partway through. A
 * single global pointer links those functions to the test's state, so only one watch can be live
 * at a time. The last tests run CollectFacts end to end and compare each row with the same fact
 * read another way.
 */
#include "windows_fact_source.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "product_key.h"
#include "registry_error.h"
#include "registry_test_support.h"
#include "uRegistryFunctions.h"
#include "value_formatting.h"

using namespace std::string_view_literals;

namespace {

// The value name ReadDigitalProductIdAt reads, so every planted value must go under it.
constexpr std::u16string_view kProductIdName = u"DigitalProductId";

// Bytes step by 7 from the seed and wrap mod 256, so Pattern(3, 0x64) gives 0x64, 0x6B, 0x72.
// Different seeds make data from different sources differ from the first byte on.
std::vector<BYTE> Pattern(std::size_t size, BYTE seed) {
    std::vector<BYTE> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<BYTE>(seed + i * 7);
    }
    return bytes;
}

// Converts to the element type the reads return, so EXPECT_EQ compares vectors of the same type.
std::vector<std::uint8_t> AsUint8(const std::vector<BYTE>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// The same test binary runs elevated or not on Windows; under Wine every test may write HKEY_LOCAL_MACHINE.
bool NeedsElevation(LSTATUS status) {
    // Only a refusal counts as missing rights; any other failed status reaches the test's
    // ASSERT_EQ and fails it.
    return status == ERROR_ACCESS_DENIED;
}

// Run from a 64-bit process this pins the result; run 32-bit on 64-bit Windows it is what tells the two
// views apart, since the process's default view would then be the 32-bit one.
TEST(ProductKeyRead, ComesFromThe64BitView) {
    // One scratch key under HKLM per registry view; Status() holds the result of creating each
    // one.
    const TScratchKey view64(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
    const TScratchKey view32(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
    // The test skips when either key was refused, because both views must be written for it to
    // prove anything.
    if (NeedsElevation(view64.Status()) || NeedsElevation(view32.Status())) {
        GTEST_SKIP() << "writing HKEY_LOCAL_MACHINE needs elevation";
    }
    ASSERT_EQ(view64.Status(), ERROR_SUCCESS);
    ASSERT_EQ(view32.Status(), ERROR_SUCCESS);
    const std::vector<BYTE> bytes64 = Pattern(164, 0x64);
    const std::vector<BYTE> bytes32 = Pattern(164, 0x32);
    // Different seeds, so the returned bytes show which view the read came from.
    view64.Set(kProductIdName, REG_BINARY, bytes64);
    view32.Set(kProductIdName, REG_BINARY, bytes32);
    // HKLM\Software is redirected, so the same path names two keys; if it did not, nothing here would
    // tell the views apart.
    ASSERT_EQ(ReadRegBinary(HKEY_LOCAL_MACHINE, view32.Path(), kProductIdName, KEY_WOW64_32KEY), AsUint8(bytes32));

    // Uses the default arguments: the process's own WOW64 answer and the real registry calls.
    EXPECT_EQ(ReadDigitalProductIdAt(kLocalMachine, view64.Path()), AsUint8(bytes64));
    // A path with a leading backslash must still reach the same value.
    EXPECT_EQ(ReadDigitalProductIdAt(kLocalMachine, u"\\" + view64.Path()), AsUint8(bytes64));
}

// Only REG_BINARY data comes back, at any length from 0 to 65536 bytes. Any other type must give
// an empty result, not an exception.
TEST(ProductKeyRead, OnlyBinaryDataComesBack) {
    struct TProductIdCase {
        const char* label;
        DWORD type;
        std::vector<BYTE> data;
        std::vector<BYTE> expected;
    };
    const std::vector<BYTE> full = Pattern(164, 0x10);
    const TProductIdCase cases[] = {
        {"binary", REG_BINARY, full, full},
        {"binary, 1 byte", REG_BINARY, {0x5A}, {0x5A}},
        {"binary, 64 KiB", REG_BINARY, Pattern(65536, 0x01), Pattern(65536, 0x01)},
        {"binary, empty", REG_BINARY, {}, {}},
        {"string", REG_SZ, Utf16Bytes(u"abc\0"sv), {}},
        {"no type", REG_NONE, full, {}},
        {"number", REG_DWORD, DwordBytes(1), {}},
    };
    // One key serves every case, because Set overwrites the value each time around.
    const TScratchKey scratch;
    ASSERT_EQ(scratch.Status(), ERROR_SUCCESS);
    for (const TProductIdCase& value : cases) {
        SCOPED_TRACE(value.label);
        scratch.Set(kProductIdName, value.type, value.data);
        std::vector<std::uint8_t> bytes;
        // An exception counts as a failure here, and bytes stays empty so the comparison below
        // also reports it.
        try {
            bytes = ReadDigitalProductIdAt(scratch.Root(), scratch.Path());
        } catch (const ERegistryException& error) {
            ADD_FAILURE() << "raised " << Utf8(error.Message());
        }
        EXPECT_EQ(bytes, AsUint8(value.expected)) << "bytes read: " << bytes.size();
    }
}

// The registry calls of one read, watched and perturbed from the test; the real calls still run.
struct TRegistryWatch {
    // The access mask of each open, in the order the opens were asked for.
    std::vector<REGSAM> openMasks;
    // When true, every open fails with ERROR_ACCESS_DENIED before the real registry is touched.
    bool denyOpen = false;
    int queries = 0;
    // queries is incremented before the comparison, so the first query is number 1 and 0 never
    // fires.
    int perturbBeforeQuery = 0;  // 1 for the first query of the value
    std::function<void()> perturb;
};
// The watched functions are plain WINAPI function pointers and cannot capture anything, so they
// reach the test's state through this pointer. It is null whenever no TWatchedRegistry is alive.
TRegistryWatch* watch = nullptr;

LSTATUS WINAPI WatchedOpenKey(HKEY root, LPCWSTR path, DWORD options, REGSAM access, PHKEY key) {
    // The mask is recorded even for an open that is about to be refused, so refused reads still
    // show what they asked for.
    watch->openMasks.push_back(access);
    return watch->denyOpen ? ERROR_ACCESS_DENIED : RegOpenKeyExW(root, path, options, access, key);
}

LSTATUS WINAPI WatchedQueryValue(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    // The change runs before the numbered query reaches the registry, so that query already sees
    // the new value.
    if (++watch->queries == watch->perturbBeforeQuery) {
        watch->perturb();
    }
    return RegQueryValueExW(key, name, reserved, type, data, size);
}

class TWatchedRegistry {
  public:
    // Registers its own state for as long as it lives; a second live instance would take the
    // pointer, and either destructor would clear it.
    TWatchedRegistry() { watch = &state; }
    ~TWatchedRegistry() { watch = nullptr; }
    TWatchedRegistry(const TWatchedRegistry&) = delete;
    TWatchedRegistry& operator=(const TWatchedRegistry&) = delete;

    // Open first, then query, in the order TRegistryCalls takes them.
    TRegistryCalls Calls() const { return {WatchedOpenKey, WatchedQueryValue}; }

    TRegistryWatch state;
};

// Windows 2000 has no WOW64 and refuses KEY_WOW64_64KEY, so the flag goes only where WOW64 is. From this
// process both answers read the same (64-bit or only) view; what differs is what is asked for.
TEST(ProductKeyRead, AsksForThe64BitViewOnlyUnderWow64) {
    const TScratchKey scratch;
    ASSERT_EQ(scratch.Status(), ERROR_SUCCESS);
    const std::vector<BYTE> bytes = Pattern(164, 0x40);
    scratch.Set(kProductIdName, REG_BINARY, bytes);
    struct TWow64Case {
        bool underWow64;
        REGSAM view;
    };
    // Under WOW64 the read must add KEY_WOW64_64KEY to each mask; otherwise it must leave the
    // masks as they are.
    for (const TWow64Case& c : {TWow64Case{true, KEY_WOW64_64KEY}, TWow64Case{false, 0}}) {
        SCOPED_TRACE(c.underWow64 ? "under WOW64" : "not under WOW64");
        {
            TWatchedRegistry registry;
            EXPECT_EQ(ReadDigitalProductIdAt(scratch.Root(), scratch.Path(), c.underWow64, registry.Calls()),
                      AsUint8(bytes));
        }
        TWatchedRegistry refusing;
        refusing.state.denyOpen = true;
        // Refused opens give an empty result rather than an exception, and every mask in
        // kReadAccessMasks is tried in order. Under WOW64, mask i must be kReadAccessMasks[i] |
        // KEY_WOW64_64KEY.
        EXPECT_TRUE(ReadDigitalProductIdAt(scratch.Root(), scratch.Path(), c.underWow64, refusing.Calls()).empty());
        const std::vector<REGSAM>& masks = refusing.state.openMasks;
        ASSERT_EQ(masks.size(), std::size(kReadAccessMasks)) << "every mask is tried";
        for (std::size_t i = 0; i < masks.size(); ++i) {
            EXPECT_EQ(masks[i], kReadAccessMasks[i] | c.view) << "mask " << i << ": 0x" << std::hex << masks[i];
        }
    }
}

// The read asks for the value three times: type and size, the same again just before the fetch, then the fetch.
// A value that changes in between is never returned as key bytes.
TEST(ProductKeyRead, AValueChangingWhileItIsReadIsNeverTakenForKeyBytes) {
    struct TChangeCase {
        const char* label;
        // 2 changes the value before the second type-and-size query, just after it was measured. 3
        // changes it before the fetch.
        int beforeQuery;
        bool removed;
        DWORD type;
        std::vector<BYTE> data;
        std::vector<BYTE> expected;
        std::u16string_view error;
    };
    const std::vector<BYTE> original = Pattern(164, 0x21);
    // The read's buffer is sized from the 164 bytes measured earlier. A value that shrinks to 100
    // bytes before the fetch therefore comes back as its 100 bytes followed by 64 zeros.
    std::vector<BYTE> shrunk = Pattern(100, 0x77);
    std::vector<BYTE> shrunkRead = shrunk;
    shrunkRead.resize(original.size(), 0);
    const std::u16string_view invalid = u"Invalid data type for 'DigitalProductId'";
    const TChangeCase cases[] = {
        {"became a string list before the fetch",
         3,
         false,
         REG_MULTI_SZ,
         Utf16Bytes(u"BCDFG\0HJKMP\0\0"sv),
         {},
         invalid},
        {"became a 64-bit number before the fetch", 3, false, REG_QWORD, Pattern(8, 0x01), {}, invalid},
        {"became a string before the fetch", 3, false, REG_SZ, Utf16Bytes(u"BCDFG-HJKMP\0"sv), {}, invalid},
        {"shrank before the fetch", 3, false, REG_BINARY, shrunk, shrunkRead, {}},
        {"removed before the fetch", 3, true, REG_NONE, {}, {}, u"Failed to get data for 'DigitalProductId'"},
        {"grew after it was measured", 2, false, REG_BINARY, Pattern(200, 0x13), {}, invalid},
        {"became a number after it was measured", 2, false, REG_DWORD, DwordBytes(7), {}, invalid},
    };
    const TScratchKey scratch;
    ASSERT_EQ(scratch.Status(), ERROR_SUCCESS);
    for (const TChangeCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The original value is put back before each case, because the previous case changed or
        // deleted it.
        scratch.Set(kProductIdName, REG_BINARY, original);
        TWatchedRegistry registry;
        registry.state.perturbBeforeQuery = c.beforeQuery;
        // Runs inside the read, from WatchedQueryValue, and captures both the case and the key by
        // reference.
        registry.state.perturb = [&] {
            if (c.removed) {
                ASSERT_EQ(RegDeleteValueW(scratch.get(), L"DigitalProductId"), ERROR_SUCCESS);
            } else {
                scratch.Set(kProductIdName, c.type, c.data);
            }
        };
        std::vector<std::uint8_t> bytes;
        std::u16string error;
        try {
            // underWow64 is false, so no view flag enters the masks; only the query count matters
            // here.
            bytes = ReadDigitalProductIdAt(scratch.Root(), scratch.Path(), false, registry.Calls());
        } catch (const ERegistryException& raised) {
            error = raised.Message();
        }
        // A clean read makes 3 queries. A read that fails stops at the query that saw the change:
        // "grew after it was measured" stops at 2.
        EXPECT_EQ(registry.state.queries, c.error.empty() ? 3 : c.beforeQuery) << "queries made";
        EXPECT_EQ(Utf8(error), Utf8(c.error));
        EXPECT_EQ(bytes, AsUint8(c.expected)) << "bytes read: " << bytes.size();
    }
}

// The boot mode without user32: the safe-boot option as the loader leaves it in the registry during a safe boot,
// planted here (the Wine prefix is the test run's own); with none, a normal boot as GetSystemMetrics says.
TEST(SystemProbes, TheBootModeFromTheRegistryIsTheSafeBootOption) {
    // With no option planted, the registry probe must agree with GetSystemMetrics.
    EXPECT_EQ(BootModeFromRegistry(), GetSystemMetrics(SM_CLEANBOOT)) << "a normal boot";
    constexpr std::u16string_view kOptionKey = u"SYSTEM\\CurrentControlSet\\Control\\SafeBoot\\Option";
    HKEY created = nullptr;
    DWORD disposition = 0;
    // The disposition records whether this test created the key, so that only a key it created is
    // deleted at the end.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(std::u16string(kOptionKey)), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &created, &disposition),
              ERROR_SUCCESS);
    RegCloseKey(created);
    {
        // The inner braces make the restorer put OptionValue back before the key can be deleted
        // below.
        const TValueRestorer option(HKEY_LOCAL_MACHINE, kOptionKey, u"OptionValue");
        // Only a REG_DWORD is taken as the boot mode. A string "2", two binary bytes, and the last
        // case must all give 0, as a normal boot does.
        const std::pair<TSavedValue, int> cases[] = {
            {{true, REG_DWORD, DwordBytes(1)}, 1},
            {{true, REG_DWORD, DwordBytes(2)}, 2},
            {{true, REG_SZ, Utf16Bytes(std::u16string_view(u"2", 2))}, 0},
            {{true, REG_BINARY, {2, 0}}, 0},
            {{false, REG_NONE, {}}, 0},
        };
        for (const auto& [stored, mode] : cases) {
            ASSERT_EQ(StoreValue(option.get(), u"OptionValue", stored), ERROR_SUCCESS);
            EXPECT_EQ(BootModeFromRegistry(), mode) << "type " << stored.type << ", " << stored.data.size() << " bytes";
            // Also checks that GetCleanBootMode answers from the probe it was constructed with.
            EXPECT_EQ(TWindowsFactSource(BootModeFromRegistry).GetCleanBootMode(), mode);
        }
    }
    // A key that existed before the test stays.
    if (disposition == REG_CREATED_NEW_KEY) {
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, Wide(std::u16string(kOptionKey)));
    }
}

TEST(SystemProbes, AnswerPlausibly) {
    TWindowsFactSource source;

    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    const TMemoryProbe memory = source.GetTotalPhysicalMemory();
    EXPECT_TRUE(memory.ok);
    EXPECT_GT(memory.bytes, 0u);
    EXPECT_EQ(memory.bytes, status.ullTotalPhys);

    // The test expects to run in a normal boot.
    EXPECT_EQ(source.GetCleanBootMode(), 0);

    // The buffer is larger than the 261 characters the source uses, so a name cut short by the
    // source would show up as a mismatch.
    std::array<wchar_t, 1024> name{};
    DWORD capacity = static_cast<DWORD>(name.size());
    ASSERT_TRUE(GetComputerNameW(name.data(), &capacity));
    const std::u16string pcName = source.GetPcName();
    EXPECT_FALSE(pcName.empty());
    EXPECT_EQ(Utf8(pcName), Utf8(FromWide(name.data())));
}

TEST(UserDateLocale, NamesAreTheUsersWithSundayFirst) {
    const TDateLocale locale = ReadUserDateLocale();
    // 1 January 2023 was a Sunday; the date formatter names each day independently of the read.
    for (WORD day = 0; day < 7; ++day) {
        SYSTEMTIME date{};
        date.wYear = 2023;
        date.wMonth = 1;
        date.wDay = static_cast<WORD>(1 + day);
        std::array<wchar_t, 80> name{};
        ASSERT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &date, L"dddd", name.data(), 80), 0);
        EXPECT_EQ(Utf8(locale.weekdayNames[day]), Utf8(FromWide(name.data()))) << "weekday " << day;
    }
    for (WORD month = 0; month < 12; ++month) {
        // Day 1 of each month, formatted with "MMMM", gives that month's full name.
        SYSTEMTIME date{};
        date.wYear = 2023;
        date.wMonth = static_cast<WORD>(1 + month);
        date.wDay = 1;
        std::array<wchar_t, 80> name{};
        ASSERT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &date, L"MMMM", name.data(), 80), 0);
        EXPECT_EQ(Utf8(locale.monthNames[month]), Utf8(FromWide(name.data()))) << "month " << month;
    }
}

// Puts the user's time settings back after a test changed them.
class TTimeSettingsRestorer {
  public:
    // The settings are saved at construction, before the test changes anything.
    TTimeSettingsRestorer() : separator_(Setting(LOCALE_STIME)), format_(Setting(LOCALE_STIMEFORMAT)) {}
    ~TTimeSettingsRestorer() {
        // Changing the separator rewrites the time format too, so the format goes back last.
        SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, separator_.c_str());
        SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, format_.c_str());
    }
    TTimeSettingsRestorer(const TTimeSettingsRestorer&) = delete;
    TTimeSettingsRestorer& operator=(const TTimeSettingsRestorer&) = delete;

  private:
    // A zero-filled buffer, so a failed read saves the empty text.
    static std::wstring Setting(LCTYPE type) {
        std::array<wchar_t, 80> text{};
        GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text.data(), static_cast<int>(text.size()));
        return text.data();
    }

    std::wstring separator_;
    std::wstring format_;
};

TEST(UserDateLocale, TimeSeparatorIsTheUsersSingleCharacter) {
    struct TSeparatorCase {
        const wchar_t* setting;
        char16_t expected;
    };
    // "::" must give its first character, and U+2236 must come through unchanged.
    const TSeparatorCase cases[] = {{L".", u'.'}, {L"::", u':'}, {L"\x2236", u'\x2236'}, {L":", u':'}};
    const TTimeSettingsRestorer restorer;
    for (const TSeparatorCase& separator : cases) {
        SCOPED_TRACE(Utf8(FromWide(separator.setting)));
        ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, separator.setting));
        EXPECT_EQ(ReadUserDateLocale().timeSeparator, separator.expected);
    }
}

// Reads REG_SZ or REG_EXPAND_SZ without expanding it, from the default view, and returns empty
// text on any failure.
std::u16string RegistryText(std::u16string_view keyPath, std::u16string_view valueName) {
    const std::u16string path(keyPath);
    const std::u16string name(valueName);
    constexpr DWORD kFlags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    DWORD size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, Wide(path), Wide(name), kFlags, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return {};
    }
    // size is in bytes. Halving it and adding one character keeps a terminator even for data
    // stored without one: 10 bytes give 6 characters.
    std::vector<wchar_t> text(size / 2 + 1, L'\0');
    if (RegGetValueW(HKEY_LOCAL_MACHINE, Wide(path), Wide(name), kFlags, nullptr, text.data(), &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    return FromWide(text.data());
}

DWORD InstallDateValue() {
    // The status of the call is not checked, and the value starts at 0; the full-sheet test below
    // requires it to be nonzero.
    DWORD value = 0;
    DWORD size = sizeof value;
    RegGetValueW(HKEY_LOCAL_MACHINE, Wide(std::u16string(kCurrentVersionKey)), L"InstallDate", RRF_RT_REG_DWORD,
                 nullptr, &value, &size);
    return value;
}

std::vector<std::uint8_t> ProductIdValue() {
    HKEY opened = nullptr;
    // A second route to the product ID, asking for the 64-bit view directly, against which the
    // source's own read is compared.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(std::u16string(kCurrentVersionKey)), 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS) {
        return {};
    }
    // The key is owned here, so it is closed on every return.
    const TRegKey key(opened);
    DWORD size = 0;
    if (RegGetValueW(key.get(), nullptr, L"DigitalProductId", RRF_RT_REG_BINARY, nullptr, nullptr, &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    std::vector<std::uint8_t> bytes(size);
    RegGetValueW(key.get(), nullptr, L"DigitalProductId", RRF_RT_REG_BINARY, nullptr, bytes.data(), &size);
    return bytes;
}

TFactRow RowAt(std::size_t index) {
    // Assumes the rows are numbered from 0 up to kFactRowCount - 1.
    return static_cast<TFactRow>(index);
}

// Every row against the same facts fetched another way: RegGetValueW and the system calls themselves.
TEST(CollectFactsOnWindows, ShowsThisInstallation) {
    const TDateLocale locale = ReadUserDateLocale();
    const auto currentVersion = [](std::u16string_view name) {
        return TrimText(RegistryText(kCurrentVersionKey, name));
    };
    // Build comes from BuildLabEx when present, otherwise from BuildLab.
    std::u16string build = currentVersion(u"BuildLabEx");
    if (build.empty()) {
        build = currentVersion(u"BuildLab");
    }
    // The browser version falls back to the second Internet Explorer key when the first yields
    // nothing.
    std::u16string browser = RegistryText(kInternetExplorerKey, u"Version");
    if (browser.empty()) {
        browser = RegistryText(kInternetExplorer32Key, u"Version");
    }
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
    std::array<wchar_t, 261> pcName{};
    DWORD capacity = 260;
    GetComputerNameW(pcName.data(), &capacity);

    const std::pair<TFactRow, std::u16string> expected[] = {
        {TFactRow::OperatingSystem, currentVersion(u"ProductName") + u" " + currentVersion(u"CSDVersion")},
        {TFactRow::SystemType, std::u16string(kSystemTypeText)},
        {TFactRow::TotalPhysicalMemory, FormatMemorySize(true, memory.ullTotalPhys)},
        {TFactRow::ProductId, currentVersion(u"ProductId")},
        {TFactRow::ProductKey, TrimText(DecodeProductKey(ProductIdValue()))},
        {TFactRow::Build, build},
        {TFactRow::VersionNumber, currentVersion(u"CurrentVersion")},
        {TFactRow::ProcessorType, currentVersion(u"CurrentType")},
        {TFactRow::InstallationDate,
         TrimText(FormatInstallDate(static_cast<std::int32_t>(InstallDateValue()), locale))},
        {TFactRow::WindowsFolder, currentVersion(u"SystemRoot")},
        {TFactRow::RegisteredOrganization, currentVersion(u"RegisteredOrganization")},
        {TFactRow::RegisteredOwner, currentVersion(u"RegisteredOwner")},
        {TFactRow::BootMode, BootTypeName(GetSystemMetrics(SM_CLEANBOOT))},
        {TFactRow::BrowserVersion, browser},
        {TFactRow::ComputerName, FromWide(pcName.data())},
    };
    // Fails to compile if a row is left out of the expected table.
    static_assert(std::size(expected) == kFactRowCount);
    // The installation the comparison runs on must hold something, or equal rows would prove little.
    ASSERT_FALSE(currentVersion(u"ProductName").empty());
    ASSERT_NE(InstallDateValue(), 0u);

    TWindowsFactSource source;
    TFactSheet sheet;
    ASSERT_NO_THROW(CollectFacts(source, sheet, locale));
    for (const auto& [row, text] : expected) {
        EXPECT_EQ(Utf8(sheet.Get(row)), Utf8(text)) << Utf8(FactRowCaption(row));
    }
}

// A bad InstallDate must stop CollectFacts with its own message. Only the five rows filled before
// the date read may hold text, and each must match a complete run.
TEST(CollectFactsOnWindows, BadInstallDateStopsTheRunAfterStepFive) {
    struct TBadDateCase {
        const char* label;
        DWORD type;
        std::vector<BYTE> data;
        std::u16string_view message;
    };
    // A short string must fail the read itself; four bytes of the wrong type must fail the type
    // check.
    const TBadDateCase cases[] = {
        {"REG_SZ of two characters", REG_SZ, Utf16Bytes(u"ab\0"sv), u"Failed to get data for 'InstallDate'"},
        {"4 bytes of REG_BINARY", REG_BINARY, DwordBytes(0x4be5019a), u"Invalid data type for 'InstallDate'"},
    };
    constexpr std::array kFilledRows = {TFactRow::OperatingSystem, TFactRow::SystemType, TFactRow::Build,
                                        TFactRow::VersionNumber, TFactRow::ProcessorType};
    const TDateLocale locale = ReadUserDateLocale();
    TWindowsFactSource source;
    TFactSheet complete;
    // The complete sheet is collected before the value is changed, so it holds the real facts.
    ASSERT_NO_THROW(CollectFacts(source, complete, locale));
    const DWORD originalDate = InstallDateValue();
    {
        // The prefix is shared by every test of the run: the real value goes back however this ends.
        const TValueRestorer restorer(HKEY_LOCAL_MACHINE, kCurrentVersionKey, u"InstallDate");
        // The skip leaves the value untouched; the restorer's destructor still runs.
        if (NeedsElevation(restorer.Status())) {
            GTEST_SKIP() << "changing HKEY_LOCAL_MACHINE needs elevation";
        }
        ASSERT_EQ(restorer.Status(), ERROR_SUCCESS);
        for (const TBadDateCase& bad : cases) {
            SCOPED_TRACE(bad.label);
            ASSERT_EQ(RegSetValueExW(restorer.get(), L"InstallDate", 0, bad.type, bad.data.data(),
                                     static_cast<DWORD>(bad.data.size())),
                      ERROR_SUCCESS);
            TFactSheet sheet;
            std::u16string message;
            try {
                CollectFacts(source, sheet, locale);
            } catch (const ERegistryException& error) {
                message = error.Message();
            }
            EXPECT_EQ(Utf8(message), Utf8(bad.message));
            for (std::size_t index = 0; index < kFactRowCount; ++index) {
                const TFactRow row = RowAt(index);
                const bool filled = std::find(kFilledRows.begin(), kFilledRows.end(), row) != kFilledRows.end();
                // A filled row must equal the complete run's row, and every other row must stay
                // empty.
                EXPECT_EQ(Utf8(sheet.Get(row)), filled ? Utf8(complete.Get(row)) : "") << Utf8(FactRowCaption(row));
            }
        }
    }
    // Checked after the restorer's scope has ended, so this confirms the real date was put back.
    EXPECT_EQ(InstallDateValue(), originalDate) << "InstallDate put back";
}

}  // namespace
