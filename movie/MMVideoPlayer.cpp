/*
 * Shows one frame of a movie project, as a still picture or through the renderer, and turns the
 * skinned tool row into renderer calls. The player only borrows the item and the renderer, so its
 * owner must set both back to null before deleting them. Clicks, the space key and the program's
 * own requests arrive as commands carrying a tool's id, so the same handlers serve them all. While
 * playing, a half-second timer copies the renderer's position to the slider and time text and
 * notices the end. Lengths are kept in seconds, renderer positions in milliseconds.
 */
#include "movie/MMVideoPlayer.h"

#include <wx/dcbuffer.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "app/common/TextUtils.h"
#include "movie/MMContentItems.h"
#include "movie/MMProjectRenderer.h"
#include "movie/MMProjectRendererMSW.h"
#include "ui/EllipsizeText.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinControlRows.h"
#include "ui/SkinDocument.h"
#include "ui/ZKBitmapButton.h"
#include "ui/ZKSlider.h"

namespace {

constexpr int kTimerId = 2;
constexpr int kTickMilliseconds = 500;
constexpr int kSurfaceId = 1;

wxBitmap SkinGraphic(const wxString& file)
{
    wxBitmap bitmap;
    // An empty name gives back an invalid bitmap, so the painting code tests IsOk before it draws
    // or measures a frame graphic.
    if (!file.empty())
        LoadSkinBitmap(FindSkinGraphic(file), bitmap);
    return bitmap;
}

}  // namespace

// --- ScrolledMMVideoPlayerControl ---

ScrolledMMVideoPlayerControl::ScrolledMMVideoPlayerControl(MMVideoPlayer* owner, wxWindowID id, const wxString& name)
    : wxScrolledWindow(owner, id, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL, name), player(owner)
{
    // One scroll unit is one pixel, so the virtual sizes set by the two view modes count directly
    // in pixels.
    SetScrollRate(1, 1);
    // Red stays only when the skin names no panel colour; otherwise MMVideoPlayer's constructor
    // replaces it.
    SetBackgroundColour(*wxRED);
    // wxAutoBufferedPaintDC in OnPaint requires this style, which also keeps the system from
    // erasing the background first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_SIZE, &ScrolledMMVideoPlayerControl::OnSize, this);
    Bind(wxEVT_PAINT, &ScrolledMMVideoPlayerControl::OnPaint, this);
}

void ScrolledMMVideoPlayerControl::FitToWindow()
{
    // OnSize and OnPaint read this flag, so it is set before the sizes change. A virtual size
    // equal to the client size leaves nothing to scroll.
    fit = true;
    SetVirtualSize(GetClientSize());
    if (MMProjectRenderer* renderer = player->GetRenderer())
        renderer->SetVideoSize(GetClientSize());
    Refresh();
}

void ScrolledMMVideoPlayerControl::ShowMovieSize()
{
    fit = false;
    // A virtual size larger than the window brings up the scroll bars; a 640 x 480 movie in a 500
    // x 400 window scrolls both ways.
    SetVirtualSize(movieSize);
    if (MMProjectRenderer* renderer = player->GetRenderer())
        renderer->SetVideoSize(movieSize);
    Refresh();
}

void ScrolledMMVideoPlayerControl::OnSize(wxSizeEvent& event)
{
    // In fit mode the video follows each new window size; in movie-size mode it keeps the movie's
    // own size.
    if (MMProjectRenderer* renderer = player->GetRenderer())
        renderer->SetVideoSize(fit ? GetClientSize() : movieSize);
    if (fit)
        SetVirtualSize(GetClientSize());
    Refresh();
    // Skipping lets the scrolled window's own size handling run as well.
    event.Skip();
}

