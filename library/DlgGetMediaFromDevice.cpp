/*
 * Lets the user pick a drive or a camera, a destination folder and an album, and gathers the
 * answers in a DeviceImportJob; the import itself does not run here. The result travels as an
 * EVT_GET_MEDIA event, 1 to start the import and 0 when the window closes, because ShowAsModal
 * returns at once and has no return value to give. Device nodes may vanish while the window is
 * open, so a node is looked up in the registry again before it is used. After closing, the window
 * stays alive until the receiver of the event destroys it.
 */
#include "library/DlgGetMediaFromDevice.h"

#include <vector>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/convauto.h>
#include <wx/dirdlg.h>
#include <wx/file.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/sstream.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/common/AppResources.h"
#include "app/common/CameraModels.h"
#include "app/common/ProgramEvents.h"
#include "app/common/SpecialFolders.h"
#include "library/NodeRegistry.h"
#include "library/VynNode.h"
#include "ui/DialogLayout.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/wxTrnspStaticText.h"

wxBEGIN_EVENT_TABLE(DlgGetMediaFromDevice, wxFrame)
    EVT_LISTBOX(DlgGetMediaFromDevice::kDeviceListId, DlgGetMediaFromDevice::OnDeviceSelected)
    EVT_RADIOBUTTON(DlgGetMediaFromDevice::kStandardFolderId, DlgGetMediaFromDevice::OnFolderRadio)
    EVT_RADIOBUTTON(DlgGetMediaFromDevice::kOtherFolderId, DlgGetMediaFromDevice::OnFolderRadio)
    EVT_RADIOBUTTON(DlgGetMediaFromDevice::kDateFolderId, DlgGetMediaFromDevice::OnFolderRadio)
    EVT_RADIOBUTTON(DlgGetMediaFromDevice::kNewAlbumId, DlgGetMediaFromDevice::OnAlbumRadio)
    EVT_RADIOBUTTON(DlgGetMediaFromDevice::kExistingAlbumId, DlgGetMediaFromDevice::OnAlbumRadio)
    EVT_RADIOBUTTON(DlgGetMediaFromDevice::kNoAlbumId, DlgGetMediaFromDevice::OnAlbumRadio)
    EVT_BUTTON(DlgGetMediaFromDevice::kBrowseId, DlgGetMediaFromDevice::OnBrowse)
    EVT_BUTTON(DlgGetMediaFromDevice::kGetImagesId, DlgGetMediaFromDevice::OnGetImages)
    EVT_BUTTON(DlgGetMediaFromDevice::kCancelId, DlgGetMediaFromDevice::OnCancel)
    EVT_CLOSE(DlgGetMediaFromDevice::OnClose)
wxEND_EVENT_TABLE()

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 570;

void ShowMessage(const wxString& text)
{
    wxMessageBox(text, _("Message"), wxOK | wxCENTRE, nullptr);
}

// Looked up on each call rather than kept, and null when there is no registry.
VynNode* DatabaseNode()
{
    NodeRegistry* registry = NodeRegistry::Current();
    return registry ? registry->FindDatabaseNode() : nullptr;
}

// Tells whether a remembered node still exists. The pointer is only handed to the registry, not
// followed here, so callers must ask this before they call anything on the node. A null node or a
// missing registry counts as gone.
bool IsRegistered(const VynNode* node)
{
    NodeRegistry* registry = NodeRegistry::Current();
    return node && registry && registry->Contains(node);
}

// Starts from the control's present font and colour, and leaves both as they are when the skin has
// nothing to apply. A template because it serves check boxes, radio buttons and labels alike.
template <typename Control>
void UseSkinFont(Control* control, const wxString& section)
{
    wxFont font = control->GetFont();
    wxColour colour = control->GetForegroundColour();
    if (ApplySkinTextFont(font, colour, section)) {
        control->SetFont(font);
        control->SetForegroundColour(colour);
    }
}

}  // namespace

