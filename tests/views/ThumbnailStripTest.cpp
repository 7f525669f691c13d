// The wizards' strip in the shipped skin under a real display: paging with the scroll tools, the
// selection rules and what goes to the wizard, the toolbar's remove, add-file and rotate tools, and
// the lock.
#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include <wx/frame.h>
#include <wx/image.h>

#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "ui/Toolbar.h"
#include "ui/ZKBitmapButton.h"
#include "views/ThumbnailStrip.h"

namespace {

// One command event as it reached the parent frame, copied out because the event object does not
// outlive its handler.
struct Sent
{
    wxEventType type;
    int id;
    int index;
};

// Hosts a strip in a real frame and records what it sends to its parent. Tests call Show first,
// which fills the source and gives the strip its list and size; then they drive it with synthetic
// events and look at the list, the strip and the sent records.
class StripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, 6050, wxT("Strip"), wxPoint(0, 0), wxSize(700, 300));
        strip = new ThumbnailStrip(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                                   wxT("ThumbnailStrip"));
        // Bound on the parent, not on the strip, so a record also proves that the event got there.
        // The handler does not skip, which ends the event's journey here.
        for (wxEventType type : {EVT_CONTENT_SELECTION_CHANGED, EVT_CONTENT_ACTIVATED, EVT_REFRESH_VIEW})
            frame->Bind(wxEventTypeTag<wxCommandEvent>(type), [this](wxCommandEvent& event) {
                sent.push_back({event.GetEventType(), event.GetId(), event.GetInt()});
            });
        frame->Show();
    }
    void TearDown() override
    {
        // Destroy on a top-level window only schedules the deletion, so the event queue is drained
        // afterwards. This happens while source is still alive, because the fixture's members go
        // after TearDown.
        frame->Destroy();
        Drain();
    }
    // Each photo is 4 pixels wider than the one before and 60 high, so item 0 is 80 x 60 and item
    // 1 is 84 x 60. The width of 700 is the one the layout expectations calculate with.
    void Show(int count, int acceptedType = 1)
    {
        for (int i = 0; i < count; ++i)
            source.Add({80 + 4 * i, 60, "2009-02-03 10:00:00"});
        strip->SetItemList(source.list, acceptedType);
        strip->SetSize(700, strip->GetBestSize().GetHeight());
        Drain();
    }
    // Takes a slot on screen, not an item index; the two agree only while the strip is scrolled to
    // the start. The point is a fixed 40, 30 inside the frame.
    wxPoint Centre(long slot) const { return strip->GetGeometry().FrameRect(slot).GetPosition() + wxPoint(40, 30); }
    std::vector<long> Selected() const { return SelectedIndexes(*source.list); }
    // Hands the click straight to the tool's handler, which works even when the tool is disabled.
    // The ASSERT leaves only this helper, so the calling test carries on after a missing tool.
    void Press(int id)
    {
        wxWindow* tool = strip->FindWindow(id);
        ASSERT_NE(nullptr, tool) << id;
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(tool);
        tool->GetEventHandler()->ProcessEvent(event);
    }
    // Reads the button's own disabled look, which is separate from the window's enabled state. A
    // missing tool or one of another class gives false.
    bool LooksDisabled(int id) const
    {
        auto* button = wxDynamicCast(strip->FindWindow(id), ZKBitmapButton);
        return button && button->IsDisabledLook();
    }

    PhotoSource source;
    wxFrame* frame = nullptr;
    ThumbnailStrip* strip = nullptr;
    std::vector<Sent> sent;
};

}  // namespace

