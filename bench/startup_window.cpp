#include "startup_window.h"

#include <string>
#include <vector>

#include "window_probe.h"

namespace {

struct TWindowSearch {
    DWORD processId;
    const wchar_t* className;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<TWindowSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (owner == search->processId && IsWindowVisible(window) && lstrcmpW(name, search->className) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND FindShownWindow(DWORD processId, const wchar_t* className) {
    TWindowSearch search{processId, className, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool CellsHold(HWND form, const TFactSheet& expected) {
    const std::vector<TFactPair> pairs = ReadFactPairs(form);
    if (pairs.size() != kFactRowCount) {
        return false;
    }
    for (std::size_t row = 0; row < kFactRowCount; ++row) {
        const std::u16string& value = expected.Get(static_cast<TFactRow>(row));
        if (pairs[row].value != std::wstring(reinterpret_cast<const wchar_t*>(value.data()), value.size())) {
            return false;
        }
    }
    return true;
}
