// RenderToFile of a fixed project (four 2 s photos, then a 6 s clip with sound) at 640 x 480 and at
// 1920 x 1080, beside the ffmpeg tool decoding the same inputs, scaling them to the movie size and
// encoding msvideo1 and wmav2 into an AVI of the same length, in the same run. One iteration of each
// side a repetition: a full-size render takes about a minute on a loaded core, and the whole set of
// repetitions has to end within the benchmark run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "bench/AlternatingRatio.h"
#include "library/ContentItem.h"
#include "movie/MMContentItems.h"
#include "movie/MMProject.h"
#include "movie/MMProjectRendererMSW.h"

namespace {

constexpr int kPhotos = 4;
constexpr int kPhotoSeconds = 2;
constexpr int kClipSeconds = 6;

struct Inputs {
    std::string folder;
    Inputs()
    {
        char pattern[] = "/tmp/vyn-movie-bench-XXXXXX";
        folder = mkdtemp(pattern);
        for (int i = 0; i < kPhotos; ++i)
            Run("ffmpeg -v error -y -f lavfi -i testsrc=size=1600x1200 -frames:v 1 -q:v 3 " + Photo(i));
        Run("ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 "
            "-t " + std::to_string(kClipSeconds) + " -c:v mpeg4 -q:v 4 -c:a aac -ac 2 " + Clip());
    }
    ~Inputs() { Run("rm -rf '" + folder + "'"); }
    std::string Photo(int i) const { return folder + "/photo" + std::to_string(i) + ".jpg"; }
    std::string Clip() const { return folder + "/clip.mp4"; }
    static void Run(const std::string& command)
    {
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
};

const Inputs& TheInputs()
{
    static Inputs inputs;
    return inputs;
}

void FillProject(MMProject& project, int width, int height)
{
    const Inputs& inputs = TheInputs();
    project.DimensionX = width;
    project.DimensionY = height;
    for (int i = 0; i < kPhotos; ++i) {
        auto* photo = new MMCIPhoto(new CIPhoto(wxString::FromUTF8(inputs.Photo(i).c_str())));
        photo->Duration = kPhotoSeconds;
        project.frames->Insert(photo, -1);
        project.frames->Insert(new MMCITransition(), -1);
    }
    auto* clip = new CIVideo(wxString::FromUTF8(inputs.Clip().c_str()));
    clip->duration = kClipSeconds;
    project.frames->Insert(new MMCIVideo(clip), -1);
    project.frames->Insert(new MMCITransition(), -1);
}

std::string AnchorCommand(int width, int height, const std::string& output)
{
    const Inputs& inputs = TheInputs();
    std::string command = "ffmpeg -v error -y";
    for (int i = 0; i < kPhotos; ++i)
        command += " -loop 1 -framerate 25 -t " + std::to_string(kPhotoSeconds) + " -i " + inputs.Photo(i);
    command += " -i " + inputs.Clip() + " -filter_complex \"";
    const std::string size = std::to_string(width) + ":" + std::to_string(height);
    std::string chain;
    for (int i = 0; i <= kPhotos; ++i) {
        command += "[" + std::to_string(i) + ":v]scale=" + size + ",setsar=1,fps=25[v" + std::to_string(i) + "];";
        chain += "[v" + std::to_string(i) + "]";
    }
    const int delay = kPhotos * kPhotoSeconds * 1000;
    command += chain + "concat=n=" + std::to_string(kPhotos + 1) + ":v=1:a=0[v];[" + std::to_string(kPhotos) +
               ":a]aresample=44100,adelay=" + std::to_string(delay) + "|" + std::to_string(delay) + "[a]\"" +
               " -map [v] -map [a] -c:v msvideo1 -c:a wmav2 -b:a 128k -ar 44100 -ac 2 " + output;
    return command;
}

void BM_RenderToFile(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const Inputs& inputs = TheInputs();
    const std::string ours = inputs.folder + "/ours.avi";
    const std::string anchor = inputs.folder + "/anchor.avi";
    const std::string command = AnchorCommand(width, height, anchor);
    RunAlternating(
        state,
        [&] {
            MMProject project;
            FillProject(project, width, height);
            MMProjectRendererMSW renderer;
            renderer.RenderToFile(&project, wxString::FromUTF8(ours.c_str()));
        },
        [&] { Inputs::Run(command); });
    state.counters["movie_s"] = kPhotos * kPhotoSeconds + kClipSeconds;
}

BENCHMARK(BM_RenderToFile)->Args({640, 480})->Args({1920, 1080})->Iterations(1)->Unit(benchmark::kMillisecond);

// The toolkit for the project's fonts and the image handlers, once for the program.
const bool toolkit = [] {
    static int argc = 1;
    static char name[] = "MovieRenderBench";
    static char* argv[] = {name, nullptr};
    static wxInitializer initializer(argc, argv);
    wxInitAllImageHandlers();
    return initializer.IsOk();
}();

}  // namespace
