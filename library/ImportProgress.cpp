#include "library/ImportProgress.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "app/common/AppResources.h"
#include "app/common/ThreadRegistry.h"
#include "library/ImportProgressCounts.h"
#include "ui/SkinBitmap.h"
#include "ui/ZKAnimateCtl.h"
#include "ui/ZKBitmapButton.h"
#include "app/common/ProgramEvents.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/wxTrnspStaticText.h"


namespace {

constexpr int kFrameInterval = 50;
constexpr int kAnimationFrames = 16;
// A worker sends progress per file, hundreds a second: a person reads no faster than this.
constexpr int kCountsIntervalMs = 100;

wxString GraphicsPath(const wxString& name)
{
    if (AppResources* resources = GetAppResources())
        return resources->FindGraphicsFile(name);
    return name;
}

wxTrnspStaticText* Text(wxWindow* parent, const wxString& key, long style = 0)
{
    return new wxTrnspStaticText(parent, wxID_ANY, key, key.empty() ? key : wxString(wxGetTranslation(key)),
                                 wxDefaultPosition, wxDefaultSize, style);
}

}  // namespace

ImportProgress::ImportProgress(wxWindow* parent, wxWindowID id)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, wxDefaultPosition, wxSize(-1, 90), 0, wxT("ImportProgress"));

    ZKBitmapSizer* frame = new ZKBitmapSizer(wxVERTICAL, this, wxT("ProgressWindow"));
    wxBoxSizer* content = new wxBoxSizer(wxVERTICAL);
    frame->Add(content, 1, wxEXPAND | wxALL, 10);

    content->Add(Text(this, wxTRANSLATE("Scanning:")), 0, wxALIGN_LEFT);
    folderLabel = Text(this, wxString(), wxST_NO_AUTORESIZE | ZKST_ELLIPSIS_PATH);
    // A label that keeps its size takes its size as its best size: one squeezed to nothing while the pane had
    // no size would stay so. It keeps one line's height; its width comes from the panel.
    {
        wxClientDC dc(folderLabel);
        dc.SetFont(folderLabel->GetFont());
        folderLabel->SetMinSize(wxSize(1, dc.GetTextExtent(wxT("Ag")).y));
    }
    content->Add(folderLabel, 0, wxEXPAND | wxTOP, 5);

    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    stopButton = new ZKBitmapButton(this, kStopButtonId, GraphicsPath(wxT("treeprogr_btn_stop.png")));
    if (stopButton->GetHandle()) {
        row->Add(stopButton, 0, wxALIGN_CENTER_VERTICAL);
        Bind(wxEVT_BUTTON, &ImportProgress::OnStop, this, kStopButtonId);
    } else {
        delete stopButton;
        stopButton = nullptr;
    }
    animation = new ZKAnimateCtl(this, wxID_ANY, GraphicsPath(wxT("animation_progress_16.png")), kAnimationFrames);
    if (animation->GetHandle()) {
        row->Add(animation, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
    } else {
        delete animation;
        animation = nullptr;
    }
    content->Add(row, 0, wxTOP, 5);

    wxFlexGridSizer* counts = new wxFlexGridSizer(2, 2, 0, 0);
    photoLabel = Text(this, FormatCount(0));
    videoLabel = Text(this, FormatCount(0));
    counts->Add(Text(this, wxTRANSLATE("Photos Imported:")), 0, wxALIGN_LEFT);
    counts->Add(photoLabel, 0, wxALIGN_RIGHT);
    counts->Add(Text(this, wxTRANSLATE("Videos Imported:")), 0, wxALIGN_LEFT);
    counts->Add(videoLabel, 0, wxALIGN_RIGHT);
    content->Add(counts, 0, wxALIGN_CENTER_HORIZONTAL);

    SetSizer(frame);
    // The created height is a floor, not a cap: the pane lays the panel out at what its texts need.
    SetMinSize(wxSize(-1, GetBestSize().GetHeight()));
    AttachBitmapSizers(this);

    Bind(EVT_IMPORT_FOLDER, &ImportProgress::OnImportFolder, this);
    Bind(EVT_IMPORT_PROGRESS, &ImportProgress::OnImportProgress, this);
    Bind(wxEVT_SIZE, &ImportProgress::OnSize, this);
    countsTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &ImportProgress::OnCountsDue, this, countsTimer.GetId());
}

ImportProgress::~ImportProgress()
{
    if (animation)
        animation->Stop();
}

wxString ImportProgress::FormatCount(int count) { return wxString::Format(wxT("%5d"), count); }

bool ImportProgress::Show(bool show)
{
    // An import ends by hiding the panel: what it entered last stays to be read.
    if (!show)
        ShowReceivedCounts();
    if (animation) {
        if (show)
            animation->Play(kFrameInterval);
        else
            animation->Stop();
    }
    return wxWindow::Show(show);
}

wxSize ImportProgress::DoGetBestSize() const
{
    wxSize best = wxWindow::DoGetBestSize();
    int height = (stopButton ? stopButton->GetBestSize().GetHeight() : 0) + 95;
    // Never less than the texts need: this system's fonts are taller than the ones the height was made for.
    if (wxSizer* sizer = GetSizer())
        height = std::max(height, sizer->GetMinSize().GetHeight());
    best.SetHeight(height);
    return best;
}

void ImportProgress::SetPhotoCount(int count)
{
    photoCount = count;
    photoLabel->SetLabel(FormatCount(count));
}

void ImportProgress::SetVideoCount(int count)
{
    videoCount = count;
    videoLabel->SetLabel(FormatCount(count));
}

void ImportProgress::SetFolder(const wxString& text)
{
    folderLabel->SetLabel(text);
}

void ImportProgress::OnImportFolder(wxCommandEvent& event) { SetFolder(event.GetString()); }

void ImportProgress::OnImportProgress(wxCommandEvent& event)
{
    ImportProgressCounts* counts = dynamic_cast<ImportProgressCounts*>(event.GetClientObject());
    event.SetClientObject(nullptr);
    if (!counts)
        return;
    photoCount = counts->photos;
    videoCount = counts->videos;
    delete counts;
    countsDue = true;
    if (!countsTimer.IsRunning())
        countsTimer.StartOnce(kCountsIntervalMs);
}

void ImportProgress::OnCountsDue(wxTimerEvent&) { ShowReceivedCounts(); }

void ImportProgress::ShowReceivedCounts()
{
    countsTimer.Stop();
    if (!countsDue)
        return;
    countsDue = false;
    SetPhotoCount(photoCount);
    SetVideoCount(videoCount);
    Layout();
    Refresh();
}

bool ImportProgress::Layout()
{
    ++layouts;
    return wxWindow::Layout();
}

void ImportProgress::OnStop(wxCommandEvent&)
{
    wxThread* worker = thread;
    // The worker deletes itself once stopped: never reach it through this pointer again.
    thread = nullptr;
    ThreadRegistry* registry = ThreadRegistry::Current();
    if (worker && registry)
        registry->DeleteThread(worker);
    ShowReceivedCounts();
}

void ImportProgress::OnSize(wxSizeEvent& event)
{
    Layout();
    event.Skip();
}
