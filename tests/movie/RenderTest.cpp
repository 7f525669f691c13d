/*
 * Builds small movie projects from generated photos, clips and text slides, and checks where the
 * renderer places the items, what AVI it writes and how it fails. The media is written once into a
 * folder that the tests share, and each movie goes into that folder or a path below it under a
 * name of its own. Most tests fill a project through the fixture's helpers, render it, then probe
 * the file or read single frames back. Two tests change state of the whole process, the file size
 * limit and the libav log callback, and put it back before they end.
 */
#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <wx/file.h>
#include <wx/filename.h>

#include "library/ContentItem.h"
#include "movie/MMContentItems.h"
#include "movie/MMProject.h"
#include "movie/MMProjectRendererMSW.h"
#include "platform/timeline/Timeline.h"
#include "tests/movie/MovieTestEnvironment.h"
#include "tests/movie/MovieTestMedia.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using RendererException = MMProjectRenderer::MMProjectRendererException;

class RenderTest : public ::testing::Test
{
protected:
    // The folder has to be set first, since the item helpers and Output() build their paths from
    // it. The last argument of WriteSecondsClip decides whether the clip has sound: twelve.avi has
    // it, silent.avi does not.
    static void SetUpTestSuite()
    {
        folder = MovieMediaFolder();
        WriteFlatPhoto(folder + wxT("/red.jpg"), 400, 300, wxColour(220, 30, 30));
        WriteFlatPhoto(folder + wxT("/green.jpg"), 200, 300, wxColour(30, 200, 60));
        ASSERT_TRUE(WriteSecondsClip(folder + wxT("/twelve.avi"), 160, 120, 12, 10, true));
        ASSERT_TRUE(WriteSecondsClip(folder + wxT("/silent.avi"), 160, 120, 3, 10, false));
    }

    // The file is not checked here, so a test can ask for a photo that does not exist and leave
    // the failure to the render.
    static MMCIPhoto* Photo(const wxString& name, int seconds)
    {
        auto* photo = new MMCIPhoto(new CIPhoto(folder + wxT("/") + name));
        photo->Duration = seconds;
        return photo;
    }
    // The length is in seconds but in and out are in milliseconds: 12, 2000, 9500 is a 12 s clip
    // used from 2 s to 9.5 s.
    static MMCIVideo* Clip(const wxString& name, int seconds, int64_t in, int64_t out)
    {
        return ClipItem(folder + wxT("/") + name, seconds, in, out);
    }
    static MMCIText* Slide(int width, int height, int seconds)
    {
        auto* slide = new MMCIText(width, height);
        slide->text = wxT("THE END");
        slide->SetBGColor(wxColour(20, 40, 200));
        slide->Duration = seconds;
        return slide;
    }
    // Each item followed by its transition, as the window keeps them.
    static void Add(MMProject& project, MMContentItemBase* item)
    {
        // Index -1 appends, so items play in the order they are added.
        project.frames->Insert(item, -1);
        project.frames->Insert(new MMCITransition(), -1);
    }
    // The worked project: a 5 s photo, a clip from 2 s to 9.5 s, a 4 s text slide.
    static void WorkedProject(MMProject& project)
    {
        Add(project, Photo(wxT("red.jpg"), 5));
        Add(project, Clip(wxT("twelve.avi"), 12, 2000, 9500));
        Add(project, Slide(project.DimensionX, project.DimensionY, 4));
    }

    wxString Output(const wxString& name) { return folder + wxT("/") + name; }

    static wxString folder;
};

wxString RenderTest::folder;

// One expected placement, in seconds: where the item lies in the movie, which part of its media
// plays there, and whether it should also have an audio track.
struct Placed {
    double start, stop, mediaStart, mediaStop;
    bool sound;
};

}  // namespace

