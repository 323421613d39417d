#include <windows.h>

#include "Unit1.h"
#include "startup_steps.h"
#include "toolkit.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    StartupStep("entry");
    try {
        Application().Initialize();
        // The main window is an unowned app window (TForm1), so the taskbar button is its own.
        Application().SetTitle(L"Brennow");
        TForm1 form1(instance);
        form1.Show(showCommand);
        ReportStartupSteps();
        return Application().Run(form1.Handle());
    } catch (...) {
        Application().ShowException(nullptr);
        return 1;
    }
}
