// The main frame's command words and menu commands, and the feature windows they open.
#include "app/VynFrame.h"

#include <wx/choicdlg.h>
#include <wx/config.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/tokenzr.h>
#include <wx/uri.h>
#include <wx/utils.h>

#include "app/AboutDialog.h"
#include "app/AppController.h"
#include "app/common/AppResources.h"
#include "app/common/CameraModels.h"
#include "app/DlgUpdates.h"
#include "app/HomePage.h"
#include "app/common/LanguageChoice.h"
#include "app/common/NetworkUtils.h"
#include "app/UpdaterLaunch.h"
#include "app/VynApp.h"
#include "app/WebTest.h"
#include "library/ContentItemList.h"
#include "library/DlgGetMediaFromDevice.h"
#include "library/DlgImportMedia.h"
#include "library/MediaImportJob.h"
#include "library/VynNode.h"
#include "photo/PrintPhotos.h"
#include "sharing/DlgUploadMedia.h"
#include "sharing/NodeInternet.h"
#include "sharing/email/EmailPhotoWizard.h"
#include "sharing/shutterfly/DlgOrderPrints.h"
#include "sharing/shutterfly/NodeShutterFly.h"
#include "ui/content/EnvelopeBase.h"
#include "movie/MovieMaker.h"
#include "projects/ProjectMakers.h"
#include "ui/NotAvailable.h"
#include "ui/WebBrowserFrame.h"
#include "ui/WindowInFront.h"
#include "views/SlideShow.h"

