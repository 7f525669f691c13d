// The tools of the editor's Adjust tab: sliders with a live preview while dragging, turns and
// reflections, enhance, crop and red-eye selections, resize and the effects.
#include <algorithm>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "photo/ResizeImageDlg.h"
#include "photo/VynImageEdit.h"
#include "ui/ZKApplyDlg.h"
#include "ui/ZKSlider.h"
#include "ui/ZKSliderEvent.h"
#include "ui/wxScrolledBitmap.h"

// Sliders hold whole positions, so this turns them into the adjuster's units. Brightness 30
// becomes 60; saturation doubles only above zero, so -40 stays -40 while 40 becomes 80; straighten
// counts in tenths, so 25 becomes 2.5.
double VynImageEdit::EngineValue(int id, int value)
{
    switch (id) {
    case kEditBrightnessId: return value * 2;
    case kEditSaturationId: return value <= 0 ? value : value * 2;
    case kEditStraightenId: return value / 10.0;
    default: return value;
    }
}

// Dragging and releasing both come through here, so the preview and the full photo get the same
// engine value for a position. Straighten takes the fraction; the other values are whole already,
// so the cast loses nothing. An id without a setting gives false.
bool VynImageEdit::ApplyToAdjuster(ImageAdjuster& adjuster, int id, int value)
{
    const double engine = EngineValue(id, value);
    const int whole = static_cast<int>(engine);
    switch (id) {
    case kEditBrightnessId: return adjuster.SetBrightness(whole);
    case kEditContrastId: return adjuster.SetContrast(whole);
    case kEditSaturationId: return adjuster.SetSaturation(whole);
    case kEditTemperatureId: return adjuster.SetTemperature(whole);
    case kEditTintId: return adjuster.SetTint(whole);
    case kEditStraightenId: return adjuster.SetStraighten(engine);
    case kEditSharpenId: return adjuster.SetSharpen(whole);
    default: return false;
    }
}

// The preview is rebuilt only when the scaled size or the visible part differs from the cached six
// numbers, so a drag without zooming or scrolling reuses one build. Those numbers say nothing
// about the pixels, so a method that changes the picture has to drop the cache itself.
bool VynImageEdit::EnsurePreview()
{
    if (!view || !fullAdjuster.IsLoaded())
        return false;
    const wxSize size = view->GetBitmapSize();
    const wxRect visible = view->GetVisibleRect();
    const int wanted[6] = {size.x, size.y, visible.x, visible.y, visible.width, visible.height};
    if (std::equal(std::begin(wanted), std::end(wanted), std::begin(previewCache)) && previewAdjuster.IsLoaded())
        return true;
    std::copy(std::begin(wanted), std::end(wanted), std::begin(previewCache));
    ++previewBuilds;
    return fullAdjuster.BuildPreview(previewAdjuster, size.x, size.y, visible);
}

void VynImageEdit::PressSlider(int id)
{
    if (GetSlider(id))
        EnsurePreview();
}

// Only previewAdjuster changes during a drag; the full photo keeps its old setting until
// ReleaseSlider.
void VynImageEdit::TrackSlider(int id, int value)
{
    // The press notice is queued and can follow the first movement: the preview is made here if needed.
    if (!GetSlider(id) || !EnsurePreview())
        return;
    if (!ApplyToAdjuster(previewAdjuster, id, value))
        return;
    if (id == kEditStraightenId)
        EndSelection();
    view->UpdateBitmap(previewAdjuster.Render(0, 0));
}

// Applies the final position to the full photo, which may take a while. A false result with an
// empty error text is treated as nothing to do: no redraw and no message.
void VynImageEdit::ReleaseSlider(int id, int value)
{
    if (!GetSlider(id))
        return;
    wxBusyCursor busy;
    if (ApplyToAdjuster(fullAdjuster, id, value)) {
        if (id == kEditStraightenId)
            EndSelection();
        Redraw();
    } else if (!fullAdjuster.GetLastError().empty()) {
        TellFailure(fullAdjuster.GetLastError());
    }
}

