/*
 * Tests the hand-written JSON writer against nlohmann-json. Each report is parsed back, checked
 * value by value, and compared byte for byte with nlohmann's own dump of the same ordered object
 * in both layouts. DumpWithEscapes covers the one place where the two differ: the characters above
 * the C0 range that the writer escapes. Other tests check that no escaped character reaches the
 * text raw, that optional keys disappear when unset, and that the date and boot mode helpers work.
 */
#include "report_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "report_fields.h"
#include "report_fixture.h"
#include "report_text.h"
#include "utf8_text.h"

using nlohmann::json;

namespace {

// nlohmann-json's dump with the characters our writer escapes (which nlohmann writes raw, but for C0 controls) as
// \uXXXX: the layout our writer follows.
std::string DumpWithEscapes(const nlohmann::ordered_json& value, int indent) {
    std::string dump = value.dump(indent);
    for (char32_t code = 0x7f; code <= 0xffff; ++code) {
        if (!IsEscapedCharacter(code)) {
            continue;
        }
        // Each code is one UTF-16 unit, so the loop stays within U+FFFF, the range that four hex
        // digits cover.
        const std::string raw = Utf8FromUtf16(std::u16string(1, static_cast<char16_t>(code)));
        std::string escape = "\\u";
        AppendHexDigits(escape, static_cast<unsigned>(code), 4);
        // Replaces every occurrence, searching from the start each time; the escape is pure ASCII,
        // so it can never match the raw form again.
        for (std::size_t at; (at = dump.find(raw)) != std::string::npos;) {
            dump.replace(at, raw.size(), escape);
        }
    }
    return dump;
}

TEST(ReportJson, CarriesTheExactTextsWithNullForRowsWithoutAValue) {
    for (const TJsonLayout layout : {TJsonLayout::Indented, TJsonLayout::OneLine}) {
        const std::string text = ReportJson(HostileReport(), layout);
        ASSERT_EQ(text.back(), '\n');
        // The indented layout has many line breaks, while the one-line layout has only the final
        // one, because line breaks inside strings are escaped.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n') == 1, layout == TJsonLayout::OneLine) << text;
        const json report = json::parse(text);
        // The layout is nlohmann-json's own dump, byte for byte (its ordered kind keeps the fields' order), but for
        // the characters it leaves raw.
        EXPECT_EQ(text, DumpWithEscapes(nlohmann::ordered_json::parse(text), layout == TJsonLayout::Indented ? 2 : -1) +
                            "\n");
        EXPECT_EQ(report["formatVersion"], kReportFormatVersion);
        // Every byte of the path: a backslash doubled, a byte that is not UTF-8 as \xHH.
        EXPECT_EQ(report["source"], "/mnt/disk \"1\"\n\\\\x41\\xff");
        EXPECT_EQ(report["status"], 2);
        ASSERT_EQ(report["facts"].size(), kFactRowCount);
        EXPECT_EQ(report["facts"][0]["caption"], "Operating System");
        EXPECT_EQ(report["facts"][0]["value"],
                  "Windows\x1b[2J\nProduct key (firmware): FAKEK-FAKEK, \"quoted\"\xe2\x80\xa8");
        // facts[1] has no value and is null, while facts[2] holds an empty text and is "", so the
        // two stay distinct.
        EXPECT_TRUE(report["facts"][1]["value"].is_null());
        EXPECT_EQ(report["facts"][2]["value"], "");
        EXPECT_EQ(report["facts"][5]["value"], "Win\\x1b \\\\ \\u2028");
        EXPECT_EQ(report["facts"][6]["value"], Utf8FromUtf16(u"\u202egnp.exe\u200b\u2066\ufeff\u0085\u009b"));
        EXPECT_EQ(report["facts"][7]["value"], "=HYPERLINK(\"http://example.invalid\",\"open\")");
        // JSON keeps a text that starts like a formula unchanged; only the CSV writer adds an
        // apostrophe.
        EXPECT_EQ(report["facts"][11]["value"], "\t=1");
        EXPECT_TRUE(report["facts"][14]["value"].is_null());
        EXPECT_EQ(report["architecture"], "ARM64");
        EXPECT_TRUE(report["firmwareProductKey"].is_null());
        EXPECT_EQ(report["warnings"], json({"SOFTWARE: not cleanly written", "SYSTEM: \"also\""}));
        EXPECT_TRUE(report["error"].is_null());
        EXPECT_EQ(report["tool"], "brennow-offline");
        EXPECT_EQ(report["toolVersion"], std::string(kBrennowVersion));
        EXPECT_EQ(report["collectedAt"], "2025-12-16T00:00:00Z");
        // The named fields: texts exact (the product name without a trailing blank), numbers as numbers.
        const json& fields = report["fields"];
        EXPECT_EQ(fields["operatingSystem"],
                  "Windows\x1b[2J\nProduct key (firmware): FAKEK-FAKEK, \"quoted\"\xe2\x80\xa8");
        EXPECT_EQ(fields["displayVersion"], "23H2\x1b]0;title\x07");
        EXPECT_TRUE(fields["fullBuild"].is_null());
        EXPECT_TRUE(fields["editionId"].is_null());
        EXPECT_EQ(fields["installationType"], "Client");
        EXPECT_TRUE(fields["computerName"].is_null());
        EXPECT_TRUE(fields["systemType"].is_null());
        EXPECT_EQ(fields["architecture"], "ARM64");
        EXPECT_EQ(fields["totalPhysicalMemoryBytes"], 17179869184u);
        // 1700000000 seconds is 19675 days plus 80000 seconds, which is 2023-11-14 at 22:13:20.
        EXPECT_EQ(fields["installDate"], "2023-11-14T22:13:20Z");
        EXPECT_EQ(fields["installDateUnix"], 1700000000);
        EXPECT_EQ(fields["bootMode"], "safe-network");
        EXPECT_EQ(fields["productId"], "value D");
        EXPECT_TRUE(fields["firmwareProductKey"].is_null());
        // ordered_json keeps the written order, which shows that computerName is the first named
        // field.
        EXPECT_EQ(nlohmann::ordered_json::parse(text)["fields"].begin().key(), "computerName");
        EXPECT_EQ(
            report["factErrors"],
            json::parse(R"([{"caption": "PC Name", "error": "/mnt/SOFT\"WARE: Invalid data type for 'X'\n\u001b[2J"},
                                  {"caption": "Edition ID", "error": "Failed to get data for 'EditionID'"}])"));
    }
}

