// The crop view as a real window: the shaped PNG it writes (alpha from the shape, pixels from the photo
// under the crop area, clipped at the photo's edges), the mouse moving and resizing the crop area, and the
// photo area it reports.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "projects/ScrapBookCropView.h"
#include "tests/projects/ProjectsTestSupport.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"

namespace {

// A photo whose every pixel tells its position.
wxImage PositionPhoto(int width, int height)
{
    wxImage image(width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(x), static_cast<unsigned char>(y),
                         static_cast<unsigned char>((x + y) & 0xff));
    return image;
}

void Mouse(wxWindow* window, wxEventType type, const wxPoint& point, bool leftDown)
{
    wxMouseEvent event(type);
    event.SetEventObject(window);
    event.SetPosition(point);
    event.SetLeftDown(leftDown);
    window->GetEventHandler()->ProcessEvent(event);
}

class CropViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("Crop"), wxPoint(0, 0), wxSize(420, 320));
        view = new ScrapBookCropView(frame, 10005, wxBitmap(PositionPhoto(200, 150)), wxPoint(0, 0), wxSize(400, 300));
        frame->Show();
        view->SetSize(400, 300);
        Drain();
        folder = MakeTempFolder(wxT("crop"));
        shapePath = folder + wxT("/shape.png");
        shape = EllipseShape(60, 40);
        WritePng(shapePath, shape);
    }
    void TearDown() override
    {
        frame->Destroy();
        Drain();
    }

    wxFrame* frame = nullptr;
    ScrapBookCropView* view = nullptr;
    wxString folder;
    wxString shapePath;
    wxImage shape;
};

}  // namespace

TEST_F(CropViewTest, SavedCropTakesItsAlphaFromTheShapeAndItsPixelsFromThePhoto)
{
    ASSERT_TRUE(view->LoadShape(shapePath));
    const struct {
        wxPoint crop;
        wxSize size;      // of the written picture
        wxPoint maskStart;  // where the picture starts in the shape
        wxPoint photoStart;
    } cases[] = {
        {{30, 20}, {60, 40}, {0, 0}, {30, 20}},
        {{-10, -5}, {50, 35}, {10, 5}, {0, 0}},
        {{180, 130}, {20, 20}, {0, 0}, {180, 130}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.crop.x << "," << c.crop.y);
        view->SetCropPosition(c.crop);
        const wxString out = folder + wxString::Format(wxT("/out%d_%d.png"), c.crop.x, c.crop.y);
        ASSERT_TRUE(view->SaveCrop(out));
        wxImage written;
        ASSERT_TRUE(written.LoadFile(out, wxBITMAP_TYPE_PNG));
        ASSERT_EQ(c.size, written.GetSize());
        ASSERT_TRUE(written.HasAlpha());
        int mismatches = 0;
        for (int y = 0; y < c.size.y; ++y)
            for (int x = 0; x < c.size.x; ++x) {
                const int px = c.photoStart.x + x;
                const int py = c.photoStart.y + y;
                const int expectedAlpha = 255 - shape.GetAlpha(c.maskStart.x + x, c.maskStart.y + y);
                if (written.GetAlpha(x, y) != expectedAlpha || written.GetRed(x, y) != px
                    || written.GetGreen(x, y) != py)
                    ++mismatches;
            }
        EXPECT_EQ(0, mismatches);
    }
}

TEST_F(CropViewTest, NothingIsWrittenWithoutShapeOrPhotoOrOverlap)
{
    const wxString out = folder + wxT("/none.png");
    EXPECT_FALSE(view->SaveCrop(out));  // no shape yet
    EXPECT_FALSE(view->LoadShape(folder + wxT("/missing.png")));
    EXPECT_FALSE(view->SaveCrop(out));
    ASSERT_TRUE(view->LoadShape(shapePath));
    view->SetCropPosition(wxPoint(500, 500));  // beside the photo
    EXPECT_FALSE(view->SaveCrop(out));
    EXPECT_FALSE(wxFileExists(out));

    ScrapBookCropView empty(frame, wxID_ANY, wxNullBitmap);
    ASSERT_TRUE(empty.LoadShape(shapePath));
    EXPECT_FALSE(empty.SaveCrop(out));
}

TEST_F(CropViewTest, MouseMovesAndResizesTheCropArea)
{
    ASSERT_TRUE(view->LoadShape(shapePath));
    // The 200 by 150 photo is centred in the 400 by 300 view.
    const wxSize client = view->GetClientSize();
    const wxPoint offset((client.x - 200) / 2, (client.y - 150) / 2);
    EXPECT_EQ(wxRect(offset.x, offset.y, 200, 150), view->GetPhotoArea());
    EXPECT_EQ(offset, view->GetOffsets());

    // Inside the area: a move.
    Mouse(view, wxEVT_LEFT_DOWN, offset + wxPoint(30, 20), true);
    Mouse(view, wxEVT_MOTION, offset + wxPoint(40, 25), true);
    EXPECT_EQ(ScrapBookCropView::DRAG_MOVE, view->GetDragMode());
    EXPECT_EQ(wxPoint(10, 5), view->GetCropPosition());
    Mouse(view, wxEVT_LEFT_UP, offset + wxPoint(40, 25), false);
    EXPECT_EQ(ScrapBookCropView::DRAG_NONE, view->GetDragMode());

    // On the right edge (where the first motion arrives): the width follows the pointer, the position stays.
    Mouse(view, wxEVT_LEFT_DOWN, offset + wxPoint(10 + 59, 25), true);
    Mouse(view, wxEVT_MOTION, offset + wxPoint(10 + 62, 25), true);
    EXPECT_EQ(ScrapBookCropView::DRAG_RIGHT, view->GetDragMode());
    EXPECT_EQ(wxSize(63, 40), view->GetShape().GetSize());
    EXPECT_EQ(wxPoint(10, 5), view->GetCropPosition());
    Mouse(view, wxEVT_LEFT_UP, offset, false);

    // On the top left corner: both edges move.
    Mouse(view, wxEVT_LEFT_DOWN, offset + wxPoint(10, 5), true);
    Mouse(view, wxEVT_MOTION, offset + wxPoint(14, 8), true);
    EXPECT_EQ(ScrapBookCropView::DRAG_LEFT | ScrapBookCropView::DRAG_TOP, view->GetDragMode());
    EXPECT_EQ(wxPoint(14, 8), view->GetCropPosition());
    EXPECT_EQ(wxSize(59, 37), view->GetShape().GetSize());
    Mouse(view, wxEVT_LEFT_UP, offset, false);

    // Far outside: the horizontal motion widens the area like its right edge.
    Mouse(view, wxEVT_LEFT_DOWN, wxPoint(2, 2), true);
    Mouse(view, wxEVT_MOTION, wxPoint(7, 40), true);
    EXPECT_EQ(ScrapBookCropView::DRAG_OUTSIDE, view->GetDragMode());
    EXPECT_EQ(wxSize(64, 37), view->GetShape().GetSize());
    Mouse(view, wxEVT_LEFT_UP, offset, false);

    // A photo larger than the view starts at the view's corner.
    view->SetPhoto(wxBitmap(PositionPhoto(900, 700)), true);
    const wxRect area = view->GetPhotoArea();
    EXPECT_EQ(0, area.x);
    EXPECT_EQ(0, area.y);
    EXPECT_EQ(view->GetClientSize().x, area.width);
}
