/*
 * Builds what the photo view tests act on: JPEG files in temporary folders, nodes and lists over
 * them, a mapped frame holding a photo page, and made-up mouse and key events. The sources write
 * their files first and only then wrap or scan them, so a list never points at a picture still to
 * be made. PageFixture waits for the frame's real size before it lays out and activates the page.
 * The input helpers hand their events straight to a window's handler, and Drain afterwards runs
 * whatever those handlers queued.
 */
#include "tests/views/PhotoViewsTestSupport.h"
#include "tests/support/PumpUntil.h"

#include "views/SinglePhotoControl.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <string>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "library/NodeRegistry.h"
#include "platform/shell/DriveInfo.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestMedia.h"
#include "views/PhotoEnvelope.h"
#include "views/PhotoWizardBase.h"
#include "views/SinglePhotoControl.h"
#include "VynTestPaths.h"

namespace {

// The lambda is called on the spot and its setup passed on during static initialisation, so the
// environment is registered before main runs. The variable is there only to give that call a
// place.
const bool registered = AddGuiTestEnvironment([] {
    GuiTestSetup setup;
    setup.programName = "views_gui_tests";
    setup.privateFolders = {{"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}, {"HOME", "home"}};
    setup.logToStderr = true;
    setup.threadRegistry = true;
    setup.eventLoop = true;
    setup.graphicsFolder = [] { return wxString(wxT(VYN_SOURCE_DIR "/resources")); };
    return setup;
}());

// Shared by the PhotoSource objects of the whole program and not reset between tests, so a test
// cannot count on its first photo being photo001.
int seed = 1;

}  // namespace

wxString MakeTempFolder(const wxString& name) { return MakeGuiTestFolder(name); }

PhotoSource::PhotoSource() : node(new NodeDisk()), list(nullptr), folder(MakeTempFolder(wxT("photos")))
{
    node->SetName(wxT("My Computer"));
    list = new ContentItemList(node);
}

PhotoSource::~PhotoSource()
{
    // The load thread stops before its list is deleted, and the list goes before the node it was
    // built on.
    list->StopLoadThread();
    delete list;
    delete node;
}

CIPhoto* PhotoSource::Add(const TestPhoto& photo)
{
    const int number = seed++;
    // Number 7 gives photo007.jpg, and the title photo007 below.
    const wxString path = folder + wxString::Format(wxT("/photo%03d.jpg"), number);
    WriteJpeg(path, photo.width, photo.height, number);
    CIPhoto* item = new CIPhoto(path);
    item->title = wxString::Format(wxT("photo%03d"), number);
    // A null or empty text leaves the date invalid, which stands for a photo without a date taken.
    wxDateTime taken = wxInvalidDateTime;
    if (photo.taken && *photo.taken)
        taken.ParseISOCombined(wxString::FromUTF8(photo.taken), ' ');
    item->SetDateTaken(taken);
    // The list owns the item from here on, so the returned pointer is only borrowed and ends with
    // the source.
    EXPECT_TRUE(list->AddUnique(item, true));
    return item;
}

void PhotoSource::AddMany(const std::vector<TestPhoto>& photos)
{
    for (const TestPhoto& photo : photos)
        Add(photo);
}

namespace {

// Whether the display has mapped the frame and the frame has the size asked for. Under a window manager
// the map waits for the manager, and until then the frame's sizes are provisional: the first frame of a
// program is given a client area of 2 x 1 for a moment while it is still unmapped, and its size again
// only when it is mapped. GTK clears the withdrawn state when the map arrives.
bool MappedAtSize(wxFrame* frame, const wxSize& size)
{
    // A widget has no GdkWindow until it is realized, so null counts as not mapped yet.
    GdkWindow* window = gtk_widget_get_window(frame->GetHandle());
    return window && !(gdk_window_get_state(window) & GDK_WINDOW_STATE_WITHDRAWN) && frame->GetSize() == size;
}

}  // namespace

PageFixture::PageFixture(const wxSize& size)
{
    frame = new wxFrame(nullptr, wxID_ANY, wxT("Photos"), wxPoint(0, 0), size);
    page = new PhotoEnvelope(frame, 6000, wxDefaultPosition, wxDefaultSize,
                             wxCLIP_CHILDREN | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE, wxT("PhotoEnvelope"));
    // Command events travel up from child to parent, so one handler on the frame collects the
    // words sent from the page, in order of arrival.
    frame->Bind(EVT_ZKGO_COMMAND, [this](wxCommandEvent& event) { words.push_back(event.GetString()); });
    frame->Show();
    PumpUntil([&] { return MappedAtSize(frame, size); }, "the frame to be mapped at " + std::to_string(size.x) + "x" +
                                                          std::to_string(size.y));
    // The client area is provisional until the frame is mapped, so the page takes its size only
    // after the wait.
    page->SetSize(frame->GetClientSize());
    page->Activate();
    Drain();
}

PageFixture::~PageFixture()
{
    // The page lets go of its content while it still exists. Destroy merely schedules a top-level
    // window for deletion, and Drain lets that deletion happen.
    page->ShowNodeContent(nullptr);
    frame->Destroy();
    Drain();
}

namespace {

wxMouseEvent Mouse(wxEventType type, wxWindow* window, const wxPoint& point, bool control, bool shift)
{
    wxMouseEvent event(type);
    event.SetEventObject(window);
    event.SetPosition(point);
    event.SetControlDown(control);
    event.SetShiftDown(shift);
    // The button counts as held for a press or double click only, so Move sends a hover, not a
    // drag.
    event.SetLeftDown(type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK);
    return event;
}

}  // namespace

// Sends the press alone; a test that needs the whole click follows it with Release. ProcessEvent
// is synchronous, so the handlers have run on return.
void Click(wxWindow* window, const wxPoint& point, bool control, bool shift)
{
    wxMouseEvent down = Mouse(wxEVT_LEFT_DOWN, window, point, control, shift);
    window->GetEventHandler()->ProcessEvent(down);
}

void Move(wxWindow* window, const wxPoint& point)
{
    wxMouseEvent motion = Mouse(wxEVT_MOTION, window, point, false, false);
    window->GetEventHandler()->ProcessEvent(motion);
}

void Release(wxWindow* window, const wxPoint& point)
{
    wxMouseEvent up = Mouse(wxEVT_LEFT_UP, window, point, false, false);
    window->GetEventHandler()->ProcessEvent(up);
}

void DoubleClick(wxWindow* window, const wxPoint& point)
{
    wxMouseEvent event = Mouse(wxEVT_LEFT_DCLICK, window, point, false, false);
    window->GetEventHandler()->ProcessEvent(event);
}

// Sends one half of a keystroke, the press or, with up set, the release. No character event
// follows.
void PressKey(wxWindow* window, int code, bool control, bool shift, bool up)
{
    wxKeyEvent key(up ? wxEVT_KEY_UP : wxEVT_KEY_DOWN);
    key.SetEventObject(window);
    key.m_keyCode = code;
    key.m_controlDown = control;
    key.m_shiftDown = shift;
    window->GetEventHandler()->ProcessEvent(key);
}

std::vector<long> SelectedIndexes(const ContentItemList& list)
{
    std::vector<long> indexes;
    for (size_t i = 0; i < list.GetCount(); ++i)
        if (list.GetItem(static_cast<long>(i))->selected)
            indexes.push_back(static_cast<long>(i));
    return indexes;
}

void Drain()
{
    // Handling one event can queue another, hence several rounds. Three is a fixed number, not a
    // wait for quiet: work on other threads needs PumpUntil.
    for (int i = 0; i < 3; ++i) {
        DrainGuiEvents();
        wxYield();
    }
}

void WaitForPhoto(SinglePhotoControl* single)
{
    // Queued events run first, because a read they have yet to start would look like one already
    // finished.
    Drain();
    EXPECT_TRUE(PumpUntil([&] { return !single->IsLoadingPicture(); }, "the single view to read its photo"));
    Drain();
}

void Screenshot(const wxString& name)
{
    wxString folder;
    if (!wxGetEnv(wxT("VYN_SCREENSHOT_DIR"), &folder) || folder.empty())
        return;
    Drain();
    // Gives the display time to show what was just drawn before the whole root window is captured.
    wxMilliSleep(200);
    Drain();
    wxArrayString output;
    wxExecute(wxT("import -window root ") + folder + wxT("/") + name + wxT(".png"), output, wxEXEC_SYNC);
}

CardSource::CardSource(NodeRegistry& owner, int photos) : registry(owner), root(MakeTempFolder(wxT("card")))
{
    for (int i = 0; i < photos; ++i)
        WriteJpeg(Photo(i), 96, 64, i + 1);
    // The photos are on disk before the drive is announced and its node scanned.
    AddTestDrive(std::string(root.utf8_str()), DriveKind::Removable, "CARD");
    node = new NodeDisk();
    node->SetRootFolder(root);
    node->SetName(wxT("CARD"));
    registry.AddNode(node);
    list = node->LoadItems(MEDIA_PHOTO, nullptr, true);
    // The list can be null, so it is tested first here and again by those who use the card.
    EXPECT_TRUE(PumpUntil([&] { return list && list->GetCount() == static_cast<size_t>(photos) && !node->IsScanning(); },
                          "the card's photos to be scanned"));
    if (list)
        list->StopLoadThread();
}

CardSource::~CardSource() { RemoveTestDrive(std::string(root.utf8_str())); }

// Numbers start at 0: the first photo is IMG_0000.JPG.
wxString CardSource::Photo(int i) const { return wxString::Format(wxT("%s/IMG_%04d.JPG"), root, i); }

void CardSource::Pull()
{
    RemoveTestDrive(std::string(root.utf8_str()));
    // The address is kept because the wizards are matched against it after the registry has
    // dropped the node.
    const VynNode* gone = node;
    registry.RemoveNode(node);
    list = nullptr;
    PhotoWizardBase::CloseWizardsOverOnlyItemsOf(gone);
}

CardBesideComputer::CardBesideComputer()
    : registry(std::make_unique<NodeRegistry>()), shown(std::make_unique<ContentItemList>())
{
    computer.Add({120, 90, ""});
    card = std::make_unique<CardSource>(*registry, 2);
    // Without a scanned list there are no card photos to mix in, and shown stays empty.
    if (!card->list)
        return;
    shown->AddUnique(card->list->GetItem(0), false);
    shown->AddUnique(computer.list->GetItem(0), false);
    shown->AddUnique(card->list->GetItem(1), false);
    shown->SetCurrentIndex(0);
}

// Users go before what they use: shown holds items of the other lists, and the card holds a
// reference to the registry. The computer source, a member, goes last.
CardBesideComputer::~CardBesideComputer()
{
    shown.reset();
    card.reset();
    registry.reset();
}
