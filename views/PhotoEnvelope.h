// The photos page: one list of photos in four views (thumbnail grid, with or without the timeline
// above it, single photo, details list and map), the tools that switch between them, and the page's
// commands on the shown photos: wizards, delete, copy and the upload command words.
#pragma once

#include "ui/content/EnvelopeBase.h"

class BlankMapView;
class PhotoDetailsControl;
class SinglePhotoControl;
class ThumbnailControl;
class TimeLineFilterControl;
class ZKBitmapButton;

class PhotoEnvelope : public EnvelopeBase
{
public:
    PhotoEnvelope(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0,
                  const wxString& name = wxT("PhotoEnvelope"));

    void ShowNodeContent(ContentItemList* list) override;
    void Reload() override;
    void SetContentAndReload(ContentItemList* list) override;
    void UpdateMenus() override;

    ThumbnailControl* GetThumbnailView() const { return grid; }
    TimeLineFilterControl* GetTimeline() const { return timeline; }
    SinglePhotoControl* GetSingleView() const { return single; }
    PhotoDetailsControl* GetDetailsView() const { return details; }
    ControlBase* GetMapView() const { return map; }
    // The page's tool of that id, first among the top tools; null when the skin has none.
    wxWindow* FindTool(int id) const;

    // The photo commands, as the buttons and menus give them.
    void ShowView(int id);
    void DeleteSelectedPhotos();
    void CopyCurrentPhoto();

private:
    void OnCommand(wxCommandEvent& event);
    void OnContentActivated(wxCommandEvent& event);
    void OnTimelineFilter(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnUpdateCopy(wxUpdateUIEvent& event);
    void LayoutViews(int width, int height);
    void UpdateViewButtons();
    void UpdateSourceTools(ContentItemList* list);
    void SendCommandWord(const wxString& word);
    bool IsForwardedViewTool(wxCommandEvent& event) const;

    ThumbnailControl* grid;
    TimeLineFilterControl* timeline;
    SinglePhotoControl* single;
    PhotoDetailsControl* details;
    ControlBase* map;
    wxWindow* mapWindow;
};

// The command word a photo page command passes to the main frame, empty for none.
wxString PhotoCommandWord(int id);
