/*
 * Collects a TReport from a TFactSource and formats its fields for the writers. Rows are read step
 * by step; an ERegistryException leaves its cell Unread, adds a TFactError and worsens the status.
 * In window mode each step's own read is used and the reading stops at the first bad value;
 * otherwise InstallationRead is used and every row is tried. The extra facts and the architecture
 * are then read whatever stopped the rows, with absent values as nothing, and the source's
 * warnings go in front of the others.
 */
#include "report.h"

#include "registry_error.h"
#include "report_text.h"
#include "utf8_text.h"

namespace {

struct TArchitectureName {
    std::u16string_view stored;
    std::u16string_view systemType;
};

// SystemTypeFor matches these stored names ignoring ASCII case.
constexpr std::array<TArchitectureName, 4> kArchitectureNames = {{
    {u"x86", u"32-Bit (x86) Edition"},
    {u"AMD64", u"64-Bit (x64) Edition"},
    {u"ARM64", u"64-Bit (ARM64) Edition"},
    {u"IA64", u"64-Bit (Itanium) Edition"},
}};

TReportRow& RowOf(TReport& report, TFactRow row) {
    return report.rows[static_cast<std::size_t>(row)];
}

void RecordBadValue(TReport& report, std::u16string_view caption, const ERegistryException& error) {
    report.factErrors.push_back({caption, error.what(), error.Where()});
    // A bad value ranks below kExitFailure, so an earlier failure status is kept.
    report.status = WorseStatus(report.status, kExitBadValue);
}

// Reads one fact into `cell`: Read, NoValue when nothing is stored, or Unread with its error recorded.
bool ReadInto(TReport& report, TReportRow& cell, std::u16string_view caption, TFactRead read,
              const TFactReading& reading) {
    try {
        std::optional<std::u16string> value = read(reading);
        // A nullopt value becomes NoValue, while an empty text is still Read with empty text.
        cell = value ? TReportRow{TRowState::Read, std::move(*value)} : TReportRow{TRowState::NoValue, {}};
        return true;
    } catch (const ERegistryException& error) {
        RecordBadValue(report, caption, error);
        return false;
    }
}

std::optional<std::u16string> Architecture(const TFactReading& reading) {
    return reading.source.ProcessorArchitecture();
}

void ReadRows(TReport& report, const TFactReading& reading, TRowTexts texts) {
    const bool window = texts == TRowTexts::Window;
    for (const TFactStep& step : FactSteps()) {
        const bool read = ReadInto(report, RowOf(report, step.row), FactRowCaption(step.row),
                                   window ? step.read : InstallationRead(step), reading);
        // In window mode the first failed row ends the reading, leaving every later row in its
        // default Unread state.
        if (!read && window) {
            return;
        }
    }
}

}  // namespace

int WorseStatus(int a, int b) {
    // The rank is 3 for failure, 2 for a bad value and the status itself otherwise.
    // WorseStatus(kExitBadValue, kExitFailure) compares 2 with 3 and returns kExitFailure; on a
    // tie the first argument is kept.
    const auto rank = [](int status) { return status == kExitFailure ? 3 : status == kExitBadValue ? 2 : status; };
    return rank(a) >= rank(b) ? a : b;
}

TReport FailedReport(std::string source, std::string error) {
    TReport report;
    report.source = std::move(source);
    report.error = std::move(error);
    report.status = kExitFailure;
    return report;
}

TReport CollectReport(TFactSource& source, const TDateLocale& locale, TRowTexts texts) {
    TReport report;
    const bool window = texts == TRowTexts::Window;
    // The window always decodes the key in the older layout and shows an absent value as empty;
    // the installation mode decodes by the layout flag and gives nothing for an absent value.
    const TFactReading reading{source,
                               locale,
                               window ? DecodeProductKey : DecodeProductKeyAsDeclared,
                               window ? TAbsentValue::AsEmpty : TAbsentValue::AsNothing,
                               &report.warnings,
                               &report.numbers};
    ReadRows(report, reading, texts);
    // Only Read cells turn into NoValue, so a cell left Unread by a bad value keeps showing that
    // its read failed.
    for (const TFactRow row : source.RowsWithoutValue()) {
        if (TReportRow& cell = RowOf(report, row); cell.state == TRowState::Read) {
            cell = TReportRow{TRowState::NoValue, {}};
        }
    }
    // What the window does not show is read whatever stopped its rows.
    const TFactReading extraReading{source, locale, reading.decodeKey, TAbsentValue::AsNothing, &report.warnings};
    for (std::size_t i = 0; i < kExtraFactCount; ++i) {
        const TExtraFactName name = ExtraFactName(static_cast<TExtraFact>(i));
        ReadInto(report, report.extras[i], name.caption, name.read, extraReading);
    }
    TReportRow architecture;
    ReadInto(report, architecture, kArchitectureCaption, Architecture, extraReading);
    // An empty architecture text leaves report.architecture unset, as if unknown.
    if (architecture.state == TRowState::Read && !architecture.text.empty()) {
        report.architecture = std::move(architecture.text);
    }
    // In installation mode a Read "System Type" is replaced: by the edition name when the
    // architecture is known, by Unread when the architecture could not be read, and by NoValue
    // otherwise.
    if (TReportRow& systemType = RowOf(report, TFactRow::SystemType); !window && systemType.state == TRowState::Read) {
        systemType = report.architecture ? TReportRow{TRowState::Read, SystemTypeFor(*report.architecture)}
                     : architecture.state == TRowState::Unread ? TReportRow{}
                                                               : TReportRow{TRowState::NoValue, {}};
    }
    std::vector<std::string> sourceWarnings = source.Warnings();
    // The source's warnings are inserted at the front, before those gathered while reading.
    report.warnings.insert(report.warnings.begin(), sourceWarnings.begin(), sourceWarnings.end());
    return report;
}

void AddFirmwareProblem(TReport& report, std::string problem) {
    report.firmwareAsked = true;
    // A new problem is appended after an earlier error with "; " between them.
    report.error = report.error ? *report.error + "; " + problem : std::move(problem);
    report.status = WorseStatus(report.status, kExitFailure);
}

std::u16string SystemTypeFor(std::u16string_view architecture) {
    for (const TArchitectureName& name : kArchitectureNames) {
        if (EqualIgnoringAsciiCase(architecture, name.stored)) {
            return std::u16string{name.systemType};
        }
    }
    // A name missing from the table is returned as it is stored.
    return std::u16string{architecture};
}

std::optional<std::string> SourceField(const TReport& report) {
    // An empty source gives null rather than an empty field.
    return report.source.empty() ? std::nullopt : std::optional<std::string>(ByteExactText(report.source));
}

std::optional<std::string> RowField(const TReportRow& row) {
    return row.state == TRowState::Read ? std::optional<std::string>(Utf8FromUtf16(row.text)) : std::nullopt;
}

std::string FactErrorLine(const TFactError& error) {
    return error.where.empty() ? error.message : error.where + ": " + error.message;
}

std::optional<std::string> ArchitectureField(const TReport& report) {
    const bool known = report.architecture && !report.architecture->empty();
    return known ? std::optional<std::string>(Utf8FromUtf16(*report.architecture)) : std::nullopt;
}
