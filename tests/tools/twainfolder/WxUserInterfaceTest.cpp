// The desktop user interface under a real display: the folder dialog is opened and driven from a
// timer inside its own modal loop, as a user would (pick a folder, OK or Cancel), and the message
// boxes are caught on their way to the screen by a modal-dialog hook.
#include "tests/support/ToolkitStart.h"
#include "tools/twainfolder/WxUserInterface.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dirctrl.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "TwainFolderTestSupport.h"
#include "platform/registry/Registry.h"
#include "tools/twainfolder/SaveFolder.h"
#include "tools/twainfolder/TwainFolderApp.h"

using namespace twainfolder;
using namespace twainfolder_test;

namespace {

// Starts the toolkit once before the first test and stops it after the last. A fatal failure in
// SetUp, such as a missing display, keeps googletest from running the tests. The arguments are
// static so that they outlive the call, and googletest takes ownership of the registered
// environment.
class WxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "TwainFolderWxTest";
    static char* argv[] = {name, nullptr};
    ASSERT_TRUE(StartToolkit(argc, argv, [] { return new wxApp; })) << "no display";
  }
  void TearDown() override { StopToolkit(); }
};
::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

const char kPrompt[] = "Select a directory to save photos/AVIs,\nor choose Cancel to abort.";

// Waits inside the dialog's modal loop until the folder dialog is up, then acts on it once.
class DialogDriver : public wxTimer {
 public:
  // ChooseFolder blocks until the dialog closes, so the driver has to be created before that call.
  // The timer then fires every 20 ms from the dialog's own event loop.
  explicit DialogDriver(std::function<void(FolderDialog&)> act) : act_(std::move(act)) { Start(20); }
  void Notify() override {
    for (wxWindow* w : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<FolderDialog*>(w);
      if (dialog && dialog->IsModal() && dialog->IsShown()) {
        // Stopping first makes the action run once, even if it lets further timer events through.
        // If no dialog ever shows up, acted stays false, which is how the tests notice.
        Stop();
        acted = true;
        act_(*dialog);
        return;
      }
    }
  }
  bool acted = false;

 private:
  std::function<void(FolderDialog&)> act_;
};

// Sends the click straight to the button's handlers, without a mouse. ProcessEvent is synchronous,
// so the handlers have run by the time this returns.
void Press(wxButton* button) {
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

void PressCancel(FolderDialog& dialog) {
  auto* cancel = wxDynamicCast(dialog.FindWindow(wxID_CANCEL), wxButton);
  ASSERT_NE(cancel, nullptr);
  Press(cancel);
}

// Looks at direct children only and needs the whole label to match, line break included.
bool ShowsText(wxWindow* parent, const wxString& text) {
  for (wxWindow* child : parent->GetChildren())
    if (auto* label = wxDynamicCast(child, wxStaticText); label && label->GetLabel() == text) return true;
  return false;
}

std::string Status(const FolderDialog& dialog) { return dialog.StatusLine()->GetLabel().utf8_string(); }

// The callback runs while ChooseFolder is still blocking. It stores what the dialog showed before
// and after the pick, then presses OK to end the modal loop, and most checks follow once the call
// has returned.
TEST(FolderDialog, OpensOnTheStartFolderAndReturnsThePickedOne) {
  TempFolder tmp;
  const std::string start = tmp / "documents", picked = tmp / "documents/photos";
  std::filesystem::create_directories(picked);
  WxUserInterface ui;
  std::string startStatus, pickedStatus;
  bool promptShown = false, okAtStart = false, okAfterPick = false;
  DialogDriver driver([&](FolderDialog& dialog) {
    promptShown = ShowsText(&dialog, kPrompt);
    EXPECT_EQ(dialog.SelectedFolder(), start);
    startStatus = Status(dialog);
    okAtStart = dialog.OkButton()->IsEnabled();
    dialog.SelectFolder(picked);
    pickedStatus = Status(dialog);
    okAfterPick = dialog.OkButton()->IsEnabled();
    Press(dialog.OkButton());
  });
  const std::optional<std::string> chosen = ui.ChooseFolder(kPrompt, start);
  // The captured values mean nothing unless the callback ran, so this is checked first.
  ASSERT_TRUE(driver.acted);
  EXPECT_TRUE(promptShown);
  // This machine's temporary folder has room: the real free space shows and OK is allowed.
  // Other programs write to the disk meanwhile, so compare the line up to its free-space figure.
  auto upToFigure = [](const std::string& line) { return line.substr(0, line.find('[')); };
  EXPECT_EQ(upToFigure(startStatus), upToFigure(StatusForFolder(start).text));
  EXPECT_NE(startStatus.find(" MB free]"), std::string::npos) << startStatus;
  EXPECT_TRUE(okAtStart);
  EXPECT_EQ(upToFigure(pickedStatus), upToFigure(StatusForFolder(picked).text));
  EXPECT_TRUE(okAfterPick);
  EXPECT_EQ(chosen, std::optional<std::string>(picked));
}

// Cancel must yield no value at all, not the folder the dialog started on.
TEST(FolderDialog, CancelGivesNothing) {
  TempFolder tmp;
  WxUserInterface ui;
  DialogDriver driver([](FolderDialog& dialog) { PressCancel(dialog); });
  EXPECT_EQ(ui.ChooseFolder(kPrompt, tmp.path()), std::nullopt);
  EXPECT_TRUE(driver.acted);
}

TEST(FolderDialog, StatusLineAndOkFollowTheFreeSpace) {
  struct Case {
    std::optional<uint64_t> freeBytes;
    const char* suffix;
    bool ok;
  };
  // 5000000000 / 1048576 is 4768.4 and shows as 4768. 700000 bytes are only 0.67 MB yet also show
  // as 1 MB, with OK disabled, so the button cannot be judged by the displayed figure. An empty
  // value stands for free space that could not be read.
  const Case cases[] = {
      {5000000000ull, "    [4768 MB free]", true},
      {1048576, "    [1 MB free]", true},
      {700000, "    [1 MB free]", false},
      {std::nullopt, "    [Not available]", false},
  };
  TempFolder tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    // The injected function replaces the real disk query, which makes the free space the same on
    // every machine.
    WxUserInterface ui([&](const std::string& path) { return FolderStatusFor(path, c.freeBytes); });
    std::string status;
    // Starts as the opposite of the expected value, so only a real reading from the dialog can
    // make the check pass.
    bool ok = !c.ok;
    DialogDriver driver([&](FolderDialog& dialog) {
      status = Status(dialog);
      ok = dialog.OkButton()->IsEnabled();
      PressCancel(dialog);
    });
    ui.ChooseFolder(kPrompt, tmp.path());
    ASSERT_TRUE(driver.acted);
    EXPECT_EQ(status, tmp.path() + c.suffix);
    EXPECT_EQ(ok, c.ok);
  }
}

