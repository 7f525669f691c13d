// The running program's event loop keeps turning while a person imports many photos, opens a big one and
// turns it in the single view and in the grid, and what the windows show and save is right. The longest stall (the gap
// between two turns of the stall meter's quick timer) is printed; what is checked is what causes long
// turns: frames tiled per cell, a bitmap converted per paint, a save on the GUI thread. The aim, checked
// by hand with bench/stall's probe on a quiet machine, is no turn over 100 ms.
#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/AppController.h"
#include "app/VynFrame.h"
#include "app/common/MarkedJpegImage.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynTreeCtl.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/DisplayRoundTrips.h"
#include "tests/support/GuiStallMeter.h"
#include "tests/support/HeldCallWatch.h"
#include "tests/support/TestMedia.h"
#include "ui/EnvelopeStatusBar.h"
#include "ui/KeptBackground.h"
#include "ui/OffScreenPaint.h"
#include "views/PhotoEnvelope.h"
#include "views/SinglePhotoControl.h"
#include "views/ThumbnailControl.h"

using frametest::Frame;

namespace {

// A turn of a 4000 x 3000 photo is saved 3000 x 4000. The save is held at its start until the loop has
// turned a few times: the loop is seen turning while a save is under way, however fast the machine saves.
// Saved on the GUI thread, it could not turn at all until the save was done.
constexpr int kTurnsWhileSaving = 5;

HeldCallWatch WatchTheTurnedSave(const GuiStallMeter& meter)
{
    return HeldCallWatch("jpeg_start_compress", JpegSaveKey(3000, 4000), [&meter] { return meter.Turns(); },
                         kTurnsWhileSaving);
}

void ExpectSavedOnAWorkerWhileTheLoopTurned(const HeldCallWatch& save, GuiStallMeter& meter)
{
    meter.Notify();  // the time since the last turn counts too
    std::printf("from the press to the saved turn: %.1f ms, %d turns, longest stall %.1f ms\n", meter.Span(),
                meter.Turns(), meter.LongestStall());
    ASSERT_EQ(1, save.Calls()) << "saves of the turned photo";
    ASSERT_EQ(0, save.CallsOnWatchingThread()) << "saves on the GUI thread";
    EXPECT_EQ(0, save.CallsHeldInVain()) << "saves held " << testwait::kWaitLimit.count() << " s while the loop did not turn "
                                         << kTurnsWhileSaving << " times";
}
constexpr int kSingleViewId = 6100;
constexpr int kGridViewId = 6101;

void ImportFolder(const std::string& folder)
{
    ASSERT_TRUE(frametest::ImportPhotoFolder(folder));
}

std::string MakeFolder(const std::string& name)
{
    const std::string folder = frametest::Home() + "/" + name;
    wxFileName::Mkdir(wxString::FromUTF8(folder), 0700, wxPATH_MKDIR_FULL);
    return folder;
}

// A smooth picture whose four corners differ, so a turn the wrong way or none shows.
void WriteGradientJpeg(const wxString& path, int width, int height)
{
    wxImage image(width, height, false);
    unsigned char* data = image.GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, data += 3) {
            data[0] = static_cast<unsigned char>(x * 255 / (width - 1));
            data[1] = static_cast<unsigned char>(y * 255 / (height - 1));
            data[2] = static_cast<unsigned char>(128 + (x + y) % 64);
        }
    image.SetOption(wxIMAGE_OPTION_QUALITY, 95);
    ASSERT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_JPEG));
}

// ImageMagick's decode of a file, optionally turned by ImageMagick, as 8-bit RGB.
std::string MagickPixels(const wxString& path, const char* operation = "")
{
    return CommandOutput("convert '" + path.utf8_string() + "' " + operation + " -depth 8 rgb:- 2>/dev/null");
}

double MeanAbsoluteDifference(const std::string& a, const std::string& b)
{
    if (a.size() != b.size() || a.empty())
        return 255.0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(static_cast<int>(static_cast<unsigned char>(a[i])) - static_cast<unsigned char>(b[i]));
    return sum / static_cast<double>(a.size());
}

