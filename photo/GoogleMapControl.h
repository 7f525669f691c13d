// The photo page's map view: a browser showing our local map page with one marker per located photo of
// the shown list, read from a markers file the view writes whenever it is shown and its content changes.
#pragma once

#include <wx/string.h>

#include "ui/BrowserEvents.h"
#include "ui/WebBrowser.h"
#include "ui/content/ControlBase.h"

class CIPhoto;

class GoogleMapControl : public WebBrowser, public BrowserEvents, public ControlBase
{
public:
    GoogleMapControl(wxWindow* page, wxWindowID id);
    ~GoogleMapControl() override;

    wxSize GetClientSize() const override { return wxSize(0, 0); }
    void OnContentNodeChanged() override;
    // Showing the view is a change of what it shows.
    void ShowTools() override;
    // The view has no menus: the hook reloads the page.
    void InstallContextMenus() override;

    void LoadTemplates();
    void CountLocated();
    bool WriteMarkers();
    void LoadPage();
    void ShowStatus();
    // The information window of the marker being written, for the photo.
    wxString BuildInfoHtml(const CIPhoto& photo, bool sized) const;
    static wxString MarkersPath();

    int GetLocatedCount() const { return locatedCount; }
    // The address the last load went to.
    const wxString& GetLoadedAddress() const { return loadedAddress; }

    enum Template { Base, Next, Prev, TotalCount, TemplateCount };

private:
    // Slots 0-3: the "Map" set, for photos of known size; 4-7: "MapForUnloaded".
    wxString templates[2 * TemplateCount];
    int locatedCount;
    int markerIndex;
    wxString loadedAddress;
};

bool IsLocated(const CIPhoto& photo);
