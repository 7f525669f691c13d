// The frame maker's canvas in a real window: how it fits the frame, chooses the starting zoom, turns, drags and
// clamps, sizes the text, reports its modified state, and what it saves, checked with ImageMagick's identify and
// against ImageMagick compositing the same layers.
#include <gtest/gtest.h>

#include <vector>

#include <wx/file.h>
#include <wx/filename.h>

#include "projects/ZKFrameView.h"
#include "tests/projects/FrameTestSupport.h"
#include "tests/support/PictureBombs.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"

namespace {

// The view's modified notices, as its parent receives them.
struct Notices {
    // The handler captures this, so the object must stay at its address for as long as the parent
    // can receive the event.
    explicit Notices(wxWindow* parent)
    {
        parent->Bind(EVT_FRAME_VIEW_MODIFIED, [this](wxCommandEvent& event) { flags.push_back(event.GetInt()); });
    }
    std::vector<int> flags;
};

}  // namespace

// The scale is the smallest of 800 / width, 600 / height and 1. For 600 x 1200 that is 600 / 1200
// = 0.5, giving 300 x 600 centred at (250, 0).
TEST(FrameView, FitsTheFrameIntoTheWindowWithoutEnlarging)
{
    const wxString folder = MakeTempFolder(wxT("fit"));
    const struct {
        wxSize frame;
        wxSize shown;
        float scale;
    } cases[] = {
        {{400, 300}, {400, 300}, 1.0f},    // smaller than the window: its own size
        {{1600, 1200}, {800, 600}, 0.5f},  // larger: scaled down
        {{600, 1200}, {300, 600}, 0.5f},   // tall: the height decides
    };
    ViewWindow window(wxSize(800, 600));
    for (const auto& c : cases) {
        // The width is part of the file name, so each case writes and loads its own file.
        window.view->SetFrame(SaveTestPicture(folder, wxString::Format(wxT("f%d.png"), c.frame.x),
                                              MakeFrameImage(c.frame.x, c.frame.y, 20, *wxBLUE)));
        const wxRect& rect = window.view->GetFrameRect();
        EXPECT_EQ(c.shown, rect.GetSize()) << c.frame.x;
        EXPECT_EQ(wxPoint((800 - c.shown.x) / 2, (600 - c.shown.y) / 2), rect.GetPosition());
        EXPECT_FLOAT_EQ(c.scale, window.view->GetViewScale());
        EXPECT_EQ(c.shown, window.view->GetShownFrame().GetSize());
    }
    // Loading frames into a view without a photo or text is not an edit.
    EXPECT_FALSE(window.view->IsModified());
}

// The expected zooms equal the frame width over the photo width in percent, held to the 10 to 200
// that ViewWindow sets. A width of 300 gives 266, cut to 200; 16000 gives 5, raised to 10; 1000
// gives 80. Height does not limit them: the 300 x 400 photo at 200 is 800 high in a frame of 600.
TEST(FrameView, StartingZoomFitsThePhotoIntoTheFrameWithinTheRange)
{
    const wxString folder = MakeTempFolder(wxT("zoom"));
    ViewWindow window(wxSize(900, 700));
    window.view->SetFrame(SaveTestPicture(folder, wxT("f.png"), MakeFrameImage(800, 600, 40, *wxRED)));
    const struct {
        wxSize photo;
        int percent;
    } cases[] = {{{400, 300}, 200}, {{300, 400}, 200}, {{1600, 1200}, 50}, {{16000, 12000}, 10}, {{1000, 400}, 80}};
    for (const auto& c : cases) {
        // Created inside the loop so that only one photo exists here at a time; the largest takes
        // 16000 * 12000 * 3 = 576,000,000 bytes.
        const wxImage photo(c.photo.x, c.photo.y);
        EXPECT_EQ(c.percent, window.view->SetPhoto(&photo)) << c.photo.x << "x" << c.photo.y;
        EXPECT_FALSE(window.view->IsModified());
    }
    // The text starts at two fifths across and a third down the window.
    EXPECT_EQ(wxPoint(360, 233), window.view->GetTextViewPosition());
    // A null photo removes the current one and puts the returned zoom back to 100.
    EXPECT_EQ(100, window.view->SetPhoto(nullptr));
    EXPECT_FALSE(window.view->HasPhoto());
}

