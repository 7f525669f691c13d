// The photo grid on the photo page under a real display: thumbnails from the real loader thread,
// selection by mouse and keys, the status text, the drag payload, the size slider and rotation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <cstring>
#include <memory>
#include <vector>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "app/common/ProgramEvents.h"
#include "app/common/UnreadablePhotos.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "library/VynContentDataObject.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "ui/ZKSlider.h"
#include "ui/ZKSliderEvent.h"
#include "ui/content/EnvelopeBase.h"
#include "views/PhotoEnvelope.h"
#include "views/SinglePhotoControl.h"
#include "views/ThumbnailControl.h"

namespace {

class GridTest : public ::testing::Test
{
protected:
    void Show(int count)
    {
        for (int i = 0; i < count; ++i)
            source.Add({64 + i, 48, "2009-02-03 10:00:00"});
        fixture.page->ShowNodeContent(source.list);
        grid = fixture.page->GetThumbnailView();
        Drain();
    }
    wxPoint Centre(long position) const
    {
        const wxRect cell = grid->GetCellRect(position);
        return wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2);
    }
    std::vector<long> Selected() const { return SelectedIndexes(*source.list); }
    // What a repaint of the client area draws, once every cell that shows has been composed.
    wxImage Paint()
    {
        const wxSize client = grid->wxWindow::GetClientSize();
        wxBitmap canvas(client.x, client.y, 24);
        wxMemoryDC dc(canvas);
        for (int paint = 0; paint < 100; ++paint) {
            grid->DrawCells(dc);
            if (!grid->HasCellsLeftToCompose())
                break;
        }
        dc.SelectObject(wxNullBitmap);
        return canvas.ConvertToImage();
    }
    // Every photo a picture of one colour as large as the cell's picture box, with the loader stopped: it
    // puts none of the files' photos over them.
    template <typename ColourOf>
    void SetSolidPhotos(int count, ColourOf colourOf)
    {
        source.list->thumbnailsEnabled = false;
        source.list->StopLoadThread();
        const int box = grid->GetGeometry().PictureBox();
        for (long i = 0; i < count; ++i) {
            const wxColour colour = colourOf(i);
            wxImage solid(box, box);
            solid.SetRGB(wxRect(0, 0, box, box), colour.Red(), colour.Green(), colour.Blue());
            source.list->GetItem(i)->SetThumbnail(new wxImage(solid));
        }
    }
    static bool SameImage(const wxImage& a, const wxImage& b)
    {
        return a.GetSize() == b.GetSize() &&
               memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
    }

    PageFixture fixture;
    PhotoSource source;
    ThumbnailControl* grid = nullptr;
};

}  // namespace

TEST_F(GridTest, LoaderFillsTheCellsTheGeometryPlaces)
{
    Show(12);
    ASSERT_EQ(grid, fixture.page->GetCurrentView());
    EXPECT_TRUE(grid->IsShown());
    source.list->StartLoadThread(320, 320, fixture.page);
    ASSERT_TRUE(PumpUntil([&] { return source.list->CountThumbnails() == 12; }, "twelve thumbnails"));
    EXPECT_EQ(12, grid->GetVisibleCount());
    const int width = grid->wxWindow::GetClientSize().GetWidth();
    const int columns = width / 176;
    ASSERT_GT(columns, 1);
    EXPECT_EQ(wxRect(176, 0, 176, 176), grid->GetCellRect(1));
    EXPECT_EQ(wxRect(0, 176, 176, 176), grid->GetCellRect(columns));
    EXPECT_EQ(columns + 1, grid->HitTest(wxPoint(176 + 5, 176 + 5)));
    EXPECT_EQ(-1, grid->HitTest(wxPoint(columns * 176 + 2, 5))) << "right of the last column";
    EXPECT_NE(wxString::npos, grid->GetStatusText().Find(wxT("My Computer, 12 photos")));
    Screenshot(wxT("photo_grid"));
}