// The file at path is the original turned a quarter clockwise, as ImageMagick turns it.
void ExpectTurnedClockwise(const wxString& path, const wxString& original)
{
    const std::string saved = MagickPixels(path);
    const double clockwise = MeanAbsoluteDifference(saved, MagickPixels(original, "-rotate 90"));
    const double anticlockwise = MeanAbsoluteDifference(saved, MagickPixels(original, "-rotate -90"));
    EXPECT_LT(clockwise, 2.0) << "the saved file is the photo turned clockwise";
    EXPECT_GT(anticlockwise, 20.0) << "and not the other way";
}

// A 4000 x 3000 gradient as folder/turn.jpg in the library, with a copy of the file as it was beside it
// (turn.jpg.keep, not a photo's name); returns the photo's path.
wxString ImportPhotoToTurn(const char* name)
{
    const std::string folder = MakeFolder(name);
    const wxString path = wxString::FromUTF8(folder + "/turn.jpg");
    WriteGradientJpeg(path, 4000, 3000);
    if (wxCopyFile(path, path + wxT(".keep")))
        ImportFolder(folder);
    return path;
}

// `count` photos of 640 x 480 in a new folder of the home.
std::string FolderOfPhotos(const std::string& name, int count)
{
    const std::string folder = MakeFolder(name);
    for (int i = 0; i < count; ++i)
        WriteJpeg(wxString::FromUTF8(folder + "/p" + std::to_string(i) + ".jpg"), 640, 480, i + 1);
    return folder;
}

// Paint events of one window, as the toolkit delivers them.
class PaintCounter : public wxEventFilter
{
public:
    explicit PaintCounter(const wxWindow* window) : window(window) { wxEvtHandler::AddFilter(this); }
    ~PaintCounter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_PAINT && event.GetEventObject() == window)
            ++paints;
        return Event_Skip;
    }
    int paints = 0;

private:
    const wxWindow* window;
};

long IndexOf(ContentItemList* list, const wxString& tail)
{
    for (size_t i = 0; i < list->GetCount(); ++i)
        if (list->GetItem(static_cast<long>(i))->path.EndsWith(tail))
            return static_cast<long>(i);
    return -1;
}

class StallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = AppController::Get();
        ASSERT_TRUE(PumpUntil([&] { return !controller->IsImportRunning(); }, "the first-run import to end"));
        Frame()->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
        controller->SetMode(1);
        frametest::Pump(10);
        page = dynamic_cast<PhotoEnvelope*>(Frame()->GetPhotoPage());
        ASSERT_NE(page, nullptr);
    }

    void Press(int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(page);
        page->GetEventHandler()->ProcessEvent(click);
    }

    ContentItemList* ShowLibrary(size_t atLeast)
    {
        controller->SelectNodeItem(controller->GetDatabaseNode());
        ContentItemList* shown = nullptr;
        PumpUntil([&] { return (shown = page->GetShownList()) && shown->GetCount() >= atLeast; }, "the library");
        return shown;
    }

    // The photo of the library whose path ends so, shown whole in the single view.
    CIPhoto* OpenInSingleView(const wxString& tail)
    {
        ContentItemList* shown = ShowLibrary(1);
        const long index = shown ? IndexOf(shown, tail) : -1;
        if (index < 0)
            return nullptr;
        shown->SetCurrentIndex(index);
        auto* photo = static_cast<CIPhoto*>(shown->GetItem(index));
        SinglePhotoControl* single = page->GetSingleView();
        const long conversions = single->PictureConversions();
        meter.Begin();
        page->ShowView(kSingleViewId);
        const bool shownWhole = PumpUntil(
            [&] {
                return photo->fullImage != nullptr && single->HasPicture() &&
                       single->PictureConversions() > conversions;
            },
            "the photo to be painted");
        frametest::Pump(20);
        meter.End();
        return shownWhole ? photo : nullptr;
    }

    // The library in the grid, scrolled to its top, with at least a screenful of photos whose cells all
    // show their pictures.
    ThumbnailControl* ShowFullGrid()
    {
        page->ShowView(kGridViewId);
        ContentItemList* shown = ShowLibrary(1);
        ThumbnailControl* grid = page->GetThumbnailView();
        if (!shown || !grid)
            return nullptr;
        const wxSize client = grid->wxWindow::GetClientSize();
        const ThumbnailGridGeometry& cells = grid->GetGeometry();
        const long screenful = cells.Columns(client.x) * (client.y / cells.CellSize() + 1);
        if (static_cast<long>(shown->GetCount()) < screenful)
            ImportFolder(FolderOfPhotos("stallscreenful", static_cast<int>(screenful)));
        grid->Scroll(0, 0);
        const bool loaded = PumpUntil(
            [&] {
                for (long position = 0; position < screenful; ++position) {
                    const ContentItem* item = shown->GetItem(grid->PositionToIndex(position));
                    if (!item || !item->HasThumbnail())
                        return false;
                }
                return !shown->IsLoaderRunning();
            },
            "a screenful of thumbnails, and the loader to end");
        // A reload, then one whole paint after everything has come, so what follows starts from a grid at rest.
        shown->SelectAll(false);
        shown->SetCurrentIndex(-1);
        page->Reload();
        frametest::Pump(10);
        PaintCounter paints(grid);
        grid->Refresh();
        const bool settled = PumpUntil([&] { return paints.paints > 0 && !grid->HasCellsLeftToCompose(); },
                                       "the grid to show its pictures");
        frametest::Pump(20);
        return loaded && settled ? grid : nullptr;
    }

    AppController* controller = nullptr;
    PhotoEnvelope* page = nullptr;
    frametest::ModalRecorder boxes;
    GuiStallMeter meter;
};

}  // namespace

