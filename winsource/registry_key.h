#pragma once

#include <windows.h>

#include <utility>

// An open registry key, closed when its owner goes out of scope, on error paths too. Empty when nothing
// was opened. Never holds a predefined root such as HKEY_LOCAL_MACHINE.
class TRegKey {
  public:
    TRegKey() = default;
    explicit TRegKey(HKEY key) noexcept : key_(key) {}
    TRegKey(TRegKey&& other) noexcept : key_(other.release()) {}
    TRegKey& operator=(TRegKey&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    TRegKey(const TRegKey&) = delete;
    TRegKey& operator=(const TRegKey&) = delete;
    ~TRegKey() { reset(); }

    HKEY get() const noexcept { return key_; }
    // Hands the key to the caller, who then closes it.
    HKEY release() noexcept { return std::exchange(key_, nullptr); }
    void reset(HKEY key = nullptr) noexcept {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
        key_ = key;
    }
    explicit operator bool() const noexcept { return key_ != nullptr; }

  private:
    HKEY key_ = nullptr;
};
