#include "tool_run.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "hive_fixture.h"

namespace {

// In a child: becomes the tool with `arguments`, in the C locale.
[[noreturn]] void ExecTool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {BRENNOW_OFFLINE_EXE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argvPointers;
    for (std::string& a : argv) {
        argvPointers.push_back(a.data());
    }
    argvPointers.push_back(nullptr);
    char locale[] = "LC_ALL=C";
    char* envPointers[] = {locale, nullptr};
    execve(BRENNOW_OFFLINE_EXE, argvPointers.data(), envPointers);
    _exit(126);
}

int ExitStatus(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::string FileText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = FileBytes(path);
    return {bytes.begin(), bytes.end()};
}

TRun RunTool(const std::vector<std::string>& arguments, const std::string& input, rlim_t addressSpace,
             const std::string& outPath) {
    const TTempFolder folder;
    const std::string in = folder / "in";
    const std::string out = outPath.empty() ? folder / "out" : outPath;
    const std::string err = folder / "err";
    WriteFileBytes(in, {input.begin(), input.end()});

    TRun run;
    const pid_t child = fork();
    if (child == 0) {
        const int files[3] = {open(in.c_str(), O_RDONLY), open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                              open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
        for (int fd = 0; fd < 3; ++fd) {
            dup2(files[fd], fd);
        }
        if (addressSpace != 0) {
            const rlimit limit = {addressSpace, addressSpace};
            setrlimit(RLIMIT_AS, &limit);
        }
        ExecTool(arguments);
    }
    if (child < 0) {
        ADD_FAILURE() << "cannot start " << BRENNOW_OFFLINE_EXE;
        return run;
    }
    run.status = ExitStatus(child);
    run.out = outPath.empty() ? FileText(out) : "";
    run.err = FileText(err);
    return run;
}

TRun RunToolOnTerminal(const std::vector<std::string>& arguments, int onTerminal) {
    const TTempFolder folder;
    const std::string other = folder / "other";
    termios raw{};
    cfmakeraw(&raw);
    int terminal = -1;
    int device = -1;
    TRun run;
    if (openpty(&terminal, &device, nullptr, &raw, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return run;
    }
    const pid_t child = fork();
    if (child == 0) {
        const int file = open(other.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
        dup2(device, onTerminal);
        dup2(file, onTerminal == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO);
        close(terminal);
        ExecTool(arguments);
    }
    close(device);
    std::string shown;
    char buffer[4096];
    // Once the tool has ended, reading the terminal gives what is left, then EIO.
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR);) {
        shown.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    }
    close(terminal);
    if (child < 0) {
        ADD_FAILURE() << "cannot start " << BRENNOW_OFFLINE_EXE;
        return run;
    }
    run.status = ExitStatus(child);
    (onTerminal == STDOUT_FILENO ? run.out : run.err) = shown;
    (onTerminal == STDOUT_FILENO ? run.err : run.out) = FileText(other);
    return run;
}