void ScrolledMMVideoPlayerControl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    if (!item)
        return;
    // The item is prepared before its picture is asked for. Without an item or a valid picture,
    // only the cleared background remains.
    item->Prepare();
    wxImage* image = item->GetDisplayImage();
    // A transition's picture is made for the caller.
    std::unique_ptr<wxImage> owned(item->type == MM_TRANSITION ? image : nullptr);
    if (!image || !image->IsOk())
        return;
    const wxSize client = GetClientSize();
    const wxSize target = fit ? client : movieSize;
    // Before SetMovieSize has been called the movie size is 0 x 0, and a minimized window can have
    // an empty client area; neither can be scaled to.
    if (target.x <= 0 || target.y <= 0)
        return;
    // A movie that fits inside the window is centred: 640 x 480 in a client area of 800 x 600 is
    // drawn at (80, 60). In fit mode the picture starts at the corner.
    wxPoint at(0, 0);
    if (!fit && (movieSize.x < client.x || movieSize.y < client.y))
        at = wxPoint((client.x - target.x) / 2, (client.y - target.y) / 2);
    dc.DrawBitmap(wxBitmap(image->Scale(target.x, target.y, wxIMAGE_QUALITY_BILINEAR)), at.x, at.y);
}

// --- MMVideoPlayer ---

MMVideoPlayer::MMVideoPlayer(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                             const wxString& section)
    : wxPanel(parent, id, position, size, style, section), timer(this, kTimerId)
{
    font = wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    auto* main = new wxBoxSizer(wxVERTICAL);
    SetSizer(main);
    surface = new ScrolledMMVideoPlayerControl(this, kSurfaceId, wxT("ScrolledMMVideoPlayerControl"));
    main->Add(surface, 1, wxEXPAND);

    toolsSizer = new wxBoxSizer(wxHORIZONTAL);
    const SkinDocument* skin = GetSkinDocument();
    // Without a skin no tools are made, so the tool pointers looked up below are null and each
    // later use has to check them.
    if (skin)
        CreateControlsInSizer(*skin, this, tools, toolsSizer, section, wxT("Tools"));
    main->Add(toolsSizer, 0, wxEXPAND);
    // The cast also gives null when the skin defines a tool of another class under this id.
    playTool = wxDynamicCast(FindToolControl(tools, MM_PLAY_ID), ZKBitmapButton);
    pauseTool = wxDynamicCast(FindToolControl(tools, MM_PAUSE_ID), ZKBitmapButton);
    positionSlider = wxDynamicCast(FindToolControl(tools, MM_POSITION_ID), ZKSlider);
    fitTool = wxDynamicCast(FindToolControl(tools, MM_FIT_ID), ZKBitmapButton);
    movieSizeTool = wxDynamicCast(FindToolControl(tools, MM_MOVIE_SIZE_ID), ZKBitmapButton);
    fullScreenTool = wxDynamicCast(FindToolControl(tools, MM_FULL_SCREEN_ID), ZKBitmapButton);
    secondSlider = wxDynamicCast(FindToolControl(tools, MM_SECOND_SLIDER_ID), ZKSlider);
    // Play and pause take turns in the row, and a new player is not playing.
    if (pauseTool)
        pauseTool->Hide();
    if (positionSlider)
        positionSlider->SetValue(0);

    if (skin) {
        wxString set[GRAPHIC_SET_SIZE];
        // The set's four slots are used as left end, right end, repeated middle (top) and
        // separator (bottom) of the tool row.
        if (skin->ReadGraphicSet(section, wxT("BitmapFrame"), set)) {
            frameLeft = SkinGraphic(set[GS_LEFT]);
            frameRight = SkinGraphic(set[GS_RIGHT]);
            frameMid = SkinGraphic(set[GS_TOP]);
            frameSeparator = SkinGraphic(set[GS_BOTTOM]);
        }
        // The row must be at least as high as its frame graphic; the -1 leaves the width to the
        // sizer.
        if (frameLeft.IsOk())
            toolsSizer->SetMinSize(wxSize(-1, frameLeft.GetHeight()));
        const wxColour empty = skin->GetColour(section, wxT("EmptyControlAreaBackgroundColor"));
        if (empty.IsOk())
            emptyColour = empty;
        const wxColour back = skin->GetColour(section, wxT("VideoPanelBackgroundColor"));
        if (back.IsOk())
            surface->SetBackgroundColour(back);
        SkinFontSpec spec;
        if (skin->ReadFont(skin->FindElement(section), wxT("Font"), spec)) {
            font = spec.MakeFont();
            if (spec.textColour1.IsOk())
                textColour = spec.textColour1;
        }
    }

    Bind(wxEVT_BUTTON, &MMVideoPlayer::OnPlay, this, MM_PLAY_ID);
    Bind(wxEVT_BUTTON, &MMVideoPlayer::OnPause, this, MM_PAUSE_ID);
    Bind(wxEVT_SLIDER, &MMVideoPlayer::OnPositionChanged, this, MM_POSITION_ID);
    Bind(wxEVT_BUTTON, &MMVideoPlayer::OnFit, this, MM_FIT_ID);
    Bind(wxEVT_BUTTON, &MMVideoPlayer::OnMovieSize, this, MM_MOVIE_SIZE_ID);
    Bind(wxEVT_BUTTON, &MMVideoPlayer::OnFullScreen, this, MM_FULL_SCREEN_ID);
    Bind(wxEVT_SLIDER, &MMVideoPlayer::OnSecondSlider, this, MM_SECOND_SLIDER_ID);
    Bind(wxEVT_BUTTON, &MMVideoPlayer::OnFinished, this, MM_PLAYBACK_FINISHED_ID);
    Bind(wxEVT_TIMER, &MMVideoPlayer::OnTimer, this, kTimerId);
    Bind(wxEVT_PAINT, &MMVideoPlayer::OnPaint, this);
    // OnPaint fills the whole panel, so erasing first would only add flicker.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    // The frame graphics depend on the row's width, so the whole panel is repainted. Skip keeps
    // the default layout of the sizer working.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Refresh();
        event.Skip();
    });
    // A click on the bare panel takes the focus, so that the space key reaches OnKeyDown.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { SetFocus(); });
    // The player starts fitting the picture to the window.
    wxQueueEvent(GetEventHandler(), new wxCommandEvent(wxEVT_BUTTON, MM_FIT_ID));
    // This comes last because it binds only to windows that exist now; a child created later needs
    // its own ConnectKeys call.
    ConnectKeys(this);
}