TEST_F(GridTest, RepaintDrawsTheSamePixelsAndFollowsAReplacedThumbnail)
{
    Show(6);
    source.list->StartLoadThread(320, 320, fixture.page);
    ASSERT_TRUE(PumpUntil([&] { return source.list->CountThumbnails() == 6; }, "six thumbnails"));
    const auto paint = [this] { return Paint(); };
    const wxImage first = paint();
    const wxImage second = paint();
    EXPECT_TRUE(SameImage(first, second)) << "a repaint from the kept pictures matches the first paint";

    // A cell that changes its look is composed again, and drawn as before once the look returns.
    ContentItem* item = source.list->GetItem(1);
    const wxRect frame = grid->GetCellRect(1);
    const wxPoint corner(frame.x + frame.width / 2, frame.y + grid->GetGeometry().betweenThumbsMargin + 3);
    item->selected = true;
    const wxImage selected = paint();
    EXPECT_NE(first.GetRed(corner.x, corner.y), selected.GetRed(corner.x, corner.y)) << "the selected look shows";
    item->selected = false;
    const wxImage plainAgain = paint();
    EXPECT_TRUE(SameImage(first, plainAgain));

    wxImage red(item->thumbnail->GetWidth(), item->thumbnail->GetHeight());
    red.SetRGB(wxRect(0, 0, red.GetWidth(), red.GetHeight()), 255, 0, 0);
    item->SetThumbnail(new wxImage(red));
    const wxImage third = paint();
    const wxPoint centre = Centre(1);
    EXPECT_EQ(255, third.GetRed(centre.x, centre.y));
    EXPECT_EQ(0, third.GetGreen(centre.x, centre.y)) << "a replaced thumbnail is drawn, not the kept picture";
}

// Around its cells the view shows the grid's background and nothing else: beside the columns, after a
// last row that ends early and below the last row, at the top of the list and scrolled to its end. The
// canvas starts in a colour the grid never paints, so a gap left unpainted shows too.
class GridBackgroundTest : public GridTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(GridBackgroundTest, TheViewOutsideTheCellsIsTheBackground)
{
    Show(GetParam());
    source.list->thumbnailsEnabled = false;
    const wxColour background(10, 200, 30);
    grid->ChangeBackgroundColour(background);
    const wxSize client = grid->wxWindow::GetClientSize();
    for (const bool atEnd : {false, true}) {
        SCOPED_TRACE(atEnd ? "scrolled to the end" : "at the top");
        grid->Scroll(0, atEnd ? 1000000 : 0);
        const wxPoint start = grid->CalcUnscrolledPosition(wxPoint(0, 0));
        wxBitmap canvas(client.x, client.y, 24);
        wxMemoryDC dc(canvas);
        for (int paint = 0; paint < 100; ++paint) {
            // Each paint moves the origin by the scroll from where it finds it, as on a fresh paint DC.
            dc.SetDeviceOrigin(0, 0);
            dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
            dc.Clear();
            grid->DrawCells(dc);
            if (!grid->HasCellsLeftToCompose())
                break;
        }
        dc.SelectObject(wxNullBitmap);
        const wxImage painted = canvas.ConvertToImage();
        std::vector<bool> inCell(static_cast<size_t>(client.x) * client.y, false);
        for (long position = 0; position < GetParam(); ++position) {
            const wxRect cell = grid->GetCellRect(position);
            const wxRect shown = wxRect(cell.GetPosition() - start, cell.GetSize()).Intersect(wxRect(client));
            for (int y = shown.y; y < shown.GetBottom() + 1 && !shown.IsEmpty(); ++y)
                std::fill_n(inCell.begin() + static_cast<long>(y) * client.x + shown.x, shown.width, true);
        }
        long outside = 0;
        long wrong = 0;
        for (int y = 0; y < client.y; ++y)
            for (int x = 0; x < client.x; ++x) {
                if (inCell[static_cast<size_t>(y) * client.x + x])
                    continue;
                ++outside;
                const wxColour pixel(painted.GetRed(x, y), painted.GetGreen(x, y), painted.GetBlue(x, y));
                wrong += pixel == background ? 0 : 1;
            }
        EXPECT_GT(outside, 0) << "the view has room beside the cells";
        EXPECT_EQ(0, wrong) << "pixels outside the cells that are not the background, of " << outside;
    }
}

// Fewer photos than a row, a few rows that end early, and more than a view holds.
INSTANTIATE_TEST_SUITE_P(Counts, GridBackgroundTest, ::testing::Values(1, 9, 61));

