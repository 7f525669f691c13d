/*
 * Builds the main window out of the skin and the saved settings, and passes program events, menu
 * commands and enabling queries on to the controller, the current page and the tree. The
 * constructor creates the window, then its menus and layout, and then hands the finished parts to
 * the controller and starts it. What is visible depends on two choices: currentTool picks the
 * library or the home page, and the controller's mode picks the photo or the video page inside the
 * library. The skin decides which tools exist, so tool and page pointers may stay null. The
 * destructor stops the workers, detaches the controller and stores the window's place and
 * language.
 */
#include "app/VynFrame.h"

#include <algorithm>
#include <initializer_list>
#include <wx/bitmap.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/utils.h>

#include "app/AppController.h"
#include "app/common/AppResources.h"
#include "app/common/FileOperations.h"
#include "app/HomePage.h"
#include "app/common/InstallLogMerge.h"
#include "app/common/LanguageChoice.h"
#include "library/MailProgress.h"
#include "app/common/ProgramEvents.h"
#include "app/common/SpecialFolders.h"
#include "app/common/ThreadRegistry.h"
#include "app/VynApp.h"
#include "library/WebProgress.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/DeviceImportJob.h"
#include "library/DlgGetMediaFromDevice.h"
#include "library/MediaImportJob.h"
#include "library/NodeTree.h"
#include "library/VynNode.h"
#include "sharing/shutterfly/NodeShutterFly.h"
#include "ui/content/EnvelopeBase.h"
#include "ui/RefreshControlTranslations.h"
#include "ui/SkinControlRows.h"
#include "ui/SkinMenus.h"
#include "ui/ToolItem.h"
#include "ui/ZKBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "views/PhotoEnvelope.h"
#include "views/VideoEnvelope.h"

namespace {

// Bit tested in a node's type flags. Where it is set, the enabling handlers turn off 6107 and
// seven of the listed photo commands.
constexpr uint32_t kWebFlag = 0x100;

// Paired by index with the tools array in HighlightModeTool, so both must keep the same order and
// length.
const int kModeTools[] = {VynFrame::ID_HOME_TOOL, VynFrame::ID_LIBRARY_TOOL, VynFrame::ID_SHARE_TOOL,
                          VynFrame::ID_WORKSHOP_TOOL, VynFrame::ID_SITES_TOOL};

// The cast gives null when the control is of another class. A null tool means the feature is
// absent, and the callers go by that.
ZKBitmapButton* FindTool(const ToolItemArray& list, int id)
{
    return wxDynamicCast(FindToolControl(list, id), ZKBitmapButton);
}

// Without a window manager the toolkit keeps reporting the maximised state it asked for: a window counts as
// maximised only when it also fills its display's work area.
bool FillsWorkArea(const wxTopLevelWindow& window)
{
    if (!window.IsMaximized())
        return false;
    // A window that lies on no display gives wxNOT_FOUND; the first display is then used, as
    // wxDisplay needs a valid index.
    const int index = wxDisplay::GetFromWindow(&window);
    const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    const wxSize size = window.GetSize();
    // One sixteenth of each dimension may be missing, which leaves room for borders and a title
    // bar. For a work area of 1920 by 1080 the window must measure at least 1800 by 1013.
    return size.x >= area.width - area.width / 16 && size.y >= area.height - area.height / 16;
}

}  // namespace