// Turns are counted as quarter turns to the right, modulo 4, so one left turn from 0 reads 3.
TEST(FrameView, TurnsCountAroundAndAFrameTurnExchangesTheSavedSize)
{
    const wxString folder = MakeTempFolder(wxT("turns"));
    ViewWindow window(wxSize(800, 600));
    window.view->SetFrame(SaveTestPicture(folder, wxT("f.png"), MakeFrameImage(600, 400, 30, *wxGREEN)));
    const wxImage photo = MakeStripedPhoto(300, 200);
    window.view->SetPhoto(&photo);
    window.view->RotatePhotoLeft();
    EXPECT_EQ(3, window.view->GetPhotoTurns());
    // Four right turns come back to the same count, 3; the next one wraps it to 0.
    for (int i = 0; i < 4; ++i)
        window.view->RotatePhotoRight();
    EXPECT_EQ(3, window.view->GetPhotoTurns());
    window.view->RotatePhotoRight();
    EXPECT_EQ(0, window.view->GetPhotoTurns());

    // The turns add up from case to case: the frame stands at 0, 1, 2 and then 4, which is 0
    // again. Reordering the rows changes the sizes to expect.
    const struct {
        int rightTurns;
        const wxChar* size;
    } cases[] = {{0, wxT("600x400")}, {1, wxT("400x600")}, {1, wxT("600x400")}, {2, wxT("600x400")}};
    int index = 0;
    for (const auto& c : cases) {
        for (int i = 0; i < c.rightTurns; ++i)
            window.view->RotateFrameRight();
        const wxSize shown = window.view->GetShownFrame().GetSize();
        const wxString path = folder + wxString::Format(wxT("/saved%d.jpg"), index++);
        ASSERT_TRUE(window.view->SaveImage(path));
        EXPECT_EQ(wxString(c.size), IdentifySize(path));
        // The shown frame is scaled to the window, so it equals the saved size only because both
        // 600 x 400 and 400 x 600 fit into 800 x 600 at scale 1. A larger frame would break this
        // comparison.
        EXPECT_EQ(wxString(c.size), wxString::Format(wxT("%dx%d"), shown.x, shown.y));
    }
    // The cases end at 0 turns, so a left turn wraps to 3.
    window.view->RotateFrameLeft();
    EXPECT_EQ(3, window.view->GetFrameTurns());
}

TEST(FrameView, DraggedTextStopsAtTheFrameEdges)
{
    const wxString folder = MakeTempFolder(wxT("drag"));
    ViewWindow window(wxSize(800, 600));
    window.view->SetFrame(SaveTestPicture(folder, wxT("f.png"), MakeFrameImage(400, 300, 20, *wxBLUE)));
    const wxImage photo = MakeStripedPhoto(200, 150);
    window.view->SetPhoto(&photo);
    wxArrayString lines;
    lines.Add(wxT("Happy"));
    lines.Add(wxT("Birthday"));
    window.view->SetText(lines);
    const wxRect rect = window.view->GetFrameRect();  // 400 x 300 at (200, 150), scale 1
    // The block's size depends on the installed font, so it is measured and the limits below are
    // written in terms of it.
    const int width = window.view->GetTextBlockWidth();
    const int height = window.view->GetLineHeight() * 2;
    ASSERT_GT(width, 10);
    // A block as wide as the frame would leave no room for the horizontal cases.
    ASSERT_LT(width, 400);
    // The press lands one pixel inside the block so that it hits the text. The same pixel is added
    // to the target, so it cancels out and the corner is asked to go exactly to at.
    auto placeText = [&](const wxPoint& at) {
        // Drag from the block's top-left corner to the wanted place, in window coordinates.
        const wxPoint from = rect.GetPosition() + window.view->GetTextViewPosition() + wxPoint(1, 1);
        DragView(window.view, from, rect.GetPosition() + at + wxPoint(1, 1));
    };
    // The vertical rows follow the same rule with the frame height 300. At 302 - height the last
    // row is 301, so the block goes back to 300 - height; at 301 - height it is 300 and the block
    // stays. Each drag starts where the previous one left the text.
    const struct {
        wxPoint wanted;
        wxPoint placed;
    } cases[] = {
        {{-50, -40}, {0, 0}},
        {{401 - width, 10}, {401 - width, 10}},   // x + width - 1 equals the frame width: stays
        {{402 - width, 10}, {400 - width, 10}},   // one further: pulled back to width - block width
        {{20, 302 - height}, {20, 300 - height}},
        {{20, 301 - height}, {20, 301 - height}},
    };
    for (const auto& c : cases) {
        placeText(c.wanted);
        EXPECT_EQ(c.placed, window.view->GetTextViewPosition()) << c.wanted.x << "," << c.wanted.y;
        // At scale 1 the position in image pixels equals the one in view pixels.
        EXPECT_EQ(c.placed, window.view->GetTextPosition());
    }
    EXPECT_FALSE(window.view->IsDraggingText());
    // A press outside the text but on the frame moves the photo, in view and image pixels.
    DragView(window.view, rect.GetPosition() + wxPoint(390, 290), rect.GetPosition() + wxPoint(380, 270));
    // The offset is the difference of the two points: 380 - 390 = -10 and 270 - 290 = -20.
    EXPECT_EQ(wxPoint(-10, -20), window.view->GetPhotoViewOffset());
    EXPECT_EQ(wxPoint(-10, -20), window.view->GetPhotoOffset());
    // Outside the frame nothing moves.
    DragView(window.view, wxPoint(5, 5), wxPoint(50, 50));
    // The press at (5, 5) lies above and left of the frame, which starts at (200, 150), so the
    // earlier offset must survive.
    EXPECT_EQ(wxPoint(-10, -20), window.view->GetPhotoOffset());
}