MMVideoPlayer::~MMVideoPlayer() { timer.Stop(); }

// Key events do not travel up to the parent window, so the handler is bound to every descendant,
// whichever of them holds the focus.
void MMVideoPlayer::ConnectKeys(wxWindow* window)
{
    window->Bind(wxEVT_KEY_DOWN, &MMVideoPlayer::OnKeyDown, this);
    for (wxWindow* child : window->GetChildren())
        ConnectKeys(child);
}

// Doubles as the test for "not playing"; a skin without a play tool always counts as showing play.
bool MMVideoPlayer::IsPlayShown() const { return !playTool || playTool->IsShown(); }

void MMVideoPlayer::ShowPlay(bool play)
{
    if (playTool)
        playTool->Show(play);
    if (pauseTool)
        pauseTool->Show(!play);
    // Hidden windows give up their place in the sizer, so the row is laid out again after the
    // swap.
    Layout();
}

// Puts the player back to the start and stopped state before showing the item, or nothing for
// null. The surface keeps the pointer, so call this with null before the item is deleted. If the
// renderer throws, the surface still holds the previous item; the caller must then clear it with
// null.
void MMVideoPlayer::SetItem(MMContentItemBase* item)
{
    timer.Stop();
    if (positionSlider)
        positionSlider->SetValue(0);
    RefreshTimeArea();
    ShowPlay(true);
    if (renderer)
        renderer->SetPreviewItem(item);
    surface->SetItem(item);
    ShowControls(item != nullptr);
    if (item) {
        // The duration is in whole seconds and a negative one counts as 0. An item of 90 seconds
        // gives the text " / 00:01:30".
        length = std::max(0, item->GetDuration());
        lengthText = wxT(" / ") + FormatSecondsHMS(length);
        fileNameText = wxFileName(item->GetFilePath()).GetFullName();
    } else {
        length = 0;
        lengthText.clear();
        fileNameText.clear();
    }
    surface->Refresh();
    RefreshTimeArea();
}

