// The paper list and the frame outline, drawn into a real bitmap.
#include <gtest/gtest.h>
#include <memory>
#include <wx/choice.h>
#include <wx/cmndata.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/paper.h>

#include "app/common/ImageUtils.h"
#include "app/common/PaperSizes.h"

TEST(PaperSizes, ListFollowsThePaperDatabaseAndReturnsA4)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "paper");
    auto* choice = new wxChoice(frame, wxID_ANY);
    const int a4 = FillPaperSizeChoice(choice);
    // Equal counts matter because the returned index is used on the database below: entry n of the
    // choice has to be entry n of the database.
    ASSERT_EQ(choice->GetCount(), wxThePrintPaperDatabase->GetCount());
    EXPECT_EQ(wxThePrintPaperDatabase->Item(static_cast<size_t>(a4))->GetId(), wxPAPER_A4);
    EXPECT_EQ(FillPaperSizeChoice(nullptr), 0);
    // Destroying the frame also deletes the choice, its child.
    frame->Destroy();
}

TEST(DrawingAids, FrameHandlesSitOnTheCornersAndFillHasNoOutline)
{
    wxBitmap bitmap(60, 60, 24);
    {
        // The inner scope ends the DC before the conversion, since a bitmap should not be read
        // while it is still selected into a DC.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        FillRectangle(dc, *wxRED, wxRect(40, 40, 10, 10));
        DrawFrameRect(dc, 10, 10, 20, 20, true);
    }
    const wxImage image = bitmap.ConvertToImage();
    auto isBlack = [&](int x, int y) { return image.GetRed(x, y) < 80 && image.GetGreen(x, y) < 80; };
    // Each 4x4 handle covers (corner - 2) .. (corner + 1).
    for (const wxPoint corner : {wxPoint(10, 10), wxPoint(30, 10), wxPoint(30, 30), wxPoint(10, 30)}) {
        // The frame runs from 10 to 10 + 20 = 30, so the handle at (30, 30) covers 28 to 31 both
        // ways. The two points tested are its outermost pixels.
        EXPECT_TRUE(isBlack(corner.x - 2, corner.y - 2)) << corner.x << "," << corner.y;
        EXPECT_TRUE(isBlack(corner.x + 1, corner.y + 1)) << corner.x << "," << corner.y;
    }
    EXPECT_FALSE(isBlack(20, 20));  // transparent inside
    EXPECT_EQ(image.GetRed(40, 40), 255);  // filled to its edge, no outline
    EXPECT_EQ(image.GetGreen(40, 40), 0);
    // The fill covers 40 to 49, so this point lies outside it and must still be background white.
    EXPECT_EQ(image.GetRed(52, 52), 255);
    EXPECT_EQ(image.GetGreen(52, 52), 255);
}
