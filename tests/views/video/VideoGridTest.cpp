/*
 * Checks the thumbnail grid of the video page: keys and clicks, the status line, the scroll bar
 * and the drawing of its cells, and with them text shortening and the events caught on the video
 * picture. The grid fixture shows a list of twelve made-up videos, sends events straight into the
 * grid's handler and reads the result back from the list, which holds the current index and the
 * selection flags. Because these events are processed at once, most checks follow without pumping;
 * what the page does later is waited for. The last two tests need no such list and set up what
 * they use themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/mediactrl.h>

#include "VideoTestSupport.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynNode.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/MessageBoxRecorder.h"
#include "ui/EllipsizeText.h"
#include "views/MySubclassingwxWindow.h"
#include "views/SingleVideoControl.h"
#include "views/ThumbnailVideoControl.h"
#include "views/ThumbnailVideoPlayer.h"
#include "views/VideoEnvelope.h"
#include "views/VideoPlayer.h"

namespace {

// A disk source. Its name, Camera, is what the status line shows for the list.
class LocalSource : public VynNode
{
public:
    LocalSource()
    {
        AddTypeFlags(NODE_DISK);
        SetName(wxT("Camera"));
    }
};

// Holds the page, its grid and the list they show. The list belongs to the fixture and not to the
// page, so the page must let go of it before it is destroyed.
class VideoGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("grid"), wxPoint(0, 0), wxSize(900, 640));
        page = new VideoEnvelope(frame, 6199);
        frame->Show();
        frame->SendSizeEvent();
        list = std::make_unique<ContentItemList>(&source);
        // Names run from clip00 to clip11 and durations from 60 to 71 seconds, so an index can be
        // told from either one.
        for (int i = 0; i < 12; ++i) {
            CIVideo* video = new CIVideo(wxString::Format(wxT("/media/cam/clip%02d.avi"), i));
            video->duration = 60 + i;
            video->ownerNode = &source;
            list->AddUnique(video, true);
        }
        page->Activate();
        DrainGuiEvents();
        page->ShowNodeContent(list.get());
        DrainGuiEvents();
        grid = page->GetThumbnailView();
    }
    void TearDown() override
    {
        // The list is taken off the page while it still exists. The frame is deleted at idle time,
        // hence the pumping until no window is left.
        page->ShowNodeContent(nullptr);
        frame->Destroy();
        PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, "every window to close");
    }
    // ProcessEvent runs the handlers before it returns, so a test can check the list right after
    // the call.
    void Key(int code, int modifiers = 0)
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.SetControlDown(modifiers & wxMOD_CONTROL);
        key.SetShiftDown(modifiers & wxMOD_SHIFT);
        grid->GetEventHandler()->ProcessEvent(key);
    }
    // Aims at the middle of the cell's width, 20 pixels below its top. The cell comes from the
    // grid's own geometry, so the helper follows the layout at any window width.
    void Mouse(wxEventType type, long index, int modifiers = 0)
    {
        const wxRect cell = grid->GetGeometry().CellRect(index, grid->wxWindow::GetClientSize().x);
        wxMouseEvent click(type);
        click.m_x = cell.x + cell.width / 2;
        click.m_y = cell.y + 20;
        click.SetControlDown(modifiers & wxMOD_CONTROL);
        click.SetShiftDown(modifiers & wxMOD_SHIFT);
        click.SetEventObject(grid);
        grid->GetEventHandler()->ProcessEvent(click);
    }
    // Walks the list in order, so the indices come out ascending and can be compared with a plain
    // vector.
    std::vector<long> Selected() const
    {
        std::vector<long> selected;
        for (long i = 0; i < static_cast<long>(list->GetCount()); ++i)
            if (list->GetItem(i)->selected)
                selected.push_back(i);
        return selected;
    }

    // Declared before the list that is built on it, so it is destroyed after that list.
    LocalSource source;
    wxFrame* frame = nullptr;
    VideoEnvelope* page = nullptr;
    ThumbnailVideoControl* grid = nullptr;
    std::unique_ptr<ContentItemList> list;
};

}  // namespace

TEST_F(VideoGridTest, ArrowsClicksAndModifiersMoveTheCurrentItemAndTheSelection)
{
    ASSERT_EQ(grid, page->GetCurrentView());
    Key(WXK_RIGHT);
    EXPECT_EQ(0, list->GetCurrentIndex()) << "from no current item the first";
    Key(WXK_RIGHT);
    Key(WXK_RIGHT);
    EXPECT_EQ(2, list->GetCurrentIndex());
    EXPECT_EQ(std::vector<long>({2}), Selected()) << "plain moves select the new item alone";
    Key(WXK_RIGHT, wxMOD_SHIFT);
    EXPECT_EQ(std::vector<long>({2, 3}), Selected()) << "Shift+Right from 2 to 3 selects both";
    // The number of columns depends on the window's width, so moves up and down are checked
    // against it and not against fixed numbers.
    const int columns = grid->GetGeometry().Columns(grid->wxWindow::GetClientSize().x);
    Key(WXK_DOWN);
    EXPECT_EQ(3 + columns, list->GetCurrentIndex());
    // Down went from 3 to 3 + columns, and Ctrl+Left goes one back. The first Up then reaches 2 in
    // the top row and the second has nowhere to go.
    Key(WXK_LEFT, wxMOD_CONTROL);
    EXPECT_EQ(2 + columns, list->GetCurrentIndex());
    Key(WXK_UP);
    Key(WXK_UP);
    EXPECT_EQ(2, list->GetCurrentIndex()) << "a move above the top is ignored";

    // Pressing the button already makes the item current, but the selection is checked only after
    // the release, which is when the other items lose theirs.
    Mouse(wxEVT_LEFT_DOWN, 5);
    EXPECT_EQ(5, list->GetCurrentIndex());
    Mouse(wxEVT_LEFT_UP, 5);
    EXPECT_EQ(std::vector<long>({5}), Selected()) << "a plain click leaves the clicked item alone on release";
    Mouse(wxEVT_LEFT_DOWN, 7, wxMOD_CONTROL);
    EXPECT_EQ(std::vector<long>({5, 7}), Selected());
    Mouse(wxEVT_LEFT_DOWN, 7, wxMOD_CONTROL);
    EXPECT_EQ(std::vector<long>({5}), Selected()) << "Ctrl+click toggles that item only";
    // Selecting everything must not move the current item: it stays 7 from the last click, which
    // the checks of the small player rely on.
    Key('A', wxMOD_CONTROL);
    EXPECT_EQ(12u, Selected().size());

    ThumbnailVideoPlayer* player = grid->GetPlayer();
    ASSERT_TRUE(player->IsShown());
    EXPECT_EQ(list->GetItem(7), page->GetPlayback().currentVideo) << "the small player follows the current item";
    const wxRect cell = grid->GetGeometry().CellRect(7, grid->wxWindow::GetClientSize().x);
    EXPECT_EQ(grid->GetGeometry().PlayerRect(cell, false, 0), player->GetRect());
}

TEST_F(VideoGridTest, StatusNamesTheAlbumSourceCountAndCurrentItem)
{
    list->albumList = true;
    list->name = wxT("Holiday");
    list->SetCurrentIndex(4);
    EXPECT_EQ(wxT("Holiday - Camera, 12 videos Current: /media/cam/clip04.avi"), grid->StatusLine());
    list->albumList = false;
    // The name Holiday is still set here, so it is the albumList flag that removes it from the
    // line. Without a current item the part with the path goes too.
    list->SetCurrentIndex(-1);
    EXPECT_EQ(wxT("Camera, 12 videos"), grid->StatusLine());
}

TEST_F(VideoGridTest, DoubleClickOpensTheSingleViewAndDeleteKeyAsksThePage)
{
    Mouse(wxEVT_LEFT_DCLICK, 3);
    EXPECT_TRUE(PumpUntil([&] { return page->GetCurrentView() == page->GetSingleView(); }, "the single view"));
    EXPECT_EQ(3, list->GetCurrentIndex());
    EXPECT_EQ(wxT("clip03.avi"), page->GetSingleView()->GetPlayer()->GetTitle());

    // Back to the thumbnails, view 6230, so that the Delete key reaches a grid that is on screen.
    page->ShowView(6230);
    DrainGuiEvents();
    // Created before the key is sent, so that the question is answered with No instead of waiting
    // for a user.
    MessageBoxRecorder boxes(wxID_NONE, wxID_NO);
    Key(WXK_DELETE);
    DrainGuiEvents();
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(wxT("Confirm Delete"), boxes.boxes[0].title);
    EXPECT_EQ(12u, list->GetCount()) << "No keeps every video";
}

TEST_F(VideoGridTest, EmptyListShowsNeitherScrollBarNorPlayer)
{
    ContentItemList empty(&source);
    page->ShowNodeContent(&empty);
    DrainGuiEvents();
    // A scroll bar that exists is accepted as long as its range is 0, since there is then nothing
    // to scroll.
    EXPECT_FALSE(grid->HasScrollbar(wxVERTICAL) && grid->GetScrollRange(wxVERTICAL) > 0);
    EXPECT_FALSE(grid->GetPlayer()->IsShown());
    // Also needed for the empty list itself, a local that must be off the page before the test
    // ends.
    page->ShowNodeContent(list.get());
    DrainGuiEvents();
    EXPECT_GT(grid->GetScrollRange(wxVERTICAL), 0) << "12 cells need more than the view";
}

TEST_F(VideoGridTest, RepaintFromKeptCellsMatchesAndFollowsEveryChangeOfACell)
{
    list->thumbnailsEnabled = false;
    wxImage picture(320, 240);
    unsigned char* data = picture.GetData();
    // The values run 0, 7, 14 up to 245 and then go on at 1. Rows differ and so does the mirrored
    // picture, and no byte exceeds 250, so the pattern holds no pure red that could be taken for
    // bare canvas.
    for (int i = 0; i < 320 * 240 * 3; ++i)
        data[i] = static_cast<unsigned char>(i * 7 % 251);
    for (long i = 0; i < 6; ++i)
        list->GetItem(i)->SetThumbnail(new wxImage(picture));
    const wxSize client = grid->wxWindow::GetClientSize();
    // Draws the cells onto a canvas that was first filled with pure red. The inner block ends the
    // memory DC, which releases the bitmap before it is converted.
    const auto paint = [&] {
        wxBitmap canvas(client.x, client.y, 24);
        {
            wxMemoryDC dc(canvas);
            dc.SetBackground(*wxRED_BRUSH);
            dc.Clear();
            grid->DrawCells(dc);
        }
        return canvas.ConvertToImage();
    };
    // Whatever the cells leave is filled: nothing of what the canvas held shows through.
    const auto untouched = [](const wxImage& image) {
        long count = 0;
        const unsigned char* data = image.GetData();
        for (long i = 0; i < static_cast<long>(image.GetWidth()) * image.GetHeight(); ++i, data += 3)
            count += data[0] == 255 && data[1] == 0 && data[2] == 0;
        return count;
    };
    // The sizes are compared first, because memcmp reads as many bytes from the second image as
    // the first one holds.
    const auto same = [](const wxImage& a, const wxImage& b) {
        return a.GetSize() == b.GetSize() &&
               memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetWidth() * a.GetHeight() * 3)) == 0;
    };
    // A cell can reach past the canvas, and GetSubImage needs a rectangle inside the image, so the
    // cell is clipped first.
    const auto region = [](const wxImage& image, const wxRect& rect) {
        return image.GetSubImage(wxRect(rect).Intersect(wxRect(image.GetSize())));
    };
    const VideoGridGeometry& geometry = grid->GetGeometry();
    const wxRect cell1 = geometry.CellRect(1, client.x);
    const wxRect cell2 = geometry.CellRect(2, client.x);
    const wxRect cell3 = geometry.CellRect(3, client.x);
    // The reference for what follows, painted with nothing selected and no current item.
    const wxImage first = paint();
    EXPECT_EQ(0, untouched(first)) << "around the cells, after the last one and below the rows";
    EXPECT_TRUE(same(first, paint())) << "a repaint from the kept cells draws the same pixels";

    // Each change shows in its cell alone, and the cell is as before once the change is undone.
    struct Change
    {
        const char* what;
        wxRect cell;
        std::function<void()> make;
        std::function<void()> undo;
    };
    // The cast is valid because the fixture fills the list with CIVideo items only.
    CIVideo* third = static_cast<CIVideo*>(list->GetItem(2));
    // Each entry changes one thing a cell shows. The duration of item 2 goes from 62 to 3662
    // seconds, and undoing a thumbnail sets a new image object with the old pixels, which must
    // look the same again.
    const Change changes[] = {
        {"selected", cell1, [&] { list->GetItem(1)->selected = true; }, [&] { list->GetItem(1)->selected = false; }},
        {"current", cell3, [&] { list->SetCurrentIndex(3); }, [&] { list->SetCurrentIndex(-1); }},
        {"duration", cell2, [&] { third->duration += 3600; }, [&] { third->duration -= 3600; }},
        {"thumbnail gone", cell1, [&] { list->GetItem(1)->SetThumbnail(nullptr); },
         [&] { list->GetItem(1)->SetThumbnail(new wxImage(picture)); }},
        {"thumbnail replaced", cell2, [&] { list->GetItem(2)->SetThumbnail(new wxImage(picture.Mirror())); },
         [&] { list->GetItem(2)->SetThumbnail(new wxImage(picture)); }},
    };
    for (const Change& change : changes) {
        change.make();
        const wxImage changed = paint();
        EXPECT_FALSE(same(region(first, change.cell), region(changed, change.cell))) << change.what;
        // The other two cells must not change with it, so a change that spills over into a
        // neighbour is caught.
        for (const wxRect& other : {cell1, cell2, cell3}) {
            if (other != change.cell) {
                EXPECT_TRUE(same(region(first, other), region(changed, other))) << change.what;
            }
        }
        change.undo();
        // Compares the whole canvas and not just the cells, which also makes sure that the next
        // change starts from the reference.
        EXPECT_TRUE(same(first, paint())) << change.what << " undone";
    }
    ContentItemList empty(&source);
    grid->SetContentNode(&empty);
    EXPECT_EQ(0, untouched(paint())) << "an empty list";
    // The empty list is a local, so the grid gets the fixture's list back before it ends.
    grid->SetContentNode(list.get());
}

TEST(EllipsizeTextDrawing, ShortensToTheBoxAndKeepsDotsAloneInATinyOne)
{
    wxBitmap canvas(200, 40, 24);
    wxMemoryDC dc(canvas);
    dc.SetFont(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    const wxString text = wxT("holiday_at_the_sea.avi");
    // The exact width of the text is the limit case: a text that just fits must come back
    // unchanged.
    const int whole = dc.GetTextExtent(text).x;
    EXPECT_EQ(text, EllipsizeText(dc, 0, 0, whole, 20, text, false, false));
    const wxString shortened = EllipsizeText(dc, 0, 0, whole / 2, 20, text, true, true);
    EXPECT_TRUE(shortened.EndsWith(wxT("..."))) << shortened;
    EXPECT_LE(dc.GetTextExtent(shortened).x, whole / 2);
    // Without its three dots the result must be the start of the text, so the cut is made at the
    // end.
    EXPECT_TRUE(text.StartsWith(shortened.Left(shortened.length() - 3)));
    // Three pixels leave no room for a letter, and the dots are returned alone. An empty text
    // stays empty and gets no dots.
    EXPECT_EQ(wxT("..."), EllipsizeText(dc, 0, 0, 3, 20, text, false, false));
    EXPECT_EQ(wxString(), EllipsizeText(dc, 0, 0, 100, 20, wxString(), false, false));
}

// Needs a real clip that loads, so it builds its own window and list and has to clear them away
// itself.
TEST(VideoPictureHook, RightClickOpensThePagesMenuAtTheMouseAndKeysReachThePlayer)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("hook"), wxPoint(0, 0), wxSize(900, 640));
    VideoEnvelope* page = new VideoEnvelope(frame, 6199);
    frame->Show();
    frame->SendSizeEvent();
    const wxString clip = MakeClip(wxT("hooked.avi"), "320x240", 2, "-c:v mjpeg -c:a pcm_s16le");
    ContentItemList list;
    CIVideo* video = new CIVideo(clip);
    video->duration = 2;
    list.AddUnique(video, true);
    page->Activate();
    DrainGuiEvents();
    page->ShowNodeContent(&list);
    page->ShowView(6231);
    // Waits for the hook as well as for the clip, because the hook pointer is used right below.
    ASSERT_TRUE(PumpUntil(
        [&] { return page->GetPlayback().loadState == VIDEO_LOADED && page->GetPlayback().hook; }, "the clip to load"));
    wxMediaCtrl* media = page->GetMediaControl();
    ASSERT_EQ(page->GetSingleView()->GetPlayer(), page->GetPlayback().hook->GetPlayer());

    wxPoint menuAt(-1, -1);
    // Bound last, this handler runs first, and as it does not skip the event the page's own menu
    // does not open and block the test. The start value (-1, -1) means that no event has come yet.
    page->Bind(wxEVT_CONTEXT_MENU, [&](wxContextMenuEvent& event) { menuAt = event.GetPosition(); });
    wxMouseEvent right(wxEVT_RIGHT_DOWN);
    right.m_x = 30;
    right.m_y = 40;
    right.SetEventObject(media);
    media->GetEventHandler()->ProcessEvent(right);
    EXPECT_TRUE(PumpUntil([&] { return menuAt != wxPoint(-1, -1); }, "the context menu"));
    // The click is given in the picture's client coordinates, while a context menu event carries a
    // screen position, so the point is converted before comparing.
    EXPECT_EQ(media->ClientToScreen(wxPoint(30, 40)), menuAt);

    // Space on the picture plays, as on the player.
    wxKeyEvent space(wxEVT_KEY_DOWN);
    space.m_keyCode = WXK_SPACE;
    space.SetEventObject(media);
    media->GetEventHandler()->ProcessEvent(space);
    EXPECT_TRUE(PumpUntil([&] { return page->GetPlayerState() == wxMEDIASTATE_PLAYING; }, "the clip to play"));

    // The list and menuAt are locals that the window still refers to. The page drops the list, and
    // the frame is really gone, before the function ends.
    page->ShowNodeContent(nullptr);
    frame->Destroy();
    PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, "every window to close");
}
