/*
 * Runs the window in which a photo of the content list becomes a new file. The chosen photo is
 * copied into workingImage; rotating, flipping and cropping change that copy at full size, and
 * Redraw scales it by zoom for the view. In the shaped mode the view also holds the crop shape and
 * writes the result itself. A crop runs from StartCrop to FinishCrop or AbandonCrop, with
 * applyDialog marking it as open and most other controls held back. The result leaves through
 * Answer, which queues an event to the parent; Save must answer before it closes, because closing
 * sends an empty answer of its own.
 */
#include "projects/ZKOpenCropDlg.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "app/common/FileOperations.h"
#include "app/common/ImageUtils.h"
#include "app/common/MarkedJpegImage.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "projects/MakerFolders.h"
#include "projects/ScrapBookCropView.h"
#include "ui/DialogLayout.h"
#include "ui/SkinControlRows.h"
#include "ui/SkinDocument.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKApplyDlg.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/ZKImgTable.h"
#include "ui/ZKSlider.h"
#include "ui/wxTrnspStaticText.h"
#include "views/ThumbnailStrip.h"

namespace {

constexpr int kLabelId = 5105;

// Returns the button even when its bitmap was not found, so the result has to go through Added,
// which sorts out such buttons.
XMLBitmapButton* IconButton(wxWindow* parent, int id, const wxString& graphic, const wxString& section,
                            const wxString& tooltip)
{
    auto* button = new XMLBitmapButton(parent, id, FindDialogGraphic(graphic), wxDefaultPosition, section);
    if (button->GetHandle())
        button->SetTooltipKey(tooltip);
    return button;
}

// A button of the layout, or null when its bitmap is missing (then it was deleted).
XMLBitmapButton* Added(wxSizer* sizer, XMLBitmapButton* button, int flags, int border)
{
    // Has to be read before AddDialogButton, since the button may no longer exist after that call.
    const bool made = button->GetParent() != nullptr;
    AddDialogButton(sizer, button, flags, border);
    return made ? button : nullptr;
}

}  // namespace

