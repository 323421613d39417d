#pragma once

#include "report.h"

// Test support: a report whose texts hold what hostile input can (controls, line and paragraph separators,
// quotes, invalid UTF-8), with a row of each state, for every writer's tests.
TReport HostileReport();
