#pragma once

#include <windows.h>

#include <utility>

// Move-only owners of the Win32 handles the program acquires: GDI objects, kernel handles, local memory and DCs.
// Each frees its handle exactly once, on every path, errors included. Registry keys: TRegKey
// (registry_entry_points.h).

template <typename T, void (*Free)(T)>
class TUniqueHandle {
  public:
    TUniqueHandle() = default;
    explicit TUniqueHandle(T handle) noexcept : handle_(handle) {}
    TUniqueHandle(TUniqueHandle&& other) noexcept : handle_(other.release()) {}
    TUniqueHandle& operator=(TUniqueHandle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    TUniqueHandle(const TUniqueHandle&) = delete;
    TUniqueHandle& operator=(const TUniqueHandle&) = delete;
    ~TUniqueHandle() { reset(); }

    T get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != nullptr; }
    // Hands the handle to the caller, who then frees it.
    T release() noexcept { return std::exchange(handle_, nullptr); }
    void reset(T handle = nullptr) noexcept {
        if (handle_ != nullptr) {
            Free(handle_);
        }
        handle_ = handle;
    }

  private:
    T handle_ = nullptr;
};

namespace handle_detail {
template <typename T>
void FreeGdiObject(T object) {
    DeleteObject(object);
}
inline void FreeKernelHandle(HANDLE handle) {
    CloseHandle(handle);
}
template <typename T>
void FreeLocalMemory(T* memory) {
    LocalFree(memory);
}
}  // namespace handle_detail

using TFont = TUniqueHandle<HFONT, handle_detail::FreeGdiObject<HFONT>>;
using TBrush = TUniqueHandle<HBRUSH, handle_detail::FreeGdiObject<HBRUSH>>;
using TKernelHandle = TUniqueHandle<HANDLE, handle_detail::FreeKernelHandle>;
// CreateFileW fails with INVALID_HANDLE_VALUE, not null: an empty owner then.
inline TKernelHandle FileHandle(HANDLE handle) {
    return TKernelHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// Memory the system allocated for the caller with LocalAlloc (FORMAT_MESSAGE_ALLOCATE_BUFFER, say).
template <typename T>
using TLocalMemory = TUniqueHandle<T*, handle_detail::FreeLocalMemory<T>>;

// A DC obtained with GetDC, released with ReleaseDC.
class TWindowDC {
  public:
    explicit TWindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    ~TWindowDC() {
        if (dc_ != nullptr) {
            ReleaseDC(window_, dc_);
        }
    }
    HDC get() const { return dc_; }

  private:
    HWND window_;
    HDC dc_;
};

// An object selected into a DC for one scope; the previous one goes back on exit.
class TSelectedObject {
  public:
    TSelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    TSelectedObject(const TSelectedObject&) = delete;
    TSelectedObject& operator=(const TSelectedObject&) = delete;
    ~TSelectedObject() { SelectObject(dc_, previous_); }

  private:
    HDC dc_;
    HGDIOBJ previous_;
};