// While 200 new photos come in, the grid composes and uploads their cells without a long turn.
TEST_F(StallTest, ImportingManyPhotosKeepsTheLoopTurning)
{
    const std::string many = MakeFolder("stall200");
    for (int d = 0; d < 10; ++d) {
        const std::string sub = many + "/f" + std::to_string(d);
        wxFileName::Mkdir(wxString::FromUTF8(sub), 0700, wxPATH_MKDIR_FULL);
        for (int i = 0; i < 20; ++i)
            WriteJpeg(wxString::FromUTF8(sub + "/p" + std::to_string(i) + ".jpg"), 640, 480, d * 20 + i + 1);
    }
    page->ShowView(kGridViewId);
    frametest::Pump(10);
    ThumbnailControl* grid = page->GetThumbnailView();
    ASSERT_NE(grid, nullptr);
    const long framesBefore = grid->CellFramesDrawn();
    meter.Begin();
    ImportFolder(many);
    ContentItemList* shown = ShowLibrary(200);
    ASSERT_NE(shown, nullptr);
    // Until every shown cell has its picture composed.
    ASSERT_TRUE(PumpUntil([&] { return shown->CountThumbnails() >= 200 && !grid->HasCellsLeftToCompose(); },
                          "the thumbnails to be shown"));
    frametest::Pump(20);
    meter.End();
    std::printf("longest stall importing 200 photos: %.1f ms (%d turns)\n", meter.LongestStall(), meter.Turns());
    EXPECT_GE(shown->GetCount(), 200u);
    // Each cell composed onto its look's one tiled frame (three looks at most), not tiled cell by cell.
    EXPECT_LE(grid->CellFramesDrawn() - framesBefore, 3);
}

// A 4000 x 3000 photo opens in the single view, and repaints of it blit what was converted once.
TEST_F(StallTest, OpeningABigPhotoKeepsTheLoopTurning)
{
    const std::string big = MakeFolder("stallbig");
    WriteJpeg(wxString::FromUTF8(big + "/big.jpg"), 4000, 3000, 7);
    ImportFolder(big);
    CIPhoto* photo = OpenInSingleView(wxT("stallbig/big.jpg"));
    ASSERT_NE(photo, nullptr);
    SinglePhotoControl* single = page->GetSingleView();
    std::printf("longest stall opening a 4000 x 3000 photo: %.1f ms (%d turns)\n", meter.LongestStall(),
                meter.Turns());

    // Exposures of the same picture at the same zoom and size convert nothing again. Counted from after one
    // exposure of their own: what the loop delivered since the photo was painted (its status, its
    // thumbnail, a layout) may ask for one conversion, at whatever moment the machine delivers it.
    EXPECT_GE(single->PictureConversions(), 1);
    single->Refresh(false);
    single->Update();
    const long conversions = single->PictureConversions();
    for (int paint = 0; paint < 5; ++paint) {
        single->Refresh(false);
        single->Update();
    }
    EXPECT_EQ(conversions, single->PictureConversions());
    page->ShowView(kGridViewId);
    frametest::Pump(10);
}

