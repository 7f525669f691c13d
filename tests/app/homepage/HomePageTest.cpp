// The home page in a real web view: which links become commands, from which pages, and
// the pages and site view it shows.
#include <gtest/gtest.h>

#include <unistd.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "HomePageTestSupport.h"
#include "app/common/AppResources.h"
#include "app/common/ProgramEvents.h"
#include "tests/app/LoopbackHttpServer.h"
#include "ui/Toolbar.h"
#include "ui/WebBrowser.h"
#include "tests/ui/controls/ControlsTestSupport.h"

namespace {

// Tests recognise a loaded page by its title, so pages that must be told apart need different
// titles. Neither argument is escaped; the body is meant to hold markup.
std::string Page(const std::string& title, const std::string& body)
{
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

// One link for each form of command. The htmlup and htmlenc links name the same outside file, once
// with a plain "../" and once percent-encoded (%2e is a dot, %2f a slash). The popup link is an
// ordinary one that asks for a new window.
const char* const kMenuLinks =
    "<a id='upper' href='ZKGO:MANAGEPHOTOS'>a</a>"
    "<a id='lower' href='zkgo:getphotos'>b</a>"
    "<a id='bare' href='ZKGO:'>c</a>"
    "<a id='htmlok' href='ZKGO:HTML:GIFTS.HTML:300:200'>d</a>"
    "<a id='htmlup' href='ZKGO:HTML:../outside/page.html:100:100'>e</a>"
    "<a id='htmlenc' href='ZKGO:HTML:%2e%2e%2foutside%2fpage.html:1:1'>f</a>"
    "<a id='htmlnone' href='ZKGO:HTML'>g</a>"
    "<a id='popup' href='share_menu.html' target='_blank'>h</a>";

// The same link is put on pages inside and outside the html folder, so a different outcome can
// come only from the page that holds it.
const char* const kGoLink = "<a id='go' href='ZKGO:MANAGEPHOTOS'>go</a>";

// Each test gets its own graphics folder and a plain frame that acts as the default receiver of
// commands. The frame's handler appends to both vectors for each event, so entry i of
// frameCommands and entry i of frameSenders describe the same command.
class HomePageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HasWebView())
            GTEST_SKIP() << "no web view backend on this machine";
        graphics.Write(wxT("html/main_menu.html"), Page("Main", kMenuLinks));
        graphics.Write(wxT("html/share_menu.html"), Page("Share", kGoLink));
        graphics.Write(wxT("html/workshop_menu.html"), Page("Workshop", kGoLink));
        graphics.Write(wxT("html/Empty.html"), Page("Empty", ""));
        graphics.Write(wxT("outside/page.html"), Page("Outside", kGoLink));
        graphics.Write(wxT("html2/page.html"), Page("Neighbour", kGoLink));
        // By its name linked.html lies in the html folder, but it resolves to the page outside it.
        // symlink() returns 0 on success, and without the link the tests that need it would prove
        // nothing.
        ASSERT_EQ(0, symlink(graphics.Path(wxT("outside/page.html")).utf8_str(),
                             graphics.Path(wxT("html/linked.html")).utf8_str()));
        frame = new wxFrame(nullptr, wxID_ANY, wxT("main"), wxDefaultPosition, wxSize(640, 480));
        frame->Bind(EVT_ZKGO_COMMAND, [this](wxCommandEvent& event) {
            frameCommands.push_back(event.GetString());
            frameSenders.push_back(event.GetId());
        });
    }
    void TearDown() override
    {
        // The frame is still null when SetUp skipped the test for lack of a web view, as TearDown
        // runs then too.
        if (frame)
            frame->Destroy();
        RunPendingEvents();
    }
    // The frame is the parent and so owns the returned page; tests must not delete it. Call this
    // once per test, since SetSizer() replaces the frame's sizer. The id 6009 is what the tests
    // later expect as the sender of each command.
    ProbedHomePage* MakeHomePage()
    {
        ProbedHomePage* home = new ProbedHomePage(frame, 6009);
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        frame->GetSizer()->Add(home, 1, wxEXPAND);
        frame->Show();
        frame->Layout();
        return home;
    }
    // Clicks a link and waits until the home page has been asked about it.
    void Click(ProbedHomePage* home, const char* id, const wxString& part)
    {
        // Only addresses asked about from here on count, so an earlier question about the same
        // link cannot satisfy the wait. The comparison with part is case-sensitive. A failed
        // ASSERT here leaves this helper but not the test that called it.
        const size_t before = home->asked.size();
        ClickElement(home->GetBrowser(), id);
        ASSERT_TRUE(PumpUntil(
            [&] {
                for (size_t i = before; i < home->asked.size(); ++i)
                    if (home->asked[i].first.Contains(part))
                        return true;
                return false;
            },
            "the page to ask about the clicked link"))
            << id;
    }

    GraphicsFolder graphics;
    wxFrame* frame = nullptr;
    std::vector<wxString> frameCommands;
    std::vector<int> frameSenders;
};

