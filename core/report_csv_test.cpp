/*
 * Checks the CSV writer by reading its output back with libcsv in strict mode, so a stray quote or
 * an unterminated field fails the parse instead of shifting columns. ParseCsv turns the text into
 * records of optional cells, which keeps a null (empty and unquoted) apart from an empty quoted
 * text. ColumnOf finds each cell by its header name, so the tests do not depend on column
 * positions. The fixture's reports carry quotes, line breaks, control characters and formula
 * starts through both cell modes, Exact and TerminalSafe.
 */
#include "report_csv.h"

#include <csv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report_fixture.h"
#include "report_text.h"
#include "utf8_text.h"

namespace {

// Each record of a CSV text as libcsv reads it: a field is null when it was empty and unquoted.
struct TCsvParse {
    // Starts with one open record because onField always appends to the last one; each record end
    // opens the next, which leaves one empty record after the final line.
    std::vector<std::vector<std::optional<std::string>>> records{1};
};

std::vector<std::vector<std::optional<std::string>>> ParseCsv(const std::string& text) {
    csv_parser parser;
    // CSV_EMPTY_IS_NULL makes libcsv pass a null pointer for an empty unquoted field, so that cell
    // comes back as nullopt while a quoted "" comes back as an empty string; the strict flags turn
    // malformed quoting into an error.
    EXPECT_EQ(csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_EMPTY_IS_NULL), 0);
    TCsvParse parse;
    const auto onField = [](void* field, std::size_t size, void* data) {
        auto& records = static_cast<TCsvParse*>(data)->records;
        records.back().push_back(field ? std::optional<std::string>(std::string(static_cast<char*>(field), size))
                                       : std::nullopt);
    };
    const auto onRecord = [](int, void* data) { static_cast<TCsvParse*>(data)->records.emplace_back(); };
    // csv_parse returns how many bytes it consumed; anything short of the whole text is a parse
    // error, reported with libcsv's own message.
    EXPECT_EQ(csv_parse(&parser, text.data(), text.size(), onField, onRecord, &parse), text.size())
        << csv_strerror(csv_error(&parser));
    // Finishing flushes a record that has no line end; with CSV_STRICT_FINI it also fails when a
    // quoted field is still open at the end.
    EXPECT_EQ(csv_fini(&parser, onField, onRecord, &parse), 0);
    csv_free(&parser);
    // Drops the empty record that was opened after the final CRLF.
    parse.records.pop_back();
    return parse.records;
}

// The index of the column a header names.
std::size_t ColumnOf(const std::vector<std::optional<std::string>>& header, const std::string& name) {
    // A header cell is an optional, so it equals a name only when it holds that text; a missing
    // name fails the test and shows the name.
    const auto found = std::find(header.begin(), header.end(), name);
    EXPECT_NE(found, header.end()) << name;
    return static_cast<std::size_t>(found - header.begin());
}

