#pragma once

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "window_probe.h"

// Runs this thread's messages for a while, so that painting and posted input take effect.
void PumpMessages(DWORD milliseconds);

// Answers the first error box this process shows, from a second thread (the box's modal loop blocks the
// test's own thread), remembering what it said and whether the main window was visible behind it.
class TErrorBoxAnswerer {
  public:
    TErrorBoxAnswerer();
    ~TErrorBoxAnswerer();
    TErrorBoxAnswerer(const TErrorBoxAnswerer&) = delete;
    TErrorBoxAnswerer& operator=(const TErrorBoxAnswerer&) = delete;

    // Waits for the thread; then the fields below are final.
    void Finish();

    bool answered = false;
    TErrorBoxText shown;
    bool formVisibleBehindBox = false;

  private:
    std::thread thread_;
};

// The window's client area as drawn, read back pixel by pixel.
class TClientCapture {
  public:
    explicit TClientCapture(HWND window);
    COLORREF At(int x, int y) const;
    bool Contains(const RECT& area, COLORREF color) const;
    int Width() const { return width_; }
    int Height() const { return height_; }

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<COLORREF> pixels_;
};

// A real mouse click (through the input queue) at a point of the screen.
void ClickAt(POINT screenPoint);
POINT CentreOf(HWND window);
