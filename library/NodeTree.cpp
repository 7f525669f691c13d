/*
 * Builds the navigation pane: the source tree, three progress panels that are hidden until needed,
 * and a row of album buttons taken from the skin. Tree and button events are turned into calls on
 * the listener, after RowNode has worked out which source a row stands for. Notifications from the
 * sources switch the busy mark of their row on and off. The pane's sizer shares out the height, so
 * showing a panel takes room from the tree.
 */
#include "library/NodeTree.h"

#include <wx/sizer.h>

#include "app/common/ProgramEvents.h"
#include "library/ImportProgress.h"
#include "library/MailProgress.h"
#include "library/NodeTreeListener.h"
#include "library/VynNode.h"
#include "library/VynTreeCtl.h"
#include "library/WebProgress.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinControlRows.h"
#include "ui/SkinDocument.h"
#include "ui/ZKBitmapButton.h"

namespace {

const wxChar* const kSection = wxT("TreeCtl");

// An album row stands for its source's album: its source is the one of the row above it.
VynNode* RowNode(const VynTreeCtlEvent& event)
{
    // Only a second-level row without a source of its own looks to its parent; other rows without
    // one give null, and the handlers then leave the source alone.
    const VynTreeItem* item = event.GetItem();
    if (item && !item->GetNode() && item->GetLevel() == 2)
        item = item->GetParent();
    return item ? item->GetNode() : nullptr;
}

}  // namespace

wxBEGIN_EVENT_TABLE(NodeTree, wxWindow)
    EVT_SIZE(NodeTree::OnSize)
    EVT_BUTTON(NodeTree::kCreateAlbumId, NodeTree::OnCreateAlbum)
    EVT_BUTTON(NodeTree::kDeleteAlbumId, NodeTree::OnDeleteAlbum)
wxEND_EVENT_TABLE()

NodeTree::NodeTree(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                   const wxString& name)
{
    Create(parent, id, position, size, style, name);
    // The two notifications work as a pair: the first marks the source's row busy, the second
    // clears the mark.
    bindings.Add(new NotifyEventItem(wxID_ANY, EVT_NODE_CHANGED,
                                     wxCommandEventHandler(NodeTree::OnNodeChanged)));
    bindings.Add(new NotifyEventItem(wxID_ANY, EVT_NODE_CONTENT_CHANGED,
                                     wxCommandEventHandler(NodeTree::OnNodeContentChanged)));
    ConnectNotifyEvents(this, bindings);
    // Bound by id, so this can happen before BuildContent creates the tree.
    Bind(EVT_TREE_ITEM_SELECTED, &NodeTree::OnItemSelected, this, kTreeId);
    Bind(EVT_TREE_STATUS_CLICKED, &NodeTree::OnStatusClicked, this, kTreeId);
    Bind(EVT_TREE_ITEMS_DROPPED, &NodeTree::OnItemsDropped, this, kTreeId);
    wxSize initial = size;
    // One unset side is enough to drop the whole size: 300 x -1 is replaced by the best size, 260
    // wide, and not merely completed.
    if (initial.GetWidth() < 1 || initial.GetHeight() < 1)
        initial = GetBestSize();
    SetInitialSize(initial);
    SetBackgroundColour(wxColour(219, 219, 219));
    BuildContent();
}

NodeTree::~NodeTree() = default;

wxSize NodeTree::DoGetBestSize() const
{
    // The width is fixed, so the pane does not grow with long source names; only the height comes
    // from the base class.
    return wxSize(260, wxWindow::DoGetBestSize().GetHeight());
}

void NodeTree::BuildContent()
{
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);

    tree = new VynTreeCtl(this, kTreeId);
    tree->SetRowBitmaps(FindSkinGraphic(wxT("tree_node_left.png")), FindSkinGraphic(wxT("tree_node_mid.png")),
                        FindSkinGraphic(wxT("tree_node_right.png")));

    wxBoxSizer* toolRow = new wxBoxSizer(wxHORIZONTAL);
    // Without a skin the tree keeps its own look and the tool row stays empty.
    if (const SkinDocument* skin = GetSkinDocument()) {
        SkinFontSpec font;
        skin->GetFont(kSection, wxString(), wxT("L1Font"), font);
        SkinFontSpec albumFont;
        skin->GetFont(kSection, wxString(), wxT("L2Font"), albumFont);
        tree->SetBackground(skin->GetColour(kSection, wxT("BackgroundColor")));
        tree->SetSourceFont(font);
        tree->SetAlbumFont(albumFont);
        tree->SetAlbumFocusColour(skin->GetColour(kSection, wxT("L2FocusColor")));
        tree->SetVerticalMargin(skin->GetInt(kSection, wxT("VerticalMargin")));
        tree->SetStaticMargin(skin->GetInt(kSection, wxT("StaticMargin")));

        if (skin->FindElement(kSection, wxT("StaticFont"))) {
            // Colours the label font leaves out stay those of the source font.
            const SkinFontSpec sourceFont = font;
            // The same variable is filled again, which is why the source font was saved just
            // above.
            skin->GetFont(kSection, wxString(), wxT("StaticFont"), font);
            if (!font.textColour1.IsOk())
                font.textColour1 = sourceFont.textColour1;
            if (!font.textColour2.IsOk())
                font.textColour2 = sourceFont.textColour2;
            tree->SetLabelFont(font);
        }
        if (const wxXmlNode* bitmaps = skin->FindElement(kSection, wxT("StaticBitmaps"))) {
            const auto file = [&](const wxChar* attribute) {
                return FindSkinGraphic(bitmaps->GetAttribute(attribute, wxString()));
            };
            tree->SetLabelBitmaps(file(wxT("Left")), file(wxT("Middle")), file(wxT("Right")));
        }
        // Every item of the row belongs to this pane, whatever toolbar the skin names for it.
        CreateControls(*skin, this, this, &tools, &tools, kSection, wxT("Tools"));
        for (ToolItem* item : tools) {
            // An entry without a control is a gap, with its border value used as both width and
            // height. A control without a native window is left out of the row.
            if (!item->control)
                toolRow->Add(item->border, item->border, 0, 0, 0);
            else if (item->control->GetHandle())
                toolRow->Add(item->control, item->proportion, item->flags, item->border);
            if (item->control && item->control->GetHandle())
                item->control->Show();
        }
        // The cast gives null when the skin names no such button or one of another class, so later
        // code tests both pointers before use.
        createAlbumButton = dynamic_cast<ZKBitmapButton*>(FindToolControl(tools, kCreateAlbumId));
        deleteAlbumButton = dynamic_cast<ZKBitmapButton*>(FindToolControl(tools, kDeleteAlbumId));
    }

    importProgress = new ImportProgress(this, kImportProgressId);
    webProgress = new WebProgress(this, kWebProgressId);
    mailProgress = new MailProgress(this, kMailProgressId);

    column->AddSpacer(10);
    // The tree alone has a stretch factor, so it takes the height that the panels and the tool row
    // leave over.
    column->Add(tree, 1, wxEXPAND);
    for (wxWindow* panel : {static_cast<wxWindow*>(importProgress), static_cast<wxWindow*>(webProgress),
                            static_cast<wxWindow*>(mailProgress)})
        column->Add(panel, 0, wxEXPAND, 0);
    column->AddSpacer(35);
    column->Add(toolRow, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 10);
    // Sizers skip hidden windows, so the panels take up no space until ShowPanel shows them.
    importProgress->Hide();
    webProgress->Hide();
    mailProgress->Hide();
}

