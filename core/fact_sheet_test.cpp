#include "fact_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "registry_error.h"

namespace {

constexpr std::array<TFactRow, kFactRowCount> kAllRows = {
    TFactRow::OperatingSystem,  TFactRow::SystemType,     TFactRow::TotalPhysicalMemory,    TFactRow::ProductId,
    TFactRow::ProductKey,       TFactRow::Build,          TFactRow::VersionNumber,          TFactRow::ProcessorType,
    TFactRow::InstallationDate, TFactRow::WindowsFolder,  TFactRow::RegisteredOrganization, TFactRow::RegisteredOwner,
    TFactRow::BootMode,         TFactRow::BrowserVersion, TFactRow::ComputerName,
};

// A source that answers from tables, names every read it sees in order ("CV ProductName", "Memory", ...)
// and raises where the test asks it to.
class TScriptedSource final : public TFactSource {
  public:
    std::map<std::u16string, std::u16string> strings;  // by read name; absent means "not there"
    std::map<std::u16string, std::int32_t> integers;
    std::map<std::u16string, std::u16string> failures;  // read name -> message it raises
    std::vector<std::uint8_t> digitalProductId;
    TMemoryProbe memory;
    int bootMode = 0;
    std::u16string pcName;

    std::vector<std::u16string> reads;

    std::u16string ReadRegString(TRegistryRoot root, std::u16string_view keyPath,
                                 std::u16string_view valueName) override {
        const std::u16string name = Record(RegistryReadName(root, keyPath, valueName));
        const auto found = strings.find(name);
        return found == strings.end() ? std::u16string{} : found->second;
    }

    std::int32_t ReadRegInteger(TRegistryRoot root, std::u16string_view keyPath,
                                std::u16string_view valueName) override {
        const std::u16string name = Record(RegistryReadName(root, keyPath, valueName));
        const auto found = integers.find(name);
        return found == integers.end() ? 0 : found->second;
    }

    std::vector<std::uint8_t> ReadDigitalProductId() override {
        Record(u"DigitalProductId");
        return digitalProductId;
    }

    TMemoryProbe GetTotalPhysicalMemory() override {
        Record(u"Memory");
        return memory;
    }

    int GetCleanBootMode() override {
        Record(u"CleanBootMode");
        return bootMode;
    }

    std::u16string GetPcName() override {
        Record(u"PcName");
        return pcName;
    }

  private:
    static std::u16string RegistryReadName(TRegistryRoot root, std::u16string_view keyPath,
                                           std::u16string_view valueName) {
        std::u16string name = root == kLocalMachine ? u"" : u"(not HKLM) ";
        if (keyPath == kCurrentVersionKey) {
            name += u"CV";
        } else if (keyPath == kInternetExplorerKey) {
            name += u"IE";
        } else if (keyPath == kInternetExplorer32Key) {
            name += u"IE32";
        } else {
            name += keyPath;
        }
        return name + u" " + std::u16string{valueName};
    }

