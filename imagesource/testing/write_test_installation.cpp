// write_test_installation NAME FOLDER: writes one of the tests' installations (installation_fixtures.h) below FOLDER
// (FOLDER/Windows/System32/config/SOFTWARE and SYSTEM), for the disk images the tests make from it.
#include <cstdio>
#include <string_view>

#include "installation_fixtures.h"

namespace {

struct TNamedInstallation {
    std::string_view name;
    TInstallation (*make)();
};

constexpr TNamedInstallation kInstallations[] = {
    {"windows7", Windows7Installation},
    {"windows10", Windows10Installation},
    {"windows11", Windows11Installation},
    {"wine", WineLikeInstallation},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3) {
        for (const TNamedInstallation& installation : kInstallations) {
            if (installation.name == argv[1]) {
                WriteInstallation(argv[2], installation.make());
                return 0;
            }
        }
    }
    std::fputs("usage: write_test_installation windows7|windows10|windows11|wine FOLDER\n", stderr);
    return 3;
}