namespace {

// What a command word sets off. Several words share Upload and Maker, and the other fields of
// their table row tell them apart. The switch in OnCommand has no default, so a new value does
// nothing until it gets a case there.
enum class Action {
    PhotoLibrary,
    VideoLibrary,
    SiteBrowser,
    Email,
    Print,
    GetPhotos,
    GiftGenerator,
    Nothing,
    CameraManuals,
    FrameMaker,
    SlideShow,
    Upload,
    OrderPrints,
    Tour,
    Html,
    CheckUpdate,
    Maker,
    MovieMaker,
};

// One row of the command table. Fields that an action does not use are 0 or null, so only code for
// an Upload or Maker row may read the logo, and only code for an Upload row the service.
struct CommandWord {
    const char* word;
    Action action;
    // True lets the text go on after the word, which is how arguments are passed; false demands
    // that the whole text is the word.
    bool prefix;
    unsigned flags;        // upload: the source type the service has
    const char* logo;      // upload: the service's logo; maker: its window name and title
    const char* service;   // upload: the service's name
};

// FindCommandWord compares these with upper-cased text, so a word written here with a small letter
// could never match. The first matching row wins, and its index is what OnCommand uses to get back
// to the row.
const CommandWord kCommandWords[] = {
    {"ZKGO:MANAGEPHOTOS", Action::PhotoLibrary, false, 0, nullptr, nullptr},
    {"ZKGO:MANAGEVIDEOS", Action::VideoLibrary, false, 0, nullptr, nullptr},
    {"ZKGO:SITEBROWSER", Action::SiteBrowser, false, 0, nullptr, nullptr},
    {"ZKGO:EMAIL", Action::Email, false, 0, nullptr, nullptr},
    {"ZKGO:PRINT", Action::Print, false, 0, nullptr, nullptr},
    {"ZKGO:GETPHOTOS", Action::GetPhotos, false, 0, nullptr, nullptr},
    {"ZKGO:GIFTGENERATOR", Action::GiftGenerator, false, 0, nullptr, nullptr},
    {"ZKGO:MOVIEMAKER", Action::MovieMaker, false, 0, nullptr, nullptr},
    {"ZKGO:CAMERAMANUALS", Action::CameraManuals, false, 0, nullptr, nullptr},
    {"ZKGO:FRAMEMAKER", Action::FrameMaker, false, 0, nullptr, nullptr},
    {"ZKGO:SLIDESHOW", Action::SlideShow, false, 0, nullptr, nullptr},
    {"ZKGO:WIZFACEBOOK", Action::Upload, false, 0x20, "wiz_logo_facebook.png", "Facebook"},
    {"ZKGO:WIZFLIKR", Action::Upload, false, 0x80, "wiz_logo_flickr.png", "Flickr"},
    {"ZKGO:WIZMYSPACE", Action::Upload, false, 0x4000, "wiz_logo_myspace.png", "MySpace"},
    {"ZKGO:WIZPICASA", Action::Upload, false, 0x200, "wiz_logo_picasa.png", "Picasa"},
    {"ZKGO:WIZPHOTOBUCKET", Action::Upload, false, 0x40, "wiz_logo_photobucket.png", "Photobucket"},
    {"ZKGO:WIZKODAK", Action::Upload, false, 0x1000, "wiz_logo_kodakgallery.png", "Kodak Gallery"},
    {"ZKGO:WIZYOUTUBE", Action::Upload, false, 0x400, "wiz_logo_youtube.png", "YouTube"},
    {"ZKGO:WIZSHUTTERFLY", Action::Upload, false, 0x800, "wiz_logo_shutterfly.png", "Shutterfly"},
    {"ZKGO:WIZORDERPRINTS", Action::OrderPrints, false, 0, nullptr, nullptr},
    {"ZKGO:MYSITES", Action::Nothing, false, 0, nullptr, nullptr},
    {"ZKGO:TOUR", Action::Tour, false, 0, nullptr, nullptr},
    {"ZKGO:HTML", Action::Html, true, 0, nullptr, nullptr},
    {"ZKGO:CHECKUPDATE", Action::CheckUpdate, true, 0, nullptr, nullptr},
    {"ZKGO:SCRAPBOOK", Action::Maker, false, 0, "Scrapbook", nullptr},
    {"ZKGO:MYDIARY", Action::Maker, false, 0, "StoryMaker", nullptr},
    {"ZKGO:STICKERS", Action::Maker, false, 0, "Stickers", nullptr},
};

// The address builders join "html" straight onto this value, so it has to end with a separator.
// Without resources it is empty.
wxString GraphicsFolder()
{
    const AppResources* resources = GetAppResources();
    return resources ? resources->GetGraphicsFolder() : wxString();
}

// Empty is a valid answer: the address builders then take the page from the html folder itself
// instead of a language's subfolder.
wxString LanguageFolder()
{
    const AppResources* resources = GetAppResources();
    return resources ? resources->GetLanguageFolder() : wxString();
}

wxString LocaleName()
{
    return VynApp::Get() ? VynApp::Get()->GetCanonicalLocaleName() : wxString(wxT("en_US"));
}

// The colon-separated field of a command text, or empty.
wxString Field(const wxString& text, size_t index)
{
    // Empty fields are kept so that positions stay fixed: in "ZKGO:HTML:A.HTML::300" field 3 is
    // empty and field 4 is still "300". Skipping empty ones would move the height into the width's
    // place.
    wxStringTokenizer fields(text, wxT(":"), wxTOKEN_RET_EMPTY_ALL);
    for (size_t i = 0; fields.HasMoreTokens(); ++i) {
        const wxString field = fields.GetNextToken();
        if (i == index)
            return field;
    }
    return wxString();
}

// The whole text has to be a number: "400" gives 400, while "400px" and an empty field give 0.
long NumberOr0(const wxString& text)
{
    long value = 0;
    return text.ToLong(&value) ? value : 0;
}

}  // namespace

size_t VynFrame::GetCommandWordCount() { return sizeof(kCommandWords) / sizeof(kCommandWords[0]); }

wxString VynFrame::GetCommandWord(size_t index)
{
    return index < GetCommandWordCount() ? wxString(kCommandWords[index].word) : wxString();
}

int VynFrame::FindCommandWord(const wxString& text)
{
    const wxString upper = text.Upper();
    for (size_t i = 0; i < GetCommandWordCount(); ++i) {
        const wxString word(kCommandWords[i].word);
        // For example "zkgo:print" finds its row, "ZKGO:PRINT:2" finds none because that row wants
        // the whole text, and "ZKGO:HTML:CREDITS.HTML:400:300" is found by its beginning.
        if (kCommandWords[i].prefix ? upper.StartsWith(word) : upper == word)
            return static_cast<int>(i);
    }
    return -1;
}

// Mode 1 is photos and 2 is videos, as in the menu commands. The library tool is selected even
// when there is no controller to take the mode.
void VynFrame::OpenLibrary(int mode)
{
    SelectModeTool(ID_LIBRARY_TOOL);
    if (AppController* controller = AppController::Get())
        controller->SetMode(mode);
}

