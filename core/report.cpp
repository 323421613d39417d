#include "report.h"

#include <utf8.h>

#include <algorithm>
#include <iterator>

#include "product_key.h"
#include "registry_error.h"
#include "utf8_text.h"

namespace {

struct TArchitectureName {
    std::u16string_view stored;
    std::u16string_view systemType;
};

constexpr std::array<TArchitectureName, 4> kArchitectureNames = {{
    {u"x86", u"32-Bit (x86) Edition"},
    {u"AMD64", u"64-Bit (x64) Edition"},
    {u"ARM64", u"64-Bit (ARM64) Edition"},
    {u"IA64", u"64-Bit (Itanium) Edition"},
}};

// Passes every read on, keeping the product-key bytes: the report decodes the very bytes the collection read.
class TKeyKeepingSource final : public TFactSource {
  public:
    explicit TKeyKeepingSource(TFactSource& source) : source_(source) {}

    std::u16string ReadRegString(TRegistryRoot root, std::u16string_view keyPath,
                                 std::u16string_view valueName) override {
        return source_.ReadRegString(root, keyPath, valueName);
    }
    std::int32_t ReadRegInteger(TRegistryRoot root, std::u16string_view keyPath,
                                std::u16string_view valueName) override {
        return source_.ReadRegInteger(root, keyPath, valueName);
    }
    std::vector<std::uint8_t> ReadDigitalProductId() override {
        productId_ = source_.ReadDigitalProductId();
        return productId_;
    }
    TMemoryProbe GetTotalPhysicalMemory() override { return source_.GetTotalPhysicalMemory(); }
    int GetCleanBootMode() override { return source_.GetCleanBootMode(); }
    std::u16string GetPcName() override { return source_.GetPcName(); }

    const std::vector<std::uint8_t>& ProductId() const { return productId_; }

  private:
    TFactSource& source_;
    std::vector<std::uint8_t> productId_;
};

std::u16string DecodeKeyAsDeclared(std::span<const std::uint8_t> productId) {
    return TrimText(HasWindows8KeyLayout(productId) ? DecodeWindows8ProductKey(productId)
                                                    : DecodeProductKey(productId));
}

TReportRow& RowOf(TReport& report, TFactRow row) {
    return report.rows[static_cast<std::size_t>(row)];
}

TFactRow RowAt(std::size_t index) {
    return static_cast<TFactRow>(index);
}

bool EndsLineOrEscape(char32_t code) {
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 || code == 0x2029;
}

void AppendHex(std::string& out, unsigned value, int digits) {
    constexpr char kDigits[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out += kDigits[(value >> shift) & 0xf];
    }
}

// By hand rather than with snprintf, which brings the C runtime's whole formatter into the Windows tool.
void AppendEscape(std::string& out, char32_t code) {
    out += code <= 0xff ? "\\x" : "\\u";
    AppendHex(out, static_cast<unsigned>(code), code <= 0xff ? 2 : 4);
}

// UTF-8 text with every invalid byte replaced by U+FFFD.
std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

// The JSON the report needs, written by a few lines of our own: nlohmann-json made the 32-bit brennow-report.exe
// 45 KiB larger with its exceptions turned off (its serializer and the C runtime's formatter it calls) and 134 KiB
// larger with them on (its exception classes bring the runtime's narrow strings and standard exceptions), against
// a budget of 128 KiB for the whole file. The tests read it back with nlohmann-json. The layout is nlohmann's
// dump: two spaces a level, or all on one line.
struct TJson {
    enum class TKind { Literal, String, Array, Object };
    TKind kind = TKind::Literal;
    std::string text = "null";  // a literal's JSON text, or a string's UTF-8 text
    std::vector<TJson> items;   // an array's items, or an object's values
    std::vector<std::string> names;

