// The left pane of the main window: the navigation tree, the create- and delete-album buttons under it
// and the progress panels that appear while an import, a web-service operation or an e-mail runs. It
// receives the tree's and the sources' events and hands them to the application controller.
#pragma once
#include <wx/window.h>

#include "ui/ToolItem.h"

class ImportProgress;
class MailProgress;
class NodeTreeListener;
class VynTreeCtl;
class VynTreeCtlEvent;
class WebProgress;
class ZKBitmapButton;
class wxCommandEvent;
class wxThread;

class NodeTree : public wxWindow {
public:
    static constexpr int kTreeId = 6005;
    static constexpr int kImportProgressId = 6014;
    static constexpr int kWebProgressId = 6017;
    static constexpr int kMailProgressId = 6019;
    static constexpr int kCreateAlbumId = 6123;
    static constexpr int kDeleteAlbumId = 6124;

    NodeTree(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = wxT("NodeTree"));
    ~NodeTree() override;

    VynTreeCtl* GetTreeCtl() const { return tree; }
    ImportProgress* GetImportProgress() const { return importProgress; }
    WebProgress* GetWebProgress() const { return webProgress; }
    MailProgress* GetMailProgress() const { return mailProgress; }
    ZKBitmapButton* GetCreateAlbumButton() const { return createAlbumButton; }
    ZKBitmapButton* GetDeleteAlbumButton() const { return deleteAlbumButton; }

    // The listener must outlive the pane or be reset to null first.
    void SetListener(NodeTreeListener* receiver) { listener = receiver; }

    void ShowImportProgress(bool show, wxThread* thread);
    void ShowWebProgress(bool show);
    void ShowMailProgress(bool show);
    void UpdateLabels();

protected:
    wxSize DoGetBestSize() const override;

private:
    void BuildContent();
    void ShowPanel(wxWindow* panel, bool show);

    void OnSize(wxSizeEvent& event);
    void OnCreateAlbum(wxCommandEvent& event);
    void OnDeleteAlbum(wxCommandEvent& event);
    void OnItemSelected(VynTreeCtlEvent& event);
    void OnStatusClicked(VynTreeCtlEvent& event);
    void OnItemsDropped(VynTreeCtlEvent& event);
    void OnNodeChanged(wxCommandEvent& event);
    void OnNodeContentChanged(wxCommandEvent& event);

    NotifyEventArray bindings;
    ToolItemArray tools;
    VynTreeCtl* tree = nullptr;
    ZKBitmapButton* createAlbumButton = nullptr;
    ZKBitmapButton* deleteAlbumButton = nullptr;
    ImportProgress* importProgress = nullptr;
    WebProgress* webProgress = nullptr;
    MailProgress* mailProgress = nullptr;
    NodeTreeListener* listener = nullptr;

    wxDECLARE_EVENT_TABLE();
};
