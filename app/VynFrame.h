// The main window: laid out from the skin with the mode tools, the navigation tree, the photo and video
// pages and the HTML home page; carries out the "ZKGO:" command words and the menu commands, opens the
// feature windows, and receives the program events that concern the whole application.
#pragma once
#include <memory>
#include <wx/frame.h>

class ContentItemList;
class DlgGetMediaFromDevice;
class EnvelopeBase;
class HomePage;
class NodeTree;
class PhotoEnvelope;
class VideoEnvelope;
class ToolItemArray;
class ZKBitmapButton;
class wxBoxSizer;
class wxFlexGridSizer;
class wxTopLevelWindow;
class wxUpdateUIEvent;
class DlgUploadMedia;

class VynFrame : public wxFrame {
public:
    explicit VynFrame(const wxString& title);
    // Stops every worker, then saves the window geometry and the interface language.
    ~VynFrame() override;

    enum {
        ID_PHOTO_PAGE = 6000,
        ID_TREE = 6004,
        ID_HOME_PAGE = 6009,
        ID_PHOTOS_TOOL = 6108,
        ID_VIDEOS_TOOL = 6109,
        ID_DEVICE_IMPORT = 6110,
        ID_EXIT = 6119,
        ID_ABOUT = 6120,
        ID_LANGUAGE = 6121,
        ID_PREFERENCES = 6122,
        ID_CREATE_ALBUM = 6123,
        ID_DELETE_ALBUM = 6124,
        ID_FOLDER_IMPORT = 6125,
        ID_WEB_TEST = 6132,
        ID_HOME_TOOL = 6135,
        ID_LIBRARY_TOOL = 6136,
        ID_SHARE_TOOL = 6137,
        ID_WORKSHOP_TOOL = 6138,
        ID_HELP = 6144,
        ID_UPDATES = 6150,
        ID_LICENSE = 6151,
        ID_SUPPORT = 6152,
        ID_TOUR = 6156,
        ID_SITES_TOOL = 6160,
        ID_VIDEO_PAGE = 6199,
        ID_CAMERA_MANUAL_BASE = 6298,
        ID_CAMERA_MANUAL_FIRST = 6299,
        ID_CAMERA_MANUAL_LAST = 6349,
    };

    // Merges the updater's install.log (language, camera model) once; runs before the window exists.
    void ApplyInstallLog();
    // Re-translates the frame after a language change.
    void RefreshLanguage();
    void BuildMenuBar(bool first);
    void SelectModeTool(int id);
    void HighlightModeTool(int id);
    void CollectSelectedItems(ContentItemList* list);

    // The command words of the home page and the pages' buttons.
    void OnCommand(wxCommandEvent& event);
    // Index of the command word a text asks for in the command table, or -1: upper-cased, whole words
    // except the two that take arguments.
    static int FindCommandWord(const wxString& text);
    static size_t GetCommandWordCount();
    static wxString GetCommandWord(size_t index);

    // Feature windows.
    bool OpenUploadDialog(unsigned flags, const wxString& logo, const wxString& serviceName);
    bool OpenOrderPrints();
    void OpenDeviceImport();
    void OpenFolderImport();
    void OpenWebHelp(const wxString& item, const wxString& title);
    void OpenHelpPage(const wxString& address, const wxString& title);
    static void AddLocaleToUrl(wxString& address, const wxString& locale);
    void OpenHtmlWindow(const wxString& command);
    void OpenCameraManual(int model);
    void ChooseCameraManual();
    void ShowAbout();
    void CheckForUpdatesNow(const wxString& command);

    // The address a "%%HTMLFOLDER%%" help address and an HTML command's page name stand for.
    static wxString ExpandHelpAddress(const wxString& address, const wxString& graphicsFolder,
                                      const wxString& languageFolder);
    static wxString HtmlPageAddress(const wxString& page, const wxString& graphicsFolder,
                                    const wxString& languageFolder);

    NodeTree* GetTree() const { return tree; }
    HomePage* GetHomePage() const { return homePage; }
    EnvelopeBase* GetPhotoPage() const;
    EnvelopeBase* GetVideoPage() const;
    int GetCurrentTool() const { return currentTool; }
    wxTopLevelWindow* GetUploadDialog() const { return uploadDialog; }
    // The last window a command opened (browser, maker, wizard); for tests and for bringing it forward.
    wxWindow* GetLastOpenedWindow() const { return lastOpened; }

private:
    // The upload windows stand one at a time: false (and the open one raised) while one is open.
    bool NoUploadDialogOpen();
    // Shows a wizard that signed in and became a window; discards one that did not.
    bool ShowUploadDialog(DlgUploadMedia* dialog);
    void BuildLayout();
    void OnRegisteredMenu(wxCommandEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    void OnCameraManualItem(wxCommandEvent& event);
    void OnRefreshView(wxCommandEvent& event);
    void OnAlbumAdded(wxCommandEvent& event);
    void OnImportFinished(wxCommandEvent& event);
    void OnGetMedia(wxCommandEvent& event);
    void OnUploadDialogClosed(wxCommandEvent& event);
    void OnShutterflyContinue(wxCommandEvent& event);
    void OnWebBusy(wxCommandEvent& event);
    void OnWebDone(wxCommandEvent& event);
    void OnMailSending(wxCommandEvent& event);
    void OnMailDone(wxCommandEvent& event);
    void OnWizardNotice(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnUpdateImportItems(wxUpdateUIEvent& event);
    void OnUpdateAlbumItems(wxUpdateUIEvent& event);
    void OnUpdatePhotoFolderItem(wxUpdateUIEvent& event);
    void OnUpdateVideoItems(wxUpdateUIEvent& event);
    void OnUpdatePhotoCommands(wxUpdateUIEvent& event);
    void OpenLibrary(int mode);
    ContentItemList* GetCurrentList() const;
    void OpenWizard(const wxString& feature);
    void OpenMaker(const wxString& name);
    void OpenMovieMaker();
    void ShowWindowFor(wxWindow* window);

    PhotoEnvelope* photoPage = nullptr;
    VideoEnvelope* videoPage = nullptr;
    NodeTree* tree = nullptr;
    wxFlexGridSizer* topRow = nullptr;
    wxBoxSizer* mainArea = nullptr;
    ZKBitmapButton* photoTool = nullptr;
    ZKBitmapButton* videoTool = nullptr;
    ZKBitmapButton* homeTool = nullptr;
    ZKBitmapButton* libraryTool = nullptr;
    ZKBitmapButton* shareTool = nullptr;
    ZKBitmapButton* workshopTool = nullptr;
    ZKBitmapButton* sitesTool = nullptr;
    HomePage* homePage = nullptr;
    wxTopLevelWindow* uploadDialog = nullptr;
    std::unique_ptr<ContentItemList> selectedItems;
    std::unique_ptr<ToolItemArray> mediaTypeTools;
    std::unique_ptr<ToolItemArray> modeTools;
    int currentTool = 0;
    DlgGetMediaFromDevice* deviceDialog = nullptr;
    wxWindow* lastOpened = nullptr;
    bool maximised = false;

    wxDECLARE_EVENT_TABLE();
};
