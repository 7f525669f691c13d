// The photo page's other views under a real display: the timeline over dated photos, the single view
// over real JPEG files, the details list, the view switch, delete and the source-dependent tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <wx/dcmemory.h>
#include <wx/clipbrd.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/textctrl.h>

#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/FullImageLoader.h"
#include "library/NodeDisk.h"
#include "app/common/MarkedJpegImage.h"
#include "library/VynNode.h"
#include <sys/stat.h>
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapButton.h"
#include "views/PhotoDetailsControl.h"
#include "views/PhotoEnvelope.h"
#include "views/SinglePhotoControl.h"
#include "views/ThumbnailControl.h"
#include "views/TimeLineFilterControl.h"

namespace {

// ProcessEvent runs the handlers before it returns, so direct effects can be checked at once;
// queued events and work on other threads still need Drain or a wait. The id is passed apart from
// the target, which lets the page itself receive a tool's command.
void Press(wxWindow* target, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(click);
}

// Answers the message boxes in turn with the answers given, the last one for all after it, and records
// them.
class Answering : public wxModalDialogHook
{
public:
    explicit Answering(int answer) : Answering(std::vector<int>{answer}) {}
    // Register runs in the body, after the members are built, so the hook never sees a half-made
    // list. The list has to hold at least one answer, because Enter indexes up to its last
    // element.
    explicit Answering(std::vector<int> answers) : answers(std::move(answers)) { Register(); }
    // Without this, dialogs of later blocks would still be answered by a destroyed hook.
    ~Answering() override { Unregister(); }
    // A result other than wxID_NONE makes wxWidgets skip showing the dialog and return that value
    // from ShowModal, so no test waits for a user.
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            texts.push_back(box->GetMessage());
        // The text is stored first, so the count includes the current box. With the answers yes
        // and no, box 1 takes index 0, box 2 index 1, and box 3 min(3, 2) - 1 = 1, which is no
        // again.
        return answers[std::min(texts.size(), answers.size()) - 1];
    }
    void Exit(wxDialog*) override {}
    std::vector<int> answers;
    std::vector<wxString> texts;
};

// The trash of the test's data folder cannot be made while this lives: a file stands in its place.
class BlockedTrash
{
public:
    // An existing trash is moved aside, not deleted, so what earlier deletes put there survives.
    // The plain file then takes the name, and a folder cannot be created where a file stands.
    BlockedTrash()
    {
        wxGetEnv(wxT("XDG_DATA_HOME"), &trash);
        trash += wxT("/Trash");
        if (wxFileName::DirExists(trash)) {
            EXPECT_TRUE(wxRenameFile(trash, trash + wxT(".aside")));
        }
        WriteBytes(trash, 4);
    }
    ~BlockedTrash()
    {
        // The file has to go before the folder is renamed back, because both use the same name.
        wxRemoveFile(trash);
        if (wxFileName::DirExists(trash + wxT(".aside"))) {
            EXPECT_TRUE(wxRenameFile(trash + wxT(".aside"), trash));
        }
    }
    wxString trash;
};

// The desktop trash standard places a user's own trash in the folder Trash under XDG_DATA_HOME;
// this path has to agree with the one BlockedTrash occupies.
wxString TrashFolder()
{
    wxString data;
    wxGetEnv(wxT("XDG_DATA_HOME"), &data);
    return data + wxT("/Trash");
}

// GoogleTest builds a new object for each test, so a view, a filter or a current photo chosen in
// one test does not carry over to the next.
class PageTest : public ::testing::Test
{
protected:
    // Shows the source through the timeline view.
    void ShowTimeline()
    {
        fixture.page->ShowNodeContent(source.list);
        Press(fixture.page, 6106);
        Drain();
        // The pointers are fetched after the switch to the timeline; tests that never call this
        // keep them null and must not use them.
        timeline = fixture.page->GetTimeline();
        grid = fixture.page->GetThumbnailView();
    }

    // Opens the source's first photo in the single view, 800 x 600 and fitted, once it is read.
    SinglePhotoControl* ShowFirstFittedIn800x600()
    {
        // The current photo is set before the page opens, so the single view starts with photo 0
        // instead of choosing one itself.
        source.list->SetCurrentIndex(0);
        fixture.page->ShowNodeContent(source.list);
        SinglePhotoControl* single = fixture.page->GetSingleView();
        Press(fixture.page, 6100);
        // The size is set before the fit command, so that the fit is worked out for this window,
        // and the wait comes last because the photo is read on a worker.
        single->SetClientSize(800, 600);
        Press(fixture.page, kZoomToFitId);
        WaitForPhoto(single);
        return single;
    }

    // Members are destroyed in reverse order, so source goes while the page in fixture still
    // exists.
    PageFixture fixture;
    PhotoSource source;
    TimeLineFilterControl* timeline = nullptr;
    ThumbnailControl* grid = nullptr;
};

}  // namespace

