// The story page canvas as a real window: the picture frame painted from one frame image, the picture
// fitted into its area and centred, library photos dropped on it, and the select-and-crop round trip.
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "library/NodeRegistry.h"
#include "library/VynContentDataObject.h"
#include "projects/DrawPictureFrame.h"
#include "projects/StoryPanel.h"
#include "projects/ZKOpenCropDlg.h"
#include "tests/projects/ProjectsTestSupport.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"

namespace {

// Converts the whole bitmap for a single pixel, which is fine for a few probes but slow in a loop.
// The result is opaque, so it compares directly with the stock colours.
wxColour PixelAt(const wxBitmap& bitmap, int x, int y)
{
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// A frame image whose left half (the corner piece) is red and right half (the edge piece) blue.
wxImage CornerAndEdge(int width, int height)
{
    // Blue goes everywhere first and the loop then turns columns 0 to width / 2 - 1 red. With an
    // odd width such as 101, red gets 50 columns and blue 51.
    wxImage image = SolidImage(width, height, *wxBLUE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.SetRGB(x, y, 255, 0, 0);
    return image;
}

// Runs the drawing callback on a white off-screen bitmap, so a pixel that is still white was not
// painted. The callback has finished when this returns, so lambdas may capture locals by
// reference.
wxBitmap Paint(int width, int height, const std::function<void(wxDC&)>& draw)
{
    wxBitmap bitmap(width, height, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    draw(dc);
    // The bitmap has to leave the DC before it is handed out, because its pixels should not be
    // read while it is still selected.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

TEST(StoryPictureFrame, PiecesAreHalfTheScaledImageWithAnEvenWidth)
{
    // The expected sizes work out to a fifth of the image, half of the 0.4 passed in. For 115 by
    // 50 that gives 23 by 10; the width goes up to 24, and half of it is the 12 of the piece.
    const struct {
        int width, height;
        wxSize piece;
    } cases[] = {
        {100, 50, wxSize(10, 10)},  // scaled 20 by 10
        {101, 50, wxSize(10, 10)},  // 20.2 truncated
        {115, 50, wxSize(12, 10)},  // 23 made even
        {400, 100, wxSize(40, 20)},
        {4, 4, wxSize(0, 0)},  // scales to nothing: no frame
    };
    for (const auto& c : cases) {
        const wxImage frame = CornerAndEdge(c.width, c.height);
        wxSize piece;
        Paint(50, 50, [&](wxDC& dc) { piece = DrawPictureFrame(dc, frame, 0, 0, 50, 50, 0.4f, false); });
        EXPECT_EQ(c.piece, piece) << c.width << "x" << c.height;
    }
    // Starts at an impossible size, so the (0, 0) expected below must come from the call with the
    // invalid image.
    wxSize none(-1, -1);
    const wxBitmap untouched = Paint(50, 50, [&](wxDC& dc) { none = DrawPictureFrame(dc, wxImage(), 0, 0, 50, 50, 0.4f, false); });
    EXPECT_EQ(wxSize(0, 0), none);
    EXPECT_EQ(*wxWHITE, PixelAt(untouched, 0, 0));
}

TEST(StoryPictureFrame, CornersAndTiledEdgesInsideOrAroundTheRectangle)
{
    // The corners cover 40 by 20 pixels each, so probes 2 or 3 pixels from a corner must be red,
    // while those halfway along a side fall on the blue edge piece.
    const wxImage frame = CornerAndEdge(400, 100);  // pieces of 40 by 20
    const wxBitmap inside
        = Paint(300, 200, [&](wxDC& dc) { DrawPictureFrame(dc, frame, 0, 0, 300, 200, 0.4f, false); });
    EXPECT_EQ(*wxRED, PixelAt(inside, 2, 2));  // top-left corner
    EXPECT_EQ(*wxRED, PixelAt(inside, 297, 197));  // bottom-right corner
    EXPECT_EQ(*wxRED, PixelAt(inside, 2, 197));
    EXPECT_EQ(*wxBLUE, PixelAt(inside, 150, 5));  // top edge
    EXPECT_EQ(*wxBLUE, PixelAt(inside, 150, 195));  // bottom edge
    EXPECT_EQ(*wxBLUE, PixelAt(inside, 5, 100));  // left edge, turned
    EXPECT_EQ(*wxBLUE, PixelAt(inside, 295, 100));
    EXPECT_EQ(*wxWHITE, PixelAt(inside, 150, 100));  // no fill

    // With the last argument true the frame grows outwards: 60 - 40 and 40 - 20 put its top-left
    // at (20, 20), and its last pixel is (279, 179). The probes sit just within and just beyond
    // those limits.
    const wxBitmap outside
        = Paint(300, 200, [&](wxDC& dc) { DrawPictureFrame(dc, frame, 60, 40, 180, 120, 0.4f, true); });
    EXPECT_EQ(*wxRED, PixelAt(outside, 21, 21));  // grown by 40 and 20
    EXPECT_EQ(*wxWHITE, PixelAt(outside, 18, 18));
    EXPECT_EQ(*wxWHITE, PixelAt(outside, 61, 41));  // the rectangle itself stays free
    EXPECT_EQ(*wxRED, PixelAt(outside, 278, 178));
}

// Fixture with a live canvas on a shown frame and a temporary folder for the pictures. Tests
// change the canvas through its setters and check the result in pixels through Rendered().
class StoryCanvas : public testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("Story"), wxPoint(0, 0), wxSize(600, 600));
        // The canvas keeps its own size inside a holder, as it does in the maker's sizer.
        holder = new wxPanel(frame);
        // No photo list is passed, so this canvas serves only tests that never open the crop
        // dialog; StoryCrop replaces it with one that has a list.
        canvas = new StoryPanel(holder, nullptr, 124);
        frame->Show();
        folder = MakeTempFolder(wxT("story"));
        Drain();
    }
    void TearDown() override
    {
        // Destroying the frame takes holder and canvas with it. A top-level window is only queued
        // for deletion here, so the events are drained before the next test starts.
        frame->Destroy();
        Drain();
    }
    // Writes a one-colour PNG and returns its path. The same name overwrites the earlier file, and
    // the format stays PNG even when a test passes a .jpg name. PNG is lossless, so the colours
    // can be compared exactly.
    wxString Picture(const wxString& name, int width, int height, const wxColour& colour)
    {
        const wxString path = folder + wxT("/") + name;
        WritePng(path, SolidImage(width, height, colour));
        return path;
    }
    // Paints through PaintPage instead of reading the screen, so the result does not depend on
    // other windows. Pixel positions in it are client coordinates of the canvas.
    wxBitmap Rendered()
    {
        const wxSize size = canvas->GetClientSize();
        return Paint(size.x, size.y, [&](wxDC& dc) { canvas->PaintPage(dc); });
    }

    // Plain pointers: the frame owns the holder and the holder owns the canvas, so none of them is
    // deleted in TearDown.
    wxFrame* frame = nullptr;
    wxPanel* holder = nullptr;
    StoryPanel* canvas = nullptr;
    wxString folder;
};

TEST_F(StoryCanvas, IsAWhitePageOfItsOwnSizeWithAPrivateImagesFolder)
{
    EXPECT_EQ(wxSize(402, 496), canvas->GetSize());
    EXPECT_EQ(wxSize(402, 496), canvas->GetMinSize());
    EXPECT_EQ(wxT("panel"), canvas->GetName());
    EXPECT_EQ(124, canvas->GetId());
    EXPECT_NE(nullptr, dynamic_cast<StoryPanelDropTarget*>(canvas->GetDropTarget()));
    EXPECT_TRUE(canvas->GetImagesFolder().EndsWith(wxT("/StoryMaker/Images")));
    // The folder must already exist once the constructor has run, since no picture has been set
    // yet.
    EXPECT_TRUE(wxDirExists(canvas->GetImagesFolder()));
    const wxBitmap page = Rendered();
    EXPECT_EQ(*wxWHITE, PixelAt(page, 200, 200));
    EXPECT_EQ(*wxBLACK, PixelAt(page, 0, 200));  // the outline
}

TEST_F(StoryCanvas, PicturesAreFittedIntoTheAreaWithoutEnlargingAndCentred)
{
    // The area is 200 by 100. A 400 by 100 picture needs factor 0.5 for its width and becomes 200
    // by 50; a 100 by 400 one needs 0.25 for its height and becomes 25 by 100.
    const struct {
        int width, height;
        wxSize shown;
    } cases[] = {
        {100, 40, wxSize(100, 40)},  // smaller: kept
        {400, 100, wxSize(200, 50)},  // wider: reduced, aspect kept
        {100, 400, wxSize(25, 100)},  // taller
    };
    for (const auto& c : cases) {
        const wxString path = Picture(wxT("p.png"), c.width, c.height, *wxGREEN);
        // Clears the flag that the previous round left set, so each case proves that SetImage
        // raises it.
        canvas->SetChanged(false);
        canvas->SetImage(path, wxPoint(50, 60), wxSize(200, 100), false);
        ASSERT_TRUE(canvas->HasImage());
        EXPECT_EQ(c.shown, canvas->GetPicture().GetSize());
        EXPECT_TRUE(canvas->IsChanged());
        const wxBitmap page = Rendered();
        // Centred in the area at (50, 60, 200, 100).
        EXPECT_EQ(*wxGREEN, PixelAt(page, 150, 110));
        // Repeats the centring in whole pixels: the 25 wide picture starts at 50 + 175 / 2 = 137,
        // the 50 high one at 60 + 25 = 85.
        const int left = 50 + (200 - c.shown.x) / 2;
        const int top = 60 + (100 - c.shown.y) / 2;
        EXPECT_EQ(*wxGREEN, PixelAt(page, left, top));
        // A picture that fills the area in one direction has no white margin there, so the
        // neighbouring pixel is checked only when the picture starts inside the area.
        if (left > 51) {
            EXPECT_EQ(*wxWHITE, PixelAt(page, left - 1, 110));
        }
        if (top > 61) {
            EXPECT_EQ(*wxWHITE, PixelAt(page, 150, top - 1));
        }
    }
    // The default position and size keep the area.
    canvas->SetImage(Picture(wxT("q.png"), 10, 10, *wxRED), wxDefaultPosition, wxDefaultSize, true);
    EXPECT_EQ(wxRect(50, 60, 200, 100), canvas->GetImageArea());
    EXPECT_TRUE(canvas->IsTemplateImage());
}

TEST_F(StoryCanvas, AnUnreadablePictureShowsNothingAndKeepsThePath)
{
    const wxString broken = folder + wxT("/broken.jpg");
    WriteBytes(broken, 200, 'x');
    // A good picture goes in first, so HasImage() turning false shows that the failed load dropped
    // it. The later calls with default position and size reuse this area.
    canvas->SetImage(Picture(wxT("p.png"), 20, 20, *wxRED), wxPoint(0, 0), wxSize(100, 100), false);
    canvas->SetChanged(false);
    for (const wxString& path : {broken, folder + wxT("/missing.png")}) {
        canvas->SetImage(path, wxDefaultPosition, wxDefaultSize, false);
        EXPECT_FALSE(canvas->HasImage());
        EXPECT_EQ(path, canvas->GetImagePath());
        // A picture that fails to load replaces the path but does not count as an edit of the
        // page.
        EXPECT_FALSE(canvas->IsChanged());
    }
}

TEST_F(StoryCanvas, FramesArePaintedAtTheCanvasScaleAndClearedWithThePicture)
{
    const wxString framePath = Picture(wxT("frame.png"), 400, 100, *wxBLUE);
    // Overwrites the plain blue file made by Picture, which served only to get a path, with the
    // two-coloured frame image.
    WritePng(framePath, CornerAndEdge(400, 100));
    canvas->SetFrame(framePath);
    EXPECT_EQ(framePath, canvas->GetFramePath());
    EXPECT_TRUE(canvas->GetFrameImage().IsOk());
    EXPECT_TRUE(canvas->IsChanged());
    // 400 by 100 at 0.4 gives pieces of 40 by 20 inside the canvas.
    wxBitmap page = Rendered();
    EXPECT_EQ(*wxRED, PixelAt(page, 3, 3));
    EXPECT_EQ(*wxBLUE, PixelAt(page, 200, 10));
    // Row 25 lies below the 20 pixel high top edge, so the page shows through.
    EXPECT_EQ(*wxWHITE, PixelAt(page, 200, 25));

    canvas->SetImage(Picture(wxT("p.png"), 20, 20, *wxGREEN), wxPoint(100, 100), wxSize(50, 50), false);
    // Clearing removes more than the picture: path, frame path and frame image go too, and the
    // changed flag falls back to false although SetFrame and SetImage had raised it.
    canvas->ClearImage();
    EXPECT_FALSE(canvas->HasImage());
    EXPECT_TRUE(canvas->GetImagePath().IsEmpty());
    EXPECT_TRUE(canvas->GetFramePath().IsEmpty());
    EXPECT_FALSE(canvas->GetFrameImage().IsOk());
    EXPECT_FALSE(canvas->IsChanged());
    page = Rendered();
    EXPECT_EQ(*wxWHITE, PixelAt(page, 3, 3));

    canvas->SetFrame(folder + wxT("/nothing.png"));
    EXPECT_FALSE(canvas->GetFrameImage().IsOk());
}

// A library source of the test's own in the registry, so that payloads resolve to its items.
class StoryDrops : public StoryCanvas
{
protected:
    void SetUp() override
    {
        StoryCanvas::SetUp();
        drive = new NodeDisk();
        // The source must be registered before a payload is delivered, because the drop target
        // finds the dragged items through the registry.
        registry.AddNode(drive);
        first = Picture(wxT("first.png"), 40, 30, *wxRED);
        second = Picture(wxT("second.png"), 40, 30, *wxGREEN);
        drive->AddItem(new CIPhoto(first));
        drive->AddItem(new CIPhoto(second));
        video = folder + wxT("/clip.avi");
        WriteBytes(video, 100);
        drive->AddItem(new CIVideo(video));
        // An empty path sets only the picture area: x from 50 to 249 and y from 50 to 199. The
        // drop tests rely on these limits.
        canvas->SetImage(wxString(), wxPoint(50, 50), wxSize(200, 150), false);
        // A page without a template name refuses drops, so the fixture has to give it one.
        canvas->SetTemplateName(wxT("Classic"));
    }
    // Loads the drop target's payload with items of the source, as a drag from the library would.
    StoryPanelDropTarget* Load(std::initializer_list<ContentItem*> items)
    {
        // Writes the items to bytes and reads them back into the target's own payload, which takes
        // the place of a mouse drag. Deliver can then be called on the returned target.
        auto* target = static_cast<StoryPanelDropTarget*>(canvas->GetDropTarget());
        VynContentDataObject drag;
        for (ContentItem* item : items)
            drag.AddItem(item);
        const wxDataFormat format = VynContentDataObject::GetContentFormat();
        std::vector<char> bytes(drag.GetDataSize(format));
        // EXPECT is used here because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(drag.GetDataHere(format, bytes.data()));
        EXPECT_TRUE(target->GetPayload()->SetData(format, bytes.size(), bytes.data()));
        return target;
    }
    // Index 0 is first.png and 1 is second.png, the order of the AddItem calls in SetUp. Videos
    // sit in a list of their own, so the clip is number 0 there.
    ContentItem* Photo(long index) { return drive->GetItemList(MEDIA_PHOTO)->GetItem(index); }
    ContentItem* Video() { return drive->GetItemList(MEDIA_VIDEO)->GetItem(0); }

    NodeRegistry registry;
    NodeDisk* drive = nullptr;
    wxString first, second, video;
};

TEST_F(StoryDrops, TheFirstDroppedPhotoInsideTheAreaBecomesThePicture)
{
    // The photos are loaded in reverse library order, so getting second.png shows that the order
    // of the drag decides.
    EXPECT_EQ(wxDragCopy, Load({Photo(1), Photo(0)})->Deliver(100, 100, wxDragCopy));
    EXPECT_EQ(second, canvas->GetImagePath());
    EXPECT_TRUE(canvas->HasImage());
    EXPECT_FALSE(canvas->IsTemplateImage());
    EXPECT_EQ(wxRect(50, 50, 200, 150), canvas->GetImageArea());
}

TEST_F(StoryDrops, DropsOutsideTheAreaOrOnAPageWithoutLayoutChangeNothing)
{
    // The area starts at x = 50 and its last row is 50 + 150 - 1 = 199, so both drops miss it by a
    // single pixel.
    Load({Photo(0)})->Deliver(49, 100, wxDragCopy);  // just left of the area
    Load({Photo(0)})->Deliver(100, 200, wxDragCopy);  // just below it
    EXPECT_TRUE(canvas->GetImagePath().IsEmpty());
    // The same position inside the area is refused once the page has no template.
    canvas->SetTemplateName(wxString());
    Load({Photo(0)})->Deliver(100, 100, wxDragCopy);
    EXPECT_TRUE(canvas->GetImagePath().IsEmpty());
}

TEST_F(StoryDrops, VideosAndPlainFilesAreRefused)
{
    // A video at the head of the drag refuses the whole drop; the photo behind it is not taken
    // instead.
    EXPECT_EQ(wxDragNone, Load({Video(), Photo(0)})->Deliver(100, 100, wxDragCopy));
    EXPECT_TRUE(canvas->GetImagePath().IsEmpty());

    // Files dragged from another program arrive as a plain file list.
    auto* target = static_cast<StoryPanelDropTarget*>(canvas->GetDropTarget());
    wxFileDataObject files;
    files.AddFile(first);
    std::vector<char> bytes(files.GetDataSize());
    ASSERT_TRUE(files.GetDataHere(bytes.data()));
    target->GetPayload()->SetData(files.GetFormat(), bytes.size(), bytes.data());
    EXPECT_EQ(wxDragNone, target->Deliver(100, 100, wxDragCopy));
    EXPECT_TRUE(canvas->GetImagePath().IsEmpty());
}

class StoryCrop : public StoryCanvas
{
protected:
    void SetUp() override
    {
        StoryCanvas::SetUp();
        source.Add({640, 480, ""});
        // The photo list can only be given to the constructor, so the base fixture's canvas is
        // deleted, which also removes it from the holder, and a new one is built in its place.
        delete canvas;
        canvas = new StoryPanel(holder, source.list, 124);
        canvas->SetImage(Picture(wxT("old.png"), 20, 20, *wxRED), wxPoint(10, 10), wxSize(100, 100), false);
    }
    // Sends the event with which the crop dialog reports back. The string is the path of the
    // cropped picture, or empty when there is none.
    void Answer(const wxString& path)
    {
        wxCommandEvent done(EVT_CROP_DONE);
        done.SetString(path);
        canvas->GetEventHandler()->ProcessEvent(done);
        Drain();
    }
    PhotoSource source;
};

TEST_F(StoryCrop, ADoubleClickOpensTheCropDialogOnceAndItsAnswerSetsThePicture)
{
    // The point (30, 30) lies in the picture area set up at (10, 10) with 100 by 100 pixels.
    DoubleClick(canvas, wxPoint(30, 30));
    ZKOpenCropDlg* dialog = canvas->GetCropDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(wxT("Diary SelectImage"), dialog->GetName());
    EXPECT_FALSE(dialog->IsShaped());
    EXPECT_FALSE(canvas->IsShown());
    // Asking again while the dialog is open must return the same dialog and not stack a second
    // one.
    canvas->ChooseImage();
    EXPECT_EQ(dialog, canvas->GetCropDialog());

    const wxString cropped = Picture(wxT("cropped.jpg"), 300, 50, *wxGREEN);
    Answer(cropped);
    EXPECT_TRUE(canvas->IsShown());
    EXPECT_EQ(nullptr, canvas->GetCropDialog());
    EXPECT_EQ(cropped, canvas->GetImagePath());
    EXPECT_FALSE(canvas->IsTemplateImage());
    // 300 by 50 is reduced to a third to fit the 100 wide area; the height of 16.67 is cut to 16.
    EXPECT_EQ(wxSize(100, 16), canvas->GetPicture().GetSize());
    // The empty second answer of a save only shows the canvas again.
    canvas->Hide();
    Answer(wxString());
    EXPECT_TRUE(canvas->IsShown());
    EXPECT_EQ(cropped, canvas->GetImagePath());
}

TEST_F(StoryCrop, CancellingTheCropDialogKeepsTheOldPicture)
{
    const wxString old = canvas->GetImagePath();
    canvas->ChooseImage();
    ASSERT_NE(nullptr, canvas->GetCropDialog());
    // An empty answer while the dialog is open means cancel: the dialog goes away and the canvas
    // comes back with its former picture and path.
    Answer(wxString());
    EXPECT_TRUE(canvas->IsShown());
    EXPECT_EQ(nullptr, canvas->GetCropDialog());
    EXPECT_EQ(old, canvas->GetImagePath());
    EXPECT_TRUE(canvas->HasImage());
}

}  // namespace
