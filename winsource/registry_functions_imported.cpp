#include "registry_functions.h"

// Read from the import table on each call, so that a bench or test that patches the table counts every call.
TRegistryFunctions SystemRegistryFunctions() {
    return {RegOpenKeyExW, RegQueryValueExW, RegCloseKey};
}
