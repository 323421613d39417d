/*
 * Checks a live window's layout against the design. Each design coordinate is scaled by the height
 * of "0" in 11 px Tahoma at the screen dpi. Labels take the exact extent of their text in the
 * test's own font. Each result is compared with the control's rectangle in its parent's client
 * coordinates, with header controls looked up under Panel1 and cells directly under the form. The
 * same routine then checks the client size and, for a restored window, that it is centred on the
 * virtual screen.
 */
#include "form_expectations.h"

#include <gtest/gtest.h>

#include <vector>

#include "form1_layout.h"
#include "maker_settings.h"
#include "window_probe.h"

std::ostream& operator<<(std::ostream& out, const TBox& box) {
    return out << "{left " << box.left << ", top " << box.top << ", " << box.width << " x " << box.height << "}";
}

// GetWindowRect gives screen coordinates; MapWindowPoints treats the RECT as its two corner POINTs
// and moves both into the parent's client space before width and height are taken.
TBox BoxInParent(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

HFONT CreateTestFont(int designHeight, int dpi, bool bold, bool underline) {
    // A negative height asks for the character height rather than the cell height; MulDiv rounds,
    // so 11 px at 144 dpi is 16.5, giving -17.
    return CreateFontW(-MulDiv(designHeight, dpi, 96), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underline, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                       L"Tahoma");
}

SIZE MeasureText(HFONT font, const std::wstring& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // The previous font is put back before the DC is deleted, so the caller's font is not left
    // selected and the caller can still delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return size;
}

TExpectedScale ExpectedScale(int dpi) {
    HFONT font = CreateTestFont(11, dpi, false, false);
    TExpectedScale scale{MeasureText(font, L"0").cy};
    DeleteObject(font);
    return scale;
}

HWND Panel1Of(HWND form) {
    return GetDlgItem(form, kPanel1Id);
}
HWND HeaderControl(HWND form, int id) {
    return GetDlgItem(Panel1Of(form), id);
}
HWND EditOf(HWND form, int editNumber) {
    return GetDlgItem(form, EditId(editNumber));
}

std::wstring TextOf(HWND window) {
    return ReadWindowText(window);
}

namespace {

struct TGeometryCase {
    std::string name;
    HWND control;
    TBox expected;
};

TBox Scaled(const TExpectedScale& scale, int left, int top, int width, int height) {
    return {scale(left), scale(top), scale(width), scale(height)};
}

// A label's size is its text's extent in the font really used (Wine's Tahoma is narrower than Windows').
TBox LabelBox(const TExpectedScale& scale, int left, int top, HFONT font, const std::wstring& text) {
    SIZE size = MeasureText(font, text);
    return {scale(left), scale(top), size.cx, size.cy};
}

}  // namespace

void ExpectGeometry(HWND form, int dpi) {
    ASSERT_NE(form, nullptr);
    TExpectedScale scale = ExpectedScale(dpi);
    HFONT headingFont = CreateTestFont(19, dpi, false, false);
    HFONT linkFont = CreateTestFont(11, dpi, false, true);

    std::vector<TGeometryCase> cases = {
        {"Panel1", Panel1Of(form), Scaled(scale, 0, 0, 541, 68)},
        {"Label2", HeaderControl(form, kLabel2Id), LabelBox(scale, 22, 10, headingFont, L"Brennow v1.0")},
        {"Label3", HeaderControl(form, kLabel3Id), LabelBox(scale, 23, 39, linkFont, MakerHostCaption)},
        {"Button1", HeaderControl(form, kButton1Id), Scaled(scale, 367, 19, 136, 28)},
    };
    // Caption and value cells share the row's top: the caption starts at 23 and is 178 wide,
    // ending at 201; the value starts at 207 and is 312 wide, ending at 519; all are 25 high.
    for (const TExpectedRow& row : kExpectedRows) {
        cases.push_back({"Edit" + std::to_string(row.captionEdit), EditOf(form, row.captionEdit),
                         Scaled(scale, 23, row.top, 178, 25)});
        cases.push_back({"Edit" + std::to_string(row.valueEdit), EditOf(form, row.valueEdit),
                         Scaled(scale, 207, row.top, 312, 25)});
    }
    // The label boxes were measured while the cases were built, so the fonts can go before any
    // comparison.
    DeleteObject(headingFont);
    DeleteObject(linkFont);

    for (const TGeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.control, nullptr) << c.name << " missing";
        EXPECT_EQ(BoxInParent(c.control), c.expected)
            << c.name << " at dpi " << dpi << ", zero height " << scale.zeroHeight;
    }

    RECT client{};
    GetClientRect(form, &client);
    EXPECT_EQ((TBox{client.left, client.top, client.right, client.bottom}), Scaled(scale, 0, 0, 541, 575))
        << "client area";

    if (!IsZoomed(form) && !IsIconic(form)) {
        RECT window{};
        GetWindowRect(form, &window);
        int width = window.right - window.left;
        int height = window.bottom - window.top;
        int desktopLeft = GetSystemMetrics(SM_XVIRTUALSCREEN);
        int desktopTop = GetSystemMetrics(SM_YVIRTUALSCREEN);
        // The window is centred on the whole virtual screen, whose origin can be negative, and max
        // keeps a window larger than the desktop at its left or top edge. With a 1920-wide screen
        // at 0 and a 557-wide window, left is 0 + 1363 / 2 = 681.
        int left = std::max(desktopLeft, desktopLeft + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2);
        int top = std::max(desktopTop, desktopTop + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2);
        EXPECT_EQ((TBox{window.left, window.top, width, height}), (TBox{left, top, width, height}))
            << "window centred on the virtual screen";
    }
}
