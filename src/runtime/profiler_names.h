#pragma once
// Gives the profiler (a lower floor) the names of built-ins, code blocks
// and the game file that its reports print.
void InstallProfilerHooks();
