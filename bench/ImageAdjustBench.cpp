#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <wx/image.h>
#include <wx/init.h>

#include "bench/AlternatingRatio.h"
#include "photo/ImageAdjuster.h"
#include "photo/RedEyePass.h"

#ifdef VYN_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

const wxInitializer toolkit;

// A photo-like picture: smooth gradients with a little noise, so that every step has work to do.
wxImage Photo(int width, int height)
{
    wxImage image(width, height, false);
    std::mt19937 random(7);
    unsigned char* p = image.GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3) {
            const int noise = static_cast<int>(random() % 16);
            p[0] = static_cast<unsigned char>((x * 200 / width) + noise);
            p[1] = static_cast<unsigned char>((y * 200 / height) + noise);
            p[2] = static_cast<unsigned char>(((x + y) * 100 / (width + height)) + 60 + noise);
        }
    return image;
}

const wxImage& TwelveMegapixels()
{
    static const wxImage photo = Photo(4000, 3000);
    return photo;
}

std::string PpmOf(const wxImage& image)
{
    static std::string path;
    if (path.empty()) {
        path = "/tmp/image-adjust-bench-" + std::to_string(getpid()) + ".ppm";
        std::ofstream file(path, std::ios::binary);
        file << "P6\n" << image.GetWidth() << " " << image.GetHeight() << "\n255\n";
        file.write(reinterpret_cast<const char*>(image.GetData()), image.GetWidth() * image.GetHeight() * 3);
    }
    return path;
}

struct Setter
{
    const char* name;
    bool (ImageAdjuster::*set)(int);
    int a, b;
    const char* convertA;  // the same step for each value, on a 4000 x 3000 picture
    const char* convertB;
};

const Setter kSetters[] = {
    {"brightness", &ImageAdjuster::SetBrightness, 20, 22, "-modulate 120,100,100", "-modulate 122,100,100"},
    {"contrast", &ImageAdjuster::SetContrast, 20, 22, "-sigmoidal-contrast 20x50%", "-sigmoidal-contrast 22x50%"},
    {"sharpen", &ImageAdjuster::SetSharpen, 5, 6, "-unsharp 8x6.667+5+0", "-unsharp 8x6.667+6+0"},
    {"soften", &ImageAdjuster::SetSharpen, -5, -6, "-blur 66.67x16.67", "-blur 66.67x20"},
    {"temperature", &ImageAdjuster::SetTemperature, 5, 6, "-gamma 0.6,1,1.4", "-gamma 0.52,1,1.48"},
};

// A settled slider change: the whole photo rendered again from the base, beside convert doing the same
// step on the same picture (reading it from a PPM file is part of the tool's work).
void BM_RebuildPerSetter(benchmark::State& state)
{
    const Setter& setter = kSetters[state.range(0)];
    state.SetLabel(setter.name);
    ImageAdjuster adjuster;
    adjuster.SetImage(TwelveMegapixels());
    const std::string ppm = PpmOf(TwelveMegapixels());
    bool flip = false;
    RunAlternating(
        state,
        [&] {
            flip = !flip;
            benchmark::DoNotOptimize((adjuster.*setter.set)(flip ? setter.a : setter.b));
        },
        [&] {
            const std::string command =
                "convert " + ppm + " " + (flip ? setter.convertA : setter.convertB) + " null:";
            benchmark::DoNotOptimize(std::system(command.c_str()));
        });
}
BENCHMARK(BM_RebuildPerSetter)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3);

// One movement of a slider while dragging: the preview of the visible part re-rendered at its own size.
void BM_PreviewTrackingEvent(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    ImageAdjuster full;
    full.SetImage(TwelveMegapixels());
    ImageAdjuster preview;
    full.BuildPreview(preview, width, height, wxRect(0, 0, width, height));
    int value = 0;
    for (auto _ : state) {
        value = value == 20 ? 22 : 20;
        preview.SetBrightness(value);
        benchmark::DoNotOptimize(ImageAdjuster::ToWxImage(preview.GetWorking()));
    }
}
BENCHMARK(BM_PreviewTrackingEvent)->Args({800, 600})->Args({1600, 1200})->Unit(benchmark::kMillisecond);

