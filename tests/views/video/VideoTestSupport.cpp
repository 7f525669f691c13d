/*
 * Makes and decodes clips by running FFmpeg in a shell, compares images pixel by pixel and saves
 * pictures of the display. The functions share no state beyond the files they write.
 */
#include "VideoTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/time.h>
#include <wx/utils.h>

#include "tests/support/GuiTestEnvironment.h"
#include "VynTestPaths.h"

wxString MakeClip(const wxString& name, const char* size, double seconds, const char* codecArguments)
{
    const wxString path = GuiTestRoot() + wxT("/clips/") + name;
    const wxString command = wxString::Format(
        wxT("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=%s:rate=25 -f lavfi -i sine=frequency=440 ")
        wxT("-t %g %s \"%s\""),
        size, seconds, codecArguments, path);
    // A failed command is recorded without ending the test, and the path is returned either way.
    EXPECT_EQ(0, std::system(command.utf8_str())) << command;
    return path;
}

bool DecodeFrameWithFFmpeg(const wxString& clip, double seconds, wxImage& frame)
{
    // For one.avi at 1.5 seconds the picture is one.avi.1.5.png, so different positions get files
    // of their own.
    const wxString out = clip + wxString::Format(wxT(".%g.png"), seconds);
    const wxString command =
        wxString::Format(wxT("ffmpeg -nostdin -loglevel error -y -ss %g -i \"%s\" -frames:v 1 \"%s\""), seconds, clip, out);
    return std::system(command.utf8_str()) == 0 && frame.LoadFile(out, wxBITMAP_TYPE_PNG);
}

long CountDifferentPixels(const wxImage& a, const wxImage& b, int tolerance)
{
    // Returns -1 when the images cannot be compared, so a caller must tell it from 0, which means
    // no pixel differs.
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return -1;
    const unsigned char* p = a.GetData();
    const unsigned char* q = b.GetData();
    const long pixels = static_cast<long>(a.GetWidth()) * a.GetHeight();
    long different = 0;
    // A pixel counts once, however many channels differ. With a tolerance of 10, values 100 and
    // 110 still match and 100 and 111 do not.
    for (long i = 0; i < pixels; ++i, p += 3, q += 3)
        if (std::abs(p[0] - q[0]) > tolerance || std::abs(p[1] - q[1]) > tolerance || std::abs(p[2] - q[2]) > tolerance)
            ++different;
    return different;
}

void Screenshot(const wxString& name)
{
    // What was just shown gets painted first.
    const wxLongLong end = wxGetLocalTimeMillis() + 400;
    while (wxGetLocalTimeMillis() < end) {
        DrainGuiEvents();
        wxYield();
        wxMilliSleep(10);
    }
    const wxString folder = wxT(VYN_SOURCE_DIR "/build/screenshots");
    if (!wxDirExists(folder))
        wxMkdir(folder);
    const wxString command = wxString::Format(wxT("import -window root \"%s/%s\""), folder, name);
    // The exit code is ignored, so a failed capture does not fail a test.
    std::system(command.utf8_str());
}
