#include "report_csv.h"

#include <vector>

#include "report_fields.h"
#include "report_text.h"
#include "utf8_text.h"

namespace {

// What makes a spreadsheet take a cell for a formula, or drop what comes before one (TAB, CR).
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

// An RFC 4180 field holding `cellText`: always quoted, its quotes doubled, after an apostrophe when `text` (the
// text as read) starts as a formula does.
std::string QuotedField(std::string_view text, std::string_view cellText) {
    std::string field = "\"";
    if (!text.empty() && kFormulaStarts.find(text.front()) != std::string_view::npos) {
        field += '\'';
    }
    for (const char c : cellText) {
        field += c;
        if (c == '"') {
            field += '"';
        }
    }
    return field + '"';
}

// A text's field: the exact text (invalid UTF-8 replaced by U+FFFD), or the text's escapes for a terminal; a null
// is an empty field.
std::string CsvField(const std::optional<std::string>& text, TCsvCells cells = TCsvCells::Exact) {
    if (!text) {
        return {};
    }
    return QuotedField(*text, cells == TCsvCells::TerminalSafe ? TerminalSafe(*text) : ValidUtf8(*text));
}

// The source keeps every byte (SourceField); a terminal shows it as the text does.
std::string SourceCsvField(const TReport& report, TCsvCells cells) {
    const std::optional<std::string> source = SourceField(report);
    if (!source || cells == TCsvCells::Exact) {
        return CsvField(source);
    }
    return QuotedField(report.source, TerminalSafe(report.source));
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        line += i == 0 ? "" : ",";
        line += fields[i];
    }
    return line + "\r\n";
}

std::string JoinedLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) {
        joined += joined.empty() ? "" : "\n";
        joined += line;
    }
    return joined;
}

std::string FactErrorLines(const std::vector<TFactError>& errors) {
    std::vector<std::string> lines;
    for (const TFactError& error : errors) {
        lines.push_back(Utf8FromUtf16(error.caption) + ": " + FactErrorLine(error));
    }
    return JoinedLines(lines);
}

}  // namespace

// The columns before the named fields: the computer's name first, then what the record says of itself.
constexpr std::string_view kRecordColumns[] = {"source",     "status", "error",       "warnings",
                                               "factErrors", "tool",   "toolVersion", "collectedAt"};

std::string ReportCsvHeader() {
    const std::vector<TNamedField> named = NamedFields(TReport{});
    std::vector<std::string> fields = {CsvField(std::string(named.front().name))};
    for (const std::string_view name : kRecordColumns) {
        fields.push_back(CsvField(std::string(name)));
    }
    for (auto field = named.begin() + 1; field != named.end(); ++field) {
        fields.push_back(CsvField(std::string(field->name)));
    }
    return CsvLine(fields);
}

std::string ReportCsvStart(TCsvCells cells) {
    return (cells == TCsvCells::Exact ? "\xEF\xBB\xBF" : "") + ReportCsvHeader();
}

std::string ReportCsvRow(const TReport& report, TCsvCells cells) {
    const std::vector<TNamedField> named = NamedFields(report);
    const auto cell = [cells](const TNamedField& field) {
        return field.number ? field.value.value_or("") : CsvField(field.value, cells);
    };
    std::vector<std::string> fields = {
        cell(named.front()),
        SourceCsvField(report, cells),
        std::to_string(report.status),
        CsvField(report.error, cells),
        CsvField(JoinedLines(report.warnings), cells),
        CsvField(FactErrorLines(report.factErrors), cells),
        CsvField(report.tool, cells),
        CsvField(std::string(kBrennowVersion), cells),
        CsvField(CollectedAtField(report), cells),
    };
    for (auto field = named.begin() + 1; field != named.end(); ++field) {
        fields.push_back(cell(*field));
    }
    return CsvLine(fields);
}