TEST_F(HomePageTest, MenuPageLinksReachTheFrameAsCommands)
{
    ProbedHomePage* home = MakeHomePage();
    EXPECT_EQ(-1, home->GetCurrentPage());
    home->ShowPage(6135);
    ASSERT_TRUE(WaitForTitle(home->GetBrowser(), wxT("Main")));

    // The part is text that must occur in the address the page is asked about. Web engines write
    // the scheme in lower case, so the parts leave it out, and the bare link, which is nothing but
    // a scheme, is looked for as "zkgo:". Refused links sit between accepted ones, so a wrongly
    // posted command would also disturb the order checked below.
    struct Case { const char* id; const char* part; bool posted; };
    const Case cases[] = {
        {"upper", "MANAGEPHOTOS", true},
        {"htmlup", "outside/page", false},
        {"lower", "getphotos", true},
        {"htmlenc", "%2e%2e", false},
        {"bare", "zkgo:", true},
        {"htmlnone", "HTML", false},
        {"htmlok", "HTML:GIFTS.HTML:300:200", true},
    };
    std::vector<wxString> expected;
    for (const Case& c : cases) {
        Click(home, c.id, wxString::FromUTF8(c.part));
        // Accepted and refused commands alike must answer false. Whether a command was posted
        // shows only in what the frame receives.
        EXPECT_FALSE(home->asked.back().second) << c.id << ": a command link never navigates";
        if (c.posted)
            expected.push_back(wxString::FromUTF8(c.part));
    }
    ASSERT_TRUE(
        PumpUntil([&] { return frameCommands.size() >= expected.size(); }, "the frame to get every posted command"));
    // The wait above ends as soon as four commands have arrived. Running the loop a little longer
    // gives a wrongly posted fifth one time to show up before the exact count is compared.
    Settle();
    ASSERT_EQ(expected.size(), frameCommands.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const wxString& command = frameCommands[i];
        // The first five characters are the prefix, compared without regard to case.
        // "zkgo:MANAGEPHOTOS" passes this check and leaves "MANAGEPHOTOS" from Mid(5), which must
        // match letter for letter.
        EXPECT_TRUE(command.Left(5).IsSameAs(wxT("ZKGO:"), false)) << command;
        if (expected[i] != wxT("zkgo:"))
            EXPECT_EQ(expected[i], command.Mid(5)) << "the link's own letter case is kept";
        else
            EXPECT_EQ(5u, command.length()) << "the bare prefix is a command of its own";
        EXPECT_EQ(6009, frameSenders[i]);
    }
    EXPECT_TRUE(home->GetBrowser()->GetCurrentAddress().EndsWith(wxT("main_menu.html")));
}

