#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum TId { kJson, kCsv, kAsWindow, kFrom, kOutput, kHelp };

constexpr TOption kOptions[] = {
    {kJson, "--json", "", "one JSON object", 1},
    {kCsv, "--csv", "", "CSV", 1},
    {kAsWindow, "--as-window", "", "the window's texts\nexactly"},
    {kFrom, "--from", "FILE", "paths from FILE"},
    {kOutput, "--output-file", "FILE", "write to FILE"},
    {kHelp, "--help", "", "this text", 0, true},
    {kHelp, "/?", "", "", 0, true},
};

// What a command line gave, as one comparable text: the options met with their values, then the operands; or
// the usage error.
std::string Outcome(const std::vector<std::string>& arguments) {
    try {
        const TCommandLine line = ParseCommandLine(kOptions, arguments);
        std::string text;
        for (const TId id : {kJson, kCsv, kAsWindow, kFrom, kOutput, kHelp}) {
            if (line.Has(id)) {
                text += std::to_string(id);
                if (const std::string value = *line.Value(id); !value.empty()) {
                    text += '=';
                    text += value;
                }
                text += ' ';
            }
        }
        for (const std::string& operand : line.Operands()) {
            text += '[';
            text += operand;
            text += "] ";
        }
        return text + (line.Ending() ? "ends" : "");
    } catch (const EUsage& error) {
        return std::string("error: ") + error.what();
    }
}

TEST(ParseCommandLine, OneSetOfRulesForEveryOption) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, ""},
        {{"--json", "a", "-", "b"}, "0 [a] [-] [b] "},
        {{"--from", "list", "--output-file=x=y.csv"}, "3=list 4=x=y.csv "},
        {{"--from", "--json"}, "3=--json "},
        {{"--json", "--json"}, "0 "},
        {{"--as-window", "--", "--json", "--"}, "2 [--json] [--] "},
        {{"--help", "--unknown"}, "5 ends"},
        {{"/?"}, "5 ends"},
        {{"/x"}, "[/x] "},
        {{"--unknown"}, "error: unknown option '--unknown'"},
        {{"-j"}, "error: unknown option '-j'"},
        {{"--jso"}, "error: unknown option '--jso'"},
        {{"--json=yes"}, "error: option '--json' takes no value"},
        {{"--from"}, "error: option '--from' needs a value"},
        {{"--from="}, "error: option '--from' needs a value"},
        {{"--from", ""}, "error: option '--from' needs a value"},
        {{"--from", "a", "--from=b"}, "error: option '--from' is given twice"},
        {{"--json", "--csv"}, "error: choose one of --json and --csv"},
        {{"--unknown", "--help"}, "error: unknown option '--unknown'"},
    };
    for (const auto& [arguments, expected] : cases) {
        EXPECT_EQ(Outcome(arguments), expected) << expected;
    }
}

TEST(OptionsHelp, EachListedOptionWithItsHelpAtTheColumn) {
    EXPECT_EQ(OptionsHelp(kOptions, 14),
              "  --json      one JSON object\n"
              "  --csv       CSV\n"
              "  --as-window the window's texts\n"
              "              exactly\n"
              "  --from FILE paths from FILE\n"
              "  --output-file FILE\n"
              "              write to FILE\n"
              "  --help      this text\n");
}

}  // namespace
