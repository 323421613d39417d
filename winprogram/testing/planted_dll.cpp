// A DLL planted beside a program under the name of a system DLL. Loading it leaves a marker file beside it
// (its own path with ".loaded" added), and it then refuses to load, so the program goes on without it.

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) {
        return TRUE;
    }
    wchar_t marker[MAX_PATH + 16] = {};
    DWORD length = GetModuleFileNameW(module, marker, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        lstrcpyW(marker + length, L".loaded");
        HANDLE file = CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }
    return FALSE;
}
