// Placing photos on a map and showing them there: the geotag window over our map page in the real web
// view, its command addresses, TIFF refusals and unwritable photos; and the map view's markers file, read
// back with xmllint, and the markers the page draws from it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <wx/config.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/webview.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "photo/GoogleMapControl.h"
#include "photo/PhotoWizards.h"
#include "photo/SetGPSLocation.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "ui/WebBrowser.h"
#include "views/PhotoEnvelope.h"

namespace {

bool HasWebView() { return wxWebView::IsBackendAvailable(wxWebViewBackendDefault); }

bool ShowsPage(WebBrowser* browser, const wxString& name)
{
    // The query is cut off first, so "ShowMap.html?f=..." still matches "ShowMap.html". A bare
    // ".html" matches any of the pages.
    return browser->GetCurrentAddress().BeforeFirst(wxT('?')).EndsWith(name);
}

// Single quotes keep the shell from reading anything inside, provided the text has no single quote
// of its own.
std::string Quote(const wxString& text) { return "'" + std::string(text.utf8_str()) + "'"; }

std::string Exiv(const wxString& path, const std::string& key)
{
    const std::vector<std::string> values = ExivToolValues(path, key);
    // A key the photo does not have gives an empty string, which the tests use to show that a file
    // was left alone.
    return values.empty() ? std::string() : values.front();
}

std::vector<wxString> Messages(const MessageBoxRecorder& recorder)
{
    std::vector<wxString> texts;
    for (const auto& box : recorder.boxes)
        texts.push_back(box.message);
    return texts;
}

// Results come back as text, so callers compare with strings such as "function" or "2".
wxString ScriptResult(WebBrowser* browser, const wxString& script)
{
    wxString result;
    browser->GetWebView()->RunScript(script, &result);
    return result;
}

}  // namespace

// --- the geotag window ---

class GeotagTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here leaves out the test body, but TearDown still runs, so the pointers it looks
        // at must be null until they are set.
        if (!HasWebView())
            GTEST_SKIP() << "no web view backend on this machine";
        owner = new wxFrame(nullptr, wxID_ANY, wxT("Page"), wxPoint(0, 0), wxSize(300, 200));
    }
    void TearDown() override
    {
        if (window)
            window->Destroy();
        if (owner)
            owner->Destroy();
        // Destroying a wxFrame only schedules its deletion, which needs the event loop to run once
        // more.
        Drain();
    }
    // Returns only after the page's own function exists, since a script run earlier would find
    // nothing to call. If the wait fails, the message shows how far the page and its map library
    // got. The window is kept in the fixture so that TearDown destroys it.
    SetGPSLocation* Open()
    {
        window = SetGPSLocation::Open(source.list, owner);
        if (window) {
            EXPECT_TRUE(PumpUntil(
                [this] {
                    return ShowsPage(window->GetBrowser(), wxT("GeoCode.html")) &&
                           ScriptResult(window->GetBrowser(), wxT("typeof window.geotagChoose")) == wxT("function");
                },
                "the geotag page and its script"))
                << ScriptResult(window->GetBrowser(), wxT("document.readyState + ' ' + typeof L"));
        }
        return window;
    }
    void Press(int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        // The event is handled before this returns, so message boxes it causes are already
        // recorded when the caller looks.
        window->GetEventHandler()->ProcessEvent(event);
    }
    // The page's own script, as a click on the map or the save buttons runs it.
    void RunOnPage(const wxString& script) { window->GetBrowser()->GetWebView()->RunScript(script); }

    PhotoSource source;
    wxFrame* owner = nullptr;
    SetGPSLocation* window = nullptr;
};

