#include "Unit1.h"

#include <exception>

#include "optional_function.h"
#include "startup_steps.h"
#include "windows_fact_source.h"

namespace {

constexpr COLORREF kFormColor = RGB(62, 62, 62);
constexpr COLORREF kPanelColor = RGB(255, 255, 255);
constexpr COLORREF kCaptionCellColor = RGB(233, 233, 233);
constexpr COLORREF kValueTextColor = RGB(31, 35, 31);
constexpr COLORREF kHeadingColor = RGB(64, 0, 0);
constexpr COLORREF kLinkColor = RGB(0, 0, 160);

constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// Unowned and an app window: the taskbar button is the main window's own, with its caption.
constexpr DWORD kFormExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

TBrush SolidBrush(COLORREF color) {
    TBrush brush(CreateSolidBrush(color));
    if (!brush) {
        ThrowLastError(L"CreateSolidBrush");
    }
    return brush;
}

// The window's outer rectangle for the scaled client size, centred on the virtual screen but never
// starting left of or above it.
RECT CentredWindowRect(const TScale& scale) {
    RECT frame{0, 0, scale(kClientWidth), scale(kClientHeight)};
    AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    int desktopLeft = GetSystemMetrics(SM_XVIRTUALSCREEN);
    int desktopTop = GetSystemMetrics(SM_YVIRTUALSCREEN);
    int left = desktopLeft + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2;
    int top = desktopTop + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2;
    left = left < desktopLeft ? desktopLeft : left;
    top = top < desktopTop ? desktopTop : top;
    return {left, top, left + width, top + height};
}

}  // namespace

namespace {

using TShellExecuteW = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);

// shell32 is large and only a click needs it, so it is loaded then, by full path from the system folder,
// instead of at start-up. It stays loaded: the shell may go on working on the request after the call.
TShellExecuteW LoadShellExecute() {
    wchar_t folder[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return nullptr;
    }
    std::wstring path(folder, length);
    path += L"\\shell32.dll";
    return OptionalFunction<TShellExecuteW>(LoadLibraryW(path.c_str()), "ShellExecuteW");
}

}  // namespace

void OpenUrl(const std::wstring& address) {
    static const TShellExecuteW shellExecute = LoadShellExecute();
    if (shellExecute != nullptr) {
        shellExecute(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOW);
    }
}

int FirstShowCommand(int startupShowCommand) {
    switch (startupShowCommand) {
        case SW_SHOWMAXIMIZED:
            return SW_SHOWMAXIMIZED;
        case SW_SHOWMINNOACTIVE:
            return SW_SHOWMINNOACTIVE;
        default:
            return SW_SHOWNORMAL;
    }
}

