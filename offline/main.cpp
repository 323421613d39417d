/*
 * Runs the offline tool on the arguments after the program's name, writing to the standard
 * streams; any exception that escapes becomes one line on standard error and kExitFailure.
 */
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "firmware_key.h"
#include "offline_tool.h"
#include "report.h"

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        return RunOfflineTool(arguments, stdout, stderr, isatty(STDERR_FILENO) == 1, kMsdmTablePath);
    } catch (const std::bad_alloc&) {
        // Nothing escapes: not even a failure to hold the arguments.
        std::fputs("brennow-offline: out of memory\n", stderr);
    } catch (...) {
        std::fputs("brennow-offline: an unexpected error\n", stderr);
    }
    return kExitFailure;
}