// Follows a position the whole way: chosen by script on the page, reported to the window, then
// written to the current photo by the page's save button.
TEST_F(GeotagTest, PageReportsThePositionAndSavesTheCurrentPhoto)
{
    CIPhoto* first = source.Add({320, 240, ""});
    source.Add({320, 240, ""});
    source.list->SetCurrentIndex(0);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(window->GetName(), wxT("SetGPSLocation"));
    EXPECT_EQ(window->GetId(), 6016);
    {
        // The recorder lives only in this block, so the one further down starts with no boxes from
        // this error.
        MessageBoxRecorder messages;
        Press(1004);
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].message, wxT("Location error"));
        EXPECT_EQ(messages.boxes[0].title, wxT("Message"));
    }
    RunOnPage(wxT("geotagChoose(48.2, 16.37);"));
    // The page's report arrives through the event loop, not during RunScript, so the value has to
    // be waited for.
    ASSERT_TRUE(PumpUntil([this] { return window->GetLatitude() != NO_POSITION; }, "the chosen position"));
    EXPECT_DOUBLE_EQ(window->GetLatitude(), 48.2);
    EXPECT_DOUBLE_EQ(window->GetLongitude(), 16.37);
    // Gives a navigation that was wrongly let through the time to replace the page before it is
    // checked.
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(ShowsPage(window->GetBrowser(), wxT("GeoCode.html"))) << "the map stays after a position change";
    Screenshot(wxT("geotag-window"));

    MessageBoxRecorder messages;
    RunOnPage(wxT("document.getElementById('save').click();"));
    ASSERT_TRUE(PumpUntil([&] { return !messages.boxes.empty(); }, "the saved message"));
    EXPECT_EQ(messages.boxes[0].message, wxT("The selected photo has been geotagged to the current location"));
    EXPECT_TRUE(ShowsPage(window->GetBrowser(), wxT("GeoCode.html")));
    EXPECT_DOUBLE_EQ(first->latitude, 48.2);
    // Exif keeps the hemisphere apart from the number, so 48.2 and 16.37 must come with N and E.
    // The second photo must have no position, as only the current one was saved.
    if (HasExivTool()) {
        EXPECT_EQ(Exiv(first->path, "Exif.GPSInfo.GPSLatitudeRef"), "N");
        EXPECT_NE(Exiv(first->path, "Exif.GPSInfo.GPSLatitude"), "");
        EXPECT_EQ(Exiv(first->path, "Exif.GPSInfo.GPSLongitudeRef"), "E");
        EXPECT_EQ(Exiv(source.list->GetItem(1)->path, "Exif.GPSInfo.GPSLatitude"), "");
    }
}

TEST_F(GeotagTest, ApplyAllSkipsTiffFilesWithOneWordAndSavesTheRest)
{
    const wxString folder = source.folder;
    // Two TIFF files with endings in different case come before the JPEG, so the run has to pass
    // over both to reach it.
    for (const wxChar* name : {wxT("/one.tif"), wxT("/two.TIFF")}) {
        wxImage picture(40, 30);
        ASSERT_TRUE(picture.SaveFile(folder + name, wxBITMAP_TYPE_TIFF));
        source.list->AddUnique(new CIPhoto(folder + name), true);
    }
    CIPhoto* jpeg = source.Add({320, 240, ""});
    ASSERT_NE(Open(), nullptr);
    // The window's handler is called directly, without the page. False means that the web view
    // does not follow the address.
    EXPECT_FALSE(window->OnBeforeNavigate(wxT("zkcmd:zkgeochanged(-33.86,151.21)")));
    MessageBoxRecorder messages;
    Press(1005);
    const std::vector<wxString> texts = Messages(messages);
    // Two TIFF files give one refusal between them, followed by the message for the finished run.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], wxT("Tiff files cannot be geotagged"));
    EXPECT_EQ(texts[1], wxT("The selected photos have been geotagged to the current location"));
    EXPECT_DOUBLE_EQ(jpeg->latitude, -33.86);
    EXPECT_EQ(dynamic_cast<CIPhoto*>(source.list->GetItem(0))->latitude, NO_POSITION);
    if (HasExivTool()) {
        // The latitude is negative, so the reference must be S.
        EXPECT_EQ(Exiv(jpeg->path, "Exif.GPSInfo.GPSLatitudeRef"), "S");
    }
}