TEST_F(StripTest, SkinLaysOutAPageAndTheScrollToolsPageThroughIt)
{
    Show(12);
    const ThumbnailStripGeometry& g = strip->GetGeometry();
    // A left part of 0 lays out no frames, and the expectations below would then have nothing to
    // measure.
    ASSERT_GT(g.leftPart, 0) << "the shipped skin has a left background";
    const int pitch = g.gap + g.selectedFrame.GetWidth();
    EXPECT_EQ((700 - 2 * g.leftPart) / pitch - 1, strip->GetShownCount());
    EXPECT_EQ((700 - static_cast<int>(strip->GetShownCount()) * pitch - g.instructionWidth) / 2, g.firstX);
    EXPECT_GT(strip->GetToolbarHeight(), 0);
    EXPECT_EQ(strip->GetBestSize().GetHeight(), g.stripArea + strip->GetToolbarHeight());
    EXPECT_EQ(g.stripArea, strip->GetThumbnailAreaHeight());
    const long shown = strip->GetShownCount();
    // Slot 1 is used further down, so at least two frames have to be shown.
    ASSERT_GT(shown, 1);

    EXPECT_TRUE(LooksDisabled(kStripScrollLeftId));
    EXPECT_FALSE(LooksDisabled(kStripScrollRightId));
    Press(kStripScrollRightId);
    EXPECT_EQ(shown, strip->GetFirstShown());
    EXPECT_EQ(shown, strip->HitTest(Centre(0))) << "the first slot now shows the next page";
    EXPECT_FALSE(LooksDisabled(kStripScrollLeftId));
    // More presses than needed, to run into the stop. With 4 shown the first item goes 4, 8, 11
    // and stays at 11; going back it is 7, 3, 0 and stays at 0.
    for (int i = 0; i < 5; ++i)
        Press(kStripScrollRightId);
    EXPECT_EQ(11, strip->GetFirstShown()) << "scrolling right stops at the last item";
    EXPECT_TRUE(LooksDisabled(kStripScrollRightId));
    for (int i = 0; i < 5; ++i)
        Press(kStripScrollLeftId);
    EXPECT_EQ(0, strip->GetFirstShown());

    // Items without a picture (here a broken file) keep their slot.
    WriteBytes(source.list->GetItem(0)->path, 100, 'x');
    source.list->GetItem(0)->thumbnailFailed = true;
    strip->Refresh();
    Drain();
    EXPECT_EQ(1, strip->HitTest(Centre(1)));
    Screenshot(wxT("thumbnail_strip"));
}

TEST_F(StripTest, ClicksSelectAndTellTheWizard)
{
    Show(6);
    Click(strip, Centre(1));
    EXPECT_EQ(std::vector<long>({1}), Selected());
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(EVT_CONTENT_SELECTION_CHANGED, sent[0].type);
    EXPECT_EQ(6050, sent[0].id) << "the parent's id";
    EXPECT_EQ(1, sent[0].index);

    Click(strip, Centre(3), false, true);
    EXPECT_EQ(std::vector<long>({1, 2, 3}), Selected()) << "shift selects the range";
    EXPECT_EQ(1u, sent.size()) << "a shift click sends nothing";
    Click(strip, Centre(2), true);
    EXPECT_EQ(std::vector<long>({1, 3}), Selected()) << "ctrl toggles";

    // The right button keeps a selection it lands in and announces only a single one.
    wxMouseEvent right(wxEVT_RIGHT_DOWN);
    right.SetPosition(Centre(3));
    strip->GetEventHandler()->ProcessEvent(right);
    EXPECT_EQ(std::vector<long>({1, 3}), Selected());
    EXPECT_EQ(3, source.list->GetCurrentIndex());
    // Still the one event from the first click: neither the ctrl click nor the right click inside
    // the selection has added one.
    EXPECT_EQ(1u, sent.size());
    right.SetPosition(Centre(4));
    // Item 4 lies outside the selection, so the right click replaces the selection with it and
    // announces it.
    strip->GetEventHandler()->ProcessEvent(right);
    EXPECT_EQ(std::vector<long>({4}), Selected());
    EXPECT_EQ(4, sent.back().index);

    // Only the last record is checked, because the clicks that make up a double click may send
    // events of their own.
    DoubleClick(strip, Centre(0));
    EXPECT_EQ(EVT_CONTENT_ACTIVATED, sent.back().type);
    EXPECT_EQ(0, sent.back().index);

    Click(strip, wxPoint(2, 2));
    EXPECT_TRUE(Selected().empty()) << "a click on the toolbar band hits nothing";
    EXPECT_EQ(-1, source.list->GetCurrentIndex());

    PressKey(strip, 'A', true, false, true);
    EXPECT_EQ(6u, Selected().size());
}

