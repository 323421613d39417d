#include "registry_entry_points.h"

// Read from the import table on each call, so that a bench or test that patches the table counts every call.
TRegistryEntryPoints SystemRegistryEntryPoints() {
    return {RegOpenKeyExW, RegQueryValueExW, RegCloseKey};
}
