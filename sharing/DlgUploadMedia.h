// The upload window of a web-service source: a strip of the chosen photos or videos, the service's
// banner and terms, the target album (none, an existing one, or a new one), and Upload, which queues
// copies of the items on the source, starts its transfer and opens its status window.
#pragma once
#include "views/PhotoWizardBase.h"

class ContentItemList;
class VynNode;
class XMLBitmapButton;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;

class DlgUploadMedia : public PhotoWizardBase {
public:
    enum { kNoAlbumId = 6170, kExistingAlbumId, kNewAlbumId, kUploadId, kCancelId };

    DlgUploadMedia();
    // Signs the source in first; when that fails, or such a window is open already, the window is not
    // created and IsReady answers false (the opener destroys the object).
    DlgUploadMedia(wxWindow* parent, ContentItemList* items, VynNode* target, const wxString& bannerFile,
        const wxString& caption, const wxString& subtitle, const wxString& bodyText);

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxString& subtitle,
        const wxPoint& position, const wxSize& size, long style, const wxString& name);
    bool IsReady() const { return ready; }
    void UpdateTitle() override;
    void UpdateAlbumChoiceLabels();

    wxChoice* GetAlbumChoice() const { return albumChoice; }
    wxTextCtrl* GetNewAlbumField() const { return newAlbumField; }

protected:
    wxSize DoGetBestSize() const override { return wxSize(640, 505); }
    virtual void CreateContent();
    // The order-prints wizard arms its order first.
    virtual void OnUpload(wxCommandEvent& event);

    void Init();
    // The wizard's sign-in to its service; false: the window is never made.
    bool SignIn();
    // The window itself, named "Upload Media" (refused while one is open), with the banner of the
    // graphics folder.
    void MakeWindow(wxWindow* parent, const wxString& banner, const wxString& caption, const wxString& subtitle);

private:
    void CreateAlbumChoice(wxSizer* panel, const wxColour& background);
    void OnRadio(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    wxRadioButton* noAlbumButton = nullptr;
    wxRadioButton* existingAlbumButton = nullptr;
    wxRadioButton* newAlbumButton = nullptr;
    wxChoice* albumChoice = nullptr;
    wxTextCtrl* newAlbumField = nullptr;
    XMLBitmapButton* uploadButton = nullptr;

protected:
    VynNode* target = nullptr;
    bool ready = false;
    bool wasLoggedIn = false;
    wxString bannerFile;
    wxString bodyText;
    wxString fixedTargetAlbum;
    wxString heading;
    wxString bodyFontSection;
    bool showAlbumChoice = true;
};
