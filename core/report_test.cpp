/*
 * Checks how CollectReport turns a fact source's answers into rows, extras, warnings, fact errors
 * and a status, both with the report's texts and with the window's texts. It also checks the
 * helpers SystemTypeFor and ModernProductName and the status rules of AddFirmwareKey. TTableSource
 * answers registry reads from maps and raises for the one value named in failAt. Each test edits a
 * copy of Windows10Source and passes it to Collected, which sets the architecture and the rows
 * without value before collecting. Row and Extra index a report's arrays by enum.
 */
#include "report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "product_key.h"
#include "registry_error.h"
#include "registry_value.h"
#include "report_fields.h"
#include "report_text.h"
#include "utf8_text.h"

namespace {

// Answers CurrentVersion's values from tables (a name in neither table is not stored) and raises for the value
// named in `failAt`.
class TTableSource final : public TFactSource {
  public:
    // A name missing here reads as an empty string and has no size, so the collector treats it as
    // not stored.
    std::map<std::u16string, std::u16string> strings;
    // InstallDate 1600000000 is the instant that NamedFields renders as 2020-09-13T12:26:40Z.
    std::map<std::u16string, std::int32_t> integers = {{u"InstallDate", 1600000000}};
    // Empty means no DigitalProductId is stored: RegValueSize then answers nullopt.
    std::vector<std::uint8_t> productId;
    // The value name whose read raises. RegValueSize still gives it a size, so it counts as stored
    // and then fails on the read.
    std::u16string failAt;
    // Left empty, the SystemType row becomes NoValue.
    std::optional<std::u16string> architecture;
    bool badArchitecture = false;
    std::vector<TFactRow> noValueRows;

