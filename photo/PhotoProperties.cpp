/*
 * Shows the list's current item in a grid of text fields and writes the edited title, description
 * and keywords back to it. Fill copies the item into the fields and remembers its keywords; Save
 * copies title and description back and has the item store itself. The keyword editor works
 * directly on the item's own array, so the remembered copy is what undoes an edit that was not
 * saved. Typing, the editor and the strip meet in the modified flag, which decides whether
 * choosing another photo saves first.
 */
#include "photo/PhotoProperties.h"

#include <algorithm>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/PhotoMetadata.h"
#include "library/VynNode.h"
#include "ui/DialogLayout.h"
#include "ui/DlgEditKeywords.h"
#include "ui/SkinControlRows.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/wxTrnspStaticText.h"
#include "views/ThumbnailStrip.h"

namespace {

constexpr int kWindowId = 6018;
// The three editable rows need consecutive ids: the text handler is bound to the whole range from
// kTitleId to kKeywordsId, 1000 to 1002.
constexpr int kTitleId = 1000;
constexpr int kDescriptionId = 1001;
constexpr int kKeywordsId = 1002;
constexpr int kModifyId = 1003;
// Also compared with the result of the keyword editor's ShowModal, so it has to match the id that
// dialog ends with on OK.
constexpr int kOkId = 5100;
constexpr int kCancelId = 5101;

// One label for each Row value, in the same order, since CreateContent uses the row as index.
// wxTRANSLATE only marks the text for the catalog; the translation is looked up when the label is
// made.
const char* const kLabels[PhotoProperties::RowCount] = {
    wxTRANSLATE("File Name:"), wxTRANSLATE("Title:"), wxTRANSLATE("Description:"), wxTRANSLATE("Keywords:"),
    wxTRANSLATE("Type:"),      wxTRANSLATE("Dimensions:"), wxTRANSLATE("Size:"), wxTRANSLATE("Date:"),
    wxTRANSLATE("Longitude:"), wxTRANSLATE("Latitude:"),
};

// An unknown position becomes an empty text; a known one is shown with six decimals.
wxString Coordinate(double value) { return value == NO_POSITION ? wxString() : wxString::Format(wxT("%f"), value); }

}  // namespace

PhotoProperties::PhotoProperties(ContentItemList* list, wxWindow* parent)
    : currentItem(nullptr), fields{}, modifyButton(nullptr), modified(false)
{
    ResetState();
    SetItems(list, 1, false);
    if (!Create(parent, kWindowId, wxTRANSLATE("Photo Properties"), wxDefaultPosition, wxSize(640, 480),
                wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT | wxTAB_TRAVERSAL |
                    wxCLIP_CHILDREN,
                wxT("PhotoProperties")))
        return;
    // The fields exist only from here on. When Create fails, the constructor returns before this
    // and they stay null, which is why Open checks IsCreated.
    CreateContent();
    // Every row fits: the window grows beyond its standard size where the fonts need it.
    const wxSize fitting = sizer->ComputeFittingWindowSize(this);
    SetMinSize(fitting);
    // A fitting size of 700 x 450 gives a window of 700 x 480: each side takes the larger of the
    // two.
    SetSize(wxSize(std::max(640, fitting.x), std::max(480, fitting.y)));
    Centre(wxBOTH);
    AttachBitmapSizers(this);
    LockThumbnailStrip();
    if (strip && itemList && itemList->GetCurrentIndex() >= 0)
        strip->SetSelection(itemList->GetCurrentIndex());

    // Covers title, description and keywords through the id range. Fill does not trigger it,
    // because ChangeValue sends no text event.
    Bind(wxEVT_TEXT, &PhotoProperties::OnTextChanged, this, kTitleId, kKeywordsId);
    Bind(wxEVT_BUTTON, &PhotoProperties::OnOk, this, kOkId);
    Bind(wxEVT_BUTTON, &PhotoProperties::OnCancel, this, kCancelId);
    Bind(wxEVT_BUTTON, &PhotoProperties::OnModify, this, kModifyId);
    Bind(EVT_CONTENT_ACTIVATED, &PhotoProperties::OnStripChoice, this);
    Bind(EVT_CONTENT_SELECTION_CHANGED, &PhotoProperties::OnStripChoice, this);
    Bind(wxEVT_CLOSE_WINDOW, &PhotoProperties::OnCloseWindow, this);
    Fill();
}

