#include "output_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "registry_test_support.h"
#include "wide_text.h"

namespace {

TEST(OutputFileTest, FullPathsTakeTheirExtendedLengthForm) {
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"C:\\keys\\PC.txt", u"\\\\?\\C:\\keys\\PC.txt"},
        {u"\\\\server\\keys\\PC.txt", u"\\\\?\\UNC\\server\\keys\\PC.txt"},
        {u"\\\\?\\C:\\keys\\PC.txt", u"\\\\?\\C:\\keys\\PC.txt"},
        {u"\\\\?\\UNC\\server\\keys\\PC.txt", u"\\\\?\\UNC\\server\\keys\\PC.txt"},
        {u"\\\\.\\NUL", u"\\\\.\\NUL"},
    };
    for (const auto& [path, extended] : cases) {
        EXPECT_EQ(ExtendedLengthPath(path), extended) << Utf8(path);
    }
}

std::string ReadAll(const std::u16string& path) {
    const TKernelHandle file = FileHandle(CreateFileW(Wide(path), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    std::string bytes(64, '\xbd');
    DWORD read = 0;
    EXPECT_TRUE(file && ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr));
    bytes.resize(read);
    return bytes;
}

TEST(OutputFileTest, ReplacesAnExistingFileWholeAndTakesARelativeName) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::u16string path = FromWide(folder) + u"brennow-output-file-test.txt";
    DeleteFileW(Wide(path));
    EXPECT_NO_THROW(WriteFileWhole(path, "first, and longer than the second"));
    EXPECT_NO_THROW(WriteFileWhole(path, "second"));
    EXPECT_EQ(ReadAll(path), "second");

    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_TRUE(SetCurrentDirectoryW(folder));
    EXPECT_NO_THROW(WriteFileWhole(u"brennow-output-file-test.txt", "third"));
    SetCurrentDirectoryW(current);
    EXPECT_EQ(ReadAll(path), "third");
    EXPECT_TRUE(DeleteFileW(Wide(path)));
}

}  // namespace
