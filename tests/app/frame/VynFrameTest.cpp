/*
 * Drives the running main frame through its public calls, simulated mounts, menu registry and web
 * view, and checks what the tree, pages and menus then show. The tests share one controller, frame
 * and application, so they choose the tool and mode they need, and those that change the language
 * or mount drives by and large put things back. Much of the work ends in queued events: a test
 * starts something, pumps events until a condition holds, and then looks at the result. Mounts
 * take two steps, the drive's entry in the test table and then the monitor's notice.
 */
#include <algorithm>
// The main frame as the user meets it: the library and drives in the tree, the home page's command links,
// the mode tools, and closing while a worker runs.
#include <cstdlib>
#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/webview.h>
#include "VynTestPaths.h"

#include "app/AppController.h"
#include "app/HomePage.h"
#include "app/common/MenuHandlerRegistry.h"
#include "app/common/ThreadRegistry.h"
#include "app/VynApp.h"
#include "app/VynFrame.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/MediaImportJob.h"
#include "ui/content/EnvelopeBase.h"
#include "library/NodeTree.h"
#include "library/VynNode.h"
#include "library/VynTreeCtl.h"
#include "platform/shell/DriveInfo.h"
#include "tests/support/TestMedia.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "ui/WebBrowser.h"
#include "ui/ZKBitmapButton.h"
#include "views/PhotoWizardBase.h"

namespace {

using frametest::Frame;
using frametest::RowNamed;
using frametest::Tree;

void WritePhoto(const std::string& path) { WriteJpeg(wxString::FromUTF8(path), 64, 48); }

TEST(MainFrame, TreeShowsTheLibraryFirstAndADriveWhileItIsMounted)
{
    AppController* controller = AppController::Get();
    ASSERT_NE(controller, nullptr);
    Frame()->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
    // Label rows are passed over, so the check is about the first row that stands for a source,
    // whatever headings come before it.
    VynTreeItem* first = Tree()->GetFirstChild(nullptr);
    while (first && first->IsLabel())
        first = first->GetNext();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Tree()->GetItemNode(first), controller->GetDatabaseNode());

    const std::string root = frametest::Home() + "/card";
    wxFileName::Mkdir(wxString::FromUTF8(root + "/DCIM"), 0700, wxPATH_MKDIR_FULL);
    WritePhoto(root + "/DCIM/IMG_0001.JPG");
    // The drive is entered before the monitor is told, because the notice carries just the path;
    // the kind and the name TESTCARD are given here alone.
    AddTestDrive(root, DriveKind::Removable, "TESTCARD");
    controller->GetListener().GetMonitor()->OnMountAdded(root);
    ASSERT_TRUE(PumpUntil([] { return RowNamed(wxT("TESTCARD")) != nullptr; }, "the card's row in the tree"));
    VynNode* card = Tree()->GetItemNode(RowNamed(wxT("TESTCARD")));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetRootFolder(), wxString::FromUTF8(root));

    // Selected while it goes: the selection moves to the first row and nothing points at the source.
    Tree()->SelectItem(RowNamed(wxT("TESTCARD")));
    // Kept for comparison with the list shown after the removal. It is not dereferenced later,
    // since the list may be gone by then.
    const ContentItemList* cardList = Frame()->GetPhotoPage()->GetShownList();
    ASSERT_NE(cardList, nullptr);
    RemoveTestDrive(root);
    controller->GetListener().GetMonitor()->OnMountRemoved(root);
    ASSERT_TRUE(PumpUntil([] { return RowNamed(wxT("TESTCARD")) == nullptr; }, "the card's row to leave the tree"));
    // The card pointer serves as a mere value here: its node may already have been freed, so it
    // must not be followed.
    EXPECT_FALSE(controller->GetSources().Contains(card));
    ASSERT_NE(Tree()->GetSelectedItem(), nullptr);
    EXPECT_EQ(Tree()->GetItemNode(Tree()->GetSelectedItem()), controller->GetDatabaseNode());
    EXPECT_NE(Frame()->GetPhotoPage()->GetShownList(), cardList);
}

