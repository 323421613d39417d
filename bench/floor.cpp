// The floor of the start-up and memory figures: the least a Win32 program built with the same toolchain
// does to show one window of Brennow's size, with nothing in it.
//
// Built a second time with BRENNOW_FLOOR_CONTROLS, it also carries Brennow's manifest and puts Brennow's
// 34 child controls in their places, empty and with the system font: what the platform charges for the
// window's controls alone, before any fact is read, any font made or any text set.

#include <windows.h>

#if BRENNOW_FLOOR_CONTROLS
#include <commctrl.h>
#endif

#include "form1_layout.h"
#include "startup_steps.h"

namespace {

constexpr wchar_t kClassName[] = L"Brennow.Floor";
#if BRENNOW_FLOOR_CONTROLS
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
#else
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
#endif

LRESULT CALLBACK FloorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

#if BRENNOW_FLOOR_CONTROLS
void CreateChild(HWND parent, const wchar_t* className, DWORD style, DWORD exStyle, const TRect& bounds, int id) {
    CreateWindowExW(exStyle, className, L"", WS_CHILD | WS_VISIBLE | style, bounds.left, bounds.top, bounds.width,
                    bounds.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

void CreateControls(HWND window) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    CreateChild(window, L"STATIC", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, kPanel1Bounds, kPanel1Id);
    HWND panel = GetDlgItem(window, kPanel1Id);
    for (const THeaderControl& control : kHeaderControls) {
        const bool button = control.kind == THeaderKind::PushButton;
        CreateChild(panel, button ? L"BUTTON" : L"STATIC", button ? WS_TABSTOP | BS_PUSHBUTTON : SS_NOTIFY, 0,
                    button ? control.bounds : TRect{control.bounds.left, control.bounds.top, 120, 20}, control.id);
    }
    constexpr DWORD kEditStyle = WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY;
    for (const TRowLayout& row : kRowLayout) {
        CreateChild(window, L"EDIT", kEditStyle, WS_EX_CLIENTEDGE,
                    {kCaptionCellLeft, row.top, kCaptionCellWidth, kCellHeight}, EditId(row.captionCell));
        CreateChild(window, L"EDIT", kEditStyle, WS_EX_CLIENTEDGE,
                    {kValueCellLeft, row.top, kValueCellWidth, kCellHeight}, EditId(row.valueCell));
    }
}
#endif

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    StartupStep("entry");
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = FloorProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    if (RegisterClassExW(&windowClass) == 0) {
        return 1;
    }
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    HWND window =
        CreateWindowExW(0, kClassName, L"Floor", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    StartupStep("created");
#if BRENNOW_FLOOR_CONTROLS
    CreateControls(window);
    StartupStep("sheet");
#endif
    ShowWindow(window, showCommand);
    StartupStep("ShowWindow");
    UpdateWindow(window);
    StartupStep("drawn");
    ReportStartupSteps();
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
