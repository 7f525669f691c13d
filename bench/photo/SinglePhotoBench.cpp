// The single photo view with an 8.4 MP photo in a 1280 x 800 window: a repaint and a one-unit pan at
// fit, 100 %, 200 % and 300 % (the slider's end for a photo this size), each beside the floor of
// scaling the visible part of the decoded photo into one client-sized bitmap (the floor keeps its last
// bitmap for a repaint with nothing changed and, at fit, its scaled picture, as the view does; the first
// paint after a change scales it on both sides); and the memory a zoom
// and its paints need beyond the decoded photo (peak resident size), beside composing the whole
// scaled picture. ImageMagick's `convert -resize 300%` (one thread, as the view) of the whole photo
// shows what enlarging everything costs.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "bench/AlternatingRatio.h"
#include "bench/ProcessMemory.h"
#include "bench/GuiToolkit.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "views/SinglePhotoControl.h"
#include "views/SinglePhotoGeometry.h"

namespace {

const wxSize kClient(1280, 800);
const wxSize kPhoto(3552, 2368);  // 8.41 million pixels

struct View
{
    View()
    {
        folder = wxFileName::CreateTempFileName(wxT("singlephotobench"));
        wxRemoveFile(folder);
        wxFileName::Mkdir(folder, 0700);
        path = folder + wxT("/big.jpg");
        wxImage photo(kPhoto.x, kPhoto.y, false);
        unsigned char* data = photo.GetData();
        for (int y = 0; y < kPhoto.y; ++y)
            for (int x = 0; x < kPhoto.x; ++x, data += 3) {
                data[0] = static_cast<unsigned char>(x * 255 / kPhoto.x);
                data[1] = static_cast<unsigned char>(y * 255 / kPhoto.y);
                data[2] = static_cast<unsigned char>((x ^ y) & 0xff);
            }
        photo.SetOption(wxIMAGE_OPTION_QUALITY, 90);
        ready = photo.SaveFile(path, wxBITMAP_TYPE_JPEG);
        list = std::make_unique<ContentItemList>(&node);
        list->AddUnique(new CIPhoto(path), true);
        list->SetCurrentIndex(0);
        frame = new wxFrame(nullptr, wxID_ANY, wxT("photo"), wxDefaultPosition, wxSize(1400, 1000));
        view = new SinglePhotoControl(frame, 6300, wxDefaultPosition, kClient, wxVSCROLL | wxBORDER_NONE,
                                      wxT("SinglePhotoControl"));
        view->SetClientSize(kClient);
        view->SetContentNode(list.get());
        // A worker reads the photo; the view takes it from the event it posts.
        ready = ready && PumpUntil([this] {
                    const wxSize scaled = view->GetScaledSize();
                    return scaled.x > 0 && scaled.y > 0;
                });
        decoded = wxImage(path);
        canvas = wxBitmap(kClient.x, kClient.y, 24);
    }
    ~View()
    {
        frame->Destroy();
        list.reset();
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    }
    void Zoom(int percentage)
    {
        if (percentage == 0) {
            view->ZoomToFit();
        } else {
            view->SetSliderValue(percentage);
            view->OnContentNodeChanged();
        }
    }
    // The floor: the decoded photo's part under the window at the view's zoom and scroll position,
    // scaled straight into one client-sized bitmap. A picture that fits the window is scaled whole
    // once and kept, as the view keeps it (`rescale` scales it again, as the view does after a change).
    void Floor(wxDC& dc, bool rescale = false)
    {
        const wxSize scaled = view->GetScaledSize();
        const wxSize client = view->wxWindow::GetClientSize();
        const wxPoint start = view->GetViewStart() * SinglePhotoGeometry::kPixelsPerScrollUnit;
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        // A repaint with nothing changed draws the bitmap it made last time, as the view does.
        if (!rescale && kept.IsOk() && keptScaled == scaled && keptStart == start) {
            dc.DrawBitmap(kept, keptAt.x, keptAt.y);
            return;
        }
        keptScaled = scaled;
        keptStart = start;
        if (scaled.x <= client.x && scaled.y <= client.y) {
            if (rescale || !fitted.IsOk() || fitted.GetSize() != scaled)
                fitted = decoded.Scale(scaled.x, scaled.y);
            keptAt = wxPoint((client.x - scaled.x) / 2, (client.y - scaled.y) / 2);
            kept = wxBitmap(fitted.GetSubImage(wxRect(scaled)));
            dc.DrawBitmap(kept, keptAt.x, keptAt.y);
            return;
        }
        wxRect visible(start, client);
        visible.Intersect(wxRect(scaled));
        const double sx = static_cast<double>(decoded.GetWidth()) / scaled.x;
        const double sy = static_cast<double>(decoded.GetHeight()) / scaled.y;
        wxRect source(static_cast<int>(visible.x * sx), static_cast<int>(visible.y * sy),
                      std::max(1, static_cast<int>(visible.width * sx)),
                      std::max(1, static_cast<int>(visible.height * sy)));
        source.Intersect(wxRect(decoded.GetSize()));
        keptAt = wxPoint(0, 0);
        kept = wxBitmap(decoded.GetSubImage(source).Scale(visible.width, visible.height));
        dc.DrawBitmap(kept, 0, 0);
    }

