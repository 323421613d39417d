// write_test_installation NAME FOLDER: writes one of the tests' installations (installation_fixtures.h) below FOLDER
// (FOLDER/Windows/System32/config/SOFTWARE and SYSTEM), for the disk images the tests make from it. "windows11" has a
// SOFTWARE hive that was not cleanly written (its sequence numbers differ), for the warning that names it.
#include <cstdio>
#include <string_view>

#include "installation_fixtures.h"

namespace {

struct TNamedInstallation {
    std::string_view name;
    TInstallation (*make)();
    bool dirty;
};

constexpr TNamedInstallation kInstallations[] = {
    {"windows7", Windows7Installation, false},
    {"windows10", Windows10Installation, false},
    {"windows11", Windows11Installation, true},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3) {
        for (const TNamedInstallation& installation : kInstallations) {
            if (installation.name == argv[1]) {
                const THivePaths hives = WriteInstallation(argv[2], installation.make());
                if (installation.dirty) {
                    SetSequenceNumbers(hives.software, 8, 7);
                }
                return 0;
            }
        }
    }
    std::fputs("usage: write_test_installation windows7|windows10|windows11 FOLDER\n", stderr);
    return 3;
}
