/*
 * Runs the photo editing window: a scrolled view, a column that switches between adjusting tools
 * and Exif fields, and a bottom bar with zoom and saving. LoadCurrentPhoto gives a photo's pixels
 * to fullAdjuster, which holds the edited state; Redraw renders it at the current zoom into the
 * view. Switching photos and closing both pass through AskSaveChanges, which may save through
 * SaveToPhoto. The list's selection can run ahead of the window, so currentIndex records which
 * photo is really being edited. Controls that could not be made are kept as null pointers and
 * tested before use.
 */
#include "photo/VynImageEdit.h"

#include <algorithm>
#include <cmath>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/common/ImageUtils.h"
#include "app/common/JpegOrientation.h"
#include "app/common/MarkedJpegImage.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDB.h"
#include "library/NodeRegistry.h"
#include "library/PhotoMetadata.h"
#include "ui/DialogLayout.h"
#include "ui/SkinControlRows.h"
#include "ui/SkinDocument.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKApplyDlg.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/ZKSlider.h"
#include "ui/ZKSliderEvent.h"
#include "ui/wxScrolledBitmap.h"
#include "ui/wxTrnspStaticText.h"
#include "views/ThumbnailStrip.h"

namespace {

// GetSlider subtracts this id to find the place in sliders, so the slider ids must follow one
// another in the order in which BuildAdjustPanel fills that array.
constexpr int kFirstSliderId = kEditBrightnessId;
constexpr int kSliderCount = 7;

// The label is untranslated and serves as the translation key; the field is the number given to
// PhotoMetadata::FormatProperties.
struct ExifRow
{
    const char* label;
    int field;
};

// The order here is the order on screen. kSizeRow and kDateRow below are positions in this table
// and must follow when rows move, and kEditExifRows must match the number of rows, since a missing
// one would leave a null label.
const ExifRow kExifRows[kEditExifRows] = {
    {wxTRANSLATE("Size"), 30},          {wxTRANSLATE("Resolution"), 23},    {wxTRANSLATE("Date"), 2},
    {wxTRANSLATE("Bit depth"), 28},     {wxTRANSLATE("Orientation"), 3},    {wxTRANSLATE("Camera Maker"), 0},
    {wxTRANSLATE("Camera Model"), 1},   {wxTRANSLATE("F-Stop"), 7},         {wxTRANSLATE("Exposure time"), 6},
    {wxTRANSLATE("ISO Speed"), 13},     {wxTRANSLATE("Exposure Bias"), 12}, {wxTRANSLATE("Focal length"), 5},
    {wxTRANSLATE("Metering Mode"), 11}, {wxTRANSLATE("Flash Mode"), 4},     {wxTRANSLATE("Light Source"), 15},
    {wxTRANSLATE("GPS Latitude"), 32},  {wxTRANSLATE("GPS Longitude"), 33},
};

// The two rows ShowExif can still fill when the metadata cannot be read.
constexpr int kSizeRow = 0;
constexpr int kDateRow = 2;

wxString Graphic(const wxString& name) { return FindDialogGraphic(name); }

// The Exif markers of a photo said upright for as long as it lives, unless kept: a turned photo's
// save marks its pixels upright, a failed one leaves the held markers as they were.
class UprightMarkers
{
public:
    // Does nothing for a photo that was not turned. Plain pointers to the photo's markers are
    // kept, so those markers must stay in place while this object lives.
    UprightMarkers(MarkedJpegImage& photo, bool reoriented)
    {
        if (!reoriented)
            return;
        for (JpegMarker* marker : photo.GetMarkers()) {
            // Copied first because the reset edits the data in place. Only markers it reports as
            // changed are remembered, so the others are not touched on the way back.
            std::vector<unsigned char> before = marker->data;
            if (ResetExifOrientation(marker->data))
                saved.push_back({marker, std::move(before)});
        }
    }
    // Puts the old bytes back on each way out of the scope, early returns included, unless Keep
    // was called.
    ~UprightMarkers()
    {
        if (!kept)
            for (auto& entry : saved)
                entry.first->data = std::move(entry.second);
    }
    void Keep() { kept = true; }

private:
    std::vector<std::pair<JpegMarker*, std::vector<unsigned char>>> saved;
    bool kept = false;
};

}  // namespace