// The order matters: FillDeviceList ends by adjusting the check boxes and radio buttons to the
// selected device, so CreateControls must have made them. The source is the node to preselect and
// may be null.
DlgGetMediaFromDevice::DlgGetMediaFromDevice(wxWindow* parent, VynNode* source, wxWindowID id)
    : wxFrame(parent, id, _("Get Images from device"), wxDefaultPosition, wxSize(kWidth, kHeight),
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER
                  | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT,
              wxT("DlgGetMediaFromDevice"))
{
    if (const AppResources* resources = GetAppResources(); resources && resources->GetIcon().IsOk())
        SetIcon(resources->GetIcon());
    CreateControls();
    SetMinSize(wxSize(kWidth, kHeight));
    SetSize(wxSize(kWidth, kHeight));
    Layout();
    Centre(wxBOTH);
    AttachBitmapSizers(this);
    FillDeviceList(source);
}

// Destroying the window also releases the disabler if it is still held, so the other windows come
// back even when OnClose never ran.
DlgGetMediaFromDevice::~DlgGetMediaFromDevice() = default;

// Fixed, so that sizing by best size gives the same result as the constructor instead of growing
// with long device or album names.
wxSize DlgGetMediaFromDevice::DoGetBestSize() const
{
    return wxSize(kWidth, kHeight);
}