TEST_F(HomePageTest, CommandLinksOfOtherPagesAreRefused)
{
    LoopbackHttpServer server({{"/site.html", {200, Page("Remote", kGoLink)}}});
    ProbedHomePage* home = MakeHomePage();
    CommandRecorder recorder;
    // From here commands should go to the recorder and not to the frame, which the empty
    // frameCommands at the end confirms.
    home->SetCommandTarget(&recorder);

    struct Case { const char* what; wxString url; wxString title; };
    const Case cases[] = {
        {"a file outside the html folder", FileUrl(graphics.Path(wxT("outside/page.html"))), wxT("Outside")},
        {"a link in the html folder to a file outside it", FileUrl(graphics.Path(wxT("html/linked.html"))), wxT("Outside")},
        {"a folder whose name only begins like html", FileUrl(graphics.Path(wxT("html2/page.html"))), wxT("Neighbour")},
        {"a page served over HTTP", wxString::FromUTF8(server.Url("/site.html")), wxT("Remote")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        home->GetBrowser()->Navigate(c.url);
        ASSERT_TRUE(WaitForTitle(home->GetBrowser(), c.title));
        // Click() returns once the home page has been asked about the link, so an empty recorder
        // afterwards means the command was refused and not that the click was lost.
        Click(home, "go", wxT("MANAGEPHOTOS"));
        EXPECT_FALSE(home->asked.back().second);
        Settle();
        EXPECT_TRUE(recorder.commands.empty());
        EXPECT_FALSE(home->GetBrowser()->GetCurrentAddress().Lower().StartsWith(wxT("zkgo:")));
    }

    // The same link on a program page still works, and goes to the target that was set.
    home->ShowPage(6137);
    ASSERT_TRUE(WaitForTitle(home->GetBrowser(), wxT("Share")));
    Click(home, "go", wxT("MANAGEPHOTOS"));
    ASSERT_TRUE(PumpUntil([&] { return !recorder.commands.empty(); }, "the command of the program page's link"));
    EXPECT_TRUE(frameCommands.empty());
}

TEST_F(HomePageTest, MenuPagesOpenNoWindows)
{
    ProbedHomePage* home = MakeHomePage();
    home->ShowPage(6135);
    ASSERT_TRUE(WaitForTitle(home->GetBrowser(), wxT("Main")));
    const size_t windows = TopLevelWindowCount();
    ClickElement(home->GetBrowser(), "popup");
    Settle();
    // Clicking a command link after the popup shows that the page still works and that the refused
    // window did not leave it stuck. The window count below then covers both clicks.
    Click(home, "upper", wxT("MANAGEPHOTOS"));
    ASSERT_TRUE(PumpUntil([&] { return !frameCommands.empty(); }, "the frame to get the command"));
    Settle();
    EXPECT_EQ(windows, TopLevelWindowCount());
    // The popup link must not be followed in the same view either, which would have changed the
    // title to Share.
    EXPECT_EQ(wxT("Main"), home->GetBrowser()->GetWebView()->GetCurrentTitle());
}

TEST_F(HomePageTest, ModeIdsShowTheirPages)
{
    ProbedHomePage* home = MakeHomePage();
    // Each mode is checked by title and by file name, so the page must have loaded from the
    // expected file. Mode -1 stands for the empty page, the same value GetCurrentPage() gives
    // before any page is shown.
    struct Case { int mode; const char* title; const char* file; };
    const Case cases[] = {
        {6137, "Share", "share_menu.html"},
        {6135, "Main", "main_menu.html"},
        {6138, "Workshop", "workshop_menu.html"},
        {-1, "Empty", "Empty.html"},
    };
    for (const Case& c : cases) {
        home->ShowPage(c.mode);
        EXPECT_EQ(c.mode, home->GetCurrentPage());
        ASSERT_TRUE(WaitForTitle(home->GetBrowser(), wxString::FromUTF8(c.title))) << c.mode;
        EXPECT_TRUE(home->GetBrowser()->GetCurrentAddress().EndsWith(wxString::FromUTF8(c.file)));
    }
    // The loop ends on the empty page, so another page is loaded first. Otherwise the wait for
    // "Empty" would succeed at once, even if ShowEmptyPage() did nothing.
    home->ShowPage(6138);
    ASSERT_TRUE(WaitForTitle(home->GetBrowser(), wxT("Workshop")));
    home->ShowEmptyPage();
    ASSERT_TRUE(WaitForTitle(home->GetBrowser(), wxT("Empty")));
    EXPECT_EQ(-1, home->GetCurrentPage());
}

TEST_F(HomePageTest, LanguageCopyIsPreferredAndStillGivesCommands)
{
    wxFileName::Mkdir(graphics.Path(wxT("de")), 0700, wxPATH_MKDIR_FULL);
    graphics.Write(wxT("html/de/main_menu.html"), Page("Hauptseite", kGoLink));
    graphics.Write(wxT("html/Leer.html"), Page("Leer", ""));
    GetAppResources()->SetLanguage(wxT("de_DE"));
    // The empty page is found by another route than the menu page: its file name is itself a
    // catalogue entry. "Empty.html" becomes "Leer.html", which lies directly in html and not in
    // html/de.
    UseCatalogue(wxT("de"), {{"Empty.html", "Leer.html"}});
    ProbedHomePage* home = MakeHomePage();

    home->ShowPage(-1);
    EXPECT_TRUE(WaitForTitle(home->GetBrowser(), wxT("Leer"))) << "the empty page's name is translated";
    home->ShowPage(6135);
    ASSERT_TRUE(WaitForTitle(home->GetBrowser(), wxT("Hauptseite")));
    // The page now shown lies one folder deeper, in html/de, and must still count as a program
    // page for its link to reach the frame.
    Click(home, "go", wxT("MANAGEPHOTOS"));
    EXPECT_TRUE(PumpUntil([&] { return frameCommands.size() == 1; }, "the frame to get the command"));
    ClearCatalogue();
}

TEST_F(HomePageTest, MissingPageIsReportedAndLeavesAnEmptyPage)
{
    ProbedHomePage* home = MakeHomePage();
    home->ShowPage(6135);
    // A real page is loaded first, so that about:blank at the end is a change and not the view's
    // starting state.
    ASSERT_TRUE(WaitForTitle(home->GetBrowser(), wxT("Main")));
    wxRemoveFile(graphics.Path(wxT("html/share_menu.html")));
    // Must exist before ShowPage(), because the report is a modal dialog that would otherwise wait
    // for a user.
    DialogAnswerer answerer;
    home->ShowPage(6137);
    EXPECT_EQ(1, answerer.shown);
    EXPECT_TRUE(answerer.message.StartsWith(wxT("Graphics file not found:\n")));
    EXPECT_TRUE(answerer.message.EndsWith(wxT("share_menu.html")));
    // The requested mode is kept as the current page even though its file could not be shown.
    EXPECT_EQ(6137, home->GetCurrentPage());
    ASSERT_TRUE(
        PumpUntil([&] { return home->GetBrowser()->GetCurrentAddress() == wxT("about:blank"); }, "the blank page"));
}

// The %SITE% mark is filled in by the test, because the address of the loopback server is known
// only once it is running.
const char* const kSiteSkin = R"(<Controls>
  <SiteBrowser>
    <Tools>
      <Item Type="BITMAPBUTTON" Graphic="btn.png" ID="119" Toolbar="TOP"/>
      <Item Type="BITMAPBUTTON" Graphic="btn.png" ID="118" Toolbar="TOP"/>
    </Tools>
    <TopToolbarBkgdBitmaps Left="bar.png" Right="bar.png" Middle="bar.png"/>
    <URL Value="%SITE%"/>
  </SiteBrowser>
</Controls>)";

