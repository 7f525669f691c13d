// "Get Images from device": the user picks a drive or a camera model with an acquisition program, the
// kinds of media, the target folder, the album and whether the files leave the device. The window fills
// a DeviceImportJob and asks its owner (the main frame) to start the import with EVT_GET_MEDIA.
#pragma once

#include <cstdint>
#include <memory>
#include <wx/clntdata.h>
#include <wx/frame.h>
#include <wx/string.h>

#include "library/DeviceImportJob.h"

class VynNode;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxRadioButton;
class wxTextCtrl;
class wxWindowDisabler;
class XMLBitmapButton;

// The client object of one entry of the device list; the list owns it.
class DeviceItemData : public wxClientData
{
public:
    enum Kind : int32_t { KIND_DRIVE = 1, KIND_CAMERA = 2 };

    DeviceItemData(int32_t kind, const wxString& driverProgram, VynNode* sourceNode)
        : kind(kind), driverProgram(driverProgram), sourceNode(sourceNode)
    {
    }

    // The camera model's program; empty for drives.
    wxString GetDriverProgram() const { return kind == KIND_CAMERA ? driverProgram : wxString(); }

    int32_t kind;
    wxString driverProgram;
    VynNode* sourceNode;  // not owned; drives only
};

class DlgGetMediaFromDevice : public wxFrame
{
public:
    static constexpr int kWindowId = 10000;
    static constexpr int kDeviceListId = 10001;
    static constexpr int kStandardFolderId = 10002;
    static constexpr int kOtherFolderId = 10003;
    static constexpr int kDateFolderId = 10004;
    static constexpr int kOtherFolderFieldId = 10005;
    static constexpr int kBrowseId = 10006;
    static constexpr int kNewAlbumId = 10007;
    static constexpr int kNewAlbumNameId = 10008;
    static constexpr int kExistingAlbumId = 10009;
    static constexpr int kPhotoAlbumChoiceId = 10010;
    static constexpr int kNoAlbumId = 10011;
    static constexpr int kRemoveFromDeviceId = 10012;
    static constexpr int kVideoAlbumChoiceId = 10015;
    static constexpr int kGetPhotosId = 10016;
    static constexpr int kGetVideosId = 10017;
    static constexpr int kGetImagesId = wxID_OK;
    static constexpr int kCancelId = wxID_CANCEL;

    // source: the source of the current page's list, selected in the device list when it is a drive.
    DlgGetMediaFromDevice(wxWindow* parent, VynNode* source, wxWindowID id = kWindowId);
    ~DlgGetMediaFromDevice() override;

    // True once the device list got an entry; the window is shown only then.
    bool HasDevices() const { return hasDevices; }
    const DeviceImportJob& GetJob() const { return job; }

    // Disables every other top-level window, then shows this one. Closing ends that state.
    void ShowAsModal();
    void MakeModal(bool modal);
    bool IsMadeModal() const { return disabler != nullptr; }

    // Where EVT_GET_MEDIA goes; by default the parent, else the application's top window.
    void SetEventTarget(wxEvtHandler* target) { eventTarget = target; }

    // Re-reads the selected entry; shown devices that went away are reported here.
    void UpdateForDevice();

protected:
    wxSize DoGetBestSize() const override;

private:
    void CreateControls();
    void FillDeviceList(VynNode* source);
    void AppendCameraModels();
    void FillAlbumChoices();
    DeviceItemData* SelectedDevice() const;
    void EnableOtherFolder(bool enable);
    wxEvtHandler* EventTarget() const;
    void PostGetMedia(int value);

    void OnDeviceSelected(wxCommandEvent& event);
    void OnFolderRadio(wxCommandEvent& event);
    void OnAlbumRadio(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnGetImages(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    wxCheckBox* getPhotos = nullptr;
    wxCheckBox* getVideos = nullptr;
    wxListBox* deviceList = nullptr;
    wxRadioButton* standardFolder = nullptr;
    wxRadioButton* otherFolder = nullptr;
    wxTextCtrl* otherFolderField = nullptr;
    XMLBitmapButton* browseButton = nullptr;
    wxRadioButton* dateFolder = nullptr;
    wxRadioButton* newAlbum = nullptr;
    wxTextCtrl* newAlbumName = nullptr;
    wxRadioButton* existingAlbum = nullptr;
    wxChoice* photoAlbums = nullptr;
    wxChoice* videoAlbums = nullptr;
    wxRadioButton* noAlbum = nullptr;
    wxCheckBox* removeFromDevice = nullptr;

    bool hasDevices = false;
    // Set by the first close request; later presses and close requests do nothing.
    bool closing = false;
    DeviceImportJob job;
    std::unique_ptr<wxWindowDisabler> disabler;
    wxEvtHandler* eventTarget = nullptr;

    wxDECLARE_EVENT_TABLE();
};
