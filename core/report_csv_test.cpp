#include "report_csv.h"

#include <csv.h>
#include <gtest/gtest.h>

#include <algorithm>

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
    const std::vector<std::string> first = {"computerName", "source", "status",      "error",       "warnings",
                                            "factErrors",   "tool",   "toolVersion", "collectedAt", "operatingSystem"};
    ASSERT_GT(header.size(), first.size());
    EXPECT_EQ(std::vector(header.begin(), header.begin() + first.size()),
              std::vector<std::optional<std::string>>(first.begin(), first.end()));
    EXPECT_EQ(header.back(), "browserVersion");
    const auto column = [&header](const std::string& name) {
        const auto found = std::find(header.begin(), header.end(), name);
        EXPECT_NE(found, header.end()) << name;
        return static_cast<std::size_t>(found - header.begin());
    };

    const auto& hostile = records[1];
    ASSERT_EQ(hostile.size(), header.size());
    EXPECT_EQ(hostile[column("computerName")], std::nullopt);
    EXPECT_EQ(hostile[column("source")], "/mnt/disk \"1\"\n\xef\xbf\xbd");
    EXPECT_EQ(hostile[column("status")], "2");
    EXPECT_EQ(hostile[column("error")], std::nullopt);
    EXPECT_EQ(hostile[column("warnings")], "SOFTWARE: not cleanly written\nSYSTEM: \"also\"");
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

    const auto& empty = records[2];
    ASSERT_EQ(empty.size(), header.size());
    EXPECT_EQ(empty[column("source")], std::nullopt);
    EXPECT_EQ(empty[column("status")], "0");
    EXPECT_EQ(empty[column("warnings")], "");
    EXPECT_EQ(empty[column("factErrors")], "");
}

}  // namespace