#ifdef VYN_HAVE_OPENCV
// The editor's preview when a slider is pressed: the whole photo fitted to an 800 x 600 view, built from
// the base into the preview adjuster, beside OpenCV's area scale-down of the same pixels.
void BM_RenderTo800x600(benchmark::State& state)
{
    cv::setNumThreads(1);
    ImageAdjuster full;
    full.SetImage(TwelveMegapixels());
    ImageAdjuster preview;
    wxImage source = TwelveMegapixels().Copy();
    cv::Mat input(source.GetHeight(), source.GetWidth(), CV_8UC3, source.GetData());
    cv::Mat output;
    RunAlternating(
        state,
        [&] {
            full.BuildPreview(preview, 800, 600, wxRect(0, 0, 800, 600));
            benchmark::DoNotOptimize(preview.GetWorking());
        },
        [&] {
            cv::resize(input, output, cv::Size(800, 600), 0, 0, cv::INTER_AREA);
            benchmark::DoNotOptimize(output.data);
        });
}
BENCHMARK(BM_RenderTo800x600)->Unit(benchmark::kMillisecond)->Iterations(5);
#endif

// The red-eye pass a row at a time beside the pixel-at-a-time reference, on square areas.
void BM_RedEyeRowBesidePixel(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const Magick::Image original = ImageAdjuster::FromWxImage(Photo(1200, 1200));
    Magick::Image byRow;
    Magick::Image byPixel;
    RunAlternating(
        state,
        [&] {
            byRow = original;
            byPixel = original;
            byRow.modifyImage();
            byPixel.modifyImage();
        },
        [&] { RemoveRedEyeByRow(byRow, 10, 10, side, side); },
        [&] { RemoveRedEyeByPixel(byPixel, 10, 10, side, side); });
}
BENCHMARK(BM_RedEyeRowBesidePixel)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

#ifdef VYN_HAVE_OPENCV
// The red-eye pass a row at a time beside OpenCV doing the same work on the same pixels: the area
// fetched once from the image, its channels split and weighed, the mask of red-eyed pixels, their
// new red from green and weighted blue, merged and written back.
void BM_RedEyeRowBesideOpenCv(benchmark::State& state)
{
    cv::setNumThreads(1);
    const int side = static_cast<int>(state.range(0));
    const Magick::Image original = ImageAdjuster::FromWxImage(Photo(1200, 1200));
    Magick::Image byRow;
    Magick::Image anchor;
    constexpr double kRed = 0.5133333, kBlue = 0.1933333, kDivisor = 1.0266666;
    RunAlternating(
        state,
        [&] {
            byRow = original;
            anchor = original;
            byRow.modifyImage();
            anchor.modifyImage();
        },
        [&] { RemoveRedEyeByRow(byRow, 10, 10, side, side); },
        [&] {
            // The pass leaves the area's last row and column as they are.
            const int w = side - 1, h = side - 1;
            anchor.type(Magick::TrueColorType);
            Magick::PixelPacket* pixels = anchor.getPixels(10, 10, static_cast<size_t>(w), static_cast<size_t>(h));
            static_assert(sizeof(Magick::PixelPacket) == 4 * sizeof(uint16_t), "four 16-bit channels");
            cv::Mat area(h, w, CV_16UC4, pixels);
            cv::Mat channels[4];
            cv::split(area, channels);
            const int red = static_cast<int>(offsetof(Magick::PixelPacket, red) / sizeof(uint16_t));
            const int green = static_cast<int>(offsetof(Magick::PixelPacket, green) / sizeof(uint16_t));
            const int blue = static_cast<int>(offsetof(Magick::PixelPacket, blue) / sizeof(uint16_t));
            cv::Mat r, g, b;
            channels[red].convertTo(r, CV_32F, kRed);
            channels[green].convertTo(g, CV_32F);
            channels[blue].convertTo(b, CV_32F, kBlue);
            const cv::Mat mask = (r >= g) & (r >= b);
            cv::Mat byte, quanta;
            cv::addWeighted(g, 1.0 / 256 / kDivisor, b, 1.0 / 256 / kDivisor, 0, byte);
            byte.convertTo(quanta, CV_16U, 256);
            quanta.copyTo(channels[red], mask);
            cv::merge(channels, 4, area);
            anchor.syncPixels();
            benchmark::DoNotOptimize(pixels);
        });
}
BENCHMARK(BM_RedEyeRowBesideOpenCv)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(20);
#endif

}  // namespace
