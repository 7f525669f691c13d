// What the video page shares with its two players: the one media control, how far its file has
// loaded, the video it holds and the bindings on its picture. The page owns the control and the hook;
// the video belongs to the list it came from. Only one video plays at a time.
#pragma once

class ContentItem;
class MySubclassingwxWindow;
class wxMediaCtrl;

enum VideoLoadState
{
    VIDEO_NOT_LOADED = 0,  // nothing loaded, or the control refused the last file
    VIDEO_LOADING = 1,     // the control took the file and has not said it is loaded
    VIDEO_LOADED = 2,
};

struct VideoPlaybackContext
{
    wxMediaCtrl* media = nullptr;
    int loadState = VIDEO_NOT_LOADED;
    ContentItem* currentVideo = nullptr;
    MySubclassingwxWindow* hook = nullptr;
};

// Media control ids and the player commands, shared by the page, the views and the players.
constexpr int kMediaControlId = 6203;
constexpr int kPlayId = 6249;
constexpr int kPauseId = 6250;
constexpr int kPositionSliderId = 6251;
constexpr int kFitId = 6252;
constexpr int kActualSizeId = 6253;
constexpr int kFullScreenId = 6254;
constexpr int kVolumeSliderId = 6255;
