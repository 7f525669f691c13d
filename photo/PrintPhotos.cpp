/*
 * Builds the photo printing window and keeps its controls, the print settings and two printouts in
 * step. One printout feeds the preview and the other the printer; both get the same items and the
 * same grid, so the preview shows what will be printed. Changes of grid, paper or orientation end
 * in LayoutPreview, which gives the preview the shape of the sheet. Printing hands printData to
 * the wxPrinter and, when it succeeds, copies the dialog's choices back into the controls. The
 * printouts must exist before the contents are built, and the contents before the settings are
 * reset.
 */
#include "photo/PrintPhotos.h"

#include <algorithm>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/paper.h>
#include <wx/print.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/xml/xml.h>

#include "app/common/ImageUtils.h"
#include "app/common/PaperSizes.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItemList.h"
#include "photo/PhotoPrintPreview.h"
#include "photo/PhotoPrintout.h"
#include "ui/DialogLayout.h"
#include "ui/SkinControlRows.h"
#include "ui/SkinDocument.h"
#include "ui/SkinMenus.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/ZKSlider.h"
#include "ui/wxIntTextCtrl.h"
#include "ui/wxTrnspStaticText.h"

namespace {

constexpr int kWindowId = 6006;
// Scroll events are bound by these two ids, so they must equal the ids CreateSlider gives the
// sliders.
constexpr int kRowsSliderId = 131 + kSkinIdOffset;
constexpr int kColumnsSliderId = 132 + kSkinIdOffset;
constexpr int kPreviewId = 1001;
constexpr int kPaperId = 1002;
constexpr int kCopiesId = 1003;
// The ids from here to kPrintId must stay consecutive: the constructor binds the button handler to
// the whole range 1004 to 1009. kCloseId lies outside it and is bound separately.
constexpr int kLandscapeId = 1004;
constexpr int kPortraitId = 1005;
constexpr int kPreviousPageId = 1006;
constexpr int kNextPageId = 1007;
constexpr int kPrintAllId = 1008;
constexpr int kPrintId = 1009;
constexpr int kCloseId = 5101;

// A slider reports each kind of movement as its own event type. Binding all of them makes the grid
// follow the thumb during a drag, not just on release.
const wxEventTypeTag<wxScrollEvent> kSliderScrollEvents[] = {
    wxEVT_SCROLL_TOP,        wxEVT_SCROLL_BOTTOM,       wxEVT_SCROLL_LINEUP,
    wxEVT_SCROLL_LINEDOWN,   wxEVT_SCROLL_PAGEUP,       wxEVT_SCROLL_PAGEDOWN,
    wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED,
};

wxString Number(int value) { return wxString::Format(wxT("%d"), value); }

// The fallback covers three cases: no skin, no such element, and an element without the attribute.
wxString SkinAttribute(const wxString& section, const wxString& name, const wxString& fallback)
{
    const SkinDocument* skin = GetSkinDocument();
    const wxXmlNode* element = skin ? skin->FindElement(section) : nullptr;
    return element ? element->GetAttribute(name, fallback) : fallback;
}

// The untranslated key goes in beside its translation. Plain numbers such as "1" also pass through
// here, as wxGetTranslation returns a string it has no translation for unchanged.
ZKTrnspStaticText* Label(wxWindow* parent, const wxString& key, const wxString& section = wxT("Dialogs"))
{
    return new wxTrnspStaticText(parent, wxID_STATIC, key, wxGetTranslation(key), section);
}

void AddSeparator(wxWindow* parent, wxSizer* panel)
{
    // When the picture can't be loaded the panel simply gets no separator.
    wxBitmap separator;
    if (separator.LoadFile(FindDialogGraphic(wxT("separator_edit.png")), wxBITMAP_TYPE_PNG))
        panel->Add(new wxStaticBitmap(parent, wxID_STATIC, separator), 0,
                   wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 6);
}

}  // namespace

