// Shared by the video page tests: clips made with FFmpeg's command-line tool, the waits for the media
// control (PumpUntil), and screenshots of the display.
#pragma once

#include <functional>
#include <wx/string.h>

#include "tests/support/PumpUntil.h"

class wxImage;

// FFmpeg's test picture (its frame counter shows which frame is on screen) with a tone, as the
// arguments' codecs; the file goes into the test run's clips folder.
wxString MakeClip(const wxString& name, const char* size, double seconds, const char* codecArguments);
// One frame of a clip decoded by FFmpeg's tool at a position in seconds.
bool DecodeFrameWithFFmpeg(const wxString& clip, double seconds, wxImage& frame);
// Pixels whose channels differ by more than the tolerance (images of one size; all when they differ).
long CountDifferentPixels(const wxImage& a, const wxImage& b, int tolerance);
void Screenshot(const wxString& name);
