/*
 * Builds the library pane, a NodeTree, from a small skin and generated bitmaps, and checks how its
 * parts look and react. The fixture writes the graphics first, and MakePane loads the skin before
 * it constructs the pane, because buttons, margins and row bitmaps are already expected to be in
 * place when the constructor returns. The tests drive the pane through direct calls or through
 * events its handler processes at once, then read the outcome from the tree rows, the album
 * buttons and the progress panels. The last test replaces the small skin with the resources of the
 * source tree.
 */
#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>

#include "TreeTestSupport.h"
#include "library/MailProgress.h"
#include "app/common/ProgramEvents.h"
#include "library/WebProgress.h"
#include "library/ImportProgress.h"
#include "library/NodeDisk.h"
#include "library/NodeTree.h"
#include "library/VynNode.h"
#include "library/VynTreeCtl.h"
#include "ui/SkinDocument.h"
#include "ui/ZKAnimateCtl.h"
#include "ui/ZKBitmapButton.h"
#include "ui/ZKTrnspStaticText.h"
#include "VynTestPaths.h"

namespace {

// The expected numbers below come from here: VerticalMargin 6 and StaticMargin 5 go into the row
// heights, and the tool ids 124 and 125 into the button ids. %STATIC% marks where Skin() inserts
// further elements for the group labels.
const char* const kTreeSkin = R"(<Controls>
  <TreeCtl>
    <BackgroundColor Red="200" Green="210" Blue="220"/>
    <L1Font Face="Arial" Size="9"><TextColor1 Red="1" Green="2" Blue="3"/><TextColor2 Red="4" Green="5" Blue="6"/></L1Font>
    <L2Font Face="Arial" Size="8"><TextColor1 Red="7" Green="8" Blue="9"/></L2Font>
    <L2FocusColor Red="90" Green="90" Blue="90"/>
    <VerticalMargin Value="6"/>
    <StaticMargin Value="5"/>
    %STATIC%
    <Tools>
      <Item Type="BITMAPBUTTON" Graphic="tree_btn_add.png" ID="124" Tooltip="Create Album"/>
      <Item Type="SPACER" Margin="8"/>
      <Item Type="BITMAPBUTTON" Graphic="tree_btn_delete.png" ID="125" Tooltip="Delete Album"/>
    </Tools>
  </TreeCtl>
</Controls>)";

// Replaces the eight characters of the marker; an empty string leaves the skin without label
// bitmaps. The marker has to stay in kTreeSkin, since replace() throws std::out_of_range when
// find() returns npos.
std::string Skin(const std::string& staticPart)
{
    std::string text = kTreeSkin;
    text.replace(text.find("%STATIC%"), 8, staticPart);
    return text;
}

// The frame is the pane's parent, so destroying it takes the pane along and the tests never delete
// a pane themselves.
class NodeTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteRowStrips(graphics);
        graphics.WriteImage(wxT("tree_btn_add.png"), 5 * 24, 24);
        graphics.WriteImage(wxT("tree_btn_delete.png"), 5 * 24, 24);
        graphics.WriteImage(wxT("treeprogr_barberbar_16.png"), 60, 16 * 8);
        graphics.WriteImage(wxT("animation_progress_16.png"), 16, 16 * 16);
        graphics.WriteImage(wxT("treeprogr_btn_stop.png"), 5 * 20, 20);
        graphics.WriteImage(wxT("label_l.png"), 6, 18);
        graphics.WriteImage(wxT("label_m.png"), 4, 18);
        frame = new wxFrame(nullptr, wxID_ANY, wxT("pane"), wxDefaultPosition, wxSize(400, 600));
    }
    void TearDown() override
    {
        // Destroy() on a top-level window only schedules the deletion, so pending events have to
        // run before the frame is really gone.
        frame->Destroy();
        RunPendingEvents();
    }
    NodeTree* MakePane(const std::string& staticPart = std::string())
    {
        graphics.LoadSkin(Skin(staticPart));
        NodeTree* pane = new NodeTree(frame, wxID_ANY);
        frame->Show();
        return pane;
    }
    // The VynNode* parameter matters: the address of a NodeDisk is converted to its base before it
    // becomes untyped client data, which could not be converted correctly afterwards.
    // ProcessEvent() runs the handlers before it returns, so the rows can be checked on the next
    // line.
    static void SendNodeEvent(NodeTree* pane, wxEventType type, VynNode* node)
    {
        wxCommandEvent event(type, -1);
        event.SetClientData(node);
        pane->GetEventHandler()->ProcessEvent(event);
    }

    GraphicsFolder graphics;
    wxFrame* frame = nullptr;
};

}  // namespace

