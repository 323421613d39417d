/*
 * Finds a running Brennow window or one of its message boxes by class, reads their texts and
 * answers the box. Every search goes through FindTopLevel, which carries a test through the
 * enumeration callbacks in a TSearch and looks on the current desktop first, then on each desktop
 * of the window station. Texts are read with timed sends, so a window that stops responding cannot
 * hold the probe forever.
 */
#include "window_probe.h"

#include <functional>

#include "form1_layout.h"

namespace {

// How long each message sent to another process may take before the read gives up.
constexpr UINT kMessageTimeoutMs = 10000;

using TWindowTest = std::function<bool(HWND)>;

// Passed through LPARAM to the callbacks; found stays null until the test accepts a window.
struct TSearch {
    const TWindowTest* test;
    HWND found;
};

// Returning FALSE stops the enumeration at the first window the test accepts.
BOOL CALLBACK TestWindow(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<TSearch*>(lParam);
    try {
        if ((*search->test)(window)) {
            search->found = window;
            return FALSE;
        }
        return TRUE;
    } catch (...) {
        // Nothing may unwind through the enumeration; the search just ends empty-handed.
        return FALSE;
    }
}

BOOL CALLBACK SearchDesktop(LPWSTR name, LPARAM lParam) {
    HDESK desktop = OpenDesktopW(name, 0, FALSE, DESKTOP_READOBJECTS | DESKTOP_ENUMERATE);
    if (desktop != nullptr) {
        EnumDesktopWindows(desktop, TestWindow, lParam);
        CloseDesktop(desktop);
    }
    // Going on to the next desktop only while nothing has matched, so the first match wins.
    return reinterpret_cast<TSearch*>(lParam)->found == nullptr;
}

HWND FindTopLevel(const TWindowTest& test) {
    TSearch search{&test, nullptr};
    EnumWindows(TestWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) {
        // The current desktop may be searched again here; the result is the same.
        EnumDesktopsW(GetProcessWindowStation(), SearchDesktop, reinterpret_cast<LPARAM>(&search));
    }
    return search.found;
}

std::wstring ClassOf(HWND window) {
    // Longer class names are cut to 63 characters, so they never equal the names compared here.
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

bool BelongsTo(HWND window, DWORD processId) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // A process id of 0 accepts windows of any process.
    return processId == 0 || owner == processId;
}

// The message box's text is the static control that has text (the icon is a static too). Its id differs
// between Windows (0xFFFF) and Wine (100), so the id is no help here.
BOOL CALLBACK FindTextStatic(HWND child, LPARAM lParam) {
    try {
        std::wstring className = ClassOf(child);
        if ((className == L"Static" || className == L"STATIC") &&
            (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON && !ReadWindowText(child).empty()) {
            *reinterpret_cast<HWND*>(lParam) = child;
            return FALSE;
        }
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

}  // namespace

HWND FindForm1(DWORD processId) {
    return FindTopLevel(
        [processId](HWND window) { return BelongsTo(window, processId) && ClassOf(window) == kForm1ClassName; });
}

HWND FindMessageBox(DWORD processId) {
    return FindTopLevel([processId](HWND window) {
        // Message boxes have the dialog class "#32770"; hidden dialogs are passed over.
        return BelongsTo(window, processId) && IsShown(window) && ClassOf(window) == L"#32770";
    });
}

bool IsShown(HWND window) {
    return window != nullptr && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

TErrorBoxText ReadMessageBox(HWND box) {
    HWND text = nullptr;
    EnumChildWindows(box, FindTextStatic, reinterpret_cast<LPARAM>(&text));
    return {ReadWindowText(box), text != nullptr ? ReadWindowText(text) : std::wstring()};
}

void AnswerMessageBox(HWND box) {
    // Posted, not sent, so the probe does not wait on the box; lParam is the OK button, as a real
    // click gives.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
}

std::vector<TFactPair> ReadFactPairs(HWND form) {
    std::vector<TFactPair> pairs;
    for (const TRowLayout& row : kRowLayout) {
        // A missing cell gives a null handle and so an empty text.
        pairs.push_back({ReadWindowText(GetDlgItem(form, EditId(row.captionCell))),
                         ReadWindowText(GetDlgItem(form, EditId(row.valueCell)))});
    }
    return pairs;
}

std::wstring ReadWindowText(HWND window) {
    DWORD_PTR length = 0;
    if (window == nullptr ||
        SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kMessageTimeoutMs, &length) == 0) {
        return {};
    }
    // One more for the terminator: for "Build", length 5 gives a buffer of 6 and 5 copied.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                        kMessageTimeoutMs, &copied);
    // A failed second send leaves copied at 0, giving an empty text.
    text.resize(copied);
    return text;
}

std::string ToUtf8(const std::wstring& text) {
    // A zero length would make the size query fail, so empty text returns early.
    if (text.empty()) {
        return {};
    }
    // The first call only measures; the second writes into a string of that size.
    int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}
