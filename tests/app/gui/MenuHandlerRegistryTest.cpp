/*
 * Checks how menus added to a shared menu bar send their commands to the window that added them. A
 * chosen id reaches the frame, which asks the registry for the window and queues a copy of the
 * event there; a counting panel records what arrives. The fixture attaches the registry to the
 * frame's bar before a test adds menus, and the frame needs its registry pointer before a command
 * is chosen. The tests cover ids shared by two menus, submenus, insert positions, replacing the
 * bar and the state before a bar is attached.
 */
#include "app/common/MenuHandlerRegistry.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>

namespace {

// A page or view that counts the menu commands passed on to it.
class CommandCounter : public wxPanel
{
public:
    explicit CommandCounter(wxWindow* parent) : wxPanel(parent)
    {
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) { received.push_back(event.GetId()); });
    }
    std::vector<int> received;
};

// The main frame's part in the routing: every connected id lands here and is passed on.
class RoutingFrame : public wxFrame
{
public:
    RoutingFrame() : wxFrame(nullptr, wxID_ANY, wxT("routing")), bar(new wxMenuBar)
    {
        // Two fixed menus, so that a menu inserted at position 1 lands between them and Help shows
        // whether it was pushed along.
        bar->Append(new wxMenu, wxT("File"));
        bar->Append(new wxMenu, wxT("Help"));
        SetMenuBar(bar);
    }
    void OnRegisteredMenu(wxCommandEvent& event)
    {
        // QueueEvent takes ownership of a heap event, while the original lives on the stack of
        // Choose, hence the clone. An id without a handler is dropped.
        if (wxWindow* target = registry->FindHandler(event.GetId()))
            target->GetEventHandler()->QueueEvent(event.Clone());
    }
    // Chooses a menu item as the user would, then lets the queued copy arrive.
    void Choose(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(this);
        // This runs OnRegisteredMenu at once, but the panel gets its copy only when the pending
        // events are processed on the next line.
        ProcessWindowEvent(event);
        wxTheApp->ProcessPendingEvents();
    }
    wxMenuBar* bar;
    MenuHandlerRegistry* registry = nullptr;
};

// The caller owns the menu until a menu bar or parent menu takes it.
wxMenu* MenuWith(std::initializer_list<int> ids)
{
    wxMenu* menu = new wxMenu;
    for (int id : ids)
        menu->Append(id, wxString::Format(wxT("Item %d"), id));
    return menu;
}

class MenuRouting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new RoutingFrame;
        frame->registry = &registry;
        registry.SetMenuBar(frame->bar, 1, frame, wxCommandEventHandler(RoutingFrame::OnRegisteredMenu));
        first = new CommandCounter(frame);
        second = new CommandCounter(frame);
    }
    // The bar and both panels belong to the frame and go with it.
    void TearDown() override { frame->Destroy(); }

    MenuHandlerRegistry registry;
    RoutingFrame* frame = nullptr;
    CommandCounter* first = nullptr;
    CommandCounter* second = nullptr;
};

TEST_F(MenuRouting, SharedIdGoesToTheFirstAdderUntilItsMenuIsRemoved)
{
    registry.AddMenu(MenuWith({7001, 7002}), wxT("Photos"), first);
    registry.AddMenu(MenuWith({7001}), wxT("Videos"), second);

    frame->Choose(7001);
    frame->Choose(7002);
    EXPECT_EQ(first->received, (std::vector<int>{7001, 7002}));
    EXPECT_TRUE(second->received.empty());

    registry.RemoveMenu(wxT("Photos"));
    // With the first entry gone, the second adder's entry for 7001 takes over without being added
    // again.
    frame->Choose(7001);
    frame->Choose(7002);  // no entry left: dropped
    EXPECT_EQ(first->received, (std::vector<int>{7001, 7002}));
    EXPECT_EQ(second->received, (std::vector<int>{7001}));
}

TEST_F(MenuRouting, RemovingTheLaterMenuKeepsTheEarlierWindowsCommands)
{
    registry.AddMenu(MenuWith({7001}), wxT("Photos"), first);
    registry.AddMenu(MenuWith({7001}), wxT("Videos"), second);
    registry.RemoveMenu(wxT("Videos"));

    // The window whose menu is gone receives nothing; the one still showing the item does.
    frame->Choose(7001);
    EXPECT_EQ(first->received, (std::vector<int>{7001}));
    EXPECT_TRUE(second->received.empty());
    // Asked directly as well, so the result does not rest on event delivery alone.
    EXPECT_EQ(registry.FindHandler(7001), first);
}

TEST_F(MenuRouting, SubMenuItemsAreRecordedOneLevelDeep)
{
    wxMenu* deeper = MenuWith({7301});
    wxMenu* sub = MenuWith({7201, 7202});
    // Placed between 7202 and 7203, so the expected list also shows that recording carries on
    // after a nested submenu is skipped.
    sub->AppendSubMenu(deeper, wxT("Deeper"));
    sub->Append(7203, wxT("Third"));
    wxMenu* menu = MenuWith({7101});
    menu->AppendSubMenu(sub, wxT("Sub"));

    registry.AddMenu(menu, wxT("Edit"), first);
    std::vector<int> ids;
    for (MenuHandlerList::compatibility_iterator node = registry.GetEntries().GetFirst(); node;
         node = node->GetNext())
        ids.push_back(node->GetData()->id);
    // 7301 lies two levels down and is left out, and the items that open the submenus get no entry
    // of their own.
    EXPECT_EQ(ids, (std::vector<int>{7101, 7201, 7202, 7203}));

    frame->Choose(7202);
    EXPECT_EQ(first->received, (std::vector<int>{7202}));
}

