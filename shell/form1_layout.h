#pragma once

#include <array>
#include <cstddef>

#include "design_units.h"
#include "fact_sheet.h"
#include "maker_settings.h"

// Where every control of the main window sits, at 96 dpi for a form font whose "0" is 13 pixels high.
// Shared with the driver program, which finds the window by class and the cells by id.

inline constexpr wchar_t kForm1ClassName[] = L"Brennow.TForm1";
inline constexpr wchar_t kForm1Caption[] = L"Brennow v1.0";

inline constexpr int kDesignTextHeight = 13;
inline constexpr int kClientWidth = 541;
inline constexpr int kClientHeight = 575;

// Ids stay clear of IDOK and IDCANCEL, which dialog navigation sends for Enter and Escape.
inline constexpr int kPanel1Id = 10;
inline constexpr int kLabel2Id = 11;
inline constexpr int kLabel3Id = 12;
inline constexpr int kButton1Id = 13;
inline constexpr int kFirstEditNumber = 1;
inline constexpr int kLastEditNumber = 30;
constexpr int EditId(int editNumber) {
    return 100 + editNumber;
}

enum class TFontRole : std::size_t { Form, Heading, Link, Bold, Count };

inline constexpr std::array<TFontSpec, static_cast<std::size_t>(TFontRole::Count)> kFontSpecs = {{
    {L"Tahoma", 11, false, false},  // Form
    {L"Tahoma", 19, false, false},  // Heading
    {L"Tahoma", 11, false, true},   // Link
    {L"Tahoma", 11, true, false},   // Bold
}};

inline constexpr TRect kPanel1Bounds = {0, 0, kClientWidth, 68};

enum class THeaderKind { Label, LinkLabel, PushButton };

// Header controls, children of Panel1. A label's size follows its text (width and height 0 here).
struct THeaderControl {
    int id;
    THeaderKind kind;
    TRect bounds;
    const wchar_t* text;
    TFontRole font;
};
inline constexpr std::array<THeaderControl, 3> kHeaderControls = {{
    {kLabel2Id, THeaderKind::Label, {22, 10, 0, 0}, kForm1Caption, TFontRole::Heading},
    {kLabel3Id, THeaderKind::LinkLabel, {23, 39, 0, 0}, MakerHostCaption, TFontRole::Link},
    {kButton1Id, THeaderKind::PushButton, {367, 19, 136, 28}, L"Hide IP Address", TFontRole::Form},
}};

inline constexpr int kCaptionCellLeft = 23;
inline constexpr int kCaptionCellWidth = 178;
inline constexpr int kValueCellLeft = 207;
inline constexpr int kValueCellWidth = 312;
inline constexpr int kCellHeight = 25;

// One row of the sheet: a caption cell (its text is the row's caption) beside a value cell.
struct TRowLayout {
    TFactRow row;
    int top;
    int captionCell;  // number of the EditN holding the caption
    int valueCell;    // number of the EditN holding the value
    bool boldValue;
    int captionTabOrder;
    int valueTabOrder;
};
inline constexpr std::array<TRowLayout, kFactRowCount> kRowLayout = {{
    {TFactRow::OperatingSystem, 92, 16, 1, true, 10, 1},
    {TFactRow::SystemType, 123, 4, 2, false, 22, 21},
    {TFactRow::TotalPhysicalMemory, 154, 11, 10, false, 24, 23},
    {TFactRow::ProductId, 186, 26, 12, false, 17, 8},
    {TFactRow::ProductKey, 217, 27, 13, false, 18, 9},
    {TFactRow::Build, 248, 18, 3, false, 11, 2},
    {TFactRow::VersionNumber, 279, 30, 29, false, 20, 19},
    {TFactRow::ProcessorType, 310, 19, 5, false, 12, 3},
    {TFactRow::InstallationDate, 341, 20, 6, false, 13, 4},
    {TFactRow::WindowsFolder, 372, 23, 9, false, 16, 7},
    {TFactRow::RegisteredOrganization, 403, 21, 7, false, 14, 5},
    {TFactRow::RegisteredOwner, 434, 22, 8, false, 15, 6},
    {TFactRow::BootMode, 465, 15, 14, false, 26, 25},
    {TFactRow::BrowserVersion, 496, 24, 17, false, 28, 27},
    {TFactRow::ComputerName, 527, 28, 25, false, 30, 29},
}};
static_assert(kRowLayout.size() == kFactRowCount);

// Every cell number and every tab order 1..30 appears exactly once, and rows come in display order.
constexpr bool RowLayoutIsConsistent() {
    std::array<int, kLastEditNumber + 1> cells{};
    std::array<int, kLastEditNumber + 1> tabs{};
    for (std::size_t i = 0; i < kRowLayout.size(); ++i) {
        const TRowLayout& r = kRowLayout[i];
        if (static_cast<std::size_t>(r.row) != i) {
            return false;
        }
        for (int n : {r.captionCell, r.valueCell}) {
            if (n < kFirstEditNumber || n > kLastEditNumber || cells[n]++ != 0) {
                return false;
            }
        }
        for (int t : {r.captionTabOrder, r.valueTabOrder}) {
            if (t < 1 || t > kLastEditNumber || tabs[t]++ != 0) {
                return false;
            }
        }
    }
    return true;
}
static_assert(RowLayoutIsConsistent());
