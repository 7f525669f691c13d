// The sticker maker: lists the sticker projects of the user's Stickers folder, creates, opens, saves and
// deletes them, edits the design on the sticker canvas (colour, photo, texts, clip art) and prints the
// sheet. One window of its name at a time.
#pragma once
#include <memory>

#include <functional>

#include <wx/cmndata.h>
#include <wx/colourdata.h>
#include <wx/frame.h>

#include "projects/StickerTemplate.h"

class ContentItemList;
class StickersPage;
class StickersPrintout;
class XMLBitmapButton;
class ZKImgTable;
class ZKOpenCropDlg;
class ZKRadioButton;
class ZKSlider;
class wxBoxSizer;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxIntTextCtrl;
class wxListBox;
class wxPrintData;
class wxPrintDialogData;
class wxPrinter;
class wxPrintout;
class wxTextCtrl;

class ZKStickers : public wxFrame
{
public:
    enum
    {
        kWindowId = 10000,
        kPageId = 10001,
        kColourId = 10002,
        kSetImageId = 10003,
        kDeleteTextId = 10004,
        kToFrontId = 10005,
        kAddTextId = 10006,
        kTextId = 10007,
        kFontId = 10008,
        kBoldId = 10009,
        kItalicId = 10010,
        kUnderlineId = 10011,
        kSizeId = 10012,
        kTextColourId = 10013,
        kAlignLeftId = 10014,
        kAlignCentreId = 10015,
        kAlignRightId = 10016,
        kSaveId = 10019,
        kProjectsTabId = 10024,
        kEditTabId = 10026,
        kClipartTabId = 10027,
        kPrintTabId = 10028,
        kProjectsPanelId = 10029,
        kProjectListId = 10030,
        kNewProjectId = 10031,
        kDeleteProjectId = 10032,
        kPrevId = 10034,
        kNextId = 10035,
        kCategoryId = 10040,
        kClipartTableId = 10041,
        kDeleteClipartId = 10042,
        kPrintId = 10044,
        kPrintPanelId = 10047,
        kZoomId = 10052,
        kRemoveImageId = 10053,
        kToBackId = 10054,
        kFillPageId = 10055,
        kPositionId = 10057,
        kFromId = 10059,
        kToId = 10060,
        kLeftMarginId = 10061,
        kTopMarginId = 10062,
        kAdjustId = 10063,
        kCloseId = 5100
    };
    // Margin adjustments of the two choices, thousandths of an inch, by entry.
    static const int kAdjustments[7];

    ZKStickers(wxWindow* parent, ContentItemList* photos, wxWindowID id, const wxString& title,
               const wxPoint& position, const wxSize& size, long style, const wxString& name);
    ~ZKStickers() override;

    // Brings the open window of the translated name "Stickers" forward, or makes one over the photos.
    static ZKStickers* Open(wxWindow* parent, ContentItemList* photos);

    // The colour chooser: false when cancelled. Tests put their own answer here.
    std::function<bool(wxWindow* parent, wxColourData& data)> chooseColour;
    // Prints the prepared printout; tests print to a device of their own.
    std::function<bool(wxPrinter& printer, wxPrintout& printout)> runPrint;

    // What the controls do, public so that tests drive the window as a user would.
    void SelectStep(int buttonId);
    void ShowStep(int buttonId);
    void RefreshProjectList();
    void LoadSelectedProject();
    bool AskSaveIfModified();
    void SaveProject();
    void NewProject();
    void NewProjectWith(const wxString& name, const StickerTemplate& stock);
    void DeleteProject();
    void EnableTextTools(bool enable);
    void PreparePrint();
    void OnPrint();

    StickersPage* GetPage() const { return page; }
    StickersPrintout* GetPrintout() const { return printout; }
    wxPrintData* GetPrintData() const { return printData; }
    wxListBox* GetProjectList() const { return projectList; }
    int GetStep() const { return step; }
    const wxString& GetProjectName() const { return projectName; }
    const wxString& GetProjectsFolder() const { return projectsFolder; }
    const wxString& GetImagesFolder() const { return imagesFolder; }
    wxString ProjectFile(const wxString& name) const;
    ZKOpenCropDlg* GetCropDialog() const { return cropDialog; }
    wxColourData& GetTextColourData() { return textColour; }

private:
    void BuildLayout();
    wxSizer* BuildTabRow();
    wxSizer* BuildProjectsPanel();
    wxSizer* BuildEditPanel();
    wxSizer* BuildClipartPanel();
    wxSizer* BuildPrintPanel();
    wxSizer* BuildBottomRow();
    XMLBitmapButton* Caption(wxWindow* parent, int id, const char* text, const wxString& graphic = wxString());
    XMLBitmapButton* Icon(int id, const wxString& graphic, const char* tooltip);
    wxWindow* Title(const char* text);
    bool RequireProject();
    void SetProjectTitle();
    void SetRangeFields();
    int SelectedAlignment() const;
    void ShowCategory();
    void SetLabelRange(int from, int to);

    void OnButton(wxCommandEvent& event);
    void OnProjectChosen(wxCommandEvent& event);
    void OnText(wxCommandEvent& event);
    void OnFontChoice(wxCommandEvent& event);
    void OnSizeBox(wxCommandEvent& event);
    void OnCategory(wxCommandEvent& event);
    void OnRangeText(wxCommandEvent& event);
    void OnAdjustToggled(wxCommandEvent& event);
    void OnRadio(wxCommandEvent& event);
    void OnZoom(wxScrollEvent& event);
    void OnPageChanged(wxCommandEvent& event);
    void OnItemChanged(wxCommandEvent& event);
    void OnCropDone(wxCommandEvent& event);
    void OnClipartChosen(wxCommandEvent& event);
    void OnLanguageChanged(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    StickersPage* page = nullptr;
    wxPrintData* printData = nullptr;
    wxPrintDialogData* printDialogData = nullptr;
    wxPrinter* printer = nullptr;
    StickersPrintout* printout = nullptr;
    wxColourData textColour;
    int step = 1;
    wxString projectName;
    wxString projectsFolder;
    wxString imagesFolder;
    wxString graphicsFolder;
    wxString clipartRoot;
    wxString templateFolder;
    // A copy of the opening view's list: that list may go (a card pulled out) while this window is open.
    std::unique_ptr<ContentItemList> photos;
    ZKOpenCropDlg* cropDialog = nullptr;

    wxBoxSizer* workRow = nullptr;
    wxSizer* panels[4] = {};
    XMLBitmapButton* tabs[4] = {};
    wxWindow* logo = nullptr;
    wxListBox* projectList = nullptr;
    XMLBitmapButton* deleteProjectButton = nullptr;
    XMLBitmapButton* prevButton = nullptr;
    XMLBitmapButton* nextButton = nullptr;
    ZKSlider* zoomSlider = nullptr;
    wxTextCtrl* textBox = nullptr;
    wxChoice* fontChoice = nullptr;
    wxComboBox* sizeBox = nullptr;
    XMLBitmapButton* textTools[7] = {};  // bold, italic, underline, colour, left, centre, right
    wxChoice* categoryChoice = nullptr;
    ZKImgTable* clipartTable = nullptr;
    ZKRadioButton* fillPage = nullptr;
    ZKRadioButton* positionStickers = nullptr;
    wxIntTextCtrl* fromField = nullptr;
    wxIntTextCtrl* toField = nullptr;
    wxCheckBox* adjustBox = nullptr;
    wxChoice* leftMargin = nullptr;
    wxChoice* topMargin = nullptr;

    wxDECLARE_EVENT_TABLE();
};