// When Create fails, the constructor stops before the layout: view and the other control pointers
// stay null and nothing is bound. Callers find this out through IsCreated.
ZKOpenCropDlg::ZKOpenCropDlg(wxWindow* parent, const wxString& imagesFolder, bool shaped, ContentItemList* list,
                             const wxString& name)
    : imagesFolder(imagesFolder), shapeFolder(GetMakerGraphicsFolder(wxT("SBTemplates"))), shaped(shaped)
{
    // Seeds the numbers ClaimOutputPath draws. Equal seeds do no harm there, as a name already in
    // use is passed over.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    ResetState();
    SetItems(list, 1, true);
    if (!Create(parent, kWindowId, wxTRANSLATE("Select image"), wxDefaultPosition, wxSize(800, 600),
                wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW
                    | wxFRAME_FLOAT_ON_PARENT,
                name))
        return;
    if (SkinDocument* skin = GetSkinDocument()) {
        const wxColour background = skin->GetColour(wxT("ExtFrame"), wxT("BackgroundColor"));
        if (background.IsOk())
            SetBackgroundColour(background);
    }
    BuildLayout();

    // Bound without an id, so OnButton receives the clicks of all buttons below this window and
    // skips the ids it does not know.
    Bind(wxEVT_BUTTON, &ZKOpenCropDlg::OnButton, this);
    // The tracking events are included so that the picture follows the handle during the drag and
    // not just at its release.
    for (const wxEventTypeTag<wxScrollEvent>& type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                             wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                             wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        Bind(type, &ZKOpenCropDlg::OnZoom, this, kZoomId);
    Bind(EVT_CONTENT_ACTIVATED, &ZKOpenCropDlg::OnStripChoice, this);
    Bind(EVT_CONTENT_SELECTION_CHANGED, &ZKOpenCropDlg::OnStripChoice, this);
    Bind(EVT_ALBUM_SELECTED, &ZKOpenCropDlg::OnShapeChosen, this);
    Bind(EVT_APPLY_ACCEPTED, &ZKOpenCropDlg::OnApplyAccepted, this);
    Bind(EVT_APPLY_CANCELLED, &ZKOpenCropDlg::OnApplyCancelled, this);
    Bind(wxEVT_CLOSE_WINDOW, &ZKOpenCropDlg::OnCloseWindow, this);
    // Bound on the view, not on this window, because the photo has to be redrawn when the view's
    // own size changes.
    view->Bind(wxEVT_SIZE, &ZKOpenCropDlg::OnViewSize, this);
    // Comes last, because loading needs the view, the slider and the OK button in place.
    LoadSelectedPhoto();
}

// Runs while the view still exists, as child windows are destroyed later by the base class.
// Without a view the crop control was never attached.
ZKOpenCropDlg::~ZKOpenCropDlg()
{
    // The apply dialog is a child window and goes with this one.
    if (view)
        cropControl.Reset();
}

bool ZKOpenCropDlg::OpenInPlaceOf(wxWindow* maker, ZKOpenCropDlg*& open, const wxString& imagesFolder, bool shaped,
                                  ContentItemList* list, const wxString& name)
{
    // When a window is already open it is reused, and the folder, mode, list and name passed now
    // have no effect.
    if (!open)
        open = new ZKOpenCropDlg(maker, imagesFolder, shaped, list, name);
    // Read ahead of the next call so that a window that was not made is not touched afterwards.
    const bool made = open->IsCreated();
    DisposeWizardFrame(open);
    if (!made) {
        // Lets the next call try to build a new window.
        open = nullptr;
        return false;
    }
    // The maker is only hidden: it is this window's parent and has yet to receive EVT_CROP_DONE.
    maker->Hide();
    if (maker->GetParent())
        maker->GetParent()->Show();
    return true;
}

void ZKOpenCropDlg::BuildLayout()
{
    auto* frame = new ZKBitmapSizer(wxVERTICAL, this, wxT("ExtFrame"));
    auto* topRow = new wxBoxSizer(wxHORIZONTAL);
    topRow->Add(230, 5, 0, wxALL, 2);
    frame->Add(topRow, 0, 0, 0);

    auto* workRow = new wxBoxSizer(wxHORIZONTAL);
    viewContainer = new wxBoxSizer(wxHORIZONTAL);
    view = new ScrapBookCropView(this, kViewId, wxNullBitmap, wxDefaultPosition, wxSize(600, 450));
    view->SetBackgroundColour(frame->GetBackgroundColour().IsOk() ? frame->GetBackgroundColour()
                                                                   : GetBackgroundColour());
    // Proportion 1 gives the view the spare space; LoadSelectedPhoto measures this container to
    // find the starting zoom.
    viewContainer->Add(view, 1, wxEXPAND | wxFIXED_MINSIZE | wxBOTTOM, 5);
    workRow->Add(viewContainer, 1, wxEXPAND, 0);
    // Just one of the two panels is built, so shapeTable stays null in the plain mode and
    // cropButton in the shaped one.
    workRow->Add(shaped ? BuildShapePanel() : BuildPreparePanel(), 0, wxEXPAND | wxBOTTOM, 5);
    frame->Add(workRow, 1, wxEXPAND | wxALL, 5);
    frame->Add(BuildBottomPanel(), 0, wxEXPAND | wxALL, 5);
    sizer->Add(frame, 1, wxEXPAND, 0);

    cropControl.Attach(view);
    // SetSizeHints also shrinks the window to its minimum, so the wanted size has to be set after
    // it.
    sizer->SetSizeHints(this);
    SetSize(wxSize(800, 600));
    sizer->Layout();
    CentreOnParent(wxBOTH);
    AttachBitmapSizers(this);
}

// A click on a shape comes back as EVT_ALBUM_SELECTED with kShapesId and the path, and ends in
// ChooseShape.
wxSizer* ZKOpenCropDlg::BuildShapePanel()
{
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("Workshop"));
    panel->Add(new wxTrnspStaticText(this, kLabelId, wxT("Crop Templates"), _("Crop Templates"), wxT("Workshop")), 0,
               wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    shapeTable = new ZKImgTable(this, shapeFolder, kShapesId, 1, 80, wxT("*.png"), wxDefaultPosition,
                                wxSize(120, -1), wxBORDER_SUNKEN | wxVSCROLL);
    panel->Add(shapeTable, 1, wxEXPAND, 0);
    return panel;
}

wxSizer* ZKOpenCropDlg::BuildPreparePanel()
{
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("Workshop"));
    // wxTRANSLATE merely marks the text for the catalogue, so the lambda looks the translation up
    // and hands over both the key and the translated text.
    auto label = [this, panel](const char* text) {
        const wxString key = wxString::FromUTF8(text);
        panel->Add(new wxTrnspStaticText(this, kLabelId, key, wxGetTranslation(key), wxT("Workshop")), 0,
                   wxALL, 4);
    };
    label(wxTRANSLATE("Prepare"));
    label(wxTRANSLATE("Crop Photo"));
    // Kept in a member because EnableTools greys it during a crop.
    cropButton = Added(panel, IconButton(this, kCropId, wxT("act_btn_crop.png"), wxT("TimeLine"), wxTRANSLATE("Crop photo")),
                       wxALL, 4);
    label(wxTRANSLATE("Rotate Photo"));
    auto* rotateRow = new wxBoxSizer(wxHORIZONTAL);
    Added(rotateRow, IconButton(this, kRotateLeftId, wxT("wiz_btn_rotateleft.png"), wxString(), wxTRANSLATE("Rotate photo left")),
          wxALL, 2);
    Added(rotateRow,
          IconButton(this, kRotateRightId, wxT("wiz_btn_rotateright.png"), wxString(), wxTRANSLATE("Rotate photo right")),
          wxALL, 2);
    panel->Add(rotateRow, 0, wxALL, 2);
    label(wxTRANSLATE("Flip Photo"));
    auto* flipRow = new wxBoxSizer(wxHORIZONTAL);
    Added(flipRow, IconButton(this, kFlipVerticalId, wxT("wiz_btn_flipV.png"), wxString(), wxTRANSLATE("Flip photo vertically")),
          wxALL, 2);
    Added(flipRow,
          IconButton(this, kFlipHorizontalId, wxT("wiz_btn_flipH.png"), wxString(), wxTRANSLATE("Flip photo horizontally")),
          wxALL, 2);
    panel->Add(flipRow, 0, wxALL, 2);
    return panel;
}