// Every cell that shows, whole or in part, shows its own photo: each photo a solid colour of its own at
// the picture box's size (so nothing is scaled), the canvas cleared to a colour no photo has, and the
// middle of each cell's visible picture read back, at the top, scrolled by part of a row and at the end.
TEST_F(GridTest, EveryShownCellShowsItsOwnPhoto)
{
    const int count = 61;
    Show(count);
    const int box = grid->GetGeometry().PictureBox();
    ASSERT_GT(box, 4);
    const auto colourOf = [](long i) {
        return wxColour(static_cast<unsigned char>(20 + i * 3), static_cast<unsigned char>(250 - i * 2),
                        static_cast<unsigned char>(i * 53 % 200));
    };
    // The grid's first paints started the list's loader.
    SetSolidPhotos(count, colourOf);
    const wxSize client = grid->wxWindow::GetClientSize();
    const int unit = ThumbnailGridGeometry::kPixelsPerScrollUnit;
    const struct
    {
        const char* what;
        int units;
    } views[] = {{"at the top", 0}, {"part of a row down", 5}, {"at the end", 1000000}};
    for (const auto& view : views) {
        SCOPED_TRACE(view.what);
        grid->Scroll(0, view.units);
        const wxPoint start = grid->CalcUnscrolledPosition(wxPoint(0, 0));
        if (view.units > 0 && view.units < 1000)
            ASSERT_EQ(view.units * unit, start.y) << "the view starts inside the first row";
        wxBitmap canvas(client.x, client.y, 24);
        wxMemoryDC dc(canvas);
        dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
        dc.Clear();
        for (int paint = 0; paint < 100; ++paint) {
            dc.SetDeviceOrigin(0, 0);
            grid->DrawCells(dc);
            if (!grid->HasCellsLeftToCompose())
                break;
        }
        dc.SelectObject(wxNullBitmap);
        const wxImage painted = canvas.ConvertToImage();
        int checked = 0;
        bool partOfACell = false;
        for (long position = 0; position < count; ++position) {
            const wxRect cell = grid->GetCellRect(position);
            const wxRect picture(cell.x + (cell.width - box) / 2 - start.x, cell.y + (cell.height - box) / 2 - start.y,
                                 box, box);
            const wxRect shown = picture.Intersect(wxRect(client));
            if (shown.IsEmpty())
                continue;
            partOfACell = partOfACell || shown.height < box;
            const int x = shown.x + shown.width / 2;
            const int y = shown.y + shown.height / 2;
            const wxColour pixel(painted.GetRed(x, y), painted.GetGreen(x, y), painted.GetBlue(x, y));
            EXPECT_EQ(colourOf(position).GetAsString(wxC2S_CSS_SYNTAX).ToStdString(),
                      pixel.GetAsString(wxC2S_CSS_SYNTAX).ToStdString())
                << "photo " << position << " at " << x << "," << y;
            ++checked;
        }
        EXPECT_GT(checked, 1);
        if (view.units > 0)
            EXPECT_TRUE(partOfACell) << "a cell that shows in part is among them";
    }
}

// A DC that scales is drawn the toolkit's way from the same kept cells: at half size, each cell's
// picture keeps its photo's colour.
TEST_F(GridTest, ADcThatScalesShowsEveryCellsOwnPhoto)
{
    const int count = 6;
    Show(count);
    const wxColour colours[count] = {wxColour(200, 30, 90), wxColour(10, 220, 40),  wxColour(60, 70, 240),
                                     wxColour(250, 250, 0), wxColour(0, 120, 120), wxColour(140, 0, 200)};
    SetSolidPhotos(count, [&](long i) { return colours[i]; });
    Paint();
    const wxSize client = grid->wxWindow::GetClientSize();
    wxBitmap canvas(client.x, client.y, 24);
    {
        wxMemoryDC dc(canvas);
        dc.SetLogicalScale(0.5, 0.5);
        grid->DrawCells(dc);
        ASSERT_FALSE(grid->HasCellsLeftToCompose());
    }
    const wxImage painted = canvas.ConvertToImage();
    for (long position = 0; position < count; ++position) {
        const wxPoint centre = Centre(position);
        const int x = centre.x / 2;
        const int y = centre.y / 2;
        ASSERT_LT(y, client.y);
        const wxColour pixel(painted.GetRed(x, y), painted.GetGreen(x, y), painted.GetBlue(x, y));
        EXPECT_EQ(colours[position].GetAsString(wxC2S_CSS_SYNTAX).ToStdString(),
                  pixel.GetAsString(wxC2S_CSS_SYNTAX).ToStdString())
            << "photo " << position;
    }
}

// The composed cells a grid keeps are one for each shown photo, and go with the photos that go.
TEST_F(GridTest, KeptCellsAreTheShownOnesAndGoWithTheirPhotos)
{
    const int count = 40;
    Show(count);
    source.list->thumbnailsEnabled = false;
    source.list->StopLoadThread();
    const wxSize client = grid->wxWindow::GetClientSize();
    const int cell = grid->GetGeometry().CellSize();
    const int columns = client.x / cell;
    // Rows that show at least in part.
    const int shown = std::min(count, columns * ((client.y + cell - 1) / cell));
    ASSERT_GT(shown, 2 + columns) << "more cells show than a paint keeps beside one shown photo";
    Paint();
    EXPECT_EQ(static_cast<size_t>(shown), grid->KeptCellSurfaces());

    // All but the first photo go: what a paint then keeps is that photo's cell.
    while (source.list->GetCount() > 1)
        source.list->RemoveAt(static_cast<long>(source.list->GetCount()) - 1);
    grid->OnContentNodeChanged();
    Paint();
    EXPECT_EQ(1u, grid->KeptCellSurfaces());
    EXPECT_EQ(1u, grid->KeptCellBlocks());
}