void VynImageEdit::TurnOrReflect(int id)
{
    bool done = false;
    switch (id) {
    case kEditRotateLeftId: done = fullAdjuster.RotateLeft(); break;
    case kEditRotateRightId: done = fullAdjuster.RotateRight(); break;
    case kEditFlipVerticalId: done = fullAdjuster.ToggleFlip(); break;
    case kEditFlipHorizontalId: done = fullAdjuster.ToggleMirror(); break;
    default: return;
    }
    EndSelection();
    if (done)
        Redraw();
    // A reflection keeps the size and the visible part, so the cached numbers could still match
    // and the next drag would show the picture as it was before.
    ClearPreviewCache();
}

void VynImageEdit::Enhance()
{
    {
        wxBusyCursor busy;
        if (!fullAdjuster.AutoEnhance()) {
            if (!fullAdjuster.GetLastError().empty())
                TellFailure(fullAdjuster.GetLastError());
            return;
        }
    }
    ResetSliders();
    Redraw();
}

void VynImageEdit::EndSelection()
{
    if (cropControl.active) {
        cropControl.Reset();
        if (view)
            view->Refresh();
    }
}

// Starts a selection that AcceptSelection or CancelSelection finishes; the tools stay disabled in
// between. The dialog is shown without blocking, so the user can still work on the frame. A second
// start is refused while one is active, which keeps applyDialog from being overwritten.
void VynImageEdit::StartSelection(bool redEye)
{
    if (!view || !fullAdjuster.IsLoaded() || cropControl.active)
        return;
    EnableTools(false);
    applyDialog = CreateApplyDialog(false);
    applyDialog->Show();
    const wxRect r = view->GetBitmapRect();
    redEyeMode = redEye;
    // A crop starts with the middle half of the shown bitmap, red-eye with the middle quarter. For
    // 800 x 600 shown at 0,0 that is 400 x 300 at 200,150 and 200 x 150 at 300,225.
    if (!redEye)
        cropControl.Start(wxRect(r.x + r.width / 4, r.y + r.height / 4, r.width / 2, r.height / 2), r.x, r.y, r.width,
                          r.height, 128, 3);
    else
        cropControl.Start(wxRect(r.x + (r.width / 8) * 3, r.y + (r.height / 8) * 3, r.width / 4, r.height / 4), r.x,
                          r.y, r.width, r.height, 0, 2);
}

// Goes from view to photo pixels: take off where the bitmap is shown, add how far it is scrolled,
// then divide by the zoom. With the frame at x 60, the bitmap at 10, scrolled by 100 and zoom 0.5,
// the result is x 300. Fractions are cut off.
wxRect VynImageEdit::SelectionInImage() const
{
    const wxRect& s = cropControl.crop;
    const wxRect shown = view->GetBitmapRect();
    const wxRect visible = view->GetVisibleRect();
    return wxRect(static_cast<int>((s.x - shown.x + visible.x) / zoom),
                  static_cast<int>((s.y - shown.y + visible.y) / zoom), static_cast<int>(s.width / zoom),
                  static_cast<int>(s.height / zoom));
}

void VynImageEdit::AcceptSelection()
{
    if (!cropControl.active || !view)
        return;
    // The area must be read before Reset, as it is worked out from the crop control's frame.
    const wxRect area = SelectionInImage();
    cropControl.Reset();
    bool done = false;
    {
        wxBusyCursor busy;
        done = redEyeMode ? fullAdjuster.RemoveRedEye(area) : fullAdjuster.Crop(area);
    }
    if (GetSlider(kEditStraightenId))
        GetSlider(kEditStraightenId)->SetValue(0);
    if (done)
        Redraw();
    else if (!fullAdjuster.GetLastError().empty()) {
        TellFailure(fullAdjuster.GetLastError());
    }
    // Red-eye removal changes pixels but not the size, so the cached numbers alone would not show
    // that the preview is old.
    ClearPreviewCache();
    // The call can come from the dialog's own button, so it is destroyed through Destroy rather
    // than delete, and the pointer is cleared to keep later calls off it.
    if (applyDialog) {
        applyDialog->Destroy();
        applyDialog = nullptr;
    }
    EnableTools(true);
}

// The photo was not touched, so refreshing the view and giving the tools back is enough; the
// preview stays valid.
void VynImageEdit::CancelSelection()
{
    if (!cropControl.active)
        return;
    EndSelection();
    if (applyDialog) {
        applyDialog->Destroy();
        applyDialog = nullptr;
    }
    EnableTools(true);
}