TEST_F(PageTest, TimelineOffersTheYearsAndFiltersByDate)
{
    source.AddMany({{40, 30, "2009-02-10 09:00:00"}, {40, 30, "2007-06-01 12:00:00"},
                    {40, 30, "2009-02-03 08:00:00"}, {40, 30, "2009-07-04 18:00:00"}, {40, 30, ""}});
    ShowTimeline();
    ASSERT_TRUE(timeline->IsShown());
    ASSERT_EQ(timeline, grid->GetFilter());
    const std::vector<TimeLineFilterControl::YearRecord*>& years = timeline->GetYearRecords();
    // Two different years give three records, because place 0 comes before the first year. A
    // button's id is 6399 plus its place, so 2007 at place 1 has 6400 and 2009 at place 2 has
    // 6401.
    ASSERT_EQ(3u, years.size());
    EXPECT_EQ(6399, years[0]->button->GetId());
    EXPECT_EQ(6400, years[1]->button->GetId());
    EXPECT_EQ(wxT("2007"), years[1]->button->GetCaption());
    EXPECT_EQ(wxT("2009"), years[2]->button->GetCaption());
    EXPECT_EQ(5, grid->GetVisibleCount()) << "all dates, the undated photo too";
    // By date the photos run 1 (June 2007), 2 (3 February 2009), 0 (10 February), 3 (July), 4
    // (undated); the list's own order would put 0 first.
    EXPECT_EQ(1, grid->PositionToIndex(0)) << "ordered by date taken";
    EXPECT_EQ(4, grid->PositionToIndex(4)) << "the undated photo last";
    EXPECT_GT(grid->GetPosition().y, timeline->GetPosition().y) << "the grid sits below the timeline";

    Press(years[2]->button, 6401);
    // Month and day buttons are asked for by calendar number, so 2 is February here, while
    // DaysInMonth counts months from 0.
    Press(timeline->GetMonthButton(2), 6451);
    Drain();
    // February 2009 leaves photos 2 and 0, in that order, since the 3rd comes before the 10th.
    EXPECT_EQ(2, grid->GetVisibleCount());
    EXPECT_EQ(2, grid->PositionToIndex(0));
    EXPECT_EQ(0, grid->PositionToIndex(1));
    EXPECT_EQ(wxT(" February 2009"), timeline->Describe());
    EXPECT_NE(wxString::npos, grid->GetStatusText().Find(wxT("2 photos for  February 2009")));
    // February 2009 has 28 days, so the button for the 29th is hidden, whereas a day that exists
    // but has no photo only looks disabled.
    EXPECT_TRUE(timeline->GetDayButton(28)->IsShown());
    EXPECT_FALSE(timeline->GetDayButton(29)->IsShown());
    EXPECT_TRUE(timeline->GetMonthButton(3)->IsDisabledLook()) << "no photos in March 2009";
    EXPECT_FALSE(timeline->GetMonthButton(7)->IsDisabledLook());
    EXPECT_TRUE(timeline->GetDayButton(4)->IsDisabledLook());
    EXPECT_FALSE(timeline->GetDayButton(10)->IsDisabledLook());

    // Ctrl+A reaches the photos outside the filter; a plain click clears only the shown ones.
    PressKey(grid, 'A', true);
    // Cell 0 of the filtered grid holds photo 2. After everything was selected, clicking it has to
    // clear photo 0, which is also shown, but not photo 1, which the filter hides.
    const wxRect cell = grid->GetCellRect(0);
    Click(grid, wxPoint(cell.x + 20, cell.y + 20));
    Release(grid, wxPoint(cell.x + 20, cell.y + 20));
    EXPECT_TRUE(source.list->GetItem(2)->selected);
    EXPECT_FALSE(source.list->GetItem(0)->selected);
    EXPECT_TRUE(source.list->GetItem(1)->selected) << "outside the filter, kept";
    Screenshot(wxT("photo_timeline"));

    Press(fixture.page, 6134);
    EXPECT_FALSE(timeline->IsShown());
    EXPECT_EQ(nullptr, grid->GetFilter()) << "leaving the timeline view removes the filter";
}

// Past the 49th year a button's id (6399 + place) is a month's or a day's: each year button still
// chooses its own year and leaves the month alone.
TEST_F(PageTest, EveryYearButtonChoosesItsYearWhateverItsPlace)
{
    // All strings are made before the first c_str() is taken. If both lists grew in one loop, a
    // reallocation could move the strings and leave earlier pointers dangling.
    std::vector<std::string> dates;
    for (int year = 1950; year < 2010; ++year)
        dates.push_back(std::to_string(year) + "-02-10 09:00:00");
    std::vector<TestPhoto> photos;
    for (const std::string& date : dates)
        photos.push_back({40, 30, date.c_str()});
    source.AddMany(photos);
    ShowTimeline();
    const std::vector<TimeLineFilterControl::YearRecord*>& years = timeline->GetYearRecords();
    // Sixty years from 1950 to 2009, plus the record at place 0.
    ASSERT_EQ(61u, years.size());
    // February is chosen once, before any year, so each description below also proves that
    // pressing a year button did not change the month.
    Press(timeline->GetMonthButton(2), 6451);
    // These places surround the overlap: place 50 has id 6449 and place 52 has 6451, the very id
    // sent for February above.
    for (size_t place : {1u, 49u, 50u, 51u, 52u, 60u}) {
        XMLBitmapButton* button = years[place]->button;
        Press(button, button->GetId());
        Drain();
        // Place 1 is 1950 and place 52 is 2001. Photos were added in year order, so the photo for
        // a place has index place - 1, here 51.
        const int year = 1949 + static_cast<int>(place);
        EXPECT_EQ(wxString::Format(wxT(" February %d"), year), timeline->Describe()) << "place " << place;
        EXPECT_EQ(1, grid->GetVisibleCount()) << "place " << place;
        EXPECT_EQ(static_cast<long>(place) - 1, grid->PositionToIndex(0)) << "place " << place;
        EXPECT_TRUE(button->IsSelected()) << "place " << place;
    }
}

