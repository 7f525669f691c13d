// One photo at a time: the list's current photo fitted to the window or zoomed with a slider up to a
// maximum, centred while smaller than the window and panned with the mouse while larger. It steps
// through the list, turns and saves the photo, and says what it shows in the status line.
#pragma once

#include <memory>
#include <vector>
#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

#include "library/ItemRef.h"
#include "ui/content/ControlBase.h"

class CIPhoto;
class FullImageLoader;
class ZKSlider;
class ZKSliderEvent;
class wxImage;
class wxThreadEvent;

constexpr int kPreviousPhotoId = 6118;
constexpr int kNextPhotoId = 6117;
constexpr int kZoomToFitId = 6105;
constexpr int kActualSizeId = 6104;

class SinglePhotoControl : public wxScrolledWindow, public ControlBase
{
public:
    SinglePhotoControl(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = wxVSCROLL | wxBORDER_NONE,
                       const wxString& name = wxT("SinglePhotoControl"));
    ~SinglePhotoControl() override;

    wxSize GetClientSize() const override;
    void CreateTools(Toolbar* topToolbar, Toolbar* bottomToolbar, wxWindow* notifySink,
                     wxObjectEventFunction sinkHandler) override;
    void OnContentNodeChanged() override;
    void InstallContextMenus() override;
    void RefreshView() override;

    void ShowPrevious();
    void ShowNext();
    // The order the user saw the list in (list indexes, such as the timeline's by date); previous and
    // next follow it while it is that list's. Empty: the list's own order.
    void SetStepOrder(const ContentItemList* list, std::vector<long> order);
    void ZoomToFit();
    void ActualSize();
    void Rotate(bool clockwise);

    float GetZoom() const { return zoom; }
    wxSize GetScaledSize() const { return scaledSize; }
    wxSize GetScrollRange() const { return scrollRange; }
    // The percentage at which the current photo fits; the slider's minimum without a photo.
    int FitPercentage() const;
    // The factor that lets the slider's maximum stand for a few times the actual size of large photos.
    float ScaleFactor() const;
    int SliderValue() const;
    void SetSliderValue(int value);
    int SliderMin() const;
    int SliderMax() const;
    ZKSlider* GetSlider() const { return slider; }
    // A part of the picture as shown at the current zoom (in the scaled picture's coordinates); empty
    // without a picture.
    wxImage RenderPart(const wxRect& part) const;
    bool HasPicture() const { return shownSource && scaledSource == shownSource; }
    // The current photo is being read; its thumbnail stands in for it meanwhile.
    bool IsLoadingPicture() const;
    // What a repaint draws: the background and the part of the picture at the scroll position.
    void DrawPicture(wxDC& dc);
    // How often a paint has had to turn the picture into a bitmap for the screen.
    long PictureConversions() const { return pictureConversions; }
    wxString StatusLine();

protected:
    wxSize DoGetBestSize() const override;

private:
    // What a zoom asked for while the photo was still being read: done again when it arrives.
    enum class ZoomOnArrival { Keep, Fit, ActualSize };

    // The current photo's full image; null while it is being read (then a read is under way) or when it
    // cannot be read.
    wxImage* CurrentImage();
    void RequestPicture(CIPhoto& photo);
    void MakeStandIn(CIPhoto& photo);
    void OnPictureLoaded(wxThreadEvent& event);
    void ApplyZoom(int percentage, bool force);
    void ScaleShown();
    void ClearShown();
    // Makes `visible` from the last painted part where they overlap; false when it cannot.
    bool ShiftPainted(const wxRect& visible);
    void UpdateScrollState(bool force);
    void Step(int direction);
    long NextInOrder(long current, int direction, long count) const;
    void SelectLook(int id, bool selected);
    void PublishStatus();

    void OnPaint(wxPaintEvent& event);
    wxImage* KeepShown(const wxImage* image);
    void OnSize(wxSizeEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnSliderSet(ZKSliderEvent& event);
    void OnTool(wxCommandEvent& event);

    float zoom;
    int margin;
    wxSize scaledSize;
    wxImage shown;
    // Points at keptSource, or null.
    wxImage* shownSource;
    wxImage keptSource;
    // The source `shown` and `scaledSize` were made for.
    const wxImage* scaledSource;
    // The part of the scaled picture last drawn, as a bitmap: a repaint of the same picture, zoom and part
    // only blits it (the conversion costs tens of milliseconds for a window-sized picture).
    wxBitmap paintedBitmap;
    wxRect paintedPart;
    long pictureConversions = 0;
    wxSize scrollRange;
    wxCursor grabCursor;
    wxCursor grabbingCursor;
    wxCursor defaultCursor;
    wxPoint lastPoint;
    ZKSlider* slider;
    // The slider's range and value while the skin gives no slider.
    int fallbackMin;
    int fallbackMax;
    int fallbackValue;
    const ContentItemList* stepOrderList = nullptr;
    std::vector<long> stepOrder;

    std::unique_ptr<FullImageLoader> loader;
    // The photo last asked for, and the loader's ticket for it (0: none out).
    ItemRef requested;
    uint64_t requestTicket = 0;
    bool requestFailed = false;
    ZoomOnArrival zoomOnArrival = ZoomOnArrival::Keep;
    // Quarter turns asked for before the photo arrived, clockwise positive.
    int pendingTurns = 0;
    // The thumbnail fitted to the window, drawn while the photo is read.
    wxBitmap standIn;
    // The photo as the worker fitted it to the window, and the full image it was made from.
    wxImage prefit;
    wxImage prefitOf;
};
