// The photo editor: a wizard frame over a list of photos whose strip's current photo is shown zoomed,
// with the editing tools and the photo's Exif data beside it. The edits live in the full adjuster until
// Save or Save As; leaving a changed photo asks first.
#pragma once

#include <vector>

#include "photo/ImageAdjuster.h"
#include "photo/ImageEffects.h"
#include "ui/ZKCropControl.h"
#include "views/PhotoWizardBase.h"

class ContentItem;
class ContentItemList;
class PhotoMetadata;
class XMLBitmapButton;
class ZKApplyDlg;
class ZKBitmapButton;
class ZKSlider;
class ZKSliderEvent;
class wxChoice;
class wxScrolledBitmap;
class wxSizer;
class wxTextCtrl;

// Window ids of the editor's controls.
enum VynImageEditId
{
    kEditWindowId = 10000,
    kEditEnhanceId = 10020,
    kEditRedEyeId,
    kEditCropId,
    kEditResizeId,
    kEditBrightnessId,
    kEditContrastId,
    kEditSaturationId,
    kEditTemperatureId,
    kEditTintId,
    kEditStraightenId,
    kEditSharpenId,
    kEditEffectsId,
    kEditRotateLeftId,
    kEditRotateRightId,
    kEditFlipVerticalId,
    kEditFlipHorizontalId,
    kEditAdjustTabId,
    kEditExifTabId,
    kEditZoomId,
    kEditResetAllId,
    kEditSaveAsId,
    kEditSaveId,
    kEditCloseId,
    kEditViewId,
};

constexpr int kEditExifRows = 17;

class VynImageEdit : public PhotoWizardBase
{
public:
    VynImageEdit(ContentItemList* list, wxWindow* parent, wxWindowID id, const wxString& title,
                 const wxPoint& position, const wxSize& size, long style, const wxString& name);
    ~VynImageEdit() override;

    // The editor over the page's photos with its standard window, handed to DisposeWizardFrame; null
    // when the list is empty (the user is told) or an editor is open already (it gets the focus).
    static VynImageEdit* Open(ContentItemList* list, wxWindow* parent);

    void OnLanguageChanged() override;

    void LoadCurrentPhoto();
    void FitZoom();
    void Redraw();
    void ShowExif(ContentItem* item);
    // False when the user chose Cancel.
    bool AskSaveChanges();
    // False (and the user is told) when the photo could not be written; the edits then stay.
    bool SaveToPhoto();
    bool SaveAsFile(const wxString& path);
    void ResetSliders();
    void EnableTools(bool enable);
    ZKApplyDlg* CreateApplyDialog(bool centred);

    // The tools (the handlers call these).
    void PressSlider(int id);
    void TrackSlider(int id, int value);
    void ReleaseSlider(int id, int value);
    void TurnOrReflect(int id);
    void Enhance();
    void StartSelection(bool redEye);
    void AcceptSelection();
    void CancelSelection();
    void ResizePhoto();
    void ChooseEffect(int selection);
    // After the effect has run: apply keeps it, otherwise it is undone.
    void DecideEffect(bool apply);

    ImageAdjuster& GetFullAdjuster() { return fullAdjuster; }
    ImageAdjuster& GetPreviewAdjuster() { return previewAdjuster; }
    ZKCropControl& GetCropControl() { return cropControl; }
    wxScrolledBitmap* GetView() const { return view; }
    ZKSlider* GetSlider(int id) const;
    ZKSlider* GetZoomSlider() const { return zoomSlider; }
    wxChoice* GetEffectChoice() const { return effectChoice; }
    wxTextCtrl* GetExifField(int row) const { return exifFields[row]; }
    const ZKListEffects& GetEffects() const { return effects; }
    float GetZoom() const { return zoom; }
    int GetCurrentIndex() const { return currentIndex; }
    int GetPreviewBuilds() const { return previewBuilds; }
    bool IsExifShown() const { return exifShown; }
    // Zoom and redraw as the zoom slider's release does.
    void SetZoomValue(int value);
    void ShowExifTab(bool show);
    // The strip chose another photo: asks first; Cancel puts the strip back.
    void ChangePhoto();
    // The zoom that fits a photo into the view without enlarging it, and the zoom slider's value for it.
    static float FitZoomFor(int width, int height, wxSize client, int& sliderValue);
    // The engine value of a slider position.
    static double EngineValue(int id, int value);

private:
    void BuildEffectList();
    void FillEffectChoice();
    void BuildLayout();
    wxSizer* BuildAdjustPanel();
    wxSizer* BuildExifPanel();
    wxSizer* BuildBottomBar();
    ZKSlider* AddSliderRow(wxSizer* panel, const wxString& label, int id, const wxString& track, int minimum,
                           int maximum, const wxString& tooltip);
    void AddSeparator(wxSizer* panel);
    void ClearPreviewCache();
    bool EnsurePreview();
    bool ApplyToAdjuster(ImageAdjuster& adjuster, int id, int value);
    void EndSelection();
    wxRect SelectionInImage() const;
    void TellFailure(const wxString& text);
    void TellSaveFailure(const wxString& path);
    // The current photo with its full image, and the edited pixels to save.
    bool EditedPhoto(class CIPhoto*& photo, wxImage& edited);
    void ChooseSaveAsPath();
    class CIPhoto* CurrentPhoto() const;

    void OnButton(wxCommandEvent& event);
    void OnSliderPressed(wxCommandEvent& event);
    void OnSliderTracking(ZKSliderEvent& event);
    void OnSliderReleased(ZKSliderEvent& event);
    void OnEffectChoice(wxCommandEvent& event);
    void OnApplyAccepted(wxCommandEvent& event);
    void OnApplyCancelled(wxCommandEvent& event);
    void OnStripSelection(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    ImageAdjuster fullAdjuster;
    ImageAdjuster previewAdjuster;
    int previewCache[6];
    ZKCropControl cropControl;
    ZKListEffects effects;
    PhotoMetadata* metadata;
    ZKApplyDlg* applyDialog;
    bool redEyeMode;
    float zoom;
    int currentIndex;

    wxScrolledBitmap* view;
    XMLBitmapButton* adjustTab;
    XMLBitmapButton* exifTab;
    wxSizer* adjustPanel;
    wxSizer* exifPanel;
    wxSizer* column;
    std::vector<ZKSlider*> sliders;
    ZKSlider* zoomSlider;
    wxChoice* effectChoice;
    wxTextCtrl* exifFields[kEditExifRows];
    std::vector<ZKBitmapButton*> toolButtons;
    bool exifShown;
    int previewBuilds;
    bool selectionTools;
};
