#include "report_text.h"

#include <utf8.h>

#include <algorithm>
#include <iterator>

#include "utf8_text.h"

namespace {

struct TCodeRange {
    char32_t first;
    char32_t last;
};

constexpr TCodeRange kEscapedRanges[] = {
    {0x00, 0x1f}, {0x7f, 0x9f}, {0x200b, 0x200f}, {0x2028, 0x202e}, {0x2060, 0x2069}, {0xfeff, 0xfeff},
};

void AppendEscape(std::string& out, char kind, unsigned value, int digits) {
    out += '\\';
    out += kind;
    AppendHexDigits(out, value, digits);
}

// `bytes` with a backslash doubled and each byte that is not part of valid UTF-8 as \xHH; with `characters`, each
// escaped character too.
std::string Escaped(std::string_view bytes, bool characters) {
    std::string out;
    out.reserve(bytes.size());
    for (auto at = bytes.begin(); at != bytes.end();) {
        // find_invalid marks where the valid run ends, so unchecked decoding inside it cannot read
        // past a broken sequence. For "cut \xe2\x80x", the first run is "cut ". Then \xe2 and \x80
        // are each escaped on their own outer pass, and "x" forms the last run.
        for (const auto invalid = utf8::find_invalid(at, bytes.end()); at != invalid;) {
            const auto start = at;
            const auto code = static_cast<char32_t>(utf8::unchecked::next(at));
            if (code == U'\\') {
                out += "\\\\";
            } else if (characters && IsEscapedCharacter(code)) {
                const bool ascii = code < 0x80;
                AppendEscape(out, ascii ? 'x' : 'u', static_cast<unsigned>(code), ascii ? 2 : 4);
            } else {
                out.append(start, at);
            }
        }
        if (at != bytes.end()) {
            AppendEscape(out, 'x', static_cast<unsigned char>(*at), 2);
            ++at;
        }
    }
    return out;
}

void AddTextLine(std::string& out, std::u16string_view caption, std::string_view utf8Value) {
    out += TerminalSafe(caption);
    out += ':';
    // An empty value, whether from a NoValue row or from a read row with empty text, leaves the
    // caption alone with no trailing space.
    if (!utf8Value.empty()) {
        out += ' ';
        out += TerminalSafe(utf8Value);
    }
    out += '\n';
}

}  // namespace

bool IsEscapedCharacter(char32_t code) {
    return std::any_of(std::begin(kEscapedRanges), std::end(kEscapedRanges),
                       [code](const TCodeRange& range) { return code >= range.first && code <= range.last; });
}

std::string TerminalSafe(std::string_view bytes) {
    return Escaped(bytes, true);
}

std::string TerminalSafe(std::u16string_view text) {
    return Escaped(Utf8FromUtf16(text), true);
}

std::string ByteExactText(std::string_view bytes) {
    return Escaped(bytes, false);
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