TEST_F(GeotagTest, CommandsFromOtherPagesAndPositionsThatAreNoneSaveNothing)
{
    CIPhoto* photo = source.Add({320, 240, ""});
    source.list->SetCurrentIndex(0);
    ASSERT_NE(Open(), nullptr);
    {
        MessageBoxRecorder messages;
        // Not a number, outside 90 degrees, too large for a double, and a missing closing bracket.
        for (const wxChar* address : {wxT("zkcmd:zkgeosave(nan,1)"), wxT("zkcmd:zkgeosave(91,1)"),
                                      wxT("zkcmd:zkgeosave(1e999,1)"), wxT("zkcmd:zkgeosave(1,2")}) {
            EXPECT_FALSE(window->OnBeforeNavigate(address)) << address;
            EXPECT_EQ(photo->latitude, NO_POSITION) << address;
        }
        // Each of the four addresses gives exactly one message.
        EXPECT_EQ(messages.boxes.size(), 4u);
        for (const auto& box : messages.boxes)
            EXPECT_EQ(box.message, wxT("Location error"));
        EXPECT_FALSE(window->OnBeforeNavigate(wxT("zkcmd:zkgeochanged")));
        // A broken report also forgets the last good one.
        EXPECT_FALSE(window->OnBeforeNavigate(wxT("zkcmd:zkgeochanged(10,20)")));
        EXPECT_FALSE(window->OnBeforeNavigate(wxT("zkcmd:zkgeochanged(abc,20)")));
        // Had the earlier 10,20 been kept, this button would save it instead of reporting an
        // error.
        Press(1004);
        EXPECT_EQ(messages.boxes.back().message, wxT("Location error"));
    }
    // Another page, say a frame of a map service, cannot write positions into photos.
    const wxString other = source.folder + wxT("/other.html");
    // The temporary wxFile closes at the end of this statement, so the page is complete on disk
    // before it is opened.
    wxFile(other, wxFile::write).Write(wxT("<html><head><title>Other</title></head></html>"));
    window->GetBrowser()->Navigate(wxT("file://") + other);
    ASSERT_TRUE(PumpUntil([this] { return ShowsPage(window->GetBrowser(), wxT("other.html")); }, "the other page"));
    MessageBoxRecorder messages;
    // The command is well formed and would save from the geotag page; from here it is dropped
    // without even a message.
    EXPECT_FALSE(window->OnBeforeNavigate(wxT("zkcmd:zkgeosave(48.2,16.37)")));
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_EQ(photo->latitude, NO_POSITION);
}

TEST_F(GeotagTest, PhotoThatCannotBeWrittenIsReportedAndTheRunStops)
{
    CIPhoto* locked = source.Add({320, 240, ""});
    CIPhoto* after = source.Add({320, 240, ""});
    // Read-only on disk, so the photo can still be opened but not written.
    ASSERT_EQ(chmod(locked->path.utf8_str(), 0444), 0);
    source.list->SetCurrentIndex(0);
    ASSERT_NE(Open(), nullptr);
    const std::string before = ReadAll(locked->path);
    MessageBoxRecorder messages;
    // Saved or not, the page stays where it is.
    EXPECT_FALSE(window->OnBeforeNavigate(wxT("zkcmd:zkgeosave(1,2)")));
    chmod(locked->path.utf8_str(), 0644);
    // A photo removed while the window was open ends the run for all.
    ASSERT_TRUE(wxRemoveFile(locked->path));
    // The missing photo comes first in the list and the good one second, which shows whether the
    // run goes on after a failure.
    EXPECT_FALSE(window->OnBeforeNavigate(wxT("zkcmd:zkgeosaveall(1,2)")));
    ASSERT_EQ(messages.boxes.size(), 2u);
    // Only the first sentence is compared, which leaves the details after it free to vary.
    EXPECT_TRUE(messages.boxes[0].message.StartsWith(wxT("The selected photo could not be geotagged.")));
    EXPECT_TRUE(messages.boxes[1].message.StartsWith(wxT("The selected photos could not be geotagged.")));
    EXPECT_FALSE(before.empty());
    if (HasExivTool()) {
        // The second photo could have been written; no position in it proves that the run stopped
        // at the first failure.
        EXPECT_EQ(Exiv(after->path, "Exif.GPSInfo.GPSLatitude"), "");
    }
}

