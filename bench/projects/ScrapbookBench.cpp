// A drag over a scrapbook page repaints the whole page at the window's scale. Photos keep their scaled
// part while their size and visible part stay, so a drag step resamples only the photo that moved.
// The anchor does the same work with OpenCV: it keeps each photo's sampled visible part, samples
// (nearest pixel, cv::resize of the visible part's view) again only what the page resamples, and
// composes the five parts onto a page. The page comes out in the window's four-byte pixels, as the
// page's bitmap does; the anchor keeps its photos in that form too, its fastest way there.
#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "bench/AlternatingRatio.h"
#include "bench/GuiToolkit.h"
#include "projects/ScrapBookPage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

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
            const cv::Mat rgb(2000, 3000, CV_8UC3, photo.GetData());
            images.emplace_back();
            cv::cvtColor(rgb, images.back(), cv::COLOR_RGB2BGRA);
        }
    }
    ~Page() { frame->Destroy(); }
    // The anchor's part of photo i: the part of its page rectangle inside the page, sampled from
    // the photo's pixels under it to its drawn size.
    void SamplePart(size_t i, float scale)
    {
        const wxRect rect = page->GetItems()[i]->GetRect(scale);
        const wxSize paper(static_cast<int>(1200 * scale), static_cast<int>(1600 * scale));
        wxRect visible = rect;
        visible.Intersect(wxRect(paper));
        Part& part = parts[i];
        part.at = visible.GetPosition();
        if (visible.IsEmpty()) {
            part.image = cv::Mat();
            return;
        }
        const double sx = static_cast<double>(images[i].cols) / rect.width;
        const double sy = static_cast<double>(images[i].rows) / rect.height;
        const cv::Rect source(static_cast<int>((visible.x - rect.x) * sx), static_cast<int>((visible.y - rect.y) * sy),
                              std::max(1, static_cast<int>(visible.width * sx)),
                              std::max(1, static_cast<int>(visible.height * sy)));
        cv::resize(images[i](source & cv::Rect(0, 0, images[i].cols, images[i].rows)), part.image,
                   cv::Size(visible.width, visible.height), 0, 0, cv::INTER_NEAREST);
    }
    void ComposePage(float scale)
    {
        cv::Mat sheet(static_cast<int>(1600 * scale), static_cast<int>(1200 * scale), CV_8UC4, cv::Scalar::all(255));
        for (const Part& part : parts)
            if (!part.image.empty())
                part.image.copyTo(sheet(cv::Rect(part.at.x, part.at.y, part.image.cols, part.image.rows)));
        benchmark::DoNotOptimize(sheet.data);
    }
    void AnchorFirstPaint(float scale)
    {
        for (size_t i = 0; i < parts.size(); ++i)
            SamplePart(i, scale);
        ComposePage(scale);
    }
    struct Part {
        cv::Mat image;
        wxPoint at;
    };
    wxFrame* frame;
    ScrapBookPage* page;
    std::vector<wxString> paths;
    std::vector<cv::Mat> images;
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
    cv::setNumThreads(1);  // the page paints on the caller's thread alone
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
    cv::setNumThreads(1);  // the page paints on the caller's thread alone
    Page& bench = GetPage();
    float scale = kScale;
    // A new scale each time: no photo finds its scaled part.
    RunAlternating(
        state, [&] { scale = scale == kScale ? kScale * 0.999f : kScale; },
        [&] { benchmark::DoNotOptimize(bench.page->RenderBitmap(scale)); }, [&] { bench.AnchorFirstPaint(scale); });
}

}  // namespace

BENCHMARK(BM_DragRepaint)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);