// Windows open over a card's photos when the card is pulled out: one over nothing else closes, one that
// also shows a library photo stays and its card photos refuse to be read; the card's source goes once
// the windows let go of its photos.
TEST(MainFrame, PullingACardClosesTheWindowsOverItsPhotosAndFreesItsSourceAfterThem)
{
    // The least a concrete wizard needs. The photos are set before Create makes the window, so the
    // window exists with its list in place from the start; the name lets the test look it up
    // later.
    class Wizard : public PhotoWizardBase {
    public:
        Wizard(ContentItemList* list, const wxString& name)
        {
            ResetState();
            SetItems(list, 1, false);
            Create(nullptr, wxID_ANY, wxT("Wizard"), wxDefaultPosition, wxSize(300, 200), wxDEFAULT_FRAME_STYLE, name);
        }
    };
    AppController* controller = AppController::Get();
    ASSERT_TRUE(PumpUntil([&] { return !controller->IsImportRunning(); }, "the first-run import to end"));
    Frame()->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
    controller->SetMode(1);
    // Taken before the card is mounted, so sources of other drives do not matter: the count is
    // this plus one while the card's node lives, and this again once it is freed.
    const long sourcesBefore = VynNode::LiveCount();
    const std::string root = frametest::Home() + "/pulledcard";
    wxFileName::Mkdir(wxString::FromUTF8(root + "/DCIM"), 0700, wxPATH_MKDIR_FULL);
    WritePhoto(root + "/DCIM/IMG_0001.JPG");
    WritePhoto(root + "/DCIM/IMG_0002.JPG");
    AddTestDrive(root, DriveKind::Removable, "PULLED");
    controller->GetListener().GetMonitor()->OnMountAdded(root);
    ASSERT_TRUE(PumpUntil([] { return RowNamed(wxT("PULLED")) != nullptr; }, "the card's row in the tree"));
    EXPECT_EQ(sourcesBefore + 1, VynNode::LiveCount());
    Tree()->SelectItem(RowNamed(wxT("PULLED")));
    // Two photos were written to the card, so the wait is for a shown list of two.
    ContentItemList* cardPhotos = frametest::WaitForShownList(2);
    ASSERT_NE(cardPhotos, nullptr);

    Wizard* cardOnly = new Wizard(cardPhotos, wxT("CardOnlyWizard"));
    // The order matters below: the card's photo goes in first and is item 0, the library's photo
    // second and is item 1.
    ContentItemList mixed;
    mixed.AddUnique(cardPhotos->GetItem(0), false);
    const wxString libraryPhoto = wxString::FromUTF8(frametest::Home() + "/kept.jpg");
    WriteJpeg(libraryPhoto, 64, 48);
    auto* kept = new CIPhoto(libraryPhoto);
    // This photo is built by hand and not by an import, so its owner is set here. The library node
    // stays when the card goes, which is why this photo must remain readable.
    kept->ownerNode = controller->GetDatabaseNode();
    mixed.AddUnique(kept, false);
    Wizard* mixedWizard = new Wizard(&mixed, wxT("MixedWizard"));
    ASSERT_TRUE(cardOnly->IsCreated());
    ASSERT_TRUE(mixedWizard->IsCreated());

    RemoveTestDrive(root);
    controller->GetListener().GetMonitor()->OnMountRemoved(root);
    ASSERT_TRUE(PumpUntil([] { return RowNamed(wxT("PULLED")) == nullptr; }, "the card's row to leave the tree"));
    // Asked by name and not through the cardOnly pointer, which dangles once the window has
    // closed.
    ASSERT_TRUE(PumpUntil([] { return !wxWindow::FindWindowByName(wxT("CardOnlyWizard")); }, "the card's wizard to close"));
    // The name lookup shows that the window is still there before its pointer is used again.
    ASSERT_EQ(mixedWizard, wxWindow::FindWindowByName(wxT("MixedWizard")));
    ContentItemList* shown = mixedWizard->GetItemList();
    ASSERT_EQ(2u, shown->GetCount());
    auto* cardPhoto = static_cast<CIPhoto*>(shown->GetItem(0));
    // The node is still allocated though its row has left the tree. It is marked as gone, and
    // through ownerNode the photo can tell that and give the reason.
    EXPECT_TRUE(cardPhoto->ownerNode->IsGone());
    EXPECT_FALSE(cardPhoto->LoadFullImage()) << cardPhoto->ownerNode->GoneMessage();
    EXPECT_EQ(wxT("The drive PULLED was removed."), cardPhoto->ownerNode->GoneMessage());
    EXPECT_TRUE(static_cast<CIPhoto*>(shown->GetItem(1))->LoadFullImage());
    EXPECT_EQ(sourcesBefore + 1, VynNode::LiveCount()) << "the open window still holds a photo of the card";

    // The window and the local list were both filled with the card's photo, so both let go of it.
    // A top-level window's Destroy is carried out later, from the event loop, hence the pumped
    // wait for the count.
    mixedWizard->Destroy();
    mixed.Clear();
    ASSERT_TRUE(PumpUntil([&] { return VynNode::LiveCount() == sourcesBefore; }, "the card's source to be freed"));
}

