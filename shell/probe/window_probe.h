#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Reading a running Brennow main window from outside: used by the driver program and the end-to-end tests.
// Windows are found by class (on every desktop of the window station, so a Wine virtual desktop started
// with "explorer /desktop=..." is searched too) and cells by control id, never by caption text.

struct TErrorBoxText {
    std::wstring caption;
    std::wstring text;
};

struct TFactPair {
    std::wstring caption;
    std::wstring value;
};

// The Brennow main window (visible or not) of `processId`, or of any process when it is 0.
HWND FindForm1(DWORD processId = 0);
// Whether the window is shown. IsWindowVisible would say no for a window on another desktop than the
// caller's, as with a Wine virtual desktop.
bool IsShown(HWND window);

// A message box (dialog class "#32770") shown by `processId`.
HWND FindMessageBox(DWORD processId);

TErrorBoxText ReadMessageBox(HWND box);
// Presses OK.
void AnswerMessageBox(HWND box);

// The fifteen rows in display order: the caption cell's and the value cell's text.
std::vector<TFactPair> ReadFactPairs(HWND form);

// The text of a window of any process (WM_GETTEXT, which Windows marshals across processes).
std::wstring ReadWindowText(HWND window);

std::string ToUtf8(const std::wstring& text);
