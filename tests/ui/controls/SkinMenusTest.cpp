/*
 * Checks how menus described in the skin become wxWidgets menus and how they enter and leave a
 * menu bar. The fixture loads one skin text whose sections each hold different cases, and the
 * tests build from it with BuildMenuBar, BuildNamedMenu or InstallMenus. Throughout, a command's
 * window id is its skin ID plus 5999, so ID 5 is expected as 6004. The installation test also goes
 * through a process-wide MenuHandlerRegistry, which has to be set before menus are installed and
 * withdrawn before the local object ends.
 */
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>

#include "ControlsTestSupport.h"
#include "app/common/MenuHandlerRegistry.h"
#include "ui/SkinDocument.h"
#include "ui/SkinMenus.h"

namespace {

// Negative IDs give structure instead of commands: -2 opens a sub-menu that takes the items after
// it, -3 closes it, and -4 becomes a sub-menu entry by itself. A following -2 or the end of the
// menu also closes an open sub-menu, as in "Twice" and "View". The tests count on the exact order
// and IDs here, so a new case is best put in a section of its own.
const char* const kMenuSkin = R"(<Controls>
  <Frame>
    <Menu Name="File">
      <Title>File</Title>
      <Item Name="Open&#9;Ctrl+O" ID="5" Tooltip="Opens"/>
      <Item Name="Zero" ID="0"/>
      <Item Name="" ID="7"/>
      <Item Name="Odd" ID="-9"/>
    </Menu>
    <Menu Name="Context"><Title>Ctx</Title><Item Name="Nope" ID="1"/></Menu>
    <Menu Name="context"><Title>ctx</Title><Item Name="Lower" ID="2"/></Menu>
    <Menu Name="Edit">
      <Item Name="One" ID="1"/>
      <Item Name="Sub" ID="-2" Tooltip="Sub help"/>
      <Item Name="Two" ID="2"/>
      <Item Name="Three" ID="3"/>
      <Item Name="" ID="-3"/>
      <Item Name="Four" ID="4"/>
    </Menu>
    <Menu Name="Empty"><Title>Empty</Title></Menu>
  </Frame>
  <Subs>
    <Menu Name="Twice">
      <Item Name="A" ID="-2"/><Item Name="a1" ID="10"/>
      <Item Name="B" ID="-2"/><Item Name="b1" ID="11"/>
      <Item Name="Cams" ID="-4"/>
    </Menu>
  </Subs>
  <Page>
    <Menu Name="View"><Title>View</Title><Item Name="Big" ID="5"/>
      <Item Name="More" ID="-2"/><Item Name="Small" ID="2"/></Menu>
    <Menu Name="Tools"><Title>Tools</Title><Item Name="Crop" ID="8"/></Menu>
    <Menu Name="Context"><Title>Context</Title><Item Name="Nope" ID="9"/></Menu>
  </Page>
  <Untitled><Menu Name="X"><Item Name="x" ID="1"/></Menu></Untitled>
</Controls>)";

// The graphics member is constructed before SetUp runs, so the configuration and resources are in
// place when the skin is loaded. The catalogue is global and not owned by the fixture, hence the
// clearing after each test.
class MenusTest : public ::testing::Test
{
protected:
    void SetUp() override { graphics.LoadSkin(kMenuSkin); }
    void TearDown() override { ClearCatalogue(); }
    const SkinDocument& Skin() const { return *GetSkinDocument(); }

    GraphicsFolder graphics;
};

TEST_F(MenusTest, LabelTranslatesOnlyTheTextBeforeTheTab)
{
    // The shortcut has a translation too, so a label translated as a whole or on both sides of the
    // tab would show up as "Strg+O".
    UseCatalogue(wxT("de"), {{"Open", "Öffnen"}, {"Ctrl+O", "Strg+O"}});
    EXPECT_EQ(wxString::FromUTF8("Öffnen\tCtrl+O"), MakeMenuLabel(wxT("Open\tCtrl+O")));
    EXPECT_EQ(wxString::FromUTF8("Öffnen"), MakeMenuLabel(wxT("Open")));
    EXPECT_EQ(wxT("\tCtrl+O"), MakeMenuLabel(wxT("\tCtrl+O")));
}

