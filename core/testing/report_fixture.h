#pragma once

#include "report.h"

// Test support: a report whose texts hold what hostile input can (C0 and C1 controls, line and paragraph separators,
// bidirectional and invisible format controls, stored backslash escapes, quotes, texts a spreadsheet takes for
// formulas, a source that is not valid UTF-8), with a row of each state, for every writer's tests.
TReport HostileReport();