// When Create fails the constructor stops early: the printouts and control pointers stay null and
// no handler is bound. The subtitle parameter is ignored.
PrintPhotos::PrintPhotos(ContentItemList* list, wxWindow* parent, wxWindowID id, const wxString& caption,
                         const wxString&, const wxPoint& position, const wxSize& size, long style,
                         const wxString& name)
    : preview(nullptr),
      rowsSlider(nullptr),
      columnsSlider(nullptr),
      rowsValue(nullptr),
      columnsValue(nullptr),
      copiesField(nullptr),
      paperChoice(nullptr),
      portraitButton(nullptr),
      landscapeButton(nullptr),
      pageNumber(nullptr),
      pageCount(nullptr),
      previewArea(nullptr),
      pageGroup(nullptr),
      landscape(true)
{
    Init();
    ResetState();
    SetItems(list, 1, true);
    if (!Create(parent, id, caption, position, size, style, name))
        return;
    // CreateContent passes the preview printout to the preview window, and ResetSettings uses both
    // printouts without a check, so they are made first.
    printPrintout = std::make_unique<PhotoPrintout>();
    previewPrintout = std::make_unique<PhotoPrintout>();
    CreateContent();
    // The preview area keeps its minimum: the window grows beyond its standard size where it must.
    const wxSize fitting = sizer->ComputeFittingWindowSize(this);
    // Each dimension takes the larger of the requested and the fitting size: a request of 640 x
    // 480 with a fitting size of 700 x 460 gives 700 x 480.
    SetMinSize(fitting);
    SetSize(wxSize(std::max(size.x, fitting.x), std::max(size.y, fitting.y)));
    Centre(wxBOTH);
    AttachBitmapSizers(this);
    ResetSettings();
    ApplyOrientation(wxLANDSCAPE);

    for (const auto& type : kSliderScrollEvents) {
        Bind(type, &PrintPhotos::OnRowsScroll, this, kRowsSliderId);
        Bind(type, &PrintPhotos::OnColumnsScroll, this, kColumnsSliderId);
    }
    Bind(wxEVT_CHOICE, &PrintPhotos::OnPaper, this, kPaperId);
    Bind(wxEVT_BUTTON, &PrintPhotos::OnButton, this, kLandscapeId, kPrintId);
    Bind(wxEVT_BUTTON, &PrintPhotos::OnButton, this, kCloseId);
    Bind(EVT_CONTENT_SELECTION_CHANGED, &PrintPhotos::OnStripSelection, this);
    Bind(wxEVT_SIZE, &PrintPhotos::OnSize, this);
}

// Either printout may be null here, when Create failed in the constructor.
PrintPhotos::~PrintPhotos()
{
    // The pictures the printouts loaded go while the items they belong to still exist.
    if (printPrintout)
        printPrintout->ReleaseImages();
    if (previewPrintout)
        previewPrintout->ReleaseImages();
}

PrintPhotos* PrintPhotos::Open(ContentItemList* list, wxWindow* parent)
{
    auto* window = new PrintPhotos(list, parent, kWindowId, wxTRANSLATE("Print Photos"), _("Print Photos"),
                                   wxDefaultPosition, wxSize(640, 480),
                                   wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT |
                                       wxCLIP_CHILDREN,
                                   wxT("PrintPhoto"));
    // The result is read before the hand-over, so the window isn't touched once DisposeWizardFrame
    // has it.
    const bool made = window->IsCreated();
    DisposeWizardFrame(window);
    return made ? window : nullptr;
}

void PrintPhotos::Init()
{
    printData.SetOrientation(wxLANDSCAPE);
    // wxPrinter keeps its own copy of the dialog data. Later changes to printData reach it only
    // through SetPrintData, as in ApplyOrientation and PrintPages.
    printDialogData = std::make_unique<wxPrintDialogData>(printData);
    printer = std::make_unique<wxPrinter>(printDialogData.get());
    previousPageImage = SkinAttribute(wxT("PrintBottomPanelPageRef"), wxT("page_btn_prev"), wxT("btn_previous.png"));
    nextPageImage = SkinAttribute(wxT("PrintBottomPanelPageRef"), wxT("page_btn_next"), wxT("btn_next.png"));
}

// --- layout ---

