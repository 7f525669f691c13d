// The workshop's editing tools, printing and export: thin controllers that pass the controls' values to
// the page canvas and keep the controls in step with it.
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/paper.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/xml/xml.h>

#include "app/common/FileOperations.h"
#include "app/common/ProgramEvents.h"
#include "app/common/SpecialFolders.h"
#include "library/ContentItem.h"
#include "library/NodeDB.h"
#include "library/NodeRegistry.h"
#include "projects/SBPrintout.h"
#include "projects/ScrapBookPage.h"
#include "projects/ZKOpenCropDlg.h"
#include "projects/ZKScrapBook.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKImgTable.h"

namespace {

// The leading decimal digits of a text; 0 when it does not start with one.
int LeadingNumber(const wxString& text)
{
    // For example "48pt" gives 48, while an empty text, "pt48" and " 48" give 0, since the first
    // character is not a digit.
    long value = 0;
    for (wxUniChar c : text) {
        // The limit is tested before the next digit is added, so the result cannot exceed 1000009
        // and fits an int. "1234567" stops at 123456.
        if (c < '0' || c > '9' || value > 100000)
            break;
        value = value * 10 + (c - '0');
    }
    return static_cast<int>(value);
}

// The buttons that EnableTextTools greys together; the text box, face choice and size box are real
// input controls and are enabled separately.
const int TEXT_TOOLS[] = {ZKScrapBook::ID_BOLD, ZKScrapBook::ID_ITALIC, ZKScrapBook::ID_UNDERLINE,
    ZKScrapBook::ID_TEXT_COLOUR, ZKScrapBook::ID_ALIGN_LEFT, ZKScrapBook::ID_ALIGN_CENTRE, ZKScrapBook::ID_ALIGN_RIGHT};

}  // namespace

// An id with no window, or one of another class, makes the cast null and the call does nothing.
void ZKScrapBook::SetDisabledLook(int id, bool on)
{
    if (auto* button = dynamic_cast<ZKBitmapButton*>(FindWindow(id)))
        button->SetDisabledLook(on);
}

void ZKScrapBook::SetLatched(int id, bool on)
{
    if (auto* button = dynamic_cast<ZKBitmapButton*>(FindWindow(id)))
        button->SetSelected(on);
}

// The latch on the button is where bold, italic, underline and alignment are kept for the next new
// text. A button that cannot be found counts as off.
bool ZKScrapBook::IsLatched(int id) const
{
    auto* button = dynamic_cast<ZKBitmapButton*>(FindWindow(id));
    return button && button->IsSelected();
}

// The text box stands for the whole group, because EnableTextTools switches the group together.
bool ZKScrapBook::AreTextToolsEnabled() const { return textBox && textBox->IsEnabled(); }

void ZKScrapBook::EnableTextTools(bool on)
{
    // The face and size controls are created after the text box in BuildEditPanel, so this test
    // covers them once that method has finished.
    if (!textBox)
        return;
    // Switching off clears the box with ChangeValue, which sends no text event. SetValue would run
    // OnTextChanged and pass an empty string to the canvas.
    if (on)
        textBox->SetFocus();
    else
        textBox->ChangeValue(wxString());
    textBox->Enable(on);
    faceChoice->Enable(on);
    sizeBox->Enable(on);
    for (int id : TEXT_TOOLS)
        SetDisabledLook(id, !on);
}

// --- design ---

void ZKScrapBook::OnBackgroundColour(wxCommandEvent&)
{
    wxColourData data;
    data.SetColour(canvas->GetPageColour());
    wxColourDialog dialog(this, &data);
    // A cancelled dialog changes nothing.
    if (dialog.ShowModal() != wxID_OK)
        return;
    // A plain colour replaces the pattern, so the pattern goes first and the picker is pointed at
    // the "no pattern" entry to match.
    canvas->ClearPattern();
    if (patternTable)
        patternTable->FindItem(JoinPath(patternsFolder, wxT("A_nopattern.jpg")));
    canvas->SetPageColour(dialog.GetColourData().GetColour());
}