// A photo too thin to keep a pixel across at the cell's size shows its empty frame, and the photos
// after it still show.
TEST_F(GridTest, AThinPhotoDoesNotHideTheCellsAfterIt)
{
    Show(4);
    source.list->StartLoadThread(320, 320, fixture.page);
    ASSERT_TRUE(PumpUntil([&] { return source.list->CountThumbnails() == 4; }, "four thumbnails"));
    source.list->StopLoadThread();
    source.list->thumbnailsEnabled = false;
    const auto paint = [this] { return Paint(); };
    const wxImage all = paint();
    ContentItem* thin = source.list->GetItem(1);
    thin->SetThumbnail(nullptr);
    const wxImage emptyFrame = paint();
    const wxPoint centre = Centre(1);
    ASSERT_NE(all.GetRed(centre.x, centre.y), emptyFrame.GetRed(centre.x, centre.y));
    thin->SetThumbnail(new wxImage(1, 320));
    const wxImage painted = paint();
    EXPECT_TRUE(SameImage(emptyFrame, painted)) << "the thin photo shows its empty frame and every other photo shows";
}

// A photo whose file is damaged is marked as unreadable in its tile, not left looking like one still
// loading; a tile that merely has no picture yet stays plain.
TEST_F(GridTest, ADamagedPhotoIsMarkedUnreadable)
{
    // Damaged before the page is shown: the page's own loader may otherwise read the good file first.
    for (int i = 0; i < 3; ++i)
        source.Add({64 + i, 48, "2009-02-03 10:00:00"});
    WriteBytes(source.list->GetItem(1)->path, 12000, 'x');
    fixture.page->ShowNodeContent(source.list);
    grid = fixture.page->GetThumbnailView();
    Drain();
    source.list->StartLoadThread(320, 320, fixture.page);
    ASSERT_TRUE(PumpUntil([&] { return source.list->CountThumbnails() == 2 && source.list->GetItem(1)->thumbnailFailed; },
                          "the loader to try every photo"));
    const wxImage painted = Paint();
    Screenshot(wxT("photo_grid_unreadable"));
    const auto reddish = [](const wxImage& painted, const wxRect& cell) {
        int count = 0;
        for (int y = cell.y; y < cell.GetBottom(); ++y)
            for (int x = cell.x; x < cell.GetRight(); ++x)
                if (painted.GetRed(x, y) > 150 && painted.GetGreen(x, y) < 80 && painted.GetBlue(x, y) < 80)
                    ++count;
        return count;
    };
    EXPECT_GT(reddish(painted, grid->GetCellRect(1)), 100) << "the damaged photo's tile carries the mark";
    EXPECT_TRUE(IsUnreadablePhoto(source.list->GetItem(1)->path));
    source.list->StopLoadThread();
    source.list->thumbnailsEnabled = false;
    source.list->GetItem(2)->SetThumbnail(nullptr);
    EXPECT_EQ(0, reddish(Paint(), grid->GetCellRect(2))) << "a tile without a picture yet has no mark";
}

TEST_F(GridTest, ClicksFollowTheSelectionRules)
{
    Show(6);
    ContentItemList* list = source.list;
    Click(grid, Centre(1));
    Release(grid, Centre(1));
    EXPECT_EQ(std::vector<long>({1}), Selected());
    EXPECT_EQ(1, list->GetCurrentIndex());

    Move(grid, Centre(4));
    Click(grid, Centre(4), false, true);
    Release(grid, Centre(4));
    EXPECT_EQ(std::vector<long>({1, 2, 3, 4}), Selected()) << "shift selects the range, both ends";

    // A plain click on one of several selected keeps them until the release without motion.
    Move(grid, Centre(2));
    Click(grid, Centre(2));
    EXPECT_EQ(std::vector<long>({1, 2, 3, 4}), Selected());
    Release(grid, Centre(2));
    EXPECT_EQ(std::vector<long>({2}), Selected());

    Click(grid, Centre(2), true);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(-1, list->GetCurrentIndex()) << "ctrl-click on the current item leaves none current";

    Click(grid, Centre(0));
    Click(grid, Centre(5), true);
    EXPECT_EQ(std::vector<long>({0, 5}), Selected());
    Click(grid, wxPoint(grid->wxWindow::GetClientSize().GetWidth() - 2, 2));
    EXPECT_TRUE(Selected().empty()) << "a click beside the cells clears the selection";
    EXPECT_EQ(-1, list->GetCurrentIndex());
}

