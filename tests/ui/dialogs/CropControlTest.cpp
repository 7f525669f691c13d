// The crop control over a real window, driven by mouse events, and the apply overlay.
#include <memory>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "DialogsTestSupport.h"
#include "app/common/ProgramEvents.h"
#include "ui/ZKApplyDlg.h"
#include "ui/ZKCropControl.h"
#include "ui/wxScrolledBitmap.h"

namespace {

// Three different channel values, with blue as low as 50, so that shading and white overlay lines
// can be told apart from the photo.
const wxColour kPhoto(200, 100, 50);

class CropControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("crop"), wxDefaultPosition, wxSize(400, 300));
        view = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
        // Counts the motions that get through to the window itself; the control is attached on top
        // and should swallow them while cropping.
        view->Bind(wxEVT_MOTION, [this](wxMouseEvent&) { ++viewMotions; });
        frame->Show();
        PumpEvents();
        crop = std::make_unique<ZKCropControl>();
        crop->Attach(view);
        photo = wxBitmap(200, 100, 24);
        wxMemoryDC dc(photo);
        dc.SetBackground(wxBrush(kPhoto));
        dc.Clear();
    }
    void TearDown() override
    {
        crop.reset();  // pops itself off the window before the window goes
        frame->Destroy();
        PumpEvents();
    }

    // Limits (50, 50, 200, 100) showing the photo; the usual starting rectangle in their middle.
    void StartCrop() { crop->Start(wxRect(100, 75, 100, 50), 50, 50, 200, 100, 128, 3, photo); }

    // Builds a synthetic event with the button state set by hand, because the real mouse is not
    // involved. Motions of a drag need leftDown true.
    void Mouse(wxEventType type, int x, int y, bool leftDown)
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetLeftDown(leftDown);
        event.SetEventObject(view);
        // Starts at the top of the window's handler chain. Processing the event on the view
        // directly would bypass the handler that the control pushes there.
        view->GetEventHandler()->ProcessEvent(event);
    }
    // Presses at the first point, moves through the rest and releases at the last. The path must
    // not be empty; two points give exactly one motion.
    void Drag(const std::vector<wxPoint>& path)
    {
        Mouse(wxEVT_LEFT_DOWN, path[0].x, path[0].y, true);
        for (size_t i = 1; i < path.size(); ++i)
            Mouse(wxEVT_MOTION, path[i].x, path[i].y, true);
        Mouse(wxEVT_LEFT_UP, path.back().x, path.back().y, false);
    }

    wxFrame* frame = nullptr;
    wxPanel* view = nullptr;
    std::unique_ptr<ZKCropControl> crop;
    wxBitmap photo;
    int viewMotions = 0;
};

// Covers how a drag picks its action and what happens at the limits. Motions apply as steps
// relative to the previous pointer position, and a step that breaks a limit is left out.
TEST_F(CropControlTest, DragsMoveOrResizeWithinTheLimits)
{
    struct Case
    {
        const char* what;
        std::vector<wxPoint> path;
        wxRect expected;
    };
    // The starting rectangle spans x 100 to 200 and y 75 to 125 within limits of 50 to 250 and 50
    // to 150. A corner drag from (199, 124) to (203, 127) adds 4 and 3, giving 104 by 53. In the
    // row that passes 140, 199 and 204, the first step of 59 would put the right edge at 259,
    // beyond 250, so just the last 5 count. New rectangles include both end pixels: 60 to 80 is 21
    // wide.
    const Case cases[] = {
        {"inside, away from the edges: move", {{150, 100}, {160, 105}}, wxRect(110, 80, 100, 50)},
        {"bottom-right corner", {{199, 124}, {203, 127}}, wxRect(100, 75, 104, 53)},
        {"top edge", {{150, 76}, {150, 72}}, wxRect(100, 71, 100, 54)},
        {"left edge grabbed just outside it", {{97, 100}, {98, 100}}, wxRect(101, 75, 99, 50)},
        {"a press 4 to 8 pixels outside starts a new rectangle",
         {{94, 100}, {93, 100}, {80, 120}}, wxRect(80, 100, 15, 21)},
        {"a move past the limits is dropped whole, no sliding",
         {{150, 100}, {149, 99}, {139, 59}}, wxRect(99, 74, 100, 50)},
        {"moves to the very border are taken", {{150, 100}, {151, 100}, {100, 75}}, wxRect(50, 50, 100, 50)},
        {"one pixel past the right border is dropped",
         {{150, 100}, {151, 100}, {201, 100}}, wxRect(101, 75, 100, 50)},
        {"the grab is chosen at the first movement, not at the press",
         {{140, 100}, {199, 100}, {204, 100}}, wxRect(100, 75, 105, 50)},
        {"a new rectangle spans from the press to the pointer",
         {{60, 60}, {62, 62}, {80, 90}}, wxRect(60, 60, 21, 31)},
        {"a new rectangle smaller than 10 keeps the old one", {{60, 60}, {65, 65}}, wxRect(100, 75, 100, 50)},
    };
    for (const Case& c : cases) {
        // Starting again restores the rectangle, so the cases do not depend on each other.
        StartCrop();
        Drag(c.path);
        EXPECT_EQ(crop->crop, c.expected) << c.what;
        EXPECT_EQ(crop->GetDragMode(), ZKCropControl::DRAG_NONE) << "release ends the drag: " << c.what;
    }
}

