#include "report_fixture.h"

TReport HostileReport() {
    TReport report;
    report.source = "/mnt/disk \"1\"\n\xff";
    for (std::size_t i = 0; i < kFactRowCount; ++i) {
        report.rows[i] = {TRowState::Read, u"value " + std::u16string(1, u'A' + static_cast<char16_t>(i))};
    }
    report.rows[0].text = u"Windows\x1b[2J\nProduct key (firmware): FAKEK-FAKEK, \"quoted\"\u2028";
    report.rows[1] = {TRowState::NoValue, {}};
    report.rows[2] = {TRowState::Read, {}};
    report.rows[14] = {TRowState::Unread, {}};
    report.architecture = u"ARM64";
    report.firmwareAsked = true;
    report.warnings = {"SOFTWARE: not cleanly written", "SYSTEM: \"also\""};
    report.error = "Invalid data type for 'X'";
    report.status = kExitBadValue;
    return report;
}