// Handles the picks of all four picture tables. The event's id says which table was used and its
// string holds the chosen path.
void ZKScrapBook::OnImageChosen(wxCommandEvent& event)
{
    const wxString path = event.GetString();
    const wxString name = wxFileName(path).GetFullName();
    switch (event.GetId()) {
    case ID_PATTERNS:
        // This picture stands for "none": choosing it removes the pattern instead of using the
        // image. A_noframe.png does the same for frames, and case is ignored in both.
        if (name.CmpNoCase(wxT("A_nopattern.jpg")) == 0)
            canvas->ClearPattern();
        else
            canvas->SetPattern(path);
        break;
    case ID_FRAMES:
        if (name.CmpNoCase(wxT("A_noframe.png")) == 0)
            canvas->ClearFrame();
        else
            canvas->SetFrame(path);
        break;
    case ID_CLIPART:
        canvas->AddImage(path, SBTYPE_CLIPART);
        break;
    case ID_PAGES:
        if (projectRoot)
            GoToPage(path);
        break;
    default:
        event.Skip();
    }
}

void ZKScrapBook::OnClipartCategory(wxCommandEvent&)
{
    if (!clipartTable || !categoryChoice)
        return;
    const wxString category = categoryChoice->GetStringSelection();
    // A category is one folder of the clip-art root, never a path.
    if (category.IsEmpty() || !IsPlainFileName(category)) {
        // Empties the table so that pictures of the previous category do not stay on offer.
        clipartTable->Clear();
        return;
    }
    clipartTable->LoadFolder(JoinPath(clipartFolder, category), wxT("*.png"));
}

// --- texts and elements ---

void ZKScrapBook::OnTextSelected(wxCommandEvent&)
{
    SBText* text = canvas->GetSelectedText();
    if (!text)
        return;
    EnableTextTools(true);
    // SetValue raises a text event, so OnTextChanged writes the same string back to the canvas.
    textBox->SetValue(text->GetString());
    faceChoice->SetStringSelection(text->GetFaceName());
    sizeBox->SetValue(wxString::Format(wxT("%d"), text->GetSize()));
    SetLatched(ID_BOLD, text->IsBold());
    SetLatched(ID_ITALIC, text->IsItalic());
    SetLatched(ID_UNDERLINE, text->IsUnderlined());
    const int align = text->GetAlignment();
    SetLatched(ID_ALIGN_LEFT, align == SBALIGN_LEFT);
    SetLatched(ID_ALIGN_CENTRE, align == SBALIGN_CENTRE);
    // Any value other than left or centre shows as right, so exactly one alignment button is
    // latched.
    SetLatched(ID_ALIGN_RIGHT, align != SBALIGN_LEFT && align != SBALIGN_CENTRE);
}

void ZKScrapBook::OnOtherSelected(wxCommandEvent&) { EnableTextTools(false); }

wxString ZKScrapBook::ReadSize() const { return sizeBox ? sizeBox->GetValue() : wxString(); }

void ZKScrapBook::OnAddText(wxCommandEvent&)
{
    // Stays 0 if no alignment button is latched.
    int align = 0;
    if (IsLatched(ID_ALIGN_LEFT))
        align = SBALIGN_LEFT;
    else if (IsLatched(ID_ALIGN_CENTRE))
        align = SBALIGN_CENTRE;
    else if (IsLatched(ID_ALIGN_RIGHT))
        align = SBALIGN_RIGHT;
    if (!canvas->AddText(faceChoice->GetStringSelection(), LeadingNumber(ReadSize()), IsLatched(ID_BOLD),
            IsLatched(ID_ITALIC), IsLatched(ID_UNDERLINE), align, textColour.GetColour()))
        return;
    EnableTextTools(true);
    // SetValue is used for its text event, which takes the placeholder to the canvas through
    // OnTextChanged. SelectAll then lets the first key typed replace it.
    textBox->SetValue(_("Your text here"));
    textBox->SetFocus();
    textBox->SelectAll();
}