// Entries for the same event type are tried in order until a handler does not skip. 6107 therefore
// has to stand before the range 6102 to 6157 that also covers it, and the range handler skips the
// ids it does not list so that the search can go on.
wxBEGIN_EVENT_TABLE(VynFrame, wxFrame)
    EVT_COMMAND(wxID_ANY, EVT_ZKGO_COMMAND, VynFrame::OnCommand)
    EVT_COMMAND(wxID_ANY, EVT_REFRESH_VIEW, VynFrame::OnRefreshView)
    EVT_COMMAND(wxID_ANY, EVT_ALBUM_ADDED, VynFrame::OnAlbumAdded)
    EVT_COMMAND(wxID_ANY, EVT_IMPORT_FINISHED, VynFrame::OnImportFinished)
    EVT_COMMAND(wxID_ANY, EVT_GET_MEDIA, VynFrame::OnGetMedia)
    EVT_COMMAND(wxID_ANY, EVT_UPLOAD_DIALOG_CLOSED, VynFrame::OnUploadDialogClosed)
    EVT_COMMAND(wxID_ANY, EVT_SHUTTERFLY_CONTINUE, VynFrame::OnShutterflyContinue)
    EVT_COMMAND(wxID_ANY, EVT_WEB_LOGIN, VynFrame::OnWebBusy)
    EVT_COMMAND(wxID_ANY, EVT_WEB_LOADING, VynFrame::OnWebBusy)
    EVT_COMMAND(wxID_ANY, EVT_WEB_DONE, VynFrame::OnWebDone)
    EVT_COMMAND(wxID_ANY, EVT_MAIL_SENDING, VynFrame::OnMailSending)
    EVT_COMMAND(wxID_ANY, EVT_MAIL_DONE, VynFrame::OnMailDone)
    EVT_COMMAND(wxID_ANY, EVT_WIZARD_OPENED, VynFrame::OnWizardNotice)
    EVT_COMMAND(wxID_ANY, EVT_WIZARD_CLOSED, VynFrame::OnWizardNotice)
    EVT_SIZE(VynFrame::OnSize)
    EVT_MENU(wxID_ANY, VynFrame::OnMenuCommand)
    EVT_BUTTON(wxID_ANY, VynFrame::OnMenuCommand)
    EVT_UPDATE_UI(VynFrame::ID_DEVICE_IMPORT, VynFrame::OnUpdateImportItems)
    EVT_UPDATE_UI(VynFrame::ID_FOLDER_IMPORT, VynFrame::OnUpdateImportItems)
    EVT_UPDATE_UI(VynFrame::ID_CREATE_ALBUM, VynFrame::OnUpdateAlbumItems)
    EVT_UPDATE_UI(VynFrame::ID_DELETE_ALBUM, VynFrame::OnUpdateAlbumItems)
    EVT_UPDATE_UI(6107, VynFrame::OnUpdatePhotoFolderItem)
    EVT_UPDATE_UI(6249, VynFrame::OnUpdateVideoItems)
    EVT_UPDATE_UI(6250, VynFrame::OnUpdateVideoItems)
    EVT_UPDATE_UI_RANGE(6102, 6157, VynFrame::OnUpdatePhotoCommands)
wxEND_EVENT_TABLE()

