#include "report_csv.h"

#include <vector>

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

std::string CsvField(std::u16string_view text) {
    return CsvField(Utf8FromUtf16(text));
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

std::string ReportCsvHeader() {
    std::vector<std::string> fields;
    for (const std::u16string_view name : {u"source", u"status", u"error", u"warnings", u"fact errors"}) {
        fields.push_back(CsvField(name));
    }
    for (std::size_t i = 0; i < kFactRowCount; ++i) {
        fields.push_back(CsvField(FactRowCaption(static_cast<TFactRow>(i))));
    }
    for (std::size_t i = 0; i < kExtraFactCount; ++i) {
        fields.push_back(CsvField(ExtraFactName(static_cast<TExtraFact>(i)).caption));
    }
    fields.push_back(CsvField(kArchitectureCaption));
    fields.push_back(CsvField(kFirmwareKeyCaption));
    return CsvLine(fields);
}

std::string ReportCsvRow(const TReport& report) {
    std::vector<std::string> fields = {
        CsvField(SourceField(report)),
        std::to_string(report.status),
        CsvField(report.error),
        CsvField(JoinedLines(report.warnings)),
        CsvField(FactErrorLines(report.factErrors)),
    };
    for (const TReportRow& row : report.rows) {
        fields.push_back(CsvField(RowField(row)));
    }
    for (const TReportRow& extra : report.extras) {
        fields.push_back(CsvField(RowField(extra)));
    }
    fields.push_back(CsvField(ArchitectureField(report)));
    fields.push_back(CsvField(report.firmwareKey));
    return CsvLine(fields);
}
