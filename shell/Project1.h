#pragma once

#include <windows.h>

#include "Unit1.h"

// The entry sequence: the application object, its title, the main window (which gathers the facts while it is
// created), then the message loop until the window is closed. Returns the program's exit code: 0 after a
// normal run, 1 when the window could not be made (the error box has said why).
int RunBrennow(HINSTANCE instance, int showCommand, TForm1Seams seams = {});
