#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "offline_tool.h"
#include "report.h"

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        return RunOfflineTool(arguments, stdout, stderr, isatty(STDERR_FILENO) == 1);
    } catch (...) {
        // Nothing escapes: not even a failure to hold the arguments.
        std::fputs("brennow-offline: out of memory\n", stderr);
        return kExitFailure;
    }
}
