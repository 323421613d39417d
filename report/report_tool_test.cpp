#include "report_tool.h"

#include <gtest/gtest.h>

#include <string>

#include "report_text.h"

namespace {

// A report whose owner holds what could steer a console, and an organisation a spreadsheet would take for a
// formula.
TReport HostileOwner() {
    TReport report;
    report.rows[static_cast<std::size_t>(TFactRow::RegisteredOwner)] = {TRowState::Read,
                                                                        u"Ada\x1b[2J\r\n\u202e\u0085 C:\\x1b"};
    report.rows[static_cast<std::size_t>(TFactRow::RegisteredOrganization)] = {TRowState::Read, u"=1+1"};
    return report;
}

// A CSV file keeps the exact texts for Excel; on a console its cells show the text's escapes instead.
TEST(FormatReportTest, CsvOnAConsoleShowsTheTextsEscapes) {
    TReportOptions options;
    options.format = TReportFormat::Csv;
    const std::string file = FormatReport(HostileOwner(), options, false);
    EXPECT_TRUE(file.starts_with("\xEF\xBB\xBF\"computerName\",\"source\",")) << file;
    EXPECT_NE(file.find(",\"'=1+1\",\"Ada\x1b[2J\r\n\xe2\x80\xae\xc2\x85 C:\\x1b\","), std::string::npos) << file;

    const std::string console = FormatReport(HostileOwner(), options, true);
    EXPECT_TRUE(console.starts_with("\"computerName\",\"source\",")) << console;
    EXPECT_NE(console.find(",\"'=1+1\",\"Ada\\x1b[2J\\x0d\\x0a\\u202e\\u0085 C:\\\\x1b\","), std::string::npos)
        << console;
    const std::string row = console.substr(console.find("\r\n") + 2);
    EXPECT_EQ(row.find_first_of("\x1b\r\n"), row.size() - 2) << row;
}

}  // namespace