void ZKScrapBook::OnTextChanged(wxCommandEvent&) { canvas->SetText(textBox->GetValue()); }
void ZKScrapBook::OnFontFace(wxCommandEvent&) { canvas->SetFaceName(faceChoice->GetStringSelection()); }
// Also runs for each typed character: entering 48 passes 4 and then 48, and an emptied box passes
// 0.
void ZKScrapBook::OnFontSize(wxCommandEvent& event)
{
    // A choice from the list reaches here before the box shows it.
    const wxString value = event.GetEventType() == wxEVT_COMBOBOX && event.GetSelection() >= 0
        ? sizeBox->GetString(static_cast<unsigned>(event.GetSelection()))
        : ReadSize();
    canvas->SetFontSize(LeadingNumber(value));
}

void ZKScrapBook::OnBold(wxCommandEvent&)
{
    // The latch is flipped first and then read back, so the canvas gets the state the button
    // shows. Italic and underline work alike.
    SetLatched(ID_BOLD, !IsLatched(ID_BOLD));
    canvas->SetBold(IsLatched(ID_BOLD));
}

void ZKScrapBook::OnItalic(wxCommandEvent&)
{
    SetLatched(ID_ITALIC, !IsLatched(ID_ITALIC));
    canvas->SetItalic(IsLatched(ID_ITALIC));
}

void ZKScrapBook::OnUnderline(wxCommandEvent&)
{
    SetLatched(ID_UNDERLINE, !IsLatched(ID_UNDERLINE));
    canvas->SetUnderline(IsLatched(ID_UNDERLINE));
}

void ZKScrapBook::OnTextColour(wxCommandEvent&)
{
    wxColourDialog dialog(this, &textColour);
    // A cancelled dialog changes nothing.
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Keeps the whole colour data, so the next dialog opens with this colour and OnAddText uses it
    // for new texts.
    textColour = dialog.GetColourData();
    canvas->SetTextColour(textColour.GetColour());
}

// The three buttons are separate toggles, so their mutual exclusion is made here by setting all of
// them from the clicked id.
void ZKScrapBook::OnAlign(wxCommandEvent& event)
{
    const int id = event.GetId();
    SetLatched(ID_ALIGN_LEFT, id == ID_ALIGN_LEFT);
    SetLatched(ID_ALIGN_CENTRE, id == ID_ALIGN_CENTRE);
    SetLatched(ID_ALIGN_RIGHT, id == ID_ALIGN_RIGHT);
    canvas->SetAlignment(id == ID_ALIGN_LEFT ? SBALIGN_LEFT : id == ID_ALIGN_CENTRE ? SBALIGN_CENTRE : SBALIGN_RIGHT);
}

void ZKScrapBook::OnAddImage(wxCommandEvent&)
{
    // The result does not return here; it arrives later as EVT_CROP_DONE in OnCropDone. Without a
    // project name the folder passed is empty.
    ZKOpenCropDlg::OpenInPlaceOf(this, cropDialog, projectName.IsEmpty() ? wxString() : imagesFolder, true, photos.get(),
                                 wxT("Scrapbook SelectImage"));
}

void ZKScrapBook::AddCroppedPhoto(const wxString& path)
{
    // An empty path means no photo was produced, and the page stays as it is.
    if (!path.IsEmpty())
        canvas->AddImage(path, SBTYPE_IMAGE);
}

void ZKScrapBook::OnCropDone(wxCommandEvent& event)
{
    if (!cropDialog)
        return;
    AddCroppedPhoto(event.GetString());
    Show();
    // Destroy is used rather than delete because the dialog may still be handling its own event.
    // Clearing the pointer makes a repeated event return at the test above.
    cropDialog->Destroy();
    cropDialog = nullptr;
}

void ZKScrapBook::OnDeleteElement(wxCommandEvent&)
{
    canvas->DeleteSelected();
    EnableTextTools(false);
}

void ZKScrapBook::OnToFront(wxCommandEvent&) { canvas->BringToFront(); }
void ZKScrapBook::OnToBack(wxCommandEvent&) { canvas->SendToBack(); }

// --- printing and export ---

