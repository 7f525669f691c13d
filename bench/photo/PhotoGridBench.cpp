// The photo grid's repaint and page scroll with 1k, 10k and 100k photos (a list that large makes every
// per-item step of a paint show), plain and through the timeline, against blitting the same cells as
// the grid shows them and filling the background beside them (for a page scroll, after moving a plain
// scrolled window the same way); a virtual list control of the 100k repainting the same client area; and the
// timeline's rebuild against the same grouping by local day and the same order worked out plainly.
#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include <sys/resource.h>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/scrolwin.h>

#include "bench/AlternatingRatio.h"
#include "bench/GuiToolkit.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "views/ThumbnailControl.h"
#include "views/TimeLineFilterControl.h"

namespace {

const wxSize kClient(1100, 800);

wxImage MakePicture()
{
    wxImage picture(320, 240);
    unsigned char* data = picture.GetData();
    for (int i = 0; i < 320 * 240 * 3; ++i)
        data[i] = static_cast<unsigned char>(i * 7 % 251);
    return picture;
}

// `count` photos taken over ten years; the first three pages have thumbnails as the loader leaves
// them (320 wide), so a paint or a scroll over them loads nothing.
struct Grid
{
    explicit Grid(long count)
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("grid"), wxDefaultPosition, wxSize(1200, 900));
        grid = new ThumbnailControl(frame, 6200, wxDefaultPosition, kClient, wxVSCROLL | wxBORDER_NONE,
                                    wxT("ThumbnailControl"));
        // A frame gives its only child all of its client area whenever it gets its size: the same size.
        frame->SetClientSize(kClient);
        grid->SetSize(kClient);
        const ThumbnailGridGeometry& geometry = grid->GetGeometry();
        const int columns = geometry.Columns(kClient.x);
        const int pageRows = kClient.y / geometry.CellSize() + 1;
        pageUnits = pageRows * geometry.CellSize() / ThumbnailGridGeometry::kPixelsPerScrollUnit;
        const wxImage picture = MakePicture();
        const long withThumbnails = 3L * columns * pageRows;
        for (long i = 0; i < count; ++i) {
            CIPhoto* photo = new CIPhoto(wxString::Format(wxT("/home/user/Pictures/IMG_%06ld.JPG"), i));
            // Dates run backwards through the list, so the timeline's sort has work to do.
            photo->SetDateTaken(wxDateTime(1, wxDateTime::Jan, 2000) + wxTimeSpan::Hours(3650L * 24 * (count - i) / count));
            // Both ends: the plain grid starts with the first items, the timeline with the last.
            if (i < withThumbnails || i >= count - withThumbnails)
                photo->SetThumbnail(new wxImage(picture));
            list.AddUnique(photo, true);
            dates.push_back(photo->DateTaken().GetValue().GetValue());
        }
        // Nothing loads while measuring: a loader thread would compete with the paints.
        list.thumbnailsEnabled = false;
        list.SetCurrentIndex(3);
        grid->SetContentNode(&list);
        canvas = wxBitmap(kClient.x, kClient.y, 24);
        plainWindow = new wxScrolledWindow(frame, wxID_ANY, wxDefaultPosition, kClient, wxVSCROLL | wxBORDER_NONE);
        plainWindow->SetSize(kClient);
    }
    // The plain window scrolls over as many units as the grid does now (the timeline shows fewer rows).
    void MatchPlainWindow()
    {
        const int unit = ThumbnailGridGeometry::kPixelsPerScrollUnit;
        plainWindow->SetScrollbars(0, unit, 0, grid->GetVirtualSize().GetHeight() / unit, 0, 0, true);
    }
    // The floor: the view's cells as the grid showed them, blitted where it put them, and the
    // background beside them filled, so both sides put the very same pixels on the canvas. Taken from
    // the grid's own paint of the view (frames, focus and pictures included), for the top of the
    // list and the page below it.
    bool TakeFloor()
    {
        const ThumbnailGridGeometry& geometry = grid->GetGeometry();
        const int cell = geometry.CellSize();
        // Within the client area: a scroll bar takes the right edge.
        const wxSize client = grid->wxWindow::GetClientSize();
        if (client.x > canvas.GetWidth() || client.y > canvas.GetHeight())
            return false;
        const int columns = geometry.Columns(client.x);
        const int rows = (client.y + cell - 1) / cell;
        for (int page = 0; page < 2; ++page) {
            Shown& shown = floors[page];
            shown = Shown();
            grid->Scroll(0, page * pageUnits);
            // A paint composes a few cells at most; enough paints compose every cell of the view.
            for (int paint = 0; paint < 2 * rows * columns; ++paint) {
                wxMemoryDC dc(canvas);
                dc.SetDeviceOrigin(0, 0);
                grid->DrawCells(dc);
            }
            const wxImage painted = canvas.ConvertToImage();
            for (int row = 0; row < rows; ++row)
                for (int column = 0; column < columns; ++column) {
                    const wxRect place = wxRect(column * cell, row * cell, cell, cell).Intersect(wxRect(client));
                    shown.cells.emplace_back(painted.GetSubImage(place), 24);
                    shown.places.push_back(place.GetPosition());
                }
            shown.side = wxRect(columns * cell, 0, client.x - columns * cell, client.y);
            const unsigned char* pixel = painted.GetData() + 3 * (client.x - 1);
            shown.background = wxColour(pixel[0], pixel[1], pixel[2]);
            // Drawn the floor's way, the view must come out byte for byte as the grid painted it.
            wxBitmap check(kClient.x, kClient.y, 24);
            {
                wxMemoryDC dc(check);
                Floor(dc, page);
            }
            const wxImage floor = check.ConvertToImage();
            const wxImage floorView = floor.GetSubImage(wxRect(client));
            const wxImage gridView = painted.GetSubImage(wxRect(client));
            if (!std::equal(floorView.GetData(), floorView.GetData() + 3 * client.x * client.y, gridView.GetData()))
                return false;
        }
        grid->Scroll(0, 0);
        return true;
    }
    void Floor(wxDC& dc, int page) const
    {
        const Shown& shown = floors[page];
        dc.SetDeviceOrigin(0, 0);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(shown.background));
        if (!shown.side.IsEmpty())
            dc.DrawRectangle(shown.side);
        for (size_t i = 0; i < shown.cells.size(); ++i)
            dc.DrawBitmap(shown.cells[i], shown.places[i], false);
    }
    void UseTimeline()
    {
        if (!filter) {
            filter = new TimeLineFilterControl(frame, wxID_ANY);
            filter->Rebuild(&list);
            grid->SetFilter(filter);
        }
    }

    wxFrame* frame;
    ThumbnailControl* grid;
    TimeLineFilterControl* filter = nullptr;
    // A scrolled window that draws nothing: what moving the view costs through the toolkit.
    wxScrolledWindow* plainWindow;
    ContentItemList list;
    std::vector<int64_t> dates;
    struct Shown
    {
        std::vector<wxBitmap> cells;
        std::vector<wxPoint> places;
        wxRect side;
        wxColour background;
    };
    Shown floors[2];
    wxBitmap canvas;
    int pageUnits = 0;
};

