#include "brennow_error.h"
#include "registry_entry_points.h"

// Looked up on first use instead of imported: the import alone loads advapi32.dll (under Wine with sechost.dll and
// ucrtbase.dll) at every start, also on systems whose kernelbase.dll has the functions. A failed lookup reaches
// wmain, which prints it as one line and ends with status 1.
TRegistryEntryPoints SystemRegistryEntryPoints() {
    static const TRegistryEntryPoints entryPoints = [] {
        const auto found = LookUpRegistryEntryPoints();
        if (!found) {
            throw EBrennowError("neither kernelbase.dll nor advapi32.dll has the registry functions");
        }
        return *found;
    }();
    return entryPoints;
}
