#pragma once
// Failures that end a run, written to standard error as they happen. The
// consoles go to standard output, which -headless and the newer data format
// silence; whoever started the runner must still learn why it stopped.
// Main thread only.

// Writes one line (the text, and a line break when it has none) on
// standard error and counts it.
void ReportRunFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The number of failure lines written since the last reset. The shell
// resets it when a run starts, and writes a line of its own when a run ends
// unsuccessfully without any.
int RunFailureCount();
void ResetRunFailures();