wxSizer* ZKOpenCropDlg::BuildBottomPanel()
{
    auto* bar = new ZKBitmapSizer(wxHORIZONTAL, this, wxT("ExtFrameBottomPanel"));
    bar->Add(new wxTrnspStaticText(this, kLabelId, wxT("Image Zoom:"), _("Image Zoom:"), wxT("ExtFrameBottomPanel")), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The range -99 to 99 maps to zoom factors 0.01 to 1.99 in SetZoomValue, so the factor cannot
    // reach zero.
    zoomSlider = new ZKSlider(this, kZoomId, FindDialogGraphic(wxT("slider_edit_zoom.png")),
                              FindDialogGraphic(wxT("slider_edit_zoom_handle.png")), -99, 99, 16, 16);
    if (zoomSlider->GetHandle()) {
        bar->Add(zoomSlider, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    } else {
        // The slider was not yet given to a sizer, so it can be deleted here; later users test the
        // pointer for null.
        delete zoomSlider;
        zoomSlider = nullptr;
    }
    bar->AddStretchSpacer(1);
    const wxString graphic = FindDialogGraphic(wxT("wiz_btn_bottom.png"));
    cancelButton = Added(bar, new XMLBitmapButton(this, kCancelId, graphic, wxT("Cancel"), _("Cancel"), wxT("Dialogs")),
                         wxALIGN_CENTER_VERTICAL | wxALL, 5);
    okButton = Added(bar, new XMLBitmapButton(this, kOkId, graphic, wxT("OK"), _("OK"), wxT("Dialogs")),
                     wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Stays grey until there is something to save: a loaded photo in the plain mode, a chosen
    // shape in the shaped one.
    if (okButton)
        okButton->SetDisabledLook(true);
    return bar;
}

// Also picks the first item when the list has entries but no photo is loaded yet. Once there is a
// working image the choice is left alone.
void ZKOpenCropDlg::UpdateTitle()
{
    PhotoWizardBase::UpdateTitle();
    if (!workingImage.IsOk() && itemList && itemList->GetCount() > 0) {
        if (strip)
            strip->SetSelection(0);
        itemList->SetCurrentIndex(0);
        LoadSelectedPhoto();
    }
}

// Each early return leaves the previous working image and zoom as they were, so an unreadable item
// does not clear the window.
void ZKOpenCropDlg::LoadSelectedPhoto()
{
    if (!itemList || itemList->GetCount() == 0)
        return;
    currentIndex = itemList->GetCurrentIndex();
    // A negative index means that nothing is selected; the first item is taken instead.
    if (currentIndex < 0) {
        if (strip)
            strip->SetSelection(0);
        currentIndex = 0;
    }
    auto* photo = dynamic_cast<CIPhoto*>(itemList->GetItem(currentIndex));
    if (!photo)
        return;
    const bool alreadyLoaded = photo->fullImage && photo->fullImage->GetImage() && photo->fullImage->GetImage()->IsOk();
    if (!alreadyLoaded) {
        // Keeps wxWidgets from showing its own log messages for a file that cannot be read.
        wxLogNull quiet;
        if (!photo->LoadFullImage())
            return;
    }
    const wxImage* full = photo->fullImage ? photo->fullImage->GetImage() : nullptr;
    if (!full || !full->IsOk())
        return;
    // A deep copy, so that the edits here never reach the image held by the list's item.
    workingImage = full->Copy();
    // The rectangle belongs to the previous photo; left active, Redraw would carry it over to the
    // new one.
    if (cropControl.active)
        cropControl.Reset();
    const wxSize box = viewContainer ? viewContainer->GetSize() : wxSize();
    // Example: a container 600 wide leaves 585, so a photo 1200 wide that is limited by its width
    // gets zoom 0.4875 and slider value -51. The exact zoom stays in use until the slider moves,
    // when -51 gives 0.49. A fit without width falls back to 1.0.
    const wxSize fitted = FitSize(workingImage.GetWidth(), workingImage.GetHeight(), box.x - 15, box.y - 15, true);
    zoom = fitted.x > 0 ? static_cast<float>(fitted.x) / static_cast<float>(workingImage.GetWidth()) : 1.0f;
    if (zoomSlider)
        zoomSlider->SetValue(static_cast<int>((zoom - 1.0f) * 100.0f));
    if (view)
        view->Scroll(0, 0);
    if (!shaped && okButton)
        okButton->SetDisabledLook(false);
    Redraw();
}

// Scales from workingImage each time, so repeated zooming loses no quality. An active crop is
// taken down before the bitmap is replaced and started again on the new one.
void ZKOpenCropDlg::Redraw()
{
    if (!workingImage.IsOk() || !view)
        return;
    const int width = static_cast<int>(workingImage.GetWidth() * zoom);
    const int height = static_cast<int>(workingImage.GetHeight() * zoom);
    // A small photo can round down to nothing, as 50 pixels at 0.01 do; the bitmap shown before
    // then stays.
    if (width <= 0 || height <= 0)
        return;
    wxRect remembered;
    const bool cropping = cropControl.active;
    if (cropping) {
        // Copied before Reset. The rectangle is in view coordinates and is not scaled with the
        // zoom, just cut to the new photo area.
        remembered = cropControl.crop;
        cropControl.Reset();
    }
    view->SetPhoto(wxBitmap(workingImage.Scale(width, height, wxIMAGE_QUALITY_NORMAL)), false);
    if (cropping && remembered.width > 0 && remembered.height > 0) {
        const wxRect limits = view->GetPhotoArea();
        const wxRect visible = view->GetVisibleRect();
        // GetSubBitmap needs a rectangle inside the bitmap, hence the cut of the visible part to
        // the bitmap's bounds.
        cropControl.Start(remembered.Intersect(limits), limits.x, limits.y, limits.width, limits.height, 128, 3,
                          view->GetPhoto().GetSubBitmap(visible.Intersect(
                              wxRect(0, 0, view->GetPhoto().GetWidth(), view->GetPhoto().GetHeight()))));
    }
}

void ZKOpenCropDlg::SetZoomValue(int sliderValue)
{
    // Slider 0 is the photo's own size, 50 gives 1.5 and -50 gives 0.5.
    zoom = 1.0f + static_cast<float>(sliderValue) * 0.01f;
    Redraw();
}

// Turns the full-size image and keeps the zoom, so the turned photo is not fitted to the view
// again.
void ZKOpenCropDlg::Rotate(bool clockwise)
{
    if (!workingImage.IsOk())
        return;
    workingImage = workingImage.Rotate90(clockwise);
    Redraw();
}

void ZKOpenCropDlg::Flip(bool vertically)
{
    if (!workingImage.IsOk())
        return;
    // Mirrored top to bottom is a flip about the horizontal axis.
    workingImage = workingImage.Mirror(!vertically);
    Redraw();
}

// Called with false when a crop starts and with true when it ends. The buttons merely change their
// look, and OnButton ignores those that look disabled; the slider and the strip are really
// disabled.
void ZKOpenCropDlg::EnableTools(bool enable)
{
    if (zoomSlider)
        zoomSlider->Enable(enable);
    if (strip)
        strip->Enable(enable);
    for (XMLBitmapButton* button : {okButton, cancelButton, cropButton})
        if (button)
            button->SetDisabledLook(!enable);
    if (view)
        view->scrollWithCrop = enable;
    const long style = GetWindowStyleFlag();
    // Without the resize border the user cannot drag the window to another size while the crop
    // rectangle is open.
    SetWindowStyleFlag(enable ? (style | wxRESIZE_BORDER) : (style & ~static_cast<long>(wxRESIZE_BORDER)));
}

void ZKOpenCropDlg::StartCrop()
{
    // An existing applyDialog means that a crop is already open, so a second start does nothing.
    if (!workingImage.IsOk() || !view || applyDialog)
        return;
    EnableTools(false);
    applyDialog = new ZKApplyDlg(this, kApplyId, _("ZKApplyDlg"), wxDefaultPosition, wxSize(400, 300),
                                 wxRAISED_BORDER | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT);
    const wxPoint origin = view->GetScreenPosition();
    const wxSize client = view->GetClientSize();
    const wxSize size = applyDialog->GetSize();
    // Centred across the view with its lower edge on the view's lower edge: for a 600 x 450 view
    // and a 400 x 300 dialog the offset is (100, 150).
    applyDialog->Move(origin.x + (client.x - size.x) / 2, origin.y + client.y - size.y);
    applyDialog->Show();
    const wxRect area = view->GetPhotoArea();
    const wxRect visible = view->GetVisibleRect();
    const wxBitmap& shown = view->GetPhoto();
    // Starts with the middle half of the photo: an area of 400 x 300 at (100, 75) gives 200 x 150
    // at (200, 150).
    cropControl.Start(wxRect(area.x + area.width / 4, area.y + area.height / 4, area.width / 2, area.height / 2), area.x,
                      area.y, area.width, area.height, 128, 3,
                      shown.GetSubBitmap(visible.Intersect(wxRect(0, 0, shown.GetWidth(), shown.GetHeight()))));
}

void ZKOpenCropDlg::FinishCrop()
{
    if (!cropControl.active || !view || !workingImage.IsOk())
        return;
    // A reference into the crop control, so the values have to be taken before Reset below.
    const wxRect& r = cropControl.crop;
    const wxPoint scroll = view->GetScrollPositions();
    const wxPoint offsets = view->GetOffsets();
    // From view to image pixels: add the scroll position, take off the photo's offset, undo the
    // zoom. Example: 150 with scroll 50, offset 20 and zoom 0.5 gives 360.
    int x = static_cast<int>((r.x + scroll.x - offsets.x) / zoom);
    int y = static_cast<int>((r.y + scroll.y - offsets.y) / zoom);
    int width = static_cast<int>(r.width / zoom);
    int height = static_cast<int>(r.height / zoom);
    x = std::max(x, 0);
    y = std::max(y, 0);
    // Keeps the right edge inside the image, as GetSubImage requires: x 700 and width 400 in an
    // image 1000 wide leave 300.
    width = std::min(width, workingImage.GetWidth() - x);
    height = std::min(height, workingImage.GetHeight() - y);
    cropControl.Reset();
    // An empty rectangle leaves the image uncropped, but the crop still ends and the tools come
    // back.
    if (width > 0 && height > 0)
        workingImage = workingImage.GetSubImage(wxRect(x, y, width, height));
    Redraw();
    if (applyDialog) {
        // Destroy and not delete, because this can run inside the handling of the dialog's own
        // event.
        applyDialog->Destroy();
        applyDialog = nullptr;
    }
    EnableTools(true);
}

// Leaves workingImage untouched; the Refresh repaints the view without the rectangle. Does nothing
// when no crop is open.
void ZKOpenCropDlg::AbandonCrop()
{
    if (!cropControl.active && !applyDialog)
        return;
    cropControl.Reset();
    if (view)
        view->Refresh();
    if (applyDialog) {
        applyDialog->Destroy();
        applyDialog = nullptr;
    }
    EnableTools(true);
}

// The shape goes to the view alone and workingImage stays as it is; Save later has the view write
// the result.
void ZKOpenCropDlg::ChooseShape(const wxString& path)
{
    if (!workingImage.IsOk() || !view)
        return;
    view->LoadShape(path);
    if (okButton)
        okButton->SetDisabledLook(false);
}

wxString ZKOpenCropDlg::ClaimOutputPath(const wxString& folder, const wxString& extension)
{
    // The name is claimed by creating the file, so two windows (or programs) never write the same file,
    // and the search ends even when every number is taken.
    for (int attempt = 0; attempt < kNameRange; ++attempt) {
        // The dot is part of the format, so the extension comes without one: "SBImage17." and
        // "jpg".
        const wxString name = wxString::Format(wxT("SBImage%d."), std::rand() % kNameRange) + extension;
        const wxString path = JoinPath(folder, name);
        const int fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Errors other than a taken name, such as a missing folder or no write permission, would
        // meet the other numbers too, so the search stops.
        if (errno != EEXIST)
            return wxString();
    }
    return wxString();
}

void ZKOpenCropDlg::Save()
{
    outputPath = ClaimOutputPath(imagesFolder, shaped ? wxT("png") : wxT("jpg"));
    bool written = false;
    if (!outputPath.empty()) {
        if (shaped) {
            written = view && view->SaveCrop(outputPath);
        } else if (workingImage.IsOk()) {
            wxLogNull quiet;
            // Overwrites the empty file that ClaimOutputPath created.
            written = workingImage.SaveFile(outputPath, wxBITMAP_TYPE_JPEG);
        }
        // Otherwise the claimed name would stay behind as an empty or partial file.
        if (!written)
            RemoveFile(outputPath);
    }
    if (!written) {
        // The parent reads an empty path as nothing saved.
        outputPath.clear();
        wxMessageBox(_("Error saving file"), _("Error"), wxOK | wxCENTRE, this);
    }
    // Has to come before Close, whose handler queues an empty answer; the parent acts on the first
    // one.
    Answer(outputPath);
    Close(false);
}

void ZKOpenCropDlg::Answer(const wxString& path)
{
    wxWindow* parent = GetParent();
    if (!parent || parent->IsBeingDeleted())
        return;
    auto* event = new wxCommandEvent(EVT_CROP_DONE, 0);
    event->SetString(path);
    event->SetEventObject(this);
    // Queued rather than sent, so the parent deletes this window from the event loop and not while
    // one of its handlers is running. The queue takes over the event.
    wxQueueEvent(parent->GetEventHandler(), event);
}

void ZKOpenCropDlg::OnButton(wxCommandEvent& event)
{
    // A greyed button still sends clicks, so they are dropped here. Other kinds of control give
    // null and go on to the switch.
    auto* button = dynamic_cast<ZKBitmapButton*>(event.GetEventObject());
    if (button && button->IsDisabledLook())
        return;
    switch (event.GetId()) {
    case kOkId:
        Save();
        break;
    case kCancelId:
        // Cancelling needs no answer of its own, as OnCloseWindow sends the empty path.
        Close(false);
        break;
    case kCropId:
        StartCrop();
        break;
    case kRotateLeftId:
        Rotate(false);
        break;
    case kRotateRightId:
        Rotate(true);
        break;
    case kFlipVerticalId:
        Flip(true);
        break;
    case kFlipHorizontalId:
        Flip(false);
        break;
    default:
        event.Skip();
        break;
    }
}

void ZKOpenCropDlg::OnZoom(wxScrollEvent& event)
{
    SetZoomValue(event.GetPosition());
}

// The event's contents are not used; the index is read from itemList.
void ZKOpenCropDlg::OnStripChoice(wxCommandEvent&)
{
    LoadSelectedPhoto();
}

void ZKOpenCropDlg::OnShapeChosen(wxCommandEvent& event)
{
    if (event.GetId() == kShapesId)
        ChooseShape(event.GetString());
}

void ZKOpenCropDlg::OnApplyAccepted(wxCommandEvent&)
{
    FinishCrop();
}

void ZKOpenCropDlg::OnApplyCancelled(wxCommandEvent&)
{
    AbandonCrop();
}

// The event is not skipped, so the default handler does not destroy the window and it lives on
// until the parent has its answer.
void ZKOpenCropDlg::OnCloseWindow(wxCloseEvent&)
{
    // The caller deletes the window when the answer arrives.
    Answer(wxString());
}

void ZKOpenCropDlg::OnViewSize(wxSizeEvent& event)
{
    // Lets the view handle its new size as well.
    event.Skip();
    Redraw();
}
