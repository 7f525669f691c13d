// One picture of a video file as a 24-bit RGB image, with the clip's length, frame size, frame rate and
// stream count, decoded through FFmpeg.
#pragma once
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxImage;

// position: milliseconds from the start of the clip; -1 the middle, 0 the first picture.
// streamCount is set once the container has been read, even when the grab then fails; the other outputs
// only on success. Without exactFrame the picture is the first one decoded after the seek (a key frame
// near the position, quick for thumbnails); with it, the picture a player paused at the position shows.
bool GrabVideoFrame(const wxString& path, wxImage& image, int& duration, wxSize& size, double& frameRate,
                    int& streamCount, long position, bool exactFrame = false);

// Seconds from the file size and the video bit rate, for containers that state no duration; -1 when
// either is unknown.
double EstimateVideoDuration(long long fileSize, long long bitRate);

// FFmpeg tells only of errors from here on: its warnings about streams it reads all the same (such as a
// camera's full-range pixel format) are not the user's business.
void LimitVideoDecoderMessagesToErrors();
