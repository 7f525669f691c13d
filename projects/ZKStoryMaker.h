// The story and diary maker: the window in which the user writes story books (numbered chapters) and
// diaries (dated entries). Every project has a cover and pages; each page is laid out by a skin template
// with up to four rich-text fields, a picture, a background colour and a picture frame. The projects and
// their pages live in Stories.xml, each field's text in a rich-text file of its own beside it.
#pragma once

#include <memory>
#include <vector>
#include <wx/cmndata.h>
#include <wx/datetime.h>
#include <wx/frame.h>

class ContentItemList;
class DlgDiaryDatePicker;
class StoryPageFields;
class StoryPanel;
class StoryPrintout;
class StoryProject;
struct StoryPageValues;
class XMLBitmapButton;
class ZKBitmapSizer;
class ZKImgTable;
class ZKTextFormatPanel;
class wxBoxSizer;
class wxChoice;
class wxImgListCtrl;
class wxListEvent;
class wxRichTextCtrl;
class wxListBox;
class wxPanel;
class wxPrintDialogData;
class wxPrinter;
class wxSizer;
class wxTrnspStaticText;

class ZKStoryMaker : public wxFrame
{
public:
    enum
    {
        ID_MY_BOOKS = 101,
        ID_MY_DIARY = 102,
        ID_TAB_LAYOUT = 103,
        ID_TAB_PROJECTS = 104,
        ID_TAB_DESIGN = 105,
        ID_TAB_FRAMES = 106,
        ID_TAB_PRINT = 108,
        ID_NEXT = 111,
        ID_PREVIOUS = 112,
        ID_NEW_BOOK = 113,
        ID_NEW_DIARY = 114,
        ID_PRINT = 115,
        ID_NEW_PAGE = 116,
        ID_DELETE_PAGE = 118,
        ID_PAGE_LIST = 119,
        ID_SET_IMAGE = 120,
        ID_PAPER = 121,
        ID_CHAPTER_PANEL = 122,
        ID_CANVAS = 124,
        ID_LAYOUT_PANEL = 125,
        ID_PROJECTS_PANEL = 126,
        ID_DIARY_LIST_PANEL = 127,
        ID_BOOK_LIST_PANEL = 128,
        ID_DESIGN_PANEL = 129,
        ID_FRAMES_PANEL = 130,
        ID_PRINT_PANEL = 132,
        ID_FRAME_TABLE = 157,
        ID_BOOK_LIST = 161,
        ID_DIARY_LIST = 162,
        ID_TEMPLATE_TABLE = 163,
        ID_TEMPLATE_FOLDER = 164,
        ID_BACKGROUND_COLOUR = 165,
        ID_SAVE = 5003,
        ID_PRINT_ALL = 5010,
        ID_DELETE_PROJECT = 5038,
        ID_CLOSE = 5100,
        ID_LABEL = 5105
    };
    // Modes, also the project types of Stories.xml.
    enum { MODE_BOOK = 0, MODE_DIARY = 1 };

    ZKStoryMaker(int mode, wxWindow* parent, ContentItemList* photos, wxWindowID id, const wxString& title,
        const wxPoint& pos, const wxSize& size, long style, const wxString& name);
    ~ZKStoryMaker() override;

    // The one maker window: an open one ("StoryMaker") is shown and focused, else a new one is made.
    static ZKStoryMaker* Open(wxWindow* parent, ContentItemList* photos, int mode);

    // State the tests read.
    int GetMode() const { return mode; }
    const wxString& GetProjectName() const { return projectName; }
    const wxString& GetPageId() const { return pageId; }
    bool IsCoverShown() const { return coverShown; }
    const wxDateTime& GetEntryDate() const { return entryDate; }
    StoryPanel* GetCanvas() const { return canvas; }
    ZKTextFormatPanel* GetTextTools() const { return textTools; }
    wxListBox* GetBookList() const { return bookList; }
    wxListBox* GetDiaryList() const { return diaryList; }
    wxImgListCtrl* GetPageList() const { return pageList; }
    ZKImgTable* GetFrameTable() const { return frameTable; }
    ZKImgTable* GetTemplateTable() const { return templateTable; }
    wxChoice* GetTemplateFolderChoice() const { return templateFolder; }
    wxChoice* GetPaperChoice() const { return paperChoice; }
    wxTrnspStaticText* GetPageLabel() const { return pageLabel; }
    XMLBitmapButton* GetBookDeleteButton() const { return bookDelete; }
    XMLBitmapButton* GetDiaryDeleteButton() const { return diaryDelete; }
    wxPanel* GetToolPanel(int id) const;
    int GetSelectedTab() const;
    bool IsDrawnDisabled(int id) const;

    StoryProject* GetModel() const { return model.get(); }
    StoryPageFields* GetFields() const { return fields.get(); }
    StoryPrintout* GetPrintout() const { return printout.get(); }
    wxPrinter* GetPrinter() const { return printer.get(); }
    DlgDiaryDatePicker* GetDatePicker() const { return datePicker; }

    // Tabs.
    void UpdateTabStates();
    void SelectTab(int tab, wxPanel* panel);

