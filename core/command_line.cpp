#include "command_line.h"

#include <algorithm>

namespace {

std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    quoted += text;
    quoted += '\'';
    return quoted;
}

const TOption* Find(std::span<const TOption> options, std::string_view name) {
    const auto found =
        std::find_if(options.begin(), options.end(), [name](const TOption& option) { return option.name == name; });
    return found == options.end() ? nullptr : &*found;
}

// "choose one of --json, --jsonl and --csv": the listed options of the group.
std::string GroupChoice(std::span<const TOption> options, int group) {
    std::vector<std::string_view> names;
    for (const TOption& option : options) {
        if (option.group == group && !option.help.empty()) {
            names.push_back(option.name);
        }
    }
    std::string text = "choose one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

}  // namespace

bool TCommandLine::Has(int id) const {
    return std::any_of(given_.begin(), given_.end(), [id](const TGiven& given) { return given.id == id; });
}

std::optional<std::string> TCommandLine::Value(int id) const {
    for (const TGiven& given : given_) {
        if (given.id == id) {
            return given.value;
        }
    }
    return std::nullopt;
}

TCommandLine ParseCommandLine(std::span<const TOption> options, std::span<const std::string> arguments) {
    TCommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        const TOption* asWritten = optionsEnded ? nullptr : Find(options, argument);
        if (optionsEnded || (asWritten == nullptr && (argument == "-" || !argument.starts_with('-')))) {
            line.operands_.push_back(argument);
            continue;
        }
        const std::size_t equals = asWritten || !argument.starts_with("--") ? std::string::npos : argument.find('=');
        const std::string_view name = std::string_view(argument).substr(0, equals);
        const TOption* option = asWritten ? asWritten : Find(options, name);
        if (option == nullptr) {
            throw EUsage("unknown option " + Quoted(argument));
        }
        const bool takesValue = !option->valueName.empty();
        if (!takesValue && equals != std::string::npos) {
            throw EUsage("option " + Quoted(name) + " takes no value");
        }
        std::string value;
        if (takesValue) {
            if (equals == std::string::npos && i + 1 == arguments.size()) {
                throw EUsage("option " + Quoted(name) + " needs a value");
            }
            value = equals == std::string::npos ? arguments[++i] : argument.substr(equals + 1);
            if (value.empty()) {
                throw EUsage("option " + Quoted(name) + " needs a value");
            }
            if (line.Has(option->id)) {
                throw EUsage("option " + Quoted(name) + " is given twice");
            }
        }
        if (option->group != 0) {
            const bool otherOfGroup = std::any_of(options.begin(), options.end(), [&](const TOption& other) {
                return other.group == option->group && other.id != option->id && line.Has(other.id);
            });
            if (otherOfGroup) {
                throw EUsage(GroupChoice(options, option->group));
            }
        }
        line.given_.push_back({option->id, std::move(value)});
        if (option->endsCommandLine) {
            line.ending_ = option->id;
            break;
        }
    }
    return line;
}

std::string OptionsHelp(std::span<const TOption> options, std::size_t column) {
    std::string text;
    for (const TOption& option : options) {
        if (option.help.empty()) {
            continue;
        }
        std::string line = "  ";
        line += option.name;
        if (!option.valueName.empty()) {
            line += ' ';
            line += option.valueName;
        }
        if (line.size() + 1 > column) {
            text += line + "\n";
            line.clear();
        }
        std::string_view help = option.help;
        for (bool first = true; first || !help.empty(); first = false) {
            const std::size_t end = help.find('\n');
            line.resize(column, ' ');
            line += help.substr(0, end);
            text += line + "\n";
            line.clear();
            help = end == std::string_view::npos ? std::string_view{} : help.substr(end + 1);
        }
    }
    return text;
}