TEST_F(GridTest, KeysMoveSelectActivateAndDelete)
{
    Show(7);
    ContentItemList* list = source.list;
    const long columns = grid->wxWindow::GetClientSize().GetWidth() / 176;
    ASSERT_GE(columns, 3);
    PressKey(grid, WXK_RIGHT);
    EXPECT_EQ(-1, list->GetCurrentIndex()) << "arrows do nothing without a current item";
    Click(grid, Centre(0));
    PressKey(grid, WXK_UP);
    EXPECT_EQ(0, list->GetCurrentIndex()) << "up on the first row";
    PressKey(grid, WXK_DOWN);
    EXPECT_EQ(columns, list->GetCurrentIndex());
    PressKey(grid, WXK_RIGHT, false, true);
    EXPECT_EQ(columns + 1, list->GetCurrentIndex());
    EXPECT_TRUE(list->GetItem(columns)->selected && list->GetItem(columns + 1)->selected);
    list->SetCurrentIndex(6);
    PressKey(grid, WXK_RIGHT);
    EXPECT_EQ(6, list->GetCurrentIndex()) << "right on the last item";

    PressKey(grid, 'A', true);
    EXPECT_EQ(7u, Selected().size());

    int deletes = 0;
    fixture.page->Bind(wxEVT_MENU, [&](wxCommandEvent& event) { deletes += event.GetId() == 6141; event.Skip(false); },
                       6141);
    PressKey(grid, WXK_DELETE);
    EXPECT_EQ(1, deletes);

    list->SetCurrentIndex(-1);
    PressKey(grid, WXK_RETURN);
    EXPECT_EQ(grid, fixture.page->GetCurrentView()) << "enter without a current item sends nothing";
    list->SetCurrentIndex(3);
    PressKey(grid, WXK_RETURN);
    EXPECT_EQ(fixture.page->GetSingleView(), fixture.page->GetCurrentView()) << "activation shows the photo";
}

TEST_F(GridTest, DoubleClickShowsThePhotoAndStatusNamesIt)
{
    Show(3);
    DoubleClick(grid, Centre(2));
    EXPECT_EQ(2, source.list->GetCurrentIndex());
    SinglePhotoControl* single = fixture.page->GetSingleView();
    ASSERT_EQ(single, fixture.page->GetCurrentView());
    WaitForPhoto(single);
    EXPECT_NE(wxString::npos, single->GetStatusText().Find(source.list->GetItem(2)->path));
    EXPECT_NE(wxString::npos, single->GetStatusText().Find(wxT("66x48")));
}

TEST_F(GridTest, DragCarriesEverySelectedItemOfTheList)
{
    Show(4);
    source.list->GetItem(0)->selected = true;
    source.list->GetItem(3)->selected = true;
    std::unique_ptr<VynContentDataObject> payload(grid->MakeDragPayload());
    const std::vector<ContentRecord>& records = payload->GetRecords();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(source.list->GetItem(0)->path, records[0].path);
    EXPECT_EQ(source.list->GetItem(3)->path, records[1].path);
}

TEST_F(GridTest, SliderSetsTheThumbnailSize)
{
    Show(10);
    ZKSlider* slider = wxDynamicCast(wxWindow::FindWindowById(kThumbnailSizeSliderId, fixture.page), ZKSlider);
    ASSERT_TRUE(slider) << "the shipped skin gives the grid its size slider";
    EXPECT_EQ(160, slider->GetValue());
    slider->SetValue(96);
    ZKSliderEvent released(EVT_ZKSLIDER_SET, kThumbnailSizeSliderId, 96);
    released.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(released);
    Drain();
    EXPECT_EQ(96, grid->GetGeometry().thumbnailSize);
    EXPECT_EQ(wxRect(112, 0, 112, 112), grid->GetCellRect(1));
}

