// The image table, the icon list and the scrolled bitmap, over image files made here.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/frame.h>

#include "DialogsTestSupport.h"
#include "app/common/ProgramEvents.h"
#include "app/common/SpecialFolders.h"
#include "ui/ZKImgTable.h"
#include "ui/wxImgListCtrl.h"
#include "ui/wxScrolledBitmap.h"

namespace {

// The background expected behind the picture in the selected cell; other cells are white.
const wxColour kSelection(180, 248, 248);

// Writes a PNG of one flat colour, so a single pixel tells which picture was drawn. A failed save
// marks the test as failed but returns just from this helper.
void WriteImage(const wxString& path, int width, int height, const wxColour& colour)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    ASSERT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG));
}

// Converts the whole bitmap for each pixel read, which is fine for small test images. The
// coordinates must lie inside the bitmap.
wxColour Pixel(const wxBitmap& bitmap, int x, int y)
{
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Lines may be drawn antialiased; the border only needs to be black to the eye.
bool Dark(const wxColour& c)
{
    return c.Red() < 40 && c.Green() < 40 && c.Blue() < 40;
}

class ImageTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char name[] = "/tmp/imgtable-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        // Files are written out of alphabetical order to make sorting visible. Three of the six
        // entries count: the hidden file, the .txt file and the folder named like a PNG must be
        // left out.
        WriteImage(folder + wxT("/b_small.png"), 20, 10, *wxRED);
        WriteImage(folder + wxT("/a_large.png"), 200, 100, *wxBLUE);
        // The temporary file object closes at the end of the statement, so the content is on disk
        // before the table reads the folder.
        wxFFile(folder + wxT("/c_broken.png"), wxT("w")).Write(wxT("not an image"));
        WriteImage(folder + wxT("/.hidden.png"), 8, 8, *wxGREEN);
        WriteImage(folder + wxT("/other.jpg.txt"), 8, 8, *wxGREEN);
        wxFileName::Mkdir(folder + wxT("/d_folder.png"));

        frame = new wxFrame(nullptr, wxID_ANY, wxT("table"), wxDefaultPosition, wxSize(300, 400));
        frame->Bind(EVT_ALBUM_SELECTED, [this](wxCommandEvent& event) {
            selectedNames.push_back(event.GetString());
            selectedIds.push_back(event.GetId());
        });
        // Created after the files, because the constructor already fills the table. Cells are 80
        // pixels in size, and 7001 is the id its events carry.
        table = new ZKImgTable(frame, folder, 7001, 1, 80, wxT("*.png"), wxDefaultPosition,
                               wxSize(120, 200));
        frame->Show();
    }
    void TearDown() override
    {
        frame->Destroy();
        PumpEvents();
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    }

    // Cells are named by full path, so expected names are built from the folder too.
    wxString Path(const char* name) const { return folder + wxT("/") + wxString::FromUTF8(name); }

    wxString folder;
    wxFrame* frame = nullptr;
    ZKImgTable* table = nullptr;
    std::vector<wxString> selectedNames;
    std::vector<int> selectedIds;
};

TEST_F(ImageTableTest, LoadsMatchingFilesSortedAndSelectsTheFirst)
{
    ASSERT_EQ(table->GetCount(), 3) << "files only, no hidden ones, only the pattern";
    EXPECT_EQ(table->GetCell(0)->GetName(), Path("a_large.png"));
    EXPECT_EQ(table->GetCell(1)->GetName(), Path("b_small.png"));
    EXPECT_EQ(table->GetCell(2)->GetName(), Path("c_broken.png")) << "an unreadable file keeps a cell";
    EXPECT_EQ(table->GetSelectedName(), Path("a_large.png"));
    EXPECT_TRUE(selectedNames.empty()) << "filling posts nothing";
    EXPECT_TRUE(wxFileName::FileExists(GetUserDataFolder() + wxT("/Temp.png")));
}

