/*
 * Runs one player around a media control that it borrows from a shared playback context. Build
 * makes the surface and the tools row, BindPlayback supplies the context, and Attach then takes
 * the control in and hands the item to SetItem, which loads it or picks up its present state. The
 * control's loaded and finished events, the tools, the keys and a timer all come back here as
 * events. Many internal requests are posted as button events with the tools' own ids, so they run
 * later through the same handlers as a click. Load state, current video and picture hook live in
 * the context, so another player can carry on from them.
 */
#include "views/VideoPlayer.h"

#include <wx/dcbuffer.h>
#include <wx/filename.h>
#include <wx/mediactrl.h>
#include <wx/sizer.h>

#include "app/common/ProgramEvents.h"
#include "app/common/TextUtils.h"
#include "library/ContentItem.h"
#include "ui/EllipsizeText.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinControlRows.h"
#include "ui/SkinDocument.h"
#include "ui/ZKBitmapButton.h"
#include "ui/ZKSlider.h"
#include "ui/ZKSliderEvent.h"
#include "views/FullscreenVideoControl.h"
#include "views/MySubclassingwxWindow.h"
#include "views/PlayableMedia.h"
#include "views/ScrolledVideoPlayerControl.h"

namespace {

constexpr int kUpdateTimerId = 2;
// Milliseconds between updates of the slider and the time text while a video plays.
constexpr int kUpdateInterval = 500;
// Results with which the full screen dialog ends when fit or actual size is chosen in it. Other
// results, such as the 0 from Enter or Escape, bring back the mode used before.
constexpr int kFullscreenFitCode = 10;
constexpr int kFullscreenActualCode = 11;
// Room for the time text and the title when the skin's row gives the slider all the width.
constexpr int kMinimumTextSpace = 120;

// An empty context for GetTimeText to read while none is bound; its state is not loaded.
const VideoPlaybackContext kNoPlayback;

void ShowToolSelected(wxWindow* tool, bool selected)
{
    // The cast gives null for a missing tool as well as for one of another class, so callers need
    // no check of their own.
    if (ZKBitmapButton* button = wxDynamicCast(tool, ZKBitmapButton))
        button->SetSelected(selected);
}

}  // namespace

VideoPlayer::VideoPlayer(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                         const wxString& name)
    : wxPanel(parent, id, position, size, style, name), updateTimer(this, kUpdateTimerId)
{
    Build(false);
}

// Creates only the panel. Build(true) has to run before the player is attached, since the surface
// and the tools row are made there.
VideoPlayer::VideoPlayer(ThumbnailVariant, wxWindow* parent, wxWindowID id, const wxPoint& position,
                         const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, id, position, size, style, name), updateTimer(this, kUpdateTimerId)
{
}

VideoPlayer::~VideoPlayer()
{
    // The timer sends its events to this window, so it must not fire during destruction.
    updateTimer.Stop();
    // A control still inside this player's surface goes down with it: the page must not reach it again.
    if (playback && playback->media && surface && playback->media->GetParent() == surface) {
        // The hook is bound to the picture inside the control, so it goes before the surface
        // destroys that control as its child. Clearing both pointers tells the page that they are
        // gone.
        delete playback->hook;
        playback->hook = nullptr;
        playback->media = nullptr;
    }
    if (playback && playback->hook && playback->hook->GetPlayer() == this)
        playback->hook->SetPlayer(nullptr);
}

