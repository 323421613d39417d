#include "report.h"

#include <csv.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "product_key.h"
#include "registry_value.h"
#include "utf8_text.h"

namespace {

using nlohmann::json;

// Answers CurrentVersion's strings and InstallDate from tables, raises for the value named in `failAt`.
class TTableSource final : public TFactSource {
  public:
    std::map<std::u16string, std::u16string> strings;
    std::vector<std::uint8_t> productId;
    std::u16string failAt;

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
    TReport report;
    report.architecture = std::move(architecture);
    CollectReport(source, EnglishDateLocale(), asWindow, noValueRows, report);
    return report;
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
    const std::string text = ReportText(report);
    EXPECT_EQ(text.find("Installation Date"), std::string::npos) << text;
    EXPECT_EQ(text.find("Total Physical RAM"), std::string::npos) << text;
}

// Both tools end with the worst status met: a fact asked for and not read outranks a bad value.
TEST(AddFirmwareKey, AKeyNotReadIsAFailureThatOutranksABadValueAndKeepsItsMessage) {
    struct Case {
        const char* name;
        int status;
        std::optional<std::string> error;
        TFirmwareKey firmware;
        int expectedStatus;
        std::optional<std::string> expectedError;
    };
    const Case cases[] = {
        {"read", kExitOk, std::nullopt, {"KEY", ""}, kExitOk, std::nullopt},
        {"not read", kExitOk, std::nullopt, {std::nullopt, "no table"}, kExitFailure, "table: no table"},
        {"read after a bad value", kExitBadValue, "bad", {"KEY", ""}, kExitBadValue, "bad"},
        {"not read after a bad value",
         kExitBadValue,
         "bad",
         {std::nullopt, "no table"},
         kExitFailure,
         "bad; table: no table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TReport report;
        report.status = c.status;
        report.error = c.error;
        AddFirmwareKey(report, c.firmware, "table: ");
        EXPECT_TRUE(report.firmwareAsked);
        EXPECT_EQ(report.firmwareKey, c.firmware.key);
        EXPECT_EQ(report.status, c.expectedStatus);
        EXPECT_EQ(report.error, c.expectedError);
    }
}

TEST(TerminalSafe, NoStoredCharacterCanEndALineOrStartAnEscapeSequence) {
    struct Case {
        std::u16string text;
        std::string expected;
    };
    const Case cases[] = {
        {u"plain C:\\WINDOWS", "plain C:\\WINDOWS"},
        {u"\x1b]0;title\a", "\\x1b]0;title\\x07"},
        {u"line\r\nProduct key (firmware): FAKE", "line\\x0d\\x0aProduct key (firmware): FAKE"},
        {u"tab\there", "tab\\x09here"},
        {std::u16string(u"nul\0end", 7), "nul\\x00end"},
        {u"del\x7f", "del\\x7f"},
        {u"c1\u0085\u009b31m", "c1\\x85\\x9b31m"},
        {u"sep\u2028par\u2029", "sep\\u2028par\\u2029"},
        {u"\u00e9\u65e5\U0001F600", "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80"},
        {std::u16string(u"lone ") + char16_t(0xd800) + u"x", "lone \xef\xbf\xbdx"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalSafe(c.text), c.expected) << c.expected;
    }
    EXPECT_EQ(TerminalSafe(std::string_view("/mnt/\xff\n\x1b[31m")), "/mnt/\xef\xbf\xbd\\x0a\\x1b[31m");
}

TReport HostileReport() {
    TReport report;
    report.source = "/mnt/disk \"1\"\n\xff";
    for (std::size_t i = 0; i < kFactRowCount; ++i) {
        report.rows[i] = {TRowState::Read, u"value " + std::u16string(1, u'A' + static_cast<char16_t>(i))};
    }
    report.rows[0].text = u"Windows\x1b[2J\nProduct key (firmware): FAKEK-FAKEK, \"quoted\"\u2028";
    report.rows[1] = {TRowState::NoValue, {}};
    report.rows[2] = {TRowState::Read, {}};
    report.rows[14] = {TRowState::Unread, {}};
    report.architecture = u"ARM64";
    report.firmwareAsked = true;
    report.warnings = {"SOFTWARE: not cleanly written", "SYSTEM: \"also\""};
    report.error = "Invalid data type for 'X'";
    report.status = kExitBadValue;
    return report;
}

TEST(ReportText, OneLinePerRowReadWithTheExtrasAfterThem) {
    TReport report = HostileReport();
    report.firmwareKey = "ABCDE-FGHIJ-KLMNO-PQRST-UVWXY";
    const std::string text = ReportText(report);
    EXPECT_EQ(
        text.rfind("Operating System: Windows\\x1b[2J\\x0aProduct key (firmware): FAKEK-FAKEK, \"quoted\"\\u2028\n"
                   "System Type:\nTotal Physical RAM:\nProduct Id: value D\n",
                   0),
        0u)
        << text;
    EXPECT_EQ(text.find("PC Name"), std::string::npos) << text;
    EXPECT_NE(text.find("\nInternet Explorer: value N\nArchitecture: ARM64\n"
                        "Product key (firmware): ABCDE-FGHIJ-KLMNO-PQRST-UVWXY\n"),
              std::string::npos)
        << text;
    for (const char c : text) {
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << text;
    }
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
}

TEST(ReportJson, CarriesTheExactTextsWithNullForRowsWithoutAValue) {
    for (const TJsonLayout layout : {TJsonLayout::Indented, TJsonLayout::OneLine}) {
        const std::string text = ReportJson(HostileReport(), layout);
        ASSERT_EQ(text.back(), '\n');
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n') == 1, layout == TJsonLayout::OneLine) << text;
        const json report = json::parse(text);
        // The layout is nlohmann-json's own dump, byte for byte (its ordered kind keeps the fields' order).
        EXPECT_EQ(text, nlohmann::ordered_json::parse(text).dump(layout == TJsonLayout::Indented ? 2 : -1) + "\n");
        EXPECT_EQ(report["formatVersion"], kReportFormatVersion);
        EXPECT_EQ(report["source"], "/mnt/disk \"1\"\n\xef\xbf\xbd");
        EXPECT_EQ(report["status"], 2);
        ASSERT_EQ(report["facts"].size(), kFactRowCount);
        EXPECT_EQ(report["facts"][0]["caption"], "Operating System");
        EXPECT_EQ(report["facts"][0]["value"],
                  "Windows\x1b[2J\nProduct key (firmware): FAKEK-FAKEK, \"quoted\"\xe2\x80\xa8");
        EXPECT_TRUE(report["facts"][1]["value"].is_null());
        EXPECT_EQ(report["facts"][2]["value"], "");
        EXPECT_TRUE(report["facts"][14]["value"].is_null());
        EXPECT_EQ(report["architecture"], "ARM64");
        EXPECT_TRUE(report["firmwareProductKey"].is_null());
        EXPECT_EQ(report["warnings"], json({"SOFTWARE: not cleanly written", "SYSTEM: \"also\""}));
        EXPECT_EQ(report["error"], "Invalid data type for 'X'");
    }
}

TEST(ReportJson, LeavesOutTheFirmwareKeyWhenItWasNotAskedFor) {
    const json report = json::parse(ReportJson(TReport{}, TJsonLayout::OneLine));
    EXPECT_FALSE(report.contains("firmwareProductKey"));
    EXPECT_TRUE(report["source"].is_null());
    EXPECT_TRUE(report["architecture"].is_null());
    EXPECT_TRUE(report["error"].is_null());
    EXPECT_EQ(report["warnings"], json::array());
}

// Each record of a CSV text as libcsv reads it: a field is null when it was empty and unquoted.
struct TCsvParse {
    std::vector<std::vector<std::optional<std::string>>> records{1};
};

std::vector<std::vector<std::optional<std::string>>> ParseCsv(const std::string& text) {
    csv_parser parser;
    EXPECT_EQ(csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_EMPTY_IS_NULL), 0);
    TCsvParse parse;
    const auto onField = [](void* field, std::size_t size, void* data) {
        auto& records = static_cast<TCsvParse*>(data)->records;
        records.back().push_back(field ? std::optional<std::string>(std::string(static_cast<char*>(field), size))
                                       : std::nullopt);
    };
    const auto onRecord = [](int, void* data) { static_cast<TCsvParse*>(data)->records.emplace_back(); };
    EXPECT_EQ(csv_parse(&parser, text.data(), text.size(), onField, onRecord, &parse), text.size())
        << csv_strerror(csv_error(&parser));
    EXPECT_EQ(csv_fini(&parser, onField, onRecord, &parse), 0);
    csv_free(&parser);
    parse.records.pop_back();
    return parse.records;
}

TEST(ReportCsv, OneHeaderAndOneRecordPerReportWithQuotedTextsAndEmptyNulls) {
    const std::string text = ReportCsvHeader() + ReportCsvRow(HostileReport()) + ReportCsvRow(TReport{});
    const auto records = ParseCsv(text);
    ASSERT_EQ(records.size(), 3u) << text;
    const auto& header = records[0];
    ASSERT_EQ(header.size(), 4 + kFactRowCount + 2);
    EXPECT_EQ(header[0], "source");
    EXPECT_EQ(header[4], "Operating System");
    EXPECT_EQ(header[18], "PC Name");
    EXPECT_EQ(header[19], "Architecture");
    EXPECT_EQ(header[20], "Product key (firmware)");

    const auto& hostile = records[1];
    ASSERT_EQ(hostile.size(), header.size());
    EXPECT_EQ(hostile[0], "/mnt/disk \"1\"\n\xef\xbf\xbd");
    EXPECT_EQ(hostile[1], "2");
    EXPECT_EQ(hostile[2], "Invalid data type for 'X'");
    EXPECT_EQ(hostile[3], "SOFTWARE: not cleanly written\nSYSTEM: \"also\"");
    EXPECT_EQ(hostile[4], "Windows\x1b[2J\nProduct key (firmware): FAKEK-FAKEK, \"quoted\"\xe2\x80\xa8");
    EXPECT_EQ(hostile[5], std::nullopt);
    EXPECT_EQ(hostile[6], "");
    EXPECT_EQ(hostile[18], std::nullopt);
    EXPECT_EQ(hostile[19], "ARM64");
    EXPECT_EQ(hostile[20], std::nullopt);

    const auto& empty = records[2];
    ASSERT_EQ(empty.size(), header.size());
    EXPECT_EQ(empty[0], std::nullopt);
    EXPECT_EQ(empty[1], "0");
    EXPECT_EQ(empty[3], "");
}

}  // namespace