TEST_F(ImageTableTest, CellsFitTheirImageWithoutEnlargingAndMarkTheSelection)
{
    // Selected large image: fitted into 74 x 74 keeping its shape (74 x 37), centred.
    const wxBitmap large = table->GetCell(0)->GetBitmap();
    // The picture is 74 wide and starts at x 3, so it covers 3 to 76. Its 37 rows start near y 21,
    // which leaves y 20 as background.
    ASSERT_EQ(large.GetWidth(), 80);
    EXPECT_TRUE(Dark(Pixel(large, 0, 0)) && Dark(Pixel(large, 79, 79))) << "one-pixel border";
    EXPECT_EQ(Pixel(large, 2, 2), kSelection);
    EXPECT_EQ(Pixel(large, 4, 40), *wxBLUE);
    EXPECT_EQ(Pixel(large, 76, 40), *wxBLUE);
    EXPECT_EQ(Pixel(large, 40, 20), kSelection) << "above the 37-pixel-high picture";
    // Small image: drawn at its own size in the middle.
    const wxBitmap small = table->GetCell(1)->GetBitmap();
    // The 20 by 10 picture centred in 80 by 80 covers x 30 to 49, so 29 and 51 are background on
    // either side.
    EXPECT_EQ(Pixel(small, 40, 40), *wxRED);
    EXPECT_EQ(Pixel(small, 29, 40), *wxWHITE);
    EXPECT_EQ(Pixel(small, 51, 40), *wxWHITE);
    // The unreadable file gets an empty cell, white in the middle.
    EXPECT_EQ(Pixel(table->GetCell(2)->GetBitmap(), 40, 40), *wxWHITE);

    // Changing the selection has to redraw two cells: the old one back to white and the new one in
    // the selection colour.
    table->SelectItem(1);
    EXPECT_EQ(Pixel(table->GetCell(0)->GetBitmap(), 2, 2), *wxWHITE);
    EXPECT_EQ(Pixel(table->GetCell(1)->GetBitmap(), 2, 2), kSelection);
    // Three cells make 2 the last valid index, so 3 is the first one out of range.
    table->SelectItem(3);
    EXPECT_EQ(table->GetSelectedIndex(), 1) << "an index past the end changes nothing";
}

// The cell handles the press at once, but the parent's event is posted and arrives when events are
// pumped. It carries the cell's name and the table's id, not an id of the cell.
TEST_F(ImageTableTest, AClickSelectsTheCellAndTellsTheParent)
{
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(table->GetCell(2));
    table->GetCell(2)->HandleWindowEvent(press);
    EXPECT_EQ(table->GetSelectedIndex(), 2);
    PumpEvents();
    ASSERT_EQ(selectedNames.size(), 1u);
    EXPECT_EQ(selectedNames[0], Path("c_broken.png"));
    EXPECT_EQ(selectedIds[0], 7001);
}

TEST_F(ImageTableTest, FindsByExactNameOnly)
{
    // A successful search also selects the cell it finds; letter case must match.
    EXPECT_EQ(table->FindItem(Path("b_small.png")), 1);
    EXPECT_EQ(table->GetSelectedName(), Path("b_small.png"));
    EXPECT_EQ(table->FindItem(Path("B_SMALL.png")), -1);
    EXPECT_EQ(table->FindItem(wxT("missing")), -1);
    EXPECT_EQ(table->GetSelectedName(), Path("b_small.png")) << "a failed search keeps the selection";
}

