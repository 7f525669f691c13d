/*
 * Draws single grid cells into bitmaps and judges the renderer by the colours of a few pixels.
 * Every skin image is one solid colour of its own, so a pixel tells which layer was painted there.
 * The tests that draw call Attach first, because its argument decides whether drawing a cell also
 * asks the list for a thumbnail. Drawing is therefore checked for its side effects too: the
 * photo's priority, its use stamp and whether the list's loader runs. The last tests cover the
 * shortening of text to a pixel width and the cloning of a renderer.
 */
#include <thread>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>

#include "GridTestSupport.h"
#include "library/NodeDisk.h"
#include "tests/support/WaitUntil.h"
#include "ui/content/DetailViewRenderer.h"

namespace {

// Draws one cell into a bitmap of the cell's size and returns the pixels.
wxImage DrawCell(ZKGridControl& grid, int row, int col, bool selected)
{
    // The cell's own size is used, but it is drawn at the origin, so the window's scroll position
    // plays no part in the pixels.
    const wxRect cell = grid.CellToRect(row, col);
    wxBitmap bitmap(cell.width, cell.height);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    wxGridCellAttr* attr = grid.GetOrCreateCellAttr(row, col);
    grid.GetRenderer()->Draw(grid, *attr, dc, wxRect(0, 0, cell.width, cell.height), row, col, selected);
    // The grid hands out the attribute with a reference counted for the caller, which has to be
    // given back.
    attr->DecRef();
    // The bitmap has to leave the DC before its pixels are read, or the drawing may not have
    // reached it yet.
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

wxColour At(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

wxColour Centre(const wxImage& image) { return At(image, image.GetWidth() / 2, image.GetHeight() / 2); }

class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        photos = AddPhotos(f.list, {{"one.jpg", 10, "", 1, 1}, {"two.jpg", 10, "", 1, 1}});
        // The clip gets a path beside the first photo, but no file is written there: the item is
        // needed for its icon and sits at row 2.
        video = new CIVideo(photos[0]->path.BeforeLast('/') + wxT("/clip.avi"));
        f.list.AddUnique(video, true);
        // The loader reads the files through their source.
        for (ContentItem* item : {static_cast<ContentItem*>(photos[0]), static_cast<ContentItem*>(photos[1]),
                                  static_cast<ContentItem*>(video)})
            item->ownerNode = &node;
    }

    void Attach(int32_t noThumbnails)
    {
        f.table = new DetailsTestTable(&f.list, noThumbnails);
        f.grid->SetContentTable(f.table);
    }

    // The items in f.list point to this node. Members are destroyed in reverse order, so declaring
    // it before f keeps it alive longer than the list.
    NodeDisk node;
    GridFixture f;
    std::vector<CIPhoto*> photos;
    CIVideo* video = nullptr;
};

TEST_F(RendererTest, BackgroundsFollowSelection)
{
    Attach(1);
    EXPECT_EQ(kRowColour, At(DrawCell(*f.grid, 0, 3, false), 1, 1));
    EXPECT_EQ(kSelectedRowColour, At(DrawCell(*f.grid, 0, 3, true), 1, 1));
}

TEST_F(RendererTest, ThumbnailCellShowsTypeIconUntilTheThumbnailLoads)
{
    Attach(0);
    // With loading off, the cell's request stays as it made it: no loader can take the photo meanwhile.
    f.list.thumbnailsEnabled = false;
    ASSERT_EQ(nullptr, photos[0]->thumbnail);
    const wxImage before = DrawCell(*f.grid, 0, 0, false);
    // The box is 40 pixels wide and the icon 12, so the centre shows the icon, while one pixel
    // inside the box's left edge, 19 left of the centre, shows the background.
    EXPECT_EQ(kPhotoIconColour, Centre(before));
    // The thumbnail background frames the icon.
    EXPECT_EQ(kThumbBackColour, At(before, before.GetWidth() / 2 - kThumbBoxWidth / 2 + 1, before.GetHeight() / 2));
    // Drawing raised the priority although loading is off; the switch holds back the loader, not
    // the request.
    EXPECT_EQ(2, photos[0]->thumbnailPriority);
    EXPECT_FALSE(f.list.IsLoaderRunning());

    // With loading on, the cell asks the loader to run: wait for it to load the real file.
    f.list.thumbnailsEnabled = true;
    DrawCell(*f.grid, 0, 0, false);
    // Both conditions count: a thumbnail may be there while the loader is still busy, and an idle
    // loader may not have started on this photo.
    WaitUntil(
        [&] {
            DrainEvents();
            return !f.list.IsLoaderRunning() && photos[0]->thumbnail;
        },
        "the loader to load the photo's thumbnail");
    f.list.StopLoadThread();
    ASSERT_NE(nullptr, photos[0]->thumbnail);
    const uint64_t stamp = photos[0]->useStamp;
    const wxImage after = DrawCell(*f.grid, 0, 0, false);
    // The colour of the loaded picture is not fixed here, so it is enough that neither the icon
    // nor the bare box shows at the centre.
    EXPECT_NE(kPhotoIconColour, Centre(after));
    EXPECT_NE(kThumbBackColour, Centre(after));
    EXPECT_GT(photos[0]->useStamp, stamp);

    // The video icon for videos.
    f.list.thumbnailsEnabled = false;
    EXPECT_EQ(kVideoIconColour, Centre(DrawCell(*f.grid, 2, 0, false)));
}

TEST_F(RendererTest, TransferTableNeverAsksForThumbnails)
{
    Attach(1);
    f.list.thumbnailsEnabled = true;
    // The list would allow loading now, so the untouched priority and the idle loader come from
    // the table's own setting.
    EXPECT_EQ(kPhotoIconColour, Centre(DrawCell(*f.grid, 1, 0, false)));
    EXPECT_EQ(0, photos[1]->thumbnailPriority);
    EXPECT_FALSE(f.list.IsLoaderRunning());

    // A loaded thumbnail is drawn scaled into the box, without stamping the item.
    wxImage* thumbnail = new wxImage(64, 48);
    thumbnail->SetRGB(wxRect(0, 0, 64, 48), 1, 2, 3);
    photos[1]->SetThumbnail(thumbnail);
    const uint64_t stamp = photos[1]->useStamp;
    const wxImage drawn = DrawCell(*f.grid, 1, 0, false);
    EXPECT_EQ(wxColour(1, 2, 3), Centre(drawn));
    // 64 x 48 into 40 x 21: 28 x 21, centred.
    const int cx = drawn.GetWidth() / 2;
    const int cy = drawn.GetHeight() / 2;
    // Half of 28 is 14, so 13 left of the centre is still picture, and 16 left is outside it but
    // within the 20 pixels of the half box.
    EXPECT_EQ(wxColour(1, 2, 3), At(drawn, cx - 13, cy));
    EXPECT_EQ(kThumbBackColour, At(drawn, cx - 16, cy));
    EXPECT_EQ(stamp, photos[1]->useStamp);
}

TEST_F(RendererTest, MissingGraphicsAndIconsDrawNothingExtra)
{
    Attach(1);
    f.grid->GetRenderer()->SetGraphics(wxNullBitmap, wxNullBitmap, wxNullBitmap, wxNullBitmap);
    f.table->SetContent(&f.list, true);
    // Icons that did not load leave the cell with its background colour only.
    const wxString folder = GridGraphicsFolder();
    // The icon is away just while the table is made and asked for its size. The later drawing,
    // with the file back in place, still has no icon, so the table does not look for it again.
    wxRenameFile(folder + wxT("/icon_photo.png"), folder + wxT("/icon_photo.off"));
    ContentListTable* iconless = new DetailsTestTable(&f.list, 1);
    EXPECT_EQ(wxSize(0, 0), iconless->GetIconSize());
    wxRenameFile(folder + wxT("/icon_photo.off"), folder + wxT("/icon_photo.png"));
    f.grid->SetContentTable(iconless);
    // The grid now has another table. RowItems, SelectedRowItems and SelectRows of the fixture go
    // through f.table and cannot be used from here on.
    f.table = nullptr;
    const wxImage drawn = DrawCell(*f.grid, 0, 0, false);
    const wxColour cellBackground = f.grid->GetDefaultCellBackgroundColour();
    EXPECT_EQ(cellBackground.GetAsString(), Centre(drawn).GetAsString());
    EXPECT_EQ(cellBackground.GetAsString(), At(drawn, 1, 1).GetAsString());
    // Every column of every row, and rows past the items, draw without harm.
    for (int col = 0; col < f.grid->GetNumberCols(); ++col)
        for (int row = 0; row < f.grid->GetNumberRows(); ++row)
            DrawCell(*f.grid, row, col, row == 1);
    // Nothing syncs the grid with the emptied list, so row 0 is drawn with no item behind it.
    f.list.Clear();
    DrawCell(*f.grid, 0, 1, false);
    DrawCell(*f.grid, 0, 0, false);
}

TEST_F(RendererTest, ShortenToWidth)
{
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    dc.SetFont(*wxNORMAL_FONT);
    const auto width = [&dc](const wxString& text) { return dc.GetTextExtent(text).GetWidth(); };

    const wxString forty = wxT("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN");
    const wxString shortened = DetailViewRenderer::ShortenToWidth(dc, forty, 100);
    ASSERT_TRUE(shortened.EndsWith(wxT("...")));
    const wxString kept = shortened.Left(shortened.length() - 3);
    EXPECT_TRUE(forty.StartsWith(kept));
    // More than one character shows that the text was cut in the ordinary way, not by the fallback
    // for very narrow cells tested below.
    EXPECT_GT(kept.length(), 1u);
    EXPECT_LE(width(shortened), 100);
    // One more character would not have fitted.
    EXPECT_GT(width(forty.Left(kept.length() + 1) + wxT("...")), 100);

    // A text exactly as wide as the limit counts as fitting and stays whole.
    EXPECT_EQ(wxT("fits"), DetailViewRenderer::ShortenToWidth(dc, wxT("fits"), width(wxT("fits"))));

    struct Case
    {
        int width;
        const wxChar* expected;
    };
    // Each width is an exact fit for its result. As room shrinks the dots go one by one, and the
    // first character stays even at width 0.
    const Case cases[] = {
        // The kept text is measured by its characters' widths, the suffix as a whole.
        {width(wxT("W")) + width(wxT("...")), wxT("W...")},
        {width(wxT("W")) + width(wxT("..")), wxT("W..")},
        {width(wxT("W")) + width(wxT(".")), wxT("W.")},
        {width(wxT("W")), wxT("W")},
        {0, wxT("W")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wxString(c.expected), DetailViewRenderer::ShortenToWidth(dc, wxT("WWWWWWWW"), c.width)) << c.width;
}

TEST_F(RendererTest, CloneCopiesTheGraphics)
{
    Attach(1);
    wxGridCellRenderer* copy = f.grid->GetRenderer()->Clone();
    DetailViewRenderer* renderer = dynamic_cast<DetailViewRenderer*>(copy);
    ASSERT_NE(nullptr, renderer);
    EXPECT_TRUE(renderer->GetBackground().IsOk());
    EXPECT_TRUE(renderer->GetSelectedBackground().IsOk());
    EXPECT_TRUE(renderer->GetThumbnailBackground().IsOk());
    // The clone belongs to the caller and is released by its reference count, not by delete.
    copy->DecRef();
}

}  // namespace