// Widths go 100, 99, 51, then 6, which is refused. The pointer position still advances to 105, so
// moving on to 110 adds 5 to 51 and gives 56; the edge no longer sits under the pointer.
TEST_F(CropControlTest, AStepBelowTheMinimumSizeIsLost)
{
    StartCrop();
    Mouse(wxEVT_LEFT_DOWN, 199, 100, true);
    Mouse(wxEVT_MOTION, 198, 100, true);  // right edge grabbed
    Mouse(wxEVT_MOTION, 150, 100, true);  // width 51
    Mouse(wxEVT_MOTION, 105, 100, true);  // width 6: refused
    EXPECT_EQ(crop->crop.width, 51);
    Mouse(wxEVT_MOTION, 110, 100, true);  // +5 from the last pointer
    EXPECT_EQ(crop->crop.width, 56) << "later steps move the edge by their own amount";
    Mouse(wxEVT_LEFT_UP, 110, 100, false);
}

// Edges are caught a few pixels to either side, and corners are two edge flags combined.
TEST_F(CropControlTest, HitTestNamesEdgesCornersAndMoves)
{
    crop->crop = wxRect(100, 100, 100, 50);
    EXPECT_EQ(crop->HitTest(150, 125), ZKCropControl::DRAG_MOVE);
    EXPECT_EQ(crop->HitTest(100, 125), ZKCropControl::DRAG_LEFT);
    EXPECT_EQ(crop->HitTest(203, 125), ZKCropControl::DRAG_RIGHT);
    EXPECT_EQ(crop->HitTest(150, 96), ZKCropControl::DRAG_TOP);
    EXPECT_EQ(crop->HitTest(150, 149), ZKCropControl::DRAG_BOTTOM);
    EXPECT_EQ(crop->HitTest(101, 101), ZKCropControl::DRAG_LEFT | ZKCropControl::DRAG_TOP);
    // At 6 pixels wide, x 103 is within reach of both vertical edges, so both flags come back.
    crop->crop = wxRect(100, 100, 6, 50);
    EXPECT_EQ(crop->HitTest(103, 125), ZKCropControl::DRAG_LEFT | ZKCropControl::DRAG_RIGHT);
    // HitTest is not a pure query: a point far from the rectangle replaces crop with an empty one
    // anchored there.
    EXPECT_EQ(crop->HitTest(20, 20), ZKCropControl::DRAG_NEW);
    EXPECT_EQ(crop->crop, wxRect(20, 20, 0, 0));
}

TEST_F(CropControlTest, OverlayShadesOutsideAndFramesTheRectangle)
{
    StartCrop();
    const wxImage overlay = crop->RenderOverlay(crop->crop);
    ASSERT_EQ(overlay.GetSize(), wxSize(200, 100));
    // The overlay image begins at the limits' corner (50, 50), so client coordinates are shifted
    // by that much.
    auto at = [&](int clientX, int clientY) {
        const int x = clientX - 50, y = clientY - 50;
        return wxColour(overlay.GetRed(x, y), overlay.GetGreen(x, y), overlay.GetBlue(x, y));
    };
    EXPECT_EQ(at(150, 100), kPhoto) << "inside untouched";
    const wxColour shaded = at(60, 60);
    // Shading keeps 127/255 of each channel: 200 becomes about 99 and 100 about 49, with 1 allowed
    // for rounding.
    EXPECT_NEAR(shaded.Red(), 200 * 127 / 255, 1);
    EXPECT_NEAR(shaded.Green(), 100 * 127 / 255, 1);
    // One pixel above the top edge at 75. The photo's blue is 50 and shading lowers it, so a value
    // over 200 must come from the white line.
    const wxColour frameLine = at(150, 74);
    EXPECT_GT(frameLine.Blue(), 200) << "white frame just outside the rectangle";
    const wxColour handle = at(97, 72);
    EXPECT_GT(handle.Blue(), 200) << "corner handle";
}

TEST_F(CropControlTest, EmptyLimitsTakeTheWholeClientArea)
{
    // A width of 0 makes the limits empty although the height is 80, and the given rectangle is
    // then not used as limits.
    crop->Start(wxRect(10, 10, 50, 50), 0, 0, 0, 80);
    EXPECT_EQ(crop->GetLimits(), wxRect(wxPoint(0, 0), view->GetClientSize()));
    EXPECT_TRUE(crop->active);
}

