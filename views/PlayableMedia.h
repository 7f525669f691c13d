// Whether a file holds something the players can play: the media control takes any file it can open
// and says it is loaded even when nothing will play (an empty file, a still picture under a video name,
// a stream whose decoder is missing), so the players ask FFmpeg first.
#pragma once

#include <wx/string.h>

// A container FFmpeg reads, with a known positive duration and at least one audio or video stream
// whose decoder exists.
bool IsPlayableMedia(const wxString& path);