// An already open window that is only brought forward is recorded too, so lastOpened follows the
// latest command and not the latest creation.
void VynFrame::ShowWindowFor(wxWindow* window)
{
    lastOpened = window;
    ShowInFront(window);
}

// The photo wizards, makers and upload windows belong to subsystems that this build does not have yet:
// each says so plainly instead of doing nothing.
void VynFrame::OpenWizard(const wxString& feature) { ShowNotAvailable(this, feature); }

// Brings an open maker forward, or else opens a new one. The window is searched for by the
// translated name, while the branches below compare the untranslated name from the command table,
// so they work in any interface language.
void VynFrame::OpenMaker(const wxString& name)
{
    const wxString translated = wxGetTranslation(name);
    wxWindow* existing = wxWindow::FindWindowByName(translated);
    if (!existing)
        existing = wxWindow::FindWindowByLabel(translated);
    // The search covers all windows and could come up with the main frame; raising that would
    // leave the user without a maker.
    if (existing && existing != this) {
        ShowWindowFor(existing);
        return;
    }
    if (name == wxT("Scrapbook")) {
        // The list is fetched before OpenLibrary switches to photos, so the scrapbook gets the one
        // that was current when the command came in.
        lastOpened = OpenScrapbook(this, GetCurrentList());
        OpenLibrary(1);
        return;
    }
    if (name == wxT("Stickers")) {
        lastOpened = OpenStickerMaker(this, GetCurrentList());
        return;
    }
    if (name == wxT("StoryMaker")) {
        lastOpened = OpenStoryMaker(this, GetCurrentList(), 1);
        return;
    }
    ShowNotAvailable(this, translated);
}

void VynFrame::OpenMovieMaker()
{
    // The video page's own maker, as its tool opens it; one window at a time.
    OpenLibrary(2);
    wxWindow* existing = wxWindow::FindWindowByName(wxT("MovieMaker"));
    // The video page is the parent if there is one, otherwise the frame. The cast gives both
    // branches of the conditional the same pointer type.
    ShowWindowFor(existing ? existing : new MovieMaker(GetVideoPage() ? static_cast<wxWindow*>(GetVideoPage()) : this));
}

// Looks the text up in the command table and runs the row's action. Text that matches no row is
// dropped silently. Actions that work on library content call OpenLibrary first, so that the
// matching page is up before their window opens.
void VynFrame::OnCommand(wxCommandEvent& event)
{
    const wxString text = event.GetString();
    const int index = FindCommandWord(text);
    if (index < 0)
        return;
    const CommandWord& command = kCommandWords[index];
    // Html and CheckUpdate receive this form, so their arguments are in capitals as well;
    // HtmlPageAddress allows for that when it looks for the file.
    const wxString upper = text.Upper();
    switch (command.action) {
    case Action::PhotoLibrary:
        OpenLibrary(1);
        break;
    case Action::VideoLibrary:
        OpenLibrary(2);
        break;
    case Action::SiteBrowser:
        SelectModeTool(ID_SITES_TOOL);
        break;
    case Action::Email:
        OpenLibrary(1);
        lastOpened = EmailPhotoWizard::Open(this, nullptr);
        break;
    case Action::Print:
        OpenLibrary(1);
        lastOpened = PrintPhotos::Open(nullptr, this);
        break;
    case Action::GetPhotos:
        OpenDeviceImport();
        break;
    case Action::GiftGenerator: {
        // The items shown before the library comes up; the wizard belongs to the photo page.
        ContentItemList* list = GetCurrentList();
        OpenLibrary(1);
        wxWindow* page = GetPhotoPage();
        lastOpened = OpenGiftGenerator(page ? page : this, list);
        break;
    }
    // The word is known and deliberately has no effect, which keeps the switch complete.
    case Action::Nothing:
        break;
    case Action::CameraManuals:
        ChooseCameraManual();
        break;
    case Action::FrameMaker:
        OpenLibrary(1);
        // Here the list is fetched after the switch to photos, unlike the gift generator above,
        // which keeps the earlier one.
        lastOpened = OpenFrameMaker(GetPhotoPage() ? static_cast<wxWindow*>(GetPhotoPage()) : this, GetCurrentList());
        break;
    case Action::SlideShow: {
        OpenLibrary(1);
        lastOpened = SlideShow::Open(GetCurrentList(), this);
        break;
    }
    case Action::Upload:
        // The row supplies everything that differs between services: for "ZKGO:WIZFLIKR" the type
        // 0x80, the Flickr logo and the name "Flickr". The name is translated here because the
        // table holds plain literals.
        OpenUploadDialog(command.flags, wxString(command.logo), wxGetTranslation(wxString(command.service)));
        break;
    case Action::OrderPrints:
        OpenOrderPrints();
        break;
    case Action::Tour:
        OpenWebHelp(wxT("Tour"), _("Product Tour"));
        break;
    case Action::Html:
        OpenHtmlWindow(upper);
        break;
    case Action::CheckUpdate:
        CheckForUpdatesNow(upper);
        break;
    case Action::Maker:
        // For maker rows the logo field carries the maker's name, such as "StoryMaker" for
        // "ZKGO:MYDIARY".
        OpenMaker(wxString(command.logo));
        break;
    case Action::MovieMaker:
        OpenMovieMaker();
        break;
    }
}