// The single view opened from the timeline steps in the timeline's date order, not in the list's.
TEST_F(PageTest, SingleViewFromTheTimelineStepsInDateOrder)
{
    // By date the order is 1 (2006), 3 (2007), 2 (2008), 0 (2009), which differs from the list's
    // order at each step.
    source.AddMany({{40, 30, "2009-05-01 10:00:00"}, {40, 30, "2006-06-06 10:00:00"},
                    {40, 30, "2008-03-03 10:00:00"}, {40, 30, "2007-01-01 10:00:00"}});
    ShowTimeline();
    source.list->SetCurrentIndex(1);
    Press(fixture.page, 6100);
    Drain();
    SinglePhotoControl* single = fixture.page->GetSingleView();
    ASSERT_TRUE(single->IsShown());
    // Starting at photo 1, the steps run 3, 2, 0, then wrap from the newest photo to the oldest,
    // 1, and go on to 3.
    const std::vector<long> forward = {3, 2, 0, 1, 3};
    for (long expected : forward) {
        PressKey(single, WXK_RIGHT, false, false, true);
        EXPECT_EQ(expected, source.list->GetCurrentIndex()) << "next, expecting photo " << expected;
    }
    PressKey(single, WXK_LEFT, false, false, true);
    EXPECT_EQ(1, source.list->GetCurrentIndex()) << "previous goes back by date";
    EXPECT_TRUE(source.list->GetItem(1)->selected);

    // Opened from the details list, the list's own order holds.
    Press(fixture.page, 6134);
    Press(fixture.page, 6100);
    Drain();
    // Photo 1 is still current, so the next one tells the two orders apart: the list gives 2, the
    // timeline's dates would give 3.
    PressKey(single, WXK_RIGHT, false, false, true);
    EXPECT_EQ(2, source.list->GetCurrentIndex());
}

// Photos of the same moment keep the list's order; a date the loader reads after the timeline was
// built counts at the next choice of dates.
TEST_F(PageTest, TimelineKeepsTheListOrderOfOneMomentAndFollowsChangedDates)
{
    source.AddMany({{40, 30, "2009-02-10 09:00:00"}, {40, 30, "2008-05-01 10:00:00"},
                    {40, 30, "2009-02-10 09:00:00"}, {40, 30, "2008-05-01 10:00:00"}, {40, 30, ""}});
    ShowTimeline();
    ASSERT_EQ(5, grid->GetVisibleCount());
    // Photos 1 and 3 share a moment in 2008, photos 0 and 2 one in 2009. Within each pair the
    // lower index comes first, and undated photo 4 closes the row.
    const long order[] = {1, 3, 0, 2, 4};
    for (long position = 0; position < 5; ++position)
        EXPECT_EQ(order[position], grid->PositionToIndex(position)) << position;

    // The date is changed directly on the item, with no call to the timeline. It lies in 2009, a
    // year already offered, so the number of year records stays at three.
    static_cast<CIPhoto*>(source.list->GetItem(4))->SetDateTaken(wxDateTime(20, wxDateTime::Feb, 2009, 12, 0, 0));
    const std::vector<TimeLineFilterControl::YearRecord*>& years = timeline->GetYearRecords();
    ASSERT_EQ(3u, years.size());
    Press(years[2]->button, 6401);
    Press(timeline->GetMonthButton(2), 6451);
    Drain();
    // The filter now finds the two photos of 10 February and the newly dated one of the 20th,
    // which therefore comes last.
    ASSERT_EQ(3, grid->GetVisibleCount());
    EXPECT_EQ(0, grid->PositionToIndex(0));
    EXPECT_EQ(2, grid->PositionToIndex(1));
    EXPECT_EQ(4, grid->PositionToIndex(2));
}

TEST(TimelineDays, MonthLengthsFollowTheGregorianCalendar)
{
    // Months count from 0, so {2009, 3, 30} is April. 2000 is a leap year because 400 divides it;
    // 1900 is not, because only 100 does.
    const struct {
        int year, month, days;
    } cases[] = {{2008, 1, 29}, {2009, 1, 28}, {2000, 1, 29}, {1900, 1, 28}, {2009, 3, 30}, {2009, 11, 31}};
    for (const auto& c : cases)
        EXPECT_EQ(c.days, DaysInMonth(c.year, c.month)) << c.year << "-" << c.month + 1;
}

