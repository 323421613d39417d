#include "Project1.h"

#include <utility>

#include "startup_steps.h"
#include "toolkit.h"

int RunBrennow(HINSTANCE instance, int showCommand, TForm1Seams seams) {
    StartupStep("entry");
    try {
        Application().Initialize();
        // The main window is an unowned app window (TForm1), so the taskbar button is its own.
        Application().SetTitle(L"Brennow");
        TForm1 form1(instance, std::move(seams));
        form1.Show(showCommand);
        ReportStartupSteps();
        return Application().Run(form1.Handle());
    } catch (...) {
        Application().ShowException(nullptr);
        return 1;
    }
}
