// A drag over a scrapbook page repaints the whole page at the window's scale. Photos keep their scaled
// part while their size and visible part stay, so a drag step resamples only the photo that moved.
// The anchor is ImageMagick sampling (nearest pixel) the five photos to their drawn size.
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
    void SampleAll()
    {
        for (Magick::Image image : images) {
            image.sample(Magick::Geometry("1125x750!"));
            benchmark::DoNotOptimize(image.columns());
        }
    }
    wxFrame* frame;
    ScrapBookPage* page;
    std::vector<wxString> paths;
    std::vector<Magick::Image> images;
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
    bench.page->RenderBitmap(kScale);
    RunAlternating(
        state, [&] { moved->x = 100 + (++step % 2) * 8; },
        [&] { benchmark::DoNotOptimize(bench.page->RenderBitmap(kScale)); }, [&] { bench.SampleAll(); });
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
        [&] { benchmark::DoNotOptimize(bench.page->RenderBitmap(scale)); }, [&] { bench.SampleAll(); });
}

}  // namespace

BENCHMARK(BM_DragRepaint)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);