void VideoPlayer::Build(bool thumbnailVariant)
{
    thumbnail = thumbnailVariant;
    // wxAutoBufferedPaintDC in OnPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxBoxSizer* main = new wxBoxSizer(wxVERTICAL);
    SetSizer(main);
    if (thumbnail)
        surface = new ScrolledVideoPlayerControl(this, 1, wxDefaultPosition, wxDefaultSize, 0, wxT("panel"));
    else
        surface = new ScrolledVideoPlayerControl(this, 1, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS,
                                                 wxT("ScrolledVideoPlayerControl_MediaPanel"));
    main->Add(surface, 1, wxEXPAND);

    toolsSizer = new wxBoxSizer(wxHORIZONTAL);
    // The window's name is also the skin section that the tools, graphics, colour and font are
    // read from.
    const wxString section = GetName();
    const SkinDocument* skin = GetSkinDocument();
    if (skin)
        CreateControlsInSizer(*skin, this, tools, toolsSizer, section, wxT("Tools"));
    // A skin may leave out a tool or give it another class; the pointer is then null, which is why
    // uses of the tools are guarded.
    playTool = wxDynamicCast(FindToolControl(tools, kPlayId), ZKBitmapButton);
    pauseTool = wxDynamicCast(FindToolControl(tools, kPauseId), ZKBitmapButton);
    positionSlider = wxDynamicCast(FindToolControl(tools, kPositionSliderId), ZKSlider);
    if (!thumbnail) {
        fitTool = wxDynamicCast(FindToolControl(tools, kFitId), ZKBitmapButton);
        actualSizeTool = wxDynamicCast(FindToolControl(tools, kActualSizeId), ZKBitmapButton);
        fullScreenTool = wxDynamicCast(FindToolControl(tools, kFullScreenId), ZKBitmapButton);
        volumeSlider = wxDynamicCast(FindToolControl(tools, kVolumeSliderId), ZKSlider);
    }
    if (positionSlider)
        positionSlider->SetValue(0);
    // The time text and the title are drawn in the row right of the position slider.
    int index = 0;
    // Ends with the index just after the slider: if the slider is the third item, index is 3 and
    // the text space becomes the fourth.
    for (wxSizerItem* item : toolsSizer->GetChildren()) {
        ++index;
        if (positionSlider && item->GetWindow() == positionSlider)
            break;
    }
    if (!positionSlider)
        index = static_cast<int>(toolsSizer->GetItemCount());
    // The grid's player gets a spacer of no width that does not grow, so OnPaint finds no room
    // there and draws no time or title.
    textSpace = toolsSizer->Insert(index, thumbnail ? 0 : kMinimumTextSpace, 1, thumbnail ? 0 : 1, wxEXPAND);
    if (pauseTool)
        pauseTool->Hide();
    main->Add(toolsSizer, 0, wxEXPAND);

    timeFont = wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    timeColour = wxColour(128, 128, 128);
    if (skin && !thumbnail) {
        GraphicSet set;
        // The four sides of the graphic set are used as parts of the tools row: left cap, right
        // cap, tiled middle (top) and separator (bottom).
        if (skin->ReadGraphicSet(section, wxT("BitmapFrame"), set)) {
            LoadSkinBitmap(FindSkinGraphic(set[GS_LEFT]), frameLeft);
            LoadSkinBitmap(FindSkinGraphic(set[GS_RIGHT]), frameRight);
            LoadSkinBitmap(FindSkinGraphic(set[GS_TOP]), frameMid);
            LoadSkinBitmap(FindSkinGraphic(set[GS_BOTTOM]), frameSeparator);
        }
        const wxColour background = skin->GetColour(section, wxT("VideoPanelBackgroundColor"));
        if (background.IsOk())
            surface->SetBackgroundColour(background);
        SkinFontSpec spec;
        if (skin->ReadFont(skin->FindElement(section), wxT("Font"), spec)) {
            timeFont = spec.MakeFont();
            if (spec.textColour1.IsOk())
                timeColour = spec.textColour1;
        }
    }

    // Bound by id on the player, these handlers receive both the clicks that rise from the tools
    // and the events that PostButton queues.
    Bind(wxEVT_BUTTON, &VideoPlayer::OnPlay, this, kPlayId);
    Bind(wxEVT_BUTTON, &VideoPlayer::OnPause, this, kPauseId);
    Bind(EVT_ZKSLIDER_SET, &VideoPlayer::OnSeek, this, kPositionSliderId);
    if (!thumbnail) {
        Bind(wxEVT_BUTTON, &VideoPlayer::OnFit, this, kFitId);
        Bind(wxEVT_BUTTON, &VideoPlayer::OnActualSize, this, kActualSizeId);
        Bind(wxEVT_BUTTON, &VideoPlayer::OnFullScreen, this, kFullScreenId);
        Bind(EVT_ZKSLIDER_SET, &VideoPlayer::OnVolume, this, kVolumeSliderId);
    }
    // Media events climb the window chain, so they reach this player from a control placed inside
    // its surface.
    Bind(wxEVT_MEDIA_LOADED, &VideoPlayer::OnMediaLoaded, this, kMediaControlId);
    Bind(wxEVT_MEDIA_FINISHED, &VideoPlayer::OnMediaFinished, this, kMediaControlId);
    Bind(wxEVT_TIMER, &VideoPlayer::OnTimer, this, kUpdateTimerId);
    Bind(wxEVT_PAINT, &VideoPlayer::OnPaint, this);
    Bind(wxEVT_SIZE, &VideoPlayer::OnSize, this);
    // OnPaint fills the whole window, so erasing first would only cause flicker.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_LEFT_DOWN, &VideoPlayer::OnLeftDown, this);
    if (!thumbnail)
        Bind(EVT_VIDEO_WINDOW_DCLICK, &VideoPlayer::OnVideoWindowDoubleClick, this);
    Layout();
    // Queued, so it runs after construction; OnFit ignores it if no video is held by then.
    if (!thumbnail)
        PostButton(kFitId);
}

