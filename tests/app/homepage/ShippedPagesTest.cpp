// The local pages that ship with the program: well-formed, found where the program looks,
// and offering exactly the command words of their menus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "HomePageTestSupport.h"
#include "app/AboutDialog.h"
#include "app/common/ProgramEvents.h"
#include "ui/WebBrowser.h"
#include "tests/ui/controls/ControlsTestSupport.h"
#include "VynTestPaths.h"

namespace {

// Ends in a slash because page names are appended to it directly. These are the pages in the
// source tree; the copies in the program folder are reached through VYN_PROGRAM_DIR.
const std::string kSourcePages = std::string(VYN_SOURCE_DIR) + "/resources/html/";

// A file that cannot be opened gives an empty string, so a missing menu page shows up as an empty
// set of command words.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The words after "ZKGO:" of every link of a page.
std::set<std::string> CommandWords(const std::string& page)
{
    std::set<std::string> words;
    const std::string text = ReadText(kSourcePages + page);
    // The match ignores case, but the captured word keeps the case it has in the page and the test
    // compares it exactly. The word ends at the first character that is not a letter:
    // href="zkgo:TOUR?x=1" yields TOUR. Repeated links collapse in the set.
    const std::regex link("href=\"ZKGO:([A-Z]+)[^\"]*\"", std::regex::icase);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it)
        words.insert((*it)[1]);
    return words;
}

const char* const kPages[] = {"main_menu.html", "share_menu.html", "workshop_menu.html",
                              "Empty.html", "credits.html", "DefaultHelp.html"};

TEST(ShippedPages, MenusOfferTheirCommandWords)
{
    const std::set<std::string> home = {"MANAGEPHOTOS", "MANAGEVIDEOS", "GETPHOTOS", "EMAIL",
                                        "PRINT", "SLIDESHOW", "CAMERAMANUALS", "TOUR", "CHECKUPDATE"};
    const std::set<std::string> share = {"WIZFACEBOOK", "WIZFLIKR", "WIZMYSPACE", "WIZPICASA",
                                         "WIZPHOTOBUCKET", "WIZKODAK", "WIZYOUTUBE", "WIZSHUTTERFLY",
                                         "WIZORDERPRINTS"};
    const std::set<std::string> workshop = {"GIFTGENERATOR", "FRAMEMAKER", "SCRAPBOOK", "MYDIARY",
                                            "STICKERS", "MOVIEMAKER"};
    // Comparing whole sets catches both a word that is missing and one that a menu should not
    // offer.
    EXPECT_EQ(home, CommandWords("main_menu.html"));
    EXPECT_EQ(share, CommandWords("share_menu.html"));
    EXPECT_EQ(workshop, CommandWords("workshop_menu.html"));
    for (const char* page : {"Empty.html", "credits.html", "DefaultHelp.html"})
        EXPECT_TRUE(CommandWords(page).empty()) << page << " is no menu";
}

TEST(ShippedPages, AreWellFormed)
{
    // A shell returns a non-zero status when it cannot find the command, so a machine without the
    // tool skips the test instead of failing it.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint is not installed";
    for (const char* page : kPages) {
        // The path goes between single quotes in the commands, so a source directory with spaces
        // reaches xmllint as one argument.
        const std::string path = kSourcePages + page;
        // As HTML, and as XML, so that no element is left open.
        EXPECT_EQ(0, std::system(("xmllint --html --noout '" + path + "' 2>/dev/null").c_str())) << page;
        EXPECT_EQ(0, std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str())) << page;
    }
}

TEST(ShippedPages, LandInTheProgramsHtmlFolder)
{
    for (const char* page : kPages)
        EXPECT_TRUE(wxFileName::FileExists(wxString::FromUTF8(VYN_PROGRAM_DIR) + wxT("/html/") + page)) << page;
    // The style sheet is checked apart from kPages because that list also feeds xmllint, which
    // expects markup.
    EXPECT_TRUE(wxFileName::FileExists(wxString::FromUTF8(VYN_PROGRAM_DIR) + wxT("/html/menu.css")));
}

class ShippedPagesLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp leaves at once, so nothing is copied and the test body does not run;
        // TearDown still does.
        if (!HasWebView())
            GTEST_SKIP() << "no web view backend on this machine";
        // The target folder must exist before the copies below; wxPATH_MKDIR_FULL also creates
        // missing parents.
        wxDir::Make(graphics.Path(wxT("html")), 0700, wxPATH_MKDIR_FULL);
        wxDir source(wxString::FromUTF8(kSourcePages));
        wxString name;
        // wxDIR_FILES leaves out subfolders, and the empty pattern matches every name, so menu.css
        // is copied along with the pages.
        for (bool more = source.GetFirst(&name, wxString(), wxDIR_FILES); more; more = source.GetNext(&name))
            wxCopyFile(wxString::FromUTF8(kSourcePages) + name, graphics.Path(wxT("html/") + name));
    }
    // wxWidgets defers the deletion of a top-level window after Destroy(). Events are pumped here,
    // while the graphics member is still alive.
    void TearDown() override { RunPendingEvents(); }

    GraphicsFolder graphics;
};

TEST_F(ShippedPagesLive, EachMenuPageSendsItsCommands)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("main"), wxDefaultPosition, wxSize(800, 600));
    HomePage* home = new HomePage(frame, 6009);
    CommandRecorder recorder;
    home->SetCommandTarget(&recorder);
    frame->Show();
    struct Case { int mode; const char* title; const char* link; const char* word; };
    const Case cases[] = {
        {6135, "Home", "photos", "MANAGEPHOTOS"},
        {6137, "Share", "orderprints", "WIZORDERPRINTS"},
        {6138, "Workshop", "stickers", "STICKERS"},
    };
    for (const Case& c : cases) {
        home->ShowPage(c.mode);
        // Loading is asynchronous. Without this wait the click could land on the page of the
        // previous case.
        ASSERT_TRUE(WaitForTitle(home->GetBrowser(), wxString::FromUTF8(c.title))) << c.mode;
        // Taken before the click, so that the wait ends on a new command and not on one left by an
        // earlier case.
        const size_t before = recorder.commands.size();
        ClickElement(home->GetBrowser(), c.link);
        ASSERT_TRUE(PumpUntil([&] { return recorder.commands.size() > before; }, "the link's command")) << c.link;
        // Case is ignored, but the command must carry nothing more than the word, as in
        // ZKGO:STICKERS.
        EXPECT_EQ(wxString(wxT("ZKGO:")) + c.word, recorder.commands.back().Upper());
    }
    home->ShowEmptyPage();
    EXPECT_TRUE(PumpUntil(
        [&] { return home->GetBrowser()->GetCurrentAddress().EndsWith(wxT("Empty.html")); }, "the empty page"));
    frame->Destroy();
}

TEST_F(ShippedPagesLive, AboutBoxShowsTheShippedCredits)
{
    AboutDialog* about = new AboutDialog(nullptr, wxT("About"), wxSize(400, 500));
    about->Show();
    EXPECT_TRUE(WaitForTitle(about->GetBrowser(), wxT("Credits")));
    about->Destroy();
}

}  // namespace
