// The base frame of every window that works on media items chosen on a page: its own copy of
// the items, a thumbnail strip showing them, a title that counts them, and the announcements
// that let the opening page keep track of it. One wizard of each window name at a time.
#pragma once

#include <functional>
#include <wx/frame.h>

class ContentItem;
class ContentItemList;
class ThumbnailStrip;
class VynNode;
class wxBoxSizer;

class PhotoWizardBase : public wxFrame
{
public:
    PhotoWizardBase();
    ~PhotoWizardBase() override;

    // After a change of the program's language; derived wizards call it, then re-fill their texts.
    virtual void OnLanguageChanged();
    // After the strip's items changed; derived wizards call it, then follow the items.
    virtual void UpdateTitle();
    // The Cancel button of a progress window was pressed.
    virtual void OnProgressCancel() {}

    void ResetState();
    // A copy of the list (its selected items only, when asked and there are any), without the items
    // that are gone; without a list, an empty one. mediaKind 2 means videos, anything else photos.
    void SetItems(ContentItemList* list, int mediaKind, bool selectedOnly);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title,
                const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_FRAME_STYLE, const wxString& name = wxT("PhotoWizard"));
    void RefreshTitle();
    void LockThumbnailStrip();
    // Photos went away under the open windows: a card was pulled out (its source is gone) or photos
    // were deleted from a page. Each wizard over nothing but such photos closes; one over others too
    // keeps them, and they refuse to be read or written ("The drive ... was removed"). Returns how many
    // wizards close.
    static int CloseWizardsOverOnly(const std::function<bool(const ContentItem&)>& gone);
    static int CloseWizardsOverOnlyItemsOf(const VynNode* source);
    // True when the wizard closes.
    bool CloseIfAllItems(const std::function<bool(const ContentItem&)>& gone);

    ContentItemList* GetItemList() const { return itemList; }
    ThumbnailStrip* GetThumbnailStrip() const { return strip; }
    const wxString& GetCaption() const { return caption; }
    bool IsCreated() const { return created; }
    int GetMediaKind() const { return mediaKind; }

protected:
    wxSize DoGetBestSize() const override;

    ContentItemList* itemList;
    wxString caption;
    ThumbnailStrip* strip;
    wxBoxSizer* sizer;
    bool created;
    int mediaKind;

private:
    void OnLanguageChangedEvent(wxCommandEvent& event);
    void OnWizardNotify(wxCommandEvent& event);
    void OnRefreshView(wxCommandEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnClose(wxCloseEvent& event);
};