VynFrame::VynFrame(const wxString& title) : selectedItems(std::make_unique<ContentItemList>())
{
    // CollectSelectedItems fills this list with clones that nothing else holds, so the list has to
    // own them.
    selectedItems->SetOwnsItems(true);
    wxConfigBase* config = wxConfigBase::Get(false);
    wxPoint position = wxDefaultPosition;
    wxSize size = wxDefaultSize;
    long w = 900;
    long h = 600;
    // Holds for a first start without a saved position. Once the group exists, a missing
    // "Maximized" value counts as 0 instead.
    maximised = true;
    if (config && config->HasGroup(wxT("/FramePosition"))) {
        const long x = config->Read(wxT("/FramePosition/x"), 50L);
        const long y = config->Read(wxT("/FramePosition/y"), 50L);
        // Both coordinates must be positive, or the toolkit chooses the place: a saved x of 0 with
        // y of 40 discards both.
        if (x > 0 && y > 0)
            position = wxPoint(static_cast<int>(x), static_cast<int>(y));
        w = config->Read(wxT("/FramePosition/w"), 900L);
        h = config->Read(wxT("/FramePosition/h"), 600L);
        // Both sides must exceed 200, or the default size stays: 900 by 150 is discarded as a
        // whole.
        if (w > 200 && h > 200)
            size = wxSize(static_cast<int>(w), static_cast<int>(h));
        maximised = config->Read(wxT("/FramePosition/Maximized"), 0L) != 0;
    }
    // The merge can switch the language through its callback, so it runs before the title, menus
    // and controls fetch their translated texts.
    ApplyInstallLog();
    // The base class was default-constructed, so the window exists only from this call on;
    // colours, menus and child windows must wait for it.
    Create(nullptr, wxID_ANY, wxGetTranslation(title), position, size,
           wxDEFAULT_FRAME_STYLE | (maximised ? wxMAXIMIZE : 0), wxT("frame"));
    if (wxTheApp)
        wxTheApp->SetTopWindow(this);
    if (SkinDocument* skin = GetSkinDocument()) {
        const wxColour background = skin->GetColour(wxT("Frame"), wxT("BackgroundColor"));
        if (background.IsOk())
            SetBackgroundColour(background);
        const wxSize minimum = skin->GetSize(wxT("Frame"), wxT("MinSize"));
        // A skin that gives no usable minimum leaves the frame without one.
        if (minimum.x > 0 && minimum.y > 0)
            SetMinSize(minimum);
    }
    BuildMenuBar(true);
    BuildLayout();

    AppController* controller = AppController::Get();
    // BuildLayout has already registered the modes. The controller gets the sizer, tree and photo
    // page before Start, and mode 1, the photo page, is selected last.
    if (controller) {
        controller->SetPageSizer(mainArea);
        controller->SetTree(tree);
        controller->SetPhotoPage(photoPage);
        controller->Start();
        controller->SetMode(1);
    }
    // Whenever homeTool was found, BuildLayout has also created homePage, so there is a page to
    // show.
    if (homeTool)
        SelectModeTool(ID_HOME_TOOL);
    else
        SelectModeTool(ID_LIBRARY_TOOL);
    AttachBitmapSizers(this);
    if (!maximised) {
        // Where the window manager honours it: no Wayland compositor lets a client place itself.
        if (position != wxDefaultPosition)
            Move(position);
        // The destructor saves the client area's size, whereas Create takes the size of the whole
        // window. Without this call the window would lose the height of its title and menu bar at
        // each start.
        if (size != wxDefaultSize)
            SetClientSize(size);
    } else if (!IsMaximized()) {
        // No window manager to maximise it (a bare X server): a window that fits a small screen.
        SetClientSize(wxSize(1000, 700));
    }

    if (controller)
        controller->StartFirstImportIfDue();
    // Closing runs the splash's own handler, which clears the application's pointer, so OnInit
    // does not destroy it a second time. OnInit stores the frame only after this constructor
    // returns, so GetFrame() is still null and the splash moves no focus.
    if (VynApp* app = VynApp::Get())
        app->CloseSplash();
}