TEST_F(GeotagTest, TheGeotagCommandOfThePhotoPageOpensTheWindow)
{
    source.Add({320, 240, ""});
    RegisterPhotoWizards();
    PageFixture page;
    page.page->ShowNodeContent(source.list);
    wxCommandEvent command(wxEVT_BUTTON, 6142);
    page.page->GetEventHandler()->ProcessEvent(command);
    Drain();
    // The window is opened by the page, so it can only be found by name. The fixture's own pointer
    // stays null and TearDown would not destroy it, hence the Destroy below.
    wxWindow* opened = wxWindow::FindWindowByName(wxT("SetGPSLocation"));
    ASSERT_NE(opened, nullptr);
    opened->Destroy();
    Drain();
}

// --- the map view ---

class MapViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!HasWebView())
            GTEST_SKIP() << "no web view backend on this machine";
        frame = new wxFrame(nullptr, wxID_ANY, wxT("Map"), wxPoint(0, 0), wxSize(800, 600));
        view = new GoogleMapControl(frame, 6015);
        frame->Show();
        // A markers file left by an earlier test would make the checks for its existence
        // meaningless.
        wxRemoveFile(GoogleMapControl::MarkersPath());
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        Drain();
    }
    CIPhoto* AddPhoto(int width, int height, double latitude, double longitude)
    {
        CIPhoto* photo = source.Add({320, 240, ""});
        // The file on disk stays 320 by 240; only the item's fields change, so a test can claim
        // any size, or none, without making such a picture.
        photo->width = width;
        photo->height = height;
        photo->latitude = latitude;
        photo->longitude = longitude;
        return photo;
    }
    std::string XPath(const std::string& expression) const
    {
            // string() in an expression gives attribute values with the XML escapes already
            // undone. Errors are discarded, so a missing or broken file gives an empty or
            // incomplete answer that fails the comparison.
            std::string out = CommandOutput("xmllint --xpath " + Quote(wxString::FromUTF8(expression)) + " " +
                                        Quote(GoogleMapControl::MarkersPath()) + " 2>/dev/null");
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    void ShowView()
    {
        view->ShowTools();
        // Any page will do here, so callers check which one it was. A failed ASSERT leaves only
        // this helper, not the test that called it.
        ASSERT_TRUE(PumpUntil([this] { return ShowsPage(view, wxT(".html")); }, "a map page"));
    }

    PhotoSource source;
    wxFrame* frame = nullptr;
    GoogleMapControl* view = nullptr;
};

