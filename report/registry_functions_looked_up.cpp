#include <exception>

#include "registry_functions.h"

namespace {

// A class of its own rather than std::runtime_error, whose strings would add about 85 KiB to the 32-bit file.
class EMissingRegistryFunctions : public std::exception {
  public:
    const char* what() const noexcept override {
        return "neither kernelbase.dll nor advapi32.dll has the registry functions";
    }
};

}  // namespace

// Looked up on first use instead of imported: the import alone loads advapi32.dll (under Wine with sechost.dll and
// ucrtbase.dll), a few milliseconds of every start on systems whose kernelbase.dll has the functions. A failed
// lookup reaches wmain, which prints it as one line and ends with status 1.
TRegistryFunctions SystemRegistryFunctions() {
    static const TRegistryFunctions functions = [] {
        const auto found = LookUpRegistryFunctions();
        if (!found) {
            throw EMissingRegistryFunctions();
        }
        return *found;
    }();
    return functions;
}