TEST_F(MenuRouting, MenusAreInsertedAtARunningPosition)
{
    registry.AddMenu(MenuWith({7001}), wxT("A"), first);
    registry.AddMenu(MenuWith({7002}), wxT("B"), first);
    registry.AddMenu(MenuWith({7003}), wxT("C"), second);
    EXPECT_EQ(frame->bar->FindMenu(wxT("A")), 1);
    EXPECT_EQ(frame->bar->FindMenu(wxT("B")), 2);
    EXPECT_EQ(frame->bar->FindMenu(wxT("C")), 3);
    EXPECT_EQ(frame->bar->FindMenu(wxT("Help")), 4);

    registry.RemoveMenu(wxT("B"));
    registry.AddMenu(MenuWith({7004}), wxT("D"), second);
    // Three adds moved the position from 1 to 4 and removing B took it back to 3. D therefore goes
    // in behind C, and the position becomes 4 again.
    EXPECT_EQ(frame->bar->FindMenu(wxT("D")), 3);
    EXPECT_EQ(registry.GetInsertPosition(), 4);

    registry.RemoveMenu(wxT("A"));
    registry.RemoveMenu(wxT("C"));
    registry.RemoveMenu(wxT("D"));
    EXPECT_EQ(registry.GetInsertPosition(), 1);
    EXPECT_EQ(frame->bar->GetMenuCount(), 2u);
    EXPECT_TRUE(registry.GetEntries().IsEmpty());
}

TEST_F(MenuRouting, RemovingAnUnknownTitleChangesNothing)
{
    registry.AddMenu(MenuWith({7001}), wxT("A"), first);
    registry.RemoveMenu(wxT("Never added"));
    EXPECT_EQ(registry.GetInsertPosition(), 2);
    EXPECT_EQ(frame->bar->GetMenuCount(), 3u);
    EXPECT_EQ(registry.GetEntries().GetCount(), 1u);
}

// A language change builds a new menu bar and the shown page adds its menus to it again: the menus of the
// old bar went with it, and so do their entries, or a page that was shown then keeps the commands.
TEST_F(MenuRouting, ANewMenuBarForgetsTheEntriesOfTheOldOne)
{
    // After these four calls 7001 belongs to the second window and 7002 to the first, so stale
    // entries of either would show up below.
    registry.AddMenu(MenuWith({7001, 7002}), wxT("Photos"), first);
    registry.RemoveMenu(wxT("Photos"));
    registry.AddMenu(MenuWith({7001}), wxT("Videos"), second);
    registry.AddMenu(MenuWith({7002}), wxT("Photos"), first);

    wxMenuBar* rebuilt = new wxMenuBar;
    rebuilt->Append(new wxMenu, wxT("Datei"));
    wxMenuBar* old = frame->bar;
    frame->SetMenuBar(rebuilt);
    frame->bar = rebuilt;
    // The frame only detaches its previous bar, so it is deleted here together with its menus.
    // This happens before the registry learns of the new bar, so attaching must drop the entries
    // without touching the old menus.
    delete old;
    registry.SetMenuBar(rebuilt, 1, frame, wxCommandEventHandler(RoutingFrame::OnRegisteredMenu));
    EXPECT_TRUE(registry.GetEntries().IsEmpty());
    EXPECT_EQ(registry.FindHandler(7002), nullptr) << "the photo menu is gone with the old bar";

    registry.AddMenu(MenuWith({7001}), wxT("Video"), second);
    frame->Choose(7001);
    frame->Choose(7002);
    EXPECT_EQ(second->received, (std::vector<int>{7001}));
    EXPECT_TRUE(first->received.empty()) << "the hidden page gets no command of the new bar";
    EXPECT_EQ(registry.GetInsertPosition(), 2);

    // Attaching the same bar again keeps what it holds.
    registry.SetMenuBar(rebuilt, 2, frame, wxCommandEventHandler(RoutingFrame::OnRegisteredMenu));
    EXPECT_EQ(registry.FindHandler(7001), second);
}

TEST(MenuHandlerRegistryPointer, StartsDetachedAndIsPublished)
{
    MenuHandlerRegistry registry;
    EXPECT_EQ(registry.GetInsertPosition(), -1);
    EXPECT_EQ(registry.FindHandler(7001), nullptr);
    wxMenu* menu = MenuWith({7001});
    registry.AddMenu(menu, wxT("A"), nullptr);  // no menu bar yet: ignored
    EXPECT_TRUE(registry.GetEntries().IsEmpty());
    // The ignored call did not take the menu, so it is still ours to delete.
    delete menu;
    MenuHandlerRegistry* previous = GetMenuHandlerRegistry();
    SetMenuHandlerRegistry(&registry);
    EXPECT_EQ(GetMenuHandlerRegistry(), &registry);
    // The published registry is a local of this test. Putting the previous pointer back keeps
    // later code from using it after it is gone.
    SetMenuHandlerRegistry(previous);
}

}  // namespace