// A cell's picture is fitted to its picture box again when its thumbnail is replaced by one of another
// shape, and when the box changes size while the thumbnail stays the same: the long side fills the box,
// the short one is as much shorter as the photo's (within a pixel of rounding).
TEST_F(GridTest, ACellFitsAReplacedThumbnailAndANewPictureBox)
{
    Show(3);
    source.list->thumbnailsEnabled = false;
    source.list->StopLoadThread();
    ZKSlider* slider = wxDynamicCast(wxWindow::FindWindowById(kThumbnailSizeSliderId, fixture.page), ZKSlider);
    ASSERT_TRUE(slider);
    const auto setThumbnailSize = [&](int size) {
        slider->SetValue(size);
        ZKSliderEvent released(EVT_ZKSLIDER_SET, kThumbnailSizeSliderId, size);
        released.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(released);
        Drain();
    };
    const int firstBox = grid->GetGeometry().PictureBox();
    ASSERT_GT(firstBox, 40);
    // Sides in quarters of the first picture box; a null colour keeps the thumbnail as it is.
    const struct
    {
        const char* what;
        int thumbnailSize;
        int quartersWide;
        int quartersHigh;
        wxColour colour;
    } steps[] = {
        {"a wide photo", 160, 8, 4, wxColour(230, 20, 20)},
        {"replaced by a tall one", 160, 2, 4, wxColour(20, 210, 40)},
        {"replaced by a square one", 160, 4, 4, wxColour(30, 40, 220)},
        {"replaced by a tall one again", 160, 3, 6, wxColour(240, 200, 0)},
        {"the same photo in a smaller box", 96, 0, 0, wxColour()},
        {"the same photo in a larger box", 200, 0, 0, wxColour()},
        {"replaced by a wide one in that box", 200, 6, 2, wxColour(0, 200, 200)},
    };
    ContentItem* item = source.list->GetItem(1);
    wxColour shown;
    int wide = 0;
    int high = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.thumbnailSize != grid->GetGeometry().thumbnailSize)
            setThumbnailSize(step.thumbnailSize);
        ASSERT_EQ(step.thumbnailSize, grid->GetGeometry().thumbnailSize);
        if (step.colour.IsOk()) {
            wide = firstBox * step.quartersWide / 4;
            high = firstBox * step.quartersHigh / 4;
            wxImage solid(wide, high);
            solid.SetRGB(wxRect(0, 0, wide, high), step.colour.Red(), step.colour.Green(), step.colour.Blue());
            item->SetThumbnail(new wxImage(solid));
            shown = step.colour;
        }
        const int box = grid->GetGeometry().PictureBox();
        const wxSize expected = wide >= high ? wxSize(box, high * box / wide) : wxSize(wide * box / high, box);
        const wxImage painted = Paint();
        const wxRect cell = grid->GetCellRect(1);
        ASSERT_LE(cell.GetBottom(), painted.GetHeight() - 1);
        // The extent of the photo's colour in its cell.
        wxRect extent;
        for (int y = cell.y; y <= cell.GetBottom(); ++y)
            for (int x = cell.x; x <= cell.GetRight(); ++x)
                if (std::abs(painted.GetRed(x, y) - shown.Red()) < 8 && std::abs(painted.GetGreen(x, y) - shown.Green()) < 8 &&
                    std::abs(painted.GetBlue(x, y) - shown.Blue()) < 8)
                    extent.Union(wxRect(x, y, 1, 1));
        EXPECT_NEAR(expected.x, extent.width, 1) << "box " << box << ", photo " << wide << "x" << high;
        EXPECT_NEAR(expected.y, extent.height, 1) << "box " << box << ", photo " << wide << "x" << high;
        // Centred in the cell.
        EXPECT_NEAR(cell.x + cell.width / 2, extent.x + extent.width / 2, 1);
        EXPECT_NEAR(cell.y + cell.height / 2, extent.y + extent.height / 2, 1);
    }
}

// The cells are laid out for the client area the toolkit gives now: the window made narrower and wider
// again. Each shown cell's middle shows its own photo where the grid says the cell is.
TEST_F(GridTest, CellsFollowTheClientAreaAsTheWindowChanges)
{
    const int count = 40;
    Show(count);
    const auto colourOf = [](long i) {
        return wxColour(static_cast<unsigned char>(40 + i * 5), static_cast<unsigned char>(230 - i * 4),
                        static_cast<unsigned char>(i * 37 % 200));
    };
    SetSolidPhotos(count, colourOf);
    const int cell = grid->GetGeometry().CellSize();
    const wxSize outer = grid->GetSize();
    // Checks every cell that shows whole, in the client area the toolkit gives.
    const auto checkCells = [&](long shownCount) {
        const wxImage painted = Paint();
        const wxSize client = grid->wxWindow::GetClientSize();
        ASSERT_EQ(client, painted.GetSize());
        int checked = 0;
        for (long position = 0; position < shownCount; ++position) {
            const wxRect where = grid->GetCellRect(position);
            if (!wxRect(client).Contains(where))
                continue;
            const wxPoint centre(where.x + where.width / 2, where.y + where.height / 2);
            const wxColour pixel(painted.GetRed(centre.x, centre.y), painted.GetGreen(centre.x, centre.y),
                                 painted.GetBlue(centre.x, centre.y));
            EXPECT_EQ(colourOf(position).GetAsString(wxC2S_CSS_SYNTAX).ToStdString(),
                      pixel.GetAsString(wxC2S_CSS_SYNTAX).ToStdString())
                << "photo " << position << " at " << centre.x << "," << centre.y << ", client " << client.x;
            ++checked;
        }
        EXPECT_GT(checked, 1);
    };
    const auto resize = [&](int width) {
        grid->SetSize(wxSize(width, outer.y));
        ASSERT_TRUE(PumpUntil([&] { return grid->GetSize().x == width; }, "the grid to take its new width"));
        Drain();
    };
    checkCells(count);
    {
        SCOPED_TRACE("two cells narrower");
        resize(outer.x - 2 * cell);
        checkCells(count);
    }
    {
        SCOPED_TRACE("wide again");
        resize(outer.x);
        checkCells(count);
    }
}