// Changes nothing unless the dialog is accepted and the adjuster takes the new size.
void VynImageEdit::ResizePhoto()
{
    if (!fullAdjuster.IsLoaded() || fullAdjuster.Width() <= 0)
        return;
    ResizeImageDlg dialog(wxSize(fullAdjuster.Width(), fullAdjuster.Height()), this, 10017, _("Resize Image"),
                          wxDefaultPosition, wxSize(400, 300));
    if (dialog.ShowModal() != wxID_OK)
        return;
    {
        wxBusyCursor busy;
        if (!fullAdjuster.Resize(dialog.width, dialog.height)) {
            if (!fullAdjuster.GetLastError().empty())
                TellFailure(fullAdjuster.GetLastError());
            return;
        }
    }
    if (GetSlider(kEditStraightenId))
        GetSlider(kEditStraightenId)->SetValue(0);
    Redraw();
    ClearPreviewCache();
}

void VynImageEdit::ChooseEffect(int selection)
{
    // Entry 0 of the choice stands for no effect, so entry 3 is effects[2]. Entries without a
    // function are ignored.
    const int index = selection - 1;
    if (index < 0 || index >= static_cast<int>(effects.size()) || !effects[index]->function)
        return;
    if (!fullAdjuster.IsLoaded() || fullAdjuster.Width() <= 0) {
        effectChoice->SetSelection(0);
        return;
    }
    bool done = false;
    {
        wxBusyCursor busy;
        // The effect runs on the full photo before the user is asked, and stays undecided until
        // DecideEffect commits or cancels it.
        done = effects[index]->function(fullAdjuster);
    }
    if (!done) {
        TellFailure(_("The effect could not be applied to this photo."));
        effectChoice->SetSelection(0);
        return;
    }
    // Drawn before the dialog opens, so the user judges the real result.
    Redraw();
    EnableTools(false);
    ZKApplyDlg* dialog = CreateApplyDialog(true);
    const int answer = dialog->ShowModal();
    dialog->Destroy();
    EnableTools(true);
    DecideEffect(answer == wxID_OK);
}

// Keeping the effect needs no redraw, as ChooseEffect has already drawn it; undoing it does.
// Either way the choice returns to entry 0, so the same effect can be picked again.
void VynImageEdit::DecideEffect(bool apply)
{
    if (apply) {
        wxBusyCursor busy;
        fullAdjuster.CommitEffect();
        ResetSliders();
    } else {
        fullAdjuster.CancelEffect();
        Redraw();
    }
    if (effectChoice)
        effectChoice->SetSelection(0);
}

void VynImageEdit::OnButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case kEditEnhanceId: Enhance(); break;
    case kEditRedEyeId: StartSelection(true); break;
    case kEditCropId: StartSelection(false); break;
    case kEditResizeId: ResizePhoto(); break;
    case kEditRotateLeftId:
    case kEditRotateRightId:
    case kEditFlipVerticalId:
    case kEditFlipHorizontalId: TurnOrReflect(event.GetId()); break;
    case kEditAdjustTabId: ShowExifTab(false); break;
    case kEditExifTabId: ShowExifTab(true); break;
    // Reset loads the photo anew instead of undoing the edits one by one.
    case kEditResetAllId: LoadCurrentPhoto(); break;
    case kEditSaveAsId: ChooseSaveAsPath(); break;
    case kEditSaveId: SaveToPhoto(); break;
    case kEditCloseId: Close(); break;
    default: event.Skip(); break;
    }
}

void VynImageEdit::OnSliderPressed(wxCommandEvent& event) { PressSlider(event.GetId()); }

void VynImageEdit::OnSliderTracking(ZKSliderEvent& event) { TrackSlider(event.GetId(), event.GetValue()); }

void VynImageEdit::OnSliderReleased(ZKSliderEvent& event)
{
    // Zoom changes the view and not the photo, so it must not reach ReleaseSlider. Dragging it has
    // no effect on the preview either, since ApplyToAdjuster refuses its id.
    if (event.GetId() == kEditZoomId) {
        SetZoomValue(event.GetValue());
        return;
    }
    ReleaseSlider(event.GetId(), event.GetValue());
}

void VynImageEdit::OnEffectChoice(wxCommandEvent& event) { ChooseEffect(event.GetSelection()); }

void VynImageEdit::OnApplyAccepted(wxCommandEvent&) { AcceptSelection(); }

void VynImageEdit::OnApplyCancelled(wxCommandEvent&) { CancelSelection(); }
