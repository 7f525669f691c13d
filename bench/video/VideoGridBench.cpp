// The video grid's repaint with 10k videos (a list that large makes every per-item step of a paint
// show) against blitting the visible cells' pictures alone; and a snapshot at a position of a long
// H.264 clip against `ffmpeg -ss T -i clip -frames:v 1 out.jpg`, run alternately.
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "bench/AlternatingRatio.h"
#include "bench/GuiToolkit.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/GrabVideoFrame.h"
#include "views/ThumbnailVideoControl.h"
#include "views/VideoGridGeometry.h"
#include "views/VideoSnapshot.h"

namespace {

constexpr int kVideos = 10000;
const wxSize kClient(1100, 800);

// Everything is built in the constructor, so neither timed side pays for it. The control is a
// child window of the frame, which is why destroying the frame is enough.
struct Grid
{
    Grid()
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("grid"), wxDefaultPosition, wxSize(1200, 900));
        grid = new ThumbnailVideoControl(frame, 6200, wxDefaultPosition, kClient, wxBORDER_NONE,
                                         wxT("ThumbnailVideoControl"));
        grid->SetSize(kClient);
        const VideoGridGeometry& geometry = grid->GetGeometry();
        // Thumbnails as the library makes them (320 wide); only the visible cells need one.
        wxImage picture(320, 240);
        unsigned char* data = picture.GetData();
        // Gives a varied, repeatable pattern instead of a flat colour: byte 36 is 252 % 251 = 1.
        for (int i = 0; i < 320 * 240 * 3; ++i)
            data[i] = static_cast<unsigned char>(i * 7 % 251);
        // The extra row covers a cell cut off at the bottom edge: a cell height of 300 would give
        // 800 / 300 + 1 = 3 rows.
        const int visible = geometry.Columns(kClient.x) * (kClient.y / geometry.CellHeight() + 1);
        for (int i = 0; i < kVideos; ++i) {
            CIVideo* video = new CIVideo(wxString::Format(wxT("/media/card/VIDEO/MOV_%05d.AVI"), i));
            // Durations cycle from 5 to 604, so neighbouring cells have different values to show.
            video->duration = 5 + i % 600;
            if (i < visible)
                video->SetThumbnail(new wxImage(picture));
            list.AddUnique(video, true);
        }
        list.SetCurrentIndex(3);
        grid->SetContentNode(&list);
        // The floor: the same cells' pictures, already scaled, blitted where the grid puts them.
        for (int i = 0; i < visible; ++i) {
            // Keeps the 4:3 shape, so a width of 160 gives a height of 120. The cap below limits
            // the height alone and leaves the width as it is.
            const wxSize fitted(geometry.PlayerWidth(), geometry.PlayerWidth() * 3 / 4);
            pictures.emplace_back(picture.Scale(fitted.x, std::min(fitted.y, geometry.PlayerVideoHeight())));
            const wxRect cell = geometry.CellRect(i, kClient.x);
            // Centres the picture in the cell less its bottom 50 pixels: a 120 high picture in a
            // 200 high cell starts (200 - 50 - 120) / 2 = 15 pixels down.
            places.push_back(wxPoint(cell.x + (cell.width - pictures.back().GetWidth()) / 2,
                                     cell.y + (cell.height - 50 - pictures.back().GetHeight()) / 2));
        }
        canvas = wxBitmap(kClient.x, kClient.y, 24);
    }
    ~Grid() { frame->Destroy(); }
    wxFrame* frame;
    ThumbnailVideoControl* grid;
    ContentItemList list;
    std::vector<wxBitmap> pictures;
    std::vector<wxPoint> places;
    wxBitmap canvas;
};

void GridRepaint(benchmark::State& state)
{
    // Must come before the static Grid, whose constructor creates windows and so needs a working
    // toolkit.
    if (!GetGuiToolkit().ready) {
        state.SkipWithError("no display");
        return;
    }
    // Static, because the benchmark library may call this function several times while it settles
    // the iteration count, and the list of 10000 videos should be built once.
    static Grid grid;
    wxMemoryDC dc(grid.canvas);
    RunAlternating(
        state, [&] { grid.grid->DrawCells(dc); },
        [&] {
            // The floor also clears the whole canvas, so it writes the background between the
            // pictures too.
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            for (size_t i = 0; i < grid.pictures.size(); ++i)
                dc.DrawBitmap(grid.pictures[i], grid.places[i], false);
        });
    state.counters["cells"] = static_cast<double>(grid.pictures.size());
}
BENCHMARK(GridRepaint)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

struct LongClip
{
    LongClip()
    {
        // The call creates an empty file to claim a unique name. That file has to go before a
        // folder can take the same name.
        folder = wxFileName::CreateTempFileName(wxT("videobench"));
        wxRemoveFile(folder);
        wxFileName::Mkdir(folder, 0700);
        path = folder + wxT("/long.mp4");
        // 60 seconds at 25 frames a second make 1500 frames, so the latest position asked for,
        // 47480 ms, lies inside the clip.
        const wxString command = wxString::Format(
            wxT("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=1280x720:rate=25 -t 60 ")
            wxT("-c:v libx264 -preset veryfast -pix_fmt yuv420p \"%s\""), path);
        // Stays false when ffmpeg cannot be run or ends with an error, and Snapshot then skips.
        ready = std::system(command.utf8_str()) == 0;
    }
    ~LongClip() { wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE); }
    wxString folder;
    wxString path;
    bool ready = false;
};

void Snapshot(benchmark::State& state)
{
    if (!GetGuiToolkit().ready) {
        state.SkipWithError("no display");
        return;
    }
    // Encoded once and shared by the three positions; the folder is removed when the program
    // exits.
    static LongClip clip;
    if (!clip.ready) {
        state.SkipWithError("no H.264 encoder");
        return;
    }
    const long position = static_cast<long>(state.range(0));
    const wxString ours = clip.folder + wxT("/ours.jpg");
    const wxString theirs = clip.folder + wxT("/theirs.jpg");
    // The position is in milliseconds and ffmpeg takes seconds: 10040 becomes 10.04. The text is
    // formatted here, outside the timed part.
    const wxString command = wxString::Format(wxT("ffmpeg -nostdin -loglevel error -y -ss %g -i \"%s\" -frames:v 1 \"%s\""),
                                              position / 1000.0, clip.path, theirs);
    RunAlternating(
        state,
        [&] {
            // Fresh variables on each pass, so no picture is carried over. Writing the JPEG is
            // timed as well, since ffmpeg's side also encodes one.
            wxImage image;
            int duration = 0;
            wxSize size;
            double rate = 0;
            int streams = 0;
            if (!GrabVideoFrame(clip.path, image, duration, size, rate, streams, position, true) ||
                !SaveSnapshotJpeg(image, ours))
                state.SkipWithError("grab failed");
        },
        [&] {
            // This time includes starting a shell and a new ffmpeg process on each pass.
            if (std::system(command.utf8_str()) != 0)
                state.SkipWithError("ffmpeg failed");
        });
}
// Just after a key frame, in the middle of a group of pictures, and late in the clip.
BENCHMARK(Snapshot)->Arg(10040)->Arg(15000)->Arg(47480)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