// In fit mode the size is only remembered; in movie-size mode the scroll area changes at once.
void MMVideoPlayer::SetMovieSize(int width, int height)
{
    movieSize = wxSize(width, height);
    surface->SetMovieSize(movieSize);
    if (!surface->IsFit()) {
        surface->SetVirtualSize(movieSize);
        surface->Refresh();
    }
}

void MMVideoPlayer::ShowControls(bool show)
{
    // The loop leaves the pause tool hidden even when it shows the row, because play and pause
    // share the turn.
    for (wxSizerItem* item : toolsSizer->GetChildren())
        if (wxWindow* window = item->GetWindow())
            window->Show(show && window != pauseTool);
    if (show && pauseTool && playTool && !playTool->IsShown())
        pauseTool->Show();
    // OnPaint reads this: without an item it fills the row with the empty colour instead of
    // drawing frame and texts.
    hasItem = show;
    Layout();
    Refresh();
}

wxString MMVideoPlayer::GetTimeText() const
{
    const int64_t position = renderer ? renderer->GetPosition() : 0;
    // Milliseconds are cut down to whole seconds, so 45999 still reads 00:00:45.
    return FormatSecondsHMS(static_cast<long>(position / 1000)) + lengthText;
}

void MMVideoPlayer::OnPlay(wxCommandEvent&)
{
    // A play command while playing means pause, so one command id works as a toggle for callers
    // that do not track the state.
    if (!IsPlayShown()) {
        wxQueueEvent(GetEventHandler(), new wxCommandEvent(wxEVT_BUTTON, MM_PAUSE_ID));
        return;
    }
    if (renderer)
        renderer->Play();
    timer.Start(kTickMilliseconds);
    if (playTool)
        playTool->SetDisabledLook(false);
    ShowPlay(false);
}

void MMVideoPlayer::OnPause(wxCommandEvent&)
{
    if (renderer)
        renderer->Pause();
    timer.Stop();
    RefreshTimeArea();
    ShowPlay(true);
}

void MMVideoPlayer::OnPositionChanged(wxCommandEvent&)
{
    if (!positionSlider || !renderer)
        return;
    // The slider counts percent and the integer division drops the fraction: 33 of a 90 second
    // item gives 29, hence position 29000.
    const int32_t seconds = positionSlider->GetValue() * length / 100;
    renderer->SetPosition(static_cast<int64_t>(seconds) * 1000);
    RefreshTimeArea();
}

void MMVideoPlayer::SetViewLook(int latchedId)
{
    // The button of the current view gets the disabled look and the others lose it, like a radio
    // group.
    for (ZKBitmapButton* button : {fitTool, movieSizeTool, fullScreenTool})
        if (button)
            button->SetDisabledLook(button->GetId() == latchedId);
}

void MMVideoPlayer::OnFit(wxCommandEvent&)
{
    surface->FitToWindow();
    SetViewLook(MM_FIT_ID);
}

void MMVideoPlayer::OnMovieSize(wxCommandEvent&)
{
    surface->ShowMovieSize();
    SetViewLook(MM_MOVIE_SIZE_ID);
}

void MMVideoPlayer::OnFullScreen(wxCommandEvent&)
{
    if (renderer)
        renderer->SetFullScreen(true);
}

void MMVideoPlayer::OnSecondSlider(wxCommandEvent&)
{
    wxMessageBox(wxT(" // TODO : do me!"), wxT("Message"), wxOK, this);
}

// Reached by the renderer's end command and by OnTimer's own check. Both may come for one run; the
// second only repeats the reset.
void MMVideoPlayer::OnFinished(wxCommandEvent&)
{
    if (renderer)
        renderer->Stop();
    timer.Stop();
    if (positionSlider)
        positionSlider->SetValue(0);
    RefreshTimeArea();
    ShowPlay(true);
}