// Each handled id returns from its case. Only ids that the switch does not know reach the camera
// manual range below, and what is outside that range is skipped so that wxWidgets goes on looking
// for a handler.
void VynFrame::OnMenuCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    AppController* controller = AppController::Get();
    switch (id) {
    case ID_PHOTOS_TOOL:
        if (controller)
            controller->SetMode(1);
        return;
    case ID_VIDEOS_TOOL:
        if (controller)
            controller->SetMode(2);
        return;
    case ID_DEVICE_IMPORT:
        OpenDeviceImport();
        return;
    case ID_EXIT:
        // With true, close handlers are told that they cannot veto, so the exit is not held up by
        // one of them.
        Close(true);
        return;
    case ID_ABOUT:
        ShowAbout();
        return;
    case ID_LANGUAGE: {
        VynApp* app = VynApp::Get();
        // An empty name means that no language was picked, and nothing changes. Otherwise
        // SetLanguage has to come before RefreshLanguage, because the frame takes its texts from
        // the language in force at that moment.
        const wxString name = ChooseLanguage(app ? app->GetCanonicalLocaleName() : wxString());
        if (name.empty())
            return;
        if (app)
            app->SetLanguage(name);
        RefreshLanguage();
        return;
    }
    case ID_PREFERENCES:
        wxMessageBox(wxT("Place holder function for the user's preferences property sheet"), wxT("Message"),
                     wxOK | wxCENTRE, this);
        return;
    case ID_CREATE_ALBUM:
        if (controller)
            controller->CreateAlbum();
        return;
    case ID_DELETE_ALBUM:
        if (controller)
            controller->DeleteAlbum();
        return;
    case ID_FOLDER_IMPORT:
        OpenFolderImport();
        return;
    case ID_WEB_TEST: {
        // Created with new and not deleted here: a wxFrame destroys itself when the user closes
        // it.
        auto* test = new WebTest(this);
        ShowWindowFor(test);
        return;
    }
    case ID_HOME_TOOL:
    case ID_LIBRARY_TOOL:
    case ID_SHARE_TOOL:
    case ID_WORKSHOP_TOOL:
    case ID_SITES_TOOL:
        SelectModeTool(id);
        return;
    case ID_HELP:
        OpenWebHelp(wxT("Help"), _("Help"));
        return;
    case ID_UPDATES: {
        DlgUpdates dialog(nullptr);
        dialog.ShowModal();
        return;
    }
    case ID_LICENSE:
        OpenWebHelp(wxT("License"), _("License agreement"));
        return;
    case ID_SUPPORT:
        OpenWebHelp(wxT("TechSupport"), _("Technical support"));
        return;
    case ID_TOUR:
        OpenWebHelp(wxT("Tour"), _("Product Tour"));
        return;
    default:
        break;
    }
    if (id >= ID_CAMERA_MANUAL_FIRST && id <= ID_CAMERA_MANUAL_LAST) {
        // The menu ids stand one above the model numbers' base, so 6299 opens model 1 and 6349
        // opens model 51.
        OpenCameraManual(id - ID_CAMERA_MANUAL_BASE);
        return;
    }
    event.Skip();
}

// Has to be asked before a new wizard is built, since ShowUploadDialog overwrites uploadDialog
// without looking at the old value.
bool VynFrame::NoUploadDialogOpen()
{
    if (!uploadDialog)
        return true;
    wxMessageBox(_("Another upload dialog is running"), _("Message"), wxOK | wxCENTRE, this);
    uploadDialog->SetFocus();
    return false;
}

