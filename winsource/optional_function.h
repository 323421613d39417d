#pragma once

#include <windows.h>

// A function that older systems lack (or that is loaded only when needed), looked up in `module` by name; null
// where it is missing. Never imported: Windows refuses to start a program that imports a function it lacks.
template <typename TFunction>
TFunction OptionalFunction(HMODULE module, const char* name) {
    if (module == nullptr) {
        return nullptr;
    }
    // Through void(*)() so the compiler accepts the change of function type.
    return reinterpret_cast<TFunction>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The same, in kernel32.dll, which every process has loaded.
template <typename TFunction>
TFunction OptionalKernel32Function(const char* name) {
    return OptionalFunction<TFunction>(GetModuleHandleW(L"kernel32.dll"), name);
}