Grid& GridOf(long count)
{
    // Kept to the end of the process: the toolkit is gone before static destructors run.
    static std::map<long, Grid*> grids;
    Grid*& grid = grids[count];
    if (!grid)
        grid = new Grid(count);
    return *grid;
}

// The pages each side maps while it runs, over all its runs: both should map as many (none, once the cells
// are kept and the floor's bitmaps are made). Read untimed between the sides, so each count also holds the
// little that runs between a side's timed run and the next read.
class PageFaults
{
public:
    // Before each side's run: what the process mapped since the last read goes to the side that ran then.
    void BeforeSide()
    {
        const long now = Now();
        if (read)
            (oursRanLast ? ours : anchor) += now - last;
        last = now;
        oursRanLast = !read || !oursRanLast;
        read = true;
    }
    // With the cells each side copies in a run: the grid's count of its blits against the floor's cells.
    void Report(benchmark::State& state, long gridCopies, size_t floorCells)
    {
        BeforeSide();
        const double runs = std::max<double>(1, static_cast<double>(state.iterations()));
        state.counters["ours_faults"] = static_cast<double>(ours) / runs;
        state.counters["anchor_faults"] = static_cast<double>(anchor) / runs;
        state.counters["ours_cells"] = static_cast<double>(gridCopies) / runs;
        state.counters["anchor_cells"] = static_cast<double>(floorCells);
        if (static_cast<double>(gridCopies) != runs * static_cast<double>(floorCells))
            state.SkipWithError("the grid copied another number of cells than the floor has");
    }

private:
    static long Now()
    {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    }
    long ours = 0;
    long anchor = 0;
    long last = 0;
    bool read = false;
    bool oursRanLast = false;
};