TEST_F(PageTest, ViewButtonsAndSourceToolsFollowTheSwitch)
{
    source.Add({40, 30, "2009-02-10 09:00:00"});
    fixture.page->ShowNodeContent(source.list);
    // wxDynamicCast gives null for a missing tool or one of another class, so the lambda answers
    // false in those cases instead of reading a bad pointer.
    const auto selected = [&](int id) {
        ZKBitmapButton* button = wxDynamicCast(fixture.page->FindTool(id), ZKBitmapButton);
        return button && button->IsSelected();
    };
    EXPECT_TRUE(selected(6101));
    Press(fixture.page, 6106);
    EXPECT_TRUE(selected(6106));
    EXPECT_FALSE(selected(6101)) << "the thumbnails button only in the unfiltered grid";
    // The menu item shares the id 6100 with the single view's button but arrives as another event
    // type, so this covers the page's separate menu route.
    wxCommandEvent menu(wxEVT_MENU, 6100);
    fixture.page->GetEventHandler()->ProcessEvent(menu);
    EXPECT_TRUE(selected(6100));
    // Calling back() on an empty list is undefined, hence an assertion that stops the test here.
    ASSERT_FALSE(fixture.words.empty());
    EXPECT_EQ(wxT("ZKGO:MANAGEPHOTOS"), fixture.words.back()) << "view menu items switch to photo mode first";
    EXPECT_EQ(0, source.list->GetCurrentIndex()) << "the single view makes the first photo current";

    // A web source hides the tools that need files; a source shown again returns to the grid.
    EXPECT_FALSE(fixture.page->FindTool(6125)->IsShown()) << "folder import only for the media database";
    EXPECT_TRUE(fixture.page->FindTool(6111)->IsShown());
    // The flag is set on the node of a source already shown; the page is given the same list again
    // before its tools are checked.
    source.node->AddTypeFlags(NODE_INTERNET);
    fixture.page->ShowNodeContent(source.list);
    for (int id : {6111, 6107, 6142, 6114, 6106})
        EXPECT_FALSE(fixture.page->FindTool(id)->IsShown()) << id;
    // The single view was open until now, so this also shows that the page left it for the grid.
    EXPECT_EQ(fixture.page->GetThumbnailView(), fixture.page->GetCurrentView());
}

TEST_F(PageTest, SingleViewFitsZoomsPansAndSteps)
{
    source.AddMany({{1600, 1200, ""}, {320, 200, ""}, {400, 300, ""}});
    SinglePhotoControl* single = ShowFirstFittedIn800x600();
    // The qualified call takes wxWindow's own client size, not one that a derived class may
    // declare under the same name.
    const wxSize client = single->wxWindow::GetClientSize();
    // For a client area of 800 x 600 both ratios are 50, so the photo fits at 50 %. The outer
    // minimum keeps small photos at no more than 100 %, and integer division rounds down, so the
    // result does not exceed the window.
    EXPECT_EQ(std::min(100, std::min(client.x * 100 / 1600, client.y * 100 / 1200)), single->FitPercentage());
    EXPECT_LE(single->GetScaledSize().x, client.x);
    EXPECT_LE(single->GetScaledSize().y, client.y);
    EXPECT_EQ(wxSize(0, 0), single->GetScrollRange()) << "a fitted photo needs no scrolling";
    Screenshot(wxT("photo_single"));

    Press(fixture.page, kActualSizeId);
    Drain();
    EXPECT_FLOAT_EQ(1.0f, single->GetZoom());
    // One scroll unit is 50 pixels: 1600 / 50 = 32 and 1200 / 50 = 24.
    EXPECT_EQ(wxSize(32, 24), single->GetScrollRange());
    // At 100 % the view shows the decoded pixels themselves.
    const wxImage decoded(source.list->GetItem(0)->path);
    // The rectangle covers the whole scaled photo, including what lies outside the window, so it
    // can be compared with a separate decode of the file.
    const wxImage shown = single->RenderPart(wxRect(single->GetScaledSize()));
    ASSERT_EQ(decoded.GetSize(), shown.GetSize());
    EXPECT_EQ(0, memcmp(decoded.GetData(), shown.GetData(), 1600 * 1200 * 3));

    // The press at x = 400 is the point from which both motions below are measured.
    Click(single, wxPoint(400, 300));
    wxMouseEvent drag(wxEVT_MOTION);
    // A mouse event built by hand reports no button held, so the drag has to state it.
    drag.SetLeftDown(true);
    drag.SetPosition(wxPoint(351, 300));
    single->GetEventHandler()->ProcessEvent(drag);
    EXPECT_EQ(wxPoint(0, 0), single->GetViewStart()) << "49 pixels move nothing";
    // The pointer is now 400 - 350 = 50 pixels left of the press. The earlier motion to 351 moved
    // nothing and must not have reset the starting point, or this one would count as a single
    // pixel.
    drag.SetPosition(wxPoint(350, 300));
    single->GetEventHandler()->ProcessEvent(drag);
    EXPECT_EQ(wxPoint(1, 0), single->GetViewStart()) << "50 pixels move one unit";
    Screenshot(wxT("photo_single_100"));

    PressKey(single, WXK_LEFT, false, false, true);
    EXPECT_EQ(2, source.list->GetCurrentIndex()) << "previous on the first shows the last";
    EXPECT_TRUE(source.list->GetItem(2)->selected);
    // Photo 0 was the one shown before the step, so its full image has to be gone once photo 2 is
    // current.
    EXPECT_EQ(nullptr, static_cast<CIPhoto*>(source.list->GetItem(0))->fullImage) << "full images released";
    PressKey(single, WXK_RIGHT, false, false, true);
    EXPECT_EQ(0, source.list->GetCurrentIndex()) << "next on the last shows the first";
    WaitForPhoto(single);
    EXPECT_NE(wxString::npos, single->StatusLine().Find(wxT("1600x1200")));
}

