// The scrapbook workshop: a five-step window (Projects, Design, Edit, Clip art, Share) in which the user
// keeps scrapbook projects and designs their pages. Samples are read-only and copied to be edited; each
// user project is a folder under the documents folder's "ScrapBook" holding Scrapbook.xml and Images/.
#pragma once

#include <memory>
#include <wx/arrstr.h>
#include <wx/cmndata.h>
#include <wx/colourdata.h>
#include <wx/frame.h>

#include "projects/ScrapBookFile.h"

class ContentItemList;
class SBPrintout;
class ScrapBookPage;
class XMLBitmapButton;
class ZKImgTable;
class ZKOpenCropDlg;
class wxBoxSizer;
class wxSizer;
class wxChoice;
class wxComboBox;
class wxListBox;
class wxPanel;
class wxPrintDialogData;
class wxPrinter;
class wxRadioButton;
class wxStaticBitmap;
class wxTextCtrl;
class wxXmlNode;

class ZKScrapBook : public wxFrame {
public:
    // Window ids of the controls.
    enum {
        ID_CANVAS = 10001,
        ID_BACKGROUND_COLOUR = 10002,
        ID_ADD_IMAGE = 10003,
        ID_DELETE_ELEMENT = 10004,
        ID_TO_FRONT = 10005,
        ID_TO_BACK = 10006,
        ID_ADD_TEXT = 10007,
        ID_TEXT = 10008,
        ID_FACE = 10009,
        ID_BOLD = 10010,
        ID_ITALIC = 10011,
        ID_UNDERLINE = 10012,
        ID_SIZE = 10013,
        ID_TEXT_COLOUR = 10014,
        ID_ALIGN_LEFT = 10015,
        ID_ALIGN_CENTRE = 10016,
        ID_ALIGN_RIGHT = 10017,
        ID_SAVE = 10020,
        ID_TAB_PROJECTS = 10024,
        ID_TAB_DESIGN = 10025,
        ID_TAB_EDIT = 10026,
        ID_TAB_CLIPART = 10027,
        ID_TAB_SHARE = 10028,
        ID_PROJECTS_PANEL = 10029,
        ID_PROJECT_LIST = 10030,
        ID_NEW = 10031,
        ID_DELETE_PROJECT = 10032,
        ID_PREVIOUS_STEP = 10034,
        ID_NEXT_STEP = 10035,
        ID_PATTERNS = 10036,
        ID_FRAMES = 10037,
        ID_CATEGORY = 10040,
        ID_CLIPART = 10041,
        ID_DELETE_CLIPART = 10042,
        ID_PAPER = 10043,
        ID_PRINT = 10044,
        ID_EXPORT = 10046,
        ID_SHARE_PANEL = 10047,
        ID_PAGES_PANEL = 10053,
        ID_PAGES = 10054,
        ID_NEXT_PAGE = 10055,
        ID_PREVIOUS_PAGE = 10056,
        ID_ADD_PAGE = 10057,
        ID_DELETE_PAGE = 10058,
        ID_PRINT_ALL = 10059,
        ID_PRINT_SELECTED = 10060,
        ID_EXPORT_ALL = 10061,
        ID_EXPORT_SELECTED = 10062,
        ID_COPY = 10063
    };

    ZKScrapBook(wxWindow* parent, ContentItemList* photos, wxWindowID id, const wxString& title, const wxPoint& pos,
        const wxSize& size, long style, const wxString& name);
    ~ZKScrapBook() override;

    // The one workshop: an open one is shown and focused, else a new one is made with the standard window.
    static ZKScrapBook* Open(wxWindow* parent, ContentItemList* photos);

    // State the tests and the owner read.
    ScrapBookPage* GetCanvas() const { return canvas; }
    int GetStep() const { return step; }
    const wxString& GetProjectName() const { return projectName; }
    ZKOpenCropDlg* GetCropDialog() const { return cropDialog; }
    const wxString& GetProjectFolder() const { return projectFolder; }
    const wxString& GetImagesFolder() const { return imagesFolder; }
    const wxString& GetProjectsRoot() const { return projectsRoot; }
    const wxString& GetSamplesFolder() const { return samplesFolder; }
    wxXmlNode* GetProjectRoot() const { return projectRoot.get(); }
    wxXmlNode* GetCurrentPage() const { return currentPage; }
    int GetPageCount() const { return pageCount; }
    wxSize GetProjectPaperSize() const { return paperSize; }
    wxListBox* GetProjectList() const { return projectList; }
    int GetSampleCount() const { return sampleCount; }
    wxWindow* GetPanel(int id) const;
    ZKImgTable* GetPageTable() const { return pageTable; }
    wxTextCtrl* GetTextBox() const { return textBox; }
    bool AreTextToolsEnabled() const;

