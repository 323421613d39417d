/*
 * Wraps the Win32 pieces the shell's windows rest on. Application() holds one TApplication, which
 * runs the message loop with dialog navigation and turns exceptions into error boxes.
 * RegisterWindowClass gives each class GuardedWindowProc. That procedure ties a window to its
 * TWindowBase through GWLP_USERDATA from WM_NCCREATE to WM_NCDESTROY and catches what
 * HandleMessage throws. Font, DPI, text-extent and locale helpers feed the child-control
 * factories, which throw EWin32Error naming the failed call. TPanel is one such registered window,
 * drawing a filled, bevelled background.
 */
#include "toolkit.h"

#include "system_error.h"
#include "wide_text.h"

#include <commctrl.h>

#include <exception>
#include <string>

namespace {

std::u16string FromUtf8(const char* text) {
    // With a length of -1 the count includes the terminator, so 0 (failure) and 1 (empty input)
    // both give an empty string, and the result holds length - 1 characters.
    int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 1) {
        return {};
    }
    std::u16string result(static_cast<std::size_t>(length - 1), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, Wide(result), length);
    return result;
}

std::u16string CurrentExceptionMessage() {
    // Rethrows the exception being handled, so it may only be called from inside a catch block.
    // EMessageException is tried first so that its own message is used.
    try {
        throw;
    } catch (const EMessageException& error) {
        return error.Message();
    } catch (const std::exception& error) {
        return FromUtf8(error.what());
    } catch (...) {
        return u"Unexpected error";
    }
}

// Value cells keep their selection when tabbed into: without DLGC_HASSETSEL dialog navigation selects nothing.
LRESULT CALLBACK NoSelectOnEntryProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    // The edit's original procedure was stored in GWLP_USERDATA by CreateReadOnlyEdit; every
    // message still goes through it, and only the WM_GETDLGCODE answer is changed.
    auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_USERDATA));
    LRESULT result = CallWindowProcW(original, edit, message, wParam, lParam);
    if (message == WM_GETDLGCODE) {
        result &= ~static_cast<LRESULT>(DLGC_HASSETSEL);
    }
    return result;
}

void SetControlText(HWND control, std::u16string_view text) {
    // A string_view need not end in a terminator, so it is copied into a string that does.
    std::u16string terminated(text);
    SetWindowTextW(control, Wide(terminated));
}

}  // namespace

void TApplication::Initialize() {
    // Loads the common controls the manifest asks for; systems before Vista need this call to use them.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
}

int TApplication::Run(HWND mainWindow) {
    MSG message{};
    for (;;) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // 0 means WM_QUIT and -1 an error; either one ends the loop.
        if (got == 0 || got == -1) {
            break;
        }
        // IsDialogMessageW gives Tab and arrow-key navigation among the main window's controls,
        // and a message it has handled must not be dispatched again.
        if (!IsDialogMessageW(mainWindow, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // After WM_QUIT this is the exit code given to PostQuitMessage.
    return static_cast<int>(message.wParam);
}

void TApplication::ShowException(HWND owner) const noexcept {
    // Like CurrentExceptionMessage, this must run inside a catch block. Being noexcept, it lets
    // nothing escape: if showing the box throws, a plain box with fixed text and no owner is shown
    // instead.
    try {
        throw;
    } catch (const EAbort&) {
        // The user has been told already.
    } catch (...) {
        try {
            ShowErrorMessage(owner, CurrentExceptionMessage());
        } catch (...) {
            MessageBoxW(nullptr, L"Unexpected error.", title_.c_str(), MB_ICONERROR | MB_OK);
        }
    }
}

void TApplication::ShowErrorMessage(HWND owner, std::u16string_view message) const {
    // A hidden owner would hide the box from the taskbar; before the window is shown the box stands alone.
    HWND visibleOwner = owner != nullptr && IsWindowVisible(owner) ? owner : nullptr;
    MessageBoxW(visibleOwner, Wide(ErrorBoxText(message)), title_.c_str(), MB_ICONERROR | MB_OK);
}

TApplication& Application() {
    // A function-local static, built on first call and shared by the whole process.
    static TApplication application;
    return application;
}

std::u16string ErrorBoxText(std::u16string_view message) {
    std::u16string text(message);
    // Adds a period only when the last character's code is above '.'. "Disk full" ends in 'l' and
    // becomes "Disk full.", while "Done." and "Failed!" ('!' is below '.') stay unchanged.
    if (!text.empty() && text.back() > u'.') {
        text += u'.';
    }
    return text;
}

void TWindowBase::DestroyHandle() {
    // The link is cleared before DestroyWindow, so the messages destruction sends find no object
    // and go to DefWindowProcW. A second call does nothing.
    if (handle_ != nullptr) {
        HWND window = handle_;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        handle_ = nullptr;
        DestroyWindow(window);
    }
}

LRESULT CALLBACK GuardedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TWindowBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // WM_NCCREATE binds the object passed as CreateWindowExW's last argument. Windows of classes
    // using this procedure must pass a TWindowBase* there, cast to the base, because it is cast
    // back here.
    if (message == WM_NCCREATE) {
        self = static_cast<TWindowBase*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Messages sent before WM_NCCREATE, or after the link is cleared, get default handling.
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    try {
        result = self->HandleMessage(message, wParam, lParam);
    } catch (...) {
        // The box is owned by the top-level window; for messages other than WM_CREATE the result
        // stays 0.
        Application().ShowException(GetAncestor(window, GA_ROOT));
        // A window whose creation raised is not made (CreateWindowExW gives null): none opens half-built.
        if (message == WM_CREATE) {
            self->creationFailed_ = true;
            result = -1;
        }
    }
    // WM_NCDESTROY is the window's last message, so the object is unbound only after handling it.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->handle_ = nullptr;
    }
    return result;
}

void RegisterWindowClass(HINSTANCE instance, const wchar_t* className, UINT classStyle, HICON icon, HICON smallIcon) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = classStyle;
    windowClass.lpfnWndProc = GuardedWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon;
    windowClass.hIconSm = smallIcon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className;
    // An already registered class counts as success, so creating a second window of the same class
    // works.
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        ThrowLastError(L"RegisterClassExW");
    }
}