PhotoProperties* PhotoProperties::Open(ContentItemList* list, wxWindow* parent)
{
    auto* window = new PhotoProperties(list, parent);
    // Read before the window is handed over, so that nothing here touches it afterwards except to
    // return its pointer.
    const bool made = window->IsCreated();
    DisposeWizardFrame(window);
    return made ? window : nullptr;
}

void PhotoProperties::CreateContent()
{
    auto* outer = new ZKBitmapSizer(wxVERTICAL, this, wxT("Dialogs"));
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->AddGrowableCol(1, 1);
    for (int row = 0; row < RowCount; ++row) {
        const wxString label = wxString::FromUTF8(kLabels[row]);
        grid->Add(new wxTrnspStaticText(this, wxID_STATIC, label, wxGetTranslation(label)), 0,
                  wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
        const int id = row == Title ? kTitleId : row == Description ? kDescriptionId : row == Keywords ? kKeywordsId
                                                                                                      : wxID_ANY;
        // Only title and description can be typed into. Keywords are read-only here and change
        // through the Modify button beside them.
        const long style = row == Title || row == Description ? 0 : wxTE_READONLY;
        fields[row] = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(320, -1), style);
        if (row != Keywords) {
            grid->Add(fields[row], 1, wxEXPAND);
            continue;
        }
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(fields[row], 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        modifyButton = new XMLBitmapButton(this, kModifyId, FindDialogGraphic(wxT("wiz_btn_body_half.png")),
                                           wxT("Modify"), _("Modify"), wxT("Dialogs"));
        AddDialogButton(line, modifyButton, wxALIGN_CENTER_VERTICAL, 0);
        // A button without a native window is forgotten; Fill checks for null before using it.
        if (!modifyButton->GetHandle())
            modifyButton = nullptr;
        grid->Add(line, 1, wxEXPAND);
    }
    panel->Add(grid, 1, wxEXPAND | wxALL, 10);
    outer->Add(panel, 1, wxEXPAND | wxALL, 12);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const wxString graphic = FindDialogGraphic(wxT("dlg_btn_bottom.png"));
    AddDialogButton(buttons, new XMLBitmapButton(this, kOkId, graphic, wxT("OK"), _("OK"), wxT("Dialogs")), wxRIGHT,
                    5);
    AddDialogButton(buttons, new XMLBitmapButton(this, kCancelId, graphic, wxT("Cancel"), _("Cancel"), wxT("Dialogs")),
                    wxRIGHT, 10);
    outer->Add(buttons, 0, wxALIGN_RIGHT | wxBOTTOM, 10);
    sizer->Add(outer, 1, wxEXPAND);
    Layout();
}

void PhotoProperties::Fill()
{
    // Disabled first, so that the early return for a list without a current item leaves nothing
    // editable.
    fields[Title]->Disable();
    fields[Description]->Disable();
    if (modifyButton)
        modifyButton->Disable();
    if (!itemList || itemList->GetCurrentIndex() < 0 || !itemList->GetItem(itemList->GetCurrentIndex()))
        return;
    currentItem = itemList->GetItem(itemList->GetCurrentIndex());
    // Taken before the keyword editor can change the item's array; RestoreKeywords puts this copy
    // back.
    keywordsAtFill = currentItem->keywords;
    auto* photo = dynamic_cast<CIPhoto*>(currentItem);
    fields[FileName]->ChangeValue(currentItem->path);
    fields[Type]->ChangeValue(wxFileName(currentItem->path).GetExt().Upper());
    const int64_t size = currentItem->GetFileSize();
    // Both 0 and -1 count as an unknown size. Other sizes are shown in a readable unit with one
    // decimal.
    fields[Size]->ChangeValue(size == 0 || size == -1
                                  ? wxString(_("Not available"))
                                  : wxFileName::GetHumanReadableSize(wxULongLong(static_cast<unsigned long long>(size)),
                                                                     _("Not available"), 1));
    fields[Dimensions]->ChangeValue(photo ? wxString::Format(wxT("%d x %d"), photo->width, photo->height) : wxString());
    fields[Date]->ChangeValue(photo && photo->DateTaken().IsValid() ? photo->DateTaken().Format(wxT("%x")) : wxString());
    fields[Title]->ChangeValue(currentItem->GetTitle());
    fields[Description]->ChangeValue(currentItem->GetDescription());
    fields[Keywords]->ChangeValue(JoinKeywords(currentItem->keywords, wxT(';')));
    fields[Longitude]->ChangeValue(wxString());
    fields[Latitude]->ChangeValue(wxString());
    // One known coordinate is enough to try the file's own metadata. If that cannot be read, the
    // numbers held by the photo are shown instead.
    if (photo && (photo->longitude != NO_POSITION || photo->latitude != NO_POSITION)) {
        PhotoMetadata metadata(photo->path);
        bool read = false;
        {
            // Silences log messages within this block only, since a failed read is handled by the
            // fallback below.
            wxLogNull quiet;
            read = metadata.Read();
        }
        if (read) {
            fields[Latitude]->ChangeValue(metadata.FormatProperties(32));
            fields[Longitude]->ChangeValue(metadata.FormatProperties(33));
        } else {
            fields[Longitude]->ChangeValue(Coordinate(photo->longitude));
            fields[Latitude]->ChangeValue(Coordinate(photo->latitude));
        }
    }
    Refresh();
    modified = false;
    const VynNode* source = currentItem->ownerNode;
    // Editing needs an owner node that carries the NODE_DISK flag; an item without an owner node
    // is shown read-only.
    const bool editable = source && (source->GetTypeFlags() & NODE_DISK) != 0;
    fields[Title]->Enable(editable);
    fields[Description]->Enable(editable);
    if (modifyButton)
        modifyButton->Enable(editable);
    if (editable)
        fields[Title]->SetFocus();
}

bool PhotoProperties::Save()
{
    if (!currentItem)
        return false;
    currentItem->title = fields[Title]->GetValue();
    currentItem->description = fields[Description]->GetValue();
    bool saved = false;
    {
        wxLogNull quiet;
        saved = currentItem->SaveInfo();
    }
    if (saved) {
        // The stored keywords become the ones to go back to. Without this, closing after a
        // successful save would put the old keywords back on the item.
        keywordsAtFill = currentItem->keywords;
        return true;
    }
    // The file name is put in by replacement, so the translated text is never used as a printf
    // format.
    wxString text = wxGetTranslation(wxTRANSLATE("The properties of %s could not be saved."));
    text.Replace(wxT("%s"), wxFileName(currentItem->path).GetFullName());
    wxMessageBox(text, wxGetTranslation(wxTRANSLATE("Error")), wxOK | wxICON_ERROR, this);
    return false;
}

void PhotoProperties::RestoreKeywords()
{
    if (currentItem)
        currentItem->keywords = keywordsAtFill;
}

// Only marks the shown photo as having pending edits; the window's title is not changed. Fill
// clears the mark.
void PhotoProperties::UpdateTitle() { modified = true; }

void PhotoProperties::OnTextChanged(wxCommandEvent&) { UpdateTitle(); }

bool PhotoProperties::EditKeywords()
{
    if (!currentItem)
        return false;
    DlgEditKeywords dialog(nullptr);
    // The dialog gets the address of the item's own array, not a copy, so its changes are on the
    // item before anything is saved.
    dialog.SetKeywords(&currentItem->keywords);
    if (dialog.ShowModal() != kOkId)
        return false;
    // SetValue, unlike the ChangeValue used in Fill, sends a text event, and OnTextChanged then
    // sets the modified flag. That is how a keyword edit counts as a pending change.
    fields[Keywords]->SetValue(JoinKeywords(currentItem->keywords, wxT(';')));
    return true;
}

void PhotoProperties::OnOk(wxCommandEvent&)
{
    // With no item there is nothing to save and the window just closes. A failed save keeps it
    // open with the typed texts still in the fields.
    if (!currentItem || Save())
        Close(true);
}

void PhotoProperties::OnCancel(wxCommandEvent&) { Close(true); }

void PhotoProperties::OnModify(wxCommandEvent&) { EditKeywords(); }

void PhotoProperties::OnStripChoice(wxCommandEvent& event)
{
    // Choices made in any other control are passed on untouched.
    if (event.GetEventObject() != strip) {
        event.Skip();
        return;
    }
    // This has to come before Fill, which replaces both currentItem and the remembered keywords
    // with those of the newly chosen photo.
    if (modified)
        Save();
    else
        RestoreKeywords();
    Fill();
}

void PhotoProperties::OnCloseWindow(wxCloseEvent& event)
{
    // Keywords edited but not saved do not stay on the photo.
    RestoreKeywords();
    // Lets the close go on to the default handling; without it the window would stay open.
    event.Skip();
}