TEST(MainFrame, FirstStartImportsThePicturesFolderWithAnAlbumPerFolder)
{
    AppController* controller = AppController::Get();
    // The test needs a start with a new database; with an existing one there would be no first
    // import to look at.
    ASSERT_TRUE(controller->IsNewDatabase());
    ASSERT_TRUE(PumpUntil([&] { return !controller->IsImportRunning(); }, "the first-run import to end"));
    Frame()->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
    controller->SetMode(1);
    VynTreeItem* library = controller->FindNodeItem(controller->GetDatabaseNode());
    ASSERT_NE(library, nullptr);
    // The album's row is awaited separately, as the end of the import alone does not say that the
    // tree has caught up with it.
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (VynTreeItem* album = Tree()->GetFirstChild(library); album; album = album->GetNext()) {
                if (album->GetLabel() == wxT("Holiday"))
                    return true;
            }
            return false;
        },
        "the Holiday album in the tree"));
    // The library row is selected, not Holiday, so the three photos counted below are those of the
    // whole library rather than of one album.
    Tree()->SelectItem(library);
    ContentItemList* shown = Frame()->GetPhotoPage()->GetShownList();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetCount(), 3u);
}

// The two drives differ in nothing but their root folder, so the test fails if rows are matched by
// label.
TEST(MainFrame, TwoDrivesWithTheSameLabelKeepTheirOwnRows)
{
    AppController* controller = AppController::Get();
    Frame()->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
    const std::string a = frametest::Home() + "/cardA";
    const std::string b = frametest::Home() + "/cardB";
    for (const std::string& root : {a, b}) {
        wxFileName::Mkdir(wxString::FromUTF8(root), 0700, wxPATH_MKDIR_FULL);
        AddTestDrive(root, DriveKind::Removable, "NO NAME");
        controller->GetListener().GetMonitor()->OnMountAdded(root);
    }
    // Counts top-level rows with the shared label, leaving headings out; the comparison adds 1 or
    // 0. The count goes 2, 1, 0 as the drives leave.
    auto countRows = [] {
        int n = 0;
        for (VynTreeItem* item = Tree()->GetFirstChild(nullptr); item; item = item->GetNext())
            n += !item->IsLabel() && item->GetLabel() == wxT("NO NAME");
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return countRows() == 2; }, "both drives' rows"));
    // The second drive goes first. What is left must have the root of the first, which a row count
    // of 1 alone would not show.
    RemoveTestDrive(b);
    controller->GetListener().GetMonitor()->OnMountRemoved(b);
    ASSERT_TRUE(PumpUntil([&] { return countRows() == 1; }, "one drive's row"));
    VynNode* left = Tree()->GetItemNode(RowNamed(wxT("NO NAME")));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetRootFolder(), wxString::FromUTF8(a));
    // The other drive is taken out too, so that no NO NAME row is left for a later test to meet.
    RemoveTestDrive(a);
    controller->GetListener().GetMonitor()->OnMountRemoved(a);
    ASSERT_TRUE(PumpUntil([&] { return countRows() == 0; }, "no drive row"));
}