// Takes over the dialog. After false it has been deleted, so the caller must not use its pointer
// again; after true it is on screen and uploadDialog points to it.
bool VynFrame::ShowUploadDialog(DlgUploadMedia* dialog)
{
    if (!dialog->IsReady()) {
        // Never created as a window: nothing waits for it.
        delete dialog;
        return false;
    }
    uploadDialog = dialog;
    dialog->Show();
    return true;
}

// Finds the service's node by its type flag, shows the kind of media it accepts and opens the
// wizard on the selected items. Returns true only if the wizard is showing; an open wizard, an
// unknown node, an unconnected service or a failed sign-in all give false.
bool VynFrame::OpenUploadDialog(unsigned flags, const wxString& logo, const wxString& serviceName)
{
    if (!NoUploadDialogOpen())
        return false;
    AppController* controller = AppController::Get();
    VynNode* node = controller ? controller->GetSources().FindNodeByType(flags) : nullptr;
    // A missing controller also ends here, because the node is then null; the code below can use
    // the controller without another test.
    if (!node)
        return false;
    if (currentTool != ID_LIBRARY_TOOL)
        SelectModeTool(ID_LIBRARY_TOOL);
    controller->SetMode(node->AcceptsPhotos() ? 1 : 2);
    // Comes after SetMode so that the selection is taken from the list that is current in the
    // service's own mode.
    CollectSelectedItems(GetCurrentList());
    // The services not connected yet still say so.
    if (!(node->GetTypeFlags() & (NODE_FLICKR | NODE_PICASA | NODE_YOUTUBE | NODE_FACEBOOK | NODE_KODAKGALLERY
                                     | NODE_MYSPACE | NODE_PHOTOBUCKET | NODE_SHUTTERFLY))) {
        ShowNotAvailable(this, _("Upload to ") + serviceName);
        return false;
    }
    // Null if the node is not an internet node. The dialog then gets empty terms, and no sign-in
    // message follows.
    auto* web = dynamic_cast<NodeInternet*>(node);
    auto* dialog = new DlgUploadMedia(this, selectedItems.get(), node, logo, _("Upload to ") + serviceName, wxString(),
                                      web ? web->GetUploadTerms() : wxString());
    // After a failure the dialog is gone, so the message below asks the node, which is still
    // there, for the reason.
    if (ShowUploadDialog(dialog))
        return true;
    // The sign-in the dialog asked for did not happen: say why rather than nothing.
    if (web && !web->IsLoggedIn())
        wxMessageBox(web->SignInFailureText(), _("Connection Error"), wxOK | wxCENTRE, this);
    return false;
}

// Returns true once an order has been started or its wizard is showing. The print service's own
// page needs no upload wizard, so that case comes before the test for one already open.
bool VynFrame::OpenOrderPrints()
{
    ContentItemList* list = GetCurrentList();
    // A page of the print service's own photos orders its selected photos directly.
    if (auto* shown = dynamic_cast<NodeShutterFly*>(list ? list->GetOwnerNode() : nullptr)) {
        shown->OrderPrints(false);
        return true;
    }
    if (!NoUploadDialogOpen())
        return false;
    // The selection is gathered from the list fetched at the top, before the switch to photo mode
    // below.
    CollectSelectedItems(list);
    AppController* controller = AppController::Get();
    auto* service = dynamic_cast<NodeShutterFly*>(controller ? controller->GetSources().FindNodeByType(NODE_SHUTTERFLY)
                                                             : nullptr);
    // The service can only have been found through a controller, so the controller is known to
    // exist from here on.
    if (!service)
        return false;
    if (currentTool != ID_LIBRARY_TOOL)
        SelectModeTool(ID_LIBRARY_TOOL);
    controller->SetMode(1);
    auto* dialog = new DlgOrderPrints(this, selectedItems.get(), service, wxT("wiz_logo_ordershtfly.png"));
    return ShowUploadDialog(dialog);
}