TForm1::TForm1(HINSTANCE instance, TForm1Seams seams)
    : instance_(instance),
      seams_(std::move(seams)),
      dpi_(ScreenDpi()),
      rightToLeft_(SystemLocaleIsRightToLeft()),
      formBrush_(SolidBrush(kFormColor)),
      panelBrush_(SolidBrush(kPanelColor)),
      captionBrush_(SolidBrush(kCaptionCellColor)) {
    StartupStep("dpi-brushes");
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        fonts_[i] = CreateDesignFont(kFontSpecs[i], dpi_);
    }
    scale_ = TScale(ZeroHeight(Font(TFontRole::Form)), kDesignTextHeight);
    StartupStep("fonts");

    HICON icon = LoadIconW(instance_, L"MAINICON");
    HICON smallIcon = static_cast<HICON>(LoadImageW(instance_, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                    GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    RegisterWindowClass(instance_, kForm1ClassName, 0, icon, smallIcon);
    StartupStep("class");

    RECT frame = CentredWindowRect(scale_);
    // WM_CREATE builds the header and runs FormCreate, which gathers the facts and makes the sheet; the
    // window stays hidden until Show.
    HWND window = CreateWindowExW(kFormExStyle, kForm1ClassName, kForm1Caption, kFormStyle, frame.left, frame.top,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance_,
                                  static_cast<TWindowBase*>(this));
    if (window == nullptr) {
        if (creationFailed_) {
            throw EAbort();
        }
        ThrowLastError(L"CreateWindowExW");
    }
    StartupStep("created");
}

TForm1::~TForm1() {
    // The controls go before the fonts and brushes they use.
    DestroyHandle();
}

void TForm1::Show(int startupShowCommand) {
    ShowWindow(Handle(), FirstShowCommand(startupShowCommand));
    StartupStep("ShowWindow");
    // The controls too, so the whole window is drawn before the loop takes the first message.
    RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    StartupStep("drawn");
}

void TForm1::CreateHeader() {
    Panel1.Create(instance_, Handle(), kPanel1Id, scale_(kPanel1Bounds), panelBrush_.get());
    for (const THeaderControl& control : kHeaderControls) {
        HFONT font = Font(control.font);
        POINT at{scale_(control.bounds.left), scale_(control.bounds.top)};
        switch (control.kind) {
            case THeaderKind::Label:
                Label2 = CreateLabel(Panel1.Handle(), control.id, control.text, at, font, false);
                break;
            case THeaderKind::LinkLabel:
                Label3 = CreateLabel(Panel1.Handle(), control.id, control.text, at, font, true);
                break;
            case THeaderKind::PushButton:
                Button1 = CreatePushButton(Panel1.Handle(), control.id, control.text, scale_(control.bounds), font);
                break;
        }
    }
}

void TForm1::CreateSheet(const TFactSheet& sheet) {
    for (const TRowLayout& row : kRowLayout) {
        cells_[row.captionCell] = {TCellKind::Caption, &row};
        cells_[row.valueCell] = {TCellKind::Value, &row};
    }
    // Creation order is the tab order, so the cells are made in the order of their tab numbers.
    for (int tab = 1; tab <= kLastEditNumber; ++tab) {
        for (const TRowLayout& row : kRowLayout) {
            if (row.captionTabOrder == tab) {
                TRect bounds{kCaptionCellLeft, row.top, kCaptionCellWidth, kCellHeight};
                TEditLook look{!rightToLeft_, rightToLeft_, true};
                Edit[row.captionCell] = CreateReadOnlyEdit(Handle(), EditId(row.captionCell), scale_(bounds),
                                                           Font(TFontRole::Bold), look, FactRowCaption(row.row));
            } else if (row.valueTabOrder == tab) {
                TRect bounds{kValueCellLeft, row.top, kValueCellWidth, kCellHeight};
                TEditLook look{false, false, false};
                HFONT font = Font(row.boldValue ? TFontRole::Bold : TFontRole::Form);
                Edit[row.valueCell] =
                    CreateReadOnlyEdit(Handle(), EditId(row.valueCell), scale_(bounds), font, look, sheet.Get(row.row));
            }
        }
    }
}

void TForm1::FormCreate() {
    TFactSheet sheet;
    TWindowsFactSource windowsSource;
    TFactSource& source = seams_.factSource != nullptr ? *seams_.factSource : windowsSource;
    std::exception_ptr failure;
    try {
        CollectFacts(source, sheet, ReadUserDateLocale());
    } catch (...) {
        failure = std::current_exception();
    }
    StartupStep("collected");
    // The cells are made holding their texts, which is cheaper than filling them afterwards (see
    // CreateReadOnlyEdit). Rows gathered before a failure are shown all the same.
    CreateSheet(sheet);
    StartupStep("sheet");
    if (failure) {
        // Shown while the window is still hidden; the window then opens with the rows gathered.
        try {
            std::rethrow_exception(failure);
        } catch (...) {
            Application().ShowException(Handle());
        }
    }
}

void TForm1::Label3Click() {
    seams_.openUrl(MakerHomeUrl);
}

void TForm1::Button1Click() {
    seams_.openUrl(MakerVpnUrl);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // A control that cannot be made ends the creation here, so no window opens with one missing.
            StartupStep("WM_CREATE");
            CreateHeader();
            StartupStep("header");
            FormCreate();
            return 0;
        case WM_ERASEBKGND:
            EraseBackground(reinterpret_cast<HDC>(wParam));
            return 1;
        case WM_SIZE:
            Resize(LOWORD(lParam));
            return 0;
        case WM_CTLCOLORSTATIC:
            return ControlColors(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_CTLCOLORBTN:
            return reinterpret_cast<LRESULT>(panelBrush_.get());
        case WM_SETCURSOR:
            if (reinterpret_cast<HWND>(wParam) == Label3 && LOWORD(lParam) == HTCLIENT) {
                // Loaded at the first need: start-up does not wait for it.
                if (handCursor_ == nullptr) {
                    handCursor_ = LoadCursorW(nullptr, IDC_HAND);
                }
                SetCursor(handCursor_);
                return TRUE;
            }
            return DefaultHandler(message, wParam, lParam);
        case WM_COMMAND:
            Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_ACTIVATE:
            Activate(LOWORD(wParam) != WA_INACTIVE, HIWORD(wParam) != 0);
            return 0;
        case WM_SETFOCUS:
            RestoreFocus();
            return 0;
        case WM_DESTROY:
            // A window whose creation failed was never the program's main window.
            if (!creationFailed_) {
                PostQuitMessage(0);
            }
            return 0;
        default:
            return DefaultHandler(message, wParam, lParam);
    }
}

void TForm1::EraseBackground(HDC dc) const {
    RECT client;
    GetClientRect(Handle(), &client);
    FillRect(dc, &client, formBrush_.get());
}

void TForm1::Resize(int clientWidth) {
    // Panel1 is aligned to the top: always the full client width (wider when maximised).
    if (Panel1.Handle() != nullptr) {
        SetWindowPos(Panel1.Handle(), nullptr, 0, 0, clientWidth, scale_(kPanel1Bounds.height),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

TForm1::TCellRef TForm1::CellOf(HWND control) const {
    int id = GetDlgCtrlID(control);
    for (int n = kFirstEditNumber; n <= kLastEditNumber; ++n) {
        if (id == EditId(n) && Edit[n] == control) {
            return cells_[n];
        }
    }
    return {};
}

LRESULT TForm1::ControlColors(HDC dc, HWND control) {
    if (control == Label2 || control == Label3) {
        SetTextColor(dc, control == Label2 ? kHeadingColor : kLinkColor);
        SetBkColor(dc, kPanelColor);
        return reinterpret_cast<LRESULT>(panelBrush_.get());
    }
    switch (CellOf(control).kind) {
        case TCellKind::Caption:
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, kCaptionCellColor);
            return reinterpret_cast<LRESULT>(captionBrush_.get());
        case TCellKind::Value:
            SetTextColor(dc, kValueTextColor);
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        case TCellKind::None:
            break;
    }
    return DefaultHandler(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
}

void TForm1::Command(int id, int code, HWND control) {
    if (id == kLabel3Id && code == STN_CLICKED) {
        Label3Click();
    } else if (id == kButton1Id && control == Button1) {
        switch (code) {
            case BN_CLICKED:
                Button1Click();
                break;
            // Default while focused, so that Enter presses it as well as Space.
            case BN_SETFOCUS:
                SendMessageW(Button1, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
                break;
            case BN_KILLFOCUS:
                SendMessageW(Button1, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
                break;
            default:
                break;
        }
    }
}

void TForm1::Activate(bool active, bool minimized) {
    if (!active) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(Handle(), focus)) {
            lastFocus_ = focus;
        }
    } else if (!minimized) {
        RestoreFocus();
    }
}

void TForm1::RestoreFocus() {
    // First activation: the first control of the tab order, Button1.
    SetFocus(lastFocus_ != nullptr && IsWindow(lastFocus_) ? lastFocus_ : Button1);
}
