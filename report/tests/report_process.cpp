/*
 * Starts the report program as a child process whose standard error, and standard output unless a
 * handle is given, go to pipes, then collects what it wrote and its exit status. The constructor
 * quotes ReportExe and each argument into one command line, makes the pipes and starts the child.
 * Finish then reads the pipes until the child closes them, waits for it and takes its exit code.
 * RunReport does both steps in one call, while CrLfLines and RunsUnderWine help tests check output
 * and platform.
 */
#include "report_process.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Generous: under CPU emulation a 32-bit process in a new prefix takes seconds to start.
constexpr DWORD kWaitMs = 120000;

// Reads until ReadFile fails or returns zero bytes, which is how a pipe reports that every write
// end is closed.
std::string ReadAll(HANDLE pipe) {
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        bytes.append(buffer, read);
    }
    return bytes;
}

// A pipe whose write end the child inherits.
void MakePipe(TKernelHandle& readEnd, TKernelHandle& writeEnd) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, &inherit, 0)) << "error " << GetLastError();
    // Only the write end goes to the child; the read end stays with this process.
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    readEnd.reset(read);
    writeEnd.reset(write);
}

}  // namespace

const std::wstring& ReportExe() {
    static const std::wstring exe = [] {
        wchar_t path[MAX_PATH] = {};
        const DWORD length = GetEnvironmentVariableW(L"BRENNOW_REPORT_EXE", path, MAX_PATH);
        // A zero length means the variable is unset; a length of MAX_PATH or more is the size
        // needed, so the value did not fit. Both cases use the built-in path.
        return length > 0 && length < MAX_PATH ? std::wstring(path, length) : std::wstring(BRENNOW_REPORT_EXE);
    }();
    return exe;
}

std::wstring QuotedArgument(const std::wstring& argument) {
    // An empty argument is quoted too, since without quotes it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

TStartedReport::TStartedReport(const std::vector<std::wstring>& arguments, HANDLE out) {
    // These write ends close when the constructor returns, leaving the child as their only holder,
    // so reads in Finish end when the child exits.
    TKernelHandle outWrite;
    TKernelHandle errWrite;
    if (out == nullptr) {
        MakePipe(out_, outWrite);
    }
    MakePipe(err_, errWrite);
    std::wstring commandLine = QuotedArgument(ReportExe());
    for (const std::wstring& argument : arguments) {
        commandLine += L" " + QuotedArgument(argument);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out == nullptr ? outWrite.get() : out;
    startup.hStdError = errWrite.get();
    PROCESS_INFORMATION process{};
    // Wine now and then refuses one of many processes started at once with ERROR_INTERNAL_ERROR before the
    // program runs at all (seen once in some hundred starts of eight): that one is tried again.
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(ReportExe().c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                           nullptr, &startup, &process)) {
            break;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == 3) {
            ADD_FAILURE() << "cannot start the report program, error " << error;
            // On failure process_ stays empty, and Finish then returns the default run.
            return;
        }
        Sleep(100);
    }
    CloseHandle(process.hThread);
    process_.reset(process.hProcess);
}

TReportRun TStartedReport::Finish() {
    TReportRun run;
    if (!process_) {
        return run;
    }
    // Both pipes at once, so that a full one never stalls the child.
    std::thread errReader([&] { run.err = ReadAll(err_.get()); });
    if (out_) {
        run.out = ReadAll(out_.get());
    }
    errReader.join();
    // The wait comes only after both pipes hit their end, so output is never left unread in a
    // pipe.
    if (WaitForSingleObject(process_.get(), kWaitMs) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the report program did not end";
        TerminateProcess(process_.get(), 99);
    }
    GetExitCodeProcess(process_.get(), &run.status);
    return run;
}

TReportRun RunReport(const std::vector<std::wstring>& arguments, HANDLE out) {
    return TStartedReport(arguments, out).Finish();
}

std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "the last line has no CR LF: " << text.substr(start);
            lines.push_back(text.substr(start));
            break;
        }
        std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a bare CR or LF in: " << line;
        lines.push_back(std::move(line));
        // Skips the two bytes of CR LF.
        start = end + 2;
    }
    return lines;
}

bool RunsUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Windows' ntdll has no such export, so the lookup fails there.
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