// A pan keeps what stays in the window and scales only what comes into view: every paint along a pan,
// near and far, shows the toolkit's whole-picture nearest scaling cut at the scroll position.
TEST_F(PageTest, SingleViewPansToTheCutOfTheWholeScaledPicture)
{
    source.AddMany({{1600, 1200, ""}});
    SinglePhotoControl* single = ShowFirstFittedIn800x600();
    const wxImage decoded(source.list->GetItem(0)->path);
    ASSERT_TRUE(decoded.IsOk());
    const wxSize client = single->wxWindow::GetClientSize();
    // Positions are in units of 50 pixels. With an 800 x 600 window at 100 %, {16, 12} is the far
    // corner (800 + 800 = 1600), and the jump from there to {0, 0} keeps no pixel, while single
    // steps such as {10, 8} to {9, 8} keep nearly all.
    const std::vector<wxPoint> steps = {{0, 0}, {1, 0}, {1, 1}, {3, 2}, {2, 3}, {0, 0}, {10, 8}, {9, 8}, {9, 7}, {16, 12}, {0, 0}};
    for (int percentage : {100, 200}) {
        single->SetSliderValue(percentage);
        single->OnContentNodeChanged();
        Drain();
        const wxSize scaled = single->GetScaledSize();
        // If the scaled photo were no wider than the window, there would be nothing to pan and the
        // comparisons would prove little.
        ASSERT_GT(scaled.x, client.x) << percentage;
        const wxImage whole = decoded.Scale(scaled.x, scaled.y, wxIMAGE_QUALITY_NEAREST);
        wxBitmap canvas(client.x, client.y, 24);
        for (const wxPoint& step : steps) {
            single->Scroll(step.x, step.y);
            {
                // The block ends the device context before the canvas is read, because a bitmap
                // should not be used elsewhere while it is selected into a wxMemoryDC.
                wxMemoryDC dc(canvas);
                single->DrawPicture(dc);
            }
            const wxPoint start = single->GetViewStart() * 50;
            // Scroll limits positions to the valid range. Asserting the start makes sure that each
            // step was really taken and that the cut below is made at the right place.
            ASSERT_EQ(step * 50, start) << percentage << "% to " << step.x << "," << step.y;
            // GetSubImage needs a rectangle that lies wholly inside the picture, so this is
            // checked before the reference is cut.
            ASSERT_TRUE(wxRect(scaled).Contains(wxRect(start, client)));
            const wxImage painted = canvas.ConvertToImage();
            const wxImage expected = whole.GetSubImage(wxRect(start, client));
            EXPECT_EQ(0, memcmp(expected.GetData(), painted.GetData(), static_cast<size_t>(client.x) * client.y * 3))
                << percentage << "% at " << step.x << "," << step.y;
        }
    }
}

// The single view reads a photo on a worker: the window shows the thumbnail meanwhile, steps on at once,
// shows the photo last asked for and never one passed over, and a turn asked for while it was read is
// made once it is there.
TEST_F(PageTest, SingleViewReadsPhotosOffTheGuiThreadAndShowsTheNewest)
{
    // The four sizes all differ, so the size in the status line tells which photo is shown.
    source.AddMany({{4000, 3000, ""}, {1200, 900, ""}, {1600, 1200, ""}, {900, 1200, ""}});
    source.list->SetCurrentIndex(0);
    fixture.page->ShowNodeContent(source.list);
    source.list->StartLoadThread(320, 320, fixture.page);
    // With all thumbnails loaded first, the single view has one to draw for each photo while the
    // worker is still reading.
    ASSERT_TRUE(PumpUntil([&] { return source.list->CountThumbnails() == 4; }, "the thumbnails"));
    SinglePhotoControl* single = fixture.page->GetSingleView();
    // The counter is read before the view opens and compared at the end, so earlier decodes do not
    // matter.
    const long decodes = FullDecodesOnGuiThread();
    Press(fixture.page, 6100);
    // Nothing is pumped or waited for after the press, so a view that read the photo before
    // returning would fail here.
    EXPECT_TRUE(single->IsLoadingPicture()) << "the view is up before the photo is read";
    Screenshot(wxT("photo_single_reading"));
    WaitForPhoto(single);
    Screenshot(wxT("photo_single_read"));
    ASSERT_TRUE(single->HasPicture());
    EXPECT_NE(wxString::npos, single->StatusLine().Find(wxT("4000x3000")));

    // Next three times without a pause: the last photo shows, the others are never installed.
    for (int step = 0; step < 3; ++step)
        PressKey(single, WXK_RIGHT, false, false, true);
    EXPECT_EQ(3, source.list->GetCurrentIndex());
    WaitForPhoto(single);
    ASSERT_TRUE(single->HasPicture());
    EXPECT_NE(wxString::npos, single->StatusLine().Find(wxT("900x1200")));
    // Photo 0 was shown and then left, and photos 1 and 2 were passed over; none of them may hold
    // a full image now.
    for (long index : {0L, 1L, 2L})
        EXPECT_EQ(nullptr, static_cast<CIPhoto*>(source.list->GetItem(index))->fullImage) << index;

    CIPhoto* turned = static_cast<CIPhoto*>(source.list->GetItem(1));
    // Two steps back from photo 3 make photo 1 current, and the turn is asked for without waiting
    // for it to be read.
    PressKey(single, WXK_LEFT, false, false, true);
    PressKey(single, WXK_LEFT, false, false, true);
    Press(fixture.page, kRotateRightId);
    WaitForPhoto(single);
    // Turned, the 1200 x 900 photo has the same size as photo 3, so the status line alone could
    // not prove the turn; the size of the file on disk does.
    EXPECT_EQ(wxSize(900, 1200), wxImage(turned->path).GetSize()) << "the turn waits for the photo";
    EXPECT_NE(wxString::npos, single->StatusLine().Find(wxT("900x1200")));
    EXPECT_EQ(decodes, FullDecodesOnGuiThread()) << "no photo was decoded on the GUI thread";
}