VynImageEdit::VynImageEdit(ContentItemList* list, wxWindow* parent, wxWindowID id, const wxString& title,
                           const wxPoint& position, const wxSize& size, long style, const wxString& name)
    : metadata(nullptr),
      applyDialog(nullptr),
      redEyeMode(false),
      zoom(1.0f),
      currentIndex(-1),
      view(nullptr),
      adjustTab(nullptr),
      exifTab(nullptr),
      adjustPanel(nullptr),
      exifPanel(nullptr),
      column(nullptr),
      zoomSlider(nullptr),
      effectChoice(nullptr),
      exifFields{},
      exifShown(false),
      previewBuilds(0),
      selectionTools(true)
{
    // previewCache is not in the initializer list, so it is cleared here before anything can read
    // it.
    ClearPreviewCache();
    BuildEffectList();
    ResetState();
    // The list must be set before LoadCurrentPhoto at the end of the constructor asks for its
    // current item.
    SetItems(list, 1, true);
    // After a failed Create the control pointers stay null, which is why so many methods begin by
    // testing view, column or effectChoice.
    if (!Create(parent, id, title, position, size, style, name))
        return;
    // Must come before BuildLayout, which copies this window's background colour to the view.
    if (SkinDocument* skin = GetSkinDocument()) {
        const wxColour background = skin->GetColour(wxT("ExtFrame"), wxT("BackgroundColor"));
        if (background.IsOk())
            SetBackgroundColour(background);
    }
    BuildLayout();
    sizer->SetSizeHints(this);
    Centre(wxBOTH);
    AttachBitmapSizers(this);
    // The selection works on the view, so it can be attached only after BuildLayout has made it.
    cropControl.Attach(view);

    // One handler serves all button ids from kEditEnhanceId to kEditCloseId, so the id of a new
    // button must fall in that range to reach it.
    Bind(wxEVT_BUTTON, &VynImageEdit::OnButton, this, kEditEnhanceId, kEditCloseId);
    // The three slider events are bound without an id, so those of the zoom slider arrive at the
    // same handlers as those of the adjusting sliders.
    Bind(EVT_SLIDER_CHANGED, &VynImageEdit::OnSliderPressed, this);
    Bind(EVT_ZKSLIDER_TRACK, &VynImageEdit::OnSliderTracking, this);
    Bind(EVT_ZKSLIDER_SET, &VynImageEdit::OnSliderReleased, this);
    Bind(wxEVT_CHOICE, &VynImageEdit::OnEffectChoice, this, kEditEffectsId);
    Bind(EVT_APPLY_ACCEPTED, &VynImageEdit::OnApplyAccepted, this);
    Bind(EVT_APPLY_CANCELLED, &VynImageEdit::OnApplyCancelled, this);
    Bind(EVT_CONTENT_SELECTION_CHANGED, &VynImageEdit::OnStripSelection, this);
    Bind(EVT_CONTENT_ACTIVATED, &VynImageEdit::OnStripSelection, this);
    Bind(wxEVT_SIZE, &VynImageEdit::OnSize, this);
    Bind(wxEVT_CLOSE_WINDOW, &VynImageEdit::OnCloseWindow, this);
    // Comes last, since it sets sliders, Exif fields, zoom and view, which must all exist by then.
    LoadCurrentPhoto();
}

VynImageEdit::~VynImageEdit()
{
    // The view, a child window, is still alive here; the base class destroys it after this body.
    // The selection is therefore ended while its window can still be used.
    if (view)
        cropControl.Reset();
    delete metadata;
}

VynImageEdit* VynImageEdit::Open(ContentItemList* list, wxWindow* parent)
{
    // The editor needs a list with at least one item; a null or empty one gives a message and a
    // null result.
    if (!list || list->GetCount() == 0) {
        wxLogError(_("Please, select album with photos."));
        return nullptr;
    }
    // The editor starts from the list's current item, so the first is chosen when there is none.
    if (list->GetCurrentIndex() < 0)
        list->SetCurrentIndex(0);
    auto* editor = new VynImageEdit(list, parent, kEditWindowId, wxTRANSLATE("Edit Image"), wxDefaultPosition,
                                    wxSize(800, 600),
                                    wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT,
                                    wxT("Edit"));
    const bool made = editor->IsCreated();
    DisposeWizardFrame(editor);
    return made ? editor : nullptr;
}

void VynImageEdit::BuildEffectList()
{
    wxArrayString names;
    if (SkinDocument* skin = GetSkinDocument())
        skin->GetEditEffects(names);
    // The leading colons pick the free function; without them the name would mean this member,
    // which takes no arguments.
    effects = ::BuildEffectList(names);
}

void VynImageEdit::FillEffectChoice()
{
    if (!effectChoice)
        return;
    effectChoice->Clear();
    // Row 0 is blank and stands for no effect, so effects[n] sits at row n + 1 of the choice: the
    // first effect is row 1.
    effectChoice->Append(wxString());
    for (const ImageEffectEntry* row : effects)
        effectChoice->Append(wxGetTranslation(row->name));
    effectChoice->SetSelection(0);
}

// --- layout ---

