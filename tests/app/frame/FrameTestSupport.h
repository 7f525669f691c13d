// The program's application object started in-process with a private home (see FrameTestEnvironment.cpp),
// and small helpers to run its events and catch its message boxes.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>
#include <wx/string.h>

#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PumpUntil.h"

class ContentItemList;
class VynFrame;
class VynTreeCtl;
class VynTreeItem;

namespace frametest {

// The private home of the run (HOME and the XDG folders below it).
const std::string& Home();
VynFrame* Frame();
// The frame's navigation tree, and its first source row with exactly this label (null when none).
VynTreeCtl* Tree();
VynTreeItem* RowNamed(const wxString& label);
// Runs queued events, idle handlers and the display, a few rounds of them (PumpUntil waits for a condition).
void Pump(int rounds = 5);
// The photo page's shown list once it holds that many items; null when it does not come to that.
ContentItemList* WaitForShownList(size_t count);
// A look at the whole display for a person, once the windows have drawn: only when VYN_SCREENSHOT_DIR
// names a folder (name.png goes there).
void Screenshot(const char* name);
// Closes every top-level window but the frame, as the user closes them, and waits until they are gone.
void CloseOtherWindows();
// Imports the photos of a folder (and its sub-folders) into the library, as the folder import does;
// false when it does not end.
bool ImportPhotoFolder(const std::string& folder);
// A page's command word (EVT_ZKGO_COMMAND) sent to the frame, as a click on the page sends it.
void SendWord(const wxString& word);

// Answers every modal box with OK and every other modal dialog with Cancel, recording the boxes.
class ModalRecorder : public MessageBoxRecorder
{
public:
    ModalRecorder() : MessageBoxRecorder(wxID_CANCEL) {}
};

}  // namespace frametest
