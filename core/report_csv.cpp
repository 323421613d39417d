#include "report_csv.h"

#include <vector>

#include "report_fields.h"
#include "utf8_text.h"

namespace {

// An RFC 4180 field: text always quoted, with its quotes doubled; a null left empty.
std::string CsvField(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    std::string field = "\"";
    for (const char c : ValidUtf8(*text)) {
        field += c;
        if (c == '"') {
            field += '"';
        }
    }
    return field + '"';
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

std::string ReportCsvRow(const TReport& report) {
    const std::vector<TNamedField> named = NamedFields(report);
    const auto cell = [](const TNamedField& field) {
        return field.number ? field.value.value_or("") : CsvField(field.value);
    };
    std::vector<std::string> fields = {
        cell(named.front()),    CsvField(SourceField(report)),          std::to_string(report.status),
        CsvField(report.error), CsvField(JoinedLines(report.warnings)), CsvField(FactErrorLines(report.factErrors)),
        CsvField(report.tool),  CsvField(std::string(kBrennowVersion)), CsvField(CollectedAtField(report)),
    };
    for (auto field = named.begin() + 1; field != named.end(); ++field) {
        fields.push_back(cell(*field));
    }
    return CsvLine(fields);
}
