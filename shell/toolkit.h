#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <string_view>

#include "design_units.h"
#include "message_exception.h"
#include "win_handles.h"

// The small window toolkit the main window is built with: the application object, the one guarded
// window procedure, fonts and scaling, and the controls (panel, label, read-only edit, push button).

// The application: its title captions every error box; it runs the message loop.
class TApplication {
  public:
    void Initialize();
    void SetTitle(std::wstring title) { title_ = std::move(title); }
    const std::wstring& Title() const { return title_; }

    // Serves the thread's windows, with dialog keyboard navigation in `mainWindow`, until WM_QUIT.
    int Run(HWND mainWindow);

    // The error box for the exception being handled (none for EAbort); call only inside a catch block.
    void ShowException(HWND owner) const noexcept;
    void ShowErrorMessage(HWND owner, std::u16string_view message) const;

  private:
    std::wstring title_;
};

TApplication& Application();

// The error box's text: the message, with "." added when its last character sorts after ".".
std::u16string ErrorBoxText(std::u16string_view message);

// A window whose procedure is GuardedWindowProc: the object is attached to its HWND in WM_NCCREATE, and
// every message reaches HandleMessage inside the one try block that keeps exceptions out of Win32.
class TWindowBase {
  public:
    TWindowBase() = default;
    TWindowBase(const TWindowBase&) = delete;
    TWindowBase& operator=(const TWindowBase&) = delete;
    virtual ~TWindowBase() { DestroyHandle(); }

    HWND Handle() const { return handle_; }

  protected:
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    LRESULT DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam) const {
        return DefWindowProcW(handle_, message, wParam, lParam);
    }
    // Detaches first, so the window goes away without calling into an object being destroyed.
    void DestroyHandle();

  private:
    friend LRESULT CALLBACK GuardedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND handle_ = nullptr;

  protected:
    // Set when WM_CREATE raised: the error box has said why, and the window was not made.
    bool creationFailed_ = false;
};

LRESULT CALLBACK GuardedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registers a class served by GuardedWindowProc; registering it again is harmless.
void RegisterWindowClass(HINSTANCE instance, const wchar_t* className, UINT classStyle, HICON icon, HICON smallIcon);

// Ends what was under way after the user has been told why; the application shows no box for it.
class EAbort final : public std::exception {
  public:
    const char* what() const noexcept override { return "EAbort"; }
};

// A failed Win32 call: its name and the system's reason, as one message for the error box (Win32ErrorMessage).
class EWin32Error : public EMessageException {
  public:
    using EMessageException::EMessageException;
};

// "RegisterClassExW failed: Access is denied": the system's message as written, without its closing full stop; only
// "RegisterClassExW failed" when the call gave no reason (a hook may refuse so) or the system has no message for it.
std::u16string Win32ErrorMessage(const wchar_t* call, DWORD error);
[[noreturn]] void ThrowLastError(const wchar_t* call);

// Positions and sizes scaled by the ratio of the measured "0" height to the designed one.
class TScale {
  public:
    TScale() = default;
    TScale(int measured, int designed) : measured_(measured), designed_(designed) {}
    int operator()(int value) const { return MulDiv(value, measured_, designed_); }
    RECT operator()(const TRect& r) const {
        int left = (*this)(r.left);
        int top = (*this)(r.top);
        return {left, top, left + (*this)(r.width), top + (*this)(r.height)};
    }

  private:
    int measured_ = 1;
    int designed_ = 1;
};

int ScreenDpi();
// A font whose height is given in pixels at 96 dpi, converted for `dpi`.
TFont CreateDesignFont(const TFontSpec& design, int dpi);
SIZE TextExtent(HFONT font, std::wstring_view text);
int ZeroHeight(HFONT font);

// True when the system locale reads right to left (Arabic, Hebrew, ...).
// GetLocaleInfoW or a stand-in for it (tests answer as an older Windows would).
using TLocaleInfoQuery = decltype(&GetLocaleInfoW);
bool LocaleIsRightToLeft(LCID locale, TLocaleInfoQuery query = GetLocaleInfoW);
bool SystemLocaleIsRightToLeft();

// A plain child control with the given font, visible when `style` says WS_VISIBLE; failures throw.
HWND CreateChildControl(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle, const RECT& bounds,
                        HWND parent, int id, HFONT font);
// A label as large as its text in `font`, at (left, top). A link label reports clicks (STN_CLICKED).
HWND CreateLabel(HWND parent, int id, const wchar_t* text, POINT at, HFONT font, bool reportsClicks);
// Reports focus changes (BN_SETFOCUS, BN_KILLFOCUS) so that its parent can make it the default while focused.
HWND CreatePushButton(HWND parent, int id, const wchar_t* text, const RECT& bounds, HFONT font);

struct TEditLook {
    bool alignRight;
    bool rightToLeftReading;
    bool selectAllOnEntry;
};
// A one-line read-only edit with a sunken border, a tab stop and no length limit, holding `text`.
HWND CreateReadOnlyEdit(HWND parent, int id, const RECT& bounds, HFONT font, const TEditLook& look,
                        std::u16string_view text);

// A plain child area with its own background and a raised one-pixel bevel. It is a control parent for dialog
// navigation and passes its children's commands and colour requests on to its own parent (DefWindowProc
// already passes WM_SETCURSOR up).
class TPanel final : public TWindowBase {
  public:
    static constexpr wchar_t kClassName[] = L"Brennow.TPanel";

    void Create(HINSTANCE instance, HWND parent, int id, const RECT& bounds, HBRUSH background);

  private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(HDC dc) const;

    HBRUSH background_ = nullptr;  // owned by the parent window
};