TEST_F(PageTest, SingleViewTurnsThePhotoOnDiskAndKeepsAReadOnlyOne)
{
    CIPhoto* photo = source.Add({120, 80, ""});
    source.list->SetCurrentIndex(0);
    fixture.page->ShowNodeContent(source.list);
    Press(fixture.page, 6100);
    Press(fixture.page, kRotateLeftId);
    WaitForPhoto(fixture.page->GetSingleView());
    EXPECT_EQ(wxSize(80, 120), wxImage(photo->path).GetSize());
    // The item's stored width has to follow the file, 120 x 80 turned to 80 x 120, or lists would
    // show the old dimensions.
    EXPECT_EQ(80, photo->width);

    const std::string before = ReadAll(photo->path);
    // With write permission taken away, the following turn can be computed but not saved.
    ASSERT_EQ(0, chmod(photo->path.fn_str(), 0444));
    struct Messages : wxLog {
        wxString texts;
        void DoLogTextAtLevel(wxLogLevel, const wxString& text) override { texts += text + wxT("\n"); }
    } messages;
    // The log target lives on the stack, so the previous one has to be put back before messages is
    // destroyed.
    wxLog* previous = wxLog::SetActiveTarget(&messages);
    Press(fixture.page, kRotateRightId);
    WaitForPhoto(fixture.page->GetSingleView());
    // wxWidgets holds back messages logged on other threads until the main thread flushes them, so
    // this has to happen while messages is still the active target.
    wxLog::FlushActive();  // what the worker said, too
    wxLog::SetActiveTarget(previous);
    EXPECT_NE(wxString::npos, messages.texts.Find(photo->path)) << "the failed save names the file: " << messages.texts;
    EXPECT_EQ(before, ReadAll(photo->path)) << "a photo that cannot be written stays byte for byte";
    // The full image has to be present before its size is read; a null here stops the test instead
    // of crashing it.
    ASSERT_TRUE(photo->fullImage);
    EXPECT_EQ(wxSize(80, 120), photo->fullImage->GetImage()->GetSize())
        << "the view shows the photo as it is on disk, not a turn that was not saved";
}

TEST_F(PageTest, SingleViewWithoutPhotosShowsNothing)
{
    fixture.page->ShowNodeContent(source.list);
    Press(fixture.page, 6100);
    SinglePhotoControl* single = fixture.page->GetSingleView();
    Press(fixture.page, kNextPhotoId);
    PressKey(single, WXK_RIGHT, false, false, true);
    // With an empty list neither the button nor the key may make up a photo: the index stays at
    // -1, meaning none is current.
    EXPECT_EQ(-1, source.list->GetCurrentIndex());
    EXPECT_TRUE(single->StatusLine().empty());

    // A file that is no JPEG, and one deleted behind the program's back.
    const wxString broken = source.folder + wxT("/broken.jpg");
    // A file of 4000 letters lacks the marker bytes that open each JPEG, so decoding fails even
    // though the file can be read.
    WriteBytes(broken, 4000, 'x');
    source.list->AddUnique(new CIPhoto(broken), true);
    source.list->GetItem(0)->ownerNode = source.node;
    CIPhoto* gone = source.Add({30, 20, ""});
    // The entry stays in the list with its path, so the view is asked for a photo whose file no
    // longer exists.
    wxRemoveFile(gone->path);
    for (long index : {0L, 1L}) {
        source.list->SetCurrentIndex(index);
        fixture.page->Reload();
        WaitForPhoto(single);
        EXPECT_FALSE(single->HasPicture()) << index;
        EXPECT_TRUE(single->StatusLine().empty()) << index;
    }
}