TEST_F(CropControlTest, TakesTheSnapshotFromAScrolledBitmap)
{
    auto* scrolled = new wxScrolledBitmap(frame, wxID_ANY, photo, wxPoint(0, 0), wxSize(300, 200));
    PumpEvents();
    ZKCropControl second;
    second.Attach(scrolled);
    const wxRect limits = scrolled->GetBitmapRect();
    // The limits come from where the bitmap is actually shown, and the crop covers 50 to 150 by 25
    // to 75 of it.
    second.Start(wxRect(limits.x + 50, limits.y + 25, 100, 50), limits.x, limits.y, limits.width,
                 limits.height);
    const wxImage overlay = second.RenderOverlay(second.crop);
    ASSERT_TRUE(overlay.IsOk());
    // The centre of the photo lies inside the crop, so an unshaded photo colour proves that the
    // snapshot was taken from the control.
    EXPECT_EQ(wxColour(overlay.GetRed(100, 50), overlay.GetGreen(100, 50), overlay.GetBlue(100, 50)), kPhoto);
    second.Reset();
}

TEST_F(CropControlTest, AfterResetEventsReachTheWindowAgain)
{
    StartCrop();
    Drag({{150, 100}, {155, 100}});
    EXPECT_EQ(viewMotions, 0) << "drags in crop mode are the control's";
    crop->Reset();
    EXPECT_FALSE(crop->active);
    EXPECT_EQ(crop->crop, wxRect());
    // The same drag as before now reaches the view, with one motion for its two points.
    Drag({{150, 100}, {155, 100}});
    EXPECT_EQ(viewMotions, 1);
    Mouse(wxEVT_MOTION, 10, 10, false);
    EXPECT_EQ(viewMotions, 2);
}

class ApplyDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("editor"), wxPoint(100, 100), wxSize(500, 400));
        // Collects the event ids, so the tests can check both how often and with which id the
        // parent is told.
        frame->Bind(EVT_APPLY_ACCEPTED, [this](wxCommandEvent& e) { accepted.push_back(e.GetId()); });
        frame->Bind(EVT_APPLY_CANCELLED, [this](wxCommandEvent& e) { cancelled.push_back(e.GetId()); });
        frame->Show();
        dialog = new ZKApplyDlg(frame, wxID_ANY, wxT("apply"), wxDefaultPosition, wxDefaultSize,
                                wxBORDER_NONE);
    }
    void TearDown() override
    {
        dialog->Destroy();
        frame->Destroy();
        PumpEvents();
    }

    // Processes the click at once, so the dialog has already reacted when this returns, while
    // events it posted still wait in the queue. A missing button fails the test but ends just this
    // helper.
    void Click(wxWindowID id)
    {
        wxWindow* button = dialog->FindWindow(id);
        ASSERT_NE(button, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    wxFrame* frame = nullptr;
    ZKApplyDlg* dialog = nullptr;
    std::vector<int> accepted;
    std::vector<int> cancelled;
};

TEST_F(ApplyDlgTest, ModelessButtonsPostToTheParentAndHide)
{
    dialog->Show();
    Click(wxID_OK);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_TRUE(accepted.empty()) << "posted, not sent";
    PumpEvents();
    // The parent gets id 0, not the id of the button that was pressed.
    EXPECT_EQ(accepted, std::vector<int>{0});

    dialog->Show();
    Click(wxID_CANCEL);
    PumpEvents();
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(cancelled, std::vector<int>{0});
}

TEST_F(ApplyDlgTest, ModalUseReturnsTheButtonsId)
{
    // ShowModal blocks, so the click is queued beforehand and runs inside the modal loop, where it
    // ends the dialog.
    dialog->CallAfter([this] { Click(wxID_CANCEL); });
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    PumpEvents();
    EXPECT_EQ(cancelled.size(), 1u);
    dialog->CallAfter([this] { Click(wxID_OK); });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    PumpEvents();
    EXPECT_EQ(accepted.size(), 1u);
}

// DragTarget clamps the dialog's position to the parent's screen rectangle. Offsets of 5000 pixels
// are meant to overshoot it wherever the real pointer happens to be.
TEST_F(ApplyDlgTest, HasBothButtonsAndCannotBeDraggedOutOfItsParent)
{
    ASSERT_NE(dialog->FindWindow(wxID_OK), nullptr);
    ASSERT_NE(dialog->FindWindow(wxID_CANCEL), nullptr);
    EXPECT_LT(dialog->FindWindow(wxID_CANCEL)->GetPosition().x, dialog->FindWindow(wxID_OK)->GetPosition().x);
    dialog->Show();
    PumpEvents();
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(press);
    const wxPoint pointer = wxGetMousePosition();
    const wxRect area = frame->GetScreenRect();
    // The far corner depends on the dialog's size: with a parent at x 100 and 500 wide, a client
    // 120 wide would stop at 100 + 500 - 120 - 1 = 479.
    const wxSize client = dialog->GetClientSize();
    EXPECT_EQ(dialog->DragTarget(pointer + wxPoint(5000, 5000)),
              wxPoint(area.x + area.width - client.x - 1, area.y + area.height - client.y - 1));
    EXPECT_EQ(dialog->DragTarget(pointer - wxPoint(5000, 5000)), wxPoint(area.x, area.y));
    // The release has to give up the mouse capture, since wxWidgets does not allow a window to be
    // destroyed while holding it.
    wxMouseEvent release(wxEVT_LEFT_UP);
    release.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(release);
    EXPECT_FALSE(dialog->HasCapture());
}

}  // namespace
