// IniToRegistry FILE.INI: copies the settings the INI file describes into the registry.
#include <cstdio>
#include <string>

#include "tools/initoregistry/IniToRegistry.h"

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    // Rejoining with single spaces lets an unquoted file name that contains blanks reach Run
    // whole: "my", "file.ini" becomes "my file.ini".
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  initoregistry::IniToRegistry tool(initoregistry::IniToRegistry::ProgramFolder());
  const initoregistry::RunResult result = tool.Run(commandLine);
  for (const std::string& warning : result.warnings) std::fprintf(stderr, "Warning: %s", warning.c_str());
  if (!result.error.empty()) std::fprintf(stderr, "Error: %s", result.error.c_str());
  // The exit status follows refused values alone; warnings and the error text do not change it.
  return result.valuesNotWritten > 0 ? 1 : 0;
}
