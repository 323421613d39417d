#pragma once

#include <windows.h>

// A looked-up address as the function it is. Through void(*)() so the compiler accepts the change of type.
template <typename TFunction>
TFunction FunctionCast(FARPROC address) {
    return reinterpret_cast<TFunction>(reinterpret_cast<void (*)()>(address));
}

// A function that older systems lack (or that is loaded only when needed), looked up in `module` by name; null
// where it is missing. Never imported: Windows refuses to start a program that imports a function it lacks.
template <typename TFunction>
TFunction OptionalFunction(HMODULE module, const char* name) {
    return module != nullptr ? FunctionCast<TFunction>(GetProcAddress(module, name)) : nullptr;
}

// The address of a function of kernel32.dll, which every process has loaded; null where it is missing.
inline FARPROC Kernel32Function(const char* name) {
    return GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name);
}

template <typename TFunction>
TFunction OptionalKernel32Function(const char* name) {
    return FunctionCast<TFunction>(Kernel32Function(name));
}