// Stacks a top row, the main area (tree column, photo page, video page) and the home page in one
// vertical sizer; SelectModeTool later shows either the main area or the home page. If the skin
// has mode tools they take the top row and the media type tools move above the tree; otherwise the
// media type tools take the top row themselves.
void VynFrame::BuildLayout()
{
    SkinDocument* skin = GetSkinDocument();
    auto* frameSizer = new ZKBitmapSizer(wxVERTICAL, this, wxT("Frame"));
    mediaTypeTools = std::make_unique<ToolItemArray>();
    modeTools = std::make_unique<ToolItemArray>();

    auto* mediaTypeRow = new wxBoxSizer(wxHORIZONTAL);
    if (skin)
        CreateControlsInSizer(*skin, this, *mediaTypeTools, mediaTypeRow, wxT("Frame"), wxT("MediaTypeTool"));
    // These two tools decide which pages are built further down: without a photo tool there is no
    // photo page, and the same goes for video.
    photoTool = FindTool(*mediaTypeTools, ID_PHOTOS_TOOL);
    videoTool = FindTool(*mediaTypeTools, ID_VIDEOS_TOOL);

    const bool hasModeRow = skin && skin->FindElement(wxT("Frame"), wxT("ModeTool"));
    wxBoxSizer* modeRow = nullptr;
    if (hasModeRow) {
        modeRow = new wxBoxSizer(wxHORIZONTAL);
        CreateControlsInSizer(*skin, this, *modeTools, modeRow, wxT("Frame"), wxT("ModeTool"));
        homeTool = FindTool(*modeTools, ID_HOME_TOOL);
        libraryTool = FindTool(*modeTools, ID_LIBRARY_TOOL);
        shareTool = FindTool(*modeTools, ID_SHARE_TOOL);
        workshopTool = FindTool(*modeTools, ID_WORKSHOP_TOOL);
        sitesTool = FindTool(*modeTools, ID_SITES_TOOL);
        // One page object serves all the non-library tools, but the sites tool alone does not
        // cause it to be created.
        if (homeTool || shareTool || workshopTool)
            homePage = new HomePage(this, ID_HOME_PAGE);
    }

    wxStaticBitmap* logo = nullptr;
    if (skin) {
        if (const wxXmlNode* frills = skin->FindElement(wxT("Frame"), wxT("Frills"))) {
            const wxString logoFile = frills->GetAttribute(wxT("Logo"), wxString());
            const AppResources* resources = GetAppResources();
            const wxString path = logoFile.empty() || !resources ? wxString() : resources->FindGraphicsFile(logoFile);
            if (!path.empty() && wxFileName::FileExists(path)) {
                // Silences the toolkit's message for an unreadable picture; the window is then
                // simply built without a logo.
                wxLogNull quiet;
                wxBitmap bitmap(path, wxBITMAP_TYPE_ANY);
                if (bitmap.IsOk())
                    logo = new wxStaticBitmap(this, 5105, bitmap, wxDefaultPosition, wxDefaultSize, 0,
                                              wxT("staticBitmap"));
            }
        }
    }

    // The first column takes the spare width, so the logo stays at the right edge. Without a logo
    // an empty spacer fills the second cell.
    topRow = new wxFlexGridSizer(2);
    topRow->AddGrowableCol(0, 1);
    topRow->Add(hasModeRow ? static_cast<wxSizer*>(modeRow) : static_cast<wxSizer*>(mediaTypeRow), 1, wxEXPAND);
    if (logo)
        topRow->Add(logo, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    else
        topRow->AddSpacer(0);
    frameSizer->Add(topRow, 0, wxEXPAND);

    auto* treeColumn = new ZKBitmapSizer(wxVERTICAL, this, wxT("TreeCtl"));
    if (hasModeRow)
        treeColumn->Add(mediaTypeRow, 0, wxEXPAND);
    tree = new NodeTree(this, ID_TREE, wxDefaultPosition, wxDefaultSize, wxNO_BORDER | wxTRANSPARENT_WINDOW,
                        wxT("NodeTree"));
    treeColumn->Add(tree, 1, wxEXPAND);

    mainArea = new wxBoxSizer(wxHORIZONTAL);
    mainArea->Add(treeColumn, 0, wxEXPAND);
    AppController* controller = AppController::Get();
    // Mode 1 stands for the photo page and mode 2 for the video page; SetMode takes the same
    // numbers.
    if (photoTool) {
        photoPage = new PhotoEnvelope(this, ID_PHOTO_PAGE, wxDefaultPosition, wxDefaultSize,
                                      wxCLIP_CHILDREN | wxNO_BORDER | wxFULL_REPAINT_ON_RESIZE, wxT("PhotoEnvelope"));
        mainArea->Add(photoPage, 1, wxEXPAND);
        if (controller)
            controller->AddMode(1, photoTool, photoPage);
    }
    if (videoTool) {
        videoPage = new VideoEnvelope(this, ID_VIDEO_PAGE, wxDefaultPosition, wxDefaultSize, 0, wxT("VideoEnvelope"));
        mainArea->Add(videoPage, 1, wxEXPAND);
        if (controller)
            controller->AddMode(2, videoTool, videoPage);
    }
    frameSizer->Add(mainArea, 1, wxEXPAND);
    if (hasModeRow && homePage)
        frameSizer->Add(homePage, 1, wxEXPAND);
    SetSizer(frameSizer);
}

VynFrame::~VynFrame()
{
    // The base class destroys the child windows after this body, so the workers stop while the
    // tree and the pages still exist.
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->StopAll();
    // The application keeps the controller until OnExit, longer than this frame, so its pointers
    // to the tree, page and sizer are cleared here. Mode 0 is neither of the modes registered in
    // BuildLayout.
    if (AppController* controller = AppController::Get()) {
        controller->SetMode(0);
        controller->SetTree(nullptr);
        controller->SetPhotoPage(nullptr);
        controller->SetPageSizer(nullptr);
    }
    // The values are only set here; they reach the file when OnExit deletes the configuration
    // object.
    if (wxConfigBase* config = wxConfigBase::Get(false)) {
        // The position is that of the whole window but the size is that of the client area, and
        // the constructor restores them with Move and SetClientSize accordingly.
        const wxPoint position = GetPosition();
        const wxSize size = GetClientSize();
        config->Write(wxT("/FramePosition/x"), position.x);
        config->Write(wxT("/FramePosition/y"), position.y);
        config->Write(wxT("/FramePosition/w"), size.x);
        config->Write(wxT("/FramePosition/h"), size.y);
        config->Write(wxT("/FramePosition/Maximized"), FillsWorkArea(*this) ? 1 : 0);
        // OnInit reads this name at the next start and passes it to SetLanguage.
        if (VynApp* app = VynApp::Get())
            config->Write(wxT("/Locale"), app->GetCanonicalLocaleName());
    }
    // From here on RequestQuit finds no frame and ends the main loop directly.
    if (VynApp* app = VynApp::Get())
        app->ForgetFrame(this);
}

void VynFrame::ApplyInstallLog()
{
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config)
        return;
    // The subfolder applies to the install log; the camera table is looked up without one.
    const wxString subFolder = config->Read(wxT("/AppDataFolder"), wxString());
    const wxString installLog = JoinPath(GetSharedDataFolder(subFolder), wxT("install.log"));
    const wxString cameraTable = JoinPath(GetSharedDataFolder(), wxT("camera.txt"));
    MergeInstallLog(installLog, cameraTable, config, [](const wxString& name) {
        if (VynApp* app = VynApp::Get())
            app->SetLanguage(name);
    });
}

