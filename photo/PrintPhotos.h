// The window that prints photos several to a page: the strip of the chosen photos, a framed preview of one
// page, rows and columns, paper, orientation and copies, paging, and printing through the system dialog.
#pragma once

#include <memory>
#include <wx/cmndata.h>

#include "views/PhotoWizardBase.h"

class ContentItemList;
class PhotoPrintPreview;
class PhotoPrintout;
class XMLBitmapButton;
class ZKSlider;
class ZKTrnspStaticText;
class wxChoice;
class wxIntTextCtrl;
class wxPrinter;
class wxScrollEvent;
class wxSizer;

class PrintPhotos : public PhotoWizardBase
{
public:
    PrintPhotos(ContentItemList* list, wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxString& subtitle, const wxPoint& position, const wxSize& size, long style,
                const wxString& name);
    ~PrintPhotos() override;

    // The window as the program opens it (list may be null), handed to DisposeWizardFrame; null when it
    // was not made (one is open already).
    static PrintPhotos* Open(ContentItemList* list, wxWindow* parent);

    void OnLanguageChanged() override;
    void UpdateTitle() override;

    void ResetSettings();
    // Takes rows and columns from the sliders.
    void ApplyGrid();
    void LayoutPreview();
    // 1 portrait, 2 landscape.
    void ApplyOrientation(int orientation);
    void ChoosePaper(int index);
    // "Print" (the shown page) or "Print all" through the system dialog; true when printing was done.
    bool PrintPages(bool all);

    PhotoPrintPreview* GetPreview() const { return preview; }
    PhotoPrintout* GetPrintPrintout() const { return printPrintout.get(); }
    PhotoPrintout* GetPreviewPrintout() const { return previewPrintout.get(); }
    const wxPrintData& GetPrintData() const { return printData; }
    ZKSlider* GetRowsSlider() const { return rowsSlider; }
    ZKSlider* GetColumnsSlider() const { return columnsSlider; }
    wxChoice* GetPaperChoice() const { return paperChoice; }
    wxIntTextCtrl* GetCopiesField() const { return copiesField; }
    wxString GetPageNumberText() const;
    wxString GetPageCountText() const;
    bool IsLandscape() const { return landscape; }
    // The preview's place: the area the sizer gives it.
    wxRect GetPreviewArea() const;

private:
    void Init();
    void CreateContent();
    wxSizer* CreateSettingsPanel();
    wxSizer* CreateBottomPanel();
    void FillPaperList();
    ZKSlider* AddSliderRow(wxSizer* panel, const wxString& label, const wxString& key, ZKTrnspStaticText*& value);
    void ShowPageNumber(int page);
    void LayoutPageGroup();

    void OnRowsScroll(wxScrollEvent& event);
    void OnColumnsScroll(wxScrollEvent& event);
    void OnPaper(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnStripSelection(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);

    PhotoPrintPreview* preview;
    ZKSlider* rowsSlider;
    ZKSlider* columnsSlider;
    ZKTrnspStaticText* rowsValue;
    ZKTrnspStaticText* columnsValue;
    wxIntTextCtrl* copiesField;
    wxChoice* paperChoice;
    XMLBitmapButton* portraitButton;
    XMLBitmapButton* landscapeButton;
    ZKTrnspStaticText* pageNumber;
    ZKTrnspStaticText* pageCount;
    wxSizer* previewArea;
    wxSizer* pageGroup;
    bool landscape;

    wxPrintData printData;
    std::unique_ptr<wxPrintDialogData> printDialogData;
    std::unique_ptr<wxPrinter> printer;
    std::unique_ptr<PhotoPrintout> printPrintout;
    std::unique_ptr<PhotoPrintout> previewPrintout;
    wxString previousPageImage;
    wxString nextPageImage;
};