TEST_F(PageTest, DetailsListShowsSortsAndActivates)
{
    CIPhoto* small = source.Add({40, 30, "2009-02-10 09:00:00"});
    CIPhoto* large = source.Add({80, 60, "2008-02-10 09:00:00"});
    // This item's width and height are left unset, unlike those of the other two, which are filled
    // in by hand below. It therefore stands for a photo not read yet.
    CIPhoto* unread = source.Add({20, 10, "2010-02-10 09:00:00"});
    small->width = 40;
    small->height = 30;
    large->width = 80;
    large->height = 60;
    // Without an owner node the source column has no name to show and has to fall back to its
    // fixed text.
    unread->ownerNode = nullptr;
    fixture.page->ShowNodeContent(source.list);
    Press(fixture.page, 6134);
    Drain();
    PhotoDetailsControl* details = fixture.page->GetDetailsView();
    ASSERT_EQ(details, fixture.page->GetCurrentView());
    ASSERT_EQ(3, details->GetNumberRows());
    ASSERT_EQ(7, details->GetNumberCols());
    EXPECT_EQ(wxFileName(small->path).GetFullName(), details->GetCellValue(0, 1));
    EXPECT_EQ(wxT("40 x 30"), details->GetCellValue(0, 2));
    EXPECT_EQ(wxT(""), details->GetCellValue(2, 2)) << "width and height not read yet";
    EXPECT_EQ(wxT("NOT AVAILABLE"), details->GetCellValue(2, 3));
    EXPECT_EQ(wxT("jpg"), details->GetCellValue(0, 4));
    EXPECT_EQ(small->path, details->GetCellValue(0, 6));
    EXPECT_EQ(wxT("Dimensions"), details->GetColLabelValue(2));

    // By dimensions the order becomes unread, 40 x 30, 80 x 60; the false asks for the smallest
    // first.
    details->SortByColumn(2, false);
    EXPECT_EQ(unread->path, details->GetCellValue(0, 6)) << "0 sorts first";
    EXPECT_EQ(large->path, details->GetCellValue(2, 6));
    // By date the order becomes large (2008), small (2009), unread (2010), so both ends of the
    // list change from the previous sort.
    details->SortByColumn(5, false);
    EXPECT_EQ(large->path, details->GetCellValue(0, 6)) << "by the date taken";
    EXPECT_EQ(unread->path, details->GetCellValue(2, 6));
    EXPECT_NE(wxString::npos, details->GetStatusText().Find(wxT("My Computer, 3 photos")));
    Screenshot(wxT("photo_details"));

    // Delete asks the page's question and removes nothing by itself.
    {
        // The block limits the hook to this one question, so the activation below runs without
        // prepared answers.
        Answering no(wxID_NO);
        source.list->SetCurrentIndex(1);
        PressKey(details, WXK_DELETE);
        ASSERT_EQ(1u, no.texts.size());
        EXPECT_EQ(3u, source.list->GetCount());
    }
    details->OnItemActivated(1);
    EXPECT_EQ(fixture.page->GetSingleView(), fixture.page->GetCurrentView());
}

TEST_F(PageTest, DeleteAsksCountsAndKeepsWhatCouldNotGo)
{
    source.AddMany({{40, 30, ""}, {40, 30, ""}, {40, 30, ""}});
    fixture.page->ShowNodeContent(source.list);
    {
        Answering no(wxID_NO);
        fixture.page->DeleteSelectedPhotos();
        EXPECT_TRUE(no.texts.empty()) << "nothing selected and nothing current";
    }
    // The paths are copied now, because the items they come from may be gone from the list after a
    // delete.
    const wxString current = source.list->GetItem(0)->path;
    const wxString kept = source.list->GetItem(2)->path;
    source.list->SetCurrentIndex(0);
    {
        Answering yes(wxID_YES);
        fixture.page->DeleteSelectedPhotos();
        ASSERT_EQ(1u, yes.texts.size());
        // The question counts only items marked as selected. The photo deleted here is merely the
        // current one, so the number reads 0 although one photo goes.
        EXPECT_EQ(wxT("Are you sure you want to send 0 selected photo(s) to the Recycle Bin?"), yes.texts[0]);
    }
    EXPECT_FALSE(wxFileName::FileExists(current));
    EXPECT_EQ(2u, source.list->GetCount());

    // A photo the source cannot delete stays listed, and the user is told: the trash cannot be made,
    // and something the source cannot unlink stands where the photo was.
    source.list->GetItem(1)->selected = true;
    // The photo's file is replaced by a folder of the same name with something in it. Unlinking
    // fails on a folder, and a plain folder removal fails while it is not empty, so no way of
    // deleting it succeeds.
    ASSERT_TRUE(wxRemoveFile(kept));
    ASSERT_TRUE(wxFileName::Mkdir(kept));
    ASSERT_TRUE(wxFileName::Mkdir(kept + wxT("/inside")));
    {
        // The trash is blocked before the delete starts and restored when the block ends, after
        // the answering hook has gone.
        BlockedTrash blocked;
        Answering yes(wxID_YES);
        fixture.page->DeleteSelectedPhotos();
        ASSERT_EQ(3u, yes.texts.size()) << "delete, delete for good, could not";
        EXPECT_NE(wxString::npos, yes.texts[2].Find(kept));
    }
    EXPECT_EQ(2u, source.list->GetCount());
    EXPECT_TRUE(wxFileName::DirExists(kept));

    // A web source refuses.
    VynNode web;
    web.SetName(wxT("Flickr"));
    // The list now points at a node on this function's stack, so it has to be given back its own
    // node before the function ends.
    source.list->SetOwnerNode(&web);
    {
        Answering ok(wxID_OK);
        fixture.page->DeleteSelectedPhotos();
        // The refusal is the only box: the user is not asked to confirm a delete that cannot
        // happen.
        ASSERT_EQ(1u, ok.texts.size());
        EXPECT_EQ(wxT("You can not delete photo(s) from Flickr."), ok.texts[0]);
    }
    source.list->SetOwnerNode(source.node);
}

