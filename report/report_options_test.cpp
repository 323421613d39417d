#include "report_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TGoodCase {
    std::vector<std::u16string> arguments;
    TReportFormat format;
    bool csvHeader;
    bool asWindow;
    bool firmware;
    std::u16string firmwareTable;
    std::u16string output;
};

TEST(ReportOptionsTest, EachOptionSetsItsField) {
    const TGoodCase cases[] = {
        {{}, TReportFormat::Text, true, false, false, u"", u""},
        {{u"--json"}, TReportFormat::Json, true, false, false, u"", u""},
        {{u"--jsonl", u"--as-window"}, TReportFormat::JsonLines, true, true, false, u"", u""},
        {{u"--csv", u"--no-header"}, TReportFormat::Csv, false, false, false, u"", u""},
        {{u"--no-header", u"--csv"}, TReportFormat::Csv, false, false, false, u"", u""},
        {{u"--firmware", u"--output", u"\\\\server\\keys\\PC 1.txt"},
         TReportFormat::Text,
         true,
         false,
         true,
         u"",
         u"\\\\server\\keys\\PC 1.txt"},
        {{u"--output=C:\\x=y.csv", u"--csv"}, TReportFormat::Csv, true, false, false, u"", u"C:\\x=y.csv"},
        {{u"--firmware-table", u"MSDM.bin"}, TReportFormat::Text, true, false, true, u"MSDM.bin", u""},
        {{u"--output", u"--json"}, TReportFormat::Text, true, false, false, u"", u"--json"},
    };
    for (const TGoodCase& c : cases) {
        std::string shown;
        for (const auto& argument : c.arguments) {
            shown += std::string(argument.begin(), argument.end()) + " ";
        }
        SCOPED_TRACE(shown);
        const TParsedCommandLine parsed = ParseReportCommandLine(c.arguments);
        ASSERT_TRUE(parsed.options) << parsed.problem;
        const TReportOptions& options = *parsed.options;
        EXPECT_EQ(options.format, c.format);
        EXPECT_EQ(options.csvHeader, c.csvHeader);
        EXPECT_EQ(options.asWindow, c.asWindow);
        EXPECT_EQ(options.firmware, c.firmware);
        EXPECT_EQ(options.firmwareTable.value_or(u""), c.firmwareTable);
        EXPECT_EQ(options.output.value_or(u""), c.output);
        EXPECT_FALSE(options.help || options.version);
    }
}

TEST(ReportOptionsTest, AWrongCommandLineIsNamedInOneLine) {
    const std::pair<std::vector<std::u16string>, std::string> cases[] = {
        {{u"--xml"}, "unknown option '--xml' (see --help)"},
        {{u"/json"}, "unknown option '/json' (see --help)"},
        {{u"--json", u"--csv"}, "one output format at a time: '--csv' (see --help)"},
        {{u"--json", u"--json"}, "one output format at a time: '--json' (see --help)"},
        {{u"--no-header"}, "--no-header goes with --csv (see --help)"},
        {{u"--json", u"--no-header"}, "--no-header goes with --csv (see --help)"},
        {{u"--output"}, "--output needs a file name (see --help)"},
        {{u"--output="}, "--output needs a file name (see --help)"},
        {{u"--output", u"a", u"--output=b"}, "--output is given twice (see --help)"},
        {{u"--firmware-table"}, "--firmware-table needs a file name (see --help)"},
        {{u"C:\\Windows"}, "unexpected argument 'C:\\Windows': the report is of this machine (see --help)"},
        {{u"--outputs"}, "unknown option '--outputs' (see --help)"},
    };
    for (const auto& [arguments, problem] : cases) {
        SCOPED_TRACE(problem);
        const TParsedCommandLine parsed = ParseReportCommandLine(arguments);
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.problem, problem);
    }
}

TEST(ReportOptionsTest, HelpAndVersionWin) {
    const std::vector<std::u16string> help = {u"--json", u"--help"};
    EXPECT_TRUE(ParseReportCommandLine(help).options->help);
    const std::vector<std::u16string> version = {u"--version"};
    EXPECT_TRUE(ParseReportCommandLine(version).options->version);
}

}  // namespace