void MMVideoPlayer::OnTimer(wxTimerEvent&)
{
    if (!renderer)
        return;
    // A stopped renderer ends the run even if its own command has not come. The command is queued,
    // so this tick finishes before OnFinished resets the slider.
    if (renderer->GetState() == MMProjectRenderer::Stopped)
        wxQueueEvent(GetEventHandler(), new wxCommandEvent(wxEVT_BUTTON, MM_PLAYBACK_FINISHED_ID));
    // Length is in seconds and position in milliseconds: 45000 of a 90 second item is 45000 * 100
    // / 90000 = 50. A zero length, as with no item, stays at 0 instead of dividing.
    int percent = 0;
    if (length > 0)
        percent = static_cast<int>(static_cast<int32_t>(renderer->GetPosition()) * 100.0 / (length * 1000.0));
    if (positionSlider)
        positionSlider->SetValue(percent);
    RefreshTimeArea();
}

void MMVideoPlayer::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_SPACE)
        wxQueueEvent(GetEventHandler(), new wxCommandEvent(wxEVT_BUTTON, IsPlayShown() ? MM_PLAY_ID : MM_PAUSE_ID));
}

// The strip of the tool row above the position slider, where OnPaint writes file name and time. It
// is empty without a slider, and RefreshTimeArea then does nothing.
wxRect MMVideoPlayer::TimeArea() const
{
    if (!positionSlider)
        return wxRect();
    const wxRect row(toolsSizer->GetPosition(), toolsSizer->GetSize());
    const wxRect slider = positionSlider->GetRect();
    return wxRect(slider.x, row.y, slider.width, std::max(0, slider.y - row.y));
}

void MMVideoPlayer::RefreshTimeArea()
{
    const wxRect area = TimeArea();
    if (!area.IsEmpty())
        RefreshRect(area);
}

void MMVideoPlayer::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxRect row(toolsSizer->GetPosition(), toolsSizer->GetSize());
    if (!hasItem) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(emptyColour));
        dc.DrawRectangle(row);
        return;
    }
    if (frameLeft.IsOk())
        dc.DrawBitmap(frameLeft, row.x, row.y, true);
    if (frameMid.IsOk() && frameMid.GetWidth() > 0) {
        // The last tile may run under the right graphic, which is drawn afterwards and covers it.
        // With a row of 300, ends of 20 and tiles of 50, tiles start at 20, 70 and so on to 270,
        // the last before 280.
        const int end = row.x + row.width - (frameRight.IsOk() ? frameRight.GetWidth() : 1);
        for (int x = row.x + (frameLeft.IsOk() ? frameLeft.GetWidth() : 0); x <= end; x += frameMid.GetWidth())
            dc.DrawBitmap(frameMid, x, row.y, true);
    }
    if (frameRight.IsOk())
        dc.DrawBitmap(frameRight, row.x + row.width - frameRight.GetWidth(), row.y, true);
    if (frameSeparator.IsOk()) {
        auto separate = [&](wxWindow* left, wxWindow* right) {
            if (!left || !right || !left->IsShown() || !right->IsShown())
                return;
            const int leftEnd = left->GetRect().GetRight();
            const int rightStart = right->GetRect().x;
            // Places the separator's left edge near the middle of the gap: with the left tool
            // ending at 99 and the right one starting at 110, it is drawn at 110 - 12 / 2 = 104.
            dc.DrawBitmap(frameSeparator, rightStart - (rightStart - leftEnd + 1) / 2, row.y, true);
        };
        separate(positionSlider, fitTool);
        separate(fullScreenTool, secondSlider);
    }
    if (!positionSlider)
        return;
    dc.SetFont(font);
    dc.SetTextForeground(textColour);
    const wxRect slider = positionSlider->GetRect();
    const wxString time = GetTimeText();
    const wxSize timeSize = dc.GetTextExtent(time);
    const int baseline = slider.y - 1;
    dc.DrawText(time, slider.GetRight() - 1 - timeSize.x, baseline - timeSize.y);
    // The time is placed first at the right; the file name gets what is left, less 10 pixels of
    // space, and is shortened to fit or left out.
    const int nameWidth = slider.width - timeSize.x - 10;
    if (nameWidth > 0 && !fileNameText.empty())
        EllipsizeText(dc, slider.x, baseline - timeSize.y, nameWidth, timeSize.y, fileNameText, false, false);
}
