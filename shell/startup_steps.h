#pragma once

// Per-step start-up timings. Only the bench's second build of the program (BRENNOW_STARTUP_STEPS) keeps
// them: it writes "step NAME MS" lines to its standard output once the window is drawn, MS being the
// performance counter in milliseconds. In the program these calls compile to nothing.

#if BRENNOW_STARTUP_STEPS
void StartupStep(const char* name);
void ReportStartupSteps();
#else
inline void StartupStep(const char*) {}
inline void ReportStartupSteps() {}
#endif
