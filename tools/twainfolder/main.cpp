// TwainFolder: fetches the camera's photos through TWAIN into a dated folder.
#include <cstdlib>
#include <memory>
#include <string>

#include "tools/twainfolder/ConsoleUserInterface.h"
#include "tools/twainfolder/TwainFolderApp.h"

#ifdef TWAINFOLDER_WITH_WX
#include <wx/app.h>
#include <wx/init.h>

#include "tools/twainfolder/WxUserInterface.h"

namespace {

bool DisplayPresent() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

// The toolkit without a main loop of its own: TwainFolder runs its own message loop, and the
// dialogs run theirs while they are shown.
class Toolkit {
 public:
  explicit Toolkit(const char* programName) {
    // Only the program name: the command line is the device name, never toolkit options.
    name_ = programName;
    argv_[0] = name_.data();
    argv_[1] = nullptr;
    wxApp::SetInstance(new wxApp);
    started_ = wxEntryStart(argc_, argv_);
  }
  ~Toolkit() {
    if (started_) wxEntryCleanup();
  }
  bool Started() const { return started_; }

 private:
  std::string name_;
  int argc_ = 1;
  char* argv_[2] = {};
  bool started_ = false;
};

}  // namespace
#endif

int main(int argc, char** argv) {
  // Everything after the program name, taken whole.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  std::unique_ptr<twainfolder::UserInterface> ui;
#ifdef TWAINFOLDER_WITH_WX
  std::unique_ptr<Toolkit> toolkit;
  if (DisplayPresent()) {
    toolkit = std::make_unique<Toolkit>(argc > 0 ? argv[0] : "TwainFolder");
    if (toolkit->Started()) ui = std::make_unique<twainfolder::WxUserInterface>();
  }
#endif
  if (!ui) ui = std::make_unique<twainfolder::ConsoleUserInterface>();
  int rc;
  {
    twainfolder::TwainFolderApp app(*ui);
    rc = app.Run(commandLine);
  }
  ui.reset();
  return rc;
}
