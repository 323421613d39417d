#pragma once

#include <string>

// The hive files of one installation. `system` is empty when no SYSTEM hive lies beside SOFTWARE.
struct THivePaths {
    std::string software;
    std::string system;
};

// What the user named: a SOFTWARE hive file (SYSTEM is looked for beside it), a Windows folder, a mounted
// Windows volume, or the config folder itself. Names are matched case-insensitively, as a volume mounted
// from NTFS may spell them any way; where a folder holds several spellings of one name, each is tried (the
// exact one first, then the others in name order) until one leads to a SOFTWARE hive. Raises EHiveError naming
// the path and what is wrong.
THivePaths FindHives(const std::string& path);
