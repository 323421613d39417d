#include "output_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "brennow_error.h"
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

// A scratch folder under the temporary folder, the current folder while it lives; removed with what is in it.
class TCurrentScratchFolder {
  public:
    TCurrentScratchFolder() {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        GetCurrentDirectoryW(MAX_PATH, previous_);
        path_ = FromWide(base) + u"brennow-output-devices-" + FromWide(std::to_wstring(GetCurrentProcessId()));
        CreateDirectoryW(Wide(path_), nullptr);
        EXPECT_TRUE(SetCurrentDirectoryW(Wide(path_))) << "error " << GetLastError();
    }
    ~TCurrentScratchFolder() {
        SetCurrentDirectoryW(previous_);
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW(Wide(path_ + u"\\*"), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                DeleteFileW(Wide(path_ + u"\\" + FromWide(found.cFileName)));
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(Wide(path_));
    }
    TCurrentScratchFolder(const TCurrentScratchFolder&) = delete;
    TCurrentScratchFolder& operator=(const TCurrentScratchFolder&) = delete;

    const std::u16string& Path() const { return path_; }
    // How many files it holds.
    int Files() const {
        int files = 0;
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW(Wide(path_ + u"\\*"), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                files += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        return files;
    }

  private:
    wchar_t previous_[MAX_PATH] = {};
    std::u16string path_;
};

// A device cannot be replaced by a rename: NUL and its kin, and a named pipe, are written to directly, with no
// temporary file beside them.
TEST(OutputFileTest, ADeviceIsWrittenToDirectly) {
    const TCurrentScratchFolder folder;
    for (const std::u16string_view device : {u"NUL", u"nul", u"\\\\.\\NUL"}) {
        SCOPED_TRACE(Utf8(device));
        EXPECT_NO_THROW(WriteFileWhole(device, "a report"));
    }
    EXPECT_EQ(folder.Files(), 0) << "a temporary file, or a file named like a device";

    const std::u16string pipeName = u"\\\\.\\pipe\\brennow-output-" + FromWide(std::to_wstring(GetCurrentProcessId()));
    const TKernelHandle pipe = FileHandle(
        CreateNamedPipeW(Wide(pipeName), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 65536, 0, nullptr));
    ASSERT_TRUE(pipe) << "error " << GetLastError();
    EXPECT_NO_THROW(WriteFileWhole(pipeName, "through the pipe"));
    std::string received(64, '\xbd');
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(pipe.get(), received.data(), static_cast<DWORD>(received.size()), &read, nullptr))
        << "error " << GetLastError();
    received.resize(read);
    EXPECT_EQ(received, "through the pipe");
}

// A folder in the file's place is refused at once, saying so, and nothing is left in it or beside it.
TEST(OutputFileTest, AFolderIsRefusedAtOnce) {
    const TCurrentScratchFolder folder;
    ASSERT_TRUE(CreateDirectoryW(L"PC.json", nullptr)) << "error " << GetLastError();
    for (const std::u16string& path : {std::u16string(u"PC.json"), folder.Path() + u"\\PC.json"}) {
        SCOPED_TRACE(Utf8(path));
        const DWORD start = GetTickCount();
        try {
            WriteFileWhole(path, "a report");
            ADD_FAILURE() << "written";
        } catch (const EOutputError& error) {
            EXPECT_EQ(std::string(error.what()), "cannot write " + Utf8(path) + ": it is a folder");
        }
        // Not after the tries that wait out another writer's rename (two seconds in all).
        EXPECT_LT(GetTickCount() - start, 500u);
    }
    EXPECT_EQ(folder.Files(), 0);
    EXPECT_TRUE(RemoveDirectoryW(L"PC.json")) << "the folder is left empty";
}

}  // namespace
