#include <exception>

#include "registry_entry_points.h"

namespace {

// A class of its own rather than std::runtime_error, whose narrow strings would take brennow-report.exe past its
// size budget.
class EMissingRegistryEntryPoints : public std::exception {
  public:
    const char* what() const noexcept override {
        return "neither kernelbase.dll nor advapi32.dll has the registry functions";
    }
};

}  // namespace

// Looked up on first use instead of imported: the import alone loads advapi32.dll (under Wine with sechost.dll and
// ucrtbase.dll) at every start, also on systems whose kernelbase.dll has the functions. A failed lookup reaches
// wmain, which prints it as one line and ends with status 1.
TRegistryEntryPoints SystemRegistryEntryPoints() {
    static const TRegistryEntryPoints entryPoints = [] {
        const auto found = LookUpRegistryEntryPoints();
        if (!found) {
            throw EMissingRegistryEntryPoints();
        }
        return *found;
    }();
    return entryPoints;
}
