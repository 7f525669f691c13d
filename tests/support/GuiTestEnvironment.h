// The one start of the toolkit for the GUI test programs. A program registers it once, at namespace scope,
// with the pieces it needs; they are set up in the order of the fields below and taken down in reverse:
//
//     const bool registered = AddGuiTestEnvironment([] { GuiTestSetup s; s.logToStderr = true; return s; }());
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <wx/string.h>

class wxApp;

struct GuiTestSetup {
    // The program name the toolkit sees.
    std::string programName = "vyn_gui_tests";
    // Environment variables pointed into a fresh temporary folder, removed with everything in it at the end:
    // each pair is a variable and the sub-folder it names ("" for the folder itself), created first.
    std::vector<std::pair<std::string, std::string>> privateFolders;
    // Further sub-folders of the temporary folder, created before the toolkit starts.
    std::vector<std::string> madeFolders;
    // The application object; a plain wxApp when empty.
    std::function<wxApp*()> makeApp;
    // Log lines go to stderr instead of message boxes that nobody closes.
    bool logToStderr = false;
    // A toolkit assertion fails the running test instead of opening a dialog.
    bool failOnToolkitAssertion = false;
    // A thread registry for the workers the tests start, stopped before the toolkit.
    bool threadRegistry = false;
    // When it gives a folder: the configuration's "Graphics" path names it (relative to the program folder),
    // and the resources and the skin (its Controls.xml) are loaded and published. Called once the temporary
    // folder exists, so it may write the folder's files.
    std::function<wxString()> graphicsFolder;
    // An event loop made active, for windows that run one of their own.
    bool eventLoop = false;
    // The last step before the application object's OnInit.
    std::function<void()> beforeInit;
    // After OnInit (the program's own start); the environment fails when it returns false.
    std::function<bool()> afterInit;
    // First thing taken down (the program's own windows).
    std::function<void()> beforeTearDown;
};

// The toolkit alone, with log lines on stderr and toolkit assertions failing the running test.
GuiTestSetup StrictToolkitSetup(const std::string& programName);

// Registers the environment with the test runner; true.
bool AddGuiTestEnvironment(GuiTestSetup setup);

// The temporary folder of the private folders; empty without them.
const wxString& GuiTestRoot();
// A new folder below the temporary folder, named <name>-<n>.
wxString MakeGuiTestFolder(const wxString& name);
// Handles the events queued so far.
void DrainGuiEvents();