// Catches every message box before it is shown and answers OK.
class MessageBoxRecorder : public wxModalDialogHook {
 public:
  MessageBoxRecorder() { Register(); }
  ~MessageBoxRecorder() override { Unregister(); }
  // Any return value other than wxID_NONE stops wxWidgets from showing the dialog and becomes the
  // result of ShowModal. Dialogs that are not message boxes are answered with OK too, but not
  // recorded.
  int Enter(wxDialog* dialog) override {
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
      texts.push_back(box->GetCaption().utf8_string() + "|" + box->GetMessage().utf8_string());
      styles.push_back(box->GetMessageDialogStyle());
    }
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}

  std::vector<std::string> texts;
  std::vector<long> styles;
};

// Runs the application twice against an empty registry root. The first run fails because the
// device key is absent; the second gets past that once the key exists and fails on the TWAIN
// manager library instead.
TEST(MessageBoxes, StartFailuresShowTheErrorBoxes) {
  TempFolder tmp;
  setenv("QN_REGISTRY_ROOT", (tmp / "").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);
  // The reload has to follow the setenv calls for the new root to be picked up.
  QnRegistryReload();
  WxUserInterface ui;
  MessageBoxRecorder boxes;
  {
    // The inner scope destroys this application before the second one is built.
    TwainFolderApp app(ui);
    EXPECT_EQ(app.Run("NOTPLUGGED"), 0);
  }
  HKEY key = nullptr;
  // Creating this key is the only registry change between the two runs.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QN7310", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  {
    TwainFolderApp app(ui);
    // Nothing is ever created at this path, so loading the manager fails whatever is installed on
    // the machine.
    app.SetManagerLibraryPath(tmp / "libTWAIN_32.so");
    EXPECT_EQ(app.Run(""), 0);
  }
  // Comparing the whole list also proves that each run showed exactly one box, in this order.
  EXPECT_EQ(boxes.texts, (std::vector<std::string>{
                             "Error|Device is not plug-in or driver is not installed properly.\n",
                             "Error|No TWAIN Data Source Manager is found!\n",
                         }));
  for (long style : boxes.styles) {
    EXPECT_TRUE(style & wxICON_ERROR);
    EXPECT_TRUE(style & wxOK);
    EXPECT_FALSE(style & wxCANCEL);
  }
}

}  // namespace