    static TJson String(std::string_view value) { return {TKind::String, std::string(value), {}, {}}; }
    static TJson Number(int value) { return {TKind::Literal, std::to_string(value), {}, {}}; }
    static TJson Array() { return {TKind::Array, {}, {}, {}}; }
    static TJson Object() { return {TKind::Object, {}, {}, {}}; }
    TJson& Add(std::string name, TJson value) {
        names.push_back(std::move(name));
        items.push_back(std::move(value));
        return *this;
    }
};

// RFC 8259: quotes, backslashes and C0 controls escaped; invalid UTF-8 replaced by U+FFFD.
void WriteJsonString(std::string& out, std::string_view text) {
    static constexpr std::pair<char, char> kShortEscapes[] = {
        {'"', '"'}, {'\\', '\\'}, {'\b', 'b'}, {'\f', 'f'}, {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'},
    };
    out += '"';
    for (const char c : ValidUtf8(text)) {
        const auto shortEscape = std::find_if(std::begin(kShortEscapes), std::end(kShortEscapes),
                                              [c](const auto& escape) { return escape.first == c; });
        if (shortEscape != std::end(kShortEscapes)) {
            out += '\\';
            out += shortEscape->second;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += "\\u";
            AppendHex(out, static_cast<unsigned char>(c), 4);
        } else {
            out += c;
        }
    }
    out += '"';
}

void WriteJson(std::string& out, const TJson& value, int indent, int depth) {
    if (value.kind == TJson::TKind::Literal) {
        out += value.text;
        return;
    }
    if (value.kind == TJson::TKind::String) {
        WriteJsonString(out, value.text);
        return;
    }
    const bool object = value.kind == TJson::TKind::Object;
    if (value.items.empty()) {
        out += object ? "{}" : "[]";
        return;
    }
    const auto newLine = [&](int level) {
        if (indent >= 0) {
            out += '\n';
            out.append(static_cast<std::size_t>(indent * level), ' ');
        }
    };
    out += object ? '{' : '[';
    for (std::size_t i = 0; i < value.items.size(); ++i) {
        out += i == 0 ? "" : ",";
        newLine(depth + 1);
        if (object) {
            WriteJsonString(out, value.names[i]);
            out += indent >= 0 ? ": " : ":";
        }
        WriteJson(out, value.items[i], indent, depth + 1);
    }
    newLine(depth);
    out += object ? '}' : ']';
}

TJson JsonText(const std::optional<std::string>& text) {
    return text ? TJson::String(*text) : TJson{};
}

std::optional<std::string> RowValue(const TReportRow& row) {
    return row.state == TRowState::Read ? std::optional<std::string>(Utf8FromUtf16(row.text)) : std::nullopt;
}

std::optional<std::string> Architecture(const TReport& report) {
    return report.architecture ? std::optional<std::string>(Utf8FromUtf16(*report.architecture)) : std::nullopt;
}

std::optional<std::string> Source(const TReport& report) {
    return report.source.empty() ? std::nullopt : std::optional<std::string>(report.source);
}

std::string JoinedWarnings(const std::vector<std::string>& warnings) {
    std::string joined;
    for (const std::string& warning : warnings) {
        joined += joined.empty() ? "" : "\n";
        joined += warning;
    }
    return joined;
}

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

void AddTextLine(std::string& out, std::u16string_view caption, std::u16string_view value) {
    out += TerminalSafe(caption);
    out += ':';
    if (!value.empty()) {
        out += ' ';
        out += TerminalSafe(value);
    }
    out += '\n';
}

constexpr std::u16string_view kArchitectureCaption = u"Architecture";
constexpr std::u16string_view kFirmwareKeyCaption = u"Product key (firmware)";

}  // namespace

int WorseStatus(int a, int b) {
    const auto rank = [](int status) { return status == kExitFailure ? 3 : status == kExitBadValue ? 2 : status; };
    return rank(a) >= rank(b) ? a : b;
}

void AddFirmwareKey(TReport& report, TFirmwareKey firmware, std::string_view problemPrefix) {
    report.firmwareAsked = true;
    if (firmware.key) {
        report.firmwareKey = std::move(firmware.key);
        return;
    }
    std::string problem = std::string(problemPrefix) + firmware.problem;
    report.error = report.error ? *report.error + "; " + problem : std::move(problem);
    report.status = WorseStatus(report.status, kExitFailure);
}

std::u16string SystemTypeFor(std::u16string_view architecture) {
    for (const TArchitectureName& name : kArchitectureNames) {
        if (EqualIgnoringAsciiCase(architecture, name.stored)) {
            return std::u16string{name.systemType};
        }
    }
    return std::u16string{architecture};
}

void CollectReport(TFactSource& source, const TDateLocale& locale, bool asWindow, std::span<const TFactRow> noValueRows,
                   TReport& report) {
    TKeyKeepingSource keeping(source);
    TFactSheet sheet;
    try {
        CollectFacts(keeping, sheet, locale);
    } catch (const ERegistryException& error) {
        report.error = Utf8FromUtf16(error.Message());
        report.status = kExitBadValue;
    }
    for (std::size_t i = 0; i < kFactRowCount; ++i) {
        const TFactRow row = RowAt(i);
        report.rows[i] = sheet.Has(row) ? TReportRow{TRowState::Read, sheet.Get(row)} : TReportRow{};
    }
    if (!asWindow) {
        if (TReportRow& systemType = RowOf(report, TFactRow::SystemType); systemType.state == TRowState::Read) {
            const bool known = report.architecture && !report.architecture->empty();
            systemType = known ? TReportRow{TRowState::Read, SystemTypeFor(*report.architecture)}
                               : TReportRow{TRowState::NoValue, {}};
        }
        if (TReportRow& key = RowOf(report, TFactRow::ProductKey); key.state == TRowState::Read) {
            key.text = DecodeKeyAsDeclared(keeping.ProductId());
        }
    }
    for (const TFactRow row : noValueRows) {
        if (TReportRow& cell = RowOf(report, row); cell.state == TRowState::Read) {
            cell = TReportRow{TRowState::NoValue, {}};
        }
    }
}

std::string TerminalSafe(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xd800 && code <= 0xdbff && i + 1 < text.size() && text[i + 1] >= 0xdc00 && text[i + 1] <= 0xdfff) {
            code = 0x10000 + ((code - 0xd800) << 10) + (text[i + 1] - 0xdc00);
            ++i;
        } else if (code >= 0xd800 && code <= 0xdfff) {
            code = 0xfffd;
        }
        if (EndsLineOrEscape(code)) {
            AppendEscape(out, code);
        } else {
            utf8::append(code, std::back_inserter(out));
        }
    }
    return out;
}

