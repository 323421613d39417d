#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fact_sheet.h"
#include "registry_entry_points.h"
#include "registry_value_cases.h"
#include "wide_text.h"

// A key of the running test's own: <root>\Software\Brennow\Test\<test name> in `view`. Leftovers of an
// earlier run are removed first; the key and everything below it are removed at the end.
class TScratchKey {
  public:
    explicit TScratchKey(HKEY root = HKEY_CURRENT_USER, REGSAM view = 0);
    ~TScratchKey();
    TScratchKey(const TScratchKey&) = delete;
    TScratchKey& operator=(const TScratchKey&) = delete;

    // ERROR_SUCCESS once the key exists; ERROR_ACCESS_DENIED for HKEY_LOCAL_MACHINE without elevation.
    LSTATUS Status() const { return status_; }
    HKEY get() const { return key_.get(); }
    TRegistryRoot Root() const { return reinterpret_cast<TRegistryRoot>(root_); }
    // Relative to the root, without a leading backslash.
    const std::u16string& Path() const { return path_; }

    // Stores `data` as it is, with no terminator added; fails the test when the registry refuses.
    void Set(std::u16string_view valueName, DWORD type, const std::vector<BYTE>& data) const;

  private:
    void Remove() const;

    HKEY root_;
    REGSAM view_;
    std::u16string name_;
    std::u16string path_;
    TRegKey key_;
    LSTATUS status_ = ERROR_SUCCESS;
};

// A value as the registry holds it: present or not, its type and its bytes.
struct TSavedValue {
    bool present = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

TSavedValue LoadValue(HKEY key, std::u16string_view valueName);

// Stores exactly `value.data`, or removes the value when it is not present.
LSTATUS StoreValue(HKEY key, std::u16string_view valueName, const TSavedValue& value);

// Puts a value back as it was (type and data, or absent) when the test ends, however it ends.
class TValueRestorer {
  public:
    TValueRestorer(HKEY root, std::u16string_view keyPath, std::u16string_view valueName, REGSAM view = 0);
    ~TValueRestorer();
    TValueRestorer(const TValueRestorer&) = delete;
    TValueRestorer& operator=(const TValueRestorer&) = delete;

    LSTATUS Status() const { return status_; }
    HKEY get() const { return key_.get(); }

    // Stores another value in its place for the rest of the test.
    LSTATUS Replace(DWORD type, std::vector<BYTE> data) const;

  private:
    std::u16string valueName_;
    TRegKey key_;
    LSTATUS status_ = ERROR_SUCCESS;
    TSavedValue saved_;
};

std::string Utf8(std::u16string_view text);

// How many handles the process holds.
DWORD OpenHandleCount();