// Must come before Attach, because SetItem does nothing without a context. The pointer is kept and
// the destructor reads it, so the context has to outlive the player.
void VideoPlayer::BindPlayback(VideoPlaybackContext* context)
{
    playback = context;
}

wxWindow* VideoPlayer::GetTool(int id) const
{
    return FindToolControl(tools, id);
}

bool VideoPlayer::IsPlayToolShown() const
{
    // Without a play tool the answer comes from the pause tool: play counts as shown unless pause
    // is visible.
    return playTool ? playTool->IsShown() : !(pauseTool && pauseTool->IsShown());
}

void VideoPlayer::PostButton(int id)
{
    // wxQueueEvent takes ownership of the event and delivers it from the event loop, after the
    // current handler has returned.
    wxCommandEvent* event = new wxCommandEvent(wxEVT_BUTTON, id);
    event->SetEventObject(this);
    wxQueueEvent(GetEventHandler(), event);
}

// Key events do not climb to parent windows, so the handler is bound to the player and every
// window below it, whichever of them has the focus.
void VideoPlayer::ConnectKeys(bool connect)
{
    std::vector<wxWindow*> windows{this};
    // The list grows while it is walked, so an index is used; push_back would invalidate
    // iterators.
    for (size_t i = 0; i < windows.size(); ++i)
        for (wxWindow* child : windows[i]->GetChildren())
            windows.push_back(child);
    for (wxWindow* window : windows) {
        // Unbinding first keeps a second connect from handling each key twice.
        window->Unbind(wxEVT_KEY_DOWN, &VideoPlayer::OnKeyDown, this);
        if (connect)
            window->Bind(wxEVT_KEY_DOWN, &VideoPlayer::OnKeyDown, this);
    }
}

// The control is placed in the surface before the keys are connected, so that the walk over the
// children includes it. The hook is told last because SetItem may load a file, and Load deletes
// the hook.
void VideoPlayer::Attach(ContentItem* item)
{
    attached = true;
    if (playback && playback->media) {
        surface->SetMedia(playback->media);
        playback->media->Show();
    }
    if (HasOwnKeys())
        ConnectKeys(true);
    surface->Relayout();
    SetItem(item);
    if (playback && playback->hook)
        playback->hook->SetPlayer(this);
}

// Keys are disconnected before the surface gives up the control, while the walk can still reach
// it. The current video and load state stay in the context, so the next player given the same item
// need not load it again.
void VideoPlayer::Detach()
{
    attached = false;
    ConnectKeys(false);
    surface->SetMedia(nullptr);
    updateTimer.Stop();
    if (playback && playback->hook)
        playback->hook->SetPlayer(nullptr);
}

