// The small player of the video grid: only Play, Pause and the position slider, drawn over the
// current cell. It shows just its tools row until Play is pressed, then expands over the picture
// and plays in place. It never loads a video before Play.
#pragma once

#include <functional>

#include "views/VideoPlayer.h"

class ThumbnailVideoPlayer : public VideoPlayer
{
public:
    ThumbnailVideoPlayer(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize, long style = wxWANTS_CHARS,
                         const wxString& name = wxT("ThumbnailVideoPlayer"));

    void SetItem(ContentItem* item) override;
    wxString GetTimeText() const override;

    bool IsExpanded() const;
    void Collapse();
    // The grid's font and colour for the time text; also sizes the text room.
    void SetTimeFont(const wxFont& font, const wxColour& colour);
    void SetFocusedBackground(const wxColour& colour);
    // Called whenever the player expands or collapses, so that its owner places it again.
    void SetLayoutChanged(std::function<void()> callback) { layoutChanged = std::move(callback); }
    // The height of the tools row alone.
    int GetToolsRowHeight() const;

protected:
    void HandlePlay() override;
    void HandleLoaded() override;
    bool HasOwnKeys() const override { return false; }

private:
    void Expand();
    void ForwardDoubleClick(wxMouseEvent& event);
    void PostDoubleClickToGrid(const wxPoint& screenPoint);
    void OnVideoDoubleClick(wxCommandEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnSize(wxSizeEvent& event);
    void FitTextSpace();
    void NotifyLayout();

    std::function<void()> layoutChanged;
    int timeTextWidth = 0;
};
