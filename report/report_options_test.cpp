/*
 * Tests ParseReportCommandLine on UTF-16 argument lists, with no process run. One table of
 * accepted command lines is checked field by field. A second table of rejected ones is checked for
 * the exact EUsage message. A last test shows help and version winning over anything else on the
 * line.
 */
#include "report_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"

namespace {

// One accepted command line and what it should set; an empty firmwareTable or output stands for
// absent, compared through value_or(u"").
struct TGoodCase {
    std::vector<std::u16string> arguments;
    TReportFormat format;
    bool csvHeader;
    bool asWindow;
    bool firmware;
    std::u16string firmwareTable;
    std::u16string output;
};

// The cases cover order ("--no-header --csv"), an '=' inside a value (only the first one splits
// "--output=C:\x=y.csv"), a value that looks like an option, a repeated flag and a name beyond
// U+FFFF.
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
        {{u"--json", u"--json"}, TReportFormat::Json, true, false, false, u"", u""},
        {{u"--output", u"\u65e5\U0001F600.txt"}, TReportFormat::Text, true, false, false, u"", u"\u65e5\U0001F600.txt"},
    };
    for (const TGoodCase& c : cases) {
        std::string shown;
        // Each UTF-16 unit is narrowed to one char, so only ASCII arguments show readably in the
        // trace.
        for (const auto& argument : c.arguments) {
            shown += std::string(argument.begin(), argument.end()) + " ";
        }
        SCOPED_TRACE(shown);
        const TReportOptions options = ParseReportCommandLine(c.arguments);
        EXPECT_EQ(options.format, c.format);
        EXPECT_EQ(options.csvHeader, c.csvHeader);
        EXPECT_EQ(options.asWindow, c.asWindow);
        EXPECT_EQ(options.firmware, c.firmware);
        EXPECT_EQ(options.firmwareTable.value_or(u""), c.firmwareTable);
        EXPECT_EQ(options.output.value_or(u""), c.output);
        // text is set only for help and version, never for a command line that makes a report.
        EXPECT_FALSE(options.text);
    }
}

TEST(ReportOptionsTest, AWrongCommandLineIsNamedInOneLine) {
    // Each case pairs the arguments with the exact what() text; "--output=" counts as having no
    // value, the same as "--output" at the end.
    const std::pair<std::vector<std::u16string>, std::string> cases[] = {
        {{u"--xml"}, "unknown option '--xml'"},
        {{u"/json"}, "unknown option '/json'"},
        {{u"--json", u"--csv"}, "choose one of --json, --jsonl and --csv"},
        {{u"--no-header"}, "--no-header goes with --csv"},
        {{u"--json", u"--no-header"}, "--no-header goes with --csv"},
        {{u"--output"}, "option '--output' needs a value"},
        {{u"--output="}, "option '--output' needs a value"},
        {{u"--output", u"a", u"--output=b"}, "option '--output' is given twice"},
        {{u"--firmware-table"}, "option '--firmware-table' needs a value"},
        {{u"C:\\Windows"}, "unexpected argument 'C:\\Windows': the report is of this machine"},
        {{u"--outputs"}, "unknown option '--outputs'"},
        // A file name with half a surrogate pair would name another file once converted.
        {{u"--output", std::u16string(u"a") + char16_t(0xd800)}, "an argument is not valid Unicode: 'a\xef\xbf\xbd'"},
    };
    for (const auto& [arguments, problem] : cases) {
        SCOPED_TRACE(problem);
        try {
            ParseReportCommandLine(arguments);
            // Reached only when nothing is thrown; an exception other than EUsage would escape the
            // loop and fail the test.
            ADD_FAILURE() << "accepted";
        } catch (const EUsage& error) {
            EXPECT_EQ(error.what(), problem);
        }
    }
}

TEST(ReportOptionsTest, HelpAndVersionWin) {
    for (const std::u16string_view help : {u"--help", u"-h", u"-?", u"/?"}) {
        // --help sits between a valid option and an unknown one, showing it ends parsing before
        // "--unknown" can be refused.
        const std::vector<std::u16string> arguments = {u"--json", std::u16string(help), u"--unknown"};
        const std::optional<std::string> text = ParseReportCommandLine(arguments).text;
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->starts_with("Usage: brennow-report")) << *text;
    }
    const std::vector<std::u16string> version = {u"--version"};
    // The parser's text ends in LF; the CR comes only when it is written to a file or pipe.
    EXPECT_EQ(ParseReportCommandLine(version).text, "brennow-report 1.0.0\n");
}

}  // namespace
