/*
 * Lays out the text tools and turns their events into local state plus a copy of the event for the
 * owner. The event table routes each control to a handler, which updates the button looks, the
 * face or the colour where there is something to keep, and then calls PassOn. The owner can read
 * the result through IsToolSelected, GetFace and GetTextColour, so state is set before the event
 * goes out. Callers use the plain ID_ values; idBase is added inside.
 */
#include "projects/ZKTextFormatPanel.h"

#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/fontenum.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "app/common/AppResources.h"
#include "ui/DialogLayout.h"
#include "ui/XMLBitmapButton.h"
#include "ui/wxTrnspStaticText.h"

namespace {

const int ALIGN_IDS[] = {
    ZKTextFormatPanel::ID_ALIGN_LEFT, ZKTextFormatPanel::ID_ALIGN_CENTRE, ZKTextFormatPanel::ID_ALIGN_RIGHT};

// This holds only while the three alignment ids stay consecutive: 530, 531 and 532 pass, 529
// (ID_COLOUR) does not.
bool IsAlignment(int id) { return id >= ZKTextFormatPanel::ID_ALIGN_LEFT && id <= ZKTextFormatPanel::ID_ALIGN_RIGHT; }

}  // namespace

wxBEGIN_EVENT_TABLE(ZKTextFormatPanel, wxPanel)
    EVT_CHOICE(ZKTextFormatPanel::ID_FACE, ZKTextFormatPanel::OnFace)
    EVT_BUTTON(ZKTextFormatPanel::ID_BOLD, ZKTextFormatPanel::OnToggle)
    EVT_BUTTON(ZKTextFormatPanel::ID_ITALIC, ZKTextFormatPanel::OnToggle)
    EVT_BUTTON(ZKTextFormatPanel::ID_UNDERLINE, ZKTextFormatPanel::OnToggle)
    EVT_BUTTON(ZKTextFormatPanel::ID_SMALLER, ZKTextFormatPanel::OnPlain)
    EVT_BUTTON(ZKTextFormatPanel::ID_BIGGER, ZKTextFormatPanel::OnPlain)
    EVT_BUTTON(ZKTextFormatPanel::ID_COLOUR, ZKTextFormatPanel::OnColour)
    EVT_BUTTON(ZKTextFormatPanel::ID_ALIGN_LEFT, ZKTextFormatPanel::OnAlign)
    EVT_BUTTON(ZKTextFormatPanel::ID_ALIGN_CENTRE, ZKTextFormatPanel::OnAlign)
    EVT_BUTTON(ZKTextFormatPanel::ID_ALIGN_RIGHT, ZKTextFormatPanel::OnAlign)
wxEND_EVENT_TABLE()

ZKTextFormatPanel::ZKTextFormatPanel(wxWindow* parent, wxWindow* ownerWindow, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER | wxTRANSPARENT_WINDOW,
          wxT("panel")),
      owner(ownerWindow)
{
    // CreateControls has to run first, because it sets the sizer that Fit uses below. Called from
    // a constructor, it is this class's version that runs, even when a derived class overrides it.
    CreateControls();
    SetBackgroundColour(parent->GetBackgroundColour());
    GetSizer()->Fit(this);
}