void VynFrame::BuildMenuBar(bool first)
{
    auto* bar = new wxMenuBar;
    wxString title;
    // The leading :: reaches the free function that fills the bar from the skin; the bare name
    // would find this method instead.
    if (SkinDocument* skin = GetSkinDocument())
        ::BuildMenuBar(*skin, bar, title, wxT("Frame"));
    if (bar->GetMenuCount() == 0) {
        // A skin without menus still lets the user change the language and leave.
        auto* file = new wxMenu;
        file->Append(ID_LANGUAGE, _("&Language..."));
        file->AppendSeparator();
        file->Append(ID_EXIT, _("E&xit"));
        bar->Append(file, _("&File"));
    }
    wxMenuBar* old = GetMenuBar();
    SetMenuBar(bar);
    if (VynApp* app = VynApp::Get())
        app->GetMenuHandlers().SetMenuBar(bar, 1, this, wxCommandEventHandler(VynFrame::OnRegisteredMenu));
    // SetMenuBar detaches the previous bar without deleting it. It is deleted only now, when both
    // the frame and the handler registry have the new one.
    if (!first)
        delete old;
}

// Looks up the window registered for the menu id and posts it a copy of the event, which is
// handled later from the event loop. An id without a registered window is dropped.
void VynFrame::OnRegisteredMenu(wxCommandEvent& event)
{
    VynApp* app = VynApp::Get();
    wxWindow* window = app ? app->GetMenuHandlers().FindHandler(event.GetId()) : nullptr;
    if (window)
        wxPostEvent(window, event);
}

void VynFrame::HighlightModeTool(int id)
{
    ZKBitmapButton* tools[] = {homeTool, libraryTool, shareTool, workshopTool, sitesTool};
    for (size_t i = 0; i < 5; ++i) {
        if (tools[i])
            tools[i]->SetSelected(kModeTools[i] == id);
    }
}