void VynImageEdit::BuildLayout()
{
    auto* frame = new ZKBitmapSizer(wxHORIZONTAL, this, wxT("ExtFrame"));
    view = new wxScrolledBitmap(this, kEditViewId, wxNullBitmap, wxDefaultPosition, wxSize(600, 450));
    view->SetBackgroundColour(GetBackgroundColour());
    frame->Add(view, 1, wxEXPAND | wxALL, 4);

    column = new wxBoxSizer(wxVERTICAL);
    auto* tabs = new wxBoxSizer(wxHORIZONTAL);
    adjustTab = new XMLBitmapButton(this, kEditAdjustTabId, Graphic(wxT("wiz_tab_one.png")), wxT("Adjust"),
                                    _("Adjust"), wxT("Tabs"));
    exifTab = new XMLBitmapButton(this, kEditExifTabId, Graphic(wxT("wiz_tab_three.png")), wxT("EXIF"), _("EXIF"),
                                  wxT("Tabs"));
    AddDialogButton(tabs, adjustTab, 0, 0);
    AddDialogButton(tabs, exifTab, 0, 0);
    // A tab button without a native window is remembered as null, which ShowExifTab and
    // EnableTools check.
    if (!adjustTab->GetHandle())
        adjustTab = nullptr;
    if (!exifTab->GetHandle())
        exifTab = nullptr;
    if (adjustTab)
        adjustTab->SetSelected(true);
    column->Add(tabs, 0);
    adjustPanel = BuildAdjustPanel();
    exifPanel = BuildExifPanel();
    // Both panels share the column and one is shown at a time: the Exif panel is hidden here and
    // ShowExifTab swaps them.
    column->Add(adjustPanel, 1, wxEXPAND);
    column->Add(exifPanel, 1, wxEXPAND);
    column->Show(exifPanel, false);
    frame->Add(column, 0, wxEXPAND | wxALL, 4);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(frame, 1, wxEXPAND | wxALL, 8);
    outer->Add(BuildBottomBar(), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    sizer->Add(outer, 1, wxEXPAND);
    Layout();
}

ZKSlider* VynImageEdit::AddSliderRow(wxSizer* panel, const wxString& label, int id, const wxString& track,
                                     int minimum, int maximum, const wxString& tooltip)
{
    panel->Add(new wxTrnspStaticText(this, wxID_STATIC, label, wxGetTranslation(label)), 0, wxLEFT | wxTOP, 4);
    auto* slider = new ZKSlider(this, id, Graphic(track), Graphic(wxT("slider_adjust_handle.png")), minimum,
                                maximum, 24, 24);
    // A slider whose window was not made is deleted and reported as null; its label stays in the
    // panel.
    if (!slider->GetHandle()) {
        delete slider;
        return nullptr;
    }
    slider->SetTooltip(tooltip);
    // The ranges used by BuildAdjustPanel are symmetric, such as -30 to 30, so 0 is the middle and
    // means no adjustment.
    slider->SetValue(0);
    panel->Add(slider, 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
    return slider;
}

void VynImageEdit::AddSeparator(wxSizer* panel)
{
    wxBitmap separator;
    // A separator graphic that does not load is simply left out.
    if (separator.LoadFile(Graphic(wxT("separator_edit.png")), wxBITMAP_TYPE_PNG))
        panel->Add(new wxStaticBitmap(this, wxID_STATIC, separator), 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM,
                   4);
}

wxSizer* VynImageEdit::BuildAdjustPanel()
{
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("ExtFrameRightPanel"));
    // Makes a captioned button and, if its window exists, adds it to toolButtons, the list
    // EnableTools switches on and off. The button is returned in either case and goes to
    // AddDialogButton.
    auto captionButton = [this](int id, const char* graphic, const wxString& caption, const wxString& tooltip) {
        auto* button = new XMLBitmapButton(this, id, Graphic(wxString::FromUTF8(graphic)), caption,
                                           wxGetTranslation(caption), wxT("EditButtons"));
        if (button->GetHandle()) {
            button->SetTooltipKey(tooltip);
            toolButtons.push_back(button);
        }
        return button;
    };
    // Each pair is one line of two buttons; the first id of the pair decides which branch builds
    // the line.
    for (const auto& row : {std::pair<int, int>{kEditEnhanceId, kEditRedEyeId}, {kEditCropId, kEditResizeId}}) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        if (row.first == kEditEnhanceId) {
            AddDialogButton(line, captionButton(kEditEnhanceId, "wiz_btn_autoenhance.png", wxTRANSLATE("Enhance"),
                                                wxTRANSLATE("Enhance photo automatically")),
                            wxRIGHT, 4);
            AddDialogButton(line, captionButton(kEditRedEyeId, "wiz_btn_redeye.png", wxTRANSLATE("Red Eye"),
                                                wxTRANSLATE("Fix red eyes")),
                            0, 0);
        } else {
            AddDialogButton(line, captionButton(kEditCropId, "wiz_btn_crop.png", wxTRANSLATE("Crop"),
                                                wxTRANSLATE("Crop photo")),
                            wxRIGHT, 4);
            AddDialogButton(line, captionButton(kEditResizeId, "wiz_btn_resize.png", wxTRANSLATE("Resize"),
                                                wxTRANSLATE("Resize photo")),
                            0, 0);
        }
        panel->Add(line, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 4);
    }
    AddSeparator(panel);
    // Filled with nulls first, so that each place exists and a slider that fails leaves a null
    // there. The index is fixed by the slider's id, see GetSlider.
    sliders.assign(kSliderCount, nullptr);
    sliders[0] = AddSliderRow(panel, wxTRANSLATE("Brightness"), kEditBrightnessId, wxT("slider_brightness.png"), -30,
                              30, wxTRANSLATE("Adjust brightness"));
    sliders[1] = AddSliderRow(panel, wxTRANSLATE("Contrast"), kEditContrastId, wxT("slider_contrast.png"), -50, 50,
                              wxTRANSLATE("Adjust contrast"));
    AddSeparator(panel);
    sliders[2] = AddSliderRow(panel, wxTRANSLATE("Saturation"), kEditSaturationId, wxT("slider_saturation.png"),
                              -100, 100, wxTRANSLATE("Adjust color saturation"));
    sliders[3] = AddSliderRow(panel, wxTRANSLATE("Temperature"), kEditTemperatureId, wxT("slider_temperature.png"),
                              -10, 10, wxTRANSLATE("Adjust color temperature"));
    sliders[4] = AddSliderRow(panel, wxTRANSLATE("Tint"), kEditTintId, wxT("slider_tint.png"), -10, 10,
                              wxTRANSLATE("Adjust color tint"));
    AddSeparator(panel);
    sliders[5] = AddSliderRow(panel, wxTRANSLATE("Straighten"), kEditStraightenId, wxT("slider_strighten.png"), -30,
                              30, wxTRANSLATE("Straighten photo"));
    sliders[6] = AddSliderRow(panel, wxTRANSLATE("Sharpen"), kEditSharpenId, wxT("slider_sharpen.png"), -10, 10,
                              wxTRANSLATE("Sharpen photo"));
    AddSeparator(panel);
    const wxString effectsLabel = wxTRANSLATE("Effects");
    panel->Add(new wxTrnspStaticText(this, wxID_STATIC, effectsLabel, wxGetTranslation(effectsLabel)), 0,
               wxLEFT | wxTOP, 4);
    effectChoice = new wxChoice(this, kEditEffectsId, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                wxDefaultValidator, wxT("choice"));
    // Needs the effect list, which the constructor builds before the layout.
    FillEffectChoice();
    panel->Add(effectChoice, 0, wxEXPAND | wxALL, 4);
    AddSeparator(panel);

    // Builds a line with a label and two icon buttons, the left one first. The label has
    // proportion 1 and takes the spare width, which pushes the buttons to the right edge.
    auto iconRow = [this, panel](const wxString& label, int leftId, const char* leftGraphic, const wxString& leftTip,
                                 int rightId, const char* rightGraphic, const wxString& rightTip) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(new wxTrnspStaticText(this, wxID_STATIC, label, wxGetTranslation(label)), 1,
                  wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
        for (const auto& [id, graphic, tip] : {std::tuple<int, const char*, wxString>{leftId, leftGraphic, leftTip},
                                               {rightId, rightGraphic, rightTip}}) {
            auto* button = new XMLBitmapButton(this, id, Graphic(wxString::FromUTF8(graphic)), wxDefaultPosition,
                                               wxT("TimeLine"));
            if (button->GetHandle()) {
                button->SetTooltipKey(tip);
                toolButtons.push_back(button);
            }
            AddDialogButton(line, button, wxLEFT, 2);
        }
        panel->Add(line, 0, wxEXPAND | wxTOP, 2);
    };
    iconRow(wxTRANSLATE("Rotate Photo"), kEditRotateLeftId, "wiz_btn_rotateleft.png",
            wxTRANSLATE("Rotate left 90 degrees"), kEditRotateRightId, "wiz_btn_rotateright.png",
            wxTRANSLATE("Rotate right 90 degrees"));
    iconRow(wxTRANSLATE("Flip Photo"), kEditFlipVerticalId, "wiz_btn_flipV.png", wxTRANSLATE("Flip photo vertically"),
            kEditFlipHorizontalId, "wiz_btn_flipH.png", wxTRANSLATE("Flip photo horizontally"));
    return panel;
}