void VideoPlayer::RequestPause()
{
    wxCommandEvent pause(wxEVT_BUTTON, kPauseId);
    pause.SetEventObject(this);
    // Processed at once rather than queued, so the pause has been handled when this returns.
    GetEventHandler()->ProcessEvent(pause);
}

long long VideoPlayer::MediaLength() const
{
    if (!playback || !playback->media)
        return 0;
    const long long length = playback->media->Length();
    if (length > 0)
        return length;
    // The control learns the length only once the picture runs; until then the library's duration serves.
    const CIVideo* video = dynamic_cast<const CIVideo*>(playback->currentVideo);
    // The library's duration is in seconds and the control's length in milliseconds: 90 becomes
    // 90000.
    return video ? 1000LL * video->duration : 0;
}

int VideoPlayer::PositionPercent() const
{
    if (!playback || !playback->media)
        return 0;
    // An unknown length yields 0 rather than a division by zero. At 45000 of 90000 ms the result
    // is 50; fractions are cut off.
    const long long length = MediaLength();
    if (length <= 0)
        return 0;
    return static_cast<int>(static_cast<long long>(playback->media->Tell()) * 100 / length);
}

// Callers must have checked the context and the control, as HandlePlay does.
void VideoPlayer::StartMedia()
{
    wxMediaCtrl* media = playback->media;
    // The control drops a play request that reaches it before any seek of a newly loaded file, so
    // the play starts from a seek to where the video stands.
    if (media->GetState() != wxMEDIASTATE_PLAYING)
        media->Seek(media->Tell());
    media->Play();
}

void VideoPlayer::Load()
{
    ChooseViewMode();
    if (!playback || !playback->media)
        return;
    // The hook belongs to the previous file's picture; HookVideoWindow makes a new one once the
    // file has loaded.
    delete playback->hook;
    playback->hook = nullptr;
    const ContentItem* video = playback->currentVideo;
    // The tests run left to right, so a missing video or an unplayable path never reaches the
    // control. A refused file stays not loaded, and setting the same item again retries it.
    const bool accepted = video && IsPlayableMedia(video->path) && playback->media->Load(video->path);
    playback->loadState = accepted ? VIDEO_LOADING : VIDEO_NOT_LOADED;
}

void VideoPlayer::ChooseViewMode()
{
    // The grid's player is always fitted.
    if (fullScreen || !playback || thumbnail)
        return;
    const CIVideo* video = dynamic_cast<const CIVideo*>(playback->currentVideo);
    const int width = video ? video->width : 0;
    const int height = video ? video->height : 0;
    PostButton(surface->NeedsFit(width, height) ? kFitId : kActualSizeId);
}

// Changes the display only; the caller starts the control. Play and pause swap visibility, so the
// row needs a new layout.
void VideoPlayer::ShowPlaying()
{
    updateTimer.Start(kUpdateInterval);
    if (playTool) {
        // Takes back the disabled look that HandlePlay gives the tool while a file is loading.
        playTool->SetDisabledLook(false);
        playTool->Hide();
    }
    if (pauseTool)
        pauseTool->Show();
    toolsSizer->Layout();
}

void VideoPlayer::ShowStopped()
{
    updateTimer.Stop();
    // With the timer stopped nothing else would bring the drawn time up to date.
    RepaintTimeText();
    if (pauseTool)
        pauseTool->Hide();
    if (playTool)
        playTool->Show();
    toolsSizer->Layout();
}

void VideoPlayer::ShowItemTexts(ContentItem* item)
{
    if (item) {
        title = wxFileName(item->path).GetFullName();
        const CIVideo* video = dynamic_cast<const CIVideo*>(item);
        durationText = wxT(" / ") + FormatSecondsHMS(video ? video->duration : 0);
        if (positionSlider)
            positionSlider->SetValue(PositionPercent());
    }
    if (volumeSlider && playback && playback->media)
        volumeSlider->SetValue(static_cast<int32_t>(playback->media->GetVolume() * 10 + 0.5));
}

