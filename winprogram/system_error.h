#pragma once

#include <windows.h>

#include <string>

// A system error's message on one line (UTF-8), with its number: "Access is denied. (error 5)".
std::string SystemErrorText(DWORD error);
