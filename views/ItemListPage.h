// A page whose one view is the plain item list: what the photo and video pages share until their own
// views arrive.
#pragma once

#include "ui/content/EnvelopeBase.h"

class ItemListView;

class ItemListPage : public EnvelopeBase
{
public:
    void Reload() override;
    // The list becomes the current view with the first activation.
    void Activate() override;

    ItemListView* GetListView() const { return listView; }

protected:
    // Creates the page window and its list view; false when the window could not be created.
    bool CreatePage(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                    const wxString& name, wxWindowID listViewId);
    void ShowListView();
    // Hands a command word to the main frame, the page's parent.
    void SendCommandWord(const wxString& word);

    ItemListView* listView = nullptr;

private:
    void OnSize(wxSizeEvent& event);
};