std::u16string Win32ErrorMessage(const wchar_t* call, DWORD error) {
    std::wstring text = std::wstring(call) + L" failed";
    // Gives "X failed", and with system text "The parameter is incorrect.\r\n" gives "X failed:
    // The parameter is incorrect", because trailing CR, LF and periods are stripped; empty text
    // adds no colon.
    if (error == ERROR_SUCCESS) {
        return FromWide(text);
    }
    std::wstring reason = SystemMessage(error, TMessageLines::kAsWritten);
    if (!reason.empty()) {
        while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L'.')) {
            reason.pop_back();
        }
        text += L": " + reason;
    }
    return FromWide(text);
}

void ThrowLastError(const wchar_t* call) {
    // Read at once, before building the message can make other calls that overwrite it.
    DWORD error = GetLastError();
    throw EWin32Error(Win32ErrorMessage(call, error));
}

int ScreenDpi() {
    TWindowDC screen(nullptr);
    return GetDeviceCaps(screen.get(), LOGPIXELSY);
}

TFont CreateDesignFont(const TFontSpec& design, int dpi) {
    LOGFONTW logFont{};
    // Design heights are at 96 dpi: 8 at 144 dpi gives MulDiv(8, 144, 96) = 12, and the negative
    // sign asks for a character height of 12 pixels rather than a cell height.
    logFont.lfHeight = -MulDiv(design.designHeight, dpi, 96);
    logFont.lfWeight = design.bold ? FW_BOLD : FW_NORMAL;
    logFont.lfUnderline = design.underline ? TRUE : FALSE;
    logFont.lfCharSet = DEFAULT_CHARSET;
    // Face names longer than LF_FACESIZE - 1 characters are cut, and the copy always ends in a
    // terminator.
    lstrcpynW(logFont.lfFaceName, design.face, LF_FACESIZE);
    TFont font(CreateFontIndirectW(&logFont));
    if (!font) {
        ThrowLastError(L"CreateFontIndirectW");
    }
    return font;
}

SIZE TextExtent(HFONT font, std::wstring_view text) {
    TWindowDC screen(nullptr);
    TSelectedObject selected(screen.get(), font);
    SIZE size{};
    // Measures a single line on the screen DC with the font selected, with no prefix or tab
    // handling.
    GetTextExtentPoint32W(screen.get(), text.data(), static_cast<int>(text.size()), &size);
    return size;
}

int ZeroHeight(HFONT font) {
    return TextExtent(font, L"0").cy;
}

bool LocaleIsRightToLeft(LCID locale, TLocaleInfoQuery query) {
    DWORD layout = 0;
    // LOCALE_IREADINGLAYOUT exists from Windows 7 on.
    if (query(locale, LOCALE_IREADINGLAYOUT | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&layout),
              sizeof(layout) / sizeof(wchar_t)) != 0) {
        return layout == 1;
    }
    // Before it, the locale's font signature says so: bit 123 of its Unicode subset bits.
    LOCALESIGNATURE signature{};
    if (query(locale, LOCALE_FONTSIGNATURE, reinterpret_cast<LPWSTR>(&signature),
              sizeof(signature) / sizeof(wchar_t)) == 0) {
        return false;
    }
    constexpr int kRightToLeftBit = 123;
    // Bit 123 is word 123 / 32 = 3, shifted right by 123 % 32 = 27.
    return (signature.lsUsb[kRightToLeftBit / 32] >> (kRightToLeftBit % 32) & 1) != 0;
}