    // The workflow behind the buttons, callable without an event.
    void ResetProject();
    bool IsPageModified() const;
    bool CanSavePage() const;
    bool SavePage();
    // SavePage, telling the user when it failed; false then.
    bool SavePageOrSay();
    // True when nothing was left unsaved (nothing to save, saved, or the user declined saving).
    bool SaveIfModified();
    bool SaveIfNeeded(bool ask, bool force);
    bool PromptedSave();
    bool OpenProject(bool openFirst);
    // New Book or New Diary after the name dialog; false when cancelled or refused.
    bool CreateProject(bool diary);
    bool OpenCover(const wxString& templateOverride);
    bool OpenChapter(const wxString& id, const wxString& templateOverride);
    bool OpenFirstPage(const wxString& templateOverride);
    bool NewChapter(const wxString& id);
    // storeAtOnce: the new page is saved when it counts as modified; otherwise it stays unsaved until edited.
    bool NewDiaryEntry(const wxDateTime& date, bool storeAtOnce = true);
    void SetPageColour(const wxColour& colour);

private:
    // Layout.
    void BuildLayout(ContentItemList* photos);
    void BuildTabBar(wxSizer* bar);
    wxPanel* BuildProjectsPanel();
    wxPanel* BuildProjectList(wxWindow* parent, wxWindowID panelId, wxWindowID listId, wxWindowID newId,
        const char* newCaption, const char* deleteTooltip, wxListBox** list, XMLBitmapButton** deleteButton);
    wxSizer* BuildCentre(ContentItemList* photos);
    wxSizer* BuildToolColumn();
    wxPanel* NewToolPanel(wxWindowID id, ZKBitmapSizer** sizer, const char* title, int minWidth = -1,
        int minHeight = -1);
    void BuildBottomBar(wxSizer* bar);
    XMLBitmapButton* GraphicButton(wxWindow* parent, wxWindowID id, const wxString& bitmap, const char* tooltip);
    XMLBitmapButton* CaptionButton(wxWindow* parent, wxWindowID id, const wxString& bitmap, const char* caption,
        const wxString& section = wxT("Dialogs"));
    void LoadFrames();
    void SetDisabledLook(int id, bool on);
    void SetSelectedLook(int id, bool on);

    // Tab handlers.
    void OnTab(wxCommandEvent& event);
    void OnNextOrPrevious(wxCommandEvent& event);
    void OnBackgroundColour(wxCommandEvent& event);
    void OnSetImage(wxCommandEvent& event);
    void OnImageChosen(wxCommandEvent& event);
    void OnLanguageChanged(wxCommandEvent& event);

    // Workflow.
    void UpdateTitle();
    void SetPageId(const wxString& id);
    void ShowCover(bool cover);
    void SelectTemplateFolder(int index);
    void RefreshPageList();
    StoryPageValues CurrentPageValues() const;
    bool SaveChapter();
    bool SaveProject();
    void SaveFields();
    void FillProjectLists();
    void UpdateDeleteButton(int type);
    void ShowList(bool diary);
    bool ApplyDefaultTemplate();
    void FillTemplateFolders();
    void LoadTemplateThumbnails();

    void OnClose(wxCloseEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnPrint(wxCommandEvent& event);
    void OnNewProject(wxCommandEvent& event);
    void OnDeleteProject(wxCommandEvent& event);
    void OnNewPage(wxCommandEvent& event);
    void OnDeletePage(wxCommandEvent& event);
    void OnPageSelected(wxListEvent& event);
    void OnProjectSelected(wxCommandEvent& event);
    void OnShowList(wxCommandEvent& event);
    void OnTemplateFolder(wxCommandEvent& event);
    void OnTextTool(wxCommandEvent& event);
    void OnFieldClicked(wxRichTextCtrl* field);

    int mode;
    wxString projectName;
    wxString templateName;
    bool coverShown = false;
    wxDateTime entryDate;
    wxString pageId;
    // The stored id of each row of the page list (the cover's label first).
    std::vector<wxString> pageIds;
    wxString framesFolder;
    std::unique_ptr<StoryProject> model;
    std::unique_ptr<StoryPageFields> fields;
    std::unique_ptr<StoryPrintout> printout;
    DlgDiaryDatePicker* datePicker = nullptr;

    wxPrintData printData;
    std::unique_ptr<wxPrintDialogData> printDialogData;
    std::unique_ptr<wxPrinter> printer;

    StoryPanel* canvas = nullptr;
    ZKTextFormatPanel* textTools = nullptr;
    ZKBitmapSizer* tabBar = nullptr;
    wxBoxSizer* toolColumn = nullptr;
    ZKBitmapSizer* projectsSizer = nullptr;
    wxPanel* projectsPanel = nullptr;
    wxPanel* bookListPanel = nullptr;
    wxPanel* diaryListPanel = nullptr;
    wxListBox* bookList = nullptr;
    wxListBox* diaryList = nullptr;
    XMLBitmapButton* bookDelete = nullptr;
    XMLBitmapButton* diaryDelete = nullptr;
    wxPanel* chapterPanel = nullptr;
    wxTrnspStaticText* chapterLabel = nullptr;
    wxImgListCtrl* pageList = nullptr;
    wxPanel* layoutPanel = nullptr;
    wxChoice* templateFolder = nullptr;
    ZKImgTable* templateTable = nullptr;
    wxPanel* designPanel = nullptr;
    wxPanel* framesPanel = nullptr;
    ZKImgTable* frameTable = nullptr;
    wxPanel* printPanel = nullptr;
    wxChoice* paperChoice = nullptr;
    wxTrnspStaticText* pageLabel = nullptr;

    wxDECLARE_EVENT_TABLE();
};