void PrintPhotos::CreateContent()
{
    if (SkinDocument* skin = GetSkinDocument()) {
        const wxColour background = skin->GetColour(wxT("ExtFrame"), wxT("BackgroundColor"));
        if (background.IsOk())
            SetBackgroundColour(background);
    }
    auto* frame = new ZKBitmapSizer(wxVERTICAL, this, wxT("ExtFrame"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // This sizer holds nothing but a spacer and only reserves room. The preview itself is in no
    // sizer, since it must keep the proportions of the paper; LayoutPreview centres it in this
    // area.
    previewArea = new wxBoxSizer(wxVERTICAL);
    previewArea->SetMinSize(350, 350);
    previewArea->AddStretchSpacer(1);
    preview = new PhotoPrintPreview(this, kPreviewId, wxString(), previewPrintout.get(), wxDefaultPosition,
                                    wxSize(350, 350), wxBORDER_NONE);
    if (SkinDocument* skin = GetSkinDocument()) {
        const wxColour background = skin->GetColour(wxT("PrintPreview"), wxT("BackgroundColor"));
        if (background.IsOk())
            preview->SetBackgroundColour(background);
    }
    row->Add(previewArea, 1, wxEXPAND | wxALL, 8);
    row->Add(CreateSettingsPanel(), 0, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 8);
    frame->Add(row, 1, wxEXPAND);
    frame->Add(CreateBottomPanel(), 0, wxEXPAND);
    sizer->Add(frame, 1, wxEXPAND);
    Layout();
}

// Returns null when there is no skin or no slider could be made. The value label is set in either
// case, and ApplyGrid then counts the missing slider as 1.
ZKSlider* PrintPhotos::AddSliderRow(wxSizer* panel, const wxString& label, const wxString& key,
                                    ZKTrnspStaticText*& value)
{
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(Label(this, label), 0, wxALIGN_CENTER_VERTICAL);
    value = Label(this, wxT("1"));
    line->Add(value, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    panel->Add(line, 0, wxLEFT | wxRIGHT | wxTOP, 6);
    ZKSlider* slider = nullptr;
    if (const SkinDocument* skin = GetSkinDocument())
        slider = CreateSlider(*skin, wxT("PrintPhotos"), &key, this);
    if (slider)
        panel->Add(slider, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    return slider;
}

wxSizer* PrintPhotos::CreateSettingsPanel()
{
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("PrintRightPanel"));
    panel->Add(Label(this, wxTRANSLATE("Print settings"), wxT("DialogsTitle")), 0, wxLEFT | wxRIGHT | wxTOP, 6);
    AddSeparator(this, panel);
    rowsSlider = AddSliderRow(panel, wxTRANSLATE("Number of rows:"), wxT("NumRows"), rowsValue);
    columnsSlider = AddSliderRow(panel, wxTRANSLATE("Number of columns:"), wxT("NumCols"), columnsValue);
    AddSeparator(this, panel);

    auto* grid = new wxFlexGridSizer(3, 2, 5, 5);
    grid->Add(Label(this, wxTRANSLATE("Paper size:")), 0, wxALIGN_CENTER_VERTICAL);
    // The paper names are long; the preview keeps the room.
    paperChoice = new wxChoice(this, kPaperId, wxDefaultPosition, wxSize(180, -1));
    FillPaperList();
    grid->Add(paperChoice, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(Label(this, wxTRANSLATE("Orientation:")), 0, wxALIGN_CENTER_VERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    landscapeButton = new XMLBitmapButton(this, kLandscapeId, FindDialogGraphic(wxT("btn_landscape.png")),
                                          wxDefaultPosition, wxT("TimeLine"));
    portraitButton = new XMLBitmapButton(this, kPortraitId, FindDialogGraphic(wxT("btn_portrait.png")),
                                         wxDefaultPosition, wxT("TimeLine"));
    // Takes the member pointer by reference so that it can clear it. A button without a parent was
    // not made; its pointer becomes null, which the later checks in this method and in
    // ApplyOrientation rely on. The parent is read before AddDialogButton receives the button.
    const auto place = [buttons](XMLBitmapButton*& button) {
        const bool made = button->GetParent() != nullptr;
        AddDialogButton(buttons, button, wxRIGHT, 4);
        if (!made)
            button = nullptr;
    };
    place(landscapeButton);
    place(portraitButton);
    if (landscapeButton)
        landscapeButton->SetTooltipKey(wxTRANSLATE("Landscape"));
    if (portraitButton)
        portraitButton->SetTooltipKey(wxTRANSLATE("Portrait"));
    grid->Add(buttons, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(Label(this, wxTRANSLATE("Copies:")), 0, wxALIGN_CENTER_VERTICAL);
    copiesField = new wxIntTextCtrl(this, kCopiesId, wxT("1"), wxDefaultPosition, wxSize(70, -1));
    copiesField->minimum = 1;
    copiesField->maximum = 999;
    grid->Add(copiesField, 0, wxALIGN_CENTER_VERTICAL);
    panel->Add(grid, 0, wxALL, 6);
    return panel;
}

wxSizer* PrintPhotos::CreateBottomPanel()
{
    auto* bar = new ZKBitmapSizer(wxHORIZONTAL, this, wxT("ExtFrameBottomPanel"));
    auto* group = new ZKBitmapSizer(wxHORIZONTAL, this, wxT("PrintBottomPanelPageRef"));
    // Kept so that LayoutPageGroup can arrange the group again when the page numbers change width.
    pageGroup = group;
    AddDialogButton(group, new XMLBitmapButton(this, kPreviousPageId, FindDialogGraphic(previousPageImage),
                                               wxDefaultPosition, wxT("TimeLine")),
                    wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    group->Add(Label(this, wxTRANSLATE("Page")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    pageNumber = Label(this, wxT("0"));
    group->Add(pageNumber, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    group->Add(Label(this, wxTRANSLATE("of")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    pageCount = Label(this, wxT("0"));
    group->Add(pageCount, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    AddDialogButton(group, new XMLBitmapButton(this, kNextPageId, FindDialogGraphic(nextPageImage),
                                               wxDefaultPosition, wxT("TimeLine")),
                    wxALIGN_CENTER_VERTICAL, 0);
    bar->Add(group, 0, wxALIGN_CENTER_VERTICAL | wxALL, 10);
    bar->AddStretchSpacer(1);
    const wxString graphic = FindDialogGraphic(wxT("wiz_btn_bottom.png"));
    // wxTRANSLATE only marks the text for the translation catalogue. The loop passes each button
    // both the key and its current translation.
    const std::pair<int, const char*> buttons[] = {
        {kPrintAllId, wxTRANSLATE("Print all")}, {kPrintId, wxTRANSLATE("Print")}, {kCloseId, wxTRANSLATE("Close")}};
    for (const auto& [id, key] : buttons) {
        const wxString caption = wxString::FromUTF8(key);
        AddDialogButton(bar,
                        new XMLBitmapButton(this, id, graphic, caption, wxGetTranslation(caption), wxT("Dialogs")),
                        wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    }
    return bar;
}

// ChoosePaper uses the position in this list as an index into wxThePrintPaperDatabase, so the
// entries must stay in the database's order.
void PrintPhotos::FillPaperList()
{
    printData.SetPaperId(wxPAPER_A4);
    paperChoice->SetSelection(FillPaperSizeChoice(paperChoice));
}

// --- settings ---

wxString PrintPhotos::GetPageNumberText() const { return pageNumber ? pageNumber->GetLabel() : wxString(); }

wxString PrintPhotos::GetPageCountText() const { return pageCount ? pageCount->GetLabel() : wxString(); }

void PrintPhotos::ShowPageNumber(int page)
{
    if (pageNumber)
        pageNumber->SetLabel(Number(page));
}

// A number such as 10 needs more room than 9, so the group is laid out first and then the whole
// window.
void PrintPhotos::LayoutPageGroup()
{
    if (pageGroup)
        pageGroup->Layout();
    Layout();
}

// Returns rows, columns and copies to 1 and the preview to the first page, but leaves paper and
// orientation alone. The sliders are set before ApplyGrid because it reads them. The preview and
// both printouts must exist.
void PrintPhotos::ResetSettings()
{
    for (ZKSlider* slider : {rowsSlider, columnsSlider})
        if (slider)
            slider->SetValue(1);
    for (ZKTrnspStaticText* text : {rowsValue, columnsValue})
        if (text)
            text->SetLabel(wxT("1"));
    if (copiesField)
        copiesField->ChangeValue(wxT("1"));
    printPrintout->SetItems(itemList);
    previewPrintout->SetItems(itemList);
    preview->NextPage();
    ApplyGrid();
    // With one row and one column each photo fills a page, so the number of items is also the page
    // count: 12 photos make 12 pages.
    const bool hasItems = itemList && itemList->GetCount() > 0;
    ShowPageNumber(hasItems ? 1 : 0);
    if (hasItems && pageCount)
        pageCount->SetLabel(Number(static_cast<int>(itemList->GetCount())));
    LayoutPageGroup();
}

// Both printouts get the grid, columns first. The preview goes back to page 1 because another grid
// spreads the photos over different pages. The page count is asked for only after SetGrid, so that
// it fits the new grid.
void PrintPhotos::ApplyGrid()
{
    const int columns = columnsSlider ? columnsSlider->GetValue() : 1;
    const int rows = rowsSlider ? rowsSlider->GetValue() : 1;
    printPrintout->SetGrid(columns, rows);
    previewPrintout->SetGrid(columns, rows);
    preview->SetPage(1);
    ShowPageNumber(itemList && itemList->GetCount() > 0 ? 1 : 0);
    if (pageCount)
        pageCount->SetLabel(Number(previewPrintout->GetPageCount()));
    LayoutPreview();
}

// The rectangle comes from the sizer, so it is current only after Layout has run. It is empty
// before the contents are built.
wxRect PrintPhotos::GetPreviewArea() const
{
    return previewArea ? wxRect(previewArea->GetPosition(), previewArea->GetSize()) : wxRect();
}

void PrintPhotos::LayoutPreview()
{
    if (!preview)
        return;
    // A4 in tenths of a millimetre, the unit of the paper database, used when the chosen paper
    // isn't found there. Only the proportions matter here.
    wxSize paper(2100, 2970);
    if (const wxPrintPaperType* type =
            wxThePrintPaperDatabase ? wxThePrintPaperDatabase->FindPaperType(printData.GetPaperId()) : nullptr)
        paper = type->GetSize();
    // The sides are swapped only when they contradict the orientation: landscape turns 2100 x 2970
    // into 2970 x 2100, while a sheet that is already wide stays as it is.
    if ((!landscape && paper.x > paper.y) || (landscape && paper.y > paper.x))
        std::swap(paper.x, paper.y);
    const wxRect area = GetPreviewArea();
    const wxSize size = FitSize(paper.x, paper.y, area.width, area.height, false);
    // Without room the preview keeps its last size and place.
    if (size.x <= 0 || size.y <= 0)
        return;
    // Half of the spare room goes on each side: a 350 x 247 page in a 350 x 350 area starts 51
    // pixels below its top.
    preview->SetSize(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2, size.x, size.y);
    preview->Refresh();
}

// Any value other than wxLANDSCAPE counts as portrait. The buttons, printData, the printer's copy
// and the preview's shape change together.
void PrintPhotos::ApplyOrientation(int orientation)
{
    landscape = orientation == wxLANDSCAPE;
    if (landscapeButton)
        landscapeButton->SetSelected(landscape);
    if (portraitButton)
        portraitButton->SetSelected(!landscape);
    printData.SetOrientation(landscape ? wxLANDSCAPE : wxPORTRAIT);
    printer->GetPrintDialogData().SetPrintData(printData);
    LayoutPreview();
}

// An index outside the paper database, such as -1 for no selection, changes nothing. The printer
// learns of the new paper at the next SetPrintData.
void PrintPhotos::ChoosePaper(int index)
{
    if (!wxThePrintPaperDatabase || index < 0 || index >= static_cast<int>(wxThePrintPaperDatabase->GetCount()))
        return;
    if (paperChoice && paperChoice->GetSelection() != index)
        paperChoice->SetSelection(index);
    printData.SetPaperId(wxThePrintPaperDatabase->Item(static_cast<size_t>(index))->GetId());
    LayoutPreview();
}

bool PrintPhotos::PrintPages(bool all)
{
    printData.SetOrientation(landscape ? wxLANDSCAPE : wxPORTRAIT);
    // The copies the user typed are the ones printed.
    if (copiesField && copiesField->GetIntValue() >= 1)
        printData.SetNoCopies(copiesField->GetIntValue());
    printer->GetPrintDialogData().SetPrintData(printData);
    // -1 stands for all pages; otherwise the page now shown in the preview is printed.
    printPrintout->SetSinglePage(all ? -1 : preview->GetPage());
    // The last argument makes the system dialog appear. On false, for instance after a cancel, the
    // controls stay as they are.
    if (!printer->Print(this, printPrintout.get(), true))
        return false;
    // The user may have changed paper, copies or orientation in the dialog, so its data replaces
    // printData before the controls are updated. ApplyOrientation comes last, as its LayoutPreview
    // reads the paper from the new data.
    printData = printer->GetPrintDialogData().GetPrintData();
    if (wxThePrintPaperDatabase)
        for (size_t i = 0; i < wxThePrintPaperDatabase->GetCount(); ++i)
            if (wxThePrintPaperDatabase->Item(i)->GetId() == printData.GetPaperId()) {
                paperChoice->SetSelection(static_cast<int>(i));
                break;
            }
    copiesField->ChangeValue(Number(printData.GetNoCopies()));
    ApplyOrientation(printData.GetOrientation());
    return true;
}

// --- events ---

void PrintPhotos::OnLanguageChanged()
{
    PhotoWizardBase::OnLanguageChanged();
    ResetSettings();
    Refresh();
}

void PrintPhotos::UpdateTitle()
{
    PhotoWizardBase::UpdateTitle();
    // This can be called before the contents exist, when ResetSettings would have no preview or
    // printouts to work on.
    if (!preview)
        return;
    ResetSettings();
    Refresh();
}

void PrintPhotos::OnRowsScroll(wxScrollEvent&)
{
    ApplyGrid();
    if (rowsValue && rowsSlider)
        rowsValue->SetLabel(Number(rowsSlider->GetValue()));
}

void PrintPhotos::OnColumnsScroll(wxScrollEvent&)
{
    ApplyGrid();
    if (columnsValue && columnsSlider)
        columnsValue->SetLabel(Number(columnsSlider->GetValue()));
}

void PrintPhotos::OnPaper(wxCommandEvent& event) { ChoosePaper(event.GetSelection()); }

void PrintPhotos::OnButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case kLandscapeId: ApplyOrientation(wxLANDSCAPE); break;
    case kPortraitId: ApplyOrientation(wxPORTRAIT); break;
    case kPreviousPageId:
    case kNextPageId:
        if (event.GetId() == kNextPageId)
            preview->NextPage();
        else
            preview->PrevPage();
        // The number is read back from the preview, which decides where paging ends up.
        ShowPageNumber(preview->GetPage());
        LayoutPageGroup();
        break;
    case kPrintAllId: PrintPages(true); break;
    case kPrintId: PrintPages(false); break;
    case kCloseId: Close(); break;
    default: event.Skip(); break;
    }
}

void PrintPhotos::OnStripSelection(wxCommandEvent& event)
{
    const int n = event.GetInt() + 1;
    // At least 1, as it is the divisor below.
    const int perPage = std::max(1, previewPrintout->GetRows() * previewPrintout->GetColumns());
    // Rounds up to the page holding the n-th photo. With 2 rows and 3 columns, index 5 gives n = 6
    // and page 1; index 6 gives n = 7, so 7 / 6 = 1 with a remainder, and page 2.
    preview->SetPage(n / perPage + (n % perPage > 0 ? 1 : 0));
    ShowPageNumber(preview->GetPage());
    LayoutPageGroup();
}

void PrintPhotos::OnSize(wxSizeEvent&)
{
    // Layout comes first because LayoutPreview reads the area the sizer has just set.
    Layout();
    LayoutPreview();
}