TEST_F(NodeTreeTest, BuildsTheTreeButtonsAndHiddenPanelsFromTheSkin)
{
    NodeTree* pane = MakePane();
    VynTreeCtl* tree = pane->GetTreeCtl();
    ASSERT_NE(nullptr, tree);
    EXPECT_EQ(NodeTree::kTreeId, tree->GetId());
    EXPECT_EQ(wxT("VynTreeCtl"), tree->GetName());
    EXPECT_EQ(260, pane->GetBestSize().GetWidth());
    EXPECT_EQ(wxColour(200, 210, 220), tree->GetBackgroundColour());
    EXPECT_EQ(kRowHeight, tree->GetSourceRowHeight());
    VynTreeItem* row = tree->AppendItem(wxT("Library"));
    // A source row is the skin's vertical margin plus the strip height, 6 + 24 = 30.
    EXPECT_EQ(6 + kRowHeight, tree->GetRowHeight(row));

    ASSERT_NE(nullptr, pane->GetCreateAlbumButton());
    ASSERT_NE(nullptr, pane->GetDeleteAlbumButton());
    // The window ids lie 5999 above the ids in the skin: 124 gives 6123 and 125 gives 6124.
    EXPECT_EQ(6123, pane->GetCreateAlbumButton()->GetId());
    EXPECT_EQ(6124, pane->GetDeleteAlbumButton()->GetId());
    EXPECT_TRUE(pane->GetCreateAlbumButton()->IsShown());

    EXPECT_EQ(6014, pane->GetImportProgress()->GetId());
    EXPECT_EQ(6017, pane->GetWebProgress()->GetId());
    EXPECT_EQ(6019, pane->GetMailProgress()->GetId());
    EXPECT_EQ(wxT("ImportProgress"), pane->GetImportProgress()->GetName());
    EXPECT_EQ(wxT("WebProgress"), pane->GetWebProgress()->GetName());
    EXPECT_EQ(wxT("MailProgress"), pane->GetMailProgress()->GetName());
    // All three panels exist from construction on but stay hidden until they are asked for.
    EXPECT_FALSE(pane->GetImportProgress()->IsShown());
    EXPECT_FALSE(pane->GetWebProgress()->IsShown());
    EXPECT_FALSE(pane->GetMailProgress()->IsShown());

    // Without "StaticBitmaps" a group label is only its margin.
    EXPECT_EQ(5, tree->GetRowHeight(tree->AppendLabelItem(wxT("Web"))));
    // Clicks without a controller do nothing.
    wxCommandEvent click(wxEVT_BUTTON, 6123);
    pane->GetEventHandler()->ProcessEvent(click);
}

TEST_F(NodeTreeTest, GroupLabelsTakeTheHeightOfTheirMiddleBitmap)
{
    // The folder holds no file for Right, yet the label must still get its full height:
    // StaticMargin 5 plus the 18 pixels of label_m.png, 23 in all.
    NodeTree* pane = MakePane(R"(<StaticBitmaps Left="label_l.png" Middle="label_m.png" Right="nothing.png"/>
        <StaticFont Face="Arial" Size="8"><TextColor1 Red="9" Green="9" Blue="9"/></StaticFont>)");
    EXPECT_EQ(5 + 18, pane->GetTreeCtl()->GetRowHeight(pane->GetTreeCtl()->AppendLabelItem(wxT("Web"))));
}

TEST_F(NodeTreeTest, SelectedSourceDecidesTheAlbumButtonsLook)
{
    NodeTree* pane = MakePane();
    VynTreeCtl* tree = pane->GetTreeCtl();
    VynNode database;
    VynNode web;
    web.AddTypeFlags(NODE_INTERNET | NODE_FLICKR);
    NodeDataCD disc;
    VynTreeItem* dbRow = tree->AppendItem(wxT("Library"));
    // The album gets no node of its own. It sits under the library row, and both buttons are
    // expected to look enabled for it, as they do for the library.
    VynTreeItem* album = tree->AppendItem(wxT("Trip"), dbRow);
    VynTreeItem* webRow = tree->AppendItem(wxT("Flickr"));
    VynTreeItem* cdRow = tree->AppendItem(wxT("DVD"));
    tree->SetItemNode(dbRow, &database);
    tree->SetItemNode(webRow, &web);
    tree->SetItemNode(cdRow, &disc);

    struct Case {
        VynTreeItem* row;
        bool createDisabled, deleteDisabled;
    };
    // The order makes the looks change in both directions. From Library to Flickr the delete
    // button must turn disabled again, and from Flickr to the album it must turn back, so a look
    // left over from the previous row would be noticed.
    for (const Case& c : {Case{webRow, false, true}, Case{cdRow, true, false}, Case{dbRow, false, false},
                          Case{webRow, false, true}, Case{album, false, false}}) {
        tree->SelectItem(c.row);
        EXPECT_EQ(c.createDisabled, pane->GetCreateAlbumButton()->IsDisabledLook()) << c.row->GetLabel();
        EXPECT_EQ(c.deleteDisabled, pane->GetDeleteAlbumButton()->IsDisabledLook()) << c.row->GetLabel();
    }
}

