#include "report_csv.h"

#include <csv.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "report_fixture.h"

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
    EXPECT_EQ(hostile[0], "/mnt/disk \"1\"\n\xef\xbf\xbd");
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

    const auto& empty = records[2];
    ASSERT_EQ(empty.size(), header.size());
    EXPECT_EQ(empty[0], std::nullopt);
    EXPECT_EQ(empty[1], "0");
    EXPECT_EQ(empty[3], "");
    EXPECT_EQ(empty[4], "");
}

}  // namespace
