// A test program that dies of a signal names the signal, the thread and its stack on stderr,
// then every thread's stack when the debugger is installed, before it
// dies as it would have (the runner still sees the signal). A crash that comes once in hundreds of runs
// is then read from the log of the one run it came in.
#pragma once

// Idempotent; safe at static initialization.
void ReportFatalSignals();