    // The root and key are ignored; only the value name selects the answer.
    std::u16string ReadRegString(TRegistryRoot, std::u16string_view, std::u16string_view valueName) override {
        FailIfAsked(valueName);
        const auto found = strings.find(std::u16string(valueName));
        return found == strings.end() ? std::u16string{} : found->second;
    }
    std::int32_t ReadRegInteger(TRegistryRoot, std::u16string_view, std::u16string_view valueName) override {
        FailIfAsked(valueName);
        const auto found = integers.find(std::u16string(valueName));
        return found == integers.end() ? 0 : found->second;
    }
    // Sizing never calls FailIfAsked, so only the read of failAt raises, never the size query.
    std::optional<std::size_t> RegValueSize(TRegistryRoot, std::u16string_view,
                                            std::u16string_view valueName) override {
        const std::u16string name(valueName);
        if (const auto found = strings.find(name); found != strings.end()) {
            // UTF-16 units times two plus a terminating null: "6.3" gives 3 * 2 + 2 = 8 bytes.
            return found->second.size() * 2 + 2;
        }
        if (name == u"DigitalProductId") {
            return productId.size() != 0 ? std::optional<std::size_t>(productId.size()) : std::nullopt;
        }
        // Four bytes, the size of a 32-bit integer value, both for the stored integers and for
        // failAt.
        return name == failAt || integers.contains(name) ? std::optional<std::size_t>(4) : std::nullopt;
    }
    std::vector<std::uint8_t> ReadDigitalProductId() override {
        // The key read checks failAt under the name DigitalProductId, so a test can make the key
        // itself fail.
        FailIfAsked(u"DigitalProductId");
        return productId;
    }
    // The 8,000,000,000 bytes reappear unchanged as the totalPhysicalMemoryBytes field.
    TMemoryProbe GetTotalPhysicalMemory() override { return {true, 8'000'000'000}; }
    // Mode 0 is what the named fields show as "normal".
    int GetCleanBootMode() override { return 0; }
    std::u16string GetPcName() override { return u"DESKTOP-1"; }
    std::optional<std::u16string> ProcessorArchitecture() override {
        if (badArchitecture) {
            // The message comes out as "Invalid data type for 'PROCESSOR_ARCHITECTURE'", as
            // ABadArchitectureCostsTheArchitectureAndTheSystemType expects.
            throw RegistryError(kInvalidDataTypeText, u"PROCESSOR_ARCHITECTURE");
        }
        return architecture;
    }
    std::span<const TFactRow> RowsWithoutValue() const override { return noValueRows; }

  private:
    void FailIfAsked(std::u16string_view valueName) const {
        if (valueName == failAt) {
            throw RegistryError(kInvalidDataTypeText, valueName);
        }
    }
};

// A DigitalProductId whose key bytes are 1, 2, ..., with bit 3 of byte 66 as the newer layout's flag.
std::vector<std::uint8_t> ProductIdBytes(bool windows8Layout) {
    // Indices 52 to 66 get the values 1 to 15. Byte 66 is then overwritten with the flag, so it
    // holds 0x08 (bit 3 set) or 0x01 (bit 3 clear) instead of 15.
    std::vector<std::uint8_t> bytes(164, 0);
    for (std::size_t i = 0; i < 15; ++i) {
        bytes[52 + i] = static_cast<std::uint8_t>(i + 1);
    }
    bytes[66] = windows8Layout ? 0x08 : 0x01;
    return bytes;
}

TTableSource Windows10Source() {
    TTableSource source;
    // No CurrentBuildNumber is stored, so ModernProductName has no build to act on and the name
    // stays as written.
    source.strings = {{u"ProductName", u"Windows 10 Pro"}, {u"CurrentVersion", u"6.3"}, {u"ProductId", u"00330"}};
    source.productId = ProductIdBytes(true);
    return source;
}

// This relies on rows being stored in TFactRow order.
const TReportRow& Row(const TReport& report, TFactRow row) {
    return report.rows[static_cast<std::size_t>(row)];
}

// The source is taken by value, so each call collects from its own copy and the caller's source
// can be reused for a second collection.
TReport Collected(TTableSource source, std::optional<std::u16string> architecture, bool asWindow = false,
                  std::vector<TFactRow> noValueRows = {}) {
    source.architecture = std::move(architecture);
    source.noValueRows = std::move(noValueRows);
    return CollectReport(source, EnglishDateLocale(), asWindow ? TRowTexts::Window : TRowTexts::Installation);
}

TEST(SystemTypeFor, NamesTheEditionOfEachKnownArchitectureAndKeepsAnyOtherName) {
    struct Case {
        std::u16string_view stored;
        std::u16string_view expected;
    };
    // The match ignores case ("amd64"), but otherwise it is exact: a trailing space or an escape
    // sequence means no match, and the stored text is returned unchanged.
    const Case cases[] = {
        {u"x86", u"32-Bit (x86) Edition"},
        {u"AMD64", u"64-Bit (x64) Edition"},
        {u"amd64", u"64-Bit (x64) Edition"},
        {u"ARM64", u"64-Bit (ARM64) Edition"},
        {u"IA64", u"64-Bit (Itanium) Edition"},
        {u"ARM", u"ARM"},
        {u"AMD64 ", u"AMD64 "},
        {u"MIPS\x1b[2J", u"MIPS\x1b[2J"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemTypeFor(c.stored), c.expected) << Utf8FromUtf16(c.stored);
    }
}

TEST(CollectReport, SystemTypeFollowsTheArchitectureAndTheKeyItsDeclaredLayout) {
    const TReport report = Collected(Windows10Source(), u"ARM64");
    EXPECT_EQ(Row(report, TFactRow::SystemType).text, u"64-Bit (ARM64) Edition");
    // The flag bit is set, so the newer decoder applies. The EXPECT_NE line shows that the two
    // decoders differ on these bytes, so a wrong choice would be caught.
    EXPECT_EQ(Row(report, TFactRow::ProductKey).text, DecodeWindows8ProductKey(ProductIdBytes(true)));
    EXPECT_NE(Row(report, TFactRow::ProductKey).text, DecodeProductKey(ProductIdBytes(true)));
    EXPECT_EQ(report.status, kExitOk);
    EXPECT_FALSE(report.error);

    TTableSource olderLayout = Windows10Source();
    olderLayout.productId = ProductIdBytes(false);
    // With 0x01 in byte 66 the flag bit is clear, and the older decoder's text is expected.
    EXPECT_EQ(Row(Collected(olderLayout, u"x86"), TFactRow::ProductKey).text, DecodeProductKey(ProductIdBytes(false)));
}

TEST(CollectReport, AsWindowHoldsExactlyTheWindowsTexts) {
    TTableSource source = Windows10Source();
    TFactSheet window;
    // CollectFacts fills a TFactSheet as the window would. The report built with asWindow must
    // give every row the same text and mark it Read.
    CollectFacts(source, window, EnglishDateLocale());

    const TReport report = Collected(Windows10Source(), u"AMD64", true);
    for (std::size_t i = 0; i < kFactRowCount; ++i) {
        const TFactRow row = static_cast<TFactRow>(i);
        EXPECT_EQ(Row(report, row).state, TRowState::Read) << i;
        EXPECT_EQ(Row(report, row).text, window.Get(row)) << Utf8FromUtf16(FactRowCaption(row));
    }
}

TEST(CollectReport, UnknownArchitectureAndRowsWithoutAValueAreNoValue) {
    // Only the listed rows and the unknown architecture turn into NoValue; the computer name is
    // still read.
    const TReport report =
        Collected(Windows10Source(), std::nullopt, false, {TFactRow::TotalPhysicalMemory, TFactRow::BootMode});
    EXPECT_EQ(Row(report, TFactRow::SystemType).state, TRowState::NoValue);
    EXPECT_EQ(Row(report, TFactRow::TotalPhysicalMemory).state, TRowState::NoValue);
    EXPECT_EQ(Row(report, TFactRow::BootMode).state, TRowState::NoValue);
    EXPECT_EQ(Row(report, TFactRow::ComputerName).text, u"DESKTOP-1");
}

const TReportRow& Extra(const TReport& report, TExtraFact fact) {
    return report.extras[static_cast<std::size_t>(fact)];
}

std::vector<std::u16string> ErrorCaptions(const TReport& report) {
    std::vector<std::u16string> captions;
    for (const TFactError& error : report.factErrors) {
        captions.emplace_back(error.caption);
    }
    return captions;
}

TEST(CollectReport, ABadValueCostsOnlyItsOwnFact) {
    TTableSource source = Windows10Source();
    // A failing InstallDate makes the status kExitBadValue but sets no overall error. It gives one
    // fact error whose message names the value.
    source.failAt = u"InstallDate";
    const TReport report = Collected(source, u"AMD64", false, {TFactRow::TotalPhysicalMemory});
    EXPECT_EQ(report.status, kExitBadValue);
    EXPECT_FALSE(report.error);
    ASSERT_EQ(report.factErrors.size(), 1u);
    EXPECT_EQ(report.factErrors[0].caption, u"Installation Date");
    EXPECT_EQ(report.factErrors[0].message, "Invalid data type for 'InstallDate'");
    EXPECT_EQ(Row(report, TFactRow::InstallationDate).state, TRowState::Unread);
    // Read after InstallDate all the same: the product id, the key and the computer name.
    EXPECT_EQ(Row(report, TFactRow::ProductId).text, u"00330");
    EXPECT_EQ(Row(report, TFactRow::ProductKey).text, DecodeWindows8ProductKey(ProductIdBytes(true)));
    EXPECT_EQ(Row(report, TFactRow::ComputerName).text, u"DESKTOP-1");
    EXPECT_EQ(Row(report, TFactRow::TotalPhysicalMemory).state, TRowState::NoValue);
    const std::string text = ReportText(report);
    // An Unread row is left out of the text entirely; the rows read after it still print.
    EXPECT_EQ(text.find("Installation Date"), std::string::npos) << text;
    EXPECT_NE(text.find("Product Id: 00330"), std::string::npos) << text;
}

TEST(CollectReport, AsWindowABadValueStopsTheRowsAndTheRestIsStillRead) {
    TTableSource source = Windows10Source();
    source.failAt = u"InstallDate";
    // A build number is stored so that the FullBuild extra has a value, which shows the extras are
    // still read after the failure.
    source.strings[u"CurrentBuildNumber"] = u"19045";
    // As the window, the first failure stops the remaining rows: the rows before InstallDate are
    // Read and the rows after it are Unread.
    const TReport report = Collected(source, u"AMD64", true, {TFactRow::TotalPhysicalMemory});
    EXPECT_EQ(report.status, kExitBadValue);
    EXPECT_EQ(ErrorCaptions(report), std::vector<std::u16string>{u"Installation Date"});
    // Read before InstallDate: the name, type, build, version and processor rows.
    for (const TFactRow row : {TFactRow::OperatingSystem, TFactRow::SystemType, TFactRow::Build,
                               TFactRow::VersionNumber, TFactRow::ProcessorType}) {
        EXPECT_EQ(Row(report, row).state, TRowState::Read) << Utf8FromUtf16(FactRowCaption(row));
    }
    for (const TFactRow row :
         {TFactRow::InstallationDate, TFactRow::ProductKey, TFactRow::TotalPhysicalMemory, TFactRow::ComputerName}) {
        EXPECT_EQ(Row(report, row).state, TRowState::Unread) << Utf8FromUtf16(FactRowCaption(row));
    }
    // What the window does not show is read after its rows, whatever stopped them.
    EXPECT_EQ(report.architecture, u"AMD64");
    // In window mode the SystemType row holds kSystemTypeText, while the architecture read is kept
    // apart in report.architecture.
    EXPECT_EQ(Row(report, TFactRow::SystemType).text, kSystemTypeText);
    EXPECT_EQ(Extra(report, TExtraFact::FullBuild).text, u"19045");
}

TEST(CollectReport, ABadArchitectureCostsTheArchitectureAndTheSystemType) {
    TTableSource source = Windows10Source();
    source.badArchitecture = true;
    // Two failures are arranged. Their captions come out as "Reg. Owner" then "Architecture", so
    // the owner is read before the architecture, and neither stops the computer name.
    source.failAt = u"RegisteredOwner";
    const TReport report = Collected(source, u"AMD64");
    EXPECT_EQ(report.status, kExitBadValue);
    EXPECT_EQ(ErrorCaptions(report), (std::vector<std::u16string>{u"Reg. Owner", u"Architecture"}));
    EXPECT_EQ(report.factErrors[1].message, "Invalid data type for 'PROCESSOR_ARCHITECTURE'");
    EXPECT_FALSE(report.architecture);
    EXPECT_EQ(Row(report, TFactRow::SystemType).state, TRowState::Unread);
    EXPECT_EQ(Row(report, TFactRow::ComputerName).text, u"DESKTOP-1");
}

TEST(CollectReport, ABadValueNamesTheFileThatHoldsItApartFromItsMessage) {
    // Its thrown exception carries the file path as a separate argument. That path lands in the
    // error's where field, and FactErrorLine joins it as "where: message".
    class TFileSource final : public TFactSource {
      public:
        std::u16string ReadRegString(TRegistryRoot, std::u16string_view, std::u16string_view name) override {
            if (name == u"ProductName") {
                throw ERegistryException(u"Invalid data type for '" + std::u16string(name) + u"'", "/mnt/SOFTWARE");
            }
            return u"x";
        }
        std::int32_t ReadRegInteger(TRegistryRoot, std::u16string_view, std::u16string_view) override { return 0; }
        std::vector<std::uint8_t> ReadDigitalProductId() override { return {}; }
        TMemoryProbe GetTotalPhysicalMemory() override { return {}; }
        int GetCleanBootMode() override { return 0; }
        std::u16string GetPcName() override { return {}; }
        std::vector<std::string> Warnings() const override { return {"/mnt/SOFTWARE: not cleanly written"}; }
    } source;
    const TReport report = CollectReport(source, EnglishDateLocale(), TRowTexts::Installation);
    ASSERT_EQ(ErrorCaptions(report), std::vector<std::u16string>{u"Operating System"});
    EXPECT_EQ(report.factErrors[0].message, "Invalid data type for 'ProductName'");
    EXPECT_EQ(report.factErrors[0].where, "/mnt/SOFTWARE");
    EXPECT_EQ(FactErrorLine(report.factErrors[0]), "/mnt/SOFTWARE: Invalid data type for 'ProductName'");
    // The source's own warnings first, then what the reading found (this source stores no key).
    ASSERT_EQ(report.warnings.size(), 2u);
    EXPECT_EQ(report.warnings[0], "/mnt/SOFTWARE: not cleanly written");
    // The empty DigitalProductId from ReadDigitalProductId yields the key warning, and it comes
    // after the source's own warning.
    EXPECT_EQ(report.warnings[1], "no product key is stored: no DigitalProductId is stored");
}

// A value that is not stored is no value in the report, and exactly the window's text as the window.
TEST(CollectReport, WhatIsNotStoredIsNoValueButTheWindowsTextAsTheWindow) {
    // Fills from index 52 up to, but not including, the smaller of size and 66. At size 60 only
    // indices 52 to 59 are filled, which is too short to hold a key.
    const auto withKeyBytes = [](std::size_t size, std::uint8_t fill) {
        std::vector<std::uint8_t> bytes(size, 0);
        for (std::size_t i = 52; i < std::min<std::size_t>(size, 66); ++i) {
            bytes[i] = fill;
        }
        return bytes;
    };
    struct Case {
        const char* name;
        std::u16string_view absentString;  // removed from the strings
        bool noInstallDate;
        std::optional<std::vector<std::uint8_t>> productId;
        TFactRow row;
        std::u16string_view windowText;
        const char* warning;
    };
    const Case cases[] = {
        {"no product name", u"ProductName", false, {}, TFactRow::OperatingSystem, u" ", nullptr},
        {"no product id", u"ProductId", false, {}, TFactRow::ProductId, u"", nullptr},
        {"no install date",
         u"",
         true,
         {},
         TFactRow::InstallationDate,
         u"Thursday, January 1, 1970, at 12:00 AM",
         nullptr},
        {"no key value", u"", false, std::vector<std::uint8_t>{}, TFactRow::ProductKey, u"",
         "no product key is stored: no DigitalProductId is stored"},
        {"key bytes all zero", u"", false, withKeyBytes(164, 0), TFactRow::ProductKey, u"BBBBB-BBBBB-BBBBB-BBBBB-BBBBB",
         "no product key is stored: the key bytes of DigitalProductId are all zero"},
        {"too short for a key", u"", false, withKeyBytes(60, 7), TFactRow::ProductKey, u"",
         "no product key is stored: DigitalProductId is too short to hold a key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTableSource source = Windows10Source();
        // Cases that name no string to remove leave the table as it is.
        source.strings.erase(std::u16string(c.absentString));
        if (c.noInstallDate) {
            // Clearing the integers removes InstallDate, so its read answers 0 and its size is
            // nullopt.
            source.integers.clear();
        }
        if (c.productId) {
            source.productId = *c.productId;
        }
        const TReport report = Collected(source, u"AMD64");
        EXPECT_EQ(Row(report, c.row).state, TRowState::NoValue);
        // A value that is not stored is no failure: the status stays kExitOk, and only the key
        // cases add a warning.
        EXPECT_EQ(report.status, kExitOk);
        EXPECT_EQ(report.warnings, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});

        const TReport window = Collected(source, u"AMD64", true);
        EXPECT_EQ(Row(window, c.row).state, TRowState::Read);
        EXPECT_EQ(Row(window, c.row).text, c.windowText);
        // The window collection never adds warnings, even for a missing key.
        EXPECT_TRUE(window.warnings.empty());
    }
}

// What Windows releases store, and what the report makes of it.
TEST(CollectReport, TheModernIdentityOfEachRelease) {
    struct Case {
        const char* name;
        std::map<std::u16string, std::u16string> strings;
        std::map<std::u16string, std::int32_t> integers;
        std::u16string_view operatingSystem;
        std::u16string_view internalVersion;
        std::optional<std::u16string_view> displayVersion, fullBuild, editionId, installationType;
    };
    // The cases show several rules. DisplayVersion is preferred to ReleaseId (23H2 over 2009), and
    // ReleaseId is used when no DisplayVersion is stored (Server 2016 gives 1607). VersionNumber
    // is major.minor from the integers when both are stored, and otherwise it is CurrentVersion.
    // The full build is build.UBR, or the bare build when no UBR is stored.
    const Case cases[] = {
        {"Windows 11 23H2",
         {{u"ProductName", u"Windows 10 Pro"},
          {u"CurrentVersion", u"6.3"},
          {u"CurrentBuildNumber", u"22631"},
          {u"DisplayVersion", u"23H2"},
          {u"ReleaseId", u"2009"},
          {u"EditionID", u"Professional"},
          {u"InstallationType", u"Client"}},
         {{u"CurrentMajorVersionNumber", 10}, {u"CurrentMinorVersionNumber", 0}, {u"UBR", 2861}},
         u"Windows 11 Pro ",
         u"10.0",
         u"23H2",
         u"22631.2861",
         u"Professional",
         u"Client"},
        {"Windows 11 LTSC 2024",
         {{u"ProductName", u"Windows 10 Enterprise LTSC 2024"},
          {u"CurrentVersion", u"6.3"},
          {u"CurrentBuildNumber", u"26100"},
          {u"DisplayVersion", u"24H2"},
          {u"EditionID", u"EnterpriseS"},
          {u"InstallationType", u"Client"}},
         {{u"CurrentMajorVersionNumber", 10}, {u"CurrentMinorVersionNumber", 0}, {u"UBR", 1742}},
         u"Windows 11 Enterprise LTSC 2024 ",
         u"10.0",
         u"24H2",
         u"26100.1742",
         u"EnterpriseS",
         u"Client"},
        {"Windows 10 LTSC 2021",
         {{u"ProductName", u"Windows 10 Enterprise LTSC 2021"},
          {u"CurrentVersion", u"6.3"},
          {u"CurrentBuildNumber", u"19044"},
          {u"DisplayVersion", u"21H2"},
          {u"ReleaseId", u"2009"},
          {u"EditionID", u"EnterpriseS"},
          {u"InstallationType", u"Client"}},
         {{u"CurrentMajorVersionNumber", 10}, {u"CurrentMinorVersionNumber", 0}, {u"UBR", 5131}},
         u"Windows 10 Enterprise LTSC 2021 ",
         u"10.0",
         u"21H2",
         u"19044.5131",
         u"EnterpriseS",
         u"Client"},
        {"Windows Server 2016 core",
         {{u"ProductName", u"Windows Server 2016 Datacenter"},
          {u"CurrentVersion", u"6.3"},
          {u"CurrentBuildNumber", u"14393"},
          {u"ReleaseId", u"1607"},
          {u"EditionID", u"ServerDatacenter"},
          {u"InstallationType", u"Server Core"}},
         {{u"CurrentMajorVersionNumber", 10}, {u"CurrentMinorVersionNumber", 0}, {u"UBR", 7428}},
         u"Windows Server 2016 Datacenter ",
         u"10.0",
         u"1607",
         u"14393.7428",
         u"ServerDatacenter",
         u"Server Core"},
        {"Windows Server 2022",
         {{u"ProductName", u"Windows Server 2022 Standard"},
          {u"CurrentVersion", u"6.3"},
          {u"CurrentBuildNumber", u"20348"},
          {u"DisplayVersion", u"21H2"},
          {u"ReleaseId", u"2009"},
          {u"EditionID", u"ServerStandard"},
          {u"InstallationType", u"Server"}},
         {{u"CurrentMajorVersionNumber", 10}, {u"CurrentMinorVersionNumber", 0}, {u"UBR", 2849}},
         u"Windows Server 2022 Standard ",
         u"10.0",
         u"21H2",
         u"20348.2849",
         u"ServerStandard",
         u"Server"},
        {"Windows Server 2025",
         {{u"ProductName", u"Windows Server 2025 Datacenter"},
          {u"CurrentVersion", u"6.3"},
          {u"CurrentBuildNumber", u"26100"},
          {u"DisplayVersion", u"24H2"},
          {u"EditionID", u"ServerDatacenter"},
          {u"InstallationType", u"Server"}},
         {{u"CurrentMajorVersionNumber", 10}, {u"CurrentMinorVersionNumber", 0}, {u"UBR", 2314}},
         u"Windows Server 2025 Datacenter ",
         u"10.0",
         u"24H2",
         u"26100.2314",
         u"ServerDatacenter",
         u"Server"},
        {"Windows XP",
         {{u"ProductName", u"Microsoft Windows XP"},
          {u"CSDVersion", u"Service Pack 3"},
          {u"CurrentVersion", u"5.1"},
          {u"CurrentBuildNumber", u"2600"}},
         {},
         u"Microsoft Windows XP Service Pack 3",
         u"5.1",
         std::nullopt,
         u"2600",
         std::nullopt,
         std::nullopt},
        {"a build number that is no number",
         {{u"ProductName", u"Windows 10 Pro"}, {u"CurrentVersion", u"6.3"}, {u"CurrentBuildNumber", u"22 631"}},
         {{u"CurrentMajorVersionNumber", 10}},
         u"Windows 10 Pro ",
         u"6.3",
         std::nullopt,
         u"22 631",
         std::nullopt,
         std::nullopt},
    };
    const auto expectExtra = [](const TReport& report, TExtraFact fact, std::optional<std::u16string_view> expected) {
        const TReportRow& extra = Extra(report, fact);
        // An absent extra must be NoValue with empty text, never Unread.
        EXPECT_EQ(extra.state, expected ? TRowState::Read : TRowState::NoValue)
            << Utf8FromUtf16(ExtraFactName(fact).caption);
        EXPECT_EQ(extra.text, expected.value_or(u"")) << Utf8FromUtf16(ExtraFactName(fact).caption);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTableSource source = Windows10Source();
        // The strings are replaced wholesale, but the integers are merged, so InstallDate from
        // Windows10Source stays.
        source.strings = c.strings;
        source.integers.insert(c.integers.begin(), c.integers.end());
        const TReport report = Collected(source, u"AMD64");
        EXPECT_EQ(report.status, kExitOk);
        EXPECT_EQ(Row(report, TFactRow::OperatingSystem).text, c.operatingSystem);
        EXPECT_EQ(Row(report, TFactRow::VersionNumber).text, c.internalVersion);
        expectExtra(report, TExtraFact::DisplayVersion, c.displayVersion);
        expectExtra(report, TExtraFact::FullBuild, c.fullBuild);
        expectExtra(report, TExtraFact::EditionId, c.editionId);
        expectExtra(report, TExtraFact::InstallationType, c.installationType);

        // The window's rows keep what is stored.
        const TReport window = Collected(source, u"AMD64", true);
        // The window renames nothing: it shows the stored ProductName, a space, then CSDVersion,
        // even on a build that the report calls Windows 11.
        EXPECT_EQ(Row(window, TFactRow::OperatingSystem).text,
                  c.strings.at(u"ProductName") + u" " + (c.strings.contains(u"CSDVersion") ? u"Service Pack 3" : u""));
        EXPECT_EQ(Row(window, TFactRow::VersionNumber).text, c.strings.at(u"CurrentVersion"));
    }
}

TEST(ModernProductName, OnlyTheWordsWindows10OnABuildOfWindows11) {
    struct Case {
        std::u16string_view name, build, expected;
    };
    // The words "Windows 10" must begin the name and end at a space or at the end of the name. The
    // build must be plain digits of at least 22000; a sign, an empty build or an overflowing build
    // leaves the name as stored.
    const Case cases[] = {
        {u"Windows 10 Home", u"22000", u"Windows 11 Home"},
        {u"Windows 10", u"22621", u"Windows 11"},
        {u"Windows 10 Pro", u"21999", u"Windows 10 Pro"},
        {u"Windows 100 Pro", u"22631", u"Windows 100 Pro"},
        {u"Microsoft Windows 10 Pro", u"22631", u"Microsoft Windows 10 Pro"},
        {u"Windows 10 Pro", u"+22631", u"Windows 10 Pro"},
        {u"Windows 10 Pro", u"", u"Windows 10 Pro"},
        {u"Windows 10 Pro", u"99999999999999999999", u"Windows 10 Pro"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModernProductName(c.name, c.build), c.expected) << Utf8FromUtf16(c.name) << Utf8FromUtf16(c.build);
    }
}

// A bad build number is the full build's error: the name is read, as stored.
TEST(CollectReport, ABadBuildNumberCostsTheFullBuildOnly) {
    TTableSource source = Windows10Source();
    source.strings[u"CurrentBuildNumber"] = u"22631";
    // The build-number read raises. The name stays "Windows 10 Pro ", and only the Full Build
    // extra is Unread with an error.
    source.failAt = u"CurrentBuildNumber";
    const TReport report = Collected(source, u"AMD64");
    EXPECT_EQ(ErrorCaptions(report), std::vector<std::u16string>{u"Full Build"});
    EXPECT_EQ(Row(report, TFactRow::OperatingSystem).text, u"Windows 10 Pro ");
    EXPECT_EQ(Extra(report, TExtraFact::FullBuild).state, TRowState::Unread);
}

// The named fields do not follow the reader's locale; the rows, for people, do.
TEST(CollectReport, NamedFieldsAreTheSameUnderAnyLocale) {
    TDateLocale german = EnglishDateLocale();
    // Only the weekday names, the ninth month's name and the time separator change, which is
    // already enough to alter the row's date text.
    german.weekdayNames = {u"Sonntag", u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag"};
    german.monthNames[8] = u"September";
    german.timeSeparator = u'.';
    TTableSource source = Windows10Source();
    const TReport english = CollectReport(source, EnglishDateLocale(), TRowTexts::Installation);
    const TReport inGerman = CollectReport(source, german, TRowTexts::Installation);
    EXPECT_NE(Row(english, TFactRow::InstallationDate).text, Row(inGerman, TFactRow::InstallationDate).text);
    const std::vector<TNamedField> fields = NamedFields(english);
    const std::vector<TNamedField> germanFields = NamedFields(inGerman);
    ASSERT_EQ(fields.size(), germanFields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].name, germanFields[i].name);
        EXPECT_EQ(fields[i].value, germanFields[i].value) << fields[i].name;
    }
    const auto field = [&fields](std::string_view name) {
        return std::find_if(fields.begin(), fields.end(), [&](const TNamedField& f) { return f.name == name; })->value;
    };
    // This is ISO 8601 in UTC, from the 1600000000 seconds of Windows10Source.
    EXPECT_EQ(field("installDate"), "2020-09-13T12:26:40Z");
    EXPECT_EQ(field("installDateUnix"), "1600000000");
    EXPECT_EQ(field("totalPhysicalMemoryBytes"), "8000000000");
    EXPECT_EQ(field("bootMode"), "normal");
    EXPECT_EQ(field("operatingSystem"), "Windows 10 Pro");
}

// Both tools end with the worst status met: a fact asked for and not read outranks a bad value.
TEST(AddFirmwareKey, AKeyNotReadIsAFailureThatOutranksABadValueAndKeepsItsMessage) {
    struct Case {
        const char* name;
        int status;
        std::optional<std::string> error;
        std::optional<std::string> key;  // nothing: the read raises "no table"
        int expectedStatus;
        std::optional<std::string> expectedError;
    };
    // Statuses rank Ok below BadValue below Failure. A failed read prefixes its message with
    // "table: " and appends it after any earlier error, joined by "; ".
    const Case cases[] = {
        {"read", kExitOk, std::nullopt, "KEY", kExitOk, std::nullopt},
        {"not read", kExitOk, std::nullopt, std::nullopt, kExitFailure, "table: no table"},
        {"read after a bad value", kExitBadValue, std::nullopt, "KEY", kExitBadValue, std::nullopt},
        {"not read after a bad value", kExitBadValue, std::nullopt, std::nullopt, kExitFailure, "table: no table"},
        {"not read after a failure", kExitFailure, "cannot", std::nullopt, kExitFailure, "cannot; table: no table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TReport report;
        report.status = c.status;
        report.error = c.error;
        AddFirmwareKey(
            report,
            [&c] {
                if (!c.key) {
                    // When no key is given the reader raises, and the report keeps no key.
                    throw EFirmwareKeyError("no table");
                }
                return *c.key;
            },
            "table: ");
        EXPECT_TRUE(report.firmwareAsked);
        EXPECT_EQ(report.firmwareKey, c.key);
        EXPECT_EQ(report.status, c.expectedStatus);
        EXPECT_EQ(report.error, c.expectedError);
    }
}

// Most PCs keep no key in their firmware: that is a warning beside whatever the report already holds, never a
// failure, and no key is made up for it.
TEST(AddFirmwareKey, FirmwareThatHoldsNoKeyIsAWarningAndKeepsTheStatus) {
    struct Case {
        const char* name;
        int status;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"after the facts were read", kExitOk, std::nullopt},
        {"after a bad value", kExitBadValue, "bad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TReport report;
        report.status = c.status;
        report.error = c.error;
        report.warnings = {"/mnt/SOFTWARE: not cleanly written"};
        AddFirmwareKey(
            report, []() -> std::string { throw EFirmwareHoldsNoKey(); }, "table: ");
        EXPECT_TRUE(report.firmwareAsked);
        EXPECT_EQ(report.firmwareKey, std::nullopt);
        EXPECT_EQ(report.status, c.status);
        EXPECT_EQ(report.error, c.error);
        EXPECT_EQ(report.warnings,
                  (std::vector<std::string>{"/mnt/SOFTWARE: not cleanly written",
                                            "the firmware holds no product key (no ACPI MSDM table)"}));
    }
}

}  // namespace
