/*
 * Gives registry tests keys and values that undo themselves. TScratchKey builds its key path from
 * the running test's name, clears leftovers before creating the key, and deletes it afterwards,
 * removing the shared parents only once they are empty. TValueRestorer saves one value with
 * LoadValue and writes it back with StoreValue in its destructor, so Replace can change the value
 * freely in the meantime. Utf8 renders text for failure messages, and OpenHandleCount lets tests
 * detect leaked handles.
 */
#include "registry_test_support.h"

#include <winternl.h>

#include <cstring>

#include <gtest/gtest.h>

namespace {

constexpr std::u16string_view kTestParent = u"Software\\Brennow\\Test";
constexpr std::u16string_view kBrennowKey = u"Software\\Brennow";

// Must run within a test: current_test_info() is null outside one.
std::u16string CurrentTestName() {
    const char* name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return std::u16string(name, name + std::strlen(name));
}

// The system's handle table, counted for this process.
DWORD HandlesInSystemTable() {
    // Starts at 1 MiB and doubles while the call reports a length mismatch; any other failure
    // counts as 0 handles.
    std::vector<BYTE> buffer(1 << 20);
    ULONG needed = 0;
    NTSTATUS status = 0;
    while ((status = NtQuerySystemInformation(SystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                                              &needed)) ==
           static_cast<NTSTATUS>(0xC0000004L)) {  // STATUS_INFO_LENGTH_MISMATCH
        buffer.resize(buffer.size() * 2);
    }
    if (status != 0) {
        return 0;
    }
    const auto* info = reinterpret_cast<const SYSTEM_HANDLE_INFORMATION*>(buffer.data());
    const SYSTEM_HANDLE_ENTRY* entries = info->Handle;
    DWORD count = 0;
    for (ULONG i = 0; i < info->Count; ++i) {
        if (entries[i].OwnerPid == GetCurrentProcessId()) {
            ++count;
        }
    }
    return count;
}

// The shared parents go only once nothing else is left in them.
void DeleteIfEmpty(HKEY root, std::u16string_view keyPath, REGSAM view) {
    // A key that cannot be opened, or that still holds a subkey or a value, is left alone, so
    // other tests' keys under the same parent survive.
    const std::u16string path(keyPath);
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, Wide(path), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) {
        return;
    }
    const TRegKey key(opened);
    DWORD subkeys = 0;
    DWORD values = 0;
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) == ERROR_SUCCESS &&
        subkeys == 0 && values == 0) {
        RegDeleteKeyExW(root, Wide(path), view, 0);
    }
}

}  // namespace

TScratchKey::TScratchKey(HKEY root, REGSAM view)
    : root_(root), view_(view), name_(CurrentTestName()), path_(std::u16string(kTestParent) + u"\\" + name_) {
    // Removing first clears a key left by an earlier run of the same test; a failed create is kept
    // in status_ for the test to check through Status().
    Remove();
    HKEY key = nullptr;
    status_ = RegCreateKeyExW(root_, Wide(path_), 0, nullptr, 0, KEY_ALL_ACCESS | view_, nullptr, &key, nullptr);
    key_.reset(key);
}

TScratchKey::~TScratchKey() {
    key_.reset();
    Remove();
}

void TScratchKey::Set(std::u16string_view valueName, DWORD type, const std::vector<BYTE>& data) const {
    const std::u16string name(valueName);
    const LSTATUS status = RegSetValueExW(key_.get(), Wide(name), 0, type, data.empty() ? nullptr : data.data(),
                                          static_cast<DWORD>(data.size()));
    ASSERT_EQ(status, ERROR_SUCCESS) << "storing " << Utf8(valueName) << " under " << Utf8(path_);
}

void TScratchKey::Remove() const {
    HKEY parent = nullptr;
    if (RegOpenKeyExW(root_, Wide(std::u16string(kTestParent)), 0, KEY_ALL_ACCESS | view_, &parent) != ERROR_SUCCESS) {
        return;
    }
    const TRegKey parentKey(parent);
    // Deletes just this test's subtree, then the two parents, innermost first, since the outer one
    // cannot be empty while the inner one exists.
    RegDeleteTreeW(parentKey.get(), Wide(name_));
    for (const std::u16string_view path : {kTestParent, kBrennowKey}) {
        DeleteIfEmpty(root_, path, view_);
    }
}

TSavedValue LoadValue(HKEY key, std::u16string_view valueName) {
    const std::u16string name(valueName);
    TSavedValue value;
    DWORD size = 0;
    // The first query only measures; the second fills a buffer of that size, and the vector is
    // then trimmed to the bytes it returned.
    value.present = RegQueryValueExW(key, Wide(name), nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS;
    if (value.present) {
        value.data.resize(size);
        RegQueryValueExW(key, Wide(name), nullptr, &value.type, value.data.data(), &size);
        value.data.resize(size);
    }
    return value;
}

// RegSetValueExW counts one more unit for a string type whose data does not end in NUL when a NUL unit
// follows the data in memory (Windows does this, and Wine copies it), so the data is passed with non-NUL
// bytes after it.
LSTATUS StoreValue(HKEY key, std::u16string_view valueName, const TSavedValue& value) {
    const std::u16string name(valueName);
    if (!value.present) {
        const LSTATUS status = RegDeleteValueW(key, Wide(name));
        // Deleting a value that is already absent counts as success, so restoring an absence
        // succeeds either way.
        return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
    }
    std::vector<BYTE> padded = value.data;
    // The size passed leaves out the four padding bytes, so exactly value.data is stored.
    padded.insert(padded.end(), 4, 0xBD);
    return RegSetValueExW(key, Wide(name), 0, value.type, padded.data(), static_cast<DWORD>(value.data.size()));
}

TValueRestorer::TValueRestorer(HKEY root, std::u16string_view keyPath, std::u16string_view valueName, REGSAM view)
    : valueName_(valueName) {
    HKEY key = nullptr;
    status_ = RegOpenKeyExW(root, Wide(std::u16string(keyPath)), 0, KEY_QUERY_VALUE | KEY_SET_VALUE | view, &key);
    key_.reset(key);
    if (status_ == ERROR_SUCCESS) {
        saved_ = LoadValue(key_.get(), valueName_);
    }
}

TValueRestorer::~TValueRestorer() {
    if (key_) {
        EXPECT_EQ(StoreValue(key_.get(), valueName_, saved_), ERROR_SUCCESS) << "putting back " << Utf8(valueName_);
    }
}

LSTATUS TValueRestorer::Replace(DWORD type, std::vector<BYTE> data) const {
    return StoreValue(key_.get(), valueName_, {true, type, std::move(data)});
}

std::string Utf8(std::u16string_view text) {
    // Empty text returns early because a zero length makes WideCharToMultiByte fail; otherwise the
    // first call sizes the result and the second fills it.
    if (text.empty()) {
        return {};
    }
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int units = static_cast<int>(text.size());
    std::string result(
        static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide, units, nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, units, result.data(), static_cast<int>(result.size()), nullptr, nullptr);
    return result;
}

DWORD OpenHandleCount() {
    DWORD count = 0;
    // A zero count is replaced by counting this process's entries in the system handle table.
    GetProcessHandleCount(GetCurrentProcess(), &count);
    // Wine 8 answers 0 (with success) however many handles are open; its system handle table is right.
    return count != 0 ? count : HandlesInSystemTable();
}
