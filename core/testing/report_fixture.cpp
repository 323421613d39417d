/*
 * Builds one report with every row and extra in a known state, plus hostile text for the writers
 * to escape or quote. The loop names rows by index, so row 3 reads "value D". The assignments
 * after it then override single rows.
 */
#include "report_fixture.h"

TReport HostileReport() {
    TReport report;
    report.source = "/mnt/disk \"1\"\n\\x41\xff";
    for (std::size_t i = 0; i < kFactRowCount; ++i) {
        report.rows[i] = {TRowState::Read, u"value " + std::u16string(1, u'A' + static_cast<char16_t>(i))};
    }
    // A raw ESC sequence plus a newline and a fake caption: a writer that lets these through shows
    // a forged line.
    report.rows[0].text = u"Windows\x1b[2J\nProduct key (firmware): FAKEK-FAKEK, \"quoted\"\u2028";
    // Row 1 (NoValue) and row 2 (read but empty) must both show the caption with no value.
    report.rows[1] = {TRowState::NoValue, {}};
    report.rows[2] = {TRowState::Read, {}};
    report.rows[4].text = u"1=1, -2";
    // Stored escapes, not characters: they must read differently from an escaped ESC or separator.
    report.rows[5].text = u"Win\\x1b \\\\ \\u2028";
    report.rows[6].text = u"\u202egnp.exe\u200b\u2066\ufeff\u0085\u009b";
    report.rows[7].text = u"=HYPERLINK(\"http://example.invalid\",\"open\")";
    report.rows[8].text = u"+1";
    report.rows[9].text = u"-1";
    report.rows[10].text = u"@SUM(A1)";
    report.rows[11].text = u"\t=1";
    report.rows[12].text = u"\r=1";
    report.rows[14] = {TRowState::Unread, {}};
    report.extras[0] = {TRowState::Read, u"23H2\x1b]0;title\x07"};
    report.extras[1] = {TRowState::NoValue, {}};
    report.extras[3] = {TRowState::Read, u"Client"};
    report.numbers = {1700000000, 17179869184, 2};
    report.tool = "brennow-offline";
    report.collectedAt = 1765843200;
    report.architecture = u"ARM64";
    report.firmwareAsked = true;
    report.warnings = {"SOFTWARE: not cleanly written", "SYSTEM: \"also\""};
    report.factErrors = {{u"PC Name", "Invalid data type for 'X'\n\x1b[2J", "/mnt/SOFT\"WARE"},
                         {u"Edition ID", "Failed to get data for 'EditionID'", ""}};
    report.status = kExitBadValue;
    return report;
}
