// What the program ships with does something a new user can see: the camera manuals of the shipped table,
// a page for every help item, the web-site view and the workshop's movie maker tile.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <utility>
#include <vector>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/choicdlg.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/webview.h>

#include "app/AppController.h"
#include "app/HomePage.h"
#include "app/VynApp.h"
#include "app/VynFrame.h"
#include "app/common/CameraModels.h"
#include "movie/MovieMaker.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "ui/SkinMenus.h"
#include "ui/WebBrowser.h"
#include "ui/WebBrowserFrame.h"

namespace {

using frametest::Frame;

// Gives the title of the page in the view once it has finished loading, and an empty string before
// that or when there is no view. Callers can therefore poll it inside PumpUntil, comparing it with
// the title they wait for. A finished page without a title also gives an empty string.
wxString LoadedTitle(wxWebView* view)
{
    wxString state;
    // The script's result is the ready state, a space and the title, for example "complete Help".
    // A page still "loading" or "interactive" fails the prefix test. The prefix with its space is
    // nine characters, so Mid(9) leaves "Help".
    if (!view || !view->RunScript(wxT("document.readyState + ' ' + document.title"), &state) ||
        !state.StartsWith(wxT("complete ")))
        return wxString();
    return state.Mid(9);
}

// Records the entries of the single-choice dialogs shown, and cancels them.
class ChoiceRecorder : public wxModalDialogHook
{
public:
    // The hook is in force exactly as long as the object lives, so a test chooses by scope which
    // dialogs are caught.
    ChoiceRecorder() { Register(); }
    ~ChoiceRecorder() override { Unregister(); }
    std::vector<wxArrayString> shown;

protected:
    // Any result other than wxID_NONE keeps the dialog off the screen and becomes what its
    // ShowModal returns. No test has to answer a dialog from inside its modal loop.
    int Enter(wxDialog* dialog) override
    {
        // Dialogs of other kinds are cancelled too but leave no entry, so the size of shown counts
        // the choices alone.
        if (dynamic_cast<wxSingleChoiceDialog*>(dialog)) {
            wxArrayString entries;
            // Only direct children are searched. A choice dialog without a list box still adds an
            // empty array, so it is counted.
            for (wxWindow* child : dialog->GetChildren())
                if (auto* list = dynamic_cast<wxListBox*>(child))
                    entries = list->GetStrings();
            shown.push_back(entries);
        }
        return wxID_CANCEL;
    }
    // The base class requires this override. It has nothing to undo, as a dialog cancelled in
    // Enter never starts its modal loop.
    void Exit(wxDialog*) override {}
};

TEST(ShippedFeatures, AFirstStartListsTheShippedCameraManuals)
{
    ASSERT_TRUE(wxFileName::FileExists(GetCameraModelTablePath())) << "the shipped table became the user's";
    wxMenuBar* bar = Frame()->GetMenuBar();
    ASSERT_NE(nullptr, bar);
    const char* names[] = {"Orvelle DC310", "Orvelle DC520", "Orvelle VX100 Video"};
    // Menu ids count from one and the array from zero: n = 1 looks up kCameraModelMenuIdBase + 1
    // and expects names[0], "Orvelle DC310".
    for (int n = 1; n <= 3; ++n) {
        wxMenuItem* item = bar->FindItem(kCameraModelMenuIdBase + n);
        ASSERT_NE(nullptr, item) << "camera manual " << n;
        EXPECT_EQ(wxString(names[n - 1]), item->GetItemLabelText());
    }

    // The home page's tile offers the same models to choose from.
    ChoiceRecorder recorder;
    frametest::SendWord(wxT("ZKGO:CAMERAMANUALS"));
    // These two counts are asserted rather than expected because the lines after them index into
    // the arrays.
    ASSERT_EQ(1u, recorder.shown.size()) << "the tile asks which camera's manual";
    ASSERT_EQ(3u, recorder.shown[0].size());
    EXPECT_EQ(wxT("Orvelle DC310"), recorder.shown[0][0]);
}

TEST(ShippedFeatures, EveryHelpItemOpensAPageThatSaysWhatItIs)
{
    frametest::ModalRecorder boxes;
    // A null word means the case goes through the menu command with id. Otherwise the word is sent
    // as a home page tile would send it, and id is not used.
    struct Case { int id; const char* word; const char* title; const char* shot; };
    const Case cases[] = {
        {VynFrame::ID_HELP, nullptr, "Help", "help_page"},
        {VynFrame::ID_LICENSE, nullptr, "License agreement", "license_page"},
        {VynFrame::ID_SUPPORT, nullptr, "Technical support", "support_page"},
        {VynFrame::ID_TOUR, nullptr, "Product Tour", "tour_page"},
        {0, "ZKGO:TOUR", "Product Tour", "tour_tile_page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        if (c.word) {
            frametest::SendWord(wxString::FromUTF8(c.word));
        } else {
            // The command goes straight to the frame's handler, without opening the menu, and has
            // been handled when ProcessEvent returns.
            wxCommandEvent command(wxEVT_MENU, c.id);
            command.SetEventObject(Frame());
            Frame()->GetEventHandler()->ProcessEvent(command);
        }
        auto* window = dynamic_cast<WebBrowserFrame*>(Frame()->GetLastOpenedWindow());
        ASSERT_NE(nullptr, window) << "a page window opened";
        EXPECT_EQ(wxString::FromUTF8(c.title), window->GetTitle());
        wxWebView* view = window->GetBrowser()->GetWebView();
        // The window's title can be checked at once, but the page loads while events are pumped,
        // so its own title has to be waited for.
        EXPECT_TRUE(PumpUntil([&] { return LoadedTitle(view) == wxString::FromUTF8(c.title); },
                              "the page to load with its own title"))
            << LoadedTitle(view).utf8_string();
        frametest::Screenshot(c.shot);
        // The menu's tour and the tile's tour share one title, so each case starts without the
        // window of the case before.
        frametest::CloseOtherWindows();
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(ShippedFeatures, TheWebSitesToolShowsTheServicesSites)
{
    VynFrame* frame = Frame();
    ASSERT_NE(nullptr, frame->GetHomePage());
    frame->SelectModeTool(VynFrame::ID_SITES_TOOL);
    wxWebView* view = frame->GetHomePage()->GetBrowser()->GetWebView();
    // Waiting for this title tells the sites page from whatever the same view showed before.
    EXPECT_TRUE(PumpUntil([&] { return LoadedTitle(view) == wxT("Web Sites"); }, "the web sites page"))
        << LoadedTitle(view).utf8_string();
    wxString links;
    // querySelectorAll gives no real array, hence the slice before map. The href property is the
    // resolved address, so a bare host comes back with a closing slash, as the expected text has
    // it.
    view->RunScript(wxT("[].slice.call(document.querySelectorAll('a')).map(function(a){return a.href;}).join(' ')"),
                    &links);
    EXPECT_TRUE(links.Contains(wxT("https://www.flickr.com/"))) << links.utf8_string();
    frametest::Screenshot("web_sites");
    frame->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
}

TEST(ShippedFeatures, TheWorkshopsMovieMakerTileOpensTheMovieMaker)
{
    frametest::ModalRecorder boxes;
    frametest::SendWord(wxT("ZKGO:MOVIEMAKER"));
    auto* maker = dynamic_cast<MovieMaker*>(wxWindow::FindWindowByName(wxT("MovieMaker")));
    ASSERT_NE(nullptr, maker) << "the tile opened the movie maker";
    EXPECT_TRUE(maker->IsShown());
    EXPECT_EQ(2, AppController::Get()->GetCurrentModeId()) << "over the video library, as its tool opens it";
    frametest::Screenshot("movie_maker_from_tile");
    // A second click brings the same window back rather than a second one.
    frametest::SendWord(wxT("ZKGO:MOVIEMAKER"));
    int makers = 0;
    // Each cast adds 1 for a MovieMaker and 0 for any other top-level window.
    for (wxWindow* window : wxTopLevelWindows)
        makers += dynamic_cast<MovieMaker*>(window) != nullptr;
    EXPECT_EQ(1, makers);
    frametest::CloseOtherWindows();
    EXPECT_TRUE(boxes.boxes.empty());
}

// Records the labels of the OK and Cancel buttons of the dialogs shown, and cancels them.
class ButtonLabels : public wxModalDialogHook
{
public:
    ButtonLabels() { Register(); }
    ~ButtonLabels() override { Unregister(); }
    std::vector<std::pair<wxString, wxString>> shown;

protected:
    // Unlike ChoiceRecorder, this records every dialog. A missing button is stored as an empty
    // label, which then fails the comparison with the expected text.
    int Enter(wxDialog* dialog) override
    {
        wxWindow* ok = dialog->FindWindow(wxID_OK);
        wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
        shown.push_back({ok ? ok->GetLabel() : wxString(), cancel ? cancel->GetLabel() : wxString()});
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

TEST(ShippedFeatures, GermanChoiceDialogsHaveGermanButtons)
{
    VynFrame* frame = Frame();
    frame->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
    AppController::Get()->SetMode(1);
    VynApp::Get()->SetLanguage(wxT("de_DE"));
    frame->RefreshLanguage();
    frametest::Pump(5);
    {
        // The inner block removes the hook before the language is put back.
        ButtonLabels labels;
        wxCommandEvent command(wxEVT_MENU, VynFrame::ID_LANGUAGE);
        command.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(command);
        frametest::SendWord(wxT("ZKGO:CAMERAMANUALS"));
        // Both dialogs were cancelled inside the calls above, so the count is final here without
        // pumping.
        ASSERT_EQ(2u, labels.shown.size()) << "the language and the camera manual choices";
        for (const auto& [ok, cancel] : labels.shown) {
            EXPECT_EQ(wxT("OK"), ok);
            EXPECT_EQ(wxT("Abbrechen"), cancel);
        }
    }
    // Later tests run in the same program, so the interface goes back to English.
    VynApp::Get()->SetLanguage(wxT("en_US"));
    frame->RefreshLanguage();
    frametest::Pump(5);
}


// The width GTK gives a text in a widget's font.
int TextWidth(GtkWidget* widget, const char* text)
{
    // The layout takes the widget's own font and style, which makes its width comparable with what
    // the widget draws. The caller owns it and must release it.
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, text);
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    return width;
}

// A menu item's shortcut is the toolkit's, drawn beside the item's text from the modifier names; German ones
// are those of GTK's German catalogue, whether or not the C library has the German locale.
TEST(ShippedFeatures, MenuShortcutsNameTheirKeysInTheInterfaceLanguage)
{
    VynFrame* frame = Frame();
    frame->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
    AppController::Get()->SetMode(1);
    const struct {
        const char* language;
        const char* shortcut;
        const char* other;
        // English comes last, so the loop ends with the interface in English.
        const char* copy;
    } cases[] = {{"de_DE", "Strg+C", "Ctrl+C", "Kopieren"}, {"en_US", "Ctrl+C", "Strg+C", "Copy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        VynApp::Get()->SetLanguage(wxString::FromUTF8(c.language));
        frame->RefreshLanguage();
        frametest::Pump(5);
        // This asks GTK itself, apart from any menu, which name it gives the Control key. The
        // returned string belongs to the caller.
        gchar* label = gtk_accelerator_get_label(GDK_KEY_c, GDK_CONTROL_MASK);
        EXPECT_STREQ(c.shortcut, label);
        g_free(label);

        // Looked up in each pass after the refresh, so the test does not depend on an item
        // outliving a language change.
        wxMenuItem* copy = frame->GetMenuBar()->FindItem(130 + kSkinIdOffset);
        ASSERT_TRUE(copy) << "the photo menu's Copy";
        GtkWidget* accel = gtk_bin_get_child(GTK_BIN(copy->GetMenuItem()));
        ASSERT_TRUE(GTK_IS_ACCEL_LABEL(accel));
        EXPECT_STREQ(c.copy, gtk_label_get_text(GTK_LABEL(accel))) << "the shortcut is no part of the text";
        gint minimum = 0;
        gint natural = 0;
        // Asking for the preferred width makes the label measure its shortcut, which the accel
        // width below reports. The two sizes returned here are not needed themselves.
        gtk_widget_get_preferred_width(accel, &minimum, &natural);
        // The label's shortcut part is its text's width and a few pixels of padding.
        const int drawn = static_cast<int>(gtk_accel_label_get_accel_width(GTK_ACCEL_LABEL(accel)));
        const int expected = TextWidth(accel, c.shortcut);
        // With equal widths, the range check below could not tell one language's shortcut from the
        // other's.
        ASSERT_NE(expected, TextWidth(accel, c.other)) << "the two names differ in width";
        // For a text 40 pixels wide, 40 to 46 passes. A label with no shortcut reports 0 and fails
        // the lower bound.
        EXPECT_GE(drawn, expected);
        EXPECT_LE(drawn, expected + 6);
    }
}

}  // namespace