// Nothing the writer leaves raw can steer a terminal that shows the JSON: every escaped character is \uXXXX (or a
// short escape), and the only raw control is the indented layout's own line break.
TEST(ReportJson, WritesEveryEscapedCharacterAsAnEscape) {
    for (const TJsonLayout layout : {TJsonLayout::Indented, TJsonLayout::OneLine}) {
        const std::string text = ReportJson(HostileReport(), layout);
        for (const char16_t unit : Utf16FromUtf8(text)) {
            // Line feed is the only escaped character allowed raw: it covers the indented layout's
            // breaks and the final newline.
            EXPECT_TRUE(unit == u'\n' || !IsEscapedCharacter(unit)) << "raw U+" << std::hex << int{unit};
        }
        for (const char* escape : {"\\u202e", "\\u200b", "\\u2066", "\\ufeff", "\\u0085", "\\u009b", "\\u2028"}) {
            EXPECT_NE(text.find(escape), std::string::npos) << escape;
        }
    }
    // Builds a row holding every BMP character the writer escapes; it must read back exactly and
    // leave no escaped unit raw in the one-line text.
    TReport every;
    std::u16string all;
    for (char32_t code = 0; code <= 0xffff; ++code) {
        if (IsEscapedCharacter(code)) {
            all += static_cast<char16_t>(code);
        }
    }
    every.rows[0] = {TRowState::Read, all};
    const std::string text = ReportJson(every, TJsonLayout::OneLine);
    EXPECT_EQ(json::parse(text)["facts"][0]["value"], Utf8FromUtf16(all));
    // The final newline is cut off first, so any raw line feed at all fails here.
    for (const char16_t unit : Utf16FromUtf8(text.substr(0, text.size() - 1))) {
        EXPECT_FALSE(IsEscapedCharacter(unit)) << "raw U+" << std::hex << int{unit};
    }
}

TEST(ReportJson, LeavesOutTheFirmwareKeyWhenItWasNotAskedFor) {
    // A default report did not ask for the firmware key and has no source, no warnings and no
    // date, so each optional part shows its empty form.
    const json report = json::parse(ReportJson(TReport{}, TJsonLayout::OneLine));
    EXPECT_FALSE(report.contains("firmwareProductKey"));
    EXPECT_TRUE(report["source"].is_null());
    EXPECT_TRUE(report["architecture"].is_null());
    EXPECT_TRUE(report["error"].is_null());
    // Empty lists are written as [], not as null.
    EXPECT_EQ(report["warnings"], json::array());
    EXPECT_EQ(report["factErrors"], json::array());
    EXPECT_FALSE(report["fields"].contains("firmwareProductKey"));
    // installDate is null because the default report's date row was not read.
    EXPECT_TRUE(report["fields"]["installDate"].is_null());
    EXPECT_TRUE(report["collectedAt"].is_null());
}

TEST(ReportFields, DatesInUtcAndBootModesAsWords) {
    EXPECT_EQ(Iso8601Utc(0), "1970-01-01T00:00:00Z");
    // 951782400 checks the leap day 2000-02-29. 4294967295, the largest 32-bit unsigned count,
    // lands on 2106-02-07T06:28:15Z, past the range of 32-bit signed seconds.
    EXPECT_EQ(Iso8601Utc(951782400), "2000-02-29T00:00:00Z");
    EXPECT_EQ(Iso8601Utc(4294967295), "2106-02-07T06:28:15Z");
    EXPECT_EQ(BootModeWord(0), "normal");
    EXPECT_EQ(BootModeWord(1), "safe");
    EXPECT_EQ(BootModeWord(2), "safe-network");
    // Only 0 to 2 have words; 3 and -1 fall just outside the table on either side.
    EXPECT_EQ(BootModeWord(3), std::nullopt);
    EXPECT_EQ(BootModeWord(-1), std::nullopt);
}

}  // namespace