// The asked 24 points are stored as 48 for the full-size picture. The 1600 x 1200 frame is shown
// at 0.5 in this window, so the view's font comes back to 24.
TEST(FrameView, TextIsSavedAtTwiceTheAskedSize)
{
    const wxString folder = MakeTempFolder(wxT("text"));
    ViewWindow window(wxSize(800, 600));
    window.view->SetFrame(SaveTestPicture(folder, wxT("f.png"), MakeFrameImage(1600, 1200, 40, *wxBLUE)));
    const wxImage photo(800, 600);  // black, covering the frame at zoom 2
    window.view->SetPhoto(&photo);
    window.view->SetTextFont(wxT("DejaVu Sans"), 24, true, false, false, *wxWHITE);
    EXPECT_EQ(48, window.view->GetTextSize());
    EXPECT_EQ(24, window.view->GetViewFont().GetPointSize());  // 48 at the view scale 0.5
    wxArrayString lines;
    lines.Add(wxT("WWWW"));
    window.view->SetText(lines);
    // The composition has the frame's full size, not the 800 x 600 on screen.
    const wxImage saved = window.view->RenderComposition();
    ASSERT_EQ(wxSize(1600, 1200), saved.GetSize());
    // White glyphs on the black photo below the text position, and only there.
    const wxPoint at = window.view->GetTextPosition();
    int white = 0, elsewhere = 0;
    // Staying 100 pixels away from the picture's edges keeps the 40 pixel border and its ramp out
    // of the count.
    for (int y = 100; y < 1100; ++y)
        for (int x = 100; x < 1500; ++x) {
            // The photo is black, so a high red value can only come from the white text; dim
            // pixels on smoothed glyph edges are skipped.
            if (saved.GetRed(x, y) < 200)
                continue;
            // The block is taken as 2 * 48 + 40 = 136 rows down from the text position, with no
            // limit to the right.
            const bool inBlock = x >= at.x && y >= at.y && y < at.y + 2 * 48 + 40;
            (inBlock ? white : elsewhere)++;
        }
    EXPECT_GT(white, 2000);
    EXPECT_EQ(0, elsewhere);
}