    // Operations of the handlers, callable without an event.
    void OpenProject();
    // False when the user cancels or a save the user asked for failed: then nothing may be dropped.
    bool AskSave();
    // False (after saying so) when the project could not be written; true also when there was nothing to write.
    bool Save();
    void AddPage();
    void DeletePage();
    void NextPage();
    void PreviousPage();
    void GoToPage(const wxString& name);
    bool CopyProject();
    void DeleteCurrentProject();
    // New project with a name and paper size, as after the dialog; false when refused.
    bool CreateProject(const wxString& name, const wxSize& paper);
    void ShowStep(int stepNumber, int tabId);
    bool IsSampleLocked();
    void EnableTextTools(bool on);
    void PreparePrint();
    // Writes the pages as JPEG files into the pictures folder's "Scrapbook Pages" and the album.
    void ExportPages(bool allPages);
    void ExportPage(wxXmlNode* page);
    void AddCroppedPhoto(const wxString& path);
    SBPrintout* GetPrintout() const { return printout; }
    wxPrintDialogData* GetPrintDialogData() const { return printDialogData.get(); }
    const wxString& GetExportFolder() const { return exportFolder; }

private:
    void InitFolders();
    void PlaceLanguagePlaceholders();
    void BuildLayout();
    void BuildTopBar(wxBoxSizer* row);
    wxPanel* BuildProjectsPanel();
    wxPanel* BuildPagesPanel();
    wxPanel* BuildDesignPanel();
    wxPanel* BuildEditPanel();
    wxPanel* BuildClipartPanel();
    void AddOrderRow(wxWindow* panel, wxSizer* sizer);
    wxPanel* BuildSharePanel();
    void BuildBottomBar(wxBoxSizer* bar);
    wxPanel* NewSidePanel(wxWindowID id, wxBoxSizer** sizer);
    XMLBitmapButton* GraphicButton(wxWindow* parent, wxWindowID id, const wxString& image, const wxString& tooltip);
    XMLBitmapButton* CaptionButton(
        wxWindow* parent, wxWindowID id, const wxString& image, const wxString& caption, const wxString& tooltip);
    void FillProjectList();
    void AddPageTile(int number, const wxString& name);
    void SyncDesignTables();
    void UpdatePageButtons();
    void SetStepButtons();
    void SelectStep(int id);
    void LoadCurrentPage(bool withImagesFolder);
    void StoreCanvas();
    int InsertUserProject(const wxString& name);
    void SetDisabledLook(int id, bool on);
    void SetLatched(int id, bool on);
    bool IsLatched(int id) const;
    wxString ReadSize() const;

    void OnTab(wxCommandEvent& event);
    void OnPreviousStep(wxCommandEvent& event);
    void OnNextStep(wxCommandEvent& event);
    void OnProjectSelected(wxCommandEvent& event);
    void OnProjectActivated(wxCommandEvent& event);
    void OnNewProject(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnDeleteProject(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnNextPage(wxCommandEvent& event);
    void OnPreviousPage(wxCommandEvent& event);
    void OnAddPage(wxCommandEvent& event);
    void OnDeletePage(wxCommandEvent& event);
    void OnLanguageChanged(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    void OnBackgroundColour(wxCommandEvent& event);
    void OnImageChosen(wxCommandEvent& event);
    void OnClipartCategory(wxCommandEvent& event);
    void OnAddText(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnFontFace(wxCommandEvent& event);
    void OnFontSize(wxCommandEvent& event);
    void OnBold(wxCommandEvent& event);
    void OnItalic(wxCommandEvent& event);
    void OnUnderline(wxCommandEvent& event);
    void OnTextColour(wxCommandEvent& event);
    void OnAlign(wxCommandEvent& event);
    void OnAddImage(wxCommandEvent& event);
    void OnCropDone(wxCommandEvent& event);
    void OnDeleteElement(wxCommandEvent& event);
    void OnToFront(wxCommandEvent& event);
    void OnToBack(wxCommandEvent& event);
    void OnTextSelected(wxCommandEvent& event);
    void OnOtherSelected(wxCommandEvent& event);
    void OnPrint(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);

    // A copy of the opening view's list: that list may go (a card pulled out) while this window is open.
    std::unique_ptr<ContentItemList> photos;
    wxString graphicsFolder;
    wxString clipartFolder;
    wxString framesFolder;
    wxString patternsFolder;
    wxString samplesFolder;
    wxString projectsRoot;
    wxString exportFolder;
    wxString projectName;
    wxString projectFolder;
    wxString imagesFolder;
    wxArrayString userProjects;
    int sampleCount = 0;
    std::unique_ptr<wxXmlNode> projectRoot;
    // The open project's file is there but does not read: nothing may replace it.
    bool projectUnreadable = false;
    bool projectIsSample = false;
    wxXmlNode* currentPage = nullptr;
    int pageCount = 0;
    wxSize paperSize = wxSize(1200, 1600);
    int step = 1;
    wxColourData textColour;
    wxBitmap pageTile;
    wxPrintData printData;
    std::unique_ptr<wxPrintDialogData> printDialogData;
    std::unique_ptr<wxPrinter> printer;
    SBPrintout* printout = nullptr;
    ZKOpenCropDlg* cropDialog = nullptr;

    ScrapBookPage* canvas = nullptr;
    wxListBox* projectList = nullptr;
    ZKImgTable* pageTable = nullptr;
    ZKImgTable* patternTable = nullptr;
    ZKImgTable* frameTable = nullptr;
    ZKImgTable* clipartTable = nullptr;
    wxChoice* categoryChoice = nullptr;
    wxChoice* faceChoice = nullptr;
    wxComboBox* sizeBox = nullptr;
    wxTextCtrl* textBox = nullptr;
    wxChoice* paperChoice = nullptr;
    wxRadioButton* printAll = nullptr;
    wxRadioButton* exportAll = nullptr;
    wxStaticBitmap* logo = nullptr;
    wxPanel* panels[7] = {};

    wxDECLARE_EVENT_TABLE();
};
