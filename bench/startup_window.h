#pragma once

#include <windows.h>

#include "fact_sheet.h"

// What the start-up drivers wait for: the program's visible top-level window of a class, and its value cells
// holding what the collection reads.

// The visible top-level window of `className` that belongs to `processId`; null while there is none.
HWND FindShownWindow(DWORD processId, const wchar_t* className);

// Whether the fifteen value cells of `form` hold `expected`'s rows.
bool CellsHold(HWND form, const TFactSheet& expected);