// Sends the button event straight to the tool, so no real mouse input is needed. Its handlers have
// run when ProcessEvent() returns, but the page they request loads later, so callers wait for the
// title. A missing tool ends this helper, not the calling test.
void PressTool(HomePage* home, int id)
{
    wxWindow* tool = home->GetToolbar()->FindWindow(id);
    ASSERT_TRUE(tool) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(tool);
    tool->GetEventHandler()->ProcessEvent(click);
}

TEST_F(HomePageTest, SiteViewHasItsToolbarAndGivesNoCommands)
{
    LoopbackHttpServer server({{"/site.html", {200, Page("Site", kGoLink)}}});
    graphics.WriteImage(wxT("btn.png"), 24, 24);
    graphics.WriteImage(wxT("bar.png"), 8, 30);
    std::string skin = kSiteSkin;
    skin.replace(skin.find("%SITE%"), 6, server.Url("/site.html"));
    // The skin and its images must be in place before the home page is created, since the toolbar
    // is checked straight after construction.
    graphics.LoadSkin(skin);

    ProbedHomePage* home = MakeHomePage();
    ASSERT_TRUE(home->HasTools());
    EXPECT_EQ(wxString::FromUTF8(server.Url("/site.html")), home->GetSiteAddress());
    EXPECT_TRUE(home->GetToolbar()->GetContainingSizer());
    // The toolbar already has its place in the layout but stays hidden until the site is shown.
    EXPECT_FALSE(home->GetToolbar()->IsShown());

    // Shows a menu page before the site, so that ReloadPage() has mode 6135 to return to.
    home->ShowPage(6135);
    ASSERT_TRUE(WaitForTitle(home->GetBrowser(), wxT("Main")));
    home->ShowSitePage();
    ASSERT_TRUE(WaitForTitle(home->GetBrowser(), wxT("Site")));
    EXPECT_TRUE(home->GetToolbar()->IsShown());
    Click(home, "go", wxT("MANAGEPHOTOS"));
    Settle();
    EXPECT_TRUE(frameCommands.empty()) << "the site is no program page";

    home->ReloadPage();
    EXPECT_EQ(6135, home->GetCurrentPage());
    ASSERT_TRUE(WaitForTitle(home->GetBrowser(), wxT("Main"))) << "the last menu page, not the site";
    EXPECT_FALSE(home->GetToolbar()->IsShown());

    // The history is now Main, Site, Main with the last entry current. Back therefore leads to
    // Site, and Forward returns to Main.
    PressTool(home, HomePage::kBackToolId);
    ASSERT_TRUE(WaitForTitle(home->GetBrowser(), wxT("Site")));
    PressTool(home, HomePage::kForwardToolId);
    ASSERT_TRUE(WaitForTitle(home->GetBrowser(), wxT("Main")));
}

