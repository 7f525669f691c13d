/*
 * Runs the small in-place video player that sits over a grid cell. The video surface is hidden
 * until playback is asked for, and its visibility is the expanded or collapsed state. SetItem
 * chooses the video and resets the shared playback state, HandlePlay starts loading or playing
 * according to that state, and HandleLoaded carries on once the media is ready. Expanding and
 * collapsing call layoutChanged so the owner can react, and double clicks are passed to the parent
 * window.
 */
#include "views/ThumbnailVideoPlayer.h"

#include <algorithm>
#include <wx/dcclient.h>
#include <wx/mediactrl.h>
#include <wx/sizer.h>

#include "app/common/ProgramEvents.h"
#include "app/common/TextUtils.h"
#include "library/ContentItem.h"
#include "library/VynNode.h"
#include "ui/SkinDocument.h"
#include "ui/ZKBitmapButton.h"
#include "ui/ZKSlider.h"
#include "ui/ZKSliderEvent.h"
#include "views/ScrolledVideoPlayerControl.h"

namespace {
constexpr int kSingleViewId = 6231;
constexpr int kMinimumSliderWidth = 36;
}

ThumbnailVideoPlayer::ThumbnailVideoPlayer(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                           const wxSize& size, long style, const wxString& name)
    : VideoPlayer(ThumbnailVariant{}, parent, id, position, size, style, name)
{
    Build(true);
    timeFont = wxFont(6, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    timeColour = wxColour(128, 128, 128);
    if (const SkinDocument* skin = GetSkinDocument()) {
        const wxColour background = skin->GetColour(GetName(), wxT("FocusedBackground"));
        if (background.IsOk())
            SetBackgroundColour(background);
    }
    surface->Hide();
    // Mouse events don't propagate to parent windows in wxWidgets, so the surface and the player
    // each need their own binding.
    surface->Bind(wxEVT_LEFT_DCLICK, &ThumbnailVideoPlayer::ForwardDoubleClick, this);
    Bind(wxEVT_LEFT_DCLICK, &ThumbnailVideoPlayer::ForwardDoubleClick, this);
    Bind(EVT_VIDEO_WINDOW_DCLICK, &ThumbnailVideoPlayer::OnVideoDoubleClick, this);
    Bind(wxEVT_MOVE, &ThumbnailVideoPlayer::OnMove, this);
    Bind(wxEVT_SIZE, &ThumbnailVideoPlayer::OnSize, this);
    SetTimeFont(timeFont, timeColour);
}

void ThumbnailVideoPlayer::SetTimeFont(const wxFont& font, const wxColour& colour)
{
    timeFont = font;
    timeColour = colour;
    wxClientDC dc(this);
    dc.SetFont(timeFont);
    // Measures a full-length sample text, so the reserved width stays the same while the time
    // runs; 4 pixels are added as slack.
    timeTextWidth = dc.GetTextExtent(wxT("00:00:00 / 00:00:00")).x + 4;
    FitTextSpace();
}

// Example with a time text of 90 and visible tools of 60: a client width of 200 leaves 200 - 60 -
// 36 = 104, so the text gets its full 90; a width of 150 leaves 54, which it gets; a width of 80
// gives -16, which is raised to 0.
void ThumbnailVideoPlayer::FitTextSpace()
{
    if (!textSpace)
        return;
    // The position slider keeps room to be grabbed; the time text takes what is left up to its width.
    int tools = 0;
    for (wxSizerItem* item : toolsSizer->GetChildren())
        if (item != textSpace && item->IsShown() && item->GetWindow() != positionSlider)
            tools += item->GetMinSizeWithBorder().x;
    const int room = GetClientSize().x - tools - kMinimumSliderWidth;
    textSpace->AssignSpacer(std::max(0, std::min(timeTextWidth, room)), 1);
    textSpace->SetProportion(0);
    Layout();
}

void ThumbnailVideoPlayer::OnSize(wxSizeEvent& event)
{
    event.Skip();
    FitTextSpace();
}

void ThumbnailVideoPlayer::SetFocusedBackground(const wxColour& colour)
{
    if (colour.IsOk())
        SetBackgroundColour(colour);
}

int ThumbnailVideoPlayer::GetToolsRowHeight() const
{
    return toolsSizer->GetMinSize().GetHeight();
}

bool ThumbnailVideoPlayer::IsExpanded() const
{
    return surface->IsShown();
}

void ThumbnailVideoPlayer::NotifyLayout()
{
    if (layoutChanged)
        layoutChanged();
}

void ThumbnailVideoPlayer::Expand()
{
    if (surface->IsShown())
        return;
    // The surface must be shown before Layout, because a sizer gives hidden windows no space. The
    // fit mode is set last, after layoutChanged has had its chance to change the size.
    surface->Show();
    Layout();
    NotifyLayout();
    surface->SetFitMode();
}

void ThumbnailVideoPlayer::Collapse()
{
    if (!surface->IsShown())
        return;
    surface->Hide();
    Layout();
    NotifyLayout();
}

// A new item stops the old media and rewinds the slider. The same item, if not fully loaded, falls
// back to VIDEO_NOT_LOADED; if loaded and playing, it goes through HandlePlay, which also brings
// back a hidden surface.
void ThumbnailVideoPlayer::SetItem(ContentItem* item)
{
    if (!playback)
        return;
    wxMediaCtrl* media = playback->media;
    if (!item) {
        VideoPlayer::SetItem(nullptr);
        Collapse();
        return;
    }
    if (item != playback->currentVideo) {
        playback->currentVideo = item;
        playback->loadState = VIDEO_NOT_LOADED;
        ShowStopped();
        if (media)
            media->Stop();
        if (positionSlider)
            positionSlider->SetValue(0);
        Collapse();
    } else if (playback->loadState != VIDEO_LOADED) {
        playback->loadState = VIDEO_NOT_LOADED;
        ShowStopped();
        Collapse();
    } else if (media && media->GetState() == wxMEDIASTATE_PLAYING) {
        HandlePlay();
    } else {
        ShowStopped();
    }
    ShowItemTexts(item);
    RepaintTimeText();
}

void ThumbnailVideoPlayer::HandlePlay()
{
    if (!playback || !playback->currentVideo || !playback->media)
        return;
    if (!surface->IsShown())
        Expand();
    const VynNode* source = playback->currentVideo->ownerNode;
    // Items from an internet node aren't loaded here; the request is posted as kSingleViewId
    // instead.
    if (source && (source->GetTypeFlags() & NODE_INTERNET)) {
        PostButton(kSingleViewId);
        return;
    }
    switch (playback->loadState) {
    case VIDEO_NOT_LOADED:
        if (playTool)
            playTool->SetDisabledLook(true);
        // Set before Load, so HandleLoaded finds the flag however soon the load completes.
        playWhenLoaded = true;
        surface->SetMedia(playback->media);
        playback->media->Show();
        Load();
        surface->SetFitMode();
        break;
    // A load is already under way, so another press doesn't start a second one.
    case VIDEO_LOADING:
        break;
    default:
        StartMedia();
        ShowPlaying();
    }
}

void ThumbnailVideoPlayer::HandleLoaded()
{
    // SetItem may have reset the state while a load was running; such a late notice is dropped.
    if (playback->loadState == VIDEO_NOT_LOADED)
        return;
    playback->loadState = VIDEO_LOADED;
    if (playWhenLoaded)
        PostButton(kPlayId);
    if (positionSlider) {
        // Sends the slider's present value as if the user had set it, so a position chosen before
        // loading is applied. wxQueueEvent takes ownership of the event.
        ZKSliderEvent* seek = new ZKSliderEvent(EVT_ZKSLIDER_SET, kPositionSliderId, positionSlider->GetValue());
        seek->SetEventObject(positionSlider);
        wxQueueEvent(GetEventHandler(), seek);
    }
    HookVideoWindow();
    SetFocusIgnoringChildren();
    Refresh();
}

wxString ThumbnailVideoPlayer::GetTimeText() const
{
    if (playback && playback->loadState == VIDEO_LOADED && playback->media)
        return FormatSecondsHMS(static_cast<long>(playback->media->Tell() / 1000)) + durationText;
    return FormatSecondsHMS(0) + durationText;
}

// Mouse positions are relative to the receiving window, so the screen point is converted to the
// grid's client coordinates. The click is queued and handled after the current handler returns.
void ThumbnailVideoPlayer::PostDoubleClickToGrid(const wxPoint& screenPoint)
{
    wxWindow* grid = GetParent();
    if (!grid)
        return;
    wxMouseEvent* click = new wxMouseEvent(wxEVT_LEFT_DCLICK);
    const wxPoint point = grid->ScreenToClient(screenPoint);
    click->m_x = point.x;
    click->m_y = point.y;
    click->SetEventObject(grid);
    click->SetId(grid->GetId());
    wxQueueEvent(grid->GetEventHandler(), click);
}

void ThumbnailVideoPlayer::ForwardDoubleClick(wxMouseEvent& event)
{
    wxWindow* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    PostDoubleClickToGrid(window ? window->ClientToScreen(event.GetPosition()) : event.GetPosition());
}

void ThumbnailVideoPlayer::OnVideoDoubleClick(wxCommandEvent&)
{
    // The command event's contents aren't used; a point 10 pixels inside the media control stands
    // in for the click position.
    if (playback && playback->media)
        PostDoubleClickToGrid(playback->media->ClientToScreen(wxPoint(10, 10)));
}

void ThumbnailVideoPlayer::OnMove(wxMoveEvent& event)
{
    // A move without a change of size brings no size event, so the surface is laid out again here.
    surface->Relayout();
    event.Skip();
}