// Replaces any earlier device dialog with a new one, using the owner of the current list as its
// source. The dialog is built first and then asked for devices; if it has none, it is destroyed
// unseen and a message takes its place.
void VynFrame::OpenDeviceImport()
{
    ContentItemList* list = GetCurrentList();
    VynNode* source = list ? list->GetOwnerNode() : nullptr;
    if (deviceDialog) {
        deviceDialog->Destroy();
        deviceDialog = nullptr;
    }
    deviceDialog = new DlgGetMediaFromDevice(this, source, 10000);
    lastOpened = deviceDialog;
    if (deviceDialog->HasDevices()) {
        deviceDialog->ShowAsModal();
        return;
    }
    // Copied before Destroy, because the message box below uses the title after the dialog has
    // been given up.
    const wxString title = deviceDialog->GetTitle();
    deviceDialog->Destroy();
    deviceDialog = nullptr;
    // Keeps GetLastOpenedWindow from handing out the dialog that was just destroyed.
    lastOpened = nullptr;
    wxMessageBox(_("No device is connected to the Computer.\n\nPlease insert a disk or connect a USB device and try "
                   "again."),
                 title, wxOK | wxCENTRE, this);
}

void VynFrame::OpenFolderImport()
{
    if (VynApp* app = VynApp::Get())
        app->CloseSplash();
    DlgImportMedia dialog;
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The dialog lives only until this method returns, so the job is copied out of it before the
    // import starts.
    const MediaImportJob job = dialog.GetJob();
    if (AppController* controller = AppController::Get())
        controller->StartFolderImport(job);
}

// The item is a key in the settings: "Tour" reads "/WebHelp/Tour". Nothing opens if the entry is
// missing or empty, or if there is no configuration; passing false keeps wxConfigBase from
// creating one.
void VynFrame::OpenWebHelp(const wxString& item, const wxString& title)
{
    wxConfigBase* config = wxConfigBase::Get(false);
    const wxString address = config ? config->Read(wxT("/WebHelp/") + item, wxString()) : wxString();
    if (!address.empty())
        OpenHelpPage(address, title);
}

wxString VynFrame::ExpandHelpAddress(const wxString& address, const wxString& graphicsFolder,
                                     const wxString& languageFolder)
{
    const wxString placeholder = wxT("%%HTMLFOLDER%%");
    const int at = address.Find(placeholder);
    if (at == wxNOT_FOUND)
        return address;
    const wxString rest = address.Mid(static_cast<size_t>(at) + placeholder.length());
    if (!languageFolder.empty())
        return wxT("file://") + graphicsFolder + wxT("html") + wxT("/") + languageFolder + rest;
    return wxT("file://") + graphicsFolder + wxT("html") + rest;
}

// Changes the address in place. "a.html" becomes "a.html?Locale=de_DE", and "a.html?x=1" becomes
// "a.html?x=1&Locale=de_DE".
void VynFrame::AddLocaleToUrl(wxString& address, const wxString& locale)
{
    address += address.Find(wxT('?')) == wxNOT_FOUND ? wxT("?") : wxT("&");
    address += wxT("Locale=") + locale;
}

void VynFrame::OpenHelpPage(const wxString& given, const wxString& title)
{
    wxString address = ExpandHelpAddress(given, GraphicsFolder(), LanguageFolder());
    // Tested on the expanded address, since the placeholder form has no scheme yet. A local page
    // opens without a connection, and the check for one is then not made at all.
    const bool local = wxURI(address).GetScheme().Lower().Contains(wxT("file"));
    const long style = wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT;
    if (local || IsInternetAvailable()) {
        AddLocaleToUrl(address, LocaleName());
        auto* window = new WebBrowserFrame(this, wxID_ANY, title, wxDefaultPosition, wxSize(800, 600), style);
        window->Navigate(address);
        ShowWindowFor(window);
        return;
    }
    const AppResources* resources = GetAppResources();
    // Without a connection, a web address is replaced by the installed DefaultHelp.html, which is
    // opened without the locale parameter.
    const wxString fallback = resources ? resources->FindGraphicsFile(wxT("DefaultHelp.html"), wxT("html")) : wxString();
    auto* window = new WebBrowserFrame(this, wxID_ANY, title, wxDefaultPosition, wxSize(850, 650), style);
    window->Navigate(wxT("file://") + fallback);
    ShowWindowFor(window);
}

