// The command words and the addresses the feature windows open.
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include "app/AppController.h"
#include "app/common/ProgramEvents.h"
#include "projects/GiftGenerator.h"
#include "projects/ZKStickers.h"
#include "ui/content/EnvelopeBase.h"
#include "app/VynFrame.h"
#include "tests/app/frame/FrameTestSupport.h"

namespace {

using frametest::Frame;

// Just ZKGO:HTML and ZKGO:CHECKUPDATE may carry more text behind the word. "ZKGO:HTMLcredits.html"
// is therefore still ZKGO:HTML, while "ZKGO:MANAGEPHOTOSX" with its one extra letter is no
// command. Letter case does not matter.
TEST(CommandWords, MatchUpperCasedWholeWordsAndTheTwoPrefixWords)
{
    struct Case {
        const char* text;
        const char* word;  // null: no command
    } cases[] = {
        {"ZKGO:MANAGEPHOTOS", "ZKGO:MANAGEPHOTOS"},
        {"zkgo:managephotos", "ZKGO:MANAGEPHOTOS"},
        {"ZKGO:MANAGEPHOTOSX", nullptr},
        {"ZKGO:HTML", "ZKGO:HTML"},
        {"ZKGO:HTMLcredits.html", "ZKGO:HTML"},
        {"zkgo:html:page.html:300:200", "ZKGO:HTML"},
        {"ZKGO:CHECKUPDATE:Hello", "ZKGO:CHECKUPDATE"},
        {"ZKGO:MOVIEMAKER", "ZKGO:MOVIEMAKER"},
        {"ZKGO:NOSUCHWORD", nullptr},
        {"http://example.com/", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const int index = VynFrame::FindCommandWord(c.text);
        // A text that is no command must give -1. The others are compared by the word at the index
        // found, so the order of the table may change without touching these rows.
        if (!c.word)
            EXPECT_EQ(index, -1) << c.text;
        else
            EXPECT_EQ(VynFrame::GetCommandWord(static_cast<size_t>(index)), wxString(c.word)) << c.text;
    }
    // Adding or removing a command word means changing this number too.
    EXPECT_EQ(VynFrame::GetCommandWordCount(), 27u);
}

TEST(FeatureAddresses, HelpAndHtmlPagesStayInTheHtmlFolder)
{
    EXPECT_EQ(VynFrame::ExpandHelpAddress(wxT("%%HTMLFOLDER%%/tour.html"), wxT("/opt/vyn/"), wxT("de")),
              wxT("file:///opt/vyn/html/de/tour.html"));
    // What stands before the marker is dropped, and an empty language leaves out its folder level:
    // html/tour.html instead of html/de/tour.html.
    EXPECT_EQ(VynFrame::ExpandHelpAddress(wxT("junk%%HTMLFOLDER%%/tour.html"), wxT("/opt/vyn/"), wxString()),
              wxT("file:///opt/vyn/html/tour.html"));
    // An address without the marker comes back unchanged.
    EXPECT_EQ(VynFrame::ExpandHelpAddress(wxT("https://example.com/help"), wxT("/opt/vyn/"), wxT("de")),
              wxT("https://example.com/help"));
    EXPECT_EQ(VynFrame::HtmlPageAddress(wxT("CREDITS.HTML"), wxT("/opt/vyn/"), wxT("de")),
              wxT("file:///opt/vyn/html/de/CREDITS.HTML"));
    // An empty result means the page was refused. A name that climbs out of the html folder is
    // refused in plain form, in percent-encoded form and as the bare parent folder.
    EXPECT_EQ(VynFrame::HtmlPageAddress(wxT("../../etc/passwd"), wxT("/opt/vyn/"), wxString()), wxString());
    EXPECT_EQ(VynFrame::HtmlPageAddress(wxT("%2e%2e%2fsecret.html"), wxT("/opt/vyn/"), wxString()), wxString());
    EXPECT_EQ(VynFrame::HtmlPageAddress(wxT(".."), wxT("/opt/vyn/"), wxString()), wxString());

    // The page name arrives upper-cased: the html folder's file is found whatever its letter case.
    char pattern[] = "/tmp/htmlpages-XXXXXX";
    // mkdtemp replaces the X's in the array with the name of the folder it made, so pattern holds
    // the real path afterwards.
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string root = pattern;
    ASSERT_EQ(::mkdir((root + "/html").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((root + "/html/de").c_str(), 0700), 0);
    // The .bak file is there to be passed over: the search must match the whole name, not its
    // beginning.
    for (const char* file : {"/html/credits.html", "/html/de/Credits.Html", "/html/de/CREDITS.HTML.bak"})
        std::ofstream(root + file) << "<html></html>";
    // Ends in a slash like the folders above, because "html/" is put directly behind it.
    const wxString graphics = wxString::FromUTF8(root + "/");
    const struct { const char* page; const char* language; const char* file; } found[] = {
        {"CREDITS.HTML", "", "/html/credits.html"},
        {"credits.html", "", "/html/credits.html"},
        {"CREDITS.HTML", "de", "/html/de/Credits.Html"},
        {"MISSING.HTML", "", "/html/MISSING.HTML"},
    };
    // With a language the search looks in that language's folder, so CREDITS.HTML with de gives
    // de/Credits.Html and not html/credits.html. A page that is not found keeps the name it was
    // asked for.
    for (const auto& f : found) {
        EXPECT_EQ(VynFrame::HtmlPageAddress(wxString::FromUTF8(f.page), graphics, wxString::FromUTF8(f.language)),
                  wxString::FromUTF8("file://" + root + f.file))
            << f.page;
    }
    // Here the path would lead to an existing page, html/credits.html, and is refused all the
    // same.
    EXPECT_EQ(VynFrame::HtmlPageAddress(wxT("../CREDITS.HTML"), graphics, wxT("de")), wxString());
    std::system(("rm -rf " + root).c_str());

    wxString plain = wxT("https://example.com/help");
    // Changes the string in place. The locale starts the query with a question mark, or joins with
    // an ampersand where a query is already there.
    VynFrame::AddLocaleToUrl(plain, wxT("de_DE"));
    EXPECT_EQ(plain, wxT("https://example.com/help?Locale=de_DE"));
    wxString query = wxT("https://example.com/help?topic=1");
    VynFrame::AddLocaleToUrl(query, wxT("de_DE"));
    EXPECT_EQ(query, wxT("https://example.com/help?topic=1&Locale=de_DE"));
}

// Windows that a command opened are closed the way the user closes them.
void CloseOtherWindows(wxWindow* frame)
{
    // Collected first and closed afterwards, because closing can take a window out of
    // wxTopLevelWindows while the loop is still walking it.
    std::vector<wxWindow*> others;
    for (wxWindow* window : wxTopLevelWindows) {
        if (window != frame)
            others.push_back(window);
    }
    // Forced, so a window cannot refuse to close.
    for (wxWindow* window : others)
        window->Close(true);
    // The toolkit puts off deleting closed frames until it is idle, so events are pumped to let
    // them go before the caller continues.
    frametest::Pump(3);
}

// Every word once, as a page would send it: nothing may crash or hang, boxes are answered.
TEST(CommandWords, EveryWordIsDispatched)
{
    // One recorder covers the whole loop, since the boxes are judged after the last word.
    frametest::ModalRecorder recorder;
    VynFrame* frame = Frame();
    for (size_t i = 0; i < VynFrame::GetCommandWordCount(); ++i) {
        wxString word = VynFrame::GetCommandWord(i);
        // The two words that take text are sent with some, in the form their handlers expect.
        if (word == wxT("ZKGO:HTML"))
            word += wxT(":credits.html:400:300");
        if (word == wxT("ZKGO:CHECKUPDATE"))
            word += wxT(":Looking for updates");
        wxCommandEvent event(EVT_ZKGO_COMMAND);
        event.SetString(word);
        frame->GetEventHandler()->ProcessEvent(event);
        frametest::Pump(3);
        if (word == wxT("ZKGO:STICKERS")) {
            // The cast gives null for a missing window as well as for one of another class, so a
            // single check covers both.
            EXPECT_NE(nullptr, dynamic_cast<ZKStickers*>(wxWindow::FindWindowByName(wxT("Stickers"))));
            EXPECT_EQ(frame->GetLastOpenedWindow(), wxWindow::FindWindowByName(wxT("Stickers")));
        }
        if (word == wxT("ZKGO:GIFTGENERATOR")) {
            auto* gifts = dynamic_cast<GiftGenerator*>(wxWindow::FindWindowByName(wxT("GiftGenerator")));
            // Stops the test here, because gifts is dereferenced below.
            ASSERT_NE(nullptr, gifts) << "the gift wizard, no longer a not-available answer";
            EXPECT_EQ(frame->GetLastOpenedWindow(), gifts);
            // The wizard has to hang on the photo page with photos as the shown mode, whatever the
            // words before it left selected.
            EXPECT_EQ(gifts->GetParent(), static_cast<wxWindow*>(frame->GetPhotoPage()));
            EXPECT_EQ(AppController::Get()->GetCurrentModeId(), 1);
        }
        // Windows that a word opened are closed again so the next word starts from the frame alone.
        CloseOtherWindows(frame);
        frametest::Pump(3);
        // Checked after the opened windows are closed: this word switches the frame itself to the
        // library in mode 2 and has no window of its own to look for.
        if (word == wxT("ZKGO:MANAGEVIDEOS")) {
            EXPECT_EQ(frame->GetCurrentTool(), VynFrame::ID_LIBRARY_TOOL);
            EXPECT_EQ(AppController::Get()->GetCurrentModeId(), 2);
        }
    }
    bool updateBox = false;
    // The whole command text is upper-cased before it is matched, so the message behind the word
    // arrives upper-cased too.
    for (const auto& box : recorder.boxes)
        updateBox = updateBox || (box.title == wxT("Update") && box.message == wxT("LOOKING FOR UPDATES"));
    EXPECT_TRUE(updateBox) << "the update command's message, upper-cased";
    // The shipped look is complete: no window a command opened had to report a missing graphic.
    for (const auto& box : recorder.boxes)
        EXPECT_FALSE(box.message.StartsWith(wxT("Graphics file not found"))) << box.message;
    // Back to the photo library for the tests that follow.
    wxCommandEvent photos(EVT_ZKGO_COMMAND);
    photos.SetString(wxT("ZKGO:MANAGEPHOTOS"));
    frame->GetEventHandler()->ProcessEvent(photos);
    EXPECT_EQ(AppController::Get()->GetCurrentModeId(), 1);
}

// Every menu command of the frame once (but Exit), with its modal windows answered.
TEST(MenuCommands, EveryCommandRunsAndTheFrameStays)
{
    frametest::ModalRecorder recorder;
    VynFrame* frame = Frame();
    // The order matters for the last check: ID_LIBRARY_TOOL follows the other page tools, and the
    // commands after it must leave the page as it is.
    const int ids[] = {VynFrame::ID_PHOTOS_TOOL, VynFrame::ID_VIDEOS_TOOL, VynFrame::ID_DEVICE_IMPORT,
                       VynFrame::ID_ABOUT,       VynFrame::ID_LANGUAGE,    VynFrame::ID_PREFERENCES,
                       VynFrame::ID_CREATE_ALBUM, VynFrame::ID_DELETE_ALBUM, VynFrame::ID_FOLDER_IMPORT,
                       VynFrame::ID_WEB_TEST,    VynFrame::ID_HOME_TOOL,   VynFrame::ID_SHARE_TOOL,
                       VynFrame::ID_WORKSHOP_TOOL, VynFrame::ID_SITES_TOOL, VynFrame::ID_LIBRARY_TOOL,
                       VynFrame::ID_HELP,        VynFrame::ID_UPDATES,     VynFrame::ID_LICENSE,
                       VynFrame::ID_SUPPORT,     VynFrame::ID_TOUR,        VynFrame::ID_CAMERA_MANUAL_FIRST};
    for (int id : ids) {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(command);
        frametest::Pump(3);
        CloseOtherWindows(frame);
        // A command that closed or replaced the frame would leave the pointer used by the next
        // round stale, so the test ends at once and names the command.
        ASSERT_EQ(Frame(), frame) << id;
    }
    bool placeholder = false;
    for (const auto& box : recorder.boxes)
        placeholder = placeholder || box.message == wxT("Place holder function for the user's preferences property sheet");
    EXPECT_TRUE(placeholder);
    EXPECT_EQ(frame->GetCurrentTool(), VynFrame::ID_LIBRARY_TOOL);
}

// A command of the photo page's own menus, chosen in the frame's menu bar, reaches the page.
TEST(MenuCommands, ThePhotoPagesMenuItemsReachThePage)
{
    frametest::ModalRecorder recorder;
    VynFrame* frame = Frame();
    // The photo page's menus are in the bar just while that page is active, so page and mode are
    // set before the bar is read.
    frame->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
    AppController::Get()->SetMode(1);
    frametest::Pump(3);
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->FindItem(6114), nullptr) << "the page's slide show item is in the bar while the page is active";
    wxCommandEvent command(wxEVT_MENU, 6114);
    command.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(command);
    bool slideShow = false;
    PumpUntil(
        [&] {
            // The window is searched for by name after every pump, and the flag stays set once it
            // was seen.
            for (wxWindow* window : wxTopLevelWindows)
                slideShow = slideShow || window->GetName() == wxT("SlideShow");
            return slideShow;
        },
        "the slide show window");
    EXPECT_TRUE(slideShow);
    CloseOtherWindows(frame);

    // The page's "Create" menu opens the sticker maker instead of saying it is not available.
    ASSERT_NE(bar->FindItem(6173), nullptr);
    // The recorder already holds the boxes of the slide show part, so only an increase from here
    // on counts against the sticker maker.
    const size_t boxes = recorder.boxes.size();
    wxCommandEvent stickers(wxEVT_MENU, 6173);
    stickers.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(stickers);
    frametest::Pump(3);
    EXPECT_NE(nullptr, dynamic_cast<ZKStickers*>(wxWindow::FindWindowByName(wxT("Stickers"))));
    EXPECT_EQ(boxes, recorder.boxes.size());
    CloseOtherWindows(frame);
}

}  // namespace