TEST(ReportCsv, OneHeaderAndOneRecordPerReportWithQuotedTextsAndEmptyNulls) {
    // A default TReport supplies the row of nulls and empty texts that the end of the test checks.
    const std::string text = ReportCsvHeader() + ReportCsvRow(HostileReport()) + ReportCsvRow(TReport{});
    const auto records = ParseCsv(text);
    ASSERT_EQ(records.size(), 3u) << text;
    const auto& header = records[0];
    const std::vector<std::string> first = {"computerName", "source", "status",      "error",       "warnings",
                                            "factErrors",   "tool",   "toolVersion", "collectedAt", "operatingSystem"};
    // The header is computerName, then the eight record columns, then the named fields from
    // operatingSystem onward, ending with browserVersion, the last field that NamedFields pushes.
    ASSERT_GT(header.size(), first.size());
    EXPECT_EQ(std::vector(header.begin(), header.begin() + first.size()),
              std::vector<std::optional<std::string>>(first.begin(), first.end()));
    EXPECT_EQ(header.back(), "browserVersion");
    const auto column = [&header](const std::string& name) { return ColumnOf(header, name); };

    const auto& hostile = records[1];
    // Each row has as many cells as the header, however many of its fields are null.
    ASSERT_EQ(hostile.size(), header.size());
    EXPECT_EQ(hostile[column("computerName")], std::nullopt);
    // Every byte of the path: a backslash doubled, a byte that is not UTF-8 as \xHH.
    EXPECT_EQ(hostile[column("source")], "/mnt/disk \"1\"\n\\\\x41\\xff");
    EXPECT_EQ(hostile[column("status")], "2");
    EXPECT_EQ(hostile[column("error")], std::nullopt);
    EXPECT_EQ(hostile[column("warnings")], "SOFTWARE: not cleanly written\nSYSTEM: \"also\"");
    // Exact cells keep control characters raw. Each fact error is its caption, ": " and its line,
    // and the errors are joined by a bare LF inside one quoted cell.
    EXPECT_EQ(hostile[column("factErrors")],
              "PC Name: /mnt/SOFT\"WARE: Invalid data type for 'X'\n\x1b[2J\n"
              "Edition ID: Failed to get data for 'EditionID'");
    EXPECT_EQ(hostile[column("tool")], "brennow-offline");
    EXPECT_EQ(hostile[column("collectedAt")], "2025-12-16T00:00:00Z");
    EXPECT_EQ(hostile[column("operatingSystem")],
              "Windows\x1b[2J\nProduct key (firmware): FAKEK-FAKEK, \"quoted\"\xe2\x80\xa8");
    EXPECT_EQ(hostile[column("systemType")], std::nullopt);
    EXPECT_EQ(hostile[column("displayVersion")], "23H2\x1b]0;title\x07");
    EXPECT_EQ(hostile[column("fullBuild")], std::nullopt);
    EXPECT_EQ(hostile[column("architecture")], "ARM64");
    EXPECT_EQ(hostile[column("totalPhysicalMemoryBytes")], "17179869184");
    EXPECT_EQ(hostile[column("installDateUnix")], "1700000000");
    EXPECT_EQ(hostile[column("bootMode")], "safe-network");
    EXPECT_EQ(hostile[column("firmwareProductKey")], std::nullopt);
    // Numbers are not quoted.
    EXPECT_NE(text.find(",17179869184,"), std::string::npos) << text;

    // Backslash sequences that are already in the text are written unchanged in the exact mode;
    // only the terminal mode doubles them.
    EXPECT_EQ(hostile[column("buildLab")], "Win\\x1b \\\\ \\u2028");
    EXPECT_EQ(hostile[column("internalVersion")], Utf8FromUtf16(u"\u202egnp.exe\u200b\u2066\ufeff\u0085\u009b"));

    const auto& empty = records[2];
    ASSERT_EQ(empty.size(), header.size());
    // The default report's source comes back null, which means nothing at all stands between its
    // commas.
    EXPECT_EQ(empty[column("source")], std::nullopt);
    EXPECT_EQ(empty[column("status")], "0");
    // With no warnings, the join still gives an empty text; CsvField writes it as "" and the
    // parser returns an empty string, not a null.
    EXPECT_EQ(empty[column("warnings")], "");
    EXPECT_EQ(empty[column("factErrors")], "");
}