// Fractions of a second are dropped: the clip from 2 s to 9.5 s takes 7 s, not 7.5, so it lies at
// 5 to 12 and plays its media from 2 to 9.
TEST_F(RenderTest, ItemsArePlacedOneAfterTheOtherInWholeSeconds)
{
    MMProject project;
    WorkedProject(project);
    Add(project, Clip(wxT("silent.avi"), 3, 0, 3000));
    // Out beyond the clip's real length is cut there; the running time still advances by Out - In.
    Add(project, Clip(wxT("twelve.avi"), 30, 10000, 30000));
    Add(project, Photo(wxT("green.jpg"), 2));

    qntimeline::Timeline timeline;
    auto& video = timeline.AddGroup(qntimeline::MediaKind::Video);
    auto& audio = timeline.AddGroup(qntimeline::MediaKind::Audio);
    int64_t running = 0;
    for (int i = 0; i < project.frames->GetCount(); ++i) {
        MMContentItemBase* item = project.frames->Item(i);
        // A transition gets no track and takes no time; counting one would shift each item after
        // it.
        if (item->type == MM_TRANSITION)
            continue;
        MMRenderItem record(item);
        MMProjectRendererMSW::AddItemToTimeline(video, audio, record, running);
        // Advanced after the item is placed, so an item starts at the sum of those before it. The
        // last clip asks for 20 s from 19 on, so the photo after it starts at 39 although the
        // clip's media ends at 21.
        running += record.GetStop() - record.GetStart();
    }
    const Placed expected[] = {
        {0, 5, 0, 5, false},   {5, 12, 2, 9, true},    {12, 16, 0, 4, false},
        {16, 19, 0, 3, false}, {19, 21, 10, 12, true}, {39, 41, 0, 2, false},
    };
    ASSERT_EQ(video.tracks.size(), 6u);
    ASSERT_EQ(audio.tracks.size(), 2u);
    // Audio tracks exist just for items with sound, so they need an index of their own: video
    // tracks 1 and 4 pair with audio tracks 0 and 1.
    size_t soundTrack = 0;
    for (size_t i = 0; i < 6; ++i) {
        const auto& source = *video.tracks[i].sources.at(0);
        EXPECT_EQ(source.timelineStart, expected[i].start) << i;
        EXPECT_NEAR(source.timelineStop, expected[i].stop, 0.05) << i;
        EXPECT_EQ(source.mediaStart, expected[i].mediaStart) << i;
        EXPECT_NEAR(source.mediaStop, expected[i].mediaStop, 0.05) << i;
        if (expected[i].sound) {
            // Compares addresses, not values: picture and sound must come from one shared source
            // object.
            EXPECT_EQ(audio.tracks.at(soundTrack++).sources.at(0).get(), video.tracks[i].sources[0].get()) << i;
        }
    }
}

TEST_F(RenderTest, WorkedProjectRendersToAnAviThatTheToolsRead)
{
    MMProject project;
    WorkedProject(project);
    MMProjectRendererMSW renderer;
    const wxString movie = Output(wxT("worked.avi"));
    renderer.RenderToFile(&project, movie);

    const std::string probe = ProbeMovie(movie);
    EXPECT_NE(probe.find("codec_name=msvideo1|codec_type=video|width=640|height=480"), std::string::npos) << probe;
    EXPECT_NE(probe.find("avg_frame_rate=25/1"), std::string::npos) << probe;
    EXPECT_NE(probe.find("codec_name=wmav2|codec_type=audio|sample_rate=44100|channels=2"), std::string::npos)
        << probe;
    EXPECT_NE(probe.find("format_name=avi"), std::string::npos) << probe;
    // The AVI writer pads the picture stream with empty chunks up to the sound's end, as the ffmpeg tool's
    // files have them too; the pictures themselves are exactly the movie's.
    EXPECT_EQ(ProbePictureCount(movie), 16 * 25);
    // 16 s is 5 for the photo, 7 for the clip and 4 for the slide.
    EXPECT_NEAR(ProbeDuration(movie), 16.0, 0.1);

    // RGB555 keeps five bits a channel; the clip's gray passes through YUV on its way.
    EXPECT_TRUE(Near(MiddleColour(MovieFrameAt(movie, 2.5)), wxColour(220, 30, 30), 16));
    // Movie time maps to clip time by taking off the clip's start at 5 and adding its in point of
    // 2: 8.5 becomes 5.5, which is second 5 of the clip. Sampling at half seconds stays clear of
    // the change from one gray to the next.
    for (const double t : {5.5, 8.5, 11.5}) {
        const int gray = SecondGray(static_cast<int>(t - 5 + 2));
        EXPECT_TRUE(Near(MiddleColour(MovieFrameAt(movie, t)), wxColour(gray, gray, gray), 16))
            << t << ": " << MiddleColour(MovieFrameAt(movie, t)).GetAsString().utf8_string();
    }
    // A pixel near the corner is read instead of the middle, so that the slide's background is
    // compared and not its text.
    const wxImage slide = MovieFrameAt(movie, 14);
    ASSERT_TRUE(slide.IsOk());
    EXPECT_TRUE(Near(wxColour(slide.GetRed(3, 3), slide.GetGreen(3, 3), slide.GetBlue(3, 3)), wxColour(20, 40, 200),
                     16));
}

