// Test installers and the keys that sign them: key pairs made with the openssl tool, the stand-in installer
// script (records its arguments, writes InstallDir and ProgramName like the product's installer), and
// signing in the updater's format.
#pragma once
#include <string>
#include <vector>

#include "tests/support/WaitUntil.h"

// How long a started program may take to end, as the updater's own wait takes it (milliseconds).
constexpr int kProgramEndMs = std::chrono::milliseconds(testwait::kWaitLimit).count();

struct TestKeyPair {
    std::string privateKey;
    std::string publicKey;
};
// Makes <folder>/<name>.key and <folder>/<name>.pub (EC P-256).
TestKeyPair MakeTestKeyPair(const std::string& folder, const std::string& name);

// Runs a program with arguments and waits; its exit code.
int RunTool(const std::vector<std::string>& argv);

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& content, int mode = 0644);

// The stand-in installer's text. Environment: STANDIN_MARKER (file that receives the arguments, one a
// line), STANDIN_REGSET (the registry tool), STANDIN_KEY, STANDIN_DIR, STANDIN_PROGRAM, STANDIN_EXIT.
std::string StandInInstallerScript();
// content followed by its signature by the key, in the updater's format.
std::string Signed(const std::string& content, const TestKeyPair& key, const std::string& scratchFolder);

// The registry tool and the stand-in VynManager built beside the tests.
std::string RegistrySetTool();
std::string VynManagerStandIn();