TEST_F(NodeTreeTest, SourceEventsMarkTheBoundRowBusyAndIdle)
{
    NodeTree* pane = MakePane();
    VynTreeCtl* tree = pane->GetTreeCtl();
    // Both rows carry the same label, so only the node pointer tells them apart. The third node is
    // bound to no row.
    NodeDisk first, second, unlisted;
    VynTreeItem* a = tree->AppendItem(wxT("NO NAME"));
    VynTreeItem* b = tree->AppendItem(wxT("NO NAME"));
    tree->SetItemNode(a, &first);
    tree->SetItemNode(b, &second);

    // EVT_NODE_CHANGED turns the row of that node busy, and EVT_NODE_CONTENT_CHANGED further down
    // ends it.
    SendNodeEvent(pane, EVT_NODE_CHANGED, &second);
    EXPECT_FALSE(a->IsBusy());
    EXPECT_TRUE(b->IsBusy());
    // A node without a row and a null pointer must both be ignored and not fall back to some other
    // row.
    SendNodeEvent(pane, EVT_NODE_CHANGED, &unlisted);
    SendNodeEvent(pane, EVT_NODE_CHANGED, nullptr);
    EXPECT_FALSE(a->IsBusy());
    SendNodeEvent(pane, EVT_NODE_CONTENT_CHANGED, &second);
    EXPECT_FALSE(b->IsBusy());

    // A queued event for a source whose row went away changes nothing.
    SendNodeEvent(pane, EVT_NODE_CHANGED, &first);
    // The row is deleted while busy, so the closing event finds no row for its node and must not
    // touch the deleted one.
    tree->DeleteItem(a);
    SendNodeEvent(pane, EVT_NODE_CONTENT_CHANGED, &first);
    EXPECT_FALSE(b->IsBusy());
}

TEST_F(NodeTreeTest, PanelsShowOnceAndRunTheirAnimationWhileShown)
{
    NodeTree* pane = MakePane();
    WebProgress* web = pane->GetWebProgress();
    ASSERT_NE(nullptr, web->GetAnimation());
    pane->ShowWebProgress(true);
    EXPECT_TRUE(web->IsShown());
    EXPECT_TRUE(web->GetAnimation()->IsPlaying());
    // Showing twice is undone by the single hide below, so the calls are not counted.
    pane->ShowWebProgress(true);
    EXPECT_TRUE(web->IsShown());
    EXPECT_TRUE(web->GetAnimation()->IsPlaying());
    pane->ShowWebProgress(false);
    EXPECT_FALSE(web->IsShown());
    EXPECT_FALSE(web->GetAnimation()->IsPlaying());

    pane->ShowMailProgress(true);
    EXPECT_TRUE(pane->GetMailProgress()->IsShown());
    EXPECT_TRUE(pane->GetMailProgress()->GetAnimation()->IsPlaying());
    pane->ShowMailProgress(false);
    EXPECT_FALSE(pane->GetMailProgress()->GetAnimation()->IsPlaying());

    ImportProgress* import = pane->GetImportProgress();
    wxThread* worker = reinterpret_cast<wxThread*>(0x1);  // never reached: only handed over
    pane->ShowImportProgress(true, worker);
    EXPECT_TRUE(import->IsShown());
    // The panel hands back the very pointer it was given; hiding with a null thread clears it
    // again.
    EXPECT_EQ(worker, import->GetThread());
    ASSERT_NE(nullptr, import->GetAnimation());
    EXPECT_TRUE(import->GetAnimation()->IsPlaying());
    // The panel sits under the tree, inside the pane.
    EXPECT_LE(pane->GetTreeCtl()->GetRect().GetBottom(), import->GetRect().GetTop());
    pane->ShowImportProgress(false, nullptr);
    EXPECT_FALSE(import->IsShown());
    EXPECT_EQ(nullptr, import->GetThread());
    EXPECT_FALSE(import->GetAnimation()->IsPlaying());
}

