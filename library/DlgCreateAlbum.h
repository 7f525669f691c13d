// "Create New Album": asks for an album name and creates the album on a source; stays open
// until the source has accepted the name.
#pragma once

#include <cstdint>

#include <wx/dialog.h>

class VynNode;
class wxTextCtrl;

class DlgCreateAlbum : public wxDialog
{
public:
    static constexpr int kLabelId = 5105;
    static constexpr int kOkId = 5100;
    static constexpr int kCancelId = 5101;

    explicit DlgCreateAlbum(wxWindow* parent);

    // source is not owned; mediaType is 1 for a photo album, 2 for a video album.
    void SetTarget(VynNode* source, uint32_t mediaType)
    {
        target = source;
        albumType = mediaType;
    }
    wxString GetAlbumName() const;
    wxTextCtrl* GetNameField() const { return nameField; }

private:
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void Finish(int code);

    wxTextCtrl* nameField = nullptr;
    VynNode* target = nullptr;
    uint32_t albumType = 1;

    wxDECLARE_EVENT_TABLE();
};