TEST_F(ImageTableTest, RemovingCellsKeepsTheSelectionHonest)
{
    table->SelectItem(2);
    // Removing a cell before the selected one shifts it from index 2 to 1, while the same cell
    // stays selected.
    table->RemoveItem(0);
    ASSERT_EQ(table->GetCount(), 2);
    EXPECT_EQ(table->GetSelectedName(), Path("c_broken.png"));
    EXPECT_EQ(table->GetSelectedIndex(), 1) << "the index follows the selected cell";
    table->SelectItem(0);
    EXPECT_EQ(Pixel(table->GetCell(1)->GetBitmap(), 2, 2), *wxWHITE)
        << "the old cell is drawn unselected, not another one";

    // Cell 0 is the selected one here. Removing it leaves nothing selected, rather than passing
    // the selection to the remaining cell.
    table->RemoveItem(0);
    EXPECT_EQ(table->GetSelectedName(), wxString());
    EXPECT_EQ(table->GetCount(), 1);
}

TEST_F(ImageTableTest, RefillsAndGrows)
{
    // An empty folder name empties the table and drops the selection.
    table->LoadFolder(wxString());
    EXPECT_EQ(table->GetCount(), 0);
    EXPECT_EQ(table->GetSelectedName(), wxString());

    table->LoadFolder(folder, wxT("*.gif"));
    EXPECT_EQ(table->GetCount(), 0) << "no matching file, no selection";
    EXPECT_EQ(table->GetSelectedName(), wxString());

    wxBitmap bitmap(30, 30);
    table->AddBitmap(bitmap, wxT("first"));
    table->AddBitmap(bitmap, wxT("second"));
    EXPECT_EQ(table->GetCount(), 2);
    EXPECT_EQ(table->GetSelectedName(), wxString()) << "adding selects nothing";
    // FindItem selects what it finds, so the next LoadFolder starts with a selected cell that it
    // has to replace.
    EXPECT_EQ(table->FindItem(wxT("second")), 1);

    // Loading replaces the two added bitmaps instead of appending to them, and then selects the
    // first match.
    table->LoadFolder(folder, wxT("b_*.png"));
    EXPECT_EQ(table->GetCount(), 1);
    EXPECT_EQ(table->GetSelectedName(), Path("b_small.png"));
    table->Clear();
    EXPECT_EQ(table->GetCount(), 0);
    EXPECT_EQ(table->GetSelectedName(), wxString());
}

TEST_F(ImageTableTest, IconListAddsExistingFilesWithTheirNames)
{
    auto* list = new wxImgListCtrl(frame, 7002, wxDefaultPosition, wxSize(200, 200), wxSize(32, 42));
    // An empty label falls back to the file name without folder and extension.
    list->AddImage(Path("a_large.png"), wxString());
    list->AddImage(Path("b_small.png"), wxT("Small one"));
    // A file that does not exist is skipped without an entry, so the count below stays at 2.
    list->AddImage(Path("nothing.png"), wxT("ghost"));
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0), wxT("a_large"));
    EXPECT_EQ(list->GetItemText(1), wxT("Small one"));
    int width = 0, height = 0;
    list->GetImageList(wxIMAGE_LIST_NORMAL)->GetSize(0, width, height);
    EXPECT_EQ(wxSize(width, height), wxSize(32, 42));

    long selectedEvent = -1;
    list->Bind(wxEVT_LIST_ITEM_SELECTED, [&](wxListEvent& event) { selectedEvent = event.GetIndex(); });
    list->SelectItem(1);
    PumpEvents();
    EXPECT_TRUE(list->IsSelected(1));
    EXPECT_FALSE(list->IsSelected(0));
    EXPECT_EQ(selectedEvent, 1);
    // Index 5 is beyond the two items; the call just has to return.
    list->SelectItem(5);
    list->ClearAll();
    EXPECT_EQ(list->GetItemCount(), 0);
    // Clearing must empty the image list as well as the items, or old pictures would pile up with
    // each refill.
    EXPECT_EQ(list->GetImageList(wxIMAGE_LIST_NORMAL)->GetImageCount(), 0);
}

class ScrolledBitmapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("bitmap"), wxDefaultPosition, wxSize(400, 400));
        // Starts without a bitmap, which must report a size of 0 by 0.
        view = new wxScrolledBitmap(frame, wxID_ANY, wxNullBitmap, wxPoint(0, 0), wxSize(200, 200));
        frame->Show();
        PumpEvents();
    }
    void TearDown() override { frame->Destroy(); PumpEvents(); }

    wxFrame* frame = nullptr;
    wxScrolledBitmap* view = nullptr;
};

TEST_F(ScrolledBitmapTest, WideBitmapScrollsAcrossAndIsCentredDown)
{
    EXPECT_EQ(view->GetBitmapSize(), wxSize(0, 0));
    view->SetBitmap(wxBitmap(600, 100), true);
    PumpEvents();
    // Measured rather than assumed to be 200 by 200, since a scrollbar can take part of the area.
    const wxSize client = view->GetClientSize();
    ASSERT_LT(client.x, 600);
    const wxRect visible = view->GetVisibleRect();
    EXPECT_EQ(visible, wxRect(0, 0, client.x, 100));
    const wxRect shown = view->GetBitmapRect();
    // Centred vertically, flush left horizontally: a client height of 180 would put the 100 rows
    // at y 40.
    EXPECT_EQ(shown, wxRect(0, (client.y - 100) / 2, client.x, 100));
    EXPECT_EQ(view->GetScrollRange(wxHORIZONTAL), 600);
    // Scroll positions are in pixels. The request for 50 down is cut to 0 because the bitmap is
    // lower than the window.
    view->Scroll(100, 50);
    EXPECT_EQ(view->GetViewStart(), wxPoint(100, 0)) << "nothing to scroll downwards";
}

TEST_F(ScrolledBitmapTest, ScrollingFollowsTheBarsUnlessLocked)
{
    view->SetBitmap(wxBitmap(600, 600), true);
    PumpEvents();
    // A synthetic thumb drag to 120; the view has to move its own origin in response.
    wxScrollWinEvent drag(wxEVT_SCROLLWIN_THUMBTRACK, 120, wxVERTICAL);
    drag.SetEventObject(view);
    view->HandleWindowEvent(drag);
    EXPECT_EQ(view->GetViewStart().y, 120);
    EXPECT_EQ(view->GetVisibleRect().y, 120);

    // With the lock on, the request for 300 must change neither the view nor the bar, or the two
    // would disagree.
    view->scrollingAllowed = false;
    wxScrollWinEvent locked(wxEVT_SCROLLWIN_THUMBTRACK, 300, wxVERTICAL);
    locked.SetEventObject(view);
    view->HandleWindowEvent(locked);
    EXPECT_EQ(view->GetViewStart().y, 120) << "the picture stays where it was";
    EXPECT_EQ(view->GetScrollPos(wxVERTICAL), 120) << "and so does the bar";
}

TEST_F(ScrolledBitmapTest, UpdateBitmapDrawsAtTheVisibleOrigin)
{
    wxBitmap original(600, 600);
    {
        // The inner scope ends the memory DC, which releases the bitmap before it is handed to the
        // view.
        wxMemoryDC dc(original);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
    }
    view->SetBitmap(original, true);
    PumpEvents();
    // The visible origin becomes (50, 70), so the 10 by 10 patch should cover x 50 to 59 and y 70
    // to 79 of the bitmap.
    view->Scroll(50, 70);
    wxBitmap patch(10, 10);
    {
        wxMemoryDC dc(patch);
        dc.SetBackground(*wxRED_BRUSH);
        dc.Clear();
    }
    view->UpdateBitmap(patch);
    EXPECT_EQ(Pixel(view->GetBitmap(), 55, 75), *wxRED);
    EXPECT_EQ(Pixel(view->GetBitmap(), 45, 75), *wxWHITE);
    // Copies of a wxBitmap share their pixels, so the view needs pixel data of its own before it
    // draws the patch.
    EXPECT_EQ(Pixel(original, 55, 75), *wxWHITE) << "the caller's copy is not touched";
}

}  // namespace