// Null stops and empties the player. The current item keeps its load state, and the tools are set
// to match the control; only a file that is not loaded is tried again. A different item pauses the
// old video and starts a load.
void VideoPlayer::SetItem(ContentItem* item)
{
    if (!playback)
        return;
    wxMediaCtrl* media = playback->media;
    if (!item) {
        playback->currentVideo = nullptr;
        if (media)
            media->Stop();
        title.clear();
        durationText.clear();
        if (positionSlider)
            positionSlider->SetValue(0);
        ShowItemTexts(nullptr);
        updateTimer.Stop();
    } else if (item == playback->currentVideo) {
        if (playback->loadState == VIDEO_NOT_LOADED) {
            ShowStopped();
            Load();
        } else if (playback->loadState == VIDEO_LOADING) {
            ChooseViewMode();
            ShowStopped();
        } else {
            ChooseViewMode();
            if (media && media->GetState() == wxMEDIASTATE_PLAYING)
                ShowPlaying();
            else
                ShowStopped();
        }
    } else {
        if (media)
            media->Pause();
        ShowStopped();
        // Load and ChooseViewMode read the current video from the context, so it is set before
        // they run.
        playback->currentVideo = item;
        playback->loadState = VIDEO_NOT_LOADED;
        Load();
    }
    if (item)
        ShowItemTexts(item);
    RepaintTimeText();
}

void VideoPlayer::HandlePlay()
{
    if (!playback || !playback->currentVideo || !playback->media)
        return;
    if (playback->loadState == VIDEO_LOADING) {
        // A play request during loading is remembered, and HandleLoaded posts the play button for
        // it. With no file loaded the request is ignored.
        playWhenLoaded = true;
        if (playTool)
            playTool->SetDisabledLook(true);
    } else if (playback->loadState == VIDEO_LOADED) {
        StartMedia();
        ShowPlaying();
    }
}

void VideoPlayer::OnPlay(wxCommandEvent&)
{
    HandlePlay();
}

void VideoPlayer::OnPause(wxCommandEvent&)
{
    if (playback && playback->media)
        playback->media->Pause();
    ShowStopped();
}

void VideoPlayer::OnSeek(ZKSliderEvent&)
{
    if (!playback || !playback->media || playback->loadState != VIDEO_LOADED || !positionSlider)
        return;
    const long long length = MediaLength();
    // Percent to milliseconds, multiplied before dividing: 90000 * 50 / 100 = 45000.
    playback->media->Seek(static_cast<wxFileOffset>(length * positionSlider->GetValue() / 100));
    RepaintTimeText();
}

void VideoPlayer::OnVolume(ZKSliderEvent&)
{
    if (!playback || !playback->media || !volumeSlider)
        return;
    const int value = volumeSlider->GetValue();
    playback->media->SetVolume(value == 0 ? 0.0 : value / 10.0);
}

void VideoPlayer::HandleLoaded()
{
    // Set before anything is posted, because HandlePlay and OnSeek both depend on this state.
    playback->loadState = VIDEO_LOADED;
    if (playWhenLoaded)
        PostButton(kPlayId);
    ChooseViewMode();
    if (positionSlider) {
        // Sends the slider's position through OnSeek, so the new file is placed where the slider
        // stands.
        ZKSliderEvent* seek = new ZKSliderEvent(EVT_ZKSLIDER_SET, kPositionSliderId, positionSlider->GetValue());
        seek->SetEventObject(positionSlider);
        wxQueueEvent(GetEventHandler(), seek);
    }
    HookVideoWindow();
    // Focus goes to the player itself so that its keys work straight away.
    SetFocusIgnoringChildren();
}

void VideoPlayer::OnMediaLoaded(wxMediaEvent&)
{
    // Another player holds the control now; its own handler answers.
    if (!attached || !playback)
        return;
    HandleLoaded();
}

void VideoPlayer::OnMediaFinished(wxMediaEvent&)
{
    if (!attached)
        return;
    if (positionSlider)
        positionSlider->SetValue(0);
    // OnPause then stops the timer and brings the play tool back.
    PostButton(kPauseId);
}

