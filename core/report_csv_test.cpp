#include "report_csv.h"

#include <csv.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "report_fixture.h"
#include "report_text.h"
#include "utf8_text.h"

namespace {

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
    ASSERT_EQ(header.size(), 5 + kFactRowCount + kExtraFactCount + 2);
    EXPECT_EQ(header[0], "source");
    EXPECT_EQ(header[4], "fact errors");
    EXPECT_EQ(header[5], "Operating System");
    EXPECT_EQ(header[19], "PC Name");
    EXPECT_EQ(header[20], "Display Version");
    EXPECT_EQ(header[23], "Installation Type");
    EXPECT_EQ(header[24], "Architecture");
    EXPECT_EQ(header[25], "Product key (firmware)");

    const auto& hostile = records[1];
    ASSERT_EQ(hostile.size(), header.size());
    // Every byte of the path: a backslash doubled, a byte that is not UTF-8 as \xHH.
    EXPECT_EQ(hostile[0], "/mnt/disk \"1\"\n\\\\x41\\xff");
    EXPECT_EQ(hostile[1], "2");
    EXPECT_EQ(hostile[2], std::nullopt);
    EXPECT_EQ(hostile[3], "SOFTWARE: not cleanly written\nSYSTEM: \"also\"");
    EXPECT_EQ(hostile[4],
              "PC Name: /mnt/SOFT\"WARE: Invalid data type for 'X'\n\x1b[2J\n"
              "Edition ID: Failed to get data for 'EditionID'");
    EXPECT_EQ(hostile[5], "Windows\x1b[2J\nProduct key (firmware): FAKEK-FAKEK, \"quoted\"\xe2\x80\xa8");
    EXPECT_EQ(hostile[6], std::nullopt);
    EXPECT_EQ(hostile[7], "");
    EXPECT_EQ(hostile[19], std::nullopt);
    EXPECT_EQ(hostile[20], "23H2\x1b]0;title\x07");
    EXPECT_EQ(hostile[21], std::nullopt);
    EXPECT_EQ(hostile[24], "ARM64");
    EXPECT_EQ(hostile[25], std::nullopt);

    EXPECT_EQ(hostile[10], "Win\\x1b \\\\ \\u2028");
    EXPECT_EQ(hostile[11], Utf8FromUtf16(u"\u202egnp.exe\u200b\u2066\ufeff\u0085\u009b"));

    const auto& empty = records[2];
    ASSERT_EQ(empty.size(), header.size());
    EXPECT_EQ(empty[0], std::nullopt);
    EXPECT_EQ(empty[1], "0");
    EXPECT_EQ(empty[3], "");
    EXPECT_EQ(empty[4], "");
}

}  // namespace

namespace {

// A spreadsheet takes a cell that starts with =, +, -, @ (or TAB or CR, which some drop first) for a formula: such a
// cell starts with an apostrophe, which shows the text as text. Anywhere else these characters stay as they are.
TEST(ReportCsv, ACellThatAFormulaWouldStartBeginsWithAnApostrophe) {
    const TReport report = HostileReport();
    const auto records = ParseCsv(ReportCsvHeader() + ReportCsvRow(report));
    ASSERT_EQ(records.size(), 2u);
    const auto& row = records[1];
    const std::size_t firstFact = 5;
    struct Case {
        std::size_t fact;
        std::string cell;
    };
    const Case cases[] = {
        {4, "1=1, -2"},    {7, "'=HYPERLINK(\"http://example.invalid\",\"open\")"},
        {8, "'+1"},        {9, "'-1"},
        {10, "'@SUM(A1)"}, {11, "'\t=1"},
        {12, "'\r=1"},     {13, "value N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fact);
        EXPECT_EQ(row[firstFact + c.fact], c.cell);
        EXPECT_EQ(records[0][firstFact + c.fact], Utf8FromUtf16(FactRowCaption(static_cast<TFactRow>(c.fact))));
    }
    TReport failed = FailedReport("-dash", "-dash: no such file or folder");
    const auto failedRecord = ParseCsv(ReportCsvRow(failed))[0];
    EXPECT_EQ(failedRecord[0], "'-dash");
    EXPECT_EQ(failedRecord[2], "'-dash: no such file or folder");
}

// On a terminal each cell is written with the text's escapes: no control character reaches it raw, and the CSV
// still parses, a cell to a column.
TEST(ReportCsv, OnATerminalTheCellsHoldTheTextsEscapes) {
    const TReport report = HostileReport();
    const std::string text = ReportCsvHeader() + ReportCsvRow(report, TCsvCells::TerminalSafe);
    const std::u16string units = Utf16FromUtf8(text);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const bool recordEnd = units.compare(i, 2, u"\r\n") == 0 || (i > 0 && units.compare(i - 1, 2, u"\r\n") == 0);
        EXPECT_TRUE(recordEnd || !IsEscapedCharacter(units[i])) << "raw U+" << std::hex << int{units[i]} << " at " << i;
    }
    const auto records = ParseCsv(text);
    ASSERT_EQ(records.size(), 2u);
    const auto& row = records[1];
    ASSERT_EQ(row.size(), records[0].size());
    EXPECT_EQ(row[0], "/mnt/disk \"1\"\\x0a\\\\x41\\xff");
    EXPECT_EQ(row[1], "2");
    EXPECT_EQ(row[2], std::nullopt);
    EXPECT_EQ(row[4], TerminalSafe("PC Name: /mnt/SOFT\"WARE: Invalid data type for 'X'\n\x1b[2J\n"
                                   "Edition ID: Failed to get data for 'EditionID'"));
    EXPECT_EQ(row[5], "Windows\\x1b[2J\\x0aProduct key (firmware): FAKEK-FAKEK, \"quoted\"\\u2028");
    EXPECT_EQ(row[10], "Win\\\\x1b \\\\\\\\ \\\\u2028");
    EXPECT_EQ(row[11], "\\u202egnp.exe\\u200b\\u2066\\ufeff\\u0085\\u009b");
    EXPECT_EQ(row[12], "'=HYPERLINK(\"http://example.invalid\",\"open\")");
    EXPECT_EQ(row[16], "'\\x09=1");
    EXPECT_EQ(row[17], "'\\x0d=1");
    EXPECT_EQ(row[20], "23H2\\x1b]0;title\\x07");
    EXPECT_EQ(row[21], std::nullopt);
}

}  // namespace
