#include "report.h"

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

TReportRow& RowOf(TReport& report, TFactRow row) {
    return report.rows[static_cast<std::size_t>(row)];
}

void RecordBadValue(TReport& report, const ERegistryException& error) {
    report.error = error.what();
    report.errorWhere = error.Where();
    report.status = kExitBadValue;
}

}  // namespace

int WorseStatus(int a, int b) {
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
    TFactSheet sheet;
    try {
        CollectFacts(source, sheet, locale, texts == TRowTexts::Window ? DecodeProductKey : DecodeProductKeyAsDeclared);
    } catch (const ERegistryException& error) {
        RecordBadValue(report, error);
    }
    for (std::size_t i = 0; i < kFactRowCount; ++i) {
        const auto row = static_cast<TFactRow>(i);
        report.rows[i] = sheet.Has(row) ? TReportRow{TRowState::Read, sheet.Get(row)} : TReportRow{};
    }
    for (const TFactRow row : source.RowsWithoutValue()) {
        if (TReportRow& cell = RowOf(report, row); cell.state == TRowState::Read) {
            cell = TReportRow{TRowState::NoValue, {}};
        }
    }
    // The window's rows do not depend on the architecture: it is read after them, whatever stopped them.
    try {
        if (std::optional<std::u16string> architecture = source.ProcessorArchitecture();
            architecture && !architecture->empty()) {
            report.architecture = std::move(architecture);
        }
    } catch (const ERegistryException& error) {
        if (report.status == kExitOk) {
            RecordBadValue(report, error);
        }
    }
    if (TReportRow& systemType = RowOf(report, TFactRow::SystemType);
        texts == TRowTexts::Installation && systemType.state == TRowState::Read) {
        systemType = report.architecture ? TReportRow{TRowState::Read, SystemTypeFor(*report.architecture)}
                                         : TReportRow{TRowState::NoValue, {}};
    }
    report.warnings = source.Warnings();
    return report;
}

void AddFirmwareProblem(TReport& report, std::string problem) {
    report.firmwareAsked = true;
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

std::optional<std::string> SourceField(const TReport& report) {
    return report.source.empty() ? std::nullopt : std::optional<std::string>(report.source);
}

std::optional<std::string> RowField(const TReportRow& row) {
    return row.state == TRowState::Read ? std::optional<std::string>(Utf8FromUtf16(row.text)) : std::nullopt;
}

std::optional<std::string> ArchitectureField(const TReport& report) {
    const bool known = report.architecture && !report.architecture->empty();
    return known ? std::optional<std::string>(Utf8FromUtf16(*report.architecture)) : std::nullopt;
}
