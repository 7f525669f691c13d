// The print preview's paint of a 4 x 4 page of 12 MP photos (already decoded, as they stay after the first
// paint) beside the floor of rescaling the same 16 pictures to their cells with wxImage::Scale; and
// printing 100 photos two by two on a page, whose peak resident size beyond the start is set against the
// decoded pictures of one page.
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "app/common/MarkedJpegImage.h"
#include "bench/AlternatingRatio.h"
#include "bench/ProcessMemory.h"
#include "bench/GuiToolkit.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "photo/PhotoPrintout.h"

namespace {

// 4000 x 3000 is 12,000,000 pixels, so one decoded photo takes 36,000,000 bytes at three bytes a
// pixel.
const wxSize kPhoto(4000, 3000);
const wxSize kPreview(800, 566);  // A4 landscape in the print window
const wxSize kPrinterPage(3300, 2300);

wxImage MakePhoto()
{
    // The new image's memory is not cleared, so the loops must write each of its pixels. They fill
    // it row by row through one running pointer, as wxImage stores RGB triples without padding
    // between rows.
    wxImage photo(kPhoto.x, kPhoto.y, false);
    unsigned char* data = photo.GetData();
    for (int y = 0; y < kPhoto.y; ++y)
        for (int x = 0; x < kPhoto.x; ++x, data += 3) {
            data[0] = static_cast<unsigned char>(x * 255 / kPhoto.x);
            data[1] = static_cast<unsigned char>(y * 255 / kPhoto.y);
            data[2] = static_cast<unsigned char>((x ^ y) & 0xff);
        }
    return photo;
}

void PreviewPage(benchmark::State& state)
{
    if (!GetGuiToolkit().ready) {
        state.SkipWithError("no display");
        return;
    }
    const wxImage photo = MakePhoto();
    ContentItemList list;
    list.SetOwnsItems(true);
    for (int i = 0; i < 16; ++i) {
        auto* item = new CIPhoto(wxString::Format(wxT("/photos/%02d.jpg"), i));
        item->fullImage = new MarkedJpegImage();
        // Copying a wxImage shares its reference-counted pixels, so the 16 items start out with
        // one decoded buffer between them. The pictures are set directly, and no file is written
        // for the paths above.
        item->fullImage->SetImage(new wxImage(photo));
        item->width = kPhoto.x;
        item->height = kPhoto.y;
        list.AddUnique(item, false);
    }
    PhotoPrintout printout;
    printout.SetItems(&list);
    printout.SetGrid(4, 4);
    // The page size, page number and both 6s must stay in step with the canvas and the DrawPage
    // call below. Otherwise the anchor would scale to other cell sizes than the preview paints.
    const std::vector<PrintCell> cells = printout.LayoutPage(kPreview, 1, 6, 6);
    wxBitmap canvas(kPreview.x, kPreview.y, 24);
    wxMemoryDC dc(canvas);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    RunAlternating(
        state, [&] { printout.DrawPage(dc, 1, 6, 6); },
        [&] {
            for (const PrintCell& cell : cells)
                benchmark::DoNotOptimize(photo.Scale(cell.rect.width, cell.rect.height, wxIMAGE_QUALITY_NORMAL));
        });
    dc.SelectObject(wxNullBitmap);
}

void PrintAll(benchmark::State& state)
{
    if (!GetGuiToolkit().ready) {
        state.SkipWithError("no display");
        return;
    }
    wxString folder = wxFileName::CreateTempFileName(wxT("printpreviewbench"));
    // CreateTempFileName leaves an empty file behind, which has to go before a directory can take
    // its name.
    wxRemoveFile(folder);
    wxFileName::Mkdir(folder, 0700);
    const wxString first = folder + wxT("/photo000.jpg");
    wxImage photo = MakePhoto();
    photo.SetOption(wxIMAGE_OPTION_QUALITY, 90);
    if (!photo.SaveFile(first, wxBITMAP_TYPE_JPEG)) {
        state.SkipWithError("cannot write the photo");
        return;
    }
    photo.Destroy();
    NodeDisk node;
    ContentItemList list(&node);
    list.SetOwnsItems(true);
    for (int i = 0; i < 100; ++i) {
        const wxString path = folder + wxString::Format(wxT("/photo%03d.jpg"), i);
        // One file under a hundred names: a hundred decodes, no hundred copies on disk.
        if (i > 0 && link(first.utf8_str(), path.utf8_str()) != 0) {
            state.SkipWithError("cannot link the photo");
            return;
        }
        list.AddUnique(new CIPhoto(path), true);
    }
    PhotoPrintout printout;
    printout.SetItems(&list);
    printout.SetGrid(2, 2);
    // Four decoded photos: 4 * 4000 * 3000 * 3 / 1024 = 140625 KB, reported as about 137.3 MB.
    const double onePageKilobytes = 4.0 * kPhoto.x * kPhoto.y * 3 / 1024.0;
    wxBitmap sheet(kPrinterPage.x, kPrinterPage.y, 24);
    double peakKilobytes = 0;
    for (auto _ : state) {
        wxMemoryDC dc(sheet);
        printout.SetDC(&dc);
        // The peak is reset after the photo was made and encoded, so that VmHWM does not still
        // hold that earlier work. The resident size read next is the baseline subtracted from it.
        ResetPeak();
        const long start = StatusKilobytes("VmRSS:");
        // The loop calls the printout page by page with a memory DC as the paper. At four photos a
        // page, 100 photos fill 25 pages.
        for (int page = 1; printout.HasPage(page); ++page) {
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            printout.OnPrintPage(page);
        }
        peakKilobytes = static_cast<double>(StatusKilobytes("VmHWM:") - start);
        // The printout outlives this iteration's dc, so its pointer is cleared before the dc is
        // destroyed.
        printout.SetDC(nullptr);
        dc.SelectObject(wxNullBitmap);
    }
    state.counters["peak_MB"] = peakKilobytes / 1024.0;
    state.counters["one_page_MB"] = onePageKilobytes / 1024.0;
    // A ratio of 1 means the peak grew by one page's decoded pictures; holding all 100 at once
    // would give about 25.
    state.counters["ratio"] = peakKilobytes / onePageKilobytes;
    for (int i = 0; i < 100; ++i)
        wxRemoveFile(folder + wxString::Format(wxT("/photo%03d.jpg"), i));
    // Without the recursive flag only an empty directory can be removed, so all the names,
    // photo000.jpg included, are deleted first.
    wxFileName::Rmdir(folder);
}

}  // namespace

BENCHMARK(PreviewPage)->Unit(benchmark::kMillisecond)->Iterations(50);
// Each iteration overwrites the peak, so the counters describe the last one, here the only one.
BENCHMARK(PrintAll)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