// The photo in the middle has no position, so list indexes 0 and 2 become markers 0 and 1, and
// links, focus and counts must follow the markers.
TEST_F(MapViewTest, MarkersLinkToEachOtherAndCountTheLocatedPhotos)
{
    AddPhoto(4000, 3000, 48.2, 16.37);
    AddPhoto(640, 480, NO_POSITION, NO_POSITION);
    AddPhoto(200, 100, -33.86, 151.21);
    source.list->SetCurrentIndex(2);
    view->SetContentNode(source.list);
    EXPECT_FALSE(wxFileExists(GoogleMapControl::MarkersPath())) << "a hidden view writes nothing";
    ShowView();
    EXPECT_EQ(view->GetLocatedCount(), 2);
    ASSERT_TRUE(wxFileExists(GoogleMapControl::MarkersPath()));
    EXPECT_EQ(XPath("count(/markers/marker)"), "2");
    EXPECT_EQ(XPath("string(/markers/marker[1]/@lat)"), "48.200000");
    EXPECT_EQ(XPath("string(/markers/marker[2]/@lng)"), "151.210000");
    EXPECT_EQ(XPath("string(/markers/marker[1]/@focused)"), "0");
    // List index 2 is current, and it is the second marker; XPath counts from 1.
    EXPECT_EQ(XPath("string(/markers/marker[2]/@focused)"), "1");
    const std::string first = XPath("string(/markers/marker[1]/@html)");
    const std::string second = XPath("string(/markers/marker[2]/@html)");
    // 4000 by 3000 is brought down to a width of 350: 350 * 3000 / 4000 = 262.5, cut to 262. The
    // 200 by 100 photo already fits and keeps its size.
    EXPECT_NE(first.find("width=\"350\" height=\"262\""), std::string::npos) << first;
    EXPECT_NE(second.find("width=\"200\" height=\"100\""), std::string::npos) << second;
    // The first marker links to marker 1 and not to itself; the second links back to 0 and has no
    // link to 2, the photo's index in the list.
    EXPECT_NE(first.find("MapPage.open(1)"), std::string::npos) << first;
    EXPECT_EQ(first.find("MapPage.open(0)"), std::string::npos) << first;
    EXPECT_NE(second.find("MapPage.open(0)"), std::string::npos) << second;
    EXPECT_EQ(second.find("MapPage.open(2)"), std::string::npos) << second;
    for (const std::string& html : {first, second})
        EXPECT_NE(html.find("2 photos"), std::string::npos) << html;
    EXPECT_TRUE(ShowsPage(view, wxT("ShowMap.html")));
    EXPECT_TRUE(view->GetLoadedAddress().Contains(wxT("?f=")));
    EXPECT_EQ(view->GetStatusText(), wxT("My Computer, 2 located photos"));
    // The page reads the file and draws both markers.
    ASSERT_TRUE(PumpUntil(
        [this] { return ScriptResult(view, wxT("window.mapMarkerCount")) == wxT("2"); }, "both markers on the map"))
        << ScriptResult(view, wxT("window.mapMarkerCount"));
    PumpFor(std::chrono::milliseconds(800));
    Screenshot(wxT("map-view"));
}

TEST_F(MapViewTest, PhotosOfUnknownSizeAndAwkwardNamesGetSafeInfoWindows)
{
    CIPhoto* photo = AddPhoto(0, 0, 10, 20);
    // Markup, both kinds of quotes, an ampersand and a %s in one name. The backslash stands where
    // a closing tag has a slash, which a file name cannot contain.
    const wxString awkward = source.folder + wxT("/<script>alert('1')<\\script> \"100%s\" & more.jpg");
    // Renamed on disk as well, so that the item still points at an existing file.
    ASSERT_TRUE(wxRenameFile(photo->path, awkward));
    photo->path = awkward;
    view->SetContentNode(source.list);
    ShowView();
    const std::string html = XPath("string(/markers/marker[1]/@html)");
    // The XML escapes are already undone at this point, so this is the markup as the page receives
    // it, and the name must still be encoded in it.
    EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
    EXPECT_NE(html.find("%3Cscript%3E"), std::string::npos) << html;
    EXPECT_EQ(html.find("width="), std::string::npos) << "no size: the template for unloaded photos";
    EXPECT_NE(html.find("1 photos"), std::string::npos) << html;
}

TEST_F(MapViewTest, WithoutLocatedPhotosTheEmptyPageLoadsAndNoFileIsWritten)
{
    AddPhoto(640, 480, NO_POSITION, NO_POSITION);
    // A latitude alone does not make a photo located; both values are needed.
    AddPhoto(640, 480, 10, NO_POSITION);
    view->SetContentNode(source.list);
    ShowView();
    EXPECT_TRUE(ShowsPage(view, wxT("ShowMapEmpty.html")));
    EXPECT_FALSE(wxFileExists(GoogleMapControl::MarkersPath()));
    EXPECT_EQ(view->GetStatusText(), wxT("My Computer, 0 located photos"));
}

TEST_F(MapViewTest, ThePhotoPageShowsTheMapAsItsMapView)
{
    AddPhoto(640, 480, 1, 2);
    RegisterPhotoWizards();
    PageFixture page;
    page.page->ShowNodeContent(source.list);
    EXPECT_NE(dynamic_cast<GoogleMapControl*>(page.page->GetMapView()), nullptr);
    // As in the tests above, the file is written once the view is shown, so its appearance proves
    // that the page switched to the map.
    page.page->ShowView(6107);
    ASSERT_TRUE(PumpUntil([] { return wxFileExists(GoogleMapControl::MarkersPath()); }, "the markers file"));
}