// A turn in the single view is saved on a worker: the loop turns meanwhile, the file is turned as
// ImageMagick turns it, and the view shows the turned photo.
TEST_F(StallTest, TurningABigPhotoInTheSingleViewKeepsTheLoopTurning)
{
    const wxString path = ImportPhotoToTurn("stallturn");
    const wxString original = path + wxT(".keep");
    ASSERT_TRUE(wxFileExists(original));
    CIPhoto* photo = OpenInSingleView(wxT("stallturn/turn.jpg"));
    ASSERT_NE(photo, nullptr);
    SinglePhotoControl* single = page->GetSingleView();

    meter.Begin();
    {
        const HeldCallWatch save = WatchTheTurnedSave(meter);
        Press(kRotateRightId);
        ASSERT_TRUE(PumpUntil([&] { return photo->width == 3000; }, "the turn to be saved"));
        ExpectSavedOnAWorkerWhileTheLoopTurned(save, meter);
    }
    ASSERT_TRUE(PumpUntil([&] { return single->HasPicture(); }, "the turn to be shown"));
    frametest::Pump(20);
    meter.End();
    std::printf("longest stall turning a 4000 x 3000 photo: %.1f ms (%d turns)\n", meter.LongestStall(),
                meter.Turns());

    ASSERT_NE(photo->fullImage, nullptr);
    EXPECT_EQ(wxSize(3000, 4000), photo->fullImage->GetImage()->GetSize());
    EXPECT_NE(wxString::npos, single->StatusLine().Find(wxT("3000x4000")));
    ExpectTurnedClockwise(path, original);
    page->ShowView(kGridViewId);
    frametest::Pump(10);
}

// A turn from the grid is saved on a worker too, however few photos are selected: the loop turns
// meanwhile, the file and the cell's thumbnail are turned, and the grid keeps no full image.
TEST_F(StallTest, TurningABigPhotoInTheGridKeepsTheLoopTurning)
{
    const wxString path = ImportPhotoToTurn("stallgridturn");
    const wxString original = path + wxT(".keep");
    ASSERT_TRUE(wxFileExists(original));
    page->ShowView(kGridViewId);
    ContentItemList* shown = ShowLibrary(1);
    ASSERT_NE(shown, nullptr);
    const long index = IndexOf(shown, wxT("stallgridturn/turn.jpg"));
    ASSERT_GE(index, 0);
    auto* photo = static_cast<CIPhoto*>(shown->GetItem(index));
    // Scrolled to, as a person does: the grid loads the thumbnails it shows.
    ThumbnailControl* grid = page->GetThumbnailView();
    ASSERT_NE(grid, nullptr);
    int unitX = 0;
    int unitY = 0;
    grid->GetScrollPixelsPerUnit(&unitX, &unitY);
    grid->Scroll(0, unitY > 0 ? grid->GetCellRect(grid->IndexToPosition(index)).y / unitY : 0);
    ASSERT_TRUE(PumpUntil([&] { return photo->HasThumbnail(); }, "the photo's thumbnail"));
    shown->SelectAll(false);
    photo->selected = true;
    frametest::Pump(10);

    meter.Begin();
    {
        const HeldCallWatch save = WatchTheTurnedSave(meter);
        Press(kRotateRightId);
        ASSERT_TRUE(PumpUntil([&] { return photo->width == 3000; }, "the turn to be saved"));
        ExpectSavedOnAWorkerWhileTheLoopTurned(save, meter);
    }
    frametest::Pump(20);
    meter.End();
    std::printf("longest stall turning a 4000 x 3000 photo from the grid: %.1f ms (%d turns)\n",
                meter.LongestStall(), meter.Turns());

    EXPECT_EQ(4000, photo->height);
    EXPECT_EQ(nullptr, photo->fullImage) << "the grid shows thumbnails only";
    ASSERT_TRUE(photo->HasThumbnail());
    const wxImage* thumbnail = photo->ThumbnailForPaint();
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_LT(thumbnail->GetWidth(), thumbnail->GetHeight()) << "the thumbnail is upright too";
    ExpectTurnedClockwise(path, original);
}

