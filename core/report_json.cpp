/*
 * Writes a report as JSON by first building a small tree of TJson values and then serializing it
 * in one recursive pass. ReportJson fills a fixed order of top-level keys, a facts array with one
 * caption/value object per fact row, and the named fields. It adds the partition offset and the
 * firmware key only when the report has them. WriteJson handles nesting and layout, and
 * WriteJsonString escapes quotes, backslashes and every character IsEscapedCharacter picks out, so
 * the only raw line breaks are the indented layout's own and the final newline.
 */
#include "report_json.h"

#include <utf8.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "report_fields.h"
#include "report_text.h"
#include "utf8_text.h"

namespace {

// The JSON the report needs, written by a few lines of our own: nlohmann-json's serializer (and the C runtime's
// formatter it calls) would not fit the Windows tool's size budget. The tests read it back with nlohmann-json.
// The layout is nlohmann's dump: two spaces a level, or all on one line.
struct TJson {
    // A Literal's text is written verbatim, which is how null, numbers and a number field's digits
    // come out unquoted; a default TJson is the Literal "null".
    enum class TKind { Literal, String, Array, Object };
    TKind kind = TKind::Literal;
    std::string text = "null";  // a literal's JSON text, or a string's UTF-8 text
    std::vector<TJson> items;   // an array's items, or an object's values
    // Holds an object's keys at the same index as their values in items; only Add keeps the two
    // vectors in step, and WriteJson reads names[i] for each item.
    std::vector<std::string> names;

    static TJson String(std::string_view value) { return {TKind::String, std::string(value), {}, {}}; }
    static TJson Number(int value) { return {TKind::Literal, std::to_string(value), {}, {}}; }
    static TJson Count(std::uint64_t value) { return {TKind::Literal, std::to_string(value), {}, {}}; }
    // A null field becomes JSON null, and a number field's digits are written as a literal with no
    // quotes.
    static TJson Field(const TNamedField& field) {
        return !field.value   ? TJson{}
               : field.number ? TJson{TKind::Literal, *field.value, {}, {}}
                              : String(*field.value);
    }
    static TJson Array() { return {TKind::Array, {}, {}, {}}; }
    static TJson Object() { return {TKind::Object, {}, {}, {}}; }
    static TJson Text(const std::optional<std::string>& text) { return text ? String(*text) : TJson{}; }
    // Returns the object so that calls can be chained; keys are written in the order they are
    // added.
    TJson& Add(std::string name, TJson value) {
        names.push_back(std::move(name));
        items.push_back(std::move(value));
        return *this;
    }
};

// RFC 8259: quotes, backslashes and the characters text from outside never shows raw (IsEscapedCharacter: controls,
// separators, format controls) escaped, so a parser reads the exact text and a terminal shows none of them raw;
// invalid UTF-8 replaced by U+FFFD.
void WriteJsonString(std::string& out, std::string_view text) {
    static constexpr std::pair<char32_t, char> kShortEscapes[] = {
        {U'"', '"'}, {U'\\', '\\'}, {U'\b', 'b'}, {U'\f', 'f'}, {U'\n', 'n'}, {U'\r', 'r'}, {U'\t', 't'},
    };
    out += '"';
    // Invalid bytes are replaced first, so the unchecked decoder below only ever sees well-formed
    // UTF-8.
    const std::string valid = ValidUtf8(text);
    for (auto at = valid.begin(); at != valid.end();) {
        const auto start = at;
        // next moves at past one whole character, so start to at covers that character's original
        // bytes, which are copied unchanged when no escape applies.
        const auto code = static_cast<char32_t>(utf8::unchecked::next(at));
        const auto shortEscape = std::find_if(std::begin(kShortEscapes), std::end(kShortEscapes),
                                              [code](const auto& escape) { return escape.first == code; });
        if (shortEscape != std::end(kShortEscapes)) {
            out += '\\';
            out += shortEscape->second;
        } else if (IsEscapedCharacter(code)) {
            out += "\\u";
            AppendHexDigits(out, static_cast<unsigned>(code), 4);
        } else {
            out.append(start, at);
        }
    }
    out += '"';
}

// An indent below zero means one line: no line breaks, and no space after a key's colon.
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
    // An empty container is written as {} or [] with no line break, which matches nlohmann's dump.
    if (value.items.empty()) {
        out += object ? "{}" : "[]";
        return;
    }
    // With indent 2, the top object's keys start after 2 spaces and its closing brace sits at the
    // line start; each nested level adds 2 more spaces.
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

}  // namespace

std::string ReportJson(const TReport& report, TJsonLayout layout) {
    TJson facts = TJson::Array();
    // Rows are indexed by their TFactRow value, so every fact row appears in enum order; a row
    // without a value gives null through TJson::Text.
    for (std::size_t i = 0; i < kFactRowCount; ++i) {
        TJson fact = TJson::Object();
        fact.Add("caption", TJson::String(Utf8FromUtf16(FactRowCaption(static_cast<TFactRow>(i)))));
        fact.Add("value", TJson::Text(RowField(report.rows[i])));
        facts.items.push_back(std::move(fact));
    }
    TJson fields = TJson::Object();
    for (const TNamedField& field : NamedFields(report)) {
        // The firmware key is both a named field and a top-level key, and both are left out unless
        // it was asked for. A missing key therefore means it was not asked for, and a null means
        // it was asked for but not found.
        if (field.name != "firmwareProductKey" || report.firmwareAsked) {
            fields.Add(std::string(field.name), TJson::Field(field));
        }
    }
    TJson json = TJson::Object();
    json.Add("formatVersion", TJson::Number(kReportFormatVersion));
    json.Add("tool", TJson::String(report.tool));
    json.Add("toolVersion", TJson::String(kBrennowVersion));
    json.Add("collectedAt", TJson::Text(CollectedAtField(report)));
    json.Add("source", TJson::Text(SourceField(report)));
    // Uses Count because the offset is a 64-bit unsigned value.
    if (report.partitionOffset) {
        json.Add("partitionOffset", TJson::Count(*report.partitionOffset));
    }
    json.Add("status", TJson::Number(report.status));
    json.Add("facts", std::move(facts));
    json.Add("fields", std::move(fields));
    json.Add("architecture", TJson::Text(ArchitectureField(report)));
    if (report.firmwareAsked) {
        json.Add("firmwareProductKey", TJson::Text(report.firmwareKey));
    }
    TJson warnings = TJson::Array();
    for (const std::string& warning : report.warnings) {
        warnings.items.push_back(TJson::String(warning));
    }
    json.Add("warnings", std::move(warnings));
    TJson factErrors = TJson::Array();
    for (const TFactError& error : report.factErrors) {
        TJson item = TJson::Object();
        item.Add("caption", TJson::String(Utf8FromUtf16(error.caption)));
        item.Add("error", TJson::String(FactErrorLine(error)));
        factErrors.items.push_back(std::move(item));
    }
    json.Add("factErrors", std::move(factErrors));
    json.Add("error", TJson::Text(report.error));
    std::string out;
    // Uses two spaces a level, or -1 for one line; the newline is added once in either layout, so
    // the one-line form is a single JSON Lines record.
    WriteJson(out, json, layout == TJsonLayout::Indented ? 2 : -1, 0);
    return out + '\n';
}
