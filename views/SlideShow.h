// The slide show: the wizard's photos one after another, full size in the frame, stepping on
// by itself or with the arrow keys.
#pragma once

#include <wx/bitmap.h>
#include <wx/timer.h>

#include "views/PhotoWizardBase.h"

class ContentItemList;
class wxPanel;

class SlideShow : public PhotoWizardBase
{
public:
    SlideShow(ContentItemList* list, wxWindow* parent, wxWindowID id, const wxString& caption,
              const wxString& title, const wxPoint& position, const wxSize& size, long style,
              const wxString& name);

    // The slide show of the list with its standard window (id, caption, size and style), handed to
    // DisposeWizardFrame; the window, or null when it could not be made.
    static SlideShow* Open(ContentItemList* list, wxWindow* parent);

    void UpdateTitle() override;

    // The index of the photo shown, -1 while there is none.
    long GetShownIndex() const { return shownIndex; }
    void ShowNext();
    void ShowPrevious();
    bool IsPlaying() const { return timer.IsRunning(); }
    void Play(bool play);

    static constexpr int kStepMilliseconds = 3000;

private:
    void ShowPhoto(long index);
    void OnPaintPicture(wxPaintEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnKey(wxKeyEvent& event);
    long CountPhotos() const;
    long PhotoIndex(long from, int step) const;

    wxPanel* picture;
    wxTimer timer;
    long shownIndex;
    wxBitmap shown;
};