void NodeTree::ShowPanel(wxWindow* panel, bool show)
{
    if (show) {
        const int height = panel->GetBestSize().GetHeight();
        const wxRect area = tree->GetRect();
        // A starting place over the lower edge of the tree, before the sizer arranges the pane
        // below. With a tree from 10 to 509 and a panel 60 high, the top is 509 - 1 - 60 = 448.
        panel->SetSize(0, area.GetBottom() - 1 - height, GetClientSize().GetWidth(), height);
    }
    panel->Show(show);
    panel->Layout();
    // Needed in both directions: the sizer makes room for a shown panel and gives the height back
    // to the tree when it is hidden.
    Layout();
    Refresh();
}

void NodeTree::ShowImportProgress(bool show, wxThread* thread)
{
    // A call that does not change the visibility ends here, so the thread given with the first
    // show stays in place.
    if (importProgress->IsShown() == show)
        return;
    // Set before the panel appears and reset to null before it is hidden, so that a hidden panel
    // keeps no pointer to a finished thread.
    importProgress->SetThread(show ? thread : nullptr);
    ShowPanel(importProgress, show);
}

void NodeTree::ShowWebProgress(bool show)
{
    if (webProgress->IsShown() != show)
        ShowPanel(webProgress, show);
}

void NodeTree::ShowMailProgress(bool show)
{
    if (mailProgress->IsShown() != show)
        ShowPanel(mailProgress, show);
}

void NodeTree::UpdateLabels()
{
    // Either button may be missing from the skin.
    for (ZKBitmapButton* button : {createAlbumButton, deleteAlbumButton})
        if (button)
            button->RefreshTranslation();
    tree->Refresh();
}

void NodeTree::OnSize(wxSizeEvent& event)
{
    Layout();
    // Lets the other handlers of the size event run as well.
    event.Skip();
}

void NodeTree::OnCreateAlbum(wxCommandEvent&)
{
    if (listener)
        listener->CreateAlbum();
}

void NodeTree::OnDeleteAlbum(wxCommandEvent&)
{
    if (listener)
        listener->DeleteAlbum();
}

void NodeTree::OnItemSelected(VynTreeCtlEvent& event)
{
    // Web sources get the disabled look for deleting albums, and sources that cannot create
    // albums, such as a disc, get it for creating them. A row without a source leaves both buttons
    // as they were.
    if (VynNode* node = RowNode(event)) {
        if (deleteAlbumButton)
            deleteAlbumButton->SetDisabledLook((node->GetTypeFlags() & NODE_INTERNET) != 0);
        if (createAlbumButton)
            createAlbumButton->SetDisabledLook(!node->CanCreateAlbums());
    }
    // The listener hears of each selection, including rows that stand for no source.
    if (listener)
        listener->OnNodeSelected(event.GetItem());
}

void NodeTree::OnStatusClicked(VynTreeCtlEvent& event)
{
    if (VynNode* node = RowNode(event))
        node->ShowTransferStatus();
}

void NodeTree::OnItemsDropped(VynTreeCtlEvent& event)
{
    VynNode* node = RowNode(event);
    // Items dropped on a row without a source are ignored.
    if (node && listener)
        listener->TransferItemsToNode(node, event.GetItems());
}

// The source is only compared with the rows' bindings, never used: it may be gone already.
void NodeTree::OnNodeChanged(wxCommandEvent& event)
{
    // The lookup finds nothing once the row has been removed, and a late notification then has no
    // effect.
    if (VynTreeItem* row = tree->FindNodeItem(static_cast<VynNode*>(event.GetClientData())))
        tree->SetItemBusy(row, true);
}

void NodeTree::OnNodeContentChanged(wxCommandEvent& event)
{
    if (VynTreeItem* row = tree->FindNodeItem(static_cast<VynNode*>(event.GetClientData())))
        tree->SetItemBusy(row, false);
    // The reload is asked for even when no row was found, as the change may concern what is on
    // display now.
    if (listener)
        listener->ReloadCurrentEnvelope();
}