    std::u16string Record(std::u16string name) {
        reads.push_back(name);
        const auto failure = failures.find(name);
        if (failure != failures.end()) {
            throw ERegistryException(failure->second);
        }
        return name;
    }
};

std::vector<std::uint8_t> DigitalProductIdWithCountingKey() {
    std::vector<std::uint8_t> value(164, 0xbd);
    for (std::size_t i = 0; i < 15; ++i) {
        value[52 + i] = static_cast<std::uint8_t>(i + 1);
    }
    return value;
}

// Every read answered, with blanks around most texts to show which rows are trimmed.
TScriptedSource FullSource() {
    TScriptedSource source;
    source.strings = {
        {u"CV ProductName", u" Microsoft Windows XP\t"},
        {u"CV CSDVersion", u"Service Pack 3\r\n"},
        {u"CV BuildLabEx", u"2600.xpsp.080413-2111 "},
        {u"CV BuildLab", u"2600.xpsp.080413-2111"},
        {u"CV CurrentVersion", u"5.1"},
        {u"CV CurrentType", u" Uniprocessor Free "},
        {u"CV RegisteredOrganization", u"\tBrennow Test Lab "},
        {u"CV RegisteredOwner", u"Test Owner\n"},
        {u"CV SystemRoot", u"C:\\WINDOWS "},
        {u"CV ProductId", u" 12345-OEM-6789012-34567"},
        {u"IE Version", u" 8.0.6001.18702 "},
        {u"IE32 Version", u"7.0.5730.13"},
    };
    source.integers = {{u"CV InstallDate", 1004000820}};
    source.digitalProductId = DigitalProductIdWithCountingKey();
    source.memory = {true, 16ull << 30};
    source.bootMode = 1;
    source.pcName = u"BRENNOW-PC";
    return source;
}

// What FullSource gives, in display order.
const std::map<TFactRow, std::u16string_view> kFullSheet = {
    {TFactRow::OperatingSystem, u"Microsoft Windows XP Service Pack 3"},
    {TFactRow::SystemType, u"32-Bit (x86) Edition"},
    {TFactRow::TotalPhysicalMemory, u"17GB"},
    {TFactRow::ProductId, u"12345-OEM-6789012-34567"},
    {TFactRow::ProductKey, u"QWXBG-9RBY2-MCG7P-KT6GW-XP4VP"},
    {TFactRow::Build, u"2600.xpsp.080413-2111"},
    {TFactRow::VersionNumber, u"5.1"},
    {TFactRow::ProcessorType, u"Uniprocessor Free"},
    {TFactRow::InstallationDate, u"Thursday, October 25, 2001, at 09:07 AM"},
    {TFactRow::WindowsFolder, u"C:\\WINDOWS"},
    {TFactRow::RegisteredOrganization, u"Brennow Test Lab"},
    {TFactRow::RegisteredOwner, u"Test Owner"},
    {TFactRow::BootMode, u"Safe Mode"},
    {TFactRow::BrowserVersion, u" 8.0.6001.18702 "},
    {TFactRow::ComputerName, u"BRENNOW-PC"},
};

const std::vector<std::u16string> kFullReadOrder = {
    u"CV ProductName",
    u"CV CSDVersion",
    u"CV BuildLabEx",
    u"CV CurrentVersion",
    u"CV CurrentType",
    u"CV InstallDate",
    u"CV RegisteredOrganization",
    u"CV RegisteredOwner",
    u"CV SystemRoot",
    u"CV ProductId",
    u"DigitalProductId",
    u"Memory",
    u"CleanBootMode",
    u"IE Version",
    u"PcName",
};

// The full run's reads with extra ones, each put right after the read it follows: {after, extra}.
std::vector<std::u16string> FullReadOrderWith(
    std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> extraReads) {
    std::vector<std::u16string> order = kFullReadOrder;
    for (const auto& [after, extra] : extraReads) {
        const auto position = std::find(order.begin(), order.end(), after);
        order.insert(position == order.end() ? position : position + 1, std::u16string{extra});
    }
    return order;
}

std::u16string RowName(TFactRow row) {
    return std::u16string{FactRowCaption(row)};
}

TEST(FactRowCaptionTest, CaptionsInDisplayOrder) {
    const std::u16string_view expected[] = {
        u"Operating System",  u"System Type",      u"Total Physical RAM", u"Product Id",        u"Activation Code",
        u"Build Version",     u"Internal Version", u"Processor",          u"Installation Date", u"Installation Folder",
        u"Reg. Organization", u"Reg. Owner",       u"System Boot Type",   u"Internet Explorer", u"PC Name",
    };
    static_assert(std::size(expected) == kFactRowCount);
    for (std::size_t i = 0; i < kFactRowCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FactRowCaption(kAllRows[i]), expected[i]);
    }
}

TEST(FactSheetTest, StartsEmpty) {
    const TFactSheet sheet;
    for (const TFactRow row : kAllRows) {
        EXPECT_EQ(sheet.Get(row), u"") << testing::PrintToString(RowName(row));
    }
}

