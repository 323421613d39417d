/*
 * Drives the real main window, built on a fake fact source and an injected page opener, through
 * geometry, texts, fonts, styles, colours, tab order, keyboard and mouse input, and error
 * reporting. The Form1Test fixture wires its seams in SetUp. Each test then builds and shows the
 * form with CreateAndShow and compares what the window reports with kExpectedRows and with the
 * sheet CollectFacts yields for the same source. Start-up failures run RunBrennow whole, with a
 * CBT hook refusing one window creation and a background thread answering the resulting error box.
 * The last tests call ErrorBoxText and FirstShowCommand directly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Project1.h"
#include "Unit1.h"
#include "fake_fact_source.h"
#include "form_expectations.h"
#include "maker_settings.h"
#include "toolkit.h"
#include "window_probe.h"
#include "window_test_support.h"
#include "windows_fact_source.h"

namespace {

std::wstring Wide(const std::u16string& text) {
    // Each char16_t is widened to a wchar_t unit by unit; on Windows both hold UTF-16 code units,
    // so the text comes through unchanged.
    return {text.begin(), text.end()};
}

// The sheet the collection gives for `source`, stopping where it stops.
TFactSheet ExpectedSheet(TFactSource& source) {
    TFactSheet sheet;
    // A failing read ends the collection with an exception; swallowing it keeps the rows filled
    // before that step, the same partial sheet the form is expected to show.
    try {
        CollectFacts(source, sheet, ReadUserDateLocale());
    } catch (const ERegistryException&) {
    }
    return sheet;
}

// Finds the row holding edit editNumber and reports through isCaption which side of the row it is;
// each number 1 to 30 sits in exactly one row of kExpectedRows, and any other number throws.
const TExpectedRow& RowOfEdit(int editNumber, bool* isCaption) {
    for (const TExpectedRow& row : kExpectedRows) {
        if (row.captionEdit == editNumber || row.valueEdit == editNumber) {
            *isCaption = row.captionEdit == editNumber;
            return row;
        }
    }
    throw std::logic_error("no such cell");
}

class Form1Test : public ::testing::Test {
  protected:
    void SetUp() override {
        Application().SetTitle(L"Brennow");
        seams_.factSource = &source_;
        // The opener records each address. When throwOnNextOpen_ is set, it clears the flag before
        // throwing, so only one call fails and the failed address is not recorded.
        seams_.openUrl = [this](const std::wstring& address) {
            if (throwOnNextOpen_) {
                throwOnNextOpen_ = false;
                throw std::runtime_error("The page cannot be opened");
            }
            opened_.push_back(address);
        };
    }

    void CreateAndShow() {
        // The form takes the seams set in SetUp; the pump lets showing, painting and the first
        // focus settle before a test looks at the window.
        form_ = std::make_unique<TForm1>(GetModuleHandleW(nullptr), seams_);
        form_->Show(SW_SHOWNORMAL);
        SetForegroundWindow(Form());
        PumpMessages(150);
    }

    // Form() dereferences form_, so it is only valid once a test has created the form.
    HWND Form() const { return form_->Handle(); }
    HWND Button1() const { return HeaderControl(Form(), kButton1Id); }
    HWND Label3() const { return HeaderControl(Form(), kLabel3Id); }

    // A key press as the message loop would see it, through dialog navigation.
    void PressKey(WPARAM key) {
        // Both the key-down and the key-up go through IsDialogMessageW, as in a dialog message
        // loop, so Tab, Enter and Space get dialog handling; anything it does not take is
        // translated and dispatched normally.
        for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
            MSG msg{GetFocus(), message, key, 0, 0, {}};
            if (!IsDialogMessageW(Form(), &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        PumpMessages(20);
    }

    TFakeFactSource source_;
    TForm1Seams seams_;
    std::vector<std::wstring> opened_;
    bool throwOnNextOpen_ = false;
    // Declared last so it is destroyed first, while the fake source, the seams and the state
    // captured by the opener still exist.
    std::unique_ptr<TForm1> form_;
};

TEST_F(Form1Test, EveryControlSitsWhereTheDesignPutsIt) {
    CreateAndShow();
    ExpectGeometry(Form(), ScreenDpi());
}

TEST_F(Form1Test, CaptionCellsHoldTheCaptionsAndValueCellsTheCollectedFacts) {
    CreateAndShow();
    // The expected values come from running the same collection on the same fake source, and row i
    // is paired with TFactRow i, so kExpectedRows must follow the TFactRow order.
    TFactSheet expected = ExpectedSheet(source_);
    std::vector<TFactPair> pairs = ReadFactPairs(Form());
    ASSERT_EQ(pairs.size(), kExpectedRows.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i + 1);
        EXPECT_EQ(pairs[i].caption, kExpectedRows[i].caption);
        EXPECT_EQ(pairs[i].value, Wide(expected.Get(static_cast<TFactRow>(i))));
        // The fake source answers every read, so no row may be empty here.
        EXPECT_FALSE(pairs[i].value.empty());
    }
}

TEST_F(Form1Test, WindowIsFixedSizeWithSystemMenuAndCloseOnly) {
    CreateAndShow();
    LONG style = GetWindowLongW(Form(), GWL_STYLE);
    EXPECT_EQ(TextOf(Form()), L"Brennow v1.0");
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE((style & WS_CAPTION) == WS_CAPTION);
    EXPECT_FALSE(style & WS_THICKFRAME) << "resizable";
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    // An unowned window with WS_EX_APPWINDOW gets a taskbar button of its own.
    EXPECT_EQ(GetWindow(Form(), GW_OWNER), nullptr) << "the main window owns its taskbar button";
    EXPECT_TRUE(GetWindowLongW(Form(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
}

TEST_F(Form1Test, WindowShowsTheApplicationIcon) {
    CreateAndShow();
    // This test program carries "MAINICON" as brennow.exe does (see window_test.rc.in).
    HICON applicationIcon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
    ASSERT_NE(applicationIcon, nullptr);
    // LoadIconW returns the module icon's shared handle, so the class icon must be that very
    // handle.
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrW(Form(), GCLP_HICON)), applicationIcon);
    EXPECT_NE(GetClassLongPtrW(Form(), GCLP_HICONSM), 0u);
    // WM_GETICON answering 0 means no icon was set on the window itself, so the class icon is the
    // one shown.
    EXPECT_EQ(SendMessageW(Form(), WM_GETICON, ICON_BIG, 0), 0) << "an icon of the window's own";
}

TEST_F(Form1Test, TheShellIsLoadedOnlyWhenAnAddressIsOpened) {
    CreateAndShow();
    // Nothing in the window needs shell32 until a click; it costs start-up time and memory.
    EXPECT_EQ(GetModuleHandleW(L"shell32.dll"), nullptr);
}

TEST_F(Form1Test, FontsAreTheDesignedOnes) {
    CreateAndShow();
    struct TFontCase {
        std::string name;
        HWND control;
        int height;
        bool bold;
        bool underline;
    };
    std::vector<TFontCase> cases = {
        {"Label2", HeaderControl(Form(), kLabel2Id), 19, false, false},
        {"Label3", Label3(), 11, false, true},
        {"Button1", Button1(), 11, false, false},
    };
    for (const TExpectedRow& row : kExpectedRows) {
        // Caption cells are always bold; value cells are bold only where boldValue is set, which
        // in kExpectedRows is just the first row.
        cases.push_back({"Edit" + std::to_string(row.captionEdit), EditOf(Form(), row.captionEdit), 11, true, false});
        cases.push_back(
            {"Edit" + std::to_string(row.valueEdit), EditOf(Form(), row.valueEdit), 11, row.boldValue, false});
    }
    int dpi = ScreenDpi();
    for (const TFontCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto font = reinterpret_cast<HFONT>(SendMessageW(c.control, WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        LOGFONTW logFont{};
        GetObjectW(font, sizeof(logFont), &logFont);
        // The same conversion as CreateTestFont: design pixels at 96 dpi, made negative for
        // character height.
        EXPECT_EQ(logFont.lfHeight, -MulDiv(c.height, dpi, 96));
        EXPECT_EQ(logFont.lfWeight, c.bold ? FW_BOLD : FW_NORMAL);
        EXPECT_EQ(logFont.lfUnderline != 0, c.underline);
        // The face really used, not only the one asked for.
        HDC dc = GetDC(c.control);
        HGDIOBJ old = SelectObject(dc, font);
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(dc, LF_FACESIZE, face);
        SelectObject(dc, old);
        ReleaseDC(c.control, dc);
        EXPECT_STREQ(face, L"Tahoma");
    }
}

TEST_F(Form1Test, CellsAreReadOnlyWithBorderAndAlignment) {
    CreateAndShow();
    bool rightToLeft = SystemLocaleIsRightToLeft();
    for (int n = 1; n <= 30; ++n) {
        bool isCaption = false;
        // Called only for isCaption; it also throws for a number that is not a cell.
        RowOfEdit(n, &isCaption);
        SCOPED_TRACE(testing::Message() << "Edit" << n << (isCaption ? " (caption)" : " (value)"));
        HWND cell = EditOf(Form(), n);
        LONG style = GetWindowLongW(cell, GWL_STYLE);
        LONG exStyle = GetWindowLongW(cell, GWL_EXSTYLE);
        EXPECT_TRUE(style & ES_READONLY);
        EXPECT_TRUE(style & WS_TABSTOP);
        EXPECT_TRUE(exStyle & WS_EX_CLIENTEDGE);
        EXPECT_FALSE(style & ES_MULTILINE);
        bool alignedRight = (style & ES_RIGHT) != 0;
        // Captions are right-aligned in a left-to-right locale; in a right-to-left locale they use
        // right-to-left reading instead of ES_RIGHT, and value cells take neither.
        EXPECT_EQ(alignedRight, isCaption && !rightToLeft);
        EXPECT_EQ((exStyle & WS_EX_RTLREADING) != 0, isCaption && rightToLeft);
        EXPECT_GE(SendMessageW(cell, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE) << "no length limit";
    }
    HWND panel = Panel1Of(Form());
    EXPECT_FALSE(GetWindowLongW(panel, GWL_STYLE) & WS_TABSTOP) << "Panel1 takes no focus";
    // Panel1 is skipped by Tab itself but, as a control parent, lets dialog navigation reach
    // Button1 inside it.
    EXPECT_TRUE(GetWindowLongW(panel, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    EXPECT_EQ(TextOf(panel), L"");
    EXPECT_EQ(TextOf(Button1()), L"Hide IP Address");
    EXPECT_EQ(TextOf(HeaderControl(Form(), kLabel2Id)), L"Brennow v1.0");
    EXPECT_EQ(TextOf(Label3()), MakerHostCaption);
}

TEST_F(Form1Test, ColoursAsDrawn) {
    CreateAndShow();
    TClientCapture capture(Form());
    TExpectedScale s = ExpectedScale(ScreenDpi());
    struct TSpot {
        std::string name;
        int x;
        int y;
        COLORREF color;
    };
    // The bevel lines are the outermost pixels of the panel: row 0, row s(68) - 1 and column
    // s(541) - 1; at a zeroHeight of 13 those are 67 and 540.
    std::vector<TSpot> spots = {
        {"form background", s(5), s(80), RGB(62, 62, 62)},
        {"form background right of the cells", s(530), s(300), RGB(62, 62, 62)},
        {"panel", s(300), s(5), RGB(255, 255, 255)},
        {"panel bevel, top", s(300), 0, GetSysColor(COLOR_BTNHIGHLIGHT)},
        {"panel bevel, bottom", s(300), s(68) - 1, GetSysColor(COLOR_BTNSHADOW)},
        {"panel bevel, right", s(541) - 1, s(30), GetSysColor(COLOR_BTNSHADOW)},
    };
    for (const TExpectedRow& row : kExpectedRows) {
        // Samples sit halfway down each row's cell: the caption cell 4 px inside its left edge,
        // the value cell 6 px inside its right edge. At a zeroHeight of 13 the first row gives y
        // 92 + 12 = 104, with x 27 and x 513.
        int middle = s(row.top) + s(25) / 2;
        spots.push_back(
            {std::string("caption cell ") + std::to_string(row.captionEdit), s(23) + 4, middle, RGB(233, 233, 233)});
        spots.push_back({std::string("value cell ") + std::to_string(row.valueEdit), s(207) + s(312) - 6, middle,
                         GetSysColor(COLOR_WINDOW)});
    }
    for (const TSpot& spot : spots) {
        EXPECT_EQ(capture.At(spot.x, spot.y), spot.color)
            << spot.name << " at " << spot.x << "," << spot.y << ": 0x" << std::hex << capture.At(spot.x, spot.y);
    }

    // Text colours: full-coverage pixels of the glyphs carry the exact colour.
    auto areaOf = [this](HWND control) {
        RECT r{};
        GetWindowRect(control, &r);
        // Mapped into the form's client coordinates, the space in which the capture of Form() is
        // indexed.
        MapWindowPoints(HWND_DESKTOP, Form(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    struct TText {
        std::string name;
        HWND control;
        COLORREF color;
    };
    // Row 1 has a bold value and row 2 a regular one, so both value fonts are sampled.
    const TExpectedRow& first = kExpectedRows[0];
    const TExpectedRow& second = kExpectedRows[1];
    std::vector<TText> texts = {
        {"Label2", HeaderControl(Form(), kLabel2Id), RGB(64, 0, 0)},
        {"Label3", Label3(), RGB(0, 0, 160)},
        {"caption text", EditOf(Form(), first.captionEdit), GetSysColor(COLOR_WINDOWTEXT)},
        {"bold value text", EditOf(Form(), first.valueEdit), RGB(31, 35, 31)},
        {"regular value text", EditOf(Form(), second.valueEdit), RGB(31, 35, 31)},
    };
    for (const TText& text : texts) {
        EXPECT_TRUE(capture.Contains(areaOf(text.control), text.color)) << text.name << " lacks its colour";
    }
}

TEST_F(Form1Test, TabOrderIsButton1ThenTheCellsByNumber) {
    CreateAndShow();
    // Button1 comes first, then for each tab number 1 to 30 the single cell whose captionTab or
    // valueTab holds it; every number is used once, giving 31 stops.
    std::vector<HWND> expected = {Button1()};
    for (int tab = 1; tab <= 30; ++tab) {
        for (const TExpectedRow& row : kExpectedRows) {
            if (row.captionTab == tab) {
                expected.push_back(EditOf(Form(), row.captionEdit));
            } else if (row.valueTab == tab) {
                expected.push_back(EditOf(Form(), row.valueEdit));
            }
        }
    }
    HWND current = Button1();
    for (std::size_t step = 1; step <= expected.size(); ++step) {
        current = GetNextDlgTabItem(Form(), current, FALSE);
        // step % size makes the last step expect the walk to wrap back to Button1: with 31 stops,
        // step 31 reads index 0.
        HWND want = expected[step % expected.size()];
        ASSERT_EQ(current, want) << "step " << step << ": id " << GetDlgCtrlID(current) << ", expected id "
                                 << GetDlgCtrlID(want);
    }
}

TEST_F(Form1Test, FocusStartsOnButton1AndEnterOrSpaceOpenTheVpnPage) {
    CreateAndShow();
    ASSERT_EQ(GetFocus(), Button1());
    PressKey(VK_RETURN);
    // Each key opens the VPN page once, so two presses record the address twice.
    PressKey(VK_SPACE);
    EXPECT_EQ(opened_, (std::vector<std::wstring>{MakerVpnUrl, MakerVpnUrl}));
}

TEST_F(Form1Test, TabbingSelectsCaptionTextButNotValueText) {
    CreateAndShow();
    ASSERT_EQ(GetFocus(), Button1());
    for (int step = 1; step <= 30; ++step) {
        PressKey(VK_TAB);
        HWND cell = GetFocus();
        // Takes the control id minus 100 as the edit number; RowOfEdit throws if focus lands on
        // anything outside the 30 cells.
        int editNumber = GetDlgCtrlID(cell) - 100;
        bool isCaption = false;
        RowOfEdit(editNumber, &isCaption);
        SCOPED_TRACE(testing::Message() << "tab " << step << " on Edit" << editNumber);
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(cell, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        auto length = static_cast<DWORD>(GetWindowTextLengthW(cell));
        ASSERT_GT(length, 0u);
        // A caption cell has all its text selected, from 0 to its length; a value cell has only a
        // caret, with start equal to end.
        if (isCaption) {
            EXPECT_EQ(start, 0u);
            EXPECT_EQ(end, length);
        } else {
            EXPECT_EQ(start, end) << "value text selected";
        }
    }
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), Button1()) << "the order wraps round to Button1";
}

TEST_F(Form1Test, ValueCellsCannotBeTypedInto) {
    CreateAndShow();
    HWND cell = EditOf(Form(), kExpectedRows[0].valueEdit);
    std::wstring before = TextOf(cell);
    SetFocus(cell);
    // WM_CHAR goes straight to the read-only cell, and its text must come back unchanged.
    SendMessageW(cell, WM_CHAR, L'x', 0);
    EXPECT_EQ(TextOf(cell), before);
}

TEST_F(Form1Test, ClicksOnLabel3AndButton1OpenTheirPages) {
    CreateAndShow();
    ClickAt(CentreOf(Label3()));
    PumpMessages(150);
    // GetCursor is read while the pointer still rests on Label3 after the click.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND)) << "Label3 shows a hand";
    ClickAt(CentreOf(Button1()));
    PumpMessages(150);
    EXPECT_EQ(opened_, (std::vector<std::wstring>{MakerHomeUrl, MakerVpnUrl}));
}

TEST_F(Form1Test, AHandlerThatThrowsShowsTheErrorBoxAndTheWindowGoesOn) {
    CreateAndShow();
    throwOnNextOpen_ = true;
    {
        TErrorBoxAnswerer answerer;
        // BM_CLICK through SendMessageW runs the handler synchronously, so the throw and its box
        // happen within this call.
        SendMessageW(Button1(), BM_CLICK, 0, 0);
        answerer.Finish();
        ASSERT_TRUE(answerer.answered);
        EXPECT_EQ(answerer.shown.caption, L"Brennow");
        // The opener's message gains a full stop in the box, matching the ErrorBoxText rule for a
        // final letter.
        EXPECT_EQ(answerer.shown.text, L"The page cannot be opened.");
    }
    EXPECT_TRUE(IsWindowVisible(Form()));
    // The first click recorded nothing because its opener threw, so the list holds only this
    // second page.
    SendMessageW(Button1(), BM_CLICK, 0, 0);
    EXPECT_EQ(opened_, (std::vector<std::wstring>{MakerVpnUrl}));
}

TEST_F(Form1Test, ErrorDuringCollectionIsShownBeforeTheWindowWithTheRowsGatheredSoFar) {
    struct TCase {
        std::u16string message;
        std::wstring boxText;
    };
    const TCase cases[] = {
        {u"Failed to get data for 'InstallDate'", L"Failed to get data for 'InstallDate'"},
        {u"Failed to read InstallDate", L"Failed to read InstallDate."},
    };
    // Steps 1 to 5 of the collection come before the installation date.
    const std::vector<std::size_t> filledRows = {1, 2, 6, 7, 8};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "message \"" << Wide(c.message) << "\"");
        // Each case makes the integer read throw, then builds a fresh form directly, without
        // CreateAndShow; the box is answered inside the constructor, before Show is ever called.
        source_.integerError = c.message;
        TFactSheet expected = ExpectedSheet(source_);
        TErrorBoxAnswerer answerer;
        form_ = std::make_unique<TForm1>(GetModuleHandleW(nullptr), seams_);
        answerer.Finish();
        ASSERT_TRUE(answerer.answered) << "no error box";
        EXPECT_EQ(answerer.shown.caption, L"Brennow");
        // The first message ends in a quote and keeps its text; the second ends in a letter and
        // gains a full stop.
        EXPECT_EQ(answerer.shown.text, c.boxText);
        EXPECT_FALSE(answerer.formVisibleBehindBox) << "the box comes before the window";

        form_->Show(SW_SHOWNORMAL);
        PumpMessages(50);
        std::vector<TFactPair> pairs = ReadFactPairs(Form());
        // Rows are counted from 1 here to match filledRows.
        for (std::size_t row = 1; row <= pairs.size(); ++row) {
            bool filled = std::find(filledRows.begin(), filledRows.end(), row) != filledRows.end();
            EXPECT_EQ(!pairs[row - 1].value.empty(), filled) << "row " << row;
            EXPECT_EQ(pairs[row - 1].value, Wide(expected.Get(static_cast<TFactRow>(row - 1)))) << "row " << row;
        }
        EXPECT_EQ(GetFocus(), Button1()) << "focus after an interrupted collection";
        // Destroyed before the next case, so each case starts from a new form.
        form_.reset();
    }
}

// Refuses, through a CBT hook on this thread, the creation of the nth window of one class, as a system short of
// window handles or memory would: CreateWindowExW really fails.
class TRefusedCreation {
  public:
    // All state is static because Hook, a plain callback, has no instance, so only one
    // TRefusedCreation may be alive at a time; the constructor resets the count and hooks only
    // this thread.
    TRefusedCreation(const wchar_t* className, int nth) {
        className_ = className;
        refuseAt_ = nth;
        seen_ = 0;
        hook_ = SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId());
    }
    ~TRefusedCreation() { UnhookWindowsHookEx(hook_); }
    TRefusedCreation(const TRefusedCreation&) = delete;
    TRefusedCreation& operator=(const TRefusedCreation&) = delete;

    bool Hooked() const { return hook_ != nullptr; }
    // True once the nth creation of the class was reached, that is, once the refusal happened.
    static bool Refused() { return seen_ >= refuseAt_; }

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            const wchar_t* className = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs->lpszClass;
            // Class names given as atoms cannot be compared and are passed on. Matching names are
            // compared case-insensitively and counted, and returning 1 on the nth makes
            // CreateWindowExW fail.
            if (!IS_INTRESOURCE(className) && lstrcmpiW(className, className_) == 0 && ++seen_ == refuseAt_) {
                return 1;
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline const wchar_t* className_ = nullptr;
    static inline int refuseAt_ = 0;
    static inline int seen_ = 0;
    HHOOK hook_ = nullptr;
};

// Answers every error box this process shows until Stop, keeping their texts, and closes Form1 should it ever
// be shown.
class TEveryBoxAnswerer {
  public:
    // The thread polls until stop_ is set. It reads and answers any box, then waits for that box
    // to go so it is not read twice, and closes a visible Form1 with WM_CLOSE.
    TEveryBoxAnswerer()
        : thread_([this] {
              const DWORD self = GetCurrentProcessId();
              while (!stop_) {
                  if (HWND box = FindMessageBox(self); box != nullptr) {
                      texts_.push_back(ReadMessageBox(box).text);
                      AnswerMessageBox(box);
                      while (IsWindow(box) && IsShown(box)) {
                          Sleep(10);
                      }
                  }
                  // A window that opened all the same is closed, so that its message loop ends.
                  if (HWND form = FindForm1(self); form != nullptr && IsWindowVisible(form)) {
                      formVisible_ = true;
                      PostMessageW(form, WM_CLOSE, 0, 0);
                  }
                  Sleep(20);
              }
          }) {}
    // Joins even when a failed assertion leaves the scope early, since destroying a joinable
    // std::thread terminates the program.
    ~TEveryBoxAnswerer() { Stop(); }
    TEveryBoxAnswerer(const TEveryBoxAnswerer&) = delete;
    TEveryBoxAnswerer& operator=(const TEveryBoxAnswerer&) = delete;

    // A second call finds the thread already joined and just returns the texts.
    const std::vector<std::wstring>& Stop() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        return texts_;
    }
    bool FormVisible() const { return formVisible_; }

  private:
    std::atomic<bool> stop_ = false;
    std::vector<std::wstring> texts_;
    bool formVisible_ = false;
    // Declared last so the thread starts only after stop_, texts_ and formVisible_ are
    // initialised; texts_ and formVisible_ are plain fields, so read them only after Stop has
    // joined.
    std::thread thread_;
};

TEST(StartupFailureTest, AControlThatCannotBeMadeIsReportedOnceAndNoWindowOpens) {
    struct TCase {
        const wchar_t* className;
        int nth;
        const char* what;
    };
    // Label3 is the second STATIC window, and the first and thirtieth EDIT windows are the first
    // and last cells.
    const TCase cases[] = {
        {L"Brennow.TPanel", 1, "Panel1"}, {L"STATIC", 2, "Label3"},       {L"BUTTON", 1, "Button1"},
        {L"EDIT", 1, "the first cell"},   {L"EDIT", 30, "the last cell"},
    };
    TFakeFactSource source;
    TForm1Seams seams;
    seams.factSource = &source;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        int exitCode = 0;
        std::vector<std::wstring> boxes;
        bool formVisible = true;
        {
            TEveryBoxAnswerer answerer;
            TRefusedCreation refused(c.className, c.nth);
            ASSERT_TRUE(refused.Hooked());
            exitCode = RunBrennow(GetModuleHandleW(nullptr), SW_SHOWNORMAL, seams);
            ASSERT_TRUE(TRefusedCreation::Refused()) << "the hook refused nothing";
            boxes = answerer.Stop();
            formVisible = answerer.FormVisible();
        }
        EXPECT_NE(exitCode, 0);
        ASSERT_EQ(boxes.size(), 1u) << "error boxes shown";
        // rfind from position 0 serves as a starts-with test.
        EXPECT_EQ(boxes[0].rfind(L"CreateWindowExW", 0), 0u) << "box text: " << ToUtf8(boxes[0]);
        EXPECT_FALSE(formVisible) << "Form1 was visible";
        EXPECT_EQ(FindForm1(GetCurrentProcessId()), nullptr) << "a Form1 window is left";
    }
}

// These cases pin down the rule: a full stop is added when the last character's code is above that
// of '.', so a closing quote or '!' stays as it is, while '2', 'y' and even '?' gain one; an empty
// message stays empty.
TEST(ErrorBoxTextTest, APeriodFollowsAMessageWhoseLastCharacterSortsAfterIt) {
    struct TCase {
        std::u16string message;
        std::u16string text;
    };
    const TCase cases[] = {
        {u"Failed to get data for 'InstallDate'", u"Failed to get data for 'InstallDate'"},
        {u"Invalid data type for 'CSDVersion'", u"Invalid data type for 'CSDVersion'"},
        {u"Out of memory", u"Out of memory."},
        {u"Already a sentence.", u"Already a sentence."},
        {u"Stop!", u"Stop!"},
        {u"Version 2", u"Version 2."},
        {u"Which one?", u"Which one?."},
        {u"", u""},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ErrorBoxText(c.message), c.text) << "for \"" << Wide(c.message) << "\"";
    }
}

TEST(FirstShowCommandTest, MaximisedAndMinimisedAreKeptAndEverythingElseIsNormal) {
    // SW_SHOWMAXIMIZED and SW_SHOWMINNOACTIVE pass through; the other listed commands,
    // SW_SHOWMINIMIZED and SW_HIDE included, become SW_SHOWNORMAL.
    const std::pair<int, int> cases[] = {
        {SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED},
        {SW_SHOWMINNOACTIVE, SW_SHOWMINNOACTIVE},
        {SW_SHOWNORMAL, SW_SHOWNORMAL},
        {SW_SHOWDEFAULT, SW_SHOWNORMAL},
        {SW_HIDE, SW_SHOWNORMAL},
        {SW_SHOWMINIMIZED, SW_SHOWNORMAL},
    };
    for (auto [startup, first] : cases) {
        EXPECT_EQ(FirstShowCommand(startup), first) << "started with " << startup;
    }
}

}  // namespace
