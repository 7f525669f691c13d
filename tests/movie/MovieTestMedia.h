// Media for the movie maker's tests: flat-colour photos, clips whose picture tells the second it shows
// and which may carry a tone, and what the ffmpeg and ffprobe tools read from a rendered movie.
#pragma once
#include <cstdint>
#include <string>
#include <wx/colour.h>
#include <wx/image.h>
#include <wx/string.h>

class MMCIVideo;

void WriteFlatPhoto(const wxString& path, int width, int height, const wxColour& colour);
// A clip whose picture in second s is the gray level SecondGray(s); with a 440 Hz tone when withSound.
bool WriteSecondsClip(const wxString& path, int width, int height, int seconds, int fps, bool withSound);
int SecondGray(int second);
// A movie frame of the clip at path, of the given length in seconds, trimmed to In and Out (milliseconds).
MMCIVideo* ClipItem(const wxString& path, int seconds, int64_t in, int64_t out);

// One line per stream and the container: "format=avi duration=16.000000", "video=msvideo1 640x480 25/1", ...
std::string ProbeMovie(const wxString& path);
double ProbeDuration(const wxString& path);
// Pictures the ffmpeg tool decodes from the first video stream.
int ProbePictureCount(const wxString& path);
// The picture the ffmpeg tool decodes at the time; an invalid image when it cannot.
wxImage MovieFrameAt(const wxString& path, double seconds);
// The mean colour of the image's middle area.
wxColour MiddleColour(const wxImage& image);
// Whether two colours differ by at most tolerance in each channel.
bool Near(const wxColour& a, const wxColour& b, int tolerance);
