// The frame maker: one of the chosen photos under a decorative frame, scaled, turned and mirrored, with lines of
// text, saved as a new JPEG into "FrameMaker Images" of the pictures folder and its album, then printed, e-mailed
// or uploaded. The strip along the top shows the chosen photos. One window of its name at a time.
#pragma once

#include <functional>

#include <wx/colourdata.h>
#include <wx/listctrl.h>

#include "library/ContentItemList.h"
#include "library/ItemRef.h"
#include "views/PhotoWizardBase.h"

class ContentItem;
class XMLBitmapButton;
class ZKFrameView;
class ZKSlider;
class wxChoice;
class wxComboBox;
class wxImgListCtrl;
class wxTextCtrl;
class wxTrnspStaticText;

class ZKFrameMaker : public PhotoWizardBase {
public:
    enum {
        kWindowId = 10008,
        kViewId = 5105,
        kFrameTabId = 10014,
        kDesignTabId = 10025,
        kShareTabId = 10040,
        kFolderChoiceId = 10016,
        kFramesListId = 10017,
        kFrameLeftId = 10035,
        kFrameRightId = 10036,
        kZoomId = 10009,
        kPhotoLeftId = 10015,
        kPhotoRightId = 10018,
        kFlipVerticalId = 10028,
        kFlipHorizontalId = 10029,
        kTextId = 10020,
        kFaceId = 10019,
        kSizeId = 10031,
        kBoldId = 10030,
        kItalicId = 10032,
        kUnderlineId = 10033,
        kColourId = 10024,
        kAlignLeftId = 10023,
        kAlignCentreId = 10021,
        kAlignRightId = 10022,
        kPrintId = 10037,
        kEmailId = 10011,
        kFacebookId = 10042,
        kFlickrId = 10043,
        kPicasaId = 10044,
        kPhotobucketId = 10045,
        kMySpaceId = 10046,
        kSaveId = 10013,
        kCloseId = 5001
    };

    // The translated title and the window name are not used: the title is translated here and the window is
    // always named "Frame Maker".
    ZKFrameMaker(wxWindow* parent, ContentItemList* list, wxWindowID id, const wxString& title,
                 const wxString& translatedTitle, const wxPoint& position, const wxSize& size, long style,
                 const wxString& name);
    ~ZKFrameMaker() override;

    // The window over the list's selected photos, handed to DisposeWizardFrame; null when one is open already
    // (that one comes to the front).
    static ZKFrameMaker* Open(wxWindow* parent, ContentItemList* list);

    void OnLanguageChanged() override;
    void UpdateTitle() override;

    // The colour chooser: false when cancelled. Tests put their own answer here.
    std::function<bool(wxWindow* parent, wxColourData& data)> chooseColour;

    // What the controls do, public so that tests drive the window as a user would.
    void ShowTab(int tabId);
    void FillFrameFolders();
    void FillFrameList();
    void LoadFrame(long index);
    void LoadCurrentPhoto();
    bool AskSaveChanges();
    void UpdateTextLines();
    void ApplyTextFormat();
    void SaveFramedImage();
    void PrintImage();
    void EmailImage();
    void UploadImage(unsigned typeFlag, const wxString& logo, const wxString& serviceName);
    bool HasUploadSources() const;

    ZKFrameView* GetView() const { return view; }
    wxChoice* GetFolderChoice() const { return folderChoice; }
    wxImgListCtrl* GetFramesList() const { return framesList; }
    wxTextCtrl* GetTextBox() const { return textBox; }
    wxChoice* GetFaceChoice() const { return faceChoice; }
    wxComboBox* GetSizeBox() const { return sizeBox; }
    ZKSlider* GetZoomSlider() const { return zoomSlider; }
    wxTrnspStaticText* GetSavedLabel() const { return savedLabel; }
    XMLBitmapButton* GetButton(int id) const;
    int GetShownTab() const { return shownTab; }
    int GetShownIndex() const { return shownIndex; }
    const wxString& GetFramesRoot() const { return framesRoot; }
    ContentItem* GetSavedItem() const { return savedItem.get(); }
    wxWindow* GetLastShareWindow() const { return lastShareWindow; }
    wxWindow* GetUploadDialog() const { return uploadDialog; }
    const wxColourData& GetTextColour() const { return textColour; }
    // The folder the framed images are saved into (empty when the pictures folder is unknown).
    static wxString SavedImagesFolder();

private:
    void CreateControls();
    wxSizer* BuildFramePanel();
    wxSizer* BuildDesignPanel();
    wxSizer* BuildSharePanel();
    wxSizer* BuildBottomBar();
    XMLBitmapButton* AddIcon(wxSizer* row, int id, const wxChar* graphic, const char* tooltip);
    XMLBitmapButton* AddCaptionButton(wxSizer* row, int id, const wxChar* graphic, const char* caption,
                                      const char* tooltip, int flags);
    wxWindow* AddLabel(wxSizer* panel, const char* text, const wxString& section = wxString());
    wxString CategoryFolder() const;
    bool HasSavedItemToShare();
    bool PrepareShareList();
    void ShowSaveFirstMessage();
    void SelectAlignment(int id);

    void OnButton(wxCommandEvent& event);
    void OnFolderChoice(wxCommandEvent& event);
    void OnFrameSelected(wxListEvent& event);
    void OnZoom(wxScrollEvent& event);
    void OnText(wxCommandEvent& event);
    void OnFormat(wxCommandEvent& event);
    void OnStripSelection(wxCommandEvent& event);
    void OnUploadDialogClosed(wxCommandEvent& event);
    void OnViewModified(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    wxTrnspStaticText* savedLabel = nullptr;
    ZKSlider* zoomSlider = nullptr;
    wxTextCtrl* textBox = nullptr;
    wxChoice* faceChoice = nullptr;
    XMLBitmapButton* boldButton = nullptr;
    XMLBitmapButton* italicButton = nullptr;
    XMLBitmapButton* underlineButton = nullptr;
    wxComboBox* sizeBox = nullptr;
    XMLBitmapButton* alignButtons[3] = {};  // left, centre, right
    wxSizer* panels[3] = {};                // Frame, Design, Share
    wxSizer* column = nullptr;
    XMLBitmapButton* tabs[3] = {};
    ZKFrameView* view = nullptr;
    wxChoice* folderChoice = nullptr;
    wxImgListCtrl* framesList = nullptr;
    wxColourData textColour;
    int shownIndex = -1;
    int shownTab = kFrameTabId;
    wxWindow* uploadDialog = nullptr;
    wxString framesRoot;
    ContentItemList shareList;
    // Held: the library may drop its entry (the photo deleted on the photo page) while this window is open.
    ItemRef savedItem;
    wxWindow* lastShareWindow = nullptr;
};
