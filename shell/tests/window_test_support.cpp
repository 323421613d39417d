/*
 * Helpers for window tests. PumpMessages drains the calling thread's queue so painting and input
 * take effect. TErrorBoxAnswerer watches this process from a second thread for a message box,
 * records it and answers it; its fields are read only after Finish joins that thread.
 * TClientCapture copies a window's client pixels into memory for colour checks. ClickAt and
 * CentreOf send a real click at a window's middle.
 */
#include "window_test_support.h"

void PumpMessages(DWORD milliseconds) {
    ULONGLONG end = GetTickCount64() + milliseconds;
    // A do-while, so even 0 ms gets one full pass over the queue; the 5 ms sleep keeps the wait
    // from spinning.
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(5);
    } while (GetTickCount64() < end);
}

TErrorBoxAnswerer::TErrorBoxAnswerer()
    : thread_([this] {
          ULONGLONG deadline = GetTickCount64() + 15000;
          DWORD self = GetCurrentProcessId();
          while (GetTickCount64() < deadline) {
              if (HWND box = FindMessageBox(self); box != nullptr) {
                  shown = ReadMessageBox(box);
                  HWND form = FindForm1(self);
                  formVisibleBehindBox = form != nullptr && IsWindowVisible(form);
                  AnswerMessageBox(box);
                  answered = true;
                  return;
              }
              Sleep(20);
          }
      }) {}

TErrorBoxAnswerer::~TErrorBoxAnswerer() {
    Finish();
}

void TErrorBoxAnswerer::Finish() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

TClientCapture::TClientCapture(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    width_ = client.right;
    height_ = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width_;
    // A negative height makes the DIB top-down, so row 0 is the top and a pixel sits at y * width
    // + x.
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Without DCX_CLIPCHILDREN the children's pixels are part of what is read.
    HDC source = GetDCEx(window, nullptr, DCX_CACHE);
    BitBlt(memory, 0, 0, width_, height_, source, 0, 0, SRCCOPY);
    ReleaseDC(window, source);
    GdiFlush();
    const auto* raw = static_cast<const DWORD*>(bits);
    pixels_.reserve(static_cast<std::size_t>(width_) * height_);
    for (int i = 0; i < width_ * height_; ++i) {
        DWORD p = raw[i];
        // DIB pixels are 0x00RRGGBB and a COLORREF is 0x00BBGGRR: 0x00FF0000 (red) becomes
        // RGB(0xFF, 0, 0), which is 0x000000FF.
        pixels_.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

COLORREF TClientCapture::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return CLR_INVALID;
    }
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

bool TClientCapture::Contains(const RECT& area, COLORREF color) const {
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (At(x, y) == color) {
                return true;
            }
        }
    }
    return false;
}

void ClickAt(POINT screenPoint) {
    // The inputs carry no coordinates or move flag, so the press and release land where the cursor
    // was just placed.
    SetCursorPos(screenPoint.x, screenPoint.y);
    INPUT inputs[2] = {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof(INPUT));
}

POINT CentreOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