// Controls are created in reading order because the Tab key follows the order of creation. Values
// set here send no events, so the enabled state that goes with each default choice is set by hand.
void DlgGetMediaFromDevice::CreateControls()
{
    const wxString dialogs = wxT("Dialogs");
    auto* windowSizer = new ZKBitmapSizer(wxVERTICAL, this, dialogs);

    auto* heading = new wxTrnspStaticText(
        this, wxID_STATIC, wxT("Please select a device from which to acquire photos and videos:"),
        _("Please select a device from which to acquire photos and videos:"), wxT("DialogsTitle"));
    windowSizer->Add(heading, 0, wxLEFT | wxRIGHT | wxTOP, 10);

    auto* kindsRow = new wxBoxSizer(wxHORIZONTAL);
    getPhotos = new wxCheckBox(this, kGetPhotosId, _("Get photos"));
    getVideos = new wxCheckBox(this, kGetVideosId, _("Get videos"));
    getPhotos->SetValue(true);
    getVideos->SetValue(true);
    UseSkinFont(getPhotos, dialogs);
    UseSkinFont(getVideos, dialogs);
    kindsRow->Add(getPhotos, 0, wxRIGHT, 20);
    kindsRow->Add(getVideos, 0);
    windowSizer->Add(kindsRow, 0, wxLEFT | wxRIGHT | wxTOP, 10);

    auto* deviceFrame = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));
    deviceList = new wxListBox(this, kDeviceListId, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
    deviceFrame->Add(deviceList, 1, wxEXPAND);
    // The only part with a stretch factor: extra height goes to the device list while the other
    // groups keep theirs.
    windowSizer->Add(deviceFrame, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    auto* folderFrame = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));
    folderFrame->Add(new wxTrnspStaticText(this, wxID_STATIC,
                                           wxT("Set location on My Computer for the new media files:"),
                                           _("Set location on My Computer for the new media files:"), dialogs),
                     0, wxBOTTOM, 5);
    // wxRB_GROUP starts a group that takes in the radio buttons created after it, up to the next
    // one with that style. The folder choice and the album choice further down therefore stay
    // independent.
    standardFolder = new wxRadioButton(this, kStandardFolderId, _("Standard media directory"),
                                       wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    otherFolder = new wxRadioButton(this, kOtherFolderId, _("Other directory:"));
    otherFolderField = new wxTextCtrl(this, kOtherFolderFieldId, wxEmptyString);
    browseButton = new XMLBitmapButton(this, kBrowseId, FindDialogGraphic(wxT("wiz_btn_body_half.png")),
                                       wxT("Browse"), _("Browse"), dialogs);
    dateFolder = new wxRadioButton(this, kDateFolderId, _("Directory for each date"));
    for (wxRadioButton* radio : {standardFolder, otherFolder, dateFolder})
        UseSkinFont(radio, dialogs);
    standardFolder->SetValue(true);
    folderFrame->Add(standardFolder, 0, wxBOTTOM, 3);
    auto* otherRow = new wxBoxSizer(wxHORIZONTAL);
    otherRow->Add(otherFolder, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    otherRow->Add(otherFolderField, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    // Kept only when its graphic loaded: a button without one has no window.
    if (browseButton->GetParent()) {
        otherRow->Add(browseButton, 0, wxALIGN_CENTER_VERTICAL);
    } else {
        delete browseButton;
        // EnableOtherFolder tests this pointer, so it has to be null once the button is deleted.
        browseButton = nullptr;
    }
    folderFrame->Add(otherRow, 0, wxEXPAND | wxBOTTOM, 3);
    folderFrame->Add(dateFolder, 0);
    windowSizer->Add(folderFrame, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    // Matches the standard folder ticked above; it must come after the browse button has been
    // either kept or dropped.
    EnableOtherFolder(false);

    auto* albumFrame = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));
    // The name comes in by substitution: catalogue texts are never used as formats. The text has no key,
    // or the control would show the translated key with its "%s" still in it.
    wxString arrange = _("Arrange new media files in %s:");
    arrange.Replace(wxT("%s"), GetApplicationName(), false);
    albumFrame->Add(new wxTrnspStaticText(this, wxID_STATIC, wxString(), arrange, dialogs),
                    0, wxBOTTOM, 5);
    newAlbum = new wxRadioButton(this, kNewAlbumId, _("Add to new album:"), wxDefaultPosition, wxDefaultSize,
                                 wxRB_GROUP);
    newAlbumName = new wxTextCtrl(this, kNewAlbumNameId, wxEmptyString);
    existingAlbum = new wxRadioButton(this, kExistingAlbumId, _("Add to existing album:"));
    auto* photosLabel = new wxStaticText(this, wxID_STATIC, _("photos"));
    photoAlbums = new wxChoice(this, kPhotoAlbumChoiceId);
    auto* videosLabel = new wxStaticText(this, wxID_STATIC, _("videos"));
    videoAlbums = new wxChoice(this, kVideoAlbumChoiceId);
    noAlbum = new wxRadioButton(this, kNoAlbumId, _("No album is specified"));
    for (wxRadioButton* radio : {newAlbum, existingAlbum, noAlbum})
        UseSkinFont(radio, dialogs);
    UseSkinFont(photosLabel, dialogs);
    UseSkinFont(videosLabel, dialogs);
    // The same state OnAlbumRadio would produce for this choice: the name field and both lists are
    // off.
    noAlbum->SetValue(true);
    newAlbumName->Disable();
    photoAlbums->Disable();
    videoAlbums->Disable();
    auto* newRow = new wxBoxSizer(wxHORIZONTAL);
    newRow->Add(newAlbum, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    newRow->Add(newAlbumName, 1, wxALIGN_CENTER_VERTICAL);
    albumFrame->Add(newRow, 0, wxEXPAND | wxBOTTOM, 3);
    auto* existingRow = new wxBoxSizer(wxHORIZONTAL);
    existingRow->Add(existingAlbum, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    existingRow->Add(photosLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    existingRow->Add(photoAlbums, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    existingRow->Add(videosLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    existingRow->Add(videoAlbums, 1, wxALIGN_CENTER_VERTICAL);
    albumFrame->Add(existingRow, 0, wxEXPAND | wxBOTTOM, 3);
    albumFrame->Add(noAlbum, 0);
    windowSizer->Add(albumFrame, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    removeFromDevice =
        new wxCheckBox(this, kRemoveFromDeviceId, _("Remove media files from the selected device after import"));
    UseSkinFont(removeFromDevice, dialogs);
    windowSizer->Add(removeFromDevice, 0, wxLEFT | wxRIGHT | wxTOP, 10);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    const wxString bottom = FindDialogGraphic(wxT("dlg_btn_bottom.png"));
    AddDialogButton(buttonRow,
                    new XMLBitmapButton(this, kGetImagesId, bottom, wxT("Get Images"), _("Get Images"), dialogs),
                    wxRIGHT, 5);
    AddDialogButton(buttonRow, new XMLBitmapButton(this, kCancelId, bottom, wxT("Cancel"), _("Cancel"), dialogs),
                    wxRIGHT, 5);
    windowSizer->Add(buttonRow, 0, wxALIGN_RIGHT | wxALL, 10);

    SetSizer(windowSizer);
    // Comes last because it appends to both album lists, which must exist by then.
    FillAlbumChoices();
}

// Each load call starts a listing, and the name call then yields one album at a time until it
// returns false. The photo names are read to the end before the video albums are loaded. Without a
// database node both lists stay empty, and so do the names a job takes from them.
void DlgGetMediaFromDevice::FillAlbumChoices()
{
    VynNode* database = DatabaseNode();
    if (!database)
        return;
    wxString name;
    if (database->LoadPhotoAlbums()) {
        while (database->GetPhotoAlbumNames(name))
            photoAlbums->Append(name);
        if (photoAlbums->GetCount() > 0)
            photoAlbums->SetSelection(0);
    }
    if (database->LoadVideoAlbums()) {
        while (database->GetVideoAlbumNames(name))
            videoAlbums->Append(name);
        if (videoAlbums->GetCount() > 0)
            videoAlbums->SetSelection(0);
    }
}

// Lists the registered drives first and the camera models after them, then makes sure something is
// selected if the list has entries.
void DlgGetMediaFromDevice::FillDeviceList(VynNode* source)
{
    if (NodeRegistry* registry = NodeRegistry::Current()) {
        for (size_t i = 0; i < registry->GetCount(); ++i) {
            VynNode* node = registry->GetNode(i);
            const uint32_t flags = node->GetTypeFlags();
            // A node needs the disk flag and must lack the database flag: a node with both is
            // skipped, as is one with neither.
            if (!(flags & NODE_DISK) || (flags & NODE_DATABASE))
                continue;
            // The list box takes ownership of the item data and deletes it with its entry.
            const int index =
                deviceList->Append(node->GetName(), new DeviceItemData(DeviceItemData::KIND_DRIVE, wxString(), node));
            hasDevices = true;
            // A null source matches no node, which leaves the choice to the fallback below.
            if (node == source)
                deviceList->SetSelection(index);
        }
    }
    AppendCameraModels();
    // Used when the source is null or not among the listed drives. As drives are added first, a
    // camera is chosen here only when there are no drives.
    if (deviceList->GetCount() > 0 && deviceList->GetSelection() == wxNOT_FOUND)
        deviceList->SetSelection(0);
    // Selecting an entry from code sends no list box event, so the controls are adjusted directly.
    UpdateForDevice();
}

// Reads the groups Model1, Model2 and so on until one has no display name, so the numbering must
// have no gaps: with Model1, Model2 and Model4 present, Model4 is never reached. A model with a
// name but no driver is only skipped, and the ones after it are still read.
void DlgGetMediaFromDevice::AppendCameraModels()
{
    // Without a table the list simply holds drives only.
    std::unique_ptr<wxFileConfig> table = OpenCameraModelTable(GetCameraModelTablePath());
    if (!table)
        return;
    for (int n = 1;; ++n) {
        const wxString name = table->Read(wxString::Format(wxT("/Model%d/CameraDisplayName"), n), wxString());
        if (name.empty())
            break;
        // The program text goes on unchanged; the import decides whether it may run it.
        const wxString driver = table->Read(wxString::Format(wxT("/Model%d/CameraDriver"), n), wxString());
        if (driver.empty())
            continue;
        deviceList->Append(name, new DeviceItemData(DeviceItemData::KIND_CAMERA, driver, nullptr));
        hasDevices = true;
    }
}

// Null when nothing is selected. The pointer belongs to the list box and lasts only as long as its
// entry. The cast holds because both places that append entries attach a DeviceItemData; a new
// kind of entry must do the same.
DeviceItemData* DlgGetMediaFromDevice::SelectedDevice() const
{
    const int selection = deviceList->GetSelection();
    if (selection == wxNOT_FOUND)
        return nullptr;
    return static_cast<DeviceItemData*>(deviceList->GetClientObject(static_cast<unsigned int>(selection)));
}

// Adapts the choices to the selected device. A drive allows picking kinds and a folder per date,
// while a camera pins these to fixed values. Going back to a drive enables the controls again but
// does not restore the earlier ticks or folder choice.
void DlgGetMediaFromDevice::UpdateForDevice()
{
    DeviceItemData* device = SelectedDevice();
    if (!device)
        return;
    const bool isDrive = device->kind == DeviceItemData::KIND_DRIVE;
    if (isDrive) {
        // Must come before IsReadOnly, which would otherwise be called on a node that may be gone.
        // The early return leaves the controls as the previous device set them.
        if (!IsRegistered(device->sourceNode)) {
            ShowMessage(_("Device has been removed"));
            return;
        }
        // CDs and DVDs keep their files.
        removeFromDevice->Show(!device->sourceNode->IsReadOnly());
    }
    getPhotos->Enable(isDrive);
    getVideos->Enable(isDrive);
    dateFolder->Enable(isDrive);
    if (!isDrive) {
        // The acquisition program saves into one folder and takes everything the camera holds.
        standardFolder->SetValue(true);
        // Setting the radio button from code does not run OnFolderRadio, so the folder field is
        // switched off here.
        EnableOtherFolder(false);
        getPhotos->SetValue(true);
        getVideos->SetValue(true);
        removeFromDevice->Show(true);
    }
    // Showing or hiding the removal box changes the space it needs, so the window is laid out
    // again.
    Layout();
}

void DlgGetMediaFromDevice::EnableOtherFolder(bool enable)
{
    otherFolderField->Enable(enable);
    if (browseButton)
        browseButton->Enable(enable);
}

void DlgGetMediaFromDevice::OnDeviceSelected(wxCommandEvent&)
{
    UpdateForDevice();
}

// The event comes from the button just chosen, so its id alone decides whether the folder field is
// usable.
void DlgGetMediaFromDevice::OnFolderRadio(wxCommandEvent& event)
{
    EnableOtherFolder(event.GetId() == kOtherFolderId);
    event.Skip();
}

// Only the inputs of the chosen option are enabled. Text and selections in the others are kept,
// and OnGetImages ignores them because it reads the radio buttons first.
void DlgGetMediaFromDevice::OnAlbumRadio(wxCommandEvent& event)
{
    const int id = event.GetId();
    newAlbumName->Enable(id == kNewAlbumId);
    photoAlbums->Enable(id == kExistingAlbumId);
    videoAlbums->Enable(id == kExistingAlbumId);
    event.Skip();
}

void DlgGetMediaFromDevice::OnBrowse(wxCommandEvent&)
{
    wxDirDialog chooser(this, _("Choose Folder"), wxEmptyString, wxDD_DEFAULT_STYLE, wxDefaultPosition,
                        wxDefaultSize, wxT("wxDirCtrl"));
    // Cancelling the chooser leaves a folder typed earlier untouched.
    if (chooser.ShowModal() == wxID_OK)
        otherFolderField->SetValue(chooser.GetPath());
}

// Fills the job step by step and returns at the first problem, leaving the window open to be
// corrected. The job is therefore complete only once the event with 1 has been posted.
void DlgGetMediaFromDevice::OnGetImages(wxCommandEvent&)
{
    if (closing || deviceList->GetCount() == 0)
        return;
    // Every press starts from an empty job, so nothing of an earlier refused press or of another
    // device (a drive's source, a camera's program) stays in it.
    job = DeviceImportJob();
    // The kinds add up as bits: photos 1, videos 2, both 3, none 0.
    job.mediaKinds = (getPhotos->GetValue() ? DeviceImportJob::KIND_PHOTOS : 0)
                     + (getVideos->GetValue() ? DeviceImportJob::KIND_VIDEOS : 0);

    if (otherFolder->GetValue()) {
        const wxString folder = otherFolderField->GetValue();
        if (folder.empty()) {
            ShowMessage(_("Missing folder name"));
            return;
        }
        // A typed folder has to exist already; it is not created here, unlike the folders per
        // date, which GetTargetFolder makes when needed.
        if (!wxFileName::DirExists(folder)) {
            ShowMessage(_("Folder does not exist"));
            return;
        }
        job.folderMode = DeviceImportJob::FOLDER_OTHER;
        job.otherFolder = folder;
    } else {
        job.folderMode = dateFolder->GetValue() ? DeviceImportJob::FOLDER_PER_DATE : DeviceImportJob::FOLDER_STANDARD;
        job.otherFolder.clear();
    }

    if (existingAlbum->GetValue()) {
        // A list with nothing selected gives an empty name.
        job.SetAlbum(DeviceImportJob::ALBUM_EXISTING, photoAlbums->GetStringSelection(), videoAlbums->GetStringSelection());
    } else if (newAlbum->GetValue()) {
        const wxString name = newAlbumName->GetValue();
        if (name.empty()) {
            ShowMessage(_("Missing album name"));
            return;
        }
        // One name serves both kinds, for a photo album and a video album.
        job.SetAlbum(DeviceImportJob::ALBUM_NEW, name, name);
    } else {
        job.SetAlbum(DeviceImportJob::ALBUM_NONE, wxString(), wxString());
    }

    DeviceItemData* device = SelectedDevice();
    if (!device)
        return;
    if (device->kind == DeviceItemData::KIND_CAMERA) {
        // The job is told apart by what is set: a camera leaves the source node null, a drive
        // leaves the program empty.
        job.SetDriverProgram(device->GetDriverProgram());
    } else {
        // Checked again because the drive may have gone since it was selected.
        if (!IsRegistered(device->sourceNode)) {
            ShowMessage(_("Device has been removed"));
            return;
        }
        job.sourceNode = device->sourceNode;
    }
    // A tick left over from another device does not count while the box is hidden (CDs and DVDs).
    job.removeFromDevice = removeFromDevice->IsShown() && removeFromDevice->GetValue();

    // Posted before Close, whose handler posts 0, so the receiver gets 1 first and then 0. Both
    // are queued and handled after this method returns; swapping the two calls would announce the
    // closing before the import.
    PostGetMedia(1);
    Close();
}

void DlgGetMediaFromDevice::OnCancel(wxCommandEvent&)
{
    Close();
}

// The event is not skipped, so the frame is not destroyed by default and its job can still be read
// while the posted events wait. The closing mark makes a second close request do nothing, so 0 is
// posted only once.
void DlgGetMediaFromDevice::OnClose(wxCloseEvent&)
{
    if (closing)
        return;
    closing = true;
    // The other windows are enabled before this one goes; otherwise the system could find none of
    // them able to take the focus and activate another program.
    MakeModal(false);
    if (!EventTarget()) {
        // Nobody would destroy the window in answer.
        Destroy();
        return;
    }
    PostGetMedia(0);
}

// Tries the handler that was set, then the parent, then the application's top window. This frame
// may itself be the top window, and posting to itself would reach no one who destroys it, so that
// case counts as no target.
wxEvtHandler* DlgGetMediaFromDevice::EventTarget() const
{
    wxEvtHandler* target = eventTarget ? eventTarget : GetParent();
    if (!target && wxTheApp)
        target = wxTheApp->GetTopWindow();
    return target == this ? nullptr : target;
}

void DlgGetMediaFromDevice::PostGetMedia(int value)
{
    wxEvtHandler* target = EventTarget();
    if (!target)
        return;
    wxCommandEvent event(EVT_GET_MEDIA, 0);
    event.SetInt(value);
    // Lets the receiver find the window, and through it the job, from the event.
    event.SetEventObject(this);
    wxPostEvent(target, event);
}

// Blocks input to the other windows but not the caller: it returns as soon as the window is shown.
void DlgGetMediaFromDevice::ShowAsModal()
{
    MakeModal(true);
    Show();
    Raise();
}

// Other top-level windows stay disabled as long as the disabler exists. Asking for modal twice
// keeps the first one, and releasing without one does nothing, so calls need not be paired.
void DlgGetMediaFromDevice::MakeModal(bool modal)
{
    if (modal && !disabler)
        disabler = std::make_unique<wxWindowDisabler>(this);
    else if (!modal)
        disabler.reset();
}
