#include <windows.h>

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "dll_search.h"
#include "firmware_table.h"
#include "report_tool.h"
#include "wide_text.h"
#include "windows_fact_source.h"

// Nothing escapes: any error is one line on standard error and status 1.
int wmain(int argc, wchar_t** argv) {
    // A tool run from logon scripts and scheduled tasks must never wait on a box nobody sees: no "There is no
    // disk in the drive" for an --output on an empty drive, no error box if it fails.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // Before anything loads a DLL by name, as in the window.
    RestrictDllSearchToSystem();
    try {
        std::vector<std::u16string> arguments;
        for (int i = 1; i < argc; ++i) {
            arguments.push_back(FromWide(argv[i]));
        }
        TWindowsFactSource source(BootModeFromRegistry);
        TReportMachine machine{source, ReadUserDateLocale(), [] { return ReadFirmwareKey(); }};
        return RunReportTool(arguments, machine);
    } catch (const std::bad_alloc&) {
        WriteError("out of memory");
    } catch (const std::exception& error) {
        WriteError(error.what());
    } catch (...) {
        WriteError("an unexpected error");
    }
    return kExitFailure;
}