TEST(CollectFactsTest, FillsEveryRowReadingInTheFixedOrder) {
    TScriptedSource source = FullSource();
    TFactSheet sheet;

    CollectFacts(source, sheet, EnglishDateLocale());

    for (const TFactRow row : kAllRows) {
        EXPECT_EQ(sheet.Get(row), kFullSheet.at(row)) << testing::PrintToString(RowName(row));
    }
    EXPECT_EQ(source.reads, kFullReadOrder);
}

TEST(CollectFactsTest, InstallDateUsesTheGivenLocale) {
    TScriptedSource source = FullSource();
    TDateLocale locale = EnglishDateLocale();
    locale.weekdayNames[4] = u"Donnerstag";
    locale.monthNames[9] = u"Oktober";
    locale.timeSeparator = u'.';
    TFactSheet sheet;

    CollectFacts(source, sheet, locale);

    EXPECT_EQ(sheet.Get(TFactRow::InstallationDate), u"Donnerstag, Oktober 25, 2001, at 09.07 AM");
}

// Each case changes the full source a little and names the rows and reads that differ from the full run.
struct FallbackCase {
    const char* name;
    void (*change)(TScriptedSource&);
    std::map<TFactRow, std::u16string_view> rows;
    std::vector<std::u16string> reads;
};

TEST(CollectFactsTest, FallbacksAndMissingValues) {
    const FallbackCase cases[] = {
        {"no CSDVersion keeps the space",
         [](TScriptedSource& s) { s.strings.erase(u"CV CSDVersion"); },
         {{TFactRow::OperatingSystem, u"Microsoft Windows XP "}},
         kFullReadOrder},
        {"blank CSDVersion keeps the space",
         [](TScriptedSource& s) { s.strings[u"CV CSDVersion"] = u" \t "; },
         {{TFactRow::OperatingSystem, u"Microsoft Windows XP "}},
         kFullReadOrder},
        {"blank BuildLabEx falls back to BuildLab",
         [](TScriptedSource& s) {
             s.strings[u"CV BuildLabEx"] = u"  \t";
             s.strings[u"CV BuildLab"] = u" 2600.xpclient.010817-1148 ";
         },
         {{TFactRow::Build, u"2600.xpclient.010817-1148"}},
         FullReadOrderWith({{u"CV BuildLabEx", u"CV BuildLab"}})},
        {"no build at all",
         [](TScriptedSource& s) {
             s.strings.erase(u"CV BuildLabEx");
             s.strings.erase(u"CV BuildLab");
         },
         {{TFactRow::Build, u""}},
         FullReadOrderWith({{u"CV BuildLabEx", u"CV BuildLab"}})},
        {"browser version only under the 32-bit key",
         [](TScriptedSource& s) { s.strings.erase(u"IE Version"); },
         {{TFactRow::BrowserVersion, u"7.0.5730.13"}},
         FullReadOrderWith({{u"IE Version", u"IE32 Version"}})},
        {"blank browser version is not empty, so it is shown as read",
         [](TScriptedSource& s) { s.strings[u"IE Version"] = u" "; },
         {{TFactRow::BrowserVersion, u" "}},
         kFullReadOrder},
        {"no InstallDate shows the epoch",
         [](TScriptedSource& s) { s.integers.clear(); },
         {{TFactRow::InstallationDate, u"Thursday, January 1, 1970, at 12:00 AM"}},
         kFullReadOrder},
        {"no DigitalProductId",
         [](TScriptedSource& s) { s.digitalProductId.clear(); },
         {{TFactRow::ProductKey, u""}},
         kFullReadOrder},
        {"DigitalProductId one byte short",
         [](TScriptedSource& s) { s.digitalProductId.resize(66); },
         {{TFactRow::ProductKey, u""}},
         kFullReadOrder},
        {"memory probe failed",
         [](TScriptedSource& s) {
             s.memory = {false, 16ull << 30};
         },
         {{TFactRow::TotalPhysicalMemory, u"GB"}},
         kFullReadOrder},
        {"unknown boot mode", [](TScriptedSource& s) { s.bootMode = 3; }, {{TFactRow::BootMode, u""}}, kFullReadOrder},
        {"nothing in the registry",
         [](TScriptedSource& s) {
             s.strings.clear();
             s.integers.clear();
         },
         {{TFactRow::OperatingSystem, u" "},
          {TFactRow::ProductId, u""},
          {TFactRow::Build, u""},
          {TFactRow::VersionNumber, u""},
          {TFactRow::ProcessorType, u""},
          {TFactRow::InstallationDate, u"Thursday, January 1, 1970, at 12:00 AM"},
          {TFactRow::WindowsFolder, u""},
          {TFactRow::RegisteredOrganization, u""},
          {TFactRow::RegisteredOwner, u""},
          {TFactRow::BrowserVersion, u""}},
         FullReadOrderWith({{u"CV BuildLabEx", u"CV BuildLab"}, {u"IE Version", u"IE32 Version"}})},
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedSource source = FullSource();
        c.change(source);
        TFactSheet sheet;

        CollectFacts(source, sheet, EnglishDateLocale());

        for (const TFactRow row : kAllRows) {
            const auto changed = c.rows.find(row);
            const std::u16string_view expected = changed == c.rows.end() ? kFullSheet.at(row) : changed->second;
            EXPECT_EQ(sheet.Get(row), expected) << testing::PrintToString(RowName(row));
        }
        EXPECT_EQ(source.reads, c.reads);
    }
}

