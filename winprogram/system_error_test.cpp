#include "system_error.h"

#include <gtest/gtest.h>

#include <string>

#include "utf8_text.h"
#include "wide_text.h"

namespace {

// The customer bit set: no system has a message for it.
constexpr DWORD kErrorWithoutMessage = 0x2000abcd;

TEST(SystemErrorTest, AnErrorWithoutAMessageIsNamedByItsNumber) {
    EXPECT_EQ(SystemMessage(kErrorWithoutMessage, TMessageLines::kAsWritten), L"");
    EXPECT_EQ(SystemMessage(kErrorWithoutMessage, TMessageLines::kJoined), L"");
    EXPECT_EQ(SystemErrorText(kErrorWithoutMessage), "system error (error 536914893)");
}

// The wording is the system's (Windows: "Access is denied.", Wine: "Access denied."); the form around it is ours.
TEST(SystemErrorTest, AConsoleLineIsTheSystemsMessageOnOneLineWithItsNumber) {
    const DWORD errors[] = {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_NOT_ENOUGH_MEMORY};
    for (const DWORD error : errors) {
        const std::string line = SystemErrorText(error);
        SCOPED_TRACE(line);
        const std::string number = " (error " + std::to_string(error) + ")";
        ASSERT_TRUE(line.ends_with(number));
        const std::string text = line.substr(0, line.size() - number.size());
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << "one line";
        EXPECT_NE(text.back(), ' ');
        const std::string joined = Utf8FromUtf16(FromWide(SystemMessage(error, TMessageLines::kJoined)));
        EXPECT_EQ(joined.rfind(text, 0), 0u) << joined;
    }
}

}  // namespace