bool Ready(benchmark::State& state)
{
    if (!GetGuiToolkit().ready)
        state.SkipWithError("no display");
    return GetGuiToolkit().ready;
}

// The grid of range(0) photos, shown plainly or through the timeline; null without a display.
Grid* Prepare(benchmark::State& state, bool timeline)
{
    if (!Ready(state))
        return nullptr;
    Grid& grid = GridOf(state.range(0));
    if (timeline)
        grid.UseTimeline();
    else
        grid.grid->SetFilter(nullptr);
    if (!grid.TakeFloor()) {
        state.SkipWithError("the floor does not draw what the grid shows");
        return nullptr;
    }
    return &grid;
}

void Repaint(benchmark::State& state, bool timeline)
{
    Grid* prepared = Prepare(state, timeline);
    if (!prepared)
        return;
    Grid& grid = *prepared;
    wxMemoryDC dc(grid.canvas);
    PageFaults faults;
    const long copied = grid.grid->CellsBlitted();
    RunAlternatingEachPrepared(
        state, [&] { faults.BeforeSide(); }, [&] { grid.grid->DrawCells(dc); }, [&] { grid.Floor(dc, 0); });
    faults.Report(state, grid.grid->CellsBlitted() - copied, grid.floors[0].cells.size());
    state.counters["photos"] = static_cast<double>(state.range(0));
}

void PageScroll(benchmark::State& state, bool timeline)
{
    Grid* prepared = Prepare(state, timeline);
    if (!prepared)
        return;
    Grid& grid = *prepared;
    grid.MatchPlainWindow();
    wxMemoryDC dc(grid.canvas);
    int page = 0;
    // Our side moves a page down (and back on the next round) and repaints, as a Page Down does. The
    // anchor moves a plain scrolled window of the same size and units to the same place through the
    // toolkit (its scroll bar and the window's contents move as the grid's do) and blits that page.
    PageFaults faults;
    const long copied = grid.grid->CellsBlitted();
    RunAlternatingEachPrepared(
        state, [&] { faults.BeforeSide(); },
        [&] {
            page = 1 - page;
            grid.grid->Scroll(0, page * grid.pageUnits);
            // A scrolled window moves the origin from where it finds it, as a fresh paint DC has it.
            dc.SetDeviceOrigin(0, 0);
            grid.grid->DrawCells(dc);
        },
        [&] {
            grid.plainWindow->Scroll(0, page * grid.pageUnits);
            grid.Floor(dc, page);
        });
    // Both pages show as many cells.
    faults.Report(state, grid.grid->CellsBlitted() - copied, grid.floors[0].cells.size());
    grid.plainWindow->Scroll(0, 0);
}

