#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "win_handles.h"

// brennow-report.exe started as a script starts it, its standard output and error read through pipes. By default
// the 64-bit build beside the tests; with BRENNOW_REPORT_EXE set, that file (the shipped 32-bit build, started
// from this 64-bit process as a WOW64 process, as on 64-bit Windows).

const std::wstring& ReportExe();

struct TReportRun {
    DWORD status = 0xdeadbeef;
    std::string out;  // the bytes as written
    std::string err;
};

// A started brennow-report.exe; Finish waits for it and collects what it wrote. Its standard output is a pipe the
// test reads, or `out` (an inheritable handle) when one is given.
class TStartedReport {
  public:
    explicit TStartedReport(const std::vector<std::wstring>& arguments, HANDLE out = nullptr);
    TStartedReport(TStartedReport&&) = default;
    TStartedReport& operator=(TStartedReport&&) = default;
    ~TStartedReport() = default;
    TReportRun Finish();

  private:
    TKernelHandle process_;
    TKernelHandle out_;
    TKernelHandle err_;
};

TReportRun RunReport(const std::vector<std::wstring>& arguments, HANDLE out = nullptr);

// The command line that gives a program exactly `arguments` (the rules of CommandLineToArgvW and the C runtime).
std::wstring QuotedArgument(const std::wstring& argument);

// The lines of a text output without their CR LF ends; fails the test on a bare LF or CR.
std::vector<std::string> CrLfLines(const std::string& text);

// Whether this runs under Wine (whose ntdll exports wine_get_version); where Wine differs from Windows.
bool RunsUnderWine();