// Switches between the library and the home page's variants. Choosing the current tool again does
// nothing, so it cannot serve as a refresh.
void VynFrame::SelectModeTool(int id)
{
    if (id == currentTool)
        return;
    // Holds back painting while pages are swapped. It must be matched by Thaw, so do not return in
    // between.
    Freeze();
    currentTool = id;
    HighlightModeTool(id);
    wxSizer* frameSizer = GetSizer();
    AppController* controller = AppController::Get();
    if (id == ID_LIBRARY_TOOL) {
        if (homePage) {
            homePage->ShowEmptyPage();
            homePage->Hide();
        }
        // Showing mainArea shows every window inside it, the photo and the video page alike.
        // RefreshModeViews has to come afterwards, or whatever it hides would reappear.
        if (frameSizer) {
            frameSizer->Show(topRow, true, true);
            frameSizer->Show(mainArea, true, true);
        }
        if (controller) {
            // A mode that is still active is kept; the photo page is the fallback.
            if (!controller->HasMode())
                controller->SetMode(1);
            controller->RefreshModeViews();
        }
    } else if (homePage) {
        if (id == ID_SITES_TOOL)
            homePage->ShowSitePage();
        else
            homePage->ShowPage(id);
        if (frameSizer) {
            // The home tool hides the row with the mode tools and the logo as well; share,
            // workshop and sites keep it.
            frameSizer->Show(topRow, id != ID_HOME_TOOL, true);
            frameSizer->Show(mainArea, false, true);
        }
        homePage->Show();
        if (controller)
            controller->DeactivateVideoMode();
    }
    if (frameSizer)
        frameSizer->Layout();
    Thaw();
}

// Expects the new language to be set already, since the texts are looked up again in whatever
// catalogue is loaded at this moment.
void VynFrame::RefreshLanguage()
{
    BuildMenuBar(false);
    if (photoTool)
        photoTool->RefreshTranslation();
    if (videoTool)
        videoTool->RefreshTranslation();
    if (photoPage)
        GetPhotoPage()->UpdateMenus();
    if (videoPage)
        GetVideoPage()->UpdateMenus();
    if (tree)
        tree->UpdateLabels();
    for (ZKBitmapButton* tool : {homeTool, libraryTool, shareTool, workshopTool, sitesTool}) {
        if (tool)
            tool->RefreshTranslation();
    }
    if (homePage)
        homePage->ReloadPage();
    if (uploadDialog) {
        wxCommandEvent changed(EVT_LANGUAGE_CHANGED);
        uploadDialog->GetEventHandler()->ProcessEvent(changed);
    }
    if (VynApp* app = VynApp::Get())
        SetTitle(wxGetTranslation(app->GetAppName()));
    RefreshControlTranslations(this);
}

// Fills selectedItems with clones, so later changes to the page's list do not touch them. Of five
// items with two selected it takes those two; with none selected it takes all five. A null list
// leaves the result empty.
void VynFrame::CollectSelectedItems(ContentItemList* list)
{
    selectedItems->Clear();
    if (!list)
        return;
    // With nothing selected the dialogs take the whole page, as every wizard does.
    bool all = true;
    // Looks for the first selected item. Once all is false it stays false, even if the visitor is
    // called for further blocks of items.
    list->VisitItems([&all](ContentItem* const* items, size_t count) {
        for (size_t i = 0; i < count && all; ++i)
            all = !items[i]->selected;
    });
    for (size_t i = 0; i < list->GetCount(); ++i) {
        ContentItem* item = list->GetItem(static_cast<long>(i));
        if (item && (all || item->selected))
            selectedItems->AddUnique(item->Clone(), false);
    }
}

EnvelopeBase* VynFrame::GetPhotoPage() const { return photoPage; }
EnvelopeBase* VynFrame::GetVideoPage() const { return videoPage; }

ContentItemList* VynFrame::GetCurrentList() const
{
    AppController* controller = AppController::Get();
    EnvelopeBase* page = controller ? controller->GetCurrentEnvelope() : nullptr;
    return page ? page->GetShownList() : nullptr;
}

// Program events.

void VynFrame::OnRefreshView(wxCommandEvent&)
{
    if (AppController* controller = AppController::Get())
        controller->ReloadCurrentEnvelope();
}