TEST_F(RenderTest, MovieSizeFollowsTheProject)
{
    MMProject project;
    project.DimensionX = 480;
    project.DimensionY = 320;
    Add(project, Photo(wxT("green.jpg"), 1));
    Add(project, Clip(wxT("silent.avi"), 3, 0, 1000));
    MMProjectRendererMSW renderer;
    const wxString movie = Output(wxT("small.avi"));
    renderer.RenderToFile(&project, movie);
    const std::string probe = ProbeMovie(movie);
    EXPECT_NE(probe.find("width=480|height=320"), std::string::npos) << probe;
    // A clip without sound still leaves a sound stream, silent.
    EXPECT_NE(probe.find("codec_name=wmav2"), std::string::npos) << probe;
    // One second of photo and the first second of the 3 s clip, at 25 pictures a second.
    EXPECT_EQ(ProbePictureCount(movie), 2 * 25);
    EXPECT_NEAR(ProbeDuration(movie), 2.0, 0.1);
    // The 200 x 300 photo keeps its shape: 320 / 300 of it is 213 x 320 at x 133, on the project's
    // background (a new project's is green, 0 255 0).
    const wxImage first = MovieFrameAt(movie, 0.5);
    ASSERT_TRUE(first.IsOk());
    EXPECT_TRUE(Near(wxColour(first.GetRed(240, 160), first.GetGreen(240, 160), first.GetBlue(240, 160)),
                     wxColour(30, 200, 60), 16));
    // The photo covers x 133 to about 346, so two of these points lie left of it and two right.
    for (const int x : {2, 120, 360, 477})
        EXPECT_TRUE(Near(wxColour(first.GetRed(x, 160), first.GetGreen(x, 160), first.GetBlue(x, 160)),
                         wxColour(0, 255, 0), 16))
            << x;
}

TEST_F(RenderTest, FailuresLeaveNoFileAndSayWhy)
{
    // The message is compared whole, so a case that names a file expects its full path after the
    // line break.
    struct Case {
        const char* what;
        std::function<void(MMProject&)> fill;
        wxString output;
        wxString message;
    };
    const wxString garbage = folder + wxT("/garbage.avi");
    FILE* file = fopen(garbage.utf8_str(), "wb");
    // A fixed pattern, so each run gets the same undecodable bytes.
    for (int i = 0; i < 5000; ++i)
        fputc((i * 7919) & 0xff, file);
    fclose(file);
    // A folder that is not writable, for every user root included: a plain file where the folder should be.
    const wxString locked = folder + wxT("/red.jpg");

    const Case cases[] = {
        {"clip nobody can decode",
         [&](MMProject& p) {
             Add(p, Photo(wxT("red.jpg"), 1));
             auto* clip = new CIVideo(garbage);
             // The garbage file has no length to read, so one is given by hand.
             clip->duration = 4;
             Add(p, new MMCIVideo(clip));
         },
         Output(wxT("bad-clip.avi")), wxT("Could not get information about a media file\n") + garbage},
        {"photo file gone", [&](MMProject& p) { Add(p, Photo(wxT("gone.jpg"), 1)); }, Output(wxT("gone.avi")),
         wxT("Could not get information about a media file\n") + folder + wxT("/gone.jpg")},
        {"folder not writable", [&](MMProject& p) { Add(p, Photo(wxT("red.jpg"), 1)); }, locked + wxT("/movie.avi"),
         wxT("Could not create output filter")},
        {"no such folder", [&](MMProject& p) { Add(p, Photo(wxT("red.jpg"), 1)); },
         folder + wxT("/no/such/movie.avi"), wxT("Could not create output filter")},
    };
    for (const Case& c : cases) {
        // Project and renderer are new for each case, so one failure can't affect the next.
        MMProject project;
        c.fill(project);
        MMProjectRendererMSW renderer;
        // Stays empty when nothing is thrown, so a render that wrongly succeeds fails the
        // comparison below.
        wxString message;
        try {
            renderer.RenderToFile(&project, c.output);
        } catch (const RendererException& error) {
            message = error.GetMessage();
        }
        EXPECT_EQ(message, c.message) << c.what;
        EXPECT_FALSE(wxFileName::FileExists(c.output)) << c.what;
    }
}

