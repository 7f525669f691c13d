// A drag over a scrapbook page repaints the whole page at the window's scale. Photos keep their scaled
// part while their size and visible part stay, so a drag step resamples only the photo that moved.
// The anchor does the same work with ImageMagick: it keeps each photo's sampled visible part, samples
// (nearest pixel) again only what the page resamples, and composes the five parts onto a page.
#include <algorithm>
#include <vector>

#include <Magick++.h>
#include <benchmark/benchmark.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "bench/AlternatingRatio.h"
#include "bench/GuiToolkit.h"
#include "projects/ScrapBookPage.h"

namespace {

const int kPhotos = 5;
const float kScale = 0.375f;

struct Page {
    Page()
    {
        wxString folder = wxFileName::CreateTempFileName(wxT("sbbench"));
        wxRemoveFile(folder);
        wxFileName::Mkdir(folder, 0700);
        frame = new wxFrame(nullptr, wxID_ANY, wxT("bench"));
        page = new ScrapBookPage(frame, wxID_ANY, folder, folder, folder);
        page->NewPage(wxSize(1200, 1600));
        for (int i = 0; i < kPhotos; ++i) {
            wxImage photo(3000, 2000, false);
            unsigned char* p = photo.GetData();
            for (size_t k = 0; k < size_t(3000) * 2000 * 3; ++k)
                p[k] = static_cast<unsigned char>((k * 2654435761u + static_cast<size_t>(i) * 977) >> 13);
            const wxString path = folder + wxString::Format(wxT("/photo%d.png"), i);
            photo.SaveFile(path, wxBITMAP_TYPE_PNG);
            page->AddImage(path, SBTYPE_IMAGE);
            SBItem* item = page->GetSelection();
            item->x = 20 + i * 30;
            item->y = 20 + i * 250;
            paths.push_back(path);
            images.emplace_back(std::string(path.utf8_str()));
        }
    }
    ~Page() { frame->Destroy(); }
    // The anchor's part of photo i: the part of its page rectangle inside the page, cut from the
    // photo and sampled to its drawn size.
    void SamplePart(size_t i, float scale)
    {
        const wxRect rect = page->GetItems()[i]->GetRect(scale);
        const wxSize paper(static_cast<int>(1200 * scale), static_cast<int>(1600 * scale));
        wxRect visible = rect;
        visible.Intersect(wxRect(paper));
        Part& part = parts[i];
        part.at = visible.GetPosition();
        if (visible.IsEmpty()) {
            part.image = Magick::Image();
            return;
        }
        const double sx = static_cast<double>(images[i].columns()) / rect.width;
        const double sy = static_cast<double>(images[i].rows()) / rect.height;
        part.image = images[i];
        part.image.crop(Magick::Geometry(std::max<size_t>(1, static_cast<size_t>(visible.width * sx)),
                                         std::max<size_t>(1, static_cast<size_t>(visible.height * sy)),
                                         static_cast<ssize_t>((visible.x - rect.x) * sx),
                                         static_cast<ssize_t>((visible.y - rect.y) * sy)));
        Magick::Geometry size(static_cast<size_t>(visible.width), static_cast<size_t>(visible.height));
        size.aspect(true);
        part.image.sample(size);
    }
    void ComposePage(float scale)
    {
        Magick::Image sheet(Magick::Geometry(static_cast<size_t>(1200 * scale), static_cast<size_t>(1600 * scale)),
                            Magick::Color("white"));
        for (const Part& part : parts)
            if (part.image.isValid())
                sheet.composite(part.image, part.at.x, part.at.y, Magick::CopyCompositeOp);
        benchmark::DoNotOptimize(sheet.columns());
    }
    void AnchorFirstPaint(float scale)
    {
        for (size_t i = 0; i < parts.size(); ++i)
            SamplePart(i, scale);
        ComposePage(scale);
    }
    struct Part {
        Magick::Image image;
        wxPoint at;
    };
    wxFrame* frame;
    ScrapBookPage* page;
    std::vector<wxString> paths;
    std::vector<Magick::Image> images;
    std::vector<Part> parts = std::vector<Part>(kPhotos);
};

Page& GetPage()
{
    static Page page;
    return page;
}

void BM_DragRepaint(benchmark::State& state)
{
    if (!GetGuiToolkit().ready) {
        state.SkipWithError("no display");
        return;
    }
    Page& bench = GetPage();
    SBItem* moved = bench.page->GetItems().back();
    int step = 0;
    moved->x = 100;
    bench.page->RenderBitmap(kScale);
    bench.AnchorFirstPaint(kScale);
    RunAlternating(
        state, [&] { moved->x = 100 + (++step % 2) * 8; },
        [&] { benchmark::DoNotOptimize(bench.page->RenderBitmap(kScale)); },
        [&] {
            bench.SamplePart(kPhotos - 1, kScale);
            bench.ComposePage(kScale);
        });
}

void BM_FirstPaint(benchmark::State& state)
{
    if (!GetGuiToolkit().ready) {
        state.SkipWithError("no display");
        return;
    }
    Page& bench = GetPage();
    float scale = kScale;
    // A new scale each time: no photo finds its scaled part.
    RunAlternating(
        state, [&] { scale = scale == kScale ? kScale * 0.999f : kScale; },
        [&] { benchmark::DoNotOptimize(bench.page->RenderBitmap(scale)); }, [&] { bench.AnchorFirstPaint(scale); });
}

}  // namespace

BENCHMARK(BM_DragRepaint)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);