void VynFrame::OnAlbumAdded(wxCommandEvent& event)
{
    // The event carries a bare pointer, and the node may be gone by the time it is handled.
    // Contains checks the pointer against the current sources before anything uses it.
    auto* node = static_cast<VynNode*>(event.GetClientData());
    AppController* controller = AppController::Get();
    if (!node || !controller || !controller->GetSources().Contains(node))
        return;
    // A value other than 2 counts as 1.
    controller->AddAlbumItem(node, event.GetString(), event.GetInt() == 2 ? 2 : 1, true);
}

void VynFrame::OnImportFinished(wxCommandEvent& event)
{
    AppController* controller = AppController::Get();
    if (!controller)
        return;
    // The event's number tells the jobs apart: 1 is an import, with the extra long as its flag,
    // and 2 is the media dialog's job. Other numbers are ignored.
    if (event.GetInt() == 1)
        controller->OnImportFinished(event.GetExtraLong() != 0);
    else if (event.GetInt() == 2)
        controller->OnGetMediaFinished();
}

void VynFrame::OnGetMedia(wxCommandEvent& event)
{
    AppController* controller = AppController::Get();
    // A value of 1 starts the import. The dialog is not destroyed in this case, because the job
    // handed to the controller comes from it.
    if (event.GetInt() == 1 && deviceDialog) {
        SelectModeTool(ID_LIBRARY_TOOL);
        if (controller) {
            controller->SetMode(1);
            controller->StartDeviceImport(deviceDialog->GetJob());
        }
        return;
    }
    if (event.GetInt() != 1 && deviceDialog) {
        // The pointer is cleared along with the window, so a repeated event finds nothing to
        // destroy.
        deviceDialog->Destroy();
        deviceDialog = nullptr;
    }
}

void VynFrame::OnUploadDialogClosed(wxCommandEvent& event)
{
    // A positive number asks for a node to be selected and leaves the dialog pointer alone. Zero
    // or less drops the pointer, so RefreshLanguage no longer sends events to that dialog.
    if (event.GetInt() > 0) {
        auto* node = static_cast<VynNode*>(event.GetClientData());
        AppController* controller = AppController::Get();
        if (node && controller && controller->GetSources().Contains(node))
            controller->SelectNodeItem(node);
    } else {
        uploadDialog = nullptr;
    }
}

void VynFrame::OnShutterflyContinue(wxCommandEvent& event)
{
    auto* node = static_cast<VynNode*>(event.GetClientData());
    AppController* controller = AppController::Get();
    if (!node || !controller || !controller->GetSources().Contains(node))
        return;
    // The cast reads the object itself, so it must come after the Contains test. A node of another
    // kind is ignored.
    if (auto* service = dynamic_cast<NodeShutterFly*>(node))
        service->OrderPrints(true);
}

void VynFrame::OnWebBusy(wxCommandEvent& event)
{
    // Login and loading both arrive here, and busy cursors are counted. Starting one only when
    // none is active lets the single end call in OnWebDone balance it.
    if (!wxIsBusy())
        wxBeginBusyCursor();
    if (tree) {
        tree->ShowWebProgress(true);
        if (tree->GetWebProgress())
            wxPostEvent(tree->GetWebProgress(), event);
    }
}

void VynFrame::OnWebDone(wxCommandEvent&)
{
    // Ending a busy cursor that was never started is an error in the toolkit, hence the test.
    if (wxIsBusy())
        wxEndBusyCursor();
    if (tree)
        tree->ShowWebProgress(false);
}

void VynFrame::OnMailSending(wxCommandEvent& event)
{
    if (tree) {
        tree->ShowMailProgress(true);
        if (tree->GetMailProgress())
            wxPostEvent(tree->GetMailProgress(), event);
    }
}

void VynFrame::OnMailDone(wxCommandEvent&)
{
    if (tree)
        tree->ShowMailProgress(false);
}

// Wizards the frame opens (the slide show) announce themselves to it; the page of the library keeps the
// list of open wizards and refreshes its view when one closes.
void VynFrame::OnWizardNotice(wxCommandEvent& event)
{
    AppController* controller = AppController::Get();
    EnvelopeBase* page = controller ? controller->GetCurrentEnvelope() : nullptr;
    // Locally: a copy that bubbled back up from the page would come here again.
    if (page)
        page->GetEventHandler()->ProcessEventLocally(event);
}