TEST_F(RenderTest, AFullDiskRemovesThePartialMovie)
{
    MMProject project;
    WorkedProject(project);
    MMProjectRendererMSW renderer;
    const wxString movie = Output(wxT("full.avi"));
    // A file size limit stands for the full disk: writes beyond it fail with EFBIG.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Copied so that the hard limit stays as it was; the soft limit can then be raised again
    // without privileges.
    rlimit small = saved;
    small.rlim_cur = 200 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    wxString message;
    try {
        renderer.RenderToFile(&project, movie);
    } catch (const RendererException& error) {
        message = error.GetMessage();
    }
    // The limit goes back before the signal handling: in the other order, an oversized write in
    // between could end the process. Both come before the checks, so that whatever these write is
    // not limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(message, wxT("The events object has returned an error"));
    EXPECT_FALSE(wxFileName::FileExists(movie));
}

// Getting a render ready reads each photo's header, not its pixels (the window would wait for each
// decode otherwise): a photo whose scan has no end marker makes the decoder say so, and it says so only
// while the render runs, never while it is prepared.
TEST_F(RenderTest, PreparingARenderLeavesThePhotosUndecoded)
{
    // The block below closes both files at its end, so the copy is complete on disk before the
    // render opens it.
    const wxString unended = Output(wxT("unended.jpg"));
    {
        wxFile sound(folder + wxT("/red.jpg"));
        std::string bytes(static_cast<size_t>(sound.Length()), '\0');
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()), sound.Read(bytes.data(), bytes.size()));
        // FF D9 is the JPEG end marker. Checking that the file ends with it makes sure that
        // cutting two bytes removes the marker and no picture data.
        ASSERT_EQ(std::string("\xFF\xD9"), bytes.substr(bytes.size() - 2));
        bytes.resize(bytes.size() - 2);
        wxFile out(unended, wxFile::write);
        ASSERT_TRUE(out.Write(bytes.data(), bytes.size()));
    }
    // Static because the log callback is a plain function pointer, so its lambda can't capture;
    // atomic because decoder threads may log too.
    static std::atomic<int> endless{0};
    // The initialiser runs once per process, so a repeated run of the test needs this reset.
    endless = 0;
    av_log_set_callback([](void*, int, const char* format, va_list) {
        if (format && std::strstr(format, "EOI missing"))
            ++endless;
    });
    // A destructor puts the default callback back even when a failed ASSERT returns early.
    struct RestoreLog {
        ~RestoreLog() { av_log_set_callback(av_log_default_callback); }
    } restore;

    MMProject project;
    Add(project, Photo(wxT("unended.jpg"), 1));
    MMProjectRendererMSW renderer;
    std::unique_ptr<MMRenderJob> job = renderer.PrepareRender(&project);
    ASSERT_TRUE(job);
    // Has to be read between PrepareRender and Run, since the count does not tell which of them
    // caused the message.
    EXPECT_EQ(0, endless.load()) << "the photo was decoded to prepare the render";
    const wxString movie = Output(wxT("unended.avi"));
    EXPECT_TRUE(job->Run(movie, [](double) { return true; }));
    // Shows that the message does appear once the photo is decoded; without this, the zero above
    // would prove nothing.
    EXPECT_GT(endless.load(), 0) << "the render decodes the photo";
}