TEST_F(HomePageTest, SkinWithoutSiteToolsGivesNoToolbar)
{
    // This skin has no SiteBrowser element. The toolbar object still exists, so GetToolbar() can
    // be used, but it is in no sizer and holds no tools, and showing the site must not make it
    // visible.
    graphics.LoadSkin("<Controls><Other/></Controls>");
    ProbedHomePage* home = MakeHomePage();
    EXPECT_FALSE(home->HasTools());
    EXPECT_EQ(nullptr, home->GetToolbar()->GetContainingSizer());
    EXPECT_EQ(nullptr, home->FindWindow(HomePage::kBackToolId));
    EXPECT_EQ(nullptr, home->FindWindow(HomePage::kForwardToolId));
    home->ShowSitePage();
    EXPECT_FALSE(home->GetToolbar()->IsShown());
}


// Calls the address check directly, without the fixture, so it also runs on machines with no web
// view. The files are real because the check depends on what a path resolves to and not just on
// its text.
TEST(HomePageAddresses, OnlyFilesInsideTheHtmlFolderAreMenuPages)
{
    GraphicsFolder graphics;
    graphics.Write(wxT("html/menu.html"), "<html></html>");
    graphics.Write(wxT("html/de/menu.html"), "<html></html>");
    graphics.Write(wxT("outside/page.html"), "<html></html>");
    graphics.Write(wxT("html2/menu.html"), "<html></html>");
    ASSERT_EQ(0, symlink(graphics.Path(wxT("outside/page.html")).utf8_str(),
                         graphics.Path(wxT("html/linked.html")).utf8_str()));
    // Here a whole folder is the link: html/sub/page.html exists, but it resolves to
    // outside/page.html and must be refused.
    ASSERT_EQ(0, symlink(graphics.Path(wxT("outside")).utf8_str(),
                         graphics.Path(wxT("html/sub")).utf8_str()));
    const wxString html = FileUrl(graphics.Path(wxT("html/")));
    struct Case { wxString address; bool menu; };
    // Accepted addresses may differ in form: the scheme's case is ignored, a query and fragment
    // are dropped, and "%6denu.html" decodes to "menu.html". Refused ones include ".." in plain or
    // encoded form, links that lead out, a missing file, the folder itself, and html2, which would
    // pass a bare comparison of the text "html".
    const Case cases[] = {
        {html + wxT("menu.html"), true},
        {html + wxT("de/menu.html"), true},
        {html + wxT("menu.html?Locale=de_DE#top"), true},
        {wxT("FILE://") + graphics.Path(wxT("html/menu.html")), true},
        {html + wxT("%6denu.html"), true},
        {html + wxT("../outside/page.html"), false},
        {html + wxT("%2e%2e/outside/page.html"), false},
        {html + wxT("linked.html"), false},
        {html + wxT("sub/page.html"), false},
        {html + wxT("missing.html"), false},
        {html, false},
        {FileUrl(graphics.Path(wxT("html2/menu.html"))), false},
        {FileUrl(graphics.Path(wxT("outside/page.html"))), false},
        {wxT("http://127.0.0.1/html/menu.html"), false},
        {wxT("about:blank"), false},
        {wxT("file://"), false},
        {wxString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.menu, HomePage::IsMenuPageAddress(c.address)) << c.address;
}

TEST(HomePageAddresses, WithoutResourcesNoPageIsAMenuPage)
{
    // The resources are global, so the previous pointer is put back for later tests. The check is
    // an EXPECT, which lets the restoring line run even when it fails.
    AppResources* previous = GetAppResources();
    SetAppResources(nullptr);
    EXPECT_FALSE(HomePage::IsMenuPageAddress(wxT("file:///tmp/html/menu.html")));
    SetAppResources(previous);
}

TEST(HomePageAddresses, PlainPageNamesStayInTheFolder)
{
    // A plain name is a single file name with no path in it. Names with a slash, a backslash or a
    // percent sign are refused, so "x%2fy.html" fails as it stands, without having to be decoded
    // to "x/y.html" first. The empty name and the two dot names fail as well.
    struct Case { const char* name; bool plain; };
    const Case cases[] = {
        {"GIFTS.HTML", true},   {"gift_cards-2.html", true}, {"", false},
        {"../x.html", false},   {"..", false},               {".", false},
        {"a/b.html", false},    {"/etc/passwd", false},      {"..\\x.html", false},
        {"%2e%2e%2fx.html", false}, {"x%2fy.html", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.plain, HomePage::IsPlainPageName(wxString::FromUTF8(c.name))) << c.name;
}

}  // namespace
