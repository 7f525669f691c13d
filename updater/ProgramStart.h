// Starting programs: always with an argument vector, never through a shell. Code that came from outside
// (a downloaded or packaged installer, a program named by a command) starts only through
// StartVerifiedProgram, which starts the very file whose signature it has checked.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

#include "updater/InstallerSignature.h"

// argv is the path followed by the arguments. The pid, or -1 when nothing could be started.
pid_t SpawnProgram(const std::string& path, const std::vector<std::string>& arguments);

// Opens the file without following a link, requires a regular executable file whose signature the product
// key verifies, and runs that open file. check receives the signature result; -1 when refused or failed.
pid_t StartVerifiedProgram(const std::string& path, const std::vector<std::string>& arguments,
                           const std::string& publicKeyPath, SignatureCheck* check);

enum class ProgramWait { Ended, Running, Unknown };
// Waits at most timeoutMs (0: only looks; negative: until it ends). Ended fills exitCode (-1 when the
// program was ended by a signal).
ProgramWait WaitForProgram(pid_t pid, int timeoutMs, int* exitCode);

// The quit request to the VynManager that started the updater: only a decimal pid above 0 that belongs
// to a process of this user running a program named "VynManager" gets SIGTERM.
struct QuitRequest {
    bool decimal = false;  // the id is a decimal number: the caller pauses 500 ms
    bool sent = false;
};
QuitRequest RequestCallerQuit(const std::string& processId);
bool IsVynManagerOfThisUser(pid_t pid);