    wxString folder;
    wxString path;
    bool ready = false;
    NodeDisk node;
    std::unique_ptr<ContentItemList> list;
    wxFrame* frame;
    SinglePhotoControl* view;
    wxImage decoded;
    wxImage fitted;  // the floor's whole scaled picture, while it fits the window
    wxBitmap kept;  // the floor's last bitmap, with the zoom, scroll position and place it was made for
    wxSize keptScaled;
    wxPoint keptStart;
    wxPoint keptAt;
    wxBitmap canvas;
};

View* GetView(benchmark::State& state)
{
    if (!GetGuiToolkit().ready) {
        state.SkipWithError("no display");
        return nullptr;
    }
    // Kept to the end of the process: the toolkit is gone before static destructors run.
    static View* view = new View;
    if (!view->ready) {
        state.SkipWithError("could not write the photo, or waited 60 s for the view to read it");
        return nullptr;
    }
    return view;
}

// Arg: 0 fit, else the zoom in percent.
void Paint(benchmark::State& state)
{
    View* view = GetView(state);
    if (!view)
        return;
    view->Zoom(static_cast<int>(state.range(0)));
    view->view->Scroll(0, 0);
    wxMemoryDC dc(view->canvas);
    RunAlternating(state, [&] { view->view->DrawPicture(dc); }, [&] { view->Floor(dc); });
    state.counters["scaled_w"] = view->view->GetScaledSize().x;
}
BENCHMARK(Paint)->Arg(0)->Arg(100)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The first paint at fit after the photo changed: the view scales the whole picture again, and so
// does the floor.
void FitAfterChange(benchmark::State& state)
{
    View* view = GetView(state);
    if (!view)
        return;
    view->Zoom(0);
    view->view->Scroll(0, 0);
    wxMemoryDC dc(view->canvas);
    RunAlternating(
        state,
        [&] {
            view->view->OnContentNodeChanged();
            view->view->DrawPicture(dc);
        },
        [&] { view->Floor(dc, true); });
}
BENCHMARK(FitAfterChange)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One scroll unit right (and back on the next round), then a repaint.
void Pan(benchmark::State& state)
{
    View* view = GetView(state);
    if (!view)
        return;
    view->Zoom(static_cast<int>(state.range(0)));
    wxMemoryDC dc(view->canvas);
    int step = 0;
    RunAlternating(
        state,
        [&] {
            step = 1 - step;
            view->view->Scroll(4 + step, 4);
            view->view->DrawPicture(dc);
        },
        [&] { view->Floor(dc); });
}
BENCHMARK(Pan)->Arg(100)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Peak resident kilobytes beyond the decoded photo while changing from fit to the zoom and painting
// and panning there, beside composing the whole scaled picture once; both against one client bitmap.
void PeakMemory(benchmark::State& state)
{
    View* view = GetView(state);
    if (!view)
        return;
    const int percentage = static_cast<int>(state.range(0));
    long ours = 0;
    long whole = 0;
    for (auto _ : state) {
        view->Zoom(0);
        view->view->Scroll(0, 0);
        {
            wxMemoryDC dc(view->canvas);
            view->view->DrawPicture(dc);
        }
        long before = StatusKilobytes("VmRSS:");
        if (!ResetPeak()) {
            state.SkipWithError("cannot reset the peak resident size");
            return;
        }
        view->Zoom(percentage);
        {
            wxMemoryDC dc(view->canvas);
            view->view->DrawPicture(dc);
            view->view->Scroll(3, 3);
            view->view->DrawPicture(dc);
        }
        ours = StatusKilobytes("VmHWM:") - before;

        before = StatusKilobytes("VmRSS:");
        ResetPeak();
        {
            const wxSize scaled = view->view->GetScaledSize();
            wxImage composed = view->decoded.Scale(scaled.x, scaled.y);
            benchmark::DoNotOptimize(composed.GetData());
        }
        whole = StatusKilobytes("VmHWM:") - before;
    }
    const double clientBitmap = kClient.x * kClient.y * 4 / 1024.0;
    state.counters["ours_kb"] = static_cast<double>(ours);
    state.counters["whole_kb"] = static_cast<double>(whole);
    state.counters["client_bitmaps"] = static_cast<double>(ours) / clientBitmap;
}
BENCHMARK(PeakMemory)->Arg(0)->Arg(100)->Arg(200)->Arg(300)->Iterations(2)->Unit(benchmark::kMillisecond);

void ConvertResize300(benchmark::State& state)
{
    View* view = GetView(state);
    if (!view)
        return;
    const wxString command = wxT("convert -limit thread 1 \"") + view->path + wxT("\" -resize 300% null: 2>/dev/null");
    for (auto _ : state)
        if (std::system(command.utf8_str()) != 0) {
            state.SkipWithError("convert failed");
            return;
        }
}
BENCHMARK(ConvertResize300)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
