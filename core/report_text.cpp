#include "report_text.h"

#include <utf8.h>

#include <iterator>

#include "utf8_text.h"

namespace {

bool EndsLineOrEscape(char32_t code) {
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 || code == 0x2029;
}

void AddTextLine(std::string& out, std::u16string_view caption, std::string_view utf8Value) {
    out += TerminalSafe(caption);
    out += ':';
    if (!utf8Value.empty()) {
        out += ' ';
        out += TerminalSafe(utf8Value);
    }
    out += '\n';
}

}  // namespace

std::string TerminalSafe(std::u16string_view text) {
    return TerminalSafe(std::string_view(Utf8FromUtf16(text)));
}

std::string TerminalSafe(std::string_view utf8) {
    const std::string valid = ValidUtf8(utf8);
    std::string out;
    out.reserve(valid.size());
    for (auto at = valid.begin(); at != valid.end();) {
        const auto code = static_cast<char32_t>(utf8::unchecked::next(at));
        if (EndsLineOrEscape(code)) {
            out += code <= 0xff ? "\\x" : "\\u";
            AppendHexDigits(out, static_cast<unsigned>(code), code <= 0xff ? 2 : 4);
        } else {
            utf8::append(code, std::back_inserter(out));
        }
    }
    return out;
}

std::string ReportText(const TReport& report) {
    std::string out;
    for (std::size_t i = 0; i < kFactRowCount; ++i) {
        const TReportRow& row = report.rows[i];
        if (row.state != TRowState::Unread) {
            AddTextLine(out, FactRowCaption(static_cast<TFactRow>(i)), Utf8FromUtf16(row.text));
        }
    }
    for (std::size_t i = 0; i < kExtraFactCount; ++i) {
        if (const std::optional<std::string> value = RowField(report.extras[i])) {
            AddTextLine(out, ExtraFactName(static_cast<TExtraFact>(i)).caption, *value);
        }
    }
    if (const std::optional<std::string> architecture = ArchitectureField(report)) {
        AddTextLine(out, kArchitectureCaption, *architecture);
    }
    if (report.firmwareKey) {
        AddTextLine(out, kFirmwareKeyCaption, *report.firmwareKey);
    }
    return out;
}
