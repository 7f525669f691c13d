// TwainFolder: fetches the camera's photos through TWAIN into a dated folder.
#include <string>

#include "tools/twainfolder/ConsoleUserInterface.h"
#include "tools/twainfolder/TwainFolderApp.h"

int main(int argc, char** argv) {
  // Everything after the program name, taken whole.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  twainfolder::ConsoleUserInterface ui;
  twainfolder::TwainFolderApp app(ui);
  return app.Run(commandLine);
}
