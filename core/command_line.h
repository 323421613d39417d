#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brennow_error.h"

// A tool's command line, described once in a table of options: the parser and the option lines of --help (and
// so the man page made from it) all come from the same table, with the same rules in every tool:
// - "--name VALUE" and "--name=VALUE" alike; the value may not be empty, and such an option may be given once;
// - a flag given twice is given; two different options of one group (say, output formats) are refused;
// - "--" ends the options; "-" and anything else not starting with '-' is an operand, unless it is an option's
//   name as it stands (such as "/?");
// - an option that ends the command line (--help, --version) is acted on where it stands, the rest unread.
// Arguments are UTF-8.

struct TOption {
    int id;                      // the tool's own number for it
    std::string_view name;       // "--json"; another spelling of an option has the same id and no help
    std::string_view valueName;  // "FILE" for an option that takes a value; empty for a flag
    std::string_view help;       // its --help text ('\n' goes on at the same column); empty: not listed
    int group = 0;               // options of the same non-zero group exclude each other
    bool endsCommandLine = false;
};

// The command line is wrong; what() says how, in one line.
class EUsage : public EBrennowError {
  public:
    using EBrennowError::EBrennowError;
};

class TCommandLine {
  public:
    bool Has(int id) const;
    // The value of an option that takes one; nothing when it is not given.
    std::optional<std::string> Value(int id) const;
    // The option that ended the command line (--help, --version), if one did.
    std::optional<int> Ending() const { return ending_; }
    const std::vector<std::string>& Operands() const { return operands_; }

  private:
    friend TCommandLine ParseCommandLine(std::span<const TOption>, std::span<const std::string>);

    struct TGiven {
        int id;
        std::string value;
    };
    std::vector<TGiven> given_;
    std::vector<std::string> operands_;
    std::optional<int> ending_;
};

// Raises EUsage for an unknown option, a missing, empty or repeated value, a flag given a value, or two options
// of one group.
TCommandLine ParseCommandLine(std::span<const TOption> options, std::span<const std::string> arguments);

// The options' lines of --help: each listed option's name and value name from two spaces in, its help from
// `column` (on the next line when the name reaches it).
std::string OptionsHelp(std::span<const TOption> options, std::size_t column);
