// "Scan Computer": chooses the media kinds and the place of a folder import and whether each folder
// becomes an album. Ends with the OK id when "Start Search" is accepted; the caller then copies the job.
#pragma once
#include <wx/dialog.h>

#include "library/MediaImportJob.h"

class XMLBitmapButton;
class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

class DlgImportMedia : public wxDialog {
public:
    static constexpr int kTextId = 5105;
    static constexpr int kPhotosId = 1000;
    // The album check box shares this id: both are always read through their pointers.
    static constexpr int kVideosId = 1001;
    static constexpr int kAlbumPerFolderId = 1001;
    static constexpr int kQuickSearchId = 1002;
    static constexpr int kCustomSearchId = 1004;
    static constexpr int kFolderFieldId = 1005;
    static constexpr int kBrowseId = 1006;
    static constexpr int kStartSearchId = wxID_OK;
    static constexpr int kCancelId = wxID_CANCEL;

    DlgImportMedia();

    const MediaImportJob& GetJob() const { return job; }

    wxCheckBox* GetPhotosBox() const { return photosBox; }
    wxCheckBox* GetVideosBox() const { return videosBox; }
    wxCheckBox* GetAlbumPerFolderBox() const { return albumBox; }
    wxRadioButton* GetQuickSearchButton() const { return quickSearch; }
    wxRadioButton* GetCustomSearchButton() const { return customSearch; }
    wxTextCtrl* GetFolderField() const { return folderField; }
    XMLBitmapButton* GetBrowseButton() const { return browseButton; }

private:
    void OnQuickSearch(wxCommandEvent& event);
    void OnCustomSearch(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnStartSearch(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void Finish(int code);

    MediaImportJob job;
    wxCheckBox* photosBox = nullptr;
    wxCheckBox* videosBox = nullptr;
    wxCheckBox* albumBox = nullptr;
    wxRadioButton* quickSearch = nullptr;
    wxRadioButton* customSearch = nullptr;
    wxTextCtrl* folderField = nullptr;
    XMLBitmapButton* browseButton = nullptr;

    wxDECLARE_EVENT_TABLE();
};
