#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "firmware_key.h"
#include "offline_tool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Tests point the firmware read at a table file of their own.
    const char* msdmPath = std::getenv("BRENNOW_MSDM_PATH");
    const TToolOutput output = RunOfflineTool(arguments, msdmPath != nullptr ? msdmPath : kMsdmTablePath);
    std::fwrite(output.out.data(), 1, output.out.size(), stdout);
    std::fwrite(output.err.data(), 1, output.err.size(), stderr);
    return std::fflush(stdout) == 0 ? output.status : kExitUnreadableInput;
}
