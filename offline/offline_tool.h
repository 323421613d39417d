#pragma once

#include <cstdio>
#include <string>
#include <vector>

// brennow-offline: the report of one or many Windows installations that are not running, read from their hive
// files. Runs on its arguments (without the program name), writing to `out` and `err`; returns the exit
// status (the report module's kExit* values, as --help lists them). Progress goes to `err` only when
// `errIsTerminal`. --firmware reads this PC's own MSDM table at `ownTable` (kMsdmTablePath in the program).
int RunOfflineTool(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err, bool errIsTerminal,
                   const std::string& ownTable);
