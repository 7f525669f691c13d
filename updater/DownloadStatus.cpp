/*
 * Builds and runs the strip that reports setup progress. The constructor loads the background,
 * creates the window, then lays out the text above a row of gauge and stop button. SetStatus
 * starts a new step by changing the text and resetting the gauge, the background is tiled on erase
 * events, and the stop button cancels through the parent SetupFrame once the user agrees.
 */
#include "updater/DownloadStatus.h"

#include <memory>
#include <wx/dcclient.h>
#include <wx/gauge.h>
#include <wx/sizer.h>

#include "app/common/AppResources.h"
#include "ui/ZKBitmapButton.h"
#include "ui/ZKTrnspStaticText.h"
#include "updater/SetupFrame.h"

wxIMPLEMENT_DYNAMIC_CLASS(DownloadStatus, wxPanel);

wxBEGIN_EVENT_TABLE(DownloadStatus, wxPanel)
    EVT_ERASE_BACKGROUND(DownloadStatus::OnEraseBackground)
    EVT_BUTTON(DownloadStatus::kStopButtonId, DownloadStatus::OnStop)
wxEND_EVENT_TABLE()

namespace {

// The result is empty when there are no application resources, so callers must cope with an empty
// path.
wxString GraphicsPath(const wxString& name)
{
    const AppResources* resources = GetAppResources();
    return resources ? resources->FindGraphicsFile(name, wxString(), true) : wxString();
}

} // namespace

DownloadStatus::DownloadStatus(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                               long style, const wxString& name)
{
    const wxString backgroundPath = GraphicsPath(wxT("installer_bot.png"));
    if (!backgroundPath.empty())
        background.LoadFile(backgroundPath, wxBITMAP_TYPE_ANY);
    // On failure the child pointers stay null, as they do after default construction, which is why
    // SetStatus tests them.
    if (!Create(parent, id, position, size, style, name))
        return;
    SetBackgroundColour(*wxBLACK);
    // This style keeps erase events coming, and OnEraseBackground depends on them to draw the
    // tiles.
    SetBackgroundStyle(wxBG_STYLE_ERASE);

    auto* main = new wxBoxSizer(wxVERTICAL);
    statusText = new ZKTrnspStaticText(this, kStatusTextId, wxT("Status"), wxT("Status"), wxDefaultPosition,
                                       wxDefaultSize, 0, wxT("staticText"));
    statusText->SetTextStyle(wxT("Arial"), 8, false, false, *wxWHITE);
    auto* textSizer = new wxBoxSizer(wxVERTICAL);
    textSizer->Add(statusText, 0, wxTOP, 10);
    main->Add(textSizer, 0, wxLEFT, 15);

    stopButton = new ZKBitmapButton(this, kStopButtonId, GraphicsPath(wxT("installer_btn_stop.png")),
                                    wxDefaultPosition, true);
    if (!stopButton->GetHandle()) {
        delete stopButton;  // its picture is missing: the strip goes without the button
        stopButton = nullptr;
    }
    const int h = stopButton ? stopButton->GetBestSize().GetHeight() : 0;
    // Half the button's height plus a quarter above it centres the gauge: a button 40 high gives a
    // gauge 20 high, 10 from the top.
    gauge = new wxGauge(this, kGaugeId, 100, wxDefaultPosition, wxSize(200, h / 2), wxGA_HORIZONTAL,
                        wxDefaultValidator, wxT("gauge"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The spacer matches the text's left border of 15, so gauge and text start at the same x.
    row->Add(15, 15);
    row->Add(gauge, 0, wxTOP, h / 4);
    if (stopButton)
        row->Add(stopButton, 0, wxLEFT, 15);
    main->Add(row, 0, wxBOTTOM, 5);
    SetSizer(main);
    // Both dimensions must be positive to count; wxDefaultSize, being -1 by -1, selects the best
    // size instead.
    const wxSize initial = size.GetWidth() > 0 && size.GetHeight() > 0 ? size : GetBestSize();
    SetInitialSize(initial);
    SetMinSize(initial);
}

void DownloadStatus::SetStatus(const wxString& text)
{
    if (statusText)
        statusText->SetLabel(text);
    if (gauge)
        gauge->SetValue(0);
    // The new text may need a different width, so the sizer places the children again.
    Layout();
}

wxSize DownloadStatus::DoGetBestSize() const
{
    return wxSize(2048, background.IsOk() ? background.GetHeight() : 50);
}

void DownloadStatus::OnEraseBackground(wxEraseEvent& event)
{
    if (!background.IsOk()) {
        // Skipping leaves the erase to the default handling, which fills with the background
        // colour.
        event.Skip();
        return;
    }
    wxDC* dc = event.GetDC();
    std::unique_ptr<wxClientDC> own;
    // The event may carry no DC, in which case a client DC is made and lives until the handler
    // returns.
    if (!dc) {
        own = std::make_unique<wxClientDC>(this);
        dc = own.get();
    }
    const wxSize area = GetClientSize();
    // A picture 300 wide in an area 1000 wide is drawn at 0, 300, 600 and 900, the last tile being
    // clipped by the window.
    for (int y = 0; y < area.GetHeight(); y += background.GetHeight())
        for (int x = 0; x < area.GetWidth(); x += background.GetWidth())
            dc->DrawBitmap(background, x, y, false);
}

void DownloadStatus::OnStop(wxCommandEvent&)
{
    auto* frame = dynamic_cast<SetupFrame*>(GetParent());
    // The strip must be a direct child of the SetupFrame; under another parent the cast yields
    // null and the click does nothing.
    if (frame && frame->AskUser(_("Are you sure you want to cancel the install?"), _("Notice"), wxYES_NO, false))
        frame->Cancel();
}