void VideoPlayer::HookVideoWindow()
{
    if (!playback || !playback->media)
        return;
    wxWindow* video = MySubclassingwxWindow::FindVideoWindow(playback->media);
    if (!video)
        return;
    // Only one hook exists at a time: the old one is gone before another is bound to the picture.
    // If no picture window is found, the present hook stays.
    delete playback->hook;
    playback->hook = new MySubclassingwxWindow(video);
    playback->hook->SetPlayer(this);
}

void VideoPlayer::OnTimer(wxTimerEvent&)
{
    if (positionSlider)
        positionSlider->SetValue(PositionPercent());
    RepaintTimeText();
}

wxString VideoPlayer::GetTimeText() const
{
    const VideoPlaybackContext& context = playback ? *playback : kNoPlayback;
    if (context.loadState == VIDEO_LOADED && context.media)
        return FormatSecondsHMS(static_cast<long>(context.media->Tell() / 1000)) + durationText;
    // Shown for every state but loaded, so also for a file that was refused.
    return wxString(_("Loading...")) + durationText;
}

wxRect VideoPlayer::ToolsRowRect() const
{
    const wxSize client = GetClientSize();
    const int height = toolsSizer->GetSize().GetHeight();
    // The row lies along the bottom edge of the client area, at the height the sizer gave it.
    return wxRect(0, client.y - height, client.x, height);
}

wxRect VideoPlayer::TextArea() const
{
    if (!textSpace)
        return wxRect();
    return textSpace->GetRect();
}

void VideoPlayer::RepaintTimeText()
{
    RefreshRect(TextArea(), false);
}

void VideoPlayer::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxRect row = ToolsRowRect();
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    if (frameMid.IsOk())
        for (int x = 0; x < row.width; x += frameMid.GetWidth())
            dc.DrawBitmap(frameMid, x, row.y + (row.height - frameMid.GetHeight()) / 2, true);
    if (frameLeft.IsOk())
        dc.DrawBitmap(frameLeft, 0, row.y + (row.height - frameLeft.GetHeight()) / 2, true);
    if (frameRight.IsOk())
        dc.DrawBitmap(frameRight, row.width - frameRight.GetWidth(), row.y + (row.height - frameRight.GetHeight()) / 2,
                      true);
    if (frameSeparator.IsOk()) {
        const auto gapCentre = [](wxWindow* left, wxWindow* right) {
            return (left->GetRect().GetRight() + right->GetRect().GetLeft()) / 2;
        };
        if (fitTool)
            dc.DrawBitmap(frameSeparator,
                          (TextArea().GetRight() + fitTool->GetRect().GetLeft()) / 2 - frameSeparator.GetWidth() / 2,
                          row.y + (row.height - frameSeparator.GetHeight()) / 2, true);
        if (fullScreenTool && volumeSlider)
            dc.DrawBitmap(frameSeparator, gapCentre(fullScreenTool, volumeSlider) - frameSeparator.GetWidth() / 2,
                          row.y + (row.height - frameSeparator.GetHeight()) / 2, true);
    }
    const wxRect area = TextArea();
    if (area.width <= 0)
        return;
    dc.SetFont(timeFont);
    dc.SetTextForeground(timeColour);
    const wxString time = GetTimeText();
    wxCoord timeWidth = 0;
    wxCoord timeHeight = 0;
    dc.GetTextExtent(time, &timeWidth, &timeHeight);
    dc.DrawText(time, area.x, area.y + (area.height - timeHeight) / 2);
    // The title starts 8 pixels after the time and gets what is left of the text space; without
    // room it is not drawn.
    const int titleX = area.x + timeWidth + 8;
    const int titleWidth = area.GetRight() - titleX;
    if (!title.empty() && titleWidth > 0)
        EllipsizeText(dc, titleX, area.y, titleWidth, area.height, title, false, true);
}

void VideoPlayer::OnSize(wxSizeEvent& event)
{
    // The right cap and the centred parts move with the width, so the whole window is repainted.
    // Skip lets the normal sizer layout run.
    Refresh();
    event.Skip();
}