void ZKTextFormatPanel::CreateControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* faceRow = new wxBoxSizer(wxHORIZONTAL);
    faceRow->Add(new wxTrnspStaticText(this, 5105, wxT("Set font"), _("Set font")), 1, wxEXPAND | wxALL, 5);
    faceRow->Add(5, 5, 1);
    const wxArrayString faces = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, false);
    faceChoice = new wxChoice(this, idBase + ID_FACE, wxDefaultPosition, wxSize(200, -1), faces);
    faceRow->Add(faceChoice, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(faceRow, 0, wxEXPAND | wxTOP, 5);

    // An entry with a null bitmap is a stretching gap instead of a button, which splits the tools
    // into three groups. wxTRANSLATE only marks a text for the catalogue, so the table holds the
    // untranslated text; the loop hands it on both as it is and translated.
    const struct {
        int id;
        const wxChar* bitmap;
        const char* tooltip;
    } tools[] = {{ID_SMALLER, wxT("btn_text_smaller.png"), wxTRANSLATE("Decrease font size")},
        {ID_BIGGER, wxT("btn_text_bigger.png"), wxTRANSLATE("Increase font size")}, {0, nullptr, nullptr},
        {ID_BOLD, wxT("btn_font_bold.png"), wxTRANSLATE("Bold")},
        {ID_ITALIC, wxT("btn_font_italic.png"), wxTRANSLATE("Italic")},
        {ID_UNDERLINE, wxT("btn_font_underline.png"), wxTRANSLATE("Underline")}, {0, nullptr, nullptr},
        {ID_COLOUR, wxT("btn_text_color.png"), wxTRANSLATE("Set color")},
        {ID_ALIGN_LEFT, wxT("btn_text_alignleft.png"), wxTRANSLATE("Left justify text")},
        {ID_ALIGN_CENTRE, wxT("btn_text_aligncenter.png"), wxTRANSLATE("Center text")},
        {ID_ALIGN_RIGHT, wxT("btn_text_alignright.png"), wxTRANSLATE("Right justify text")}};
    auto* toolRow = new wxBoxSizer(wxHORIZONTAL);
    for (const auto& tool : tools) {
        if (!tool.bitmap) {
            toolRow->Add(5, 5, 1);
            continue;
        }
        auto* button = new XMLBitmapButton(
            this, idBase + tool.id, FindDialogGraphic(tool.bitmap), wxDefaultPosition, wxT("TimeLine"));
        button->SetTooltipText(tool.tooltip, wxGetTranslation(tool.tooltip));
        AddDialogButton(toolRow, button, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    }
    column->Add(toolRow, 0, wxEXPAND | wxTOP, 10);
    SetSizer(column);
}

void ZKTextFormatPanel::SetToolState(int id, bool state)
{
    // The three alignments are set together. With (531, true) centre goes on and left and right go
    // off; with (531, false) all three go off, whichever was on before.
    if (IsAlignment(id)) {
        for (int align : ALIGN_IDS)
            if (auto* button = dynamic_cast<ZKBitmapButton*>(FindWindow(idBase + align)))
                button->SetSelected(align == id && state);
        return;
    }
    if (auto* button = dynamic_cast<ZKBitmapButton*>(FindWindow(idBase + id)))
        button->SetSelected(state);
}

bool ZKTextFormatPanel::IsToolSelected(int id) const
{
    // The cast gives null both for a missing window and for one of another class, such as the face
    // choice; the answer is then false.
    auto* button = dynamic_cast<ZKBitmapButton*>(FindWindow(idBase + id));
    return button && button->IsSelected();
}

void ZKTextFormatPanel::SelectFace(const wxString& name)
{
    // The comparison is case-sensitive. SetSelection sends no event, so OnFace does not run and
    // GetFace keeps its former value.
    const int index = faceChoice->FindString(name, true);
    if (index != wxNOT_FOUND)
        faceChoice->SetSelection(index);
}

void ZKTextFormatPanel::PassOn(wxEvent& event)
{
    // AddPendingEvent queues a copy, which the owner handles from the event loop after the handler
    // here has returned. Without an owner the event goes no further.
    if (owner)
        owner->GetEventHandler()->AddPendingEvent(event);
}

void ZKTextFormatPanel::OnToggle(wxCommandEvent& event)
{
    const int id = event.GetId() - idBase;
    SetToolState(id, !IsToolSelected(id));
    PassOn(event);
}

void ZKTextFormatPanel::OnAlign(wxCommandEvent& event)
{
    // A click on the alignment that is already on turns it off, which leaves none of the three
    // selected.
    const int id = event.GetId() - idBase;
    SetToolState(id, !IsToolSelected(id));
    PassOn(event);
}

void ZKTextFormatPanel::OnColour(wxCommandEvent& event)
{
    wxColourData data;
    wxColourDialog dialog(this, &data);
    // A cancelled dialog leaves the text as it was: nothing is remembered or passed on.
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The colour is kept before the event is queued, so that GetTextColour already gives the new
    // one when the owner handles it.
    textColour = dialog.GetColourData().GetColour();
    PassOn(event);
}

void ZKTextFormatPanel::OnFace(wxCommandEvent& event)
{
    const int index = faceChoice->GetSelection();
    // With nothing selected the index is wxNOT_FOUND (-1), which the cast to unsigned below would
    // turn into a huge position.
    if (index < 0)
        return;
    face = faceChoice->GetString(static_cast<unsigned>(index));
    PassOn(event);
}

// Smaller and bigger keep no state in the panel, so their clicks are only forwarded.
void ZKTextFormatPanel::OnPlain(wxCommandEvent& event) { PassOn(event); }
