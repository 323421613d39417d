#pragma once

#include <windows.h>

#include <array>
#include <ostream>
#include <string>

// The main window as the design describes it, written down independently of the program's own tables,
// and the checks built on it. They work on a window of this process or of another one.

struct TExpectedRow {
    int top;
    int captionEdit;
    int valueEdit;
    const wchar_t* caption;
    bool boldValue;
    int captionTab;
    int valueTab;
};

inline constexpr std::array<TExpectedRow, 15> kExpectedRows = {{
    {92, 16, 1, L"Operating System", true, 10, 1},
    {123, 4, 2, L"System Type", false, 22, 21},
    {154, 11, 10, L"Total Physical RAM", false, 24, 23},
    {186, 26, 12, L"Product Id", false, 17, 8},
    {217, 27, 13, L"Activation Code", false, 18, 9},
    {248, 18, 3, L"Build Version", false, 11, 2},
    {279, 30, 29, L"Internal Version", false, 20, 19},
    {310, 19, 5, L"Processor", false, 12, 3},
    {341, 20, 6, L"Installation Date", false, 13, 4},
    {372, 23, 9, L"Installation Folder", false, 16, 7},
    {403, 21, 7, L"Reg. Organization", false, 14, 5},
    {434, 22, 8, L"Reg. Owner", false, 15, 6},
    {465, 15, 14, L"System Boot Type", false, 26, 25},
    {496, 24, 17, L"Internet Explorer", false, 28, 27},
    {527, 28, 25, L"PC Name", false, 30, 29},
}};

struct TBox {
    int left;
    int top;
    int width;
    int height;
    bool operator==(const TBox&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TBox& box);

// A control's rectangle in its parent's client coordinates.
TBox BoxInParent(HWND control);

// A test-side font of the design: `designHeight` pixels at 96 dpi, converted for `dpi`.
HFONT CreateTestFont(int designHeight, int dpi, bool bold, bool underline);
SIZE MeasureText(HFONT font, const std::wstring& text);

// The scale the design promises: the "0" height of Tahoma 11 px (at `dpi`) over 13.
struct TExpectedScale {
    int zeroHeight;
    int operator()(int value) const { return MulDiv(value, zeroHeight, 13); }
};
TExpectedScale ExpectedScale(int dpi);

HWND Panel1Of(HWND form);
HWND HeaderControl(HWND form, int id);
HWND EditOf(HWND form, int editNumber);

// Every control's rectangle, the client area and (for a normal window) the centred position.
void ExpectGeometry(HWND form, int dpi);

std::wstring TextOf(HWND window);