TEST(FrameView, ModifiedNoticesFollowEditsAndSaves)
{
    const wxString folder = MakeTempFolder(wxT("modified"));
    ViewWindow window(wxSize(800, 600));
    // Bound before the frame and photo are loaded, so the empty list below shows that loading them
    // sends no notice.
    Notices notices(window.frame);
    const wxString frame = SaveTestPicture(folder, wxT("f.png"), MakeFrameImage(400, 300, 20, *wxBLUE));
    window.view->SetFrame(frame);
    const wxImage photo = MakeStripedPhoto(200, 150);
    window.view->SetPhoto(&photo);
    EXPECT_TRUE(notices.flags.empty());
    window.view->FlipPhotoHorizontal();
    EXPECT_EQ(std::vector<int>({1}), notices.flags);
    ASSERT_TRUE(window.view->SaveImage(folder + wxT("/a.jpg")));
    // A successful save sends 0, after the 1 sent by the flip.
    EXPECT_EQ(std::vector<int>({1, 0}), notices.flags);
    EXPECT_FALSE(window.view->IsModified());
    // The photo starts at zoom 200 (400 / 200), so 150 is a real change.
    window.view->SetZoom(150);
    EXPECT_EQ(std::vector<int>({1, 0, 1}), notices.flags);
    // Another frame changes what a save writes.
    window.view->SaveImage(folder + wxT("/b.jpg"));
    // The save just before clears the state, so the modified flag can only come from this call,
    // although the file is the same one.
    window.view->SetFrame(frame);
    EXPECT_TRUE(window.view->IsModified());
    // A file that cannot be written: false, still modified.
    EXPECT_FALSE(window.view->SaveImage(folder + wxT("/missing/c.jpg")));
    // The folder named missing is never created, so the save fails and must not clear the state.
    EXPECT_TRUE(window.view->IsModified());
    // Alignment without text changes nothing.
    notices.flags.clear();
    window.view->SetTextAlignment(wxALIGN_RIGHT);
    EXPECT_TRUE(notices.flags.empty());
    // The alignment is still stored for text set later, even though no notice went out.
    EXPECT_EQ(wxALIGN_RIGHT, window.view->GetAlignment());
}

// A path with no file behind it leaves the view untouched, while a file that exists but cannot be
// decoded removes the current frame.
TEST(FrameView, MissingFrameKeepsTheOldOneAndABrokenOneLeavesNone)
{
    const wxString folder = MakeTempFolder(wxT("broken"));
    ViewWindow window(wxSize(800, 600));
    window.view->SetFrame(SaveTestPicture(folder, wxT("f.png"), MakeFrameImage(400, 300, 20, *wxBLUE)));
    window.view->SetFrame(folder + wxT("/none.png"));
    EXPECT_TRUE(window.view->HasFrame());
    EXPECT_EQ(wxSize(400, 300), window.view->GetShownFrame().GetSize());
    // The temporary wxFile closes at the end of this statement, so all 13 bytes are on disk before
    // the view reads them.
    wxFile(folder + wxT("/bad.png"), wxFile::write).Write("not a picture", 13);
    window.view->SetFrame(folder + wxT("/bad.png"));
    EXPECT_FALSE(window.view->HasFrame());
    // Without a frame there is nothing to compose: the save returns false and must not leave a
    // file behind.
    EXPECT_FALSE(window.view->SaveImage(folder + wxT("/out.jpg")));
    EXPECT_FALSE(wxFileExists(folder + wxT("/out.jpg")));
}

// A frame is any picture file a project names: a kilobyte must not claim gigabytes.
TEST(FrameView, FramesOfSmallFilesDeclaringHugePicturesAreRefusedWithoutAllocating)
{
    using namespace picture_bombs;
    const wxString folder = MakeTempFolder(wxT("bombs"));
    ViewWindow window(wxSize(800, 600));
    const struct { const char* extension; std::string (*make)(uint32_t, uint32_t); } formats[] = {
        {"png", Png}, {"gif", Gif}, {"bmp", Bmp}, {"tif", Tiff}};
    // 16000 x 16000 still fits the toolkit's int arithmetic; 30000 x 30000 does not.
    for (uint32_t side : {30000u, 16000u}) {
        // At three bytes a pixel, side 16000 needs 768,000,000 bytes, which an int can hold; side
        // 30000 needs 2,700,000,000, more than the int limit of 2,147,483,647. The smaller side
        // therefore needs a refusal that does not rest on overflow.
        for (const auto& f : formats) {
            const std::string path = folder.utf8_string() + "/bomb" + std::to_string(side) + "." + f.extension;
            Write(path, f.make(side, side));
            // Read again for each file, after it is written, so that only growth during SetFrame
            // is counted.
            const long before = PeakMappedKilobytes();
            ASSERT_GT(before, 0);
            window.view->SetFrame(wxString::FromUTF8(path));
            EXPECT_FALSE(window.view->HasFrame()) << path;
            // The limit is 64 MB, far below the 750,000 kB that the pixels of even the 16000 x
            // 16000 picture would take.
            EXPECT_LT(PeakMappedKilobytes() - before, 64 * 1024) << path << ": peak grew by kB";
        }
    }
    window.view->SetFrame(SaveTestPicture(folder, wxT("f.png"), MakeFrameImage(400, 300, 20, *wxBLUE)));
    EXPECT_EQ(wxSize(400, 300), window.view->GetShownFrame().GetSize()) << "an ordinary frame still loads";
}