// A reload (photos came in, one of the shown ones was selected) paints the cell that changed again, and
// only it: each reload of an import painted the whole grid, and the page and frame under it with it.
TEST_F(StallTest, AReloadRepaintsOnlyTheCellThatChanged)
{
    ThumbnailControl* grid = ShowFullGrid();
    ASSERT_NE(grid, nullptr);
    ContentItemList* shown = page->GetShownList();
    ContentItem* second = shown->GetItem(grid->PositionToIndex(1));
    ASSERT_NE(second, nullptr);
    const long blitted = grid->CellsBlitted();
    second->selected = true;
    page->Reload();
    ASSERT_TRUE(PumpUntil([&] { return grid->CellsBlitted() > blitted; }, "the selected cell to be painted"));
    frametest::Pump(20);
    EXPECT_EQ(1, grid->CellsBlitted() - blitted);
    second->selected = false;
}

// The toolkit paints the page and the frame under any part of the grid that is invalid before the grid
// itself: a cell repainted paints no framed background under it, since the grid covers it whole.
TEST_F(StallTest, ACellRepaintedPaintsNoFramedBackgroundUnderIt)
{
    ThumbnailControl* grid = ShowFullGrid();
    ASSERT_NE(grid, nullptr);
    const long long framedBefore = PixelsPaintedOffScreen();
    const long blitted = grid->CellsBlitted();
    const int cell = grid->GetGeometry().CellSize();
    grid->RefreshRect(wxRect(cell / 2, cell / 2, 5, 5), false);
    ASSERT_TRUE(PumpUntil([&] { return grid->CellsBlitted() > blitted; }, "the cell to be painted"));
    frametest::Pump(10);
    EXPECT_EQ(1, grid->CellsBlitted() - blitted);
    EXPECT_EQ(0, PixelsPaintedOffScreen() - framedBefore) << "pixels of skin painted";
}

// The toolkit sends every window of the frame a size event whenever a panel shows or hides, most with the
// size unchanged. Such an event repaints nothing: after it one small area of the grid is marked for
// repainting, and the toolkit's next paint (which paints every window with something invalid) paints that
// one cell and nothing else.
TEST_F(StallTest, ASizeEventThatChangesNoSizeRepaintsNothing)
{
    ThumbnailControl* grid = ShowFullGrid();
    ASSERT_NE(grid, nullptr);
    VynTreeCtl* tree = frametest::Tree();
    ASSERT_NE(tree, nullptr);
    PaintCounter treePaints(tree);
    struct Case
    {
        const char* name;
        wxWindow* window;
    };
    // The frame owns the framed sizers of the frame and of the tree column.
    const Case cases[] = {{"the grid", grid}, {"the tree", tree}, {"the frame", Frame()}};
    const int cell = grid->GetGeometry().CellSize();
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const long blitted = grid->CellsBlitted();
        const int treePainted = treePaints.paints;
        const long long framed = PixelsPaintedOffScreen();
        wxSizeEvent same(each.window->GetSize(), each.window->GetId());
        same.SetEventObject(each.window);
        each.window->GetEventHandler()->ProcessEvent(same);
        grid->RefreshRect(wxRect(cell / 2, cell / 2, 5, 5), false);
        ASSERT_TRUE(PumpUntil([&] { return grid->CellsBlitted() > blitted; }, "the marked cell to be painted"));
        frametest::Pump(10);
        EXPECT_EQ(1, grid->CellsBlitted() - blitted) << "cells painted";
        EXPECT_EQ(0, treePaints.paints - treePainted) << "paints of the tree";
        EXPECT_EQ(0, PixelsPaintedOffScreen() - framed) << "pixels of skin painted";
    }
}

