#pragma once

#include <windows.h>

#include <utility>

// Move-only owners of the Win32 handles the program acquires: registry keys, GDI objects, windows. Each
// frees its handle exactly once, on every path, errors included.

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
inline void FreeGdiObject(HGDIOBJ object) {
    DeleteObject(object);
}
inline void FreeFont(HFONT font) {
    FreeGdiObject(font);
}
inline void FreeBrush(HBRUSH brush) {
    FreeGdiObject(brush);
}
inline void FreeBitmap(HBITMAP bitmap) {
    FreeGdiObject(bitmap);
}
inline void FreeMemoryDC(HDC dc) {
    DeleteDC(dc);
}
inline void FreeWindow(HWND window) {
    DestroyWindow(window);
}
inline void FreeKernelHandle(HANDLE handle) {
    CloseHandle(handle);
}
inline void FreeKey(HKEY key) {
    RegCloseKey(key);
}
}  // namespace handle_detail

using TFont = TUniqueHandle<HFONT, handle_detail::FreeFont>;
using TBrush = TUniqueHandle<HBRUSH, handle_detail::FreeBrush>;
using TBitmap = TUniqueHandle<HBITMAP, handle_detail::FreeBitmap>;
using TMemoryDC = TUniqueHandle<HDC, handle_detail::FreeMemoryDC>;
using TKernelHandle = TUniqueHandle<HANDLE, handle_detail::FreeKernelHandle>;
// Never a predefined root such as HKEY_LOCAL_MACHINE.
using TRegKey = TUniqueHandle<HKEY, handle_detail::FreeKey>;
// A window this code created and must destroy unless the window went away first (see TForm1's WM_NCDESTROY).
using TWindow = TUniqueHandle<HWND, handle_detail::FreeWindow>;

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