TEST(MainFrame, ModeToolsSwitchTheAreas)
{
    VynFrame* frame = Frame();
    if (!frame->GetHomePage())
        GTEST_SKIP() << "the shipped skin has no mode tools";
    frame->SelectModeTool(VynFrame::ID_HOME_TOOL);
    EXPECT_EQ(frame->GetCurrentTool(), VynFrame::ID_HOME_TOOL);
    EXPECT_TRUE(frame->GetHomePage()->IsShown());
    EXPECT_EQ(frame->GetHomePage()->GetCurrentPage(), VynFrame::ID_HOME_TOOL);
    frame->SelectModeTool(VynFrame::ID_HOME_TOOL);  // a second time changes nothing
    EXPECT_EQ(frame->GetHomePage()->GetCurrentPage(), VynFrame::ID_HOME_TOOL);
    frame->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
    EXPECT_FALSE(frame->GetHomePage()->IsShown());
    EXPECT_TRUE(frame->GetTree()->IsShown());
    EXPECT_TRUE(AppController::Get()->HasMode());
    // The media-type tools show which mode the library is in.
    for (int mode : {2, 1}) {
        // Mode 2 comes first and 1 last, so both tools are seen switched on and off and the
        // library is left in photo mode.
        AppController::Get()->SetMode(mode);
        auto* photos = wxDynamicCast(frame->FindWindow(VynFrame::ID_PHOTOS_TOOL), ZKBitmapButton);
        auto* videos = wxDynamicCast(frame->FindWindow(VynFrame::ID_VIDEOS_TOOL), ZKBitmapButton);
        // wxDynamicCast gives null for a missing window as well as for one of another class, so
        // this covers both before the buttons are used.
        ASSERT_TRUE(photos && videos);
        EXPECT_EQ(photos->IsSelected(), mode == 1);
        EXPECT_EQ(videos->IsSelected(), mode == 2);
    }
    // A mode's page may queue a command of its own (the video page asks for its library); it lands here,
    // not in whatever runs next.
    PumpGuiEvents();
    EXPECT_EQ(frame->GetCurrentTool(), VynFrame::ID_LIBRARY_TOOL);
}

TEST(MainFrame, ACommandLinkOfTheHomePageReachesTheCommandTable)
{
    VynFrame* frame = Frame();
    if (!frame->GetHomePage())
        GTEST_SKIP() << "the shipped skin has no mode tools";
    frame->SelectModeTool(VynFrame::ID_HOME_TOOL);
    wxWebView* view = frame->GetHomePage()->GetBrowser()->GetWebView();
    ASSERT_NE(view, nullptr);
    // The view's own address changes before the page is there; the document tells when it is.
    const bool loaded = testwait::PollUntil(
        [&] {
            wxString state;
            // A script that cannot run yet counts as not loaded and is tried again. The address is
            // checked along with the state because a blank page can be complete too.
            return view->RunScript(wxT("document.location.href + ' ' + document.readyState"), &state)
                && state.Contains(wxT("main_menu.html")) && state.EndsWith(wxT("complete"));
        },
        PumpAndRest, testwait::kWaitLimit);
    ASSERT_TRUE(loaded) << "the web view did not load the home page: " << view->GetCurrentURL();
    wxString result;
    // The first link that asks for the photo library, clicked as the user would.
    ASSERT_TRUE(view->RunScript(wxT("(function(){var a=[].slice.call(document.querySelectorAll('a')).filter("
                                    "function(x){return /^zkgo:managephotos$/i.test(x.getAttribute('href'));})[0];"
                                    "if(!a)return 'none';a.click();return 'clicked';})()"),
                                &result));
    wxString where;
    // Read before the check, so that a failure can tell which page was there and how many links it
    // had.
    view->RunScript(wxT("document.location.href + ' ' + document.querySelectorAll('a').length"), &where);
    ASSERT_EQ(result, wxT("clicked")) << where;
    EXPECT_TRUE(PumpUntil(
        [&] { return frame->GetCurrentTool() == VynFrame::ID_LIBRARY_TOOL; }, "the library tool to be chosen"));
    EXPECT_EQ(AppController::Get()->GetCurrentModeId(), 1);
}

// The titles keep their & mnemonics, as the comparisons below expect. A null bar gives an empty
// list.
std::vector<wxString> MenuTitles(wxMenuBar* bar)
{
    std::vector<wxString> titles;
    for (size_t i = 0; bar && i < bar->GetMenuCount(); ++i)
        titles.push_back(bar->GetMenuLabel(i));
    return titles;
}

// The library page's own menus come back in the new language too, each once.
TEST(MainFrame, ALanguageChangeRebuildsTheMenusInThatLanguage)
{
    VynFrame* frame = Frame();
    frame->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
    AppController::Get()->SetMode(1);
    frametest::Pump(5);
    const std::vector<wxString> english = MenuTitles(frame->GetMenuBar());
    // Makes sure the English list was taken with the page's menus in place; a list read too early
    // would make the later size comparison worthless.
    ASSERT_NE(std::find(english.begin(), english.end(), wxT("&View")), english.end());
    VynApp::Get()->SetLanguage(wxT("de_DE"));
    frame->RefreshLanguage();
    frametest::Pump(5);
    ASSERT_NE(frame->GetMenuBar(), nullptr);
    const std::vector<wxString> german = MenuTitles(frame->GetMenuBar());
    // The equal size together with a count of exactly one for each title rules out both a lost
    // menu and one added twice.
    EXPECT_EQ(german.size(), english.size());
    EXPECT_EQ(german.front(), wxT("&Datei"));
    for (const wxChar* title : {wxT("&Ansicht"), wxT("&Foto"), wxT("&Teilen")})
        EXPECT_EQ(std::count(german.begin(), german.end(), wxString(title)), 1) << title;
    // Back to English for the tests that follow. Comparing whole lists also checks the order of
    // the menus, not just their number.
    VynApp::Get()->SetLanguage(wxT("en_US"));
    frame->RefreshLanguage();
    frametest::Pump(5);
    EXPECT_EQ(MenuTitles(frame->GetMenuBar()), english);
}

