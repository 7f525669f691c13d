// The window that places photos on a map: the strip of the chosen photos over our local map page, which
// reports the chosen position and the user's save requests by navigating to command addresses.
#pragma once

#include "ui/BrowserEvents.h"
#include "views/PhotoWizardBase.h"

class ContentItem;
class ContentItemList;
class WebBrowser;

class SetGPSLocation : public PhotoWizardBase, public BrowserEvents
{
public:
    SetGPSLocation(ContentItemList* list, wxWindow* parent, wxWindowID id, const wxString& caption,
                   const wxString& subtitle, const wxPoint& position, const wxSize& size, long style,
                   const wxString& name);
    ~SetGPSLocation() override;

    // The window as the photo page opens it, handed to DisposeWizardFrame; null when it was not made.
    static SetGPSLocation* Open(ContentItemList* list, wxWindow* parent);

    bool OnBeforeNavigate(const wxString& address) override;
    bool ApplyToCurrent();
    bool ApplyToAll();
    // True for a TIFF file, which cannot take a position; says so unless quiet.
    bool IsTiff(const ContentItem* item, bool quiet) const;

    double GetLatitude() const { return latitude; }
    double GetLongitude() const { return longitude; }
    WebBrowser* GetBrowser() const { return browser; }
    // The address the page was opened with (empty when the page is missing).
    const wxString& GetPageAddress() const { return pageAddress; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void CreateContent();
    bool HasPosition() const;
    bool IsOwnPageShown() const;
    void OnButton(wxCommandEvent& event);

    double longitude;
    double latitude;
    WebBrowser* browser;
    wxString pageAddress;
};