void VideoPlayer::OnLeftDown(wxMouseEvent& event)
{
    SetFocusIgnoringChildren();
    event.Skip();
}

void VideoPlayer::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const auto toParent = [this, &event] {
        // The queue needs its own copy, because the original event ends with this handler.
        if (wxWindow* parent = GetParent())
            wxQueueEvent(parent->GetEventHandler(), event.Clone());
    };
    switch (key) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (fullscreenDialog)
            fullscreenDialog->EndModal(0);
        else
            PostButton(kFullScreenId);
        return;
    case WXK_ESCAPE:
        if (fullscreenDialog)
            fullscreenDialog->EndModal(0);
        else
            toParent();
        return;
    case WXK_SPACE:
        PostButton(IsPlayToolShown() ? kPlayId : kPauseId);
        return;
    default:
        toParent();
    }
}

void VideoPlayer::OnVideoWindowDoubleClick(wxCommandEvent&)
{
    if (fullscreenDialog)
        fullscreenDialog->Close();
    else
        PostButton(kFullScreenId);
}

void VideoPlayer::OnFit(wxCommandEvent&)
{
    if (!playback || !playback->currentVideo)
        return;
    if (fullscreenDialog) {
        // In full screen the choice is only passed out as the dialog's result; OnFullScreen posts
        // this button again once the player is back in the page.
        fullscreenDialog->EndModal(kFullscreenFitCode);
        return;
    }
    fit = true;
    surface->SetFitMode();
    ShowToolSelected(fitTool, true);
    ShowToolSelected(actualSizeTool, false);
    ShowToolSelected(fullScreenTool, false);
}

void VideoPlayer::OnActualSize(wxCommandEvent&)
{
    if (fullscreenDialog) {
        fullscreenDialog->EndModal(kFullscreenActualCode);
        return;
    }
    fit = false;
    const CIVideo* video = playback ? dynamic_cast<const CIVideo*>(playback->currentVideo) : nullptr;
    // Anything but a known video gives a size of 0 by 0.
    surface->SetActualSize(video ? video->width : 0, video ? video->height : 0);
    ShowToolSelected(actualSizeTool, true);
    ShowToolSelected(fitTool, false);
    ShowToolSelected(fullScreenTool, false);
}

void VideoPlayer::OnFullScreen(wxCommandEvent&)
{
    if (fullScreen || !playback || !playback->currentVideo)
        return;
    ShowToolSelected(fullScreenTool, true);
    ShowToolSelected(fitTool, false);
    ShowToolSelected(actualSizeTool, false);
    // Set before the modal loop, which keeps handling events: it blocks a second full screen and
    // stops ChooseViewMode from posting buttons.
    fullScreen = true;
    // The surface is fitted for full screen without touching fit, which still holds the mode to
    // return to.
    const int keptMode = fit ? kFitId : kActualSizeId;
    surface->SetFitMode();
    wxWindow* home = GetParent();
    int code = 0;
    {
        FullscreenVideoControl dialog(this, wxGetTopLevelParent(this), 0, wxString(), wxDefaultPosition,
                                      wxDefaultSize, wxDEFAULT_DIALOG_STYLE, wxT("FullscreenVideoControl"));
        if (dialog.IsCreated()) {
            // Non-null only while the dialog runs, which is how the key, double-click and mode
            // handlers know to end it.
            fullscreenDialog = &dialog;
            code = dialog.ShowModal();
            fullscreenDialog = nullptr;
        }
        // The player must be back under its old parent before the scope closes, since a dialog
        // destroys its child windows with itself.
        Reparent(home);
        SetSize(home->GetClientSize());
        if (playback)
            ScrolledVideoPlayerControl::RedrawStillPicture(playback->media);
    }
    fullScreen = false;
    // Both full screen markers are clear by now, so the posted button changes the surface: 10
    // selects fit, 11 actual size, and another result the kept mode.
    PostButton(code == kFullscreenFitCode ? kFitId : code == kFullscreenActualCode ? kActualSizeId : keptMode);
    SetFocusIgnoringChildren();
}