void ZKScrapBook::PreparePrint()
{
    const int index = paperChoice ? paperChoice->GetSelection() : wxNOT_FOUND;
    if (index != wxNOT_FOUND && wxThePrintPaperDatabase
        && index < static_cast<int>(wxThePrintPaperDatabase->GetCount()))
        printData.SetPaperId(wxThePrintPaperDatabase->Item(static_cast<size_t>(index))->GetId());
    // A page wider than it is high prints as landscape; a square one counts as portrait.
    printData.SetOrientation(paperSize.y < paperSize.x ? wxLANDSCAPE : wxPORTRAIT);
    printDialogData->SetPrintData(printData);
    // wxPrinter copies the dialog data when constructed, so paper and orientation must be set
    // before this line.
    printer.reset(new wxPrinter(printDialogData.get()));
    printout->SetPages(pageCount, projectRoot.get(), printAll && printAll->GetValue());
}

void ZKScrapBook::OnPrint(wxCommandEvent&)
{
    if (!currentPage)
        return;
    // Stores the canvas first, because the printout is given the project tree and not the canvas.
    StoreCanvas();
    PreparePrint();
    const bool editable = canvas->IsEditable();
    printer->Print(this, printout, true);
    // Runs whether printing succeeded or was cancelled, and restores the page with the editing
    // mode noted before.
    canvas->LoadPage(currentPage, nullptr, editable, true);
}

void ZKScrapBook::OnExport(wxCommandEvent&) { ExportPages(exportAll && exportAll->GetValue()); }

void ZKScrapBook::ExportPages(bool allPages)
{
    if (!currentPage)
        return;
    const bool editable = canvas->IsEditable();
    StoreCanvas();
    exportFolder = JoinPath(GetPicturesFolder(), wxT("Scrapbook Pages"));
    if (!wxDirExists(exportFolder))
        wxFileName::Mkdir(exportFolder, 0700, wxPATH_MKDIR_FULL);
    // The album name is translated, while the folder on disk keeps its fixed name. ExportPage
    // translates the same key again, so both places must use the same text.
    const wxString album = wxGetTranslation(wxT("Scrapbook Pages"));
    // Without a database the pages are still written as files; the album steps are skipped.
    VynNode* database = NodeRegistry::Current() ? NodeRegistry::Current()->FindDatabaseNode() : nullptr;
    if (database)
        database->CreatePhotoAlbum(album);
    if (allPages) {
        for (wxXmlNode* page = projectRoot->GetChildren(); page; page = page->GetNext()) {
            // Pages are element nodes; comments or text between them in the XML are passed over.
            if (page->GetType() != wxXML_ELEMENT_NODE)
                continue;
            // SaveImage works on what the canvas holds, so each page is loaded first, not
            // editable. The user's page is put back after the loop.
            canvas->LoadPage(page, nullptr, false, true);
            ExportPage(page);
        }
        canvas->LoadPage(currentPage, nullptr, editable, true);
    } else {
        ExportPage(currentPage);
    }
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr) {
        wxCommandEvent added(EVT_ALBUM_ADDED, 0);
        added.SetString(album);
        added.SetClientData(database);
        top->GetEventHandler()->ProcessEvent(added);
    }
}

void ZKScrapBook::ExportPage(wxXmlNode* page)
{
    const wxString path = ScrapBookExportPath(exportFolder, projectName, page->GetName());
    if (wxFileExists(path))
        RemoveFile(path);
    if (!canvas->SaveImage(path))
        return;
    auto* database
        = dynamic_cast<NodeDB*>(NodeRegistry::Current() ? NodeRegistry::Current()->FindDatabaseNode() : nullptr);
    if (!database)
        return;
    // A known photo was just overwritten, so its loaded thumbnail is out of date and is read
    // again. An unknown one is imported; both then go into the album.
    if (ContentItem* known = database->FindPhotoByPath(path)) {
        known->UnloadThumbnail();
        known->LoadThumbnail(320);
    } else {
        database->ImportPhotoFile(path, true);
    }
    database->AddPhotoToAlbum(wxGetTranslation(wxT("Scrapbook Pages")), path);
}
