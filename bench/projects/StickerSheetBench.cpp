// A Letter sheet of 30 address labels (2.625 by 1 inch) printed at 600 ppi: our banded composition at
// printer size and the plain composition at 1000 ppi, each beside ImageMagick composing the sheet at 1000
// ppi and sampling it to printer size, alternating in every iteration; ImageMagick on one thread.
#include <Magick++.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

#include "bench/AlternatingRatio.h"
#include "projects/StickersPrintout.h"

namespace {

constexpr int kBandRows = 256;

StickerTemplate AddressLabels()
{
    StickerTemplate t;
    t.Width = 2625;
    t.Height = 1000;
    t.Columns = 3;
    t.Rows = 10;
    t.SpaceH = 125;
    t.MarginLeft = 187;
    t.MarginTop = 500;
    return t;
}

wxImage StickerPicture(int width, int height)
{
    wxImage image(width, height, false);
    unsigned char* p = image.GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = static_cast<unsigned char>(x ^ y);
        }
    return image;
}

struct Sheet
{
    StickerTemplate stock = AddressLabels();
    wxImage sticker = StickerPicture(2625, 1000);
    wxSize sheet = StickerSheetSize(stock);
    int width = static_cast<int>(sheet.x / 1000.0 * 600);
    int height = static_cast<int>(sheet.y / 1000.0 * 600);
    Magick::Image label;

    Sheet()
    {
        Magick::InitializeMagick(nullptr);
        // One thread, as ours and as the one core the benchmark is pinned to.
        MagickCore::SetMagickResourceLimit(MagickCore::ThreadResource, 1);
        label = Magick::Image(static_cast<size_t>(sticker.GetWidth()), static_cast<size_t>(sticker.GetHeight()), "RGB",
                              Magick::CharPixel, sticker.GetData());
    }

    // The sheet composed at 1000 ppi and sampled to printer size, as the anchor does it.
    size_t Magick() const
    {
        Magick::Image canvas(Magick::Geometry(static_cast<size_t>(sheet.x), static_cast<size_t>(sheet.y)),
                             Magick::Color("white"));
        for (int r = 0; r < stock.Rows; ++r)
            for (int c = 0; c < stock.Columns; ++c)
                canvas.composite(label, c * (stock.Width + stock.SpaceH), r * (stock.Height + stock.SpaceV),
                                 MagickCore::CopyCompositeOp);
        canvas.sample(Magick::Geometry(static_cast<size_t>(width), static_cast<size_t>(height)));
        return canvas.columns();
    }
};

Sheet& TheSheet()
{
    static Sheet sheet;
    return sheet;
}

void BM_StickerSheetBanded(benchmark::State& state)
{
    Sheet& s = TheSheet();
    size_t sink = 0;
    RunAlternating(
        state,
        [&] {
            for (int top = 0; top < s.height; top += kBandRows) {
                const wxImage band = ComposeStickerSheet(s.sticker, s.stock, 1, 30, s.width, s.height, top,
                                                         std::min(kBandRows, s.height - top));
                sink += band.GetData()[0];
            }
        },
        [&] { sink += s.Magick(); });
    benchmark::DoNotOptimize(sink);
    state.counters["ours_bytes"] = static_cast<double>(s.width) * kBandRows * 3;
    state.counters["anchor_bytes"] = static_cast<double>(s.sheet.x) * s.sheet.y * 4 * 2;  // 16-bit RGBA quantum
}

void BM_StickerSheetWholeAt1000ppi(benchmark::State& state)
{
    Sheet& s = TheSheet();
    size_t sink = 0;
    RunAlternating(
        state,
        [&] {
            const wxImage sheet = ComposeStickerSheetReference(s.sticker, s.stock, 1, 30, s.width, s.height);
            sink += sheet.GetData()[0];
        },
        [&] { sink += s.Magick(); });
    benchmark::DoNotOptimize(sink);
    state.counters["ours_bytes"] = static_cast<double>(s.sheet.x) * s.sheet.y * 3 + static_cast<double>(s.width) * s.height * 3;
}

}  // namespace

// One iteration a repetition: the system's ImageMagick policy holds its pixel cache to 256 MiB of
// memory, so the anchor's 1000 ppi sheet (about 750 MB) goes to a disk cache and takes about two minutes.
BENCHMARK(BM_StickerSheetBanded)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StickerSheetWholeAt1000ppi)->Unit(benchmark::kMillisecond)->Iterations(1);
