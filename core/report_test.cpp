#include "report.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "product_key.h"
#include "registry_error.h"
#include "registry_value.h"
#include "report_text.h"
#include "utf8_text.h"

namespace {

// Answers CurrentVersion's strings and InstallDate from tables, raises for the value named in `failAt`.
class TTableSource final : public TFactSource {
  public:
    std::map<std::u16string, std::u16string> strings;
    std::vector<std::uint8_t> productId;
    std::u16string failAt;
    std::optional<std::u16string> architecture;
    bool badArchitecture = false;
    std::vector<TFactRow> noValueRows;

    std::u16string ReadRegString(TRegistryRoot, std::u16string_view, std::u16string_view valueName) override {
        FailIfAsked(valueName);
        const auto found = strings.find(std::u16string(valueName));
        return found == strings.end() ? std::u16string{} : found->second;
    }
    std::int32_t ReadRegInteger(TRegistryRoot, std::u16string_view, std::u16string_view valueName) override {
        FailIfAsked(valueName);
        return 1600000000;
    }
    std::vector<std::uint8_t> ReadDigitalProductId() override {
        FailIfAsked(u"DigitalProductId");
        return productId;
    }
    TMemoryProbe GetTotalPhysicalMemory() override { return {true, 8'000'000'000}; }
    int GetCleanBootMode() override { return 0; }
    std::u16string GetPcName() override { return u"DESKTOP-1"; }
    std::optional<std::u16string> ProcessorArchitecture() override {
        if (badArchitecture) {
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
    std::vector<std::uint8_t> bytes(164, 0);
    for (std::size_t i = 0; i < 15; ++i) {
        bytes[52 + i] = static_cast<std::uint8_t>(i + 1);
    }
    bytes[66] = windows8Layout ? 0x08 : 0x01;
    return bytes;
}

TTableSource Windows10Source() {
    TTableSource source;
    source.strings = {{u"ProductName", u"Windows 10 Pro"}, {u"CurrentVersion", u"6.3"}, {u"ProductId", u"00330"}};
    source.productId = ProductIdBytes(true);
    return source;
}

const TReportRow& Row(const TReport& report, TFactRow row) {
    return report.rows[static_cast<std::size_t>(row)];
}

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
    EXPECT_EQ(Row(report, TFactRow::ProductKey).text, DecodeWindows8ProductKey(ProductIdBytes(true)));
    EXPECT_NE(Row(report, TFactRow::ProductKey).text, DecodeProductKey(ProductIdBytes(true)));
    EXPECT_EQ(report.status, kExitOk);
    EXPECT_FALSE(report.error);

    TTableSource olderLayout = Windows10Source();
    olderLayout.productId = ProductIdBytes(false);
    EXPECT_EQ(Row(Collected(olderLayout, u"x86"), TFactRow::ProductKey).text, DecodeProductKey(ProductIdBytes(false)));
}

TEST(CollectReport, AsWindowHoldsExactlyTheWindowsTexts) {
    TTableSource source = Windows10Source();
    TFactSheet window;
    CollectFacts(source, window, EnglishDateLocale());

    const TReport report = Collected(Windows10Source(), u"AMD64", true);
    for (std::size_t i = 0; i < kFactRowCount; ++i) {
        const TFactRow row = static_cast<TFactRow>(i);
        EXPECT_EQ(Row(report, row).state, TRowState::Read) << i;
        EXPECT_EQ(Row(report, row).text, window.Get(row)) << Utf8FromUtf16(FactRowCaption(row));
    }
}

TEST(CollectReport, UnknownArchitectureAndRowsWithoutAValueAreNoValue) {
    const TReport report =
        Collected(Windows10Source(), std::nullopt, false, {TFactRow::TotalPhysicalMemory, TFactRow::BootMode});
    EXPECT_EQ(Row(report, TFactRow::SystemType).state, TRowState::NoValue);
    EXPECT_EQ(Row(report, TFactRow::TotalPhysicalMemory).state, TRowState::NoValue);
    EXPECT_EQ(Row(report, TFactRow::BootMode).state, TRowState::NoValue);
    EXPECT_EQ(Row(report, TFactRow::ComputerName).text, u"DESKTOP-1");
}

TEST(CollectReport, ABadValueStopsTheReadingAndLeavesTheLaterRowsUnread) {
    TTableSource source = Windows10Source();
    source.failAt = u"InstallDate";
    const TReport report = Collected(source, u"AMD64", false, {TFactRow::TotalPhysicalMemory});
    EXPECT_EQ(report.status, kExitBadValue);
    EXPECT_EQ(report.error, "Invalid data type for 'InstallDate'");
    // Read before InstallDate: the name, type, build, version and processor rows.
    for (const TFactRow row : {TFactRow::OperatingSystem, TFactRow::SystemType, TFactRow::Build,
                               TFactRow::VersionNumber, TFactRow::ProcessorType}) {
        EXPECT_EQ(Row(report, row).state, TRowState::Read) << Utf8FromUtf16(FactRowCaption(row));
    }
    for (const TFactRow row :
         {TFactRow::InstallationDate, TFactRow::ProductKey, TFactRow::TotalPhysicalMemory, TFactRow::ComputerName}) {
        EXPECT_EQ(Row(report, row).state, TRowState::Unread) << Utf8FromUtf16(FactRowCaption(row));
    }
    // The architecture is read after the rows, whatever stopped them.
    EXPECT_EQ(report.architecture, u"AMD64");
    EXPECT_EQ(Row(report, TFactRow::SystemType).text, u"64-Bit (x64) Edition");
    const std::string text = ReportText(report);
    EXPECT_EQ(text.find("Installation Date"), std::string::npos) << text;
    EXPECT_EQ(text.find("Total Physical RAM"), std::string::npos) << text;
}

// The architecture's own bad value is the report's error only when the rows had none; the rows stay whole.
TEST(CollectReport, ABadArchitectureIsTheErrorOnlyWhenTheRowsHadNone) {
    TTableSource source = Windows10Source();
    source.badArchitecture = true;
    const TReport report = Collected(source, u"AMD64");
    EXPECT_EQ(report.status, kExitBadValue);
    EXPECT_EQ(report.error, "Invalid data type for 'PROCESSOR_ARCHITECTURE'");
    EXPECT_FALSE(report.architecture);
    EXPECT_EQ(Row(report, TFactRow::ComputerName).text, u"DESKTOP-1");
    EXPECT_EQ(Row(report, TFactRow::SystemType).state, TRowState::NoValue);

    source.failAt = u"InstallDate";
    const TReport both = Collected(source, u"AMD64");
    EXPECT_EQ(both.status, kExitBadValue);
    EXPECT_EQ(both.error, "Invalid data type for 'InstallDate'");
    EXPECT_EQ(Row(both, TFactRow::InstallationDate).state, TRowState::Unread);
}

TEST(CollectReport, ABadValueNamesTheFileThatHoldsItApartFromItsMessage) {
    class TFileSource final : public TFactSource {
      public:
        std::u16string ReadRegString(TRegistryRoot, std::u16string_view, std::u16string_view name) override {
            throw ERegistryException(u"Invalid data type for '" + std::u16string(name) + u"'", "/mnt/SOFTWARE");
        }
        std::int32_t ReadRegInteger(TRegistryRoot, std::u16string_view, std::u16string_view) override { return 0; }
        std::vector<std::uint8_t> ReadDigitalProductId() override { return {}; }
        TMemoryProbe GetTotalPhysicalMemory() override { return {}; }
        int GetCleanBootMode() override { return 0; }
        std::u16string GetPcName() override { return {}; }
        std::vector<std::string> Warnings() const override { return {"/mnt/SOFTWARE: not cleanly written"}; }
    } source;
    const TReport report = CollectReport(source, EnglishDateLocale(), TRowTexts::Installation);
    EXPECT_EQ(report.error, "Invalid data type for 'ProductName'");
    EXPECT_EQ(report.errorWhere, "/mnt/SOFTWARE");
    EXPECT_EQ(report.warnings, std::vector<std::string>{"/mnt/SOFTWARE: not cleanly written"});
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
    const Case cases[] = {
        {"read", kExitOk, std::nullopt, "KEY", kExitOk, std::nullopt},
        {"not read", kExitOk, std::nullopt, std::nullopt, kExitFailure, "table: no table"},
        {"read after a bad value", kExitBadValue, "bad", "KEY", kExitBadValue, "bad"},
        {"not read after a bad value", kExitBadValue, "bad", std::nullopt, kExitFailure, "bad; table: no table"},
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
