/*
 * Runs GrabVideoFrame on freshly made clips and on broken files. One call opens the clip, decodes
 * a single picture and hands back duration, frame size, rate and stream count through its
 * reference arguments, with the return value telling success. The odd-width test compares pixels
 * with FFmpeg's own output, and the last tests cover the duration estimate and VideoProbe, which
 * keeps the results of a grab in its fields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <wx/image.h>

#include "LibraryTestEnvironment.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/TestMedia.h"
#include "library/ContentItem.h"
#include "library/GrabVideoFrame.h"

TEST(GrabVideoFrame, MiddleAndFirstPictureOfRealClips)
{
    const wxString folder = MakeTempFolder(wxT("grab"));
    // The duration is cut to whole seconds, not rounded: 48 frames at 25 per second last 1.92 s
    // and are reported as 1.
    struct Clip {
        const wxChar* name;
        const char* codec;
        int frames;
        int expectedSeconds;
    } clips[] = {{wxT("two.avi"), "mpeg4", 50, 2}, {wxT("mj.avi"), "mjpeg", 25, 1}, {wxT("one.mp4"), "mpeg4", 48, 1}};
    for (const Clip& clip : clips) {
        const wxString path = folder + wxT("/") + clip.name;
        ASSERT_TRUE(WriteVideoClip(path, 320, 240, clip.frames, 25, clip.codec)) << clip.name;
        // Only the picture may depend on the position; duration, size, rate and stream count must
        // come out the same for each.
        for (long position : {-1L, 0L, 500L}) {
            wxImage image;
            int duration = -5;
            wxSize size;
            double rate = 0;
            int streams = 0;
            ASSERT_TRUE(GrabVideoFrame(path, image, duration, size, rate, streams, position))
                << clip.name << " at " << position;
            EXPECT_EQ(clip.expectedSeconds, duration) << clip.name;
            EXPECT_EQ(wxSize(320, 240), size);
            EXPECT_EQ(320, image.GetWidth());
            EXPECT_DOUBLE_EQ(25.0, rate);
            EXPECT_EQ(1, streams);
        }
    }
}

// Frame widths whose RGB rows are no multiple of the scaler's vector width, in clips FFmpeg's own
// program makes: the picture must equal FFmpeg's own decode of it (the same conversion, so within a
// rounding step), and nothing may be written past the picture (run under valgrind or the sanitizer build).
TEST(GrabVideoFrame, OddFrameWidthsComeOutWhole)
{
    const wxString folder = MakeTempFolder(wxT("oddgrab"));
    // The rows take 720, 600 and 270 bytes, none of them a multiple of 32.
    for (const char* size : {"240x320", "200x100", "90x60"}) {
        const std::string clip = std::string(folder.utf8_str()) + "/clip" + size + ".avi";
        CommandOutput("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=" + std::string(size) +
                      ":rate=25 -t 2 -pix_fmt yuv420p -c:v mpeg4 -q:v 2 '" + clip + "'");
        // The scaler flag and pixel format have to match the conversion under test, or the pixels
        // would differ by more than rounding.
        const std::string reference = CommandOutput("ffmpeg -loglevel error -i '" + clip +
                                                    "' -frames:v 1 -sws_flags bilinear -f rawvideo -pix_fmt rgb24 -");
        int width = 0, height = 0;
        ASSERT_EQ(2, sscanf(size, "%dx%d", &width, &height));
        // If the command yields nothing, the test stops here; an empty reference would let the
        // pixel loop run zero times and pass.
        ASSERT_EQ(static_cast<size_t>(width) * height * 3, reference.size()) << size;
        for (int round = 0; round < 5; ++round) {
            wxImage image;
            int duration = 0;
            wxSize got;
            double rate = 0;
            int streams = 0;
            ASSERT_TRUE(GrabVideoFrame(wxString::FromUTF8(clip), image, duration, got, rate, streams, 0)) << size;
            ASSERT_EQ(wxSize(width, height), got) << size;
            const unsigned char* pixels = image.GetData();
            long worst = 0;
            // The reference bytes are plain char, which may be signed, so they go through unsigned
            // char first: 200 could otherwise read as -56.
            for (size_t i = 0; i < reference.size(); ++i)
                worst = std::max<long>(worst, std::labs(long(pixels[i]) - static_cast<unsigned char>(reference[i])));
            EXPECT_LE(worst, 2) << size;
        }
    }
}

TEST(GrabVideoFrame, BadInputsFail)
{
    const wxString folder = MakeTempFolder(wxT("badgrab"));
    wxImage image;
    int duration = 7;
    wxSize size;
    double rate = 0;
    int streams = -1;
    EXPECT_FALSE(GrabVideoFrame(folder + wxT("/none.avi"), image, duration, size, rate, streams, -1));
    // Checked right after the missing file, before later calls that might get far enough to set
    // the count.
    EXPECT_EQ(-1, streams);  // not opened, not set
    WriteBytes(folder + wxT("/empty.avi"), 0);
    EXPECT_FALSE(GrabVideoFrame(folder + wxT("/empty.avi"), image, duration, size, rate, streams, -1));
    WriteBytes(folder + wxT("/text.mp4"), 20000, 't');
    EXPECT_FALSE(GrabVideoFrame(folder + wxT("/text.mp4"), image, duration, size, rate, streams, -1));
    // The starting value 7 has survived the missing, the empty and the text file, so those
    // failures leave the duration alone.
    EXPECT_EQ(7, duration);

    // A truncated clip: header only.
    ASSERT_TRUE(WriteVideoClip(folder + wxT("/whole.avi"), 160, 120, 25, 25));
    const std::string bytes = ReadAll(folder + wxT("/whole.avi"));
    FILE* file = fopen((folder + wxT("/cut.avi")).fn_str(), "wb");
    // Keeps the first 600 bytes, which relies on the whole clip being at least that long.
    fwrite(bytes.data(), 1, 600, file);
    fclose(file);
    EXPECT_FALSE(GrabVideoFrame(folder + wxT("/cut.avi"), image, duration, size, rate, streams, -1));
}

TEST(GrabVideoFrame, DurationEstimate)
{
    // Taken as bytes and bits per second, 12000000 x 8 / 1600000 is 60 s, and the estimate is nine
    // tenths of that. A zero in either argument gives -1.
    EXPECT_DOUBLE_EQ(54.0, EstimateVideoDuration(12000000, 1600000));
    EXPECT_EQ(-1, EstimateVideoDuration(0, 1600000));
    EXPECT_EQ(-1, EstimateVideoDuration(12000000, 0));
}

TEST(VideoProbe, GrabFillsTheProbe)
{
    const wxString path = MakeTempFolder(wxT("probe")) + wxT("/p.avi");
    ASSERT_TRUE(WriteVideoClip(path, 176, 144, 30, 15));
    VideoProbe probe(path);
    ASSERT_TRUE(probe.Grab());
    EXPECT_EQ(176, probe.frameWidth);
    EXPECT_EQ(2, probe.duration);
    EXPECT_DOUBLE_EQ(15.0, probe.frameRate);
    // Bitrate and codec name stay at 0 and empty even after a successful grab, so its result says
    // nothing about them.
    EXPECT_EQ(0, probe.bitrate);
    EXPECT_TRUE(probe.videoCodec.empty());
}
