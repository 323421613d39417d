#include "tool_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "hive_fixture.h"

std::string FileText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = FileBytes(path);
    return {bytes.begin(), bytes.end()};
}

TRun RunTool(const std::vector<std::string>& arguments, const std::string& input, rlim_t addressSpace) {
    const TTempFolder folder;
    const std::string in = folder / "in";
    const std::string out = folder / "out";
    const std::string err = folder / "err";
    WriteFileBytes(in, {input.begin(), input.end()});

    std::vector<std::string> argv = {BRENNOW_OFFLINE_EXE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argvPointers;
    for (std::string& a : argv) {
        argvPointers.push_back(a.data());
    }
    argvPointers.push_back(nullptr);
    char locale[] = "LC_ALL=C";
    char* envPointers[] = {locale, nullptr};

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
        execve(BRENNOW_OFFLINE_EXE, argvPointers.data(), envPointers);
        _exit(126);
    }
    if (child < 0) {
        ADD_FAILURE() << "cannot start " << BRENNOW_OFFLINE_EXE;
        return run;
    }
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = FileText(out);
    run.err = FileText(err);
    return run;
}