std::string TerminalSafe(std::string_view utf8) {
    const std::string valid = ValidUtf8(utf8);
    return TerminalSafe(utf8::utf8to16(valid));
}

std::string ReportText(const TReport& report) {
    std::string out;
    for (std::size_t i = 0; i < kFactRowCount; ++i) {
        const TReportRow& row = report.rows[i];
        if (row.state != TRowState::Unread) {
            AddTextLine(out, FactRowCaption(RowAt(i)), row.text);
        }
    }
    if (report.architecture && !report.architecture->empty()) {
        AddTextLine(out, kArchitectureCaption, *report.architecture);
    }
    if (report.firmwareKey) {
        const std::string key = ValidUtf8(*report.firmwareKey);
        AddTextLine(out, kFirmwareKeyCaption, utf8::utf8to16(key));
    }
    return out;
}

std::string ReportJson(const TReport& report, TJsonLayout layout) {
    TJson facts = TJson::Array();
    for (std::size_t i = 0; i < kFactRowCount; ++i) {
        TJson fact = TJson::Object();
        fact.Add("caption", TJson::String(Utf8FromUtf16(FactRowCaption(RowAt(i)))));
        fact.Add("value", JsonText(RowValue(report.rows[i])));
        facts.items.push_back(std::move(fact));
    }
    TJson json = TJson::Object();
    json.Add("formatVersion", TJson::Number(kReportFormatVersion));
    json.Add("source", JsonText(Source(report)));
    json.Add("status", TJson::Number(report.status));
    json.Add("facts", std::move(facts));
    json.Add("architecture", JsonText(Architecture(report)));
    if (report.firmwareAsked) {
        json.Add("firmwareProductKey", JsonText(report.firmwareKey));
    }
    TJson warnings = TJson::Array();
    for (const std::string& warning : report.warnings) {
        warnings.items.push_back(TJson::String(warning));
    }
    json.Add("warnings", std::move(warnings));
    json.Add("error", JsonText(report.error));
    std::string out;
    WriteJson(out, json, layout == TJsonLayout::Indented ? 2 : -1, 0);
    return out + '\n';
}

std::string ReportCsvHeader() {
    std::vector<std::string> fields;
    for (const char* name : {"source", "status", "error", "warnings"}) {
        fields.push_back(CsvField(std::string(name)));
    }
    for (std::size_t i = 0; i < kFactRowCount; ++i) {
        fields.push_back(CsvField(Utf8FromUtf16(FactRowCaption(RowAt(i)))));
    }
    fields.push_back(CsvField(Utf8FromUtf16(kArchitectureCaption)));
    fields.push_back(CsvField(Utf8FromUtf16(kFirmwareKeyCaption)));
    return CsvLine(fields);
}

std::string ReportCsvRow(const TReport& report) {
    std::vector<std::string> fields = {
        CsvField(Source(report)),
        std::to_string(report.status),
        CsvField(report.error),
        CsvField(JoinedWarnings(report.warnings)),
    };
    for (const TReportRow& row : report.rows) {
        fields.push_back(CsvField(RowValue(row)));
    }
    fields.push_back(CsvField(Architecture(report)));
    fields.push_back(CsvField(report.firmwareKey));
    return CsvLine(fields);
}