// A frame of the whole window waits on no reply from the display server: such a wait lasts until the
// server has drawn all that was sent before it, and without a compositing window manager the toolkit
// asked once a frame whether one had come.
TEST_F(StallTest, FramesWaitOnNoReplyFromTheDisplay)
{
    ThumbnailControl* grid = ShowFullGrid();
    ASSERT_NE(grid, nullptr);
    PaintCounter gridPaints(grid);
    PaintCounter framePaints(Frame());
    // The display's pointer starts in the middle of the screen, over the window, where the toolkit's
    // hover timer (a tooltip's) asks the server where the pointer is, once, whenever it runs out.
    const wxRect window = Frame()->GetScreenRect();
    const wxPoint outside(window.GetRight() + 1, window.GetBottom() + 1);
    ASSERT_TRUE(wxRect(wxGetDisplaySize()).Contains(outside)) << "the screen has room beside the window";
    Frame()->WarpPointer(outside.x - window.x, outside.y - window.y);
    ASSERT_TRUE(PumpUntil([&] { return !window.Contains(wxGetMousePosition()); }, "the pointer to leave the window"));
    frametest::Pump(10);
    constexpr int kFrames = 10;
    const long before = DisplayRoundTripsOfGuiThread();
    for (int frame = 1; frame <= kFrames; ++frame) {
        Frame()->Refresh();
        ASSERT_TRUE(PumpUntil([&] { return gridPaints.paints >= frame && framePaints.paints >= frame; },
                              "the window to be painted again"));
    }
    EXPECT_EQ(0, DisplayRoundTripsOfGuiThread() - before) << "round trips in " << kFrames << " frames";
}

// A repaint of the whole window (what showing or hiding a panel causes) puts the skins from their kept
// drawings, none tiled again, and only where the grid does not cover them. Each skin (the frame's, the
// page's, the panels') used to be tiled afresh and put as one box over all its invalid part, the grid's
// included: together more than twice the window's pixels, where beside the grid they are less than it.
TEST_F(StallTest, AWholeWindowRepaintPutsSkinOnlyBesideTheGrid)
{
    ThumbnailControl* grid = ShowFullGrid();
    ASSERT_NE(grid, nullptr);
    PaintCounter gridPaints(grid);
    Frame()->Refresh();
    ASSERT_TRUE(PumpUntil([&] { return gridPaints.paints >= 1; }, "the window to be painted"));
    frametest::Pump(10);
    const long drawsBefore = KeptBackground::DrawsOfAll();
    const long long pixelsBefore = PixelsPaintedOffScreen();
    Frame()->Refresh();
    ASSERT_TRUE(PumpUntil([&] { return gridPaints.paints >= 2; }, "the window to be painted again"));
    frametest::Pump(10);
    const wxSize window = Frame()->GetClientSize();
    const long long windowPixels = static_cast<long long>(window.x) * window.y;
    const long long skinPixels = PixelsPaintedOffScreen() - pixelsBefore;
    std::printf("skin pixels of a whole repaint: %lld, the window's %lld\n", skinPixels, windowPixels);
    EXPECT_LT(skinPixels, windowPixels);
    EXPECT_EQ(0, KeptBackground::DrawsOfAll() - drawsBefore) << "skins tiled again";
}

// The views report their state on every change of it, mostly in the same words: the status line is
// painted again only when its words change.
TEST_F(StallTest, TheSameStatusAgainRepaintsNothing)
{
    ThumbnailControl* grid = ShowFullGrid();
    ASSERT_NE(grid, nullptr);
    auto* status = wxDynamicCast(page->FindWindow(wxT("EnvelopeStatusBar")), EnvelopeStatusBar);
    ASSERT_NE(status, nullptr);
    PaintCounter statusPaints(status);
    const int cell = grid->GetGeometry().CellSize();
    // Until the grid's next paint, which comes in the same frame as any the status line has due.
    auto paintAFrame = [&] {
        const long blitted = grid->CellsBlitted();
        grid->RefreshRect(wxRect(cell / 2, cell / 2, 5, 5), false);
        return PumpUntil([&] { return grid->CellsBlitted() > blitted; }, "the marked cell to be painted");
    };
    const wxString words = status->GetText();
    for (int i = 0; i < 3; ++i)
        status->SetText(words);
    ASSERT_TRUE(paintAFrame());
    EXPECT_EQ(0, statusPaints.paints) << "paints for the same words";
    status->SetText(words + wxT(" and more"));
    ASSERT_TRUE(paintAFrame());
    EXPECT_EQ(1, statusPaints.paints) << "paints for new words";
    status->SetText(words);
}