// On a drive "Send to the Recycle Bin" uses the trash that serves the drive (here the test's own, the
// drive being a folder on the same file system); where there is none, the user is asked again in
// plain words, and only a yes deletes the file for good.
TEST_F(PageTest, DeleteOnADriveTrashesOrAsksBeforeDeletingForGood)
{
    source.AddMany({{40, 30, ""}, {40, 30, ""}});
    struct stat drive, data;
    ASSERT_EQ(0, stat(source.folder.fn_str(), &drive));
    // The trash folder itself may not exist yet, so the folder above it is examined. Equal device
    // numbers mean that both places are on one file system.
    ASSERT_EQ(0, stat(wxFileName(TrashFolder()).GetPath().fn_str(), &data));
    ASSERT_EQ(drive.st_dev, data.st_dev) << "the drive's trash is the test's own";
    fixture.page->ShowNodeContent(source.list);

    const wxString trashed = source.list->GetItem(0)->path;
    source.list->SetCurrentIndex(0);
    {
        Answering yes(wxID_YES);
        fixture.page->DeleteSelectedPhotos();
        EXPECT_EQ(1u, yes.texts.size());
    }
    EXPECT_FALSE(wxFileName::FileExists(trashed));
    // The trash standard keeps the deleted files themselves in its subfolder files, here under the
    // original name.
    EXPECT_TRUE(wxFileName::FileExists(TrashFolder() + wxT("/files/") + wxFileName(trashed).GetFullName()))
        << "recoverable from the trash";
    ASSERT_EQ(1u, source.list->GetCount());

    // The first photo has left the list, so index 0 is now the second one.
    const wxString path = source.list->GetItem(0)->path;
    const wxString question =
        wxT("\"") + wxFileName(path).GetFullName() + wxT("\" cannot be moved to the trash on this drive. Delete it permanently?");
    // This lives until the end of the test and so covers both the declined and the accepted
    // attempt.
    BlockedTrash blocked;
    source.list->SetCurrentIndex(0);
    {
        // Yes goes to the usual question and no to the one about permanent deletion.
        Answering yesThenNo({wxID_YES, wxID_NO});
        fixture.page->DeleteSelectedPhotos();
        ASSERT_EQ(2u, yesThenNo.texts.size());
        EXPECT_EQ(question, yesThenNo.texts[1]);
    }
    EXPECT_TRUE(wxFileName::FileExists(path)) << "declined: kept";
    ASSERT_EQ(1u, source.list->GetCount());
    // The current photo is set again, so the second attempt does not depend on what the declined
    // one left as current.
    source.list->SetCurrentIndex(0);
    {
        // The single yes answers both boxes, since the last answer repeats.
        Answering yes(wxID_YES);
        fixture.page->DeleteSelectedPhotos();
        ASSERT_EQ(2u, yes.texts.size());
        EXPECT_EQ(question, yes.texts[1]);
    }
    EXPECT_FALSE(wxFileName::FileExists(path));
    EXPECT_EQ(0u, source.list->GetCount());
}

// A photo deleted in a search result leaves the list searched too: clearing the search does not bring
// it back.
TEST_F(PageTest, DeleteInASearchResultLeavesTheSearchedList)
{
    source.AddMany({{40, 30, ""}, {40, 30, ""}, {40, 30, ""}});
    fixture.page->ShowNodeContent(source.list);
    const wxString path = source.list->GetItem(1)->path;
    // SetValue sends the text event that a user's typing would, so the search runs at once; the
    // title has to match only this photo for the count of one below.
    fixture.page->GetSearchField()->SetValue(source.list->GetItem(1)->title);
    ContentItemList* result = fixture.page->GetShownList();
    ASSERT_EQ(fixture.page->GetSearchResult(), result);
    ASSERT_EQ(1u, result->GetCount());
    // The result is a list of its own with its own current index, so the photo to delete is chosen
    // there and not in source.list.
    result->SetCurrentIndex(0);
    {
        Answering yes(wxID_YES);
        fixture.page->DeleteSelectedPhotos();
        EXPECT_EQ(1u, yes.texts.size());
    }
    EXPECT_EQ(0u, result->GetCount());
    EXPECT_FALSE(wxFileName::FileExists(path));
    fixture.page->GetSearchField()->SetValue(wxString());
    // Clearing the field has to bring back the very same list object, not a copy, for the checks
    // below to say something about the searched list.
    ASSERT_EQ(source.list, fixture.page->GetShownList());
    EXPECT_EQ(2u, source.list->GetCount());
    EXPECT_EQ(nullptr, source.list->FindByPath(path));
}

TEST_F(PageTest, CopyPutsTheCurrentPhotoOnTheClipboard)
{
    source.Add({64, 40, ""});
    fixture.page->ShowNodeContent(source.list);
    // No photo is current yet, so this first call covers copying with nothing to copy; it has to
    // return without trouble.
    fixture.page->CopyCurrentPhoto();
    source.list->SetCurrentIndex(0);
    fixture.page->CopyCurrentPhoto();
    // The clipboard can be queried and read only while it is open, and closing it afterwards lets
    // other users open it again.
    ASSERT_TRUE(wxTheClipboard->Open());
    EXPECT_TRUE(wxTheClipboard->IsSupported(wxDF_BITMAP));
    wxBitmapDataObject data;
    EXPECT_TRUE(wxTheClipboard->GetData(data));
    wxTheClipboard->Close();
    // The copied picture has the photo's full size of 64 x 40.
    EXPECT_EQ(wxSize(64, 40), data.GetBitmap().GetSize());
}