// A grid the toolkit has not laid out yet (hidden, it works the client area out from the scroll bar
// each time it is asked): three columns fill its window exactly, and as photos come and go, whatever the
// toolkit then makes of its scroll bar and client area (once there is one, two columns fit), each cell
// shows its own photo where the grid says the cell is.
TEST_F(GridTest, AGridNotYetLaidOutFollowsItsScrollBar)
{
    ContentItemList list;
    list.thumbnailsEnabled = false;
    const auto colourOf = [](long i) {
        return wxColour(static_cast<unsigned char>(30 + i * 6), static_cast<unsigned char>(220 - i * 5),
                        static_cast<unsigned char>(i * 41 % 200));
    };
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("hidden"), wxDefaultPosition, wxSize(900, 700));
    ThumbnailControl* hidden = new ThumbnailControl(frame, wxID_ANY);
    const int cell = hidden->GetGeometry().CellSize();
    const int box = hidden->GetGeometry().PictureBox();
    const wxSize outer(3 * cell, 2 * cell);
    hidden->SetSize(outer);
    const auto setCount = [&](long count) {
        while (static_cast<long>(list.GetCount()) > count)
            list.RemoveAt(static_cast<long>(list.GetCount()) - 1);
        for (long i = static_cast<long>(list.GetCount()); i < count; ++i) {
            CIPhoto* photo = new CIPhoto(wxString::Format(wxT("/photos/%ld.jpg"), i));
            const wxColour colour = colourOf(i);
            wxImage solid(box, box);
            solid.SetRGB(wxRect(0, 0, box, box), colour.Red(), colour.Green(), colour.Blue());
            photo->SetThumbnail(new wxImage(solid));
            list.AddUnique(photo, true);
        }
        hidden->SetContentNode(&list);
        hidden->Recompute();
    };
    const struct
    {
        const char* what;
        long count;
    } steps[] = {{"one row", 3}, {"rows to scroll", 30}, {"one row again", 3}, {"to scroll again", 30}};
    std::vector<int> columnsSeen;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        setCount(step.count);
        const wxSize client = hidden->wxWindow::GetClientSize();
        const int columns = client.x / cell;
        if (step.count > 3)
            EXPECT_EQ(2, columns) << "the scroll bar takes room: the toolkit's client area is " << client.x << " wide";
        columnsSeen.push_back(columns);
        wxBitmap canvas(client.x, client.y, 24);
        {
            wxMemoryDC dc(canvas);
            for (int paint = 0; paint < 100; ++paint) {
                dc.SetDeviceOrigin(0, 0);
                hidden->DrawCells(dc);
                if (!hidden->HasCellsLeftToCompose())
                    break;
            }
        }
        const wxImage painted = canvas.ConvertToImage();
        for (long position = 0; position < std::min<long>(step.count, 2L * columns); ++position) {
            const wxRect where = hidden->GetCellRect(position);
            const wxPoint centre(where.x + where.width / 2, where.y + where.height / 2);
            ASSERT_TRUE(wxRect(client).Contains(centre));
            const wxColour pixel(painted.GetRed(centre.x, centre.y), painted.GetGreen(centre.x, centre.y),
                                 painted.GetBlue(centre.x, centre.y));
            EXPECT_EQ(colourOf(position).GetAsString(wxC2S_CSS_SYNTAX).ToStdString(),
                      pixel.GetAsString(wxC2S_CSS_SYNTAX).ToStdString())
                << "photo " << position << " at " << centre.x << "," << centre.y;
        }
    }
    EXPECT_EQ(3, columnsSeen.front()) << "without a scroll bar three columns fit";
    hidden->SetContentNode(nullptr);
    delete frame;
}