// An empty result means that the page name was refused, and OpenHtmlWindow then opens nothing. A
// name that is accepted but not found on disk still yields an address.
wxString VynFrame::HtmlPageAddress(const wxString& page, const wxString& graphicsFolder,
                                   const wxString& languageFolder)
{
    // Only a page of the html folder itself: a name with a folder part, ".." or escapes opens nothing.
    if (!HomePage::IsPlainPageName(page))
        return wxString();
    const wxString folder = languageFolder.empty() ? graphicsFolder + wxT("html/")
                                                   : graphicsFolder + wxT("html/") + languageFolder + wxT("/");
    // The command arrives upper-cased ("CREDITS.HTML"); the page is the folder's file of that name in any
    // letter case.
    wxString name = page;
    wxDir dir;
    wxString entry;
    // The folder is only searched if no file has exactly the given name. If "CREDITS.HTML" is
    // asked for and "credits.html" is there, the entry's own spelling goes into the address, which
    // matters on case-sensitive file systems.
    if (wxDir::Exists(folder) && dir.Open(folder) && !wxFileName::FileExists(folder + name)) {
        for (bool more = dir.GetFirst(&entry, wxEmptyString, wxDIR_FILES); more; more = dir.GetNext(&entry)) {
            if (entry.CmpNoCase(page) == 0) {
                name = entry;
                break;
            }
        }
    }
    return wxT("file://") + folder + name;
}

// The parts are read by position: "ZKGO:HTML:CREDITS.HTML:400:300" has the page in field 2, the
// width 400 in field 3 and the height 300 in field 4.
void VynFrame::OpenHtmlWindow(const wxString& command)
{
    const wxString page = Field(command, 2);
    const long width = NumberOr0(Field(command, 3));
    const long height = NumberOr0(Field(command, 4));
    const wxString address = HtmlPageAddress(page, GraphicsFolder(), LanguageFolder());
    if (address.empty())
        return;
    auto* window = new WebBrowserFrame(this, wxID_ANY, wxString(), wxDefaultPosition,
                                       wxSize(static_cast<int>(width), static_cast<int>(height)),
                                       wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT);
    window->Navigate(address);
    ShowWindowFor(window);
}

// Prefers the manual in the user's language and falls back to the general one. Nothing opens
// without the model table or if neither entry has an address.
void VynFrame::OpenCameraManual(int model)
{
    const wxString table = GetCameraModelTablePath();
    if (!wxFileName::FileExists(table))
        return;
    wxString address;
    const wxString languageAddress = ReadCameraModelValue(model, wxT("CameraManualURLLang"), table);
    if (!languageAddress.empty()) {
        address = languageAddress;
        address.Replace(wxT("%s"), LocaleName());
        if (!wxFileName::FileExists(address.Mid(7)))
            address = ReadCameraModelValue(model, wxT("CameraManualURL"), table);
    } else {
        address = ReadCameraModelValue(model, wxT("CameraManualURL"), table);
    }
    if (!address.empty())
        OpenHelpPage(address, _("User Manual"));
}

// Does nothing if there are no names, and opens a single manual without asking.
void VynFrame::ChooseCameraManual()
{
    wxArrayString names;
    GetCameraModelNames(names);
    if (names.empty())
        return;
    if (names.size() == 1) {
        OpenCameraManual(1);
        return;
    }
    wxSingleChoiceDialog dialog(nullptr, _("Camera manuals"), _("Camera manuals"), names);
    dialog.SetSize(wxSize(200, 150));
    dialog.Centre();
    TranslateStockButtons(dialog);
    // The list counts from 0 and the models from 1, so picking the third name, selection 2, opens
    // model 3.
    if (dialog.ShowModal() == wxID_OK)
        OpenCameraManual(dialog.GetSelection() + 1);
}

void VynFrame::ShowAbout()
{
    wxConfigBase* config = wxConfigBase::Get(false);
    const wxString name = config ? config->Read(wxT("/AppName"), wxT("Vyn Manager")) : wxString(wxT("Vyn Manager"));
    AboutDialog dialog(this, _("About ") + name, wxSize(400, 500));
    dialog.Centre(wxBOTH);
    dialog.ShowModal();
}

// The message is optional: a bare "ZKGO:CHECKUPDATE" has no field 2 and goes straight to the
// updater. Otherwise the updater waits until the message box is closed.
void VynFrame::CheckForUpdatesNow(const wxString& command)
{
    const wxString message = Field(command, 2);
    if (!message.empty())
        wxMessageBox(message, wxT("Update"), wxOK | wxCENTRE, this);
    StartUpdater(wxT("/Updates/Cmd"));
}