// Both sides start from the same PNG files. The view's zoom, turn, flip and offset are repeated as
// ImageMagick operations, and the two results are compared by PSNR.
TEST(FrameView, SavedPictureMatchesImageMagickCompositingTheSameLayers)
{
    const wxString folder = MakeTempFolder(wxT("oracle"));
    const wxString framePath = SaveTestPicture(folder, wxT("frame.png"), MakeFrameImage(900, 600, 60, wxColour(120, 70, 30)));
    const wxString photoPath = SaveTestPicture(folder, wxT("photo.png"), MakeStripedPhoto(500, 350));
    ViewWindow window(wxSize(800, 600));
    window.view->SetFrame(framePath);
    const wxImage photo(photoPath);
    window.view->SetPhoto(&photo);
    // Set after the photo, because SetPhoto chooses a starting zoom of its own.
    window.view->SetZoom(137);
    window.view->RotatePhotoRight();
    window.view->FlipPhotoVertical();
    const wxRect rect = window.view->GetFrameRect();
    DragView(window.view, rect.GetPosition() + wxPoint(100, 100), rect.GetPosition() + wxPoint(130, 60));
    // The view scale is 800 / 900, so a drag of 30 view pixels is 33.75 image pixels. Reading the
    // offset back gives ImageMagick the view's own rounded value.
    const wxPoint at = window.view->GetPhotoOffset();
    const wxString saved = folder + wxT("/saved.jpg");
    ASSERT_TRUE(window.view->SaveImage(saved));
    // A lossless copy separates differences in composition from those that JPEG compression adds.
    const wxString lossless = folder + wxT("/saved.png");
    ASSERT_TRUE(window.view->RenderComposition().SaveFile(lossless, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(wxT("900x600"), IdentifySize(saved));

    // Scaled (nearest pixel) to the integer part of 500 x 1.37 by 350 x 1.37, turned, mirrored, placed on white.
    const wxString oracle = folder + wxT("/oracle.png");
    // 500 * 1.37 gives 685 and 350 * 1.37 = 479.5 is cut to 479; the exclamation mark forces that
    // exact size. The turn comes before the flip, as in the view, since swapping them gives
    // another picture. The parentheses limit these steps to the photo, and the frame goes on top
    // last.
    const wxString command = wxString::Format(
        wxT("convert -size 900x600 xc:white \\( %s -sample %dx%d! -rotate 90 -flip \\) -geometry %+d%+d -composite ")
            wxT("%s -composite -alpha off %s"),
        Quoted(photoPath), static_cast<int>(500 * 1.37f), static_cast<int>(350 * 1.37f), at.x, at.y,
        Quoted(framePath), Quoted(oracle));
    RunCommand(command);
    // The command's output is not kept, so the resulting file is the sign of success, and the
    // command is printed if it is absent.
    ASSERT_TRUE(wxFileExists(oracle)) << command;
    const double exact = Psnr(lossless, oracle);
    const double jpeg = Psnr(saved, oracle);
    std::printf("frame composition PSNR against ImageMagick: %.2f dB lossless, %.2f dB as saved JPEG\n", exact, jpeg);
    // Measured: 81.4 dB (ImageMagick's 16-bit blend rounds a little differently) and 27.2 dB (JPEG quality 75 on
    // thin stripes).
    EXPECT_GT(exact, 60.0);
    // If compare fails, Psnr returns -1, which falls below both limits, so a broken comparison
    // cannot pass.
    EXPECT_GT(jpeg, 25.0);
}