// A screenful of cells to compose at once (thumbnails arriving during an import, a new look) would hold
// the window for every cell: a paint composes a few, the paints that follow at once compose the rest, and
// then a paint composes nothing.
TEST_F(GridTest, APaintComposesAFewNewCellsAndThePaintsAfterItTheRest)
{
    Show(40);
    source.list->StartLoadThread(320, 320, fixture.page);
    ASSERT_TRUE(PumpUntil([&] { return source.list->CountThumbnails() == 40; }, "forty thumbnails"));
    ASSERT_TRUE(PumpUntil([&] { return !grid->HasCellsLeftToCompose(); }, "the grid to show them"));
    // Selected, every cell takes another look.
    source.list->SelectAll(true);
    const wxSize client = grid->wxWindow::GetClientSize();
    const int cell = grid->GetGeometry().CellSize();
    ASSERT_GT((client.x / cell) * (client.y / cell), ThumbnailControl::kMaxCellsComposedPerPaint)
        << "more cells show than a paint composes";

    wxBitmap canvas(client.x, client.y, 24);
    wxMemoryDC dc(canvas);
    grid->DrawCells(dc);
    EXPECT_EQ(ThumbnailControl::kMaxCellsComposedPerPaint, grid->CellsComposedInLastPaint());
    EXPECT_TRUE(grid->HasCellsLeftToCompose());
    ASSERT_TRUE(PumpUntil([&] { return !grid->HasCellsLeftToCompose(); }, "the next paints to compose the rest"));
    grid->DrawCells(dc);
    EXPECT_EQ(0, grid->CellsComposedInLastPaint());
    EXPECT_FALSE(grid->HasCellsLeftToCompose());
}

// The frame of a cell is tiled from many small pieces: it is tiled once per look, not for every cell,
// so a screenful of cells taking a new look costs one frame.
TEST_F(GridTest, CellsOfOneLookShareOneTiledFrame)
{
    Show(40);
    source.list->StartLoadThread(320, 320, fixture.page);
    ASSERT_TRUE(PumpUntil([&] { return source.list->CountThumbnails() == 40; }, "forty thumbnails"));
    ASSERT_TRUE(PumpUntil([&] { return !grid->HasCellsLeftToCompose(); }, "the grid to show them"));
    const long framesBefore = grid->CellFramesDrawn();
    source.list->SelectAll(true);
    const wxSize client = grid->wxWindow::GetClientSize();
    wxBitmap canvas(client.x, client.y, 24);
    wxMemoryDC dc(canvas);
    grid->DrawCells(dc);
    ASSERT_GT(grid->CellsComposedInLastPaint(), 1);
    EXPECT_EQ(framesBefore + 1, grid->CellFramesDrawn()) << "one frame for the selected look";
    const wxImage drawn = canvas.ConvertToImage();
    // Two selected cells look alike where their pictures do not reach: the frame's corner.
    const wxRect a = grid->GetCellRect(0);
    const wxRect b = grid->GetCellRect(1);
    const int inset = grid->GetGeometry().betweenThumbsMargin + 2;
    EXPECT_EQ(drawn.GetRed(a.x + inset, a.y + inset), drawn.GetRed(b.x + inset, b.y + inset));
}

TEST_F(GridTest, RotationTurnsTheSelectedFilesOnDisk)
{
    Show(3);
    source.list->GetItem(1)->selected = true;
    wxCommandEvent rotate(wxEVT_MENU, kRotateRightId);
    fixture.page->GetEventHandler()->ProcessEvent(rotate);
    Drain();
    wxImage turned(source.list->GetItem(1)->path);
    ASSERT_TRUE(turned.IsOk());
    EXPECT_EQ(wxSize(48, 65), turned.GetSize());
    wxImage untouched(source.list->GetItem(0)->path);
    EXPECT_EQ(wxSize(64, 48), untouched.GetSize());
}

// A print preview over the same list unloads the full images of the photos it does not print; a zoomed
// single view of one of them keeps painting the photo's pixels, not freed memory.
TEST_F(GridTest, ZoomedSinglePhotoKeepsItsPixelsWhenItsFullImageIsUnloaded)
{
    CIPhoto* photo = source.Add({1600, 1200, "2009-02-03 10:00:00"});
    fixture.page->ShowNodeContent(source.list);
    grid = fixture.page->GetThumbnailView();
    Drain();
    DoubleClick(grid, Centre(0));
    SinglePhotoControl* single = fixture.page->GetSingleView();
    ASSERT_EQ(single, fixture.page->GetCurrentView());
    single->ActualSize();
    WaitForPhoto(single);
    ASSERT_TRUE(single->HasPicture());
    const wxRect part(700, 500, 64, 48);
    const wxImage before = single->RenderPart(part);
    ASSERT_TRUE(before.IsOk());

    photo->UnloadFullImage();
    ASSERT_EQ(nullptr, photo->fullImage);
    const wxImage after = single->RenderPart(part);
    EXPECT_TRUE(SameImage(before, after));
    // Against libjpeg's own decode of the file, as the toolkit reads it.
    const wxImage file = wxImage(photo->path).GetSubImage(part);
    ASSERT_TRUE(file.IsOk());
    int worst = 0;
    for (size_t i = 0; i < static_cast<size_t>(part.width) * part.height * 3; ++i)
        worst = std::max(worst, std::abs(int(file.GetData()[i]) - int(after.GetData()[i])));
    EXPECT_LE(worst, 2);
    single->Refresh();
    single->Update();
}