// After a language change the menus of the old bar are gone for good: in video mode every item the
// pages added reaches the video page, none the hidden photo page (which would trash selected photos).
TEST(MainFrame, AfterALanguageChangeMenuCommandsReachTheShownPage)
{
    VynFrame* frame = Frame();
    frame->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
    // The rebuild happens in photo mode and the switch to video comes after it, so a handler left
    // over from the photo page would show up in the loop below.
    AppController::Get()->SetMode(1);
    frametest::Pump(5);
    VynApp::Get()->SetLanguage(wxT("de_DE"));
    frame->RefreshLanguage();
    frametest::Pump(5);
    AppController::Get()->SetMode(2);
    frametest::Pump(5);
    MenuHandlerRegistry& registry = VynApp::Get()->GetMenuHandlers();
    wxWindow* videoPage = frame->GetVideoPage();
    ASSERT_NE(videoPage, nullptr);
    size_t routed = 0;
    wxMenuBar* bar = frame->GetMenuBar();
    for (size_t m = 0; bar && m < bar->GetMenuCount(); ++m) {
        for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems()) {
            wxWindow* handler = registry.FindHandler(item->GetId());
            // An id without a registered handler has no page to be judged by and is left out, so
            // routed counts just the items that were checked.
            if (!handler)
                continue;
            ++routed;
            bool underVideoPage = false;
            // The walk starts at the handler itself and climbs its parents, so the video page and
            // any window inside it both pass.
            for (wxWindow* w = handler; w; w = w->GetParent())
                underVideoPage = underVideoPage || w == videoPage;
            EXPECT_TRUE(underVideoPage) << bar->GetMenuLabel(m) << " > " << item->GetItemLabelText() << " ("
                                        << item->GetId() << ") goes to " << handler->GetName();
        }
    }
    // Without this the test would pass on a bar where no item was routed at all.
    EXPECT_GT(routed, 0u);
    // Delete is asked for by its id because the loop skips items without a handler and would not
    // notice its loss.
    wxWindow* deleteHandler = registry.FindHandler(6141);
    ASSERT_NE(deleteHandler, nullptr) << "the video page's Delete";
    // Language and mode are both put back, since the frame and the registry outlive this test.
    VynApp::Get()->SetLanguage(wxT("en_US"));
    frame->RefreshLanguage();
    AppController::Get()->SetMode(1);
    frametest::Pump(5);
}

TEST(MainFrame, ScreenshotOfTheLibrary)
{
    VynFrame* frame = Frame();
    // The result is not checked: if the import takes too long, the picture is taken all the same.
    PumpUntil([] { return !AppController::Get()->IsImportRunning(); }, "the first-run import to end");
    frame->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
    AppController::Get()->SetMode(1);
    if (VynTreeItem* library = AppController::Get()->FindNodeItem(AppController::Get()->GetDatabaseNode()))
        Tree()->SelectItem(library);
    // The picture is of the whole root window, so the frame has to be on top, and the pumping
    // gives it time to paint.
    frame->Raise();
    frametest::Pump(50);
    wxFileName::Mkdir(wxT(VYN_BUILD_DIR "/screenshots"), 0755, wxPATH_MKDIR_FULL);
    // The build folder is joined in as a literal and stands in single quotes, so a path with
    // spaces reaches the shell as one word.
    const std::string command = "import -window root '" VYN_BUILD_DIR "/screenshots/main_window.png' 2>/dev/null";
    // A failed command skips the test instead of failing it: a machine without the tool or a
    // readable display says nothing about the frame.
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "ImageMagick's import could not read the display";
    EXPECT_TRUE(wxFileName::FileExists(wxT(VYN_BUILD_DIR "/screenshots/main_window.png")));
}

}  // namespace