TEST_F(MenusTest, MenuBarTakesBarMenusWithIdsAndSubMenus)
{
    wxMenuBar bar;
    wxString title = wxT("Initial");
    ASSERT_TRUE(BuildMenuBar(Skin(), &bar, title, wxT("Frame")));
    ASSERT_EQ(2u, bar.GetMenuCount()) << "context menus and item-less menus stay out";
    // Five menus stand in "Frame": the two context menus and the item-less "Empty" are left out,
    // which leaves "File" and "Edit". The context titles in between do not touch the carried
    // title, or "Edit" would appear as "ctx".
    EXPECT_EQ(wxT("File"), bar.GetMenuLabelText(0));
    EXPECT_EQ(wxT("File"), bar.GetMenuLabelText(1)) << "a menu without Title carries the one before";
    // The title is passed in and out: it ends as that of the last titled menu, even though that
    // menu was not added to the bar.
    EXPECT_EQ(wxT("Empty"), title);

    wxMenu* file = bar.GetMenu(0);
    ASSERT_EQ(4u, file->GetMenuItemCount());
    EXPECT_EQ(6004, file->FindItemByPosition(0)->GetId());
    EXPECT_EQ(wxT("Open"), file->FindItemByPosition(0)->GetItemLabelText());
    EXPECT_TRUE(file->FindItemByPosition(0)->GetAccel()) << "the text after the tab";
    EXPECT_EQ(wxT("Opens"), file->FindItemByPosition(0)->GetHelp());
    // ID 0 is an ordinary command, 0 + 5999, and not a separator.
    EXPECT_EQ(5999, file->FindItemByPosition(1)->GetId());
    EXPECT_TRUE(file->FindItemByPosition(2)->IsSeparator()) << "an empty name";
    EXPECT_TRUE(file->FindItemByPosition(3)->IsSeparator()) << "an unknown negative id";

    // Six skin items become three entries: "One", the sub-menu with "Two" and "Three", and "Four",
    // which is back on the outer level because -3 closed the sub-menu. The nameless -3 item leaves
    // no separator behind.
    wxMenu* edit = bar.GetMenu(1);
    ASSERT_EQ(3u, edit->GetMenuItemCount());
    EXPECT_EQ(6000, edit->FindItemByPosition(0)->GetId());
    wxMenu* sub = edit->FindItemByPosition(1)->GetSubMenu();
    ASSERT_TRUE(sub);
    EXPECT_EQ(wxT("Sub help"), edit->FindItemByPosition(1)->GetHelp());
    ASSERT_EQ(2u, sub->GetMenuItemCount());
    EXPECT_EQ(6001, sub->FindItemByPosition(0)->GetId());
    EXPECT_EQ(6002, sub->FindItemByPosition(1)->GetId());
    EXPECT_EQ(6003, edit->FindItemByPosition(2)->GetId());

    EXPECT_FALSE(BuildMenuBar(Skin(), &bar, title, wxT("Missing")));
}

TEST_F(MenusTest, SecondSubMenuStartsAfterTheFirst)
{
    wxMenu menu;
    wxString title;
    ASSERT_TRUE(BuildNamedMenu(Skin(), &menu, title, wxT("Subs"), wxT("Twice")));
    ASSERT_EQ(3u, menu.GetMenuItemCount());
    // The first sub-menu holds ID 10 (6009) and the second ID 11 (6010). If the second -2 did not
    // end the first sub-menu, "B" would be nested inside "A" and the outer count would not be 3.
    EXPECT_EQ(6009, menu.FindItemByPosition(0)->GetSubMenu()->FindItemByPosition(0)->GetId());
    wxMenu* second = menu.FindItemByPosition(1)->GetSubMenu();
    ASSERT_EQ(1u, second->GetMenuItemCount());
    EXPECT_EQ(6010, second->FindItemByPosition(0)->GetId());
    EXPECT_TRUE(menu.FindItemByPosition(2)->GetSubMenu()) << "the camera-model sub-menu";
}

TEST_F(MenusTest, NamedMenusMatchTheNameExactly)
{
    wxMenu lower;
    wxString title;
    // "Context" stands before "context" in the section, so a search that ignored case would stop
    // at the wrong one and give the title "Ctx" and id 6000.
    ASSERT_TRUE(BuildNamedMenu(Skin(), &lower, title, wxT("Frame"), wxT("context")));
    EXPECT_EQ(wxT("ctx"), title);
    ASSERT_EQ(1u, lower.GetMenuItemCount());
    EXPECT_EQ(6001, lower.FindItemByPosition(0)->GetId());
    wxMenu none;
    EXPECT_FALSE(BuildNamedMenu(Skin(), &none, title, wxT("Frame"), wxT("CONTEXT")));
    EXPECT_FALSE(BuildNamedMenu(Skin(), &none, title, wxT("Nowhere"), wxT("context")));
}