void VynFrame::OnSize(wxSizeEvent& event)
{
    // The home page is given the whole client area directly. The Skip below still lets the frame's
    // default handler lay out the sizer for the other windows.
    if (homePage && homePage->IsShown())
        homePage->SetSize(GetClientSize());
    event.Skip();
}

// Enabling.

void VynFrame::OnUpdateImportItems(wxUpdateUIEvent& event)
{
    AppController* controller = AppController::Get();
    // Without a controller no import can be running, so the items stay enabled.
    event.Enable(!controller || !controller->IsImportRunning());
}

void VynFrame::OnUpdateAlbumItems(wxUpdateUIEvent& event) { event.Enable(currentTool == ID_LIBRARY_TOOL); }

void VynFrame::OnUpdatePhotoFolderItem(wxUpdateUIEvent& event)
{
    // Looks at the photo page even while the video page is showing. The item needs an owner node
    // that is neither read-only nor marked with the web flag.
    ContentItemList* list = photoPage ? GetPhotoPage()->GetShownList() : nullptr;
    VynNode* node = list ? list->GetOwnerNode() : nullptr;
    event.Enable(node && (node->GetTypeFlags() & kWebFlag) == 0 && !node->IsReadOnly());
}

void VynFrame::OnUpdateVideoItems(wxUpdateUIEvent& event)
{
    ContentItemList* list = videoPage ? GetVideoPage()->GetShownList() : nullptr;
    // The current index must lie between 0 and the count less one: with three videos, -1 and 3
    // both disable the items.
    if (!list || list->GetCount() == 0 || list->GetCurrentIndex() < 0
        || list->GetCurrentIndex() >= static_cast<long>(list->GetCount())) {
        event.Enable(false);
        return;
    }
    // In state 2, 6249 is off and 6250 is on; in states 0 and 1 it is the other way round.
    const int state = videoPage->GetPlayerState();
    if (event.GetId() == 6250)
        event.Enable(state != 0 && state != 1);
    else
        event.Enable(state != 2);
}

// The tests run from the general to the particular and the first that applies decides, so their
// order matters. A listed command that passes all of them is enabled.
void VynFrame::OnUpdatePhotoCommands(wxUpdateUIEvent& event)
{
    static const int kIds[] = {6102, 6103, 6106, 6111, 6112, 6113, 6114, 6117, 6118, 6141, 6142, 6143, 6157};
    const int id = event.GetId();
    if (std::find(std::begin(kIds), std::end(kIds), id) == std::end(kIds)) {
        event.Skip();
        return;
    }
    // The checks on page and node below apply to the library alone.
    if (currentTool != ID_LIBRARY_TOOL) {
        event.Enable(true);
        return;
    }
    AppController* controller = AppController::Get();
    EnvelopeBase* page = controller ? controller->GetCurrentEnvelope() : nullptr;
    ContentItemList* list = page ? page->GetShownList() : nullptr;
    if (!page || !list || list->GetCount() == 0) {
        event.Enable(false);
        return;
    }
    // On the video page a list with items is enough; its owner node is not examined.
    if (page == GetVideoPage()) {
        event.Enable(true);
        return;
    }
    VynNode* node = list->GetOwnerNode();
    if (!node) {
        event.Enable(false);
        return;
    }
    auto among = [id](std::initializer_list<int> ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    if ((node->GetTypeFlags() & kWebFlag) && among({6102, 6103, 6106, 6111, 6114, 6141, 6142})) {
        event.Enable(false);
        return;
    }
    // A read-only node blocks fewer commands than a web node: 6106 and 6114 stay available.
    if (node->IsReadOnly() && among({6102, 6103, 6111, 6141, 6142})) {
        event.Enable(false);
        return;
    }
    const long current = list->GetCurrentIndex();
    // These three need a valid current item. With an index of -1 in a writable local node, 6102 is
    // disabled while 6142 goes through to the end and is enabled.
    if ((current < 0 || current >= static_cast<long>(list->GetCount())) && among({6102, 6103, 6141})) {
        event.Enable(false);
        return;
    }
    event.Enable(true);
}