// The folder line of the import panel, hidden until an import runs, is one text line high and as wide as
// the panel once shown, so the folder that comes later is drawn (shortened before its name when long).
TEST_F(NodeTreeTest, ImportPanelDrawsTheFolderThatCameAfterItWasShown)
{
    NodeTree* pane = MakePane();
    ImportProgress* import = pane->GetImportProgress();
    ZKTrnspStaticText* line = import->GetFolderLabel();
    // As at the program's start: the first import shows the panel and names its first folders while the
    // library page, and with it the pane, has no size yet.
    pane->SetSize(wxSize(0, 0));
    pane->ShowImportProgress(true, nullptr);
    wxCommandEvent early(EVT_IMPORT_FOLDER);
    early.SetString(wxT("/home/user/Pictures"));
    import->GetEventHandler()->ProcessEvent(early);
    // Only now does the pane get a real width. The folder line has to be laid out anew, or it
    // would keep the width it got from a pane of size zero.
    pane->SetSize(frame->GetClientSize());
    RunPendingEvents();
    wxClientDC dc(line);
    // The extents below are only comparable with the drawn text when measured in the label's own
    // font.
    dc.SetFont(line->GetFont());
    const int textHeight = dc.GetTextExtent(wxT("Ag")).y;
    // The first path is short, while the second is meant to be too long for the panel and has to
    // be shortened.
    for (const wxString& folder : {wxString(wxT("/media/card/DCIM")),
                                   wxString(wxT("/home/user/Pictures/a long folder name that cannot fit at all/100CANON"))}) {
        wxCommandEvent event(EVT_IMPORT_FOLDER);
        event.SetString(folder);
        import->GetEventHandler()->ProcessEvent(event);
        EXPECT_GE(line->GetClientSize().GetHeight(), textHeight) << folder;
        // More than half the panel's width shows that the line has grown with the pane.
        EXPECT_GT(line->GetClientSize().GetWidth(), import->GetClientSize().GetWidth() / 2) << folder;
        const wxString drawn = line->GetDrawnText();
        // Whatever is cut, the last folder must stay readable at the end: DCIM for the first path,
        // 100CANON for the second.
        EXPECT_TRUE(drawn.EndsWith(folder.AfterLast(wxT('/')))) << drawn;
        EXPECT_LE(dc.GetTextExtent(drawn).x, line->GetClientSize().GetWidth()) << drawn;
    }
    pane->ShowImportProgress(false, nullptr);
}

TEST_F(NodeTreeTest, TheShippedLookBuildsEveryPart)
{
    wxArrayString files;
    // wxDIR_FILES without wxDIR_DIRS keeps the search out of subfolders. The copies replace
    // graphics of the same name that SetUp() wrote.
    wxDir::GetAllFiles(wxT(VYN_SOURCE_DIR "/resources"), &files, wxT("*.png"), wxDIR_FILES);
    for (const wxString& file : files)
        ASSERT_TRUE(wxCopyFile(file, graphics.Path(wxFileName(file).GetFullName())));
    ASSERT_TRUE(wxCopyFile(wxT(VYN_SOURCE_DIR "/resources/Controls.xml"), graphics.Path(wxT("Controls.xml"))));
    // Loaded before the pane is constructed, as MakePane does with the test skin.
    SkinDocument skin;
    ASSERT_TRUE(skin.Load());

    NodeTree* pane = new NodeTree(frame, wxID_ANY);
    frame->Show();
    VynTreeCtl* tree = pane->GetTreeCtl();
    wxBitmap middle;
    ASSERT_TRUE(middle.LoadFile(graphics.Path(wxT("tree_label_mid.png")), wxBITMAP_TYPE_PNG));
    EXPECT_GT(tree->GetSourceRowHeight(), 0);
    EXPECT_GT(tree->GetExpanderWidth(), 0);
    EXPECT_GT(tree->GetStatusWidth(), 0);
    // The expected height is read from the same skin and bitmap the pane uses, so the test holds
    // when the artwork changes.
    EXPECT_EQ(skin.GetInt(wxT("TreeCtl"), wxT("StaticMargin")) + middle.GetHeight(),
              tree->GetRowHeight(tree->AppendLabelItem(wxT("Web"))));
    EXPECT_NE(nullptr, pane->GetCreateAlbumButton());
    EXPECT_NE(nullptr, pane->GetDeleteAlbumButton());
    EXPECT_NE(nullptr, pane->GetImportProgress()->GetStopButton());
    EXPECT_NE(nullptr, pane->GetImportProgress()->GetAnimation());
    EXPECT_NE(nullptr, pane->GetWebProgress()->GetAnimation());
    pane->ShowImportProgress(true, nullptr);
    pane->ShowWebProgress(true);
    // Repaints with two panels visible. There is no result to compare; a toolkit assertion raised
    // while painting would fail the test.
    pane->Update();
    pane->ShowImportProgress(false, nullptr);
    pane->ShowWebProgress(false);
}
