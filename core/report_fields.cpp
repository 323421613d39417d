/*
 * Builds the report's named fields, the one ordered list that both the CSV columns and the JSON
 * "fields" object walk, and formats the dates and boot mode that appear among them. Texts come
 * from the report's rows and extra facts. Numbers become decimal digits flagged as numbers, so
 * writers leave them unquoted. A fact that was not read, or has no value, is a null.
 */
#include "report_fields.h"

#include <array>
#include <chrono>

#include "utf8_text.h"

namespace {

// Takes the row's value as RowField gives it, marked as text so that CSV quotes it and JSON writes
// it as a string.
TNamedField Text(std::string_view name, const TReportRow& row) {
    return {name, RowField(row), false};
}

template <typename TNumber>
TNamedField Number(std::string_view name, std::optional<TNumber> number) {
    // A missing number stays null instead of 0, so an unknown memory size is not read as zero
    // bytes.
    return {name, number ? std::optional<std::string>(std::to_string(*number)) : std::nullopt, true};
}

// An extra fact under the name its table gives it.
TNamedField Extra(const TReport& report, TExtraFact fact) {
    // extras is indexed by the TExtraFact value, so the enum and the array must stay in the same
    // order.
    return Text(ExtraFactName(fact).field, report.extras[static_cast<std::size_t>(fact)]);
}

const TReportRow& RowOf(const TReport& report, TFactRow row) {
    return report.rows[static_cast<std::size_t>(row)];
}

// The product name and service pack without the space the window puts between them when there is no pack.
TReportRow OperatingSystem(const TReport& report) {
    // Works on a copy and strips only trailing spaces: u"Windows " becomes u"Windows", and a text
    // made only of spaces becomes empty. The report's own row keeps its text as read.
    TReportRow row = RowOf(report, TFactRow::OperatingSystem);
    while (!row.text.empty() && row.text.back() == u' ') {
        row.text.pop_back();
    }
    return row;
}

}  // namespace

std::string Iso8601Utc(std::int64_t seconds) {
    using namespace std::chrono;
    const sys_seconds moment{std::chrono::seconds(seconds)};
    // floor rounds toward the earlier day, so the remainder handed to hh_mm_ss is always within
    // one day. For example, 951782400 is exactly day 11016, 2000-02-29, with nothing left over, so
    // the time is midnight.
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss time{moment - day};
    const auto digits = [](long long value, std::size_t width) {
        // Digits pads to the given width, so month 1 prints as 01, as in the tests'
        // "1970-01-01T00:00:00Z".
        return Utf8FromUtf16(Digits(static_cast<std::uint64_t>(value), width));
    };
    return digits(static_cast<int>(date.year()), 4) + '-' + digits(static_cast<unsigned>(date.month()), 2) + '-' +
           digits(static_cast<unsigned>(date.day()), 2) + 'T' + digits(time.hours().count(), 2) + ':' +
           digits(time.minutes().count(), 2) + ':' + digits(time.seconds().count(), 2) + 'Z';
}

std::optional<std::string> CollectedAtField(const TReport& report) {
    return report.collectedAt ? std::optional(Iso8601Utc(*report.collectedAt)) : std::nullopt;
}

std::optional<std::string> BootModeWord(int mode) {
    static constexpr std::array<const char*, 3> kWords = {"normal", "safe", "safe-network"};
    // The sign is checked first, so -1 is refused before the cast to size_t could turn it into a
    // huge index.
    if (mode < 0 || static_cast<std::size_t>(mode) >= kWords.size()) {
        return std::nullopt;
    }
    return kWords[static_cast<std::size_t>(mode)];
}

// Field names and the field count never depend on the report's values, so ReportCsvHeader can take
// the header from a default report and every row lines up with it. computerName must stay first,
// because the CSV writer puts the record columns right after it.
std::vector<TNamedField> NamedFields(const TReport& report) {
    const TFactNumbers& numbers = report.numbers;
    std::vector<TNamedField> fields = {
        Text("computerName", RowOf(report, TFactRow::ComputerName)),
        Text("operatingSystem", OperatingSystem(report)),
        Extra(report, TExtraFact::DisplayVersion),
        Extra(report, TExtraFact::FullBuild),
        Extra(report, TExtraFact::EditionId),
        Extra(report, TExtraFact::InstallationType),
        Text("internalVersion", RowOf(report, TFactRow::VersionNumber)),
        Text("buildLab", RowOf(report, TFactRow::Build)),
        Text("systemType", RowOf(report, TFactRow::SystemType)),
        {"architecture", ArchitectureField(report), false},
        Text("processorType", RowOf(report, TFactRow::ProcessorType)),
        Number("totalPhysicalMemoryBytes", numbers.memoryBytes),
        Text("productId", RowOf(report, TFactRow::ProductId)),
        Text("productKey", RowOf(report, TFactRow::ProductKey)),
    };
    fields.push_back({"firmwareProductKey", report.firmwareKey, false});
    // Both date fields use this check, so they are null together, and a date number from an unread
    // row is never written. For example, 1700000000 gives "2023-11-14T22:13:20Z" and "1700000000".
    const bool dateRead = RowOf(report, TFactRow::InstallationDate).state == TRowState::Read && numbers.installDate;
    fields.push_back({"installDate", dateRead ? std::optional(Iso8601Utc(*numbers.installDate)) : std::nullopt, false});
    fields.push_back(Number("installDateUnix", dateRead ? numbers.installDate : std::nullopt));
    fields.push_back(Text("windowsFolder", RowOf(report, TFactRow::WindowsFolder)));
    fields.push_back(Text("registeredOrganization", RowOf(report, TFactRow::RegisteredOrganization)));
    fields.push_back(Text("registeredOwner", RowOf(report, TFactRow::RegisteredOwner)));
    // A mode that was read but lies outside 0 to 2 also ends up null, through BootModeWord.
    const bool bootRead = RowOf(report, TFactRow::BootMode).state == TRowState::Read && numbers.bootMode;
    fields.push_back({"bootMode", bootRead ? BootModeWord(*numbers.bootMode) : std::nullopt, false});
    fields.push_back(Text("browserVersion", RowOf(report, TFactRow::BrowserVersion)));
    return fields;
}
