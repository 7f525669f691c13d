/*
 * Builds a dialog with two linked number boxes and hands the chosen size back in its public width
 * and height. The constructor makes the controls, takes the photo's size and its width-to-height
 * ratio, and then binds the handlers. OnInitDialog sets the limits and first values, each edit
 * rewrites the other box through the ratio, and OnOk copies both boxes into the fields. A caller
 * reads the fields after the dialog closes; until OK is pressed they hold the photo's own size.
 */
#include "photo/ResizeImageDlg.h"

#include <wx/intl.h>
#include <wx/sizer.h>

#include "ui/DialogLayout.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/wxIntTextCtrl.h"
#include "ui/wxTrnspStaticText.h"

namespace {

constexpr int kWidthId = 10018;
constexpr int kHeightId = 10019;

}  // namespace

ResizeImageDlg::ResizeImageDlg(const wxSize& photoSize, wxWindow* parent, wxWindowID id, const wxString& title,
                               const wxPoint& position, const wxSize& size, long style)
    : width(0), height(0), widthCtrl(nullptr), heightCtrl(nullptr), ratio(1.0f)
{
    // Keeps command events of the boxes and buttons from travelling on to the parent window.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    if (!Create(parent, id, title, position, size, style, wxT("dialog")))
        return;
    auto* outer = new ZKBitmapSizer(wxVERTICAL, this, wxT("Dialogs"));
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    const wxString widthLabel = wxTRANSLATE("Width (pixels)");
    const wxString heightLabel = wxTRANSLATE("Height (pixels)");
    grid->Add(new wxTrnspStaticText(this, wxID_STATIC, widthLabel, wxGetTranslation(widthLabel)), 0,
              wxALIGN_CENTER_VERTICAL);
    widthCtrl = new wxIntTextCtrl(this, kWidthId, wxString(), wxDefaultPosition, wxSize(100, -1));
    grid->Add(widthCtrl, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxTrnspStaticText(this, wxID_STATIC, heightLabel, wxGetTranslation(heightLabel)), 0,
              wxALIGN_CENTER_VERTICAL);
    heightCtrl = new wxIntTextCtrl(this, kHeightId, wxString(), wxDefaultPosition, wxSize(100, -1));
    grid->Add(heightCtrl, 0, wxALIGN_CENTER_VERTICAL);
    panel->Add(grid, 0, wxALL, 8);
    outer->Add(panel, 0, wxEXPAND | wxALL, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const wxString graphic = FindDialogGraphic(wxT("dlg_btn_bottom.png"));
    AddDialogButton(buttons, new XMLBitmapButton(this, wxID_OK, graphic, wxT("OK"), _("OK"), wxT("Dialogs")),
                    wxRIGHT, 5);
    AddDialogButton(buttons,
                    new XMLBitmapButton(this, wxID_CANCEL, graphic, wxT("Cancel"), _("Cancel"), wxT("Dialogs")),
                    0, 0);
    outer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizer(outer);
    outer->SetSizeHints(this);
    Centre(wxBOTH);
    AttachBitmapSizers(this);

    width = photoSize.GetWidth();
    height = photoSize.GetHeight();
    // A height of 0 would divide by zero, so the ratio falls back to 1. A 3000 x 2000 photo gives
    // 1.5.
    ratio = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;

    // Bound last, when the controls and the ratio the handlers use are in place.
    Bind(wxEVT_INIT_DIALOG, &ResizeImageDlg::OnInitDialog, this);
    Bind(wxEVT_TEXT, &ResizeImageDlg::OnWidthChanged, this, kWidthId);
    Bind(wxEVT_TEXT, &ResizeImageDlg::OnHeightChanged, this, kHeightId);
    Bind(wxEVT_BUTTON, &ResizeImageDlg::OnOk, this, wxID_OK);
}

void ResizeImageDlg::OnInitDialog(wxInitDialogEvent&)
{
    widthCtrl->minimum = 1;
    // Up to four times the photo's size each way: a 3000 x 2000 photo allows 12000 x 8000.
    widthCtrl->maximum = 4 * width;
    heightCtrl->minimum = 1;
    heightCtrl->maximum = 4 * height;
    widthCtrl->ChangeIntValue(width);
    heightCtrl->ChangeIntValue(height);
    // Not passed on: the default handling would have the validators set each box again, which
    // raises change events that recompute the other box from it.
}

void ResizeImageDlg::OnWidthChanged(wxCommandEvent& event)
{
    // The box's own range check has run first (it handles the event before the dialog).
    event.Skip();
    if (!widthCtrl || !heightCtrl)
        return;
    const int value = widthCtrl->GetIntValue();
    // ChangeValue raises no text event, so OnHeightChanged does not answer and the two boxes
    // cannot chase each other. The fraction is dropped: with ratio 1.5, width 601 gives height
    // 400.
    heightCtrl->ChangeValue(wxString::Format(wxT("%d"), static_cast<int>(value / static_cast<double>(ratio))));
}

void ResizeImageDlg::OnHeightChanged(wxCommandEvent& event)
{
    event.Skip();
    if (!widthCtrl || !heightCtrl)
        return;
    const int value = heightCtrl->GetIntValue();
    widthCtrl->ChangeValue(wxString::Format(wxT("%d"), static_cast<int>(static_cast<double>(ratio) * value)));
}

void ResizeImageDlg::OnOk(wxCommandEvent& event)
{
    width = widthCtrl->GetIntValue();
    height = heightCtrl->GetIntValue();
    // Skipping lets wxDialog's own OK handling run and close the dialog.
    event.Skip();
}