wxSizer* VynImageEdit::BuildExifPanel()
{
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("ExtFrameRightPanel"));
    auto* grid = new wxFlexGridSizer(2, 3, 4);
    grid->AddGrowableCol(1, 1);
    for (int row = 0; row < kEditExifRows; ++row) {
        const wxString label = wxString::FromUTF8(kExifRows[row].label);
        grid->Add(new wxTrnspStaticText(this, wxID_STATIC, label, wxGetTranslation(label)), 0,
                  wxALIGN_CENTER_VERTICAL);
        exifFields[row] = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(110, -1));
        // Disabled because the fields only display values; ShowExif fills them.
        exifFields[row]->Disable();
        grid->Add(exifFields[row], 1, wxEXPAND);
    }
    panel->Add(grid, 1, wxEXPAND | wxALL, 4);
    return panel;
}

wxSizer* VynImageEdit::BuildBottomBar()
{
    auto* bar = new ZKBitmapSizer(wxHORIZONTAL, this, wxT("ExtFrameBottomPanel"));
    // The range is provisional: FitZoom and OnSize replace it once a photo's size is known.
    zoomSlider = new ZKSlider(this, kEditZoomId, Graphic(wxT("slider_edit_zoom.png")),
                              Graphic(wxT("slider_edit_zoom_handle.png")), -99, 99, 16, 16);
    if (zoomSlider->GetHandle()) {
        zoomSlider->SetTooltip(wxTRANSLATE("Zoom Image"));
        bar->Add(zoomSlider, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    } else {
        delete zoomSlider;
        zoomSlider = nullptr;
    }
    // The stretching space keeps the zoom slider at the left and moves the buttons to the right
    // end.
    bar->AddStretchSpacer(1);
    const wxString graphic = Graphic(wxT("wiz_btn_bottom.png"));
    for (const auto& [id, caption] : {std::pair<int, const char*>{kEditResetAllId, wxTRANSLATE("Reset All")},
                                      {kEditSaveAsId, wxTRANSLATE("Save As...")},
                                      {kEditSaveId, wxTRANSLATE("Save")},
                                      {kEditCloseId, wxTRANSLATE("Close")}}) {
        const wxString key = wxString::FromUTF8(caption);
        auto* button = new XMLBitmapButton(this, id, graphic, key, wxGetTranslation(key), wxT("Dialogs"));
        if (button->GetHandle())
            toolButtons.push_back(button);
        AddDialogButton(bar, button, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    }
    return bar;
}

ZKSlider* VynImageEdit::GetSlider(int id) const
{
    // Null for an id outside the adjusting sliders and for a slider that could not be made. The id
    // of the third slider, kFirstSliderId + 2, gives sliders[2], the saturation.
    const int index = id - kFirstSliderId;
    return index >= 0 && index < static_cast<int>(sliders.size()) ? sliders[index] : nullptr;
}

void VynImageEdit::ShowExifTab(bool show)
{
    if (!column)
        return;
    exifShown = show;
    column->Show(adjustPanel, !show);
    column->Show(exifPanel, show);
    if (adjustTab)
        adjustTab->SetSelected(!show);
    if (exifTab)
        exifTab->SetSelected(show);
    Layout();
    Refresh();
}

// --- photo, zoom and drawing ---

CIPhoto* VynImageEdit::CurrentPhoto() const
{
    // Goes by currentIndex and not by the list's own current item: when the user picks another
    // photo the list may already point to it, while the edits to be saved belong to the photo
    // opened before.
    if (!itemList || currentIndex < 0)
        return nullptr;
    ContentItem* item = itemList->GetItem(currentIndex);
    return item && item->MediaType() == MEDIA_PHOTO ? dynamic_cast<CIPhoto*>(item) : nullptr;
}

// Resets the sliders and the selection, then opens the list's current photo, or the first one when
// none is current.
void VynImageEdit::LoadCurrentPhoto()
{
    ResetSliders();
    EndSelection();
    if (!itemList || itemList->GetCount() == 0)
        return;
    long index = itemList->GetCurrentIndex();
    if (index < 0) {
        if (strip)
            strip->SetSelection(0);
        itemList->SetCurrentIndex(0);
        index = 0;
    }
    auto* photo = dynamic_cast<CIPhoto*>(itemList->GetItem(index));
    if (!photo || !photo->LoadFullImage() || !photo->fullImage || !photo->fullImage->GetImage())
        return;
    // Set only after the pixels are loaded, so that an item that is no photo or fails to load does
    // not become the target of a later save.
    currentIndex = static_cast<int>(index);
    fullAdjuster.SetImage(*photo->fullImage->GetImage());
    if (!fullAdjuster.GetLastError().empty())
        TellFailure(fullAdjuster.GetLastError());
    FitZoom();
    ShowExif(photo);
    SetTitle(wxGetTranslation(wxTRANSLATE("Edit Image")) + wxT(": ") + photo->path);
}

float VynImageEdit::FitZoomFor(int width, int height, wxSize client, int& sliderValue)
{
    // A window that has no size yet would give a useless fit, so 600 x 400 is assumed.
    if (client.x <= 0 || client.y <= 0)
        client = wxSize(600, 400);
    const wxSize fit = FitSize(width, height, client.x, client.y, true);
    const float z = static_cast<float>(fit.x) / static_cast<float>(width);
    // The slider counts percent away from full size. A photo 2400 wide that fits in 600 gives zoom
    // 0.25 and slider value (0.25 - 1) * 100 = -75. The width must be above 0, which both callers
    // check.
    sliderValue = static_cast<int>((static_cast<double>(z) - 1.0) * 100.0);
    return z;
}

void VynImageEdit::FitZoom()
{
    if (!view)
        return;
    const int width = fullAdjuster.Width();
    const int height = fullAdjuster.Height();
    if (width <= 0 || height <= 0) {
        Redraw();
        return;
    }
    int v = 0;
    const float z = FitZoomFor(width, height, view->GetClientSize(), v);
    if (zoomSlider) {
        // The range begins one step below the fitting value and ends at 100, which is double size.
        zoomSlider->SetRange(v - 1, 100);
        zoomSlider->SetValue(v);
    }
    // The exact fit is kept instead of the slider's rounded value. At 800 of 2400 pixels the zoom
    // is 0.3333, while the slider's -66 alone would give 0.34 and a picture slightly too large.
    zoom = z;
    Redraw();
}

void VynImageEdit::Redraw()
{
    if (!view)
        return;
    if (!fullAdjuster.IsLoaded()) {
        view->SetBitmap(wxNullBitmap, true);
        return;
    }
    // Fractions are dropped, and a very small zoom still leaves one pixel each way, so that Render
    // is not asked for an empty picture.
    const int width = std::max(1, static_cast<int>(fullAdjuster.Width() * zoom));
    const int height = std::max(1, static_cast<int>(fullAdjuster.Height() * zoom));
    wxRect remembered;
    const bool selecting = cropControl.active;
    // The selection is taken down before the bitmap under it changes, then started again at the
    // same place, cut to the new picture's rectangle.
    if (selecting) {
        remembered = cropControl.crop;
        cropControl.Reset();
    }
    view->SetBitmap(fullAdjuster.Render(width, height), false);
    if (selecting && remembered.width >= 1 && remembered.height >= 1) {
        const wxRect limits = view->GetBitmapRect();
        cropControl.Start(remembered.Intersect(limits), limits.x, limits.y, limits.width, limits.height,
                          redEyeMode ? 0 : 128, redEyeMode ? 2 : 3);
    }
}

void VynImageEdit::SetZoomValue(int value)
{
    // The inverse of the slider value in FitZoomFor: -50 gives 0.5, 0 gives full size and 100
    // gives 2.0.
    zoom = static_cast<float>(value) * 0.01f + 1.0f;
    Redraw();
}

void VynImageEdit::ShowExif(ContentItem* item)
{
    for (wxTextCtrl* field : exifFields)
        if (field)
            field->ChangeValue(wxString());
    // The window owns one metadata object for the photo on show; the old one goes before the new
    // one is made, and a null item leaves none.
    delete metadata;
    metadata = nullptr;
    if (!item)
        return;
    metadata = new PhotoMetadata(item->path);
    bool read = false;
    {
        // Keeps a file without readable metadata from bringing up log messages; logging returns at
        // the end of the block.
        wxLogNull quiet;
        read = metadata->Read();
    }
    if (read) {
        for (int row = 0; row < kEditExifRows; ++row)
            if (exifFields[row])
                exifFields[row]->ChangeValue(metadata->FormatProperties(kExifRows[row].field));
        return;
    }
    // When reading fails, the date is still asked of the metadata object and the size comes from
    // the library item; the other fields stay empty.
    if (exifFields[kDateRow])
        exifFields[kDateRow]->ChangeValue(metadata->FormatProperties(kExifRows[kDateRow].field));
    if (auto* photo = dynamic_cast<CIPhoto*>(item); photo && exifFields[kSizeRow])
        exifFields[kSizeRow]->ChangeValue(wxString::Format(wxT("%d x %d"), photo->width, photo->height));
}

// --- switching, saving and closing ---

void VynImageEdit::ChangePhoto()
{
    // By the time this runs the strip already shows the new choice. When the user cancels or the
    // save fails, the strip is set back to the photo still being edited.
    if (AskSaveChanges()) {
        LoadCurrentPhoto();
        return;
    }
    if (strip && currentIndex >= 0)
        strip->SetSelection(currentIndex);
}

bool VynImageEdit::AskSaveChanges()
{
    // True means that the caller may go on: nothing was changed, the user chose No, or the save
    // succeeded. Choosing No saves nothing and leaves it to the caller to replace the photo or
    // close.
    if (!fullAdjuster.IsLoaded() || !fullAdjuster.IsChanged())
        return true;
    const CIPhoto* photo = CurrentPhoto();
    wxString text = wxGetTranslation(wxTRANSLATE("Image %s was modified. Save?"));
    // The name is put in by Replace, not by Format, so the translated text is not used as a format
    // string.
    text.Replace(wxT("%s"), photo ? wxFileName(photo->path).GetFullName() : wxString());
    const int answer =
        wxMessageBox(text, wxGetTranslation(wxTRANSLATE("Save")), wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    if (answer == wxCANCEL)
        return false;
    if (answer == wxYES)
        // A save that fails keeps the photo open with its edits.
        return SaveToPhoto();
    return true;
}

void VynImageEdit::TellFailure(const wxString& text)
{
    wxMessageBox(text, wxGetTranslation(wxTRANSLATE("Error")), wxOK | wxICON_ERROR, this);
}

bool VynImageEdit::EditedPhoto(CIPhoto*& photo, wxImage& edited)
{
    photo = CurrentPhoto();
    // The photo's own image is needed besides the edited pixels, since both ways of saving go
    // through it and its markers.
    if (!photo || !fullAdjuster.IsLoaded() || !photo->LoadFullImage() || !photo->fullImage)
        return false;
    try {
        // The conversion can throw; the error is shown here, so callers just return on false.
        edited = ImageAdjuster::ToWxImage(fullAdjuster.GetWorking());
    } catch (const std::exception& error) {
        TellFailure(wxString::FromUTF8(error.what()));
        return false;
    }
    return true;
}

void VynImageEdit::TellSaveFailure(const wxString& path)
{
    wxString text = wxGetTranslation(wxTRANSLATE("Image %s could not be saved. Your changes are kept."));
    text.Replace(wxT("%s"), wxFileName(path).GetFullName());
    TellFailure(text);
}

bool VynImageEdit::SaveToPhoto()
{
    CIPhoto* photo = nullptr;
    wxImage edited;
    if (!EditedPhoto(photo, edited))
        return false;
    // The item keeps its old pixels (shared, not copied) until the new file is in place.
    const wxImage held = *photo->fullImage->GetImage();
    photo->fullImage->SetImage(new wxImage(edited));
    // Made before the save, so that the file is written with upright markers. On the failing
    // return below, its destructor restores the old ones.
    UprightMarkers markers(*photo->fullImage, fullAdjuster.IsReoriented());
    bool saved = false;
    {
        wxLogNull quiet;
        saved = photo->SaveFullImage();
    }
    if (!saved) {
        // Gives the item its old pixels back. The adjuster has not been touched, so the edits stay
        // open for another try.
        photo->fullImage->SetImage(new wxImage(held));
        TellSaveFailure(photo->path);
        return false;
    }
    // From here on the item's pixels are the turned ones, so its markers must keep saying upright.
    markers.Keep();
    // The exported image is not used; the call is made for its effect on the adjuster, and the
    // sliders go back to 0 along with it.
    wxImage folded;
    fullAdjuster.ExportToImage(folded);
    if (strip)
        strip->Refresh();
    ResetSliders();
    return true;
}

void VynImageEdit::ChooseSaveAsPath()
{
    wxFileDialog dialog(this, _("Save file"), wxString(), wxString(),
                        _("JPEG files (*.jpg)|*.jpg|BMP files (*.bmp)|*.bmp|TIFF files (*.tif)|*.tif|PNG files "
                          "(*.png)|*.png|GIF files (*.gif)|*.gif"),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, wxT("filedlg"));
    if (dialog.ShowModal() == wxID_OK)
        SaveAsFile(dialog.GetPath());
}

bool VynImageEdit::SaveAsFile(const wxString& path)
{
    CIPhoto* photo = nullptr;
    wxImage edited;
    if (!EditedPhoto(photo, edited))
        return false;
    // The block ends the life of the markers object and the quiet logging before any message is
    // shown. Keep is not called, so the photo's markers are restored whether or not the save
    // succeeds.
    bool saved = false;
    {
        // The new file carries the photo's markers; the photo itself keeps its own.
        UprightMarkers markers(*photo->fullImage, fullAdjuster.IsReoriented());
        wxLogNull quiet;
        // A success reported by SaveImage counts only if the file is really there.
        saved = photo->fullImage->SaveImage(edited, path) && wxFileName::FileExists(path);
    }
    if (!saved) {
        TellSaveFailure(path);
        return false;
    }
    wxImage folded;
    fullAdjuster.ExportToImage(folded);
    NodeRegistry* registry = NodeRegistry::Current();
    // The file is imported into the library only when a database node is found; without one it is
    // still saved, and the method still returns true.
    if (auto* database = dynamic_cast<NodeDB*>(registry ? registry->FindDatabaseNode() : nullptr)) {
        wxLogNull quiet;
        database->ImportPhotoFile(path, true);
    }
    ResetSliders();
    return true;
}

void VynImageEdit::OnCloseWindow(wxCloseEvent& event)
{
    // A close that cannot be vetoed goes ahead without asking, since Cancel could not be honoured.
    if (event.CanVeto() && !AskSaveChanges()) {
        event.Veto();
        return;
    }
    // Skipping passes the event to the default handling, which destroys the window.
    event.Skip();
}

void VynImageEdit::OnLanguageChanged()
{
    PhotoWizardBase::OnLanguageChanged();
    // The formatted values may contain translated words, so they are read and formatted again.
    // Refilling the effect choice also puts it back on its blank row.
    if (currentIndex >= 0 && itemList)
        ShowExif(itemList->GetItem(currentIndex));
    FillEffectChoice();
}

// Returns the adjusting sliders to 0 and empties the preview cache with them. The zoom slider is
// not in this list, so the zoom survives a save.
void VynImageEdit::ResetSliders()
{
    for (ZKSlider* slider : sliders)
        if (slider)
            slider->SetValue(0);
    ClearPreviewCache();
}

void VynImageEdit::ClearPreviewCache() { std::fill(std::begin(previewCache), std::end(previewCache), 0); }

// Switches the whole editing surface at once: the buttons in toolButtons, which include Save and
// Close, then tabs, sliders, effects, strip and scrolling of the view.
void VynImageEdit::EnableTools(bool enable)
{
    for (ZKBitmapButton* button : toolButtons) {
        button->Enable(enable);
        button->SetDisabledLook(!enable);
    }
    // The tabs are not in toolButtons and may be null, so they are handled apart.
    for (XMLBitmapButton* tab : {adjustTab, exifTab})
        if (tab) {
            tab->Enable(enable);
            tab->SetDisabledLook(!enable);
        }
    for (ZKSlider* slider : sliders)
        if (slider)
            slider->Enable(enable);
    if (zoomSlider)
        zoomSlider->Enable(enable);
    if (effectChoice)
        effectChoice->Enable(enable);
    if (strip)
        strip->Enable(enable);
    if (view)
        view->scrollingAllowed = enable;
    const long style = GetWindowStyleFlag();
    // Without the resize border the user cannot drag the window to a new size, which would make
    // OnSize change the zoom and redraw.
    SetWindowStyleFlag(enable ? (style | wxRESIZE_BORDER) : (style & ~static_cast<long>(wxRESIZE_BORDER)));
    selectionTools = enable;
}

ZKApplyDlg* VynImageEdit::CreateApplyDialog(bool centred)
{
    auto* dialog = new ZKApplyDlg(this, wxID_ANY, _("ZKApplyDlg"), wxDefaultPosition, wxSize(400, 300));
    if (view) {
        const wxPoint origin = view->GetScreenPosition();
        const wxSize client = view->GetClientSize();
        const wxSize size = dialog->GetSize();
        const int x = origin.x + (client.x - size.x) / 2;
        // Centred in the view, or at its lower edge. With the view at y 100 and 450 high, a dialog
        // 150 high goes to 250 when centred and to 400 otherwise.
        const int y = centred ? origin.y + (client.y - size.y) / 2 : origin.y + client.y - size.y;
        dialog->Move(x, y);
    }
    return dialog;
}

void VynImageEdit::OnStripSelection(wxCommandEvent& event)
{
    // Selection events from anything but this window's own strip are passed on untouched.
    if (event.GetEventObject() != strip) {
        event.Skip();
        return;
    }
    ChangePhoto();
}

void VynImageEdit::OnSize(wxSizeEvent& event)
{
    // Must come first, so that the view's client size read below is the new one.
    Layout();
    event.Skip();
    if (!view || !fullAdjuster.IsLoaded() || fullAdjuster.Width() <= 0 || fullAdjuster.Height() <= 0)
        return;
    int v = 0;
    const float z = FitZoomFor(fullAdjuster.Width(), fullAdjuster.Height(), view->GetClientSize(), v);
    if (!zoomSlider)
        return;
    // Read before the range changes, as a new range could move the slider.
    const int value = zoomSlider->GetValue();
    zoomSlider->SetRange(v - 1, 100);
    // A zoom at or above the new fit is the user's choice and stays. A smaller one is raised to
    // the fit: with the slider at -50 and a larger window whose fit is -40, the photo grows to
    // fill it.
    if (value >= v) {
        zoomSlider->SetValue(value);
        return;
    }
    zoomSlider->SetValue(v);
    zoom = z;
    Redraw();
}
