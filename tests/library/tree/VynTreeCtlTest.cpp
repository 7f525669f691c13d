/*
 * Tests VynTreeCtl by itself: row order and heights, scrolling, mouse clicks, selection, frame
 * choice, drawing, tool tips and drops. The fixture places the tree in a panel and records the
 * tree's events there, so a recorded entry also shows that the event reached the parent. Input is
 * synthetic: mouse and scroll events go straight to the tree's handler, and drops are fed to its
 * drop target. With the fixture's margins a source row is 28 pixels high and a label row 8, and
 * most coordinates in the tests are derived from these two numbers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "TreeTestSupport.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "library/NodeRegistry.h"
#include "library/VynContentDataObject.h"
#include "library/VynTreeCtl.h"

namespace {

// What is kept of an event after its handler has returned. The dropped items are copied as
// strings; the row pointer is valid only as long as the row stays in the tree.
struct Recorded {
    wxEventType type;
    VynTreeItem* item;
    std::vector<wxString> droppedPaths;
    std::vector<wxString> targetAlbums;
};

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteRowStrips(graphics);
        frame = new wxFrame(nullptr, wxID_ANY, wxT("tree"), wxDefaultPosition, wxSize(600, 400));
        panel = new wxPanel(frame);
        tree = new VynTreeCtl(panel, 6005, wxPoint(0, 0), wxSize(300, 200));
        ASSERT_TRUE(tree->SetRowBitmaps(graphics.Path(wxT("tree_node_left.png")),
                                        graphics.Path(wxT("tree_node_mid.png")),
                                        graphics.Path(wxT("tree_node_right.png"))));
        // Together with the 24-pixel strips this makes source rows 4 + 24 = 28 high. Labels have
        // no bitmaps here and consist of the static margin alone, 8 pixels.
        tree->SetVerticalMargin(4);
        tree->SetStaticMargin(8);
        // Bound on the parent and not on the tree, so an event that does not travel upwards is
        // never recorded.
        for (const wxEventTypeTag<VynTreeCtlEvent>* type : {&EVT_TREE_ITEM_SELECTED, &EVT_TREE_STATUS_CLICKED,
                                                            &EVT_TREE_ITEMS_DROPPED})
            panel->Bind(*type, [this](VynTreeCtlEvent& event) {
                EXPECT_EQ(tree, event.GetEventObject());
                EXPECT_EQ(6005, event.GetId());
                Recorded entry{event.GetEventType(), event.GetItem(), {}, {}};
                // Selection and status events carry no items, so both lists stay empty for them.
                if (ContentItemList* items = event.GetItems())
                    for (size_t i = 0; i < items->GetCount(); ++i) {
                        entry.droppedPaths.push_back(items->GetItem(static_cast<long>(i))->path);
                        entry.targetAlbums.push_back(items->GetItem(static_cast<long>(i))->GetTargetAlbum());
                    }
                events.push_back(entry);
            });
        frame->Show();
    }
    void TearDown() override
    {
        frame->Destroy();
        RunPendingEvents();
    }

    // The minimum size is cleared first, since it could keep the tree larger than asked. Many
    // tests use a width of 428, which is what the strips ask for: 16 + 20 * 20 + 12.
    void SetClientSize(int width, int height)
    {
        tree->SetMinSize(wxSize(-1, -1));
        tree->SetClientSize(width, height);
        tree->Relayout();
    }
    void Mouse(wxEventType type, int x, int y)
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetEventObject(tree);
        tree->GetEventHandler()->ProcessEvent(event);
    }
    int Width() const { return tree->GetClientSize().GetWidth(); }
    // The middle of the status icon, which ends at the right side margin: 16 / 2 = 8 pixels in
    // from there. ExpanderX() mirrors this on the left with 12 / 2 = 6.
    int StatusX() const { return Width() - VynTreeCtl::kSideMargin - kStatusWidth / 2; }
    int ExpanderX() const { return VynTreeCtl::kSideMargin + kExpanderWidth / 2; }
    // Source rows are 4 (margin) + 24 high; a point in the middle of the row's bitmap.
    static int SourceRowMiddle(int top) { return top + 4 + kRowHeight / 2; }

    wxImage Render()
    {
        const wxSize client = tree->GetClientSize();
        wxBitmap bitmap(client);
        {
            // The inner scope ends the DC before the bitmap is converted, because a bitmap should
            // not be read while it is selected into a memory DC.
            wxMemoryDC dc(bitmap);
            tree->Draw(dc, client);
        }
        return bitmap.ConvertToImage();
    }
    static wxColour Pixel(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    GraphicsFolder graphics;
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    VynTreeCtl* tree = nullptr;
    std::vector<Recorded> events;
};

}  // namespace

TEST_F(TreeTest, RowsAreInsertedAfterTheCountedSourceRowsAndAlbumsTakeNoChildren)
{
    VynTreeItem* b = tree->AppendItem(wxT("B"));
    tree->AppendLabelItem(wxT("Devices"));
    VynTreeItem* d = tree->AppendItem(wxT("D"));
    // Position 0 puts the row in front of all the others, so the source rows are now A, B and D.
    VynTreeItem* a = tree->AppendItem(wxT("A"), nullptr, 0);
    // After the third source row: the label row does not count.
    VynTreeItem* c = tree->AppendItem(wxT("C"), nullptr, 3);
    VynTreeItem* album = tree->AppendItem(wxT("Trip"), a);

    std::vector<wxString> order;
    // Walks the top level only; the album "Trip" hangs below A and must not turn up in the list.
    for (VynTreeItem* row = tree->GetFirstChild(nullptr); row; row = row->GetNext())
        order.push_back(row->GetLabel());
    EXPECT_EQ((std::vector<wxString>{wxT("A"), wxT("B"), wxT("Devices"), wxT("D"), wxT("C")}), order);
    EXPECT_EQ(1, b->GetLevel());
    EXPECT_TRUE(tree->GetFirstChild(nullptr)->GetNext()->GetNext()->IsLabel());
    EXPECT_FALSE(tree->GetFirstChild(nullptr)->GetNext()->GetNext()->IsTransferTarget());
    EXPECT_TRUE(c->IsTransferTarget());
    EXPECT_EQ(2, album->GetLevel());
    EXPECT_EQ(a, album->GetParent());
    EXPECT_FALSE(album->IsTransferTarget());
    // The tree has two levels, sources and albums, so adding below an album gives no row.
    EXPECT_EQ(nullptr, tree->AppendItem(wxT("Deeper"), album));

    tree->DeleteItem(a);
    EXPECT_EQ(b, tree->GetFirstChild(nullptr));
    tree->DeleteAllItems();
    EXPECT_EQ(nullptr, tree->GetFirstChild(nullptr));
    EXPECT_EQ(0, tree->GetContentHeight());
    (void)d;
}

TEST_F(TreeTest, HitTestFollowsRowHeightsAndExpansion)
{
    SetClientSize(428, 400);
    tree->AppendLabelItem(wxT("Cameras"));  // 0-8
    VynTreeItem* a = tree->AppendItem(wxT("A"));  // 8-36
    VynTreeItem* a1 = tree->AppendItem(wxT("Trip"), a);
    VynTreeItem* a2 = tree->AppendItem(wxT("Party"), a);
    VynTreeItem* b = tree->AppendItem(wxT("B"));
    // The album height is asked from the tree instead of being assumed. The probes below lie one
    // pixel inside a row, which needs rows of more than a few pixels.
    const int album = tree->GetAlbumRowHeight();
    ASSERT_GT(album, 3);
    // Collapsed albums take no room: 8 for the label and 28 for each of the two sources, 64 in
    // all.
    EXPECT_EQ(8 + 28 + 28, tree->GetContentHeight());

    struct Case {
        int y;
        VynTreeItem* expected;
    };
    const VynTreeItem* label = tree->GetFirstChild(nullptr);
    // The probes sit close to the borders: A covers 8 to 35 and B 36 to 63, so 65 is already below
    // the last row.
    for (const Case& c : {Case{3, const_cast<VynTreeItem*>(label)}, Case{9, a}, Case{35, a}, Case{40, b},
                          Case{63, b}, Case{65, nullptr}, Case{500, nullptr}})
        EXPECT_EQ(c.expected, tree->HitTest(c.y)) << "y " << c.y;

    tree->Expand(a);
    EXPECT_TRUE(tree->IsExpanded(a));
    // The two albums push B down to 36 + 2 * album, and the content grows by the same amount.
    EXPECT_EQ(8 + 28 + 2 * album + 28, tree->GetContentHeight());
    for (const Case& c : {Case{37, a1}, Case{36 + album + 1, a2}, Case{36 + 2 * album + 1, b},
                          Case{36 + 2 * album + 29, nullptr}})
        EXPECT_EQ(c.expected, tree->HitTest(c.y)) << "y " << c.y;
    // Album rows cannot be expanded.
    tree->Expand(a1);
    EXPECT_FALSE(tree->IsExpanded(a1));
}

TEST_F(TreeTest, ScrollingMovesByWholeRowsAndStopsWhenEverythingFits)
{
    SetClientSize(428, 100);
    std::vector<VynTreeItem*> rows;
    for (int i = 0; i < 6; ++i)
        rows.push_back(tree->AppendItem(wxString::Format(wxT("Drive %d"), i)));
    // The offsets below hold only for a view of exactly 100 pixels, so a different size ends the
    // test here.
    ASSERT_EQ(100, tree->GetClientSize().GetHeight());
    EXPECT_EQ(168, tree->GetContentHeight());
    EXPECT_EQ(168, tree->GetScrollRange(wxVERTICAL));
    EXPECT_EQ(100, tree->GetScrollThumb(wxVERTICAL));

    struct Case {
        int request;
        int offset;
    };
    // Requests are rounded up to a row border: 1 gives 28 and 57 gives 84. The content exceeds the
    // view by 168 - 100 = 68, and the next border is 84, which is therefore the largest offset.
    // Negative requests end at 0.
    for (const Case& c : {Case{1, 28}, Case{28, 28}, Case{-5, 0}, Case{57, 84}, Case{10000, 84}}) {
        tree->ScrollTo(c.request);
        EXPECT_EQ(c.offset, tree->GetScrollOffset()) << "request " << c.request;
    }
    // With 84 pixels, or three rows, scrolled away, the fourth row is at the top. Hit testing
    // takes the scroll offset into account.
    EXPECT_EQ(rows[3], tree->HitTest(1));

    // Sends one scroll event and returns the new offset. The calls build on each other, starting
    // from 84.
    const auto scroll = [&](wxEventType type, int position = 0) {
        wxScrollWinEvent event(type, position, wxVERTICAL);
        event.SetEventObject(tree);
        tree->GetEventHandler()->ProcessEvent(event);
        return tree->GetScrollOffset();
    };
    EXPECT_EQ(56, scroll(wxEVT_SCROLLWIN_LINEUP));
    // A page is larger than the 56 pixels left above, so the offset stops at 0. The page down
    // further on is stopped at 84 in the same way.
    EXPECT_EQ(0, scroll(wxEVT_SCROLLWIN_PAGEUP));
    EXPECT_EQ(28, scroll(wxEVT_SCROLLWIN_LINEDOWN));
    EXPECT_EQ(84, scroll(wxEVT_SCROLLWIN_PAGEDOWN));
    // The thumb position is rounded like any other request: 40 becomes 56.
    EXPECT_EQ(56, scroll(wxEVT_SCROLLWIN_THUMBTRACK, 40));
    // The wheel does not scroll.
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = -120;
    wheel.m_wheelDelta = 120;
    tree->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(56, tree->GetScrollOffset());

    // Three rows remain, 3 * 28 = 84 pixels, which fit into the view of 100. The offset must
    // return to 0, or the first rows would stay out of reach.
    tree->DeleteItem(rows[5]);
    tree->DeleteItem(rows[4]);
    tree->DeleteItem(rows[3]);
    EXPECT_EQ(84, tree->GetContentHeight());
    EXPECT_EQ(0, tree->GetScrollOffset());
    // Nothing left to scroll: the thumb covers the whole range.
    EXPECT_GE(tree->GetScrollThumb(wxVERTICAL), tree->GetScrollRange(wxVERTICAL));
}

TEST_F(TreeTest, ClicksSelectToggleOrOpenTheTransferStatus)
{
    SetClientSize(428, 300);
    VynTreeItem* db = tree->AppendItem(wxT("My Library"));  // 0-28
    tree->AppendItem(wxT("Holiday"), db);
    VynTreeItem* cd = tree->AppendItem(wxT("DVD"));  // 28-56
    // Makes the DVD a read-only row, whose status icon has nothing to open.
    tree->SetItemDropTarget(cd, false);
    VynTreeItem* web = tree->AppendItem(wxT("Flickr"));  // 56-84
    tree->SetItemLoggedIn(web, false);

    // Expander of a row with albums toggles it; no event.
    Mouse(wxEVT_LEFT_DOWN, ExpanderX(), SourceRowMiddle(0));
    EXPECT_TRUE(tree->IsExpanded(db));
    EXPECT_TRUE(events.empty());
    // The second click also collapses the row again, which keeps the rows below at 28 and 56 for
    // the following clicks.
    Mouse(wxEVT_LEFT_DOWN, ExpanderX(), SourceRowMiddle(0));
    EXPECT_FALSE(tree->IsExpanded(db));
    // Expander zone of a row without albums selects it.
    Mouse(wxEVT_LEFT_DOWN, ExpanderX(), SourceRowMiddle(28));
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(EVT_TREE_ITEM_SELECTED, events[0].type);
    EXPECT_EQ(cd, events[0].item);
    // The status icon of a read-only row is only part of the row.
    Mouse(wxEVT_LEFT_DOWN, StatusX(), SourceRowMiddle(28));
    // The row is already selected, so this click adds no event.
    EXPECT_EQ(1u, events.size());
    // The status icon of a transfer target that is signed in opens the status.
    Mouse(wxEVT_LEFT_DOWN, StatusX(), SourceRowMiddle(0));
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(EVT_TREE_STATUS_CLICKED, events[1].type);
    EXPECT_EQ(db, events[1].item);
    // Opening the status leaves the selection where it was.
    EXPECT_EQ(cd, tree->GetSelectedItem());
    // ... and of a signed-out source selects it.
    Mouse(wxEVT_LEFT_DOWN, StatusX(), SourceRowMiddle(56));
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(EVT_TREE_ITEM_SELECTED, events[2].type);
    EXPECT_EQ(web, events[2].item);
    // The side margins and the space below the rows do nothing.
    Mouse(wxEVT_LEFT_DOWN, 3, SourceRowMiddle(0));
    Mouse(wxEVT_LEFT_DOWN, Width() - 3, SourceRowMiddle(0));
    Mouse(wxEVT_LEFT_DOWN, 100, 200);
    EXPECT_EQ(3u, events.size());
    EXPECT_EQ(web, tree->GetSelectedItem());
}

// Selecting the current row again is silent for a signed-in source, while a signed-out one reports
// every selection. Hence web appears twice in the list and a only once.
TEST_F(TreeTest, SelectingAgainSendsNothingUnlessSignedOut)
{
    VynTreeItem* a = tree->AppendItem(wxT("A"));
    VynTreeItem* album = tree->AppendItem(wxT("Trip"), a);
    VynTreeItem* web = tree->AppendItem(wxT("Picasa"));
    tree->SetItemLoggedIn(web, false);

    tree->SelectItem(a);
    tree->SelectItem(a);
    tree->SelectItem(album);
    tree->SelectItem(web);
    tree->SelectItem(web);
    std::vector<VynTreeItem*> sent;
    for (const Recorded& entry : events) {
        EXPECT_EQ(EVT_TREE_ITEM_SELECTED, entry.type);
        sent.push_back(entry.item);
    }
    EXPECT_EQ((std::vector<VynTreeItem*>{a, album, web, web}), sent);
    // Selection is exclusive across both levels: choosing web has cleared the source and the album
    // chosen before.
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(album->IsSelected());
    EXPECT_EQ(web, tree->GetSelectedItem());
}

// Status frames come in pairs, the odd one for the selected row. Signed out (6) outranks read-only
// (4), which outranks busy (2); 0 is left for an idle, signed-in target. A read-only busy row
// therefore gives 4, and with the selection and no sign-in it gives 7.
TEST_F(TreeTest, StatusAndExpanderFramesFollowTheRowState)
{
    VynTreeItem* row = tree->AppendItem(wxT("Card"));
    VynTreeItem* other = tree->AppendItem(wxT("Other"));
    struct Case {
        bool target, loggedIn, busy, selected;
        int frame;
    };
    for (const Case& c : {Case{true, true, false, false, 0}, Case{true, true, true, false, 2},
                          Case{false, true, true, false, 4}, Case{true, false, true, false, 6},
                          Case{true, true, false, true, 1}, Case{true, true, true, true, 3},
                          Case{false, true, false, true, 5}, Case{false, false, false, true, 7}}) {
        tree->SetItemDropTarget(row, c.target);
        tree->SetItemLoggedIn(row, c.loggedIn);
        tree->SetItemBusy(row, c.busy);
        // Another row is selected to take the selection away from the one under test.
        tree->SelectItem(c.selected ? row : other);
        EXPECT_EQ(c.frame, tree->GetStatusFrame(row)) << c.target << c.loggedIn << c.busy << c.selected;
    }
    // The last case left the row selected, so the odd expander frames are expected: 5 without
    // albums, 1 with collapsed and 3 with expanded albums.
    EXPECT_EQ(5, tree->GetExpanderFrame(row));  // selected, no albums
    VynTreeItem* album = tree->AppendItem(wxT("Trip"), row);
    EXPECT_EQ(1, tree->GetExpanderFrame(row));
    tree->Expand(row);
    EXPECT_EQ(3, tree->GetExpanderFrame(row));
    // Albums have neither expander nor status icon, which -1 stands for.
    EXPECT_EQ(-1, tree->GetExpanderFrame(album));
    EXPECT_EQ(-1, tree->GetStatusFrame(album));
}

TEST_F(TreeTest, DrawingUsesTheFramesOfEachRow)
{
    SetClientSize(428, 200);
    VynTreeItem* db = tree->AppendItem(wxT("Library"));  // 0-28
    VynTreeItem* album = tree->AppendItem(wxT("Trip"), db);
    tree->Expand(db);  // album 28-28+h
    const int albumTop = 28;
    // The library is expanded, so the next source starts below its album row.
    const int webTop = 28 + tree->GetAlbumRowHeight();
    VynTreeItem* web = tree->AppendItem(wxT("Flickr"));
    tree->SetItemLoggedIn(web, false);
    tree->SelectItem(album);

    const wxImage image = Render();
    // Two pixels inside the right end of the rows, and so within the status icon.
    const int right = Width() - VynTreeCtl::kSideMargin - 2;
    EXPECT_EQ(wxColour(219, 219, 219), Pixel(image, 2, 2));
    EXPECT_EQ(wxColour(219, 219, 219), Pixel(image, 100, 2));  // vertical margin above the row
    // The library is expanded but not selected, which gives expander frame 2; Flickr has no albums
    // and gives 4.
    EXPECT_EQ(FrameColour(0, 2), Pixel(image, ExpanderX(), SourceRowMiddle(0)));
    EXPECT_EQ(FrameColour(1, 0), Pixel(image, 300, SourceRowMiddle(0)));
    EXPECT_EQ(FrameColour(2, 0), Pixel(image, right, SourceRowMiddle(0)));
    EXPECT_EQ(FrameColour(0, 4), Pixel(image, ExpanderX(), SourceRowMiddle(webTop)));
    // Frame 6 is the signed-out look of an unselected row.
    EXPECT_EQ(FrameColour(2, 6), Pixel(image, right, SourceRowMiddle(webTop)));
    // The selected album: focus colour inset by 10 more pixels, background outside it.
    EXPECT_EQ(wxColour(125, 125, 125), Pixel(image, Width() - 25, albumTop + 2));
    EXPECT_EQ(wxColour(219, 219, 219), Pixel(image, 15, albumTop + 2));
    // Background below the last row.
    EXPECT_EQ(wxColour(219, 219, 219), Pixel(image, 200, 190));
    // The window's own paint handler draws the same.
    tree->Refresh();
    // Refresh() only marks the window as dirty; Update() makes it paint now, while the test is
    // still running.
    tree->Update();
}

TEST_F(TreeTest, TooltipsForTransferStatusAndSignIn)
{
    SetClientSize(428, 200);
    tree->AppendItem(wxT("Library"));  // 0-28
    VynTreeItem* web = tree->AppendItem(wxT("Flickr"));  // 28-56
    tree->SetItemLoggedIn(web, false);

    // The tip for the status icon is set at once, without a delay, and goes away as soon as the
    // pointer is on another part of the row.
    Mouse(wxEVT_MOTION, StatusX(), SourceRowMiddle(0));
    EXPECT_EQ(wxT("Click for Transfer Status"), tree->GetToolTipText());
    EXPECT_FALSE(tree->IsHoverPending());
    Mouse(wxEVT_MOTION, 100, SourceRowMiddle(0));
    EXPECT_EQ(wxString(), tree->GetToolTipText());

    Mouse(wxEVT_MOTION, 100, SourceRowMiddle(28));
    // The sign-in tip waits for a delay, so at first it is only pending. PumpUntil() keeps events
    // running until the tip appears.
    EXPECT_TRUE(tree->IsHoverPending());
    EXPECT_TRUE(PumpUntil([&] { return tree->GetToolTipText() == wxT("Click to Login"); }, "the hover's tool tip"));
    EXPECT_FALSE(tree->IsHoverPending());

    // Moving on before the delay cancels it; a button press stops it too.
    tree->SetItemLoggedIn(web, true);
    tree->SetItemDropTarget(web, false);
    Mouse(wxEVT_MOTION, 100, SourceRowMiddle(28));
    EXPECT_EQ(wxString(), tree->GetToolTipText());
    Mouse(wxEVT_LEFT_DOWN, 3, 3);
    EXPECT_FALSE(tree->IsHoverPending());
    // The side margin does not belong to the row, so no hover starts there.
    Mouse(wxEVT_MOTION, 3, SourceRowMiddle(28));
    EXPECT_FALSE(tree->IsHoverPending());
}

TEST_F(TreeTest, DropsReachTheParentWithTheRowAndTheItems)
{
    SetClientSize(428, 200);
    NodeRegistry registry;
    NodeDisk* drive = new NodeDisk();
    registry.AddNode(drive);
    // The semicolon in the second name must survive the trip through the drag data and not split
    // the path in two.
    for (const wxChar* path : {wxT("/media/card/a.jpg"), wxT("/media/card/b;c.jpg")})
        drive->AddItem(new CIPhoto(path));

    tree->AppendLabelItem(wxT("Sources"));  // 0-8
    VynTreeItem* db = tree->AppendItem(wxT("Library"));  // 8-36
    VynTreeItem* album = tree->AppendItem(wxT("Trip"), db);
    tree->Expand(db);  // album 36-...
    auto* target = static_cast<VynTreeDropTarget*>(tree->GetDropTarget());
    ASSERT_NE(nullptr, target);

    // Writes both items into a drag object, copies its bytes and sets them as the target's
    // payload, so that each Deliver() starts with fresh data. A failing ASSERT leaves only this
    // lambda, not the test.
    const auto load = [&] {
        VynContentDataObject drag;
        for (size_t i = 0; i < 2; ++i)
            drag.AddItem(drive->GetItemList(1)->GetItem(static_cast<long>(i)));
        const wxDataFormat format = VynContentDataObject::GetContentFormat();
        std::vector<char> bytes(drag.GetDataSize(format));
        ASSERT_TRUE(drag.GetDataHere(format, bytes.data()));
        ASSERT_TRUE(target->GetPayload()->SetData(format, bytes.size(), bytes.data()));
    };

    // Dragging over a row returns the suggested result unchanged, even over the label. A refusal
    // comes only from Deliver().
    EXPECT_EQ(wxDragCopy, target->OnDragOver(50, 20, wxDragCopy));
    EXPECT_TRUE(db->IsHovered());
    EXPECT_EQ(wxDragMove, target->OnDragOver(50, 3, wxDragMove));
    EXPECT_FALSE(db->IsHovered());
    EXPECT_FALSE(tree->GetFirstChild(nullptr)->IsHovered());  // labels are never hovered
    target->OnLeave();

    load();
    EXPECT_EQ(wxDragCopy, target->Deliver(20, wxDragCopy));
    load();
    // The album starts at 36, right below the library row, so 37 is inside it.
    EXPECT_EQ(wxDragCopy, target->Deliver(37, wxDragCopy));
    load();
    EXPECT_EQ(wxDragNone, target->Deliver(3, wxDragCopy));  // label row
    load();
    EXPECT_EQ(wxDragNone, target->Deliver(190, wxDragCopy));  // below the last row

    // The two refused drops must not have sent an event.
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(EVT_TREE_ITEMS_DROPPED, events[0].type);
    EXPECT_EQ(db, events[0].item);
    EXPECT_EQ((std::vector<wxString>{wxT("/media/card/a.jpg"), wxT("/media/card/b;c.jpg")}), events[0].droppedPaths);
    // A drop on the source row itself names no album, while one on an album row writes the album's
    // label into each item.
    EXPECT_EQ((std::vector<wxString>{wxString(), wxString()}), events[0].targetAlbums);
    EXPECT_EQ(album, events[1].item);
    EXPECT_EQ((std::vector<wxString>{wxT("Trip"), wxT("Trip")}), events[1].targetAlbums);
    // Delivering ends the hover as well, without a call to OnLeave().
    EXPECT_FALSE(db->IsHovered());
    EXPECT_FALSE(album->IsHovered());
}

// Rows are looked up by node address, as drives may share a label. Deleting a row also ends its
// lookup, and a null node finds nothing.
TEST_F(TreeTest, RowsAreFoundByTheirSourceNotTheirName)
{
    NodeDisk first, second;
    VynTreeItem* a = tree->AppendItem(wxT("NO NAME"));
    VynTreeItem* b = tree->AppendItem(wxT("NO NAME"));
    tree->SetItemNode(a, &first);
    tree->SetItemNode(b, &second);
    EXPECT_EQ(b, tree->FindNodeItem(&second));
    EXPECT_EQ(&first, tree->GetItemNode(a));
    tree->DeleteItem(tree->FindNodeItem(&second));
    EXPECT_EQ(nullptr, tree->FindNodeItem(&second));
    EXPECT_EQ(a, tree->FindNodeItem(&first));
    EXPECT_EQ(nullptr, tree->FindNodeItem(nullptr));
}

TEST_F(TreeTest, IconsOnlyForSourceRowsAndBestSizeFromTheStrips)
{
    VynTreeItem* row = tree->AppendItem(wxT("Card"));
    VynTreeItem* album = tree->AppendItem(wxT("Trip"), row);
    graphics.WriteImage(wxT("icon.png"), 16, 16);
    EXPECT_TRUE(tree->SetItemImage(row, graphics.Path(wxT("icon.png"))));
    EXPECT_TRUE(row->GetIcon().IsOk());
    // Albums refuse an icon even though the file is valid.
    EXPECT_FALSE(tree->SetItemImage(album, graphics.Path(wxT("icon.png"))));
    // A failed load also removes the icon set before, so the row does not keep showing an outdated
    // one.
    EXPECT_FALSE(tree->SetItemImage(row, graphics.Path(wxT("missing.png"))));
    EXPECT_FALSE(row->GetIcon().IsOk());

    // Room for one status icon, twenty background tiles and one expander, 16 + 400 + 12 = 428, by
    // four strip heights, 96.
    EXPECT_EQ(wxSize(kStatusWidth + 20 * kBackgroundWidth + kExpanderWidth, 4 * kRowHeight), tree->GetBestSize());
    // One missing strip makes the whole call fail, and the best size stays at the 100 by 200 of a
    // tree without bitmaps. As a local object this tree is destroyed before its parent panel,
    // which then no longer lists it as a child.
    VynTreeCtl bare(panel, wxID_ANY);
    EXPECT_FALSE(bare.SetRowBitmaps(graphics.Path(wxT("tree_node_left.png")), graphics.Path(wxT("none.png")),
                                    graphics.Path(wxT("tree_node_right.png"))));
    EXPECT_EQ(wxSize(100, 200), bare.GetBestSize());
}
