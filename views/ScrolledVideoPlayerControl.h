// The picture area of a video player: it holds the media control either fitted to its whole client
// area or at a given size, centred, with pixel scroll bars when that size does not fit.
#pragma once

#include <wx/scrolwin.h>

class wxMediaCtrl;

class ScrolledVideoPlayerControl : public wxScrolledWindow
{
public:
    ScrolledVideoPlayerControl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                               long style, const wxString& name);

    // Takes the control into this window (re-parents it); null only forgets it.
    void SetMedia(wxMediaCtrl* control);
    wxMediaCtrl* GetMedia() const { return media; }
    void SetFitMode();
    void SetActualSize(int width, int height);
    // Whether a video of that size must be fitted: it does not fit the client area, or its size is
    // unknown (0 x 0 with no size from the control either).
    bool NeedsFit(int width, int height) const;
    void Relayout();
    bool IsFitMode() const { return fit; }

    // Where a picture of size (w, h) sits centred in a client area: a picture narrower than the area
    // is centred across, one lower is centred down and one pixel lower; a larger one starts at 0 or 1.
    static wxPoint CentredPosition(const wxSize& picture, const wxSize& client);
    // Has a paused control draw its picture again after it moved to another window.
    static void RedrawStillPicture(wxMediaCtrl* media);

private:
    wxSize MediaBestSize() const;
    void Centre(const wxSize& picture);
    void SetScrollBarsFor(const wxSize& picture);
    void OnSize(wxSizeEvent& event);

    wxMediaCtrl* media = nullptr;
    bool fit = true;
};