TEST_F(StripTest, RemovingKeepsALastItemCurrentAndRemoveAllEmpties)
{
    Show(5);
    strip->SetSelection(4);
    PressKey(strip, WXK_DELETE, false, false, true);
    EXPECT_EQ(4u, source.list->GetCount());
    EXPECT_EQ(3, source.list->GetCurrentIndex()) << "the new last item is current";
    EXPECT_EQ(EVT_REFRESH_VIEW, sent.back().type);
    // A refresh carries id 0, unlike a selection change, which carries the parent's id.
    EXPECT_EQ(0, sent.back().id);

    Click(strip, Centre(0));
    // Ctrl adds item 1 to item 0, so the remove tool takes two of the four items.
    Click(strip, Centre(1), true);
    Press(kStripRemoveSelectedId);
    EXPECT_EQ(2u, source.list->GetCount()) << "selected and current go";

    Press(kStripRemoveAllId);
    EXPECT_EQ(0u, source.list->GetCount());
    EXPECT_EQ(-1, source.list->GetCurrentIndex());
    EXPECT_TRUE(LooksDisabled(kStripScrollRightId));
}

TEST_F(StripTest, LockedStripKeepsItsItemsAndDisablesItsTools)
{
    Show(3);
    strip->SetSelection(0);
    strip->Lock();
    // Every way of removing is tried, by key and by tool. The events bypass the enabled state of
    // the tools, so the count of 3 shows that the handlers themselves refuse while locked.
    PressKey(strip, WXK_DELETE, false, false, true);
    PressKey(strip, WXK_BACK, false, false, true);
    Press(kStripRemoveSelectedId);
    Press(kStripRemoveAllId);
    EXPECT_EQ(3u, source.list->GetCount());

    // Tools normally take their enabled state from update events in idle time. Asking for the
    // update here makes IsEnabled below reflect the lock.
    strip->GetToolbar()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    for (int id : {6102, 6103, kStripRemoveSelectedId, kStripRemoveAllId}) {
        wxUpdateUIEvent update(id);
        strip->GetEventHandler()->ProcessEvent(update);
        EXPECT_FALSE(update.GetEnabled()) << id;
        EXPECT_FALSE(strip->FindWindow(id)->IsEnabled()) << id;
    }
    EXPECT_TRUE(strip->FindWindow(kStripAddFileId)->IsEnabled()) << "adding stays possible";
}

TEST_F(StripTest, AddFileTakesTheAcceptedKindOnce)
{
    Show(2);
    const wxString photo = source.folder + wxT("/added.jpg");
    WriteJpeg(photo, 90, 70, 7);
    // Collects the message boxes, so the test can read their text. It has to exist before the
    // first AddFile.
    MessageBoxRecorder boxes;
    strip->AddFile(photo);
    ASSERT_EQ(3u, source.list->GetCount());
    ContentItem* added = source.list->GetItem(2);
    EXPECT_EQ(photo, added->path);
    EXPECT_TRUE(added->externalFile);
    EXPECT_FALSE(added->selected);
    EXPECT_EQ(EVT_REFRESH_VIEW, sent.back().type);

    strip->AddFile(photo);
    EXPECT_EQ(3u, source.list->GetCount()) << "a path already listed is not added again";
    // Neither clip.avi nor notes.txt is written by this test. The video is a known kind that this
    // strip does not accept, so it gets a message, and the single box also shows that the repeated
    // photo raised none.
    strip->AddFile(source.folder + wxT("/clip.avi"));
    EXPECT_EQ(3u, source.list->GetCount());
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(wxT("Cannot add this media type for this function"), boxes.boxes[0].message);
    EXPECT_EQ(wxT("Error"), boxes.boxes[0].title);
    strip->AddFile(source.folder + wxT("/notes.txt"));
    EXPECT_EQ(3u, source.list->GetCount()) << "neither photo nor video: nothing";

    // Removing the added file frees it (the list owns only its source's items).
    strip->SetSelection(2);
    strip->RemoveSelectedItems();
    EXPECT_EQ(2u, source.list->GetCount());
}

TEST_F(StripTest, RotateToolTurnsTheSelectedPhotosOnDisk)
{
    Show(3);
    const wxString path = source.list->GetItem(1)->path;
    wxImage before(path);
    ASSERT_TRUE(before.IsOk());
    strip->SetSelection(1);
    Press(6103);
    // Read again from disk, so the turn must have been written by the time the click returns. Item
    // 1 goes from 84 x 60 to 60 x 84.
    wxImage after(path);
    ASSERT_TRUE(after.IsOk());
    EXPECT_EQ(before.GetWidth(), after.GetHeight());
    EXPECT_EQ(before.GetHeight(), after.GetWidth());
    const wxImage untouched(source.list->GetItem(0)->path);
    EXPECT_EQ(80, untouched.GetWidth()) << "unselected photos stay";
}