bool SystemLocaleIsRightToLeft() {
    return LocaleIsRightToLeft(LOCALE_SYSTEM_DEFAULT);
}

HWND CreateChildControl(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle, const RECT& bounds,
                        HWND parent, int id, HFONT font) {
    HWND control =
        CreateWindowExW(exStyle, className, text, WS_CHILD | style, bounds.left, bounds.top, bounds.right - bounds.left,
                        bounds.bottom - bounds.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
    if (control == nullptr) {
        // The message names the class, as in "CreateWindowExW (EDIT) failed".
        std::wstring call = std::wstring(L"CreateWindowExW (") + className + L")";
        ThrowLastError(call.c_str());
    }
    // FALSE means no redraw now; the control paints with this font when it is first drawn.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

HWND CreateLabel(HWND parent, int id, const wchar_t* text, POINT at, HFONT font, bool reportsClicks) {
    SIZE size = TextExtent(font, text);
    // Sized exactly to the measured text, so it never wraps. SS_NOPREFIX makes '&' show literally,
    // matching how TextExtent measured it.
    RECT bounds{at.x, at.y, at.x + size.cx, at.y + size.cy};
    DWORD style = WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX | (reportsClicks ? SS_NOTIFY : 0);
    return CreateChildControl(L"STATIC", text, style, 0, bounds, parent, id, font);
}

HWND CreatePushButton(HWND parent, int id, const wchar_t* text, const RECT& bounds, HFONT font) {
    return CreateChildControl(L"BUTTON", text, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY, 0, bounds, parent,
                              id, font);
}

HWND CreateReadOnlyEdit(HWND parent, int id, const RECT& bounds, HFONT font, const TEditLook& look,
                        std::u16string_view text) {
    // There is no WS_VISIBLE here; the edit stays hidden until SW_SHOWNA below, for the reason
    // given next.
    DWORD style = WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY | (look.alignRight ? ES_RIGHT : ES_LEFT);
    DWORD exStyle = WS_EX_CLIENTEDGE | (look.rightToLeftReading ? WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR : 0);
    // Filled while hidden, then shown. An edit measures its font and lays its text out in a device context
    // from the system's cache; showing a window hands the one it used back, so the next edit takes that one
    // over. Made visible from the start, every edit kept its own and the system set up a new device context
    // for each, a large part of the cells' start-up time.
    HWND edit = CreateChildControl(L"EDIT", L"", style, exStyle, bounds, parent, id, font);
    // A limit of 0 sets the largest limit the edit allows, so long values are not cut.
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    if (!look.selectAllOnEntry) {
        // The old procedure goes into GWLP_USERDATA, where NoSelectOnEntryProc reads it back.
        LONG_PTR original = SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NoSelectOnEntryProc));
        SetWindowLongPtrW(edit, GWLP_USERDATA, original);
    }
    SetControlText(edit, text);
    // SW_SHOWNA shows the edit without activating it.
    ShowWindow(edit, SW_SHOWNA);
    return edit;
}

void TPanel::Create(HINSTANCE instance, HWND parent, int id, const RECT& bounds, HBRUSH background) {
    // Stored before the window exists, because its background erase reads it.
    background_ = background;
    // Redrawn whole when its width follows the form's (the bevel runs along every edge).
    RegisterWindowClass(instance, kClassName, CS_HREDRAW | CS_VREDRAW, nullptr, nullptr);
    HWND window =
        CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, bounds.left,
                        bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, static_cast<TWindowBase*>(this));
    if (window == nullptr) {
        ThrowLastError(L"CreateWindowExW");
    }
}

LRESULT TPanel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(Handle(), &client);
            // Returning 1 tells the system the background is erased; Paint then adds only the
            // bevel.
            FillRect(reinterpret_cast<HDC>(wParam), &client, background_);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(Handle(), &paint);
            Paint(dc);
            EndPaint(Handle(), &paint);
            return 0;
        }
        case WM_PRINTCLIENT:
            // WM_PRINTCLIENT draws into the DC it is given, so a copy of the panel also gets the
            // bevel.
            Paint(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_COMMAND:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            // Children's commands and colour requests reach the form as if the children were its
            // own. The form's reply, such as a brush, goes back to the child.
            return SendMessageW(GetParent(Handle()), message, wParam, lParam);
        default:
            return DefaultHandler(message, wParam, lParam);
    }
}

void TPanel::Paint(HDC dc) const {
    RECT client;
    GetClientRect(Handle(), &client);
    // Highlight above and left, shadow below and right: the raised one-pixel bevel.
    DrawEdge(dc, &client, BDR_RAISEDINNER, BF_RECT);
}
