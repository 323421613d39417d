// The hive path: any bytes as a hive file, read through hivex by the offline source and the whole
// collection. Whatever the bytes, the outcome is the facts, one of the two registry errors, or a hive error naming
// the file; the file is never written to; and the rows keep their shapes. The report's writers run on what was read
// and on the bytes themselves: the text never holds a raw control character, the JSON and the CSV always parse.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <csv.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

#include "fact_sheet.h"
#include "fuzz_check.h"
#include "hive_fact_source.h"
#include "hive_file.h"
#include "product_key.h"
#include "registry_error.h"
#include "report.h"
#include "report_csv.h"
#include "report_json.h"
#include "report_text.h"
#include "value_formatting.h"

namespace {

// The input as a file that lives in memory only; hivex opens it by name like any hive.
class TMemoryFile {
  public:
    TMemoryFile(const std::uint8_t* data, std::size_t size) : fd_(memfd_create("hive", 0)) {
        Require(fd_ >= 0, "a memory file can be made");
        Require(write(fd_, data, size) == static_cast<ssize_t>(size), "the input is written whole");
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;
    ~TMemoryFile() { close(fd_); }

    const std::string& Path() const { return path_; }
    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(lseek(fd_, 0, SEEK_END)));
        Require(pread(fd_, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "read back");
        return bytes;
    }

  private:
    int fd_;
    std::string path_;
};

bool IsRegistryMessage(const std::u16string& message) {
    return (message.starts_with(u"Invalid data type for '") || message.starts_with(u"Failed to get data for '")) &&
           message.ends_with(u"'");
}

// Reads the facts from the file as SOFTWARE, with `system` as SYSTEM (none when empty).
void ReadAll(const TMemoryFile& file, const std::string& system) {
    TFactSheet sheet;
    bool complete = false;
    try {
        THiveFactSource source(file.Path(), system);
        for (const std::string& warning : source.Warnings()) {
            Require(warning.starts_with(file.Path() + ": "), "a warning names the hive");
        }
        CollectFacts(source, sheet, EnglishDateLocale());
        source.ProcessorArchitecture();
        const std::vector<std::uint8_t> productId = source.ReadDigitalProductId();
        if (HasWindows8KeyLayout(productId)) {
            Require(DecodeWindows8ProductKey(productId).size() == 29, "a flagged key decodes to 29 characters");
        }
        complete = true;
    } catch (const ERegistryException& error) {
        Require(IsRegistryMessage(error.Message()), "a registry error carries one of the two messages");
    } catch (const EHiveError& error) {
        Require(std::string(error.what()).starts_with(file.Path() + ": "), "a hive error names the file");
    }
    if (complete) {
        Require(sheet.Get(TFactRow::SystemType) == kSystemTypeText, "the system type is the fixed text");
        const std::size_t keyLength = sheet.Get(TFactRow::ProductKey).size();
        Require(keyLength == 0 || keyLength == 29, "the key is empty or 29 characters");
        Require(!sheet.Get(TFactRow::InstallationDate).empty(), "the date always has a text");
    }
}

// What a terminal could take for the end of a line or the start of an escape sequence, as UTF-8: C0 controls
// other than the line end, DEL, C1 controls, and the line and paragraph separators.
bool HasRawControl(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        if ((byte < 0x20 && byte != '\n') || byte == 0x7f || (byte == 0xc2 && next >= 0x80 && next <= 0x9f) ||
            (byte == 0xe2 && next == 0x80 && (third == 0xa8 || third == 0xa9))) {
            return true;
        }
    }
    return false;
}

std::size_t CsvFieldCount(const std::string& line) {
    csv_parser parser;
    Require(csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) == 0, "libcsv starts");
    std::size_t fields = 0;
    std::size_t records = 0;
    const auto onField = [](void*, std::size_t, void* count) { ++*static_cast<std::size_t*>(count); };
    const auto onRecord = [](int, void*) {};
    Require(csv_parse(&parser, line.data(), line.size(), onField, onRecord, &fields) == line.size(), "the CSV parses");
    Require(csv_fini(
                &parser, onField, [](int, void* count) { ++*static_cast<std::size_t*>(count); }, &records) == 0,
            "the CSV ends whole");
    csv_free(&parser);
    return fields;
}

// Every writer on `report`: the text holds no raw control character and one line per row shown, the JSON and the
// CSV parse, and the CSV's record has the header's columns.
void CheckWriters(const TReport& report) {
    const std::string text = ReportText(report);
    Require(!HasRawControl(text), "the text holds no raw control character");
    std::size_t shown = (report.architecture && !report.architecture->empty() ? 1 : 0) + (report.firmwareKey ? 1 : 0);
    for (const TReportRow& row : report.rows) {
        shown += row.state != TRowState::Unread;
    }
    for (const TReportRow& extra : report.extras) {
        shown += extra.state == TRowState::Read;
    }
    Require(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) == shown, "one line per row shown");
    for (const TJsonLayout layout : {TJsonLayout::Indented, TJsonLayout::OneLine}) {
        const std::string json = ReportJson(report, layout);
        Require(nlohmann::json::accept(json), "the JSON parses");
        Require(layout == TJsonLayout::Indented || json.find('\n') == json.size() - 1, "a JSON line is one line");
    }
    Require(CsvFieldCount(ReportCsvRow(report)) == CsvFieldCount(ReportCsvHeader()), "the CSV has every column");
}

// The report of the file as the offline tool makes it.
void CheckReport(const TMemoryFile& file, const std::string& system) {
    TReport report;
    try {
        THiveFactSource source(file.Path(), system);
        report = CollectReport(source, EnglishDateLocale(), TRowTexts::Installation);
        Require(
            std::all_of(report.factErrors.begin(), report.factErrors.end(),
                        [&](const TFactError& error) { return error.where == file.Path() || error.where == system; }),
            "a bad value names its hive");
    } catch (const EHiveError& error) {
        report = FailedReport(file.Path(), error.what());
    }
    report.source = file.Path();
    CheckWriters(report);
}

// The input's bytes straight into a report's texts: the writers on any text at all, not only what a hive holds.
void CheckWritersOnBytes(const std::uint8_t* data, std::size_t size) {
    // The writers work character by character: the start of a hive-sized input shows all they can do.
    size = std::min<std::size_t>(size, 512);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string units = Utf16From(data, size);
    TReport report;
    report.source = bytes;
    report.rows[0] = {TRowState::Read, units};
    report.rows[1] = {TRowState::NoValue, {}};
    report.architecture = units.substr(0, units.size() / 2);
    report.firmwareAsked = true;
    report.firmwareKey = bytes.substr(0, 29);
    report.warnings = {bytes, bytes.substr(size / 2)};
    report.error = bytes;
    CheckWriters(report);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TMemoryFile file(data, size);
    // The file as SOFTWARE alone, then as SYSTEM too, so that the control-set reads run on it as well (a
    // seed holding both kinds' keys gets past both checks).
    ReadAll(file, "");
    ReadAll(file, file.Path());
    CheckReport(file, file.Path());
    CheckWritersOnBytes(data, size);
    const std::vector<std::uint8_t> after = file.Bytes();
    Require(after.size() == size && std::equal(after.begin(), after.end(), data), "the hive is never written");
    return 0;
}