// A spreadsheet takes a cell that starts with =, +, -, @ (or TAB or CR, which some drop first) for a formula: such a
// cell starts with an apostrophe, which shows the text as text. Anywhere else these characters stay as they are.
TEST(ReportCsv, ACellThatAFormulaWouldStartBeginsWithAnApostrophe) {
    TReport report = HostileReport();
    // These two rows are set here; the other formula starts come from the fixture's own texts.
    report.rows[static_cast<std::size_t>(TFactRow::ProductId)].text = u"+1";
    report.rows[static_cast<std::size_t>(TFactRow::BrowserVersion)].text = u"\r=1";
    const auto records = ParseCsv(ReportCsvHeader() + ReportCsvRow(report));
    ASSERT_EQ(records.size(), 2u);
    const auto& row = records[1];
    // productKey has =, - and a comma after its first character, and displayVersion starts with a
    // digit, so neither gets an apostrophe; every other case gets one apostrophe before the
    // unchanged text.
    const auto cases = std::to_array<std::pair<std::string, std::string>>({
        {"productKey", "1=1, -2"},
        {"processorType", "'=HYPERLINK(\"http://example.invalid\",\"open\")"},
        {"productId", "'+1"},
        {"windowsFolder", "'-1"},
        {"registeredOrganization", "'@SUM(A1)"},
        {"registeredOwner", "'\t=1"},
        {"browserVersion", "'\r=1"},
        {"displayVersion", "23H2\x1b]0;title\x07"},
    });
    for (const auto& [column, cell] : cases) {
        SCOPED_TRACE(column);
        EXPECT_EQ(row[ColumnOf(records[0], column)], cell);
    }
    // A failed report's source and error are checked as well; for each text, the apostrophe
    // depends only on its first character, here '-'.
    const auto failed =
        ParseCsv(ReportCsvHeader() + ReportCsvRow(FailedReport("-dash", "-dash: no such file or folder")));
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[1][ColumnOf(failed[0], "source")], "'-dash");
    EXPECT_EQ(failed[1][ColumnOf(failed[0], "error")], "'-dash: no such file or folder");
}

// On a terminal each cell is written with the text's escapes: no control character reaches it raw, and the CSV
// still parses, a cell to a column.
TEST(ReportCsv, OnATerminalTheCellsHoldTheTextsEscapes) {
    const TReport report = HostileReport();
    const std::string text = ReportCsvHeader() + ReportCsvRow(report, TCsvCells::TerminalSafe);
    const std::u16string units = Utf16FromUtf8(text);
    for (std::size_t i = 0; i < units.size(); ++i) {
        // CsvLine ends each record with CRLF, so the CR that starts that pair and the LF after it
        // are the only escaped characters allowed raw.
        const bool recordEnd = units.compare(i, 2, u"\r\n") == 0 || (i > 0 && units.compare(i - 1, 2, u"\r\n") == 0);
        EXPECT_TRUE(recordEnd || !IsEscapedCharacter(units[i])) << "raw U+" << std::hex << int{units[i]} << " at " << i;
    }
    const auto records = ParseCsv(text);
    ASSERT_EQ(records.size(), 2u);
    const auto& row = records[1];
    ASSERT_EQ(row.size(), records[0].size());
    const auto column = [&records](const std::string& name) { return ColumnOf(records[0], name); };
    // The terminal cell escapes the raw source, so the line break that the exact cell keeps shows
    // as \x0a.
    EXPECT_EQ(row[column("source")], "/mnt/disk \"1\"\\x0a\\\\x41\\xff");
    EXPECT_EQ(row[column("status")], "2");
    EXPECT_EQ(row[column("error")], std::nullopt);
    EXPECT_EQ(row[column("factErrors")], TerminalSafe("PC Name: /mnt/SOFT\"WARE: Invalid data type for 'X'\n\x1b[2J\n"
                                                      "Edition ID: Failed to get data for 'EditionID'"));
    EXPECT_EQ(row[column("operatingSystem")],
              "Windows\\x1b[2J\\x0aProduct key (firmware): FAKEK-FAKEK, \"quoted\"\\u2028");
    // Backslashes already in the text are doubled once more, so the exact cell's Win\x1b becomes
    // Win\\x1b.
    EXPECT_EQ(row[column("buildLab")], "Win\\\\x1b \\\\\\\\ \\\\u2028");
    EXPECT_EQ(row[column("internalVersion")], "\\u202egnp.exe\\u200b\\u2066\\ufeff\\u0085\\u009b");
    EXPECT_EQ(row[column("processorType")], "'=HYPERLINK(\"http://example.invalid\",\"open\")");
    // The apostrophe is decided on the text before escaping. The text starts with TAB, so the cell
    // gets an apostrophe even though its escaped form starts with a backslash, and the TAB itself
    // shows as \x09.
    EXPECT_EQ(row[column("registeredOwner")], "'\\x09=1");
    EXPECT_EQ(row[column("displayVersion")], "23H2\\x1b]0;title\\x07");
    EXPECT_EQ(row[column("fullBuild")], std::nullopt);
}

}  // namespace