// Rows written by the steps before the failing read keep their values; every other row stays empty.
struct FailureCase {
    const char* name;
    std::u16string failingRead;
    std::set<TFactRow> filled;
};

TEST(CollectFactsTest, AnErrorStopsTheRunAndLeavesEarlierRows) {
    const std::u16string kMessage = u"Invalid data type for 'InstallDate'";
    const std::set<TFactRow> steps1To5 = {TFactRow::OperatingSystem, TFactRow::SystemType, TFactRow::Build,
                                          TFactRow::VersionNumber, TFactRow::ProcessorType};
    std::set<TFactRow> steps1To10 = steps1To5;
    steps1To10.insert({TFactRow::InstallationDate, TFactRow::RegisteredOrganization, TFactRow::RegisteredOwner,
                       TFactRow::WindowsFolder, TFactRow::ProductId});
    std::set<TFactRow> steps1To13 = steps1To10;
    steps1To13.insert({TFactRow::ProductKey, TFactRow::TotalPhysicalMemory, TFactRow::BootMode});

    const FailureCase cases[] = {
        {"first read", u"CV ProductName", {}},
        {"second half of the first row", u"CV CSDVersion", {}},
        {"install date", u"CV InstallDate", steps1To5},
        {"product key", u"DigitalProductId", steps1To10},
        {"32-bit browser key", u"IE32 Version", steps1To13},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedSource source = FullSource();
        source.strings.erase(u"IE Version");  // so that the 32-bit key is read
        source.failures[c.failingRead] = kMessage;
        TFactSheet sheet;

        try {
            CollectFacts(source, sheet, EnglishDateLocale());
            ADD_FAILURE() << "no error reached the caller";
        } catch (const ERegistryException& error) {
            EXPECT_EQ(error.Message(), kMessage);
        }

        for (const TFactRow row : kAllRows) {
            const std::u16string_view expected = c.filled.count(row) != 0 ? kFullSheet.at(row) : u"";
            EXPECT_EQ(sheet.Get(row), expected) << testing::PrintToString(RowName(row));
        }
        std::vector<std::u16string> expectedReads = FullReadOrderWith({{u"IE Version", u"IE32 Version"}});
        expectedReads.erase(std::find(expectedReads.begin(), expectedReads.end(), c.failingRead) + 1,
                            expectedReads.end());
        EXPECT_EQ(source.reads, expectedReads);
    }
}

}  // namespace
