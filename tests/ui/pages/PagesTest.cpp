/*
 * Drives an EnvelopeBase page holding two ListTestViews through activation, view switching,
 * searching, status texts, forwarded tool events and drops. The page hands its shown list to both
 * views, but only the active view has its tools and menu in place and builds rows. Status texts
 * and transfers arrive later than the call that causes them, so those tests pump events before
 * they check. Menus, toolbars and sections come from the test skin and frame that PagesFixture
 * sets up.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "PagesTestSupport.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "library/NodeRegistry.h"
#include "library/VynContentDataObject.h"
#include "ui/content/ControlBaseDropTarget.h"
#include "ui/content/EnvelopeBase.h"
#include "ui/EnvelopeStatusBar.h"
#include "ui/Toolbar.h"
#include "tests/ui/pages/ListTestView.h"

namespace {

// A page of the test skin with two list views, as a derived page builds one.
class TwoViewPage : public EnvelopeBase
{
public:
    explicit TwoViewPage(wxWindow* parent, const wxString& name = wxT("PageA"))
    {
        // Create has to run first: the views become children of this window, and CreateTools below
        // puts their controls on the page's toolbars.
        Create(parent, 6000, wxDefaultPosition, wxSize(500, 400), 0, name);
        a = new ListTestView(this, 7001, wxT("ListA"));
        b = new ListTestView(this, 7002, wxT("ListB"));
        for (ListTestView* view : {a, b})
            view->CreateTools(topToolbar, bottomToolbar, this,
                              wxEventHandler(EnvelopeBase::ForwardToCurrentView));
    }
    // Like the program's pages: the first view becomes current with the first activation.
    void Activate() override
    {
        // The view is chosen before the base class activates the page. A view picked earlier
        // through SetCurrentView is kept.
        if (!IsActive() && !GetCurrentView())
            SetCurrentView(a);
        EnvelopeBase::Activate();
    }
    // Both views receive the list, the hidden one too, so it already has the right content when it
    // becomes current.
    void Reload() override
    {
        a->SetContentNode(GetShownList());
        b->SetContentNode(GetShownList());
    }

    ListTestView* a;
    ListTestView* b;
};

// Gives the control of the view's first tool, or null when that toolbar has none from this view.
wxWindow* Tool(const ControlBase& view, bool top)
{
    const ToolItemArray& tools = top ? view.GetTopTools() : view.GetBottomTools();
    return tools.IsEmpty() ? nullptr : tools[0]->control;
}

class PagesTest : public ::testing::Test
{
protected:
    PagesFixture fixture;
};

}  // namespace

TEST_F(PagesTest, ActivationPutsMenusAndToolsInOnceAndTakesThemOut)
{
    // The frame is the page's parent and deletes it with its other children, so the tests don't
    // delete their pages.
    TwoViewPage* page = new TwoViewPage(fixture.frame);
    wxWindow* toolA = Tool(*page->a, true);
    ASSERT_NE(nullptr, toolA);
    EXPECT_EQ(page->GetTopToolbar(), toolA->GetParent());
    EXPECT_EQ(page->GetBottomToolbar(), Tool(*page->b, false)->GetParent());
    const int before = fixture.MenuCount();

    page->Activate();
    EXPECT_TRUE(page->IsActive());
    EXPECT_TRUE(fixture.HasMenu(wxT("PageMenu")));
    EXPECT_TRUE(fixture.HasMenu(wxT("AMenu")));
    EXPECT_FALSE(fixture.HasMenu(wxT("BMenu")));
    EXPECT_TRUE(toolA->IsShown());
    // A tool belongs to the toolbar's layout only while its view is active; after Deactivate it is
    // hidden and in no sizer, though the control itself lives on.
    EXPECT_NE(nullptr, toolA->GetContainingSizer());
    const int active = fixture.MenuCount();
    // The two additions are the page's own menu and that of view a; b is not current and adds
    // none.
    EXPECT_EQ(before + 2, active);
    page->Activate();
    EXPECT_EQ(active, fixture.MenuCount()) << "a second activation adds nothing";

    page->Deactivate();
    // The second call must find nothing left to take out, or the menu count would drop below where
    // it began.
    page->Deactivate();
    EXPECT_FALSE(page->IsActive());
    EXPECT_EQ(before, fixture.MenuCount());
    EXPECT_FALSE(fixture.HasMenu(wxT("AMenu")));
    EXPECT_FALSE(toolA->IsShown());
    EXPECT_EQ(nullptr, toolA->GetContainingSizer());
    EXPECT_FALSE(page->a->IsShown());
}

TEST_F(PagesTest, SwitchingViewsSwapsToolsMenusAndForwarding)
{
    TwoViewPage* page = new TwoViewPage(fixture.frame);
    page->Activate();
    page->SetCurrentView(page->b);
    EXPECT_EQ(page->b, page->GetCurrentView());
    EXPECT_EQ(page->b, page->GetCurrentViewWindow());
    EXPECT_FALSE(page->a->IsActive());
    EXPECT_TRUE(page->b->IsActive());
    EXPECT_FALSE(Tool(*page->a, true)->IsShown());
    EXPECT_TRUE(Tool(*page->b, false)->IsShown());
    EXPECT_FALSE(fixture.HasMenu(wxT("AMenu")));
    EXPECT_TRUE(fixture.HasMenu(wxT("BMenu")));
    EXPECT_TRUE(page->b->IsShown());
    EXPECT_FALSE(page->a->IsShown());

    // The same view again: hidden and shown, its menu exactly once.
    const int count = fixture.MenuCount();
    page->SetCurrentView(page->b);
    EXPECT_TRUE(page->b->IsActive());
    EXPECT_EQ(count, fixture.MenuCount());
}

TEST_F(PagesTest, ViewBackgroundComesFromItsSectionAndDefaultsWithout)
{
    TwoViewPage* page = new TwoViewPage(fixture.frame);
    // The skin gives ListA a section with this colour and ListB none, so b reports an invalid
    // colour.
    EXPECT_EQ(wxColour(10, 20, 30), page->a->GetViewBackgroundColour());
    EXPECT_FALSE(page->b->GetViewBackgroundColour().IsOk());
    EXPECT_EQ(wxT("ListA"), page->a->GetSectionName());
}

TEST_F(PagesTest, SearchFiltersTheListShownBeforeItAndClearingEndsIt)
{
    TwoViewPage* page = new TwoViewPage(fixture.frame);
    page->Activate();
    std::unique_ptr<ContentItemList> photos(MakePhotoList({"beach", "bear", "city", "forest"}));
    std::unique_ptr<ContentItemList> other(MakePhotoList({"x"}));
    page->ShowNodeContent(photos.get());
    wxTextCtrl* search = page->GetSearchField();
    ASSERT_NE(nullptr, search) << "the skin's search group holds the field 6158";
    EXPECT_EQ(photos.get(), page->GetShownList());
    EXPECT_EQ(4, page->a->GetItemCount());

    struct Step { const char* text; size_t shown; const char* first; };
    // The text matches anywhere in a title: "c" finds beach and city, "r" finds bear and forest.
    // Going from "ci" to "e" proves that each search starts from the full list, since filtering
    // the previous result, city alone, would find nothing.
    const Step steps[] = {{"c", 2, "beach"}, {"ci", 1, "city"}, {"e", 3, "beach"}, {"r", 2, "bear"}};
    for (const Step& step : steps) {
        // SetValue sends a text event just as typing does, and that event runs the search before
        // the call returns; ChangeValue would send none.
        search->SetValue(wxString::FromUTF8(step.text));
        SCOPED_TRACE(step.text);
        EXPECT_EQ(photos.get(), page->GetUnfilteredList());
        ASSERT_EQ(page->GetSearchResult(), page->GetShownList());
        ASSERT_EQ(step.shown, page->GetShownList()->GetCount());
        EXPECT_EQ(wxString::FromUTF8(step.first), page->GetShownList()->GetItem(0)->title);
        EXPECT_EQ(static_cast<int>(step.shown), page->a->GetItemCount());
        EXPECT_EQ(page->GetShownList(), page->b->GetContentList());
    }

    // Emptying the field brings back the very same list object, and both search pointers become
    // null.
    search->SetValue(wxString());
    EXPECT_EQ(photos.get(), page->GetShownList());
    EXPECT_EQ(nullptr, page->GetSearchResult());
    EXPECT_EQ(nullptr, page->GetUnfilteredList());
    EXPECT_EQ(4, page->a->GetItemCount());

    // Another source while a search is on ends the search.
    search->SetValue(wxT("bea"));
    ASSERT_NE(nullptr, page->GetSearchResult());
    page->ShowNodeContent(other.get());
    EXPECT_EQ(nullptr, page->GetSearchResult());
    EXPECT_EQ(nullptr, page->GetUnfilteredList());
    EXPECT_TRUE(search->GetValue().empty());
    EXPECT_EQ(other.get(), page->GetShownList());
    EXPECT_EQ(1, page->a->GetItemCount());
}

TEST_F(PagesTest, ViewStatusReachesTheStatusBarOnlyWhileTheViewIsActive)
{
    TwoViewPage* page = new TwoViewPage(fixture.frame);
    ASSERT_NE(nullptr, page->GetStatusBar());
    EXPECT_FALSE(page->GetStatusBar()->HasGraphic());
    page->Activate();
    std::unique_ptr<ContentItemList> photos(MakePhotoList({"one", "two"}));
    photos->name = wxT("Holiday");
    page->ShowNodeContent(photos.get());
    EXPECT_TRUE(
        PumpUntil([&] { return page->GetStatusBar()->GetText() == wxT("Holiday: 2 items"); }, "the page's status text"))
        << page->GetStatusBar()->GetText();

    page->b->PostStatusText(wxT("from the hidden view"));
    // The text is dropped and not saved for later, so it can't turn up when b becomes active.
    EXPECT_TRUE(page->b->GetStatusText().empty()) << "an inactive view stores nothing";
    page->a->PostStatusText(wxT("fresh"));
    EXPECT_TRUE(PumpUntil([&] { return page->GetStatusBar()->GetText() == wxT("fresh"); }, "the posted status text"))
        << page->GetStatusBar()->GetText();

    // Back to the view: its own recomputed status is posted again.
    page->SetCurrentView(page->b);
    page->SetCurrentView(page->a);
    EXPECT_TRUE(PumpUntil(
        [&] { return page->GetStatusBar()->GetText() == wxT("Holiday: 2 items"); }, "the view's status text again"));
}

TEST_F(PagesTest, PageWithoutSkinSectionHasNoStatusBarAndGivesViewsTheWholeWidth)
{
    TwoViewPage* page = new TwoViewPage(fixture.frame, wxT("NoSuchSection"));
    EXPECT_EQ(nullptr, page->GetStatusBar());
    page->Activate();
    page->a->PostStatusText(wxT("nobody shows this"));
    // With no status bar there is nothing to wait for, so the events simply run for a while to
    // show that a posted text does no harm.
    PumpFor(std::chrono::milliseconds(1500));
    const wxRect area = page->GetViewRects(500, 400);
    EXPECT_EQ(0, area.x);
    EXPECT_EQ(500, area.width);
    // The views start right below the top toolbar, which sits at the very top of the page.
    EXPECT_EQ(page->GetTopToolbar()->GetBestSize().GetHeight(), area.y);
    EXPECT_EQ(0, page->GetTopToolbar()->GetPosition().y);
}

TEST_F(PagesTest, ForwardedToolEventsReachTheCurrentViewOnce)
{
    TwoViewPage* page = new TwoViewPage(fixture.frame);
    int received = 0;
    // Skip lets the event travel on to parent windows, which is the case under test: the page sees
    // it again and must not forward it a second time.
    page->a->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) { ++received; event.Skip(); }, 401);
    // The view handles a tool id that the page hands on.
    const_cast<NotifyEventArray&>(page->a->GetNotifyItems()).Add(
        new NotifyEventItem(401, wxEVT_BUTTON, nullptr));
    // Both switches come after the entry is added, so it is already there when a becomes current.
    page->SetCurrentView(page->b);
    page->SetCurrentView(page->a);
    wxCommandEvent click(wxEVT_BUTTON, 401);
    click.SetEventObject(Tool(*page->a, true));
    Tool(*page->a, true)->GetEventHandler()->ProcessEvent(click);
    // The count is read only after pumping, so that a late second delivery would be counted too.
    PumpFor(std::chrono::milliseconds(1500));
    EXPECT_EQ(1, received) << "a skipped copy must not travel back up and be forwarded again";
}

namespace {

// A source whose transfers are recorded instead of copying files.
class RecordingNode : public NodeDisk
{
public:
    // Records the path and target album as "path|album" and reports success without touching a
    // file, so the dropped paths need not exist.
    bool TransferItem(ContentItem* item) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back(item->path + wxT("|") + item->targetAlbum);
        return true;
    }
    // Returns a copy made under the same lock that TransferItem takes, so the test can look while
    // transfers are still running.
    std::vector<wxString> Received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }

private:
    std::mutex mutex;
    std::vector<wxString> received;
};

void FillPayload(ControlBaseDropTarget* target, const VynNode& source)
{
    const std::vector<ContentRecord> records = {{wxT("/card/a.jpg"), 1, -1, wxString()},
                                                {wxT("/card/b.jpg"), 1, -1, wxString()}};
    // The payload carries the source's node id beside the two records, in the same encoding a real
    // drag uses.
    const std::string bytes = VynContentDataObject::Encode(source.GetNodeId(), records).utf8_string();
    ASSERT_TRUE(target->GetPayload()->SetData(VynContentDataObject::GetContentFormat(), bytes.size(),
                                              bytes.data()));
}

}  // namespace

TEST_F(PagesTest, DropOnAViewQueuesTransferWithTheShownAlbumAsTarget)
{
    NodeRegistry registry;
    NodeDisk* source = new NodeDisk();
    registry.AddNode(source);
    RecordingNode target;
    NodeDataCD cd;

    TwoViewPage* page = new TwoViewPage(fixture.frame);
    page->Activate();
    auto* drop = static_cast<ControlBaseDropTarget*>(page->a->GetDropTarget());
    ASSERT_NE(nullptr, drop);
    EXPECT_EQ(wxDragNone, drop->TakeDroppedItems(wxDragCopy)) << "no list shown, no drop";

    struct Case { VynNode* owner; bool album; const char* expected; };
    // Only an album list passes its name on as the target: with albumList set the record ends in
    // "|Trip", without it nothing follows the bar.
    const Case cases[] = {{&target, true, "/card/a.jpg|Trip"}, {&target, false, "/card/a.jpg|"}};
    for (const Case& c : cases) {
        ContentItemList shown(c.owner);
        shown.albumList = c.album;
        shown.name = wxT("Trip");
        page->ShowNodeContent(&shown);
        FillPayload(drop, *source);
        // The target keeps its records over both rounds: the first starts at 0 and waits for 2,
        // the second starts at 2 and waits for 4, so before is also the index of the round's first
        // new entry.
        const size_t before = target.Received().size();
        EXPECT_EQ(wxDragCopy, drop->TakeDroppedItems(wxDragCopy));
        ASSERT_TRUE(PumpUntil([&] { return target.Received().size() == before + 2 && !target.HasPendingTransfers(); },
            "both drops to be copied"));
        EXPECT_EQ(wxString::FromUTF8(c.expected), target.Received()[before]);
        EXPECT_EQ(page->a, target.GetNotifyWindow());
        // Cleared so that the next round's check proves that its own drop set the window again.
        target.SetNotifyWindow(nullptr);
        // The shown list is local to this round, so the page must let go of it before it is
        // destroyed.
        page->ShowNodeContent(nullptr);
    }
    // The dragged source's own items are never renamed into the album.
    EXPECT_EQ(0u, source->GetItemList(1) ? source->GetItemList(1)->GetCount() : 0u);

    ContentItemList onCd(&cd);
    page->ShowNodeContent(&onCd);
    FillPayload(drop, *source);
    drop->TakeDroppedItems(wxDragCopy);
    EXPECT_EQ(nullptr, cd.GetTransferQueue()) << "a read-only source queues nothing";
    // Transfers are stopped and remaining events run while the target and the page still exist, as
    // the target is destroyed when the test returns.
    target.StopTransfer();
    PumpFor(std::chrono::milliseconds(1500));
}

TEST_F(PagesTest, ListViewRowsShowNameAndSize)
{
    TwoViewPage* page = new TwoViewPage(fixture.frame);
    page->Activate();
    std::unique_ptr<ContentItemList> photos(MakePhotoList({"one"}));
    // The size has to be set before the list is shown, because the rows are built then and not
    // refreshed afterwards. 2048 bytes divided by 1024 gives "2.0 KB".
    photos->GetItem(0)->fileSize = 2048;
    page->ShowNodeContent(photos.get());
    ASSERT_EQ(1, page->a->GetItemCount());
    EXPECT_EQ(wxT("one.jpg"), page->a->GetCellText(0, 0));
    EXPECT_EQ(wxT("2.0 KB"), page->a->GetCellText(0, 2));
}