TEST_F(MenusTest, InstalledMenusRouteTheirCommandsThroughTheRegistry)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("menus"));
    wxFrame* view = new wxFrame(frame, wxID_ANY, wxT("view"));
    wxMenuBar* bar = new wxMenuBar;
    // One menu is there from the start, so the counts below are 1 plus what InstallMenus adds.
    bar->Append(new wxMenu, wxT("Main"));
    frame->SetMenuBar(bar);
    MenuHandlerRegistry registry;
    SetMenuHandlerRegistry(&registry);
    registry.SetMenuBar(bar, 1, frame, nullptr);

    // Repeated to show that removal brings the bar and the registry back to where they were; a
    // leftover would change the counts in the next round.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(InstallMenus(Skin(), view, wxT("Page"), true));
        ASSERT_EQ(3u, bar->GetMenuCount());
        EXPECT_EQ(wxT("View"), bar->GetMenuLabelText(1));
        EXPECT_EQ(view, registry.FindHandler(6004));
        EXPECT_EQ(view, registry.FindHandler(6001)) << "sub-menu entries too";
        EXPECT_EQ(view, registry.FindHandler(6007));
        EXPECT_EQ(nullptr, registry.FindHandler(6008)) << "context menus are not installed";
        ASSERT_TRUE(InstallMenus(Skin(), view, wxT("Page"), false));
        EXPECT_EQ(1u, bar->GetMenuCount());
        EXPECT_EQ(nullptr, registry.FindHandler(6004));
    }

    // The second bar menu of "Frame" has no Title: it goes in under the first one's
    // title, and removal matches by title.
    ASSERT_TRUE(InstallMenus(Skin(), view, wxT("Frame"), true));
    // "Main" plus "File" and the untitled "Edit"; "Empty" has no items and the context menus stay
    // out.
    EXPECT_EQ(3u, bar->GetMenuCount());
    ASSERT_TRUE(InstallMenus(Skin(), view, wxT("Frame"), false));
    // One of the two menus titled "File" remains after removal. It stays for the rest of the test,
    // which is why the later counts are 2 and not 1.
    EXPECT_EQ(2u, bar->GetMenuCount());

    // A menu without any title cannot be shown in the bar, nor removed.
    ASSERT_TRUE(InstallMenus(Skin(), view, wxT("Untitled"), true));
    EXPECT_EQ(2u, bar->GetMenuCount());
    ASSERT_TRUE(InstallMenus(Skin(), view, wxT("Untitled"), false));
    EXPECT_EQ(2u, bar->GetMenuCount());
    EXPECT_FALSE(InstallMenus(Skin(), view, wxT("Missing"), true));

    // The registry is a local object, so the global pointer must be cleared before the function
    // ends. The call after it shows that without a registry InstallMenus reports success and
    // leaves the bar alone.
    SetMenuHandlerRegistry(nullptr);
    EXPECT_TRUE(InstallMenus(Skin(), view, wxT("Page"), true)) << "no registry: nothing to do";
    EXPECT_EQ(2u, bar->GetMenuCount());
    // Takes the child frame and the menu bar with it, since the outer frame owns both.
    frame->Destroy();
    RunPendingEvents();
}

TEST_F(MenusTest, PopupPositionIsTheCentreOrTheConvertedPoint)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("popup"), wxPoint(0, 0), wxSize(400, 300));
    wxWindow* window = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(301, 200));
    // Two coordinates of -1 ask for the centre: 301 / 2 rounds down to 150, and 200 / 2 is 100.
    // Otherwise the last argument decides whether the point is converted from screen coordinates
    // or returned as given.
    EXPECT_EQ(wxPoint(150, 100), SkinPopupPosition(window, -1, -1, true));
    EXPECT_EQ(wxPoint(7, 9), SkinPopupPosition(window, 7, 9, false));
    // Starting from a client point and converting it to the screen keeps the check independent of
    // where the window manager placed the frame.
    const wxPoint screen = window->ClientToScreen(wxPoint(12, 34));
    EXPECT_EQ(wxPoint(12, 34), SkinPopupPosition(window, screen.x, screen.y, true));
    frame->Destroy();
    RunPendingEvents();
}

}  // namespace