void GridRepaint(benchmark::State& state) { Repaint(state, false); }
void GridRepaintThroughTimeline(benchmark::State& state) { Repaint(state, true); }
void GridPageScroll(benchmark::State& state) { PageScroll(state, false); }
void GridPageScrollThroughTimeline(benchmark::State& state) { PageScroll(state, true); }
BENCHMARK(GridRepaint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(GridRepaintThroughTimeline)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(GridPageScroll)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(GridPageScrollThroughTimeline)->Arg(100000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The timeline's output worked out plainly: every photo's local calendar day from the C library,
// the flags the year, month and day buttons show (year 0 stands for all years; in a year, block 0
// for every month, block m for month m; in a block, flag 0 "some day has photos", flags 1-31 the
// days, flag 32 "the month has photos"), and the photos in date order, one moment's in list order.
struct PlainTimeline
{
    using Flags = std::array<std::array<bool, 33>, 13>;
    std::map<int, Flags> years;
    std::vector<std::pair<int64_t, long>> order;

    void Build(const std::vector<int64_t>& dates)
    {
        years.clear();
        order.clear();
        order.reserve(dates.size());
        for (size_t i = 0; i < dates.size(); ++i) {
            const int64_t date = dates[i];
            order.emplace_back(date, static_cast<long>(i));
            if (date == ContentItemList::NO_DATE_TAKEN)
                continue;
            const time_t seconds = static_cast<time_t>(date >= 0 ? date / 1000 : -((-date + 999) / 1000));
            struct tm local;
            if (!localtime_r(&seconds, &local))
                continue;
            for (const int year : {0, local.tm_year + 1900}) {
                auto found = years.find(year);
                if (found == years.end()) {
                    found = years.emplace(year, Flags()).first;
                    found->second[0][0] = found->second[0][32] = true;
                }
                Flags& flags = found->second;
                flags[local.tm_mon + 1][0] = flags[local.tm_mon + 1][32] = true;
                flags[0][local.tm_mday] = flags[local.tm_mon + 1][local.tm_mday] = true;
            }
        }
        std::sort(order.begin(), order.end());
    }

    // The same years, flags and order as the timeline shows.
    bool Matches(const TimeLineFilterControl& timeline) const
    {
        const std::vector<TimeLineFilterControl::YearRecord*>& records = timeline.GetYearRecords();
        if (records.size() != years.size() || timeline.GetAcceptedCount() != static_cast<long>(order.size()))
            return false;
        size_t place = 0;
        for (const auto& year : years) {
            const TimeLineFilterControl::YearRecord& record = *records[place++];
            if (record.key != year.first)
                return false;
            for (int block = 0; block < 13; ++block)
                for (int flag = 0; flag < 33; ++flag)
                    if (record.flags[block][flag] != year.second[block][flag])
                        return false;
        }
        for (size_t position = 0; position < order.size(); ++position)
            if (timeline.PositionToIndex(static_cast<long>(position)) != order[position].second)
                return false;
        return true;
    }
};

// The timeline's work when the list changes: year, month and day buttons from every photo's local
// date, then the items in date order; against the same grouping and order worked out plainly, with
// the C library's local time of each photo and the standard sort.
void TimelineRebuild(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Grid& grid = GridOf(state.range(0));
    grid.UseTimeline();
    PlainTimeline plain;
    const auto rebuild = [&] {
        // As the grid does when its list changes.
        grid.filter->SetOutOfDate(true);
        grid.filter->Rebuild(&grid.list);
        grid.grid->Recompute();
    };
    rebuild();
    plain.Build(grid.dates);
    if (!plain.Matches(*grid.filter)) {
        state.SkipWithError("the plain grouping and order differ from the timeline's");
        return;
    }
    RunAlternating(state, rebuild, [&] { plain.Build(grid.dates); });
}
BENCHMARK(TimelineRebuild)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A virtual report list of the 100k with name and date columns: a repaint of the same client area
// through the toolkit, against our grid's repaint made visible the same way.
class VirtualList : public wxListCtrl
{
public:
    VirtualList(wxWindow* parent, const ContentItemList& items)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, kClient, wxLC_REPORT | wxLC_VIRTUAL), items(items)
    {
        AppendColumn(wxT("Name"), wxLIST_FORMAT_LEFT, 400);
        AppendColumn(wxT("Date"), wxLIST_FORMAT_LEFT, 300);
        SetItemCount(static_cast<long>(items.GetCount()));
    }
    wxString OnGetItemText(long item, long column) const override
    {
        const ContentItem* photo = items.GetItem(item);
        return column == 0 ? photo->path : static_cast<const CIPhoto*>(photo)->DateTaken().FormatISOCombined(' ');
    }

private:
    const ContentItemList& items;
};

void GridRepaintBesideVirtualList(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Grid& grid = GridOf(100000);
    grid.grid->SetFilter(nullptr);
    grid.grid->Scroll(0, 0);
    static wxFrame* frame = nullptr;
    static VirtualList* listCtrl = nullptr;
    if (!frame) {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("list"), wxDefaultPosition, wxSize(1200, 900));
        listCtrl = new VirtualList(frame, grid.list);
        frame->Show();
        grid.frame->Show();
        wxTheApp->Yield();
    }
    RunAlternating(
        state,
        [&] {
            grid.grid->Refresh(false);
            grid.grid->Update();
        },
        [&] {
            listCtrl->Refresh(false);
            listCtrl->Update();
        });
}
BENCHMARK(GridRepaintBesideVirtualList)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
