// The makers' select-and-crop window: the user picks one photo of a list, prepares it (crop, rotate, flip,
// zoom) or fits it under a crop shape, and the result is written as a new file into the maker's image
// folder. The parent receives EVT_CROP_DONE with the file's full path, or an empty path when nothing was
// saved; it acts on the first answer and deletes the window.
#pragma once

#include <wx/image.h>

#include "ui/ZKCropControl.h"
#include "views/PhotoWizardBase.h"

class ContentItemList;
class ScrapBookCropView;
class XMLBitmapButton;
class ZKApplyDlg;
class ZKImgTable;
class ZKSlider;
class wxBoxSizer;

class ZKOpenCropDlg : public PhotoWizardBase
{
public:
    enum
    {
        kWindowId = 10000,
        kViewId = 10005,
        kCropId = 10014,
        kZoomId = 10020,
        kRotateLeftId = 10036,
        kRotateRightId = 10037,
        kFlipVerticalId = 10038,
        kFlipHorizontalId = 10039,
        kShapesId = 10052,
        kApplyId = 10055,
        kOkId = 5100,
        kCancelId = 5101
    };
    // The highest number an output name takes ("SBImage0" to "SBImage32767"): the search for a free name
    // ends after this many tries.
    static constexpr int kNameRange = 32768;

    // shaped: the scrapbook's mode (a PNG under a crop shape); otherwise a plain JPEG.
    ZKOpenCropDlg(wxWindow* parent, const wxString& imagesFolder, bool shaped, ContentItemList* list,
                  const wxString& name);
    ~ZKOpenCropDlg() override;

    // Opens the window in place of a maker's window: made on first use (kept in `open` until the maker
    // deletes it on its answer) and shown, the maker hidden and its parent shown. False, with `open`
    // null, when the window could not be made.
    static bool OpenInPlaceOf(wxWindow* maker, ZKOpenCropDlg*& open, const wxString& imagesFolder, bool shaped,
                              ContentItemList* list, const wxString& name);

    void UpdateTitle() override;

    // The next free output path in the images folder, claimed by creating the file (empty when every name
    // is taken or the folder cannot be written).
    static wxString ClaimOutputPath(const wxString& folder, const wxString& extension);

    // Handlers, public so that tests drive them as the controls do.
    void LoadSelectedPhoto();
    void Save();
    void StartCrop();
    void FinishCrop();
    void AbandonCrop();
    void Rotate(bool clockwise);
    void Flip(bool vertically);
    void SetZoomValue(int sliderValue);
    void ChooseShape(const wxString& path);

    bool IsShaped() const { return shaped; }
    bool IsCropping() const { return applyDialog != nullptr; }
    const wxImage& GetWorkingImage() const { return workingImage; }
    float GetZoom() const { return zoom; }
    const wxString& GetOutputPath() const { return outputPath; }
    const wxString& GetShapeFolder() const { return shapeFolder; }
    ScrapBookCropView* GetView() const { return view; }
    ZKCropControl& GetCropControl() { return cropControl; }
    ZKSlider* GetZoomSlider() const { return zoomSlider; }
    XMLBitmapButton* GetOkButton() const { return okButton; }

private:
    void BuildLayout();
    wxSizer* BuildShapePanel();
    wxSizer* BuildPreparePanel();
    wxSizer* BuildBottomPanel();
    void Redraw();
    void EnableTools(bool enable);
    void Answer(const wxString& path);

    void OnButton(wxCommandEvent& event);
    void OnZoom(wxScrollEvent& event);
    void OnStripChoice(wxCommandEvent& event);
    void OnShapeChosen(wxCommandEvent& event);
    void OnApplyAccepted(wxCommandEvent& event);
    void OnApplyCancelled(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnViewSize(wxSizeEvent& event);

    wxString imagesFolder;
    wxString outputPath;
    long currentIndex = -1;
    wxString shapeFolder;
    bool shaped;
    wxImage workingImage;
    float zoom = 1.0f;

    wxBoxSizer* viewContainer = nullptr;
    ScrapBookCropView* view = nullptr;
    ZKImgTable* shapeTable = nullptr;
    ZKSlider* zoomSlider = nullptr;
    XMLBitmapButton* okButton = nullptr;
    XMLBitmapButton* cancelButton = nullptr;
    XMLBitmapButton* cropButton = nullptr;
    ZKCropControl cropControl;
    ZKApplyDlg* applyDialog = nullptr;
};
