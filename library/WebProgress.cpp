/*
 * Builds a small panel with a centred message above an animated strip, for the time a web source
 * is busy. Layout, showing and text formatting are free functions that take a wxPanel or plain
 * strings, and WebProgress ties them to its own two parts. Each event carries a text, which is put
 * into a translated sentence and becomes the label. Either part can be null, so the code that uses
 * them checks first.
 */
#include "library/WebProgress.h"

#include <wx/intl.h>
#include <wx/sizer.h>

#include "app/common/AppResources.h"
#include "app/common/ProgramEvents.h"
#include "ui/ZKAnimateCtl.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/ZKTrnspStaticText.h"

namespace {

constexpr int kMessageTextId = 5105;
constexpr int kFrameInterval = 50;
constexpr int kAnimationFrames = 16;

}  // namespace

NetworkProgressParts BuildNetworkProgress(wxPanel* panel, const wxString& textKey)
{
    NetworkProgressParts parts;
    ZKBitmapSizer* frame = new ZKBitmapSizer(wxVERTICAL, panel, wxT("ProgressWindow"));
    wxBoxSizer* box = new wxBoxSizer(wxVERTICAL);
    frame->Add(box, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);

    parts.messageText = new ZKTrnspStaticText(panel, kMessageTextId, textKey, wxGetTranslation(textKey),
                                              wxDefaultPosition, wxDefaultSize, 0, wxT("staticText"));
    box->Add(parts.messageText, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 5);

    // The strip lies directly in the graphics folder, never in a language folder.
    const wxString folder = GetAppResources() ? GetAppResources()->GetGraphicsFolder() : wxString();
    parts.animation = new ZKAnimateCtl(panel, wxID_ANY, folder + wxT("treeprogr_barberbar_16.png"), kAnimationFrames);
    if (parts.animation->GetHandle()) {
        box->Add(parts.animation, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 5);
    } else {
        // A strip whose image did not load would leave a gap in the layout. The null pointer then
        // tells ShowNetworkProgress to skip the animation.
        delete parts.animation;
        parts.animation = nullptr;
    }
    panel->SetSizer(frame);
    AttachBitmapSizers(panel);
    return parts;
}

bool ShowNetworkProgress(wxPanel* panel, ZKAnimateCtl* animation, bool show)
{
    if (animation) {
        if (show)
            animation->Play(kFrameInterval);
        else
            animation->Stop();
    }
    // The base class is named because WebProgress::Show calls this function: a virtual call would
    // come straight back here without end.
    return panel->wxPanel::Show(show);
}

wxString FormatProgressMessage(const wxString& format, const wxString& value)
{
    // Catalogue texts are never used as printf formats.
    wxString text = wxGetTranslation(format);
    // The false replaces the first "%s" alone, so a "%s" inside the value stays as it is.
    text.Replace(wxT("%s"), value, false);
    return text;
}

WebProgress::WebProgress(wxWindow* parent, wxWindowID id)
{
    if (!Create(parent, id, wxDefaultPosition, wxSize(-1, 90), 0, wxT("WebProgress")))
        return;
    parts = BuildNetworkProgress(this, wxT("Progress Message"));
    Bind(EVT_WEB_LOGIN, &WebProgress::OnLogin, this);
    Bind(EVT_WEB_LOADING, &WebProgress::OnLoading, this);
}

bool WebProgress::Show(bool show) { return ShowNetworkProgress(this, parts.animation, show); }

void WebProgress::SetMessage(const wxString& text)
{
    if (parts.messageText)
        parts.messageText->SetLabel(text);
    // A new label has another width, so the sizers must run again to keep it centred.
    Layout();
}

void WebProgress::OnLogin(wxCommandEvent& event)
{
    SetMessage(FormatProgressMessage(wxT("Login to %s"), event.GetString()));
}

void WebProgress::OnLoading(wxCommandEvent& event)
{
    SetMessage(FormatProgressMessage(wxT("Loading data from %s"), event.GetString()));
}
