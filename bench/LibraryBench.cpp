// Thumbnail loading of N JPEG photos through a disk source's item list (scaled decode plus the photo's
// metadata), beside libjpeg-turbo's 1/8 decode sampled to the same thumbnail plus libexiv2 reading the same
// fields, of as many files as the list loads; and the import
// of a folder tree of 10,000 photos into a fresh library, beside libexiv2 reading the fields a row holds
// from the same files and beside writing the same rows with plain sqlite3 calls, with the library's
// settings and transactions.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ctime>
#include <limits>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <jpeglib.h>
#include <random>
#include <sys/resource.h>
#include <wx/event.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/wxsqlite3.h>

#include "app/common/ImageUtils.h"
#include "app/common/ThreadRegistry.h"
#include "bench/AlternatingRatio.h"
#include "bench/LibrarySqliteBaseline.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/DBPictureTable.h"
#include "library/DBTable.h"
#include "library/InsertBatch.h"
#include "library/MediaDatabase.h"
#include "library/NodeDB.h"
#include "library/PhotoMetadata.h"
#include "app/common/SpecialFolders.h"

// LibraryExiv2Baseline.cpp; `orientation` adds the one field a thumbnail takes beside a row's.
size_t Exiv2ReadRowFields(const std::vector<std::string>& paths, bool orientation = false);
bool Exiv2WriteDateTaken(const std::string& path, const std::string& date);

namespace {

struct Fixture {
    Fixture()
    {
        char pattern[] = "/tmp/vyn-library-bench-XXXXXX";
        root = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        wxInitAllImageHandlers();
        wxFileConfig* config = new wxFileConfig(wxEmptyString, wxEmptyString, wxString(root + "/Config.txt"));
        config->Write(wxT("/Paths/Database"), wxT(VYN_PROGRAM_DIR));
        wxConfigBase::Set(config);
        SetDatabaseErrorReporter([](const wxString&) {});
    }
    ~Fixture()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Camera-sized photos (the count and size come from the environment for longer runs).
    const std::vector<wxString>& Photos()
    {
        if (!photos.empty())
            return photos;
        const int count = getenv("VYN_BENCH_PHOTOS") ? atoi(getenv("VYN_BENCH_PHOTOS")) : 40;
        const int width = getenv("VYN_BENCH_WIDTH") ? atoi(getenv("VYN_BENCH_WIDTH")) : 4000;
        const int height = width * 3 / 4;
        wxImage image(width, height, false);
        std::mt19937 random(7);
        unsigned char* data = image.GetData();
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x) {
                unsigned char* p = data + (y * width + x) * 3;
                p[0] = static_cast<unsigned char>(x / 16 + (random() & 15));
                p[1] = static_cast<unsigned char>(y / 12);
                p[2] = static_cast<unsigned char>((x + y) / 20);
            }
        const wxString folder = wxString(root) + wxT("/photos");
        wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
        const wxString first = folder + wxT("/p0.jpg");
        image.SaveFile(first, wxBITMAP_TYPE_JPEG);
        photos.push_back(first);
        for (int i = 1; i < count; ++i) {
            const wxString path = folder + wxString::Format(wxT("/p%d.jpg"), i);
            wxCopyFile(first, path);
            photos.push_back(path);
        }
        return photos;
    }

    std::string root;
    std::vector<wxString> photos;
};

wxInitializer* initializer = new wxInitializer();
ThreadRegistry* registry = new ThreadRegistry();
Fixture fixture;

long PeakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Takes the loader's "thumbnails loaded" posts as a window would and wakes the waiting thread on
// each: a waiter polling the list would take the loader's core from it thousands of times a second.
class LoaderPosts : public wxEvtHandler
{
public:
    void QueueEvent(wxEvent* event) override
    {
        delete event;
        // Taken so that the post cannot fall between a waiter's test and its wait.
        { std::lock_guard<std::mutex> hold(lock); }
        posted.notify_all();
    }
    // Until `done` holds, woken by each post; false when it still does not after a minute.
    template <typename Done>
    bool WaitUntil(Done done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::unique_lock<std::mutex> hold(lock);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            // The loader's last post comes just before it marks itself ended: a short slice covers that.
            posted.wait_for(hold, std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    std::mutex lock;
    std::condition_variable posted;
};

// The photos' thumbnails through a fresh item list; what the loader loaded (it stops at its cap).
size_t LoadThumbnails(NodeDisk& node, const std::vector<wxString>& photos)
{
    static LoaderPosts* posts = new LoaderPosts;
    ContentItemList list(&node);
    for (const wxString& path : photos)
        list.AddUnique(new CIPhoto(path), true);
    const size_t wanted = std::min(photos.size(), MAX_LIST_THUMBNAILS);
    list.StartLoadThread(320, 320, posts);
    if (!posts->WaitUntil([&] { return !list.IsLoaderRunning() || list.CountThumbnails() >= wanted; }))
        fprintf(stderr, "the loader did not finish within a minute\n");
    return list.CountThumbnails();
}

// As many photos as the list loads, the first ones.
std::vector<wxString> CappedPhotos()
{
    return std::vector<wxString>(fixture.Photos().begin(),
                                 fixture.Photos().begin() + std::min(fixture.Photos().size(), MAX_LIST_THUMBNAILS));
}

// The nearest source pixel for each thumbnail pixel, in 16.16 steps.
void SampleRow(const unsigned char* source, int sourceWidth, unsigned char* out, int width)
{
    const unsigned long step = (static_cast<unsigned long>(sourceWidth) << 16) / static_cast<unsigned long>(width);
    unsigned long x = 0;
    for (int i = 0; i < width; ++i, x += step) {
        const unsigned char* pixel = source + (x >> 16) * 3;
        out[i * 3] = pixel[0];
        out[i * 3 + 1] = pixel[1];
        out[i * 3 + 2] = pixel[2];
    }
}

// The loader's work done plainly: the 1/8 decode, nearest sampling into a thumbnail that fits the
// 320x320 cell and is kept until all are made, and libexiv2 reading the photo's fields. The thumbnails
// are freed at the end, as the loader's are when its list closes, unless `keep`.
void EighthDecode(const std::vector<wxString>& photos, std::vector<unsigned char>& row,
                  std::vector<std::vector<unsigned char>>& thumbnails, std::vector<std::string>& names,
                  bool keep = false)
{
    for (const wxString& path : photos) {
        FILE* file = fopen(path.fn_str(), "rb");
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        info.scale_num = 1;
        info.scale_denom = 8;
        jpeg_start_decompress(&info);
        const int sourceWidth = static_cast<int>(info.output_width);
        const int sourceHeight = static_cast<int>(info.output_height);
        const wxSize fitted = FitSize(static_cast<int>(info.image_width), static_cast<int>(info.image_height),
                                      LIBRARY_THUMBNAIL_SIZE, LIBRARY_THUMBNAIL_SIZE, true);
        thumbnails.emplace_back(static_cast<size_t>(fitted.x) * fitted.y * 3);
        unsigned char* out = thumbnails.back().data();
        row.resize(static_cast<size_t>(sourceWidth) * info.output_components);
        JSAMPROW rows[1] = {row.data()};
        const unsigned long step = (static_cast<unsigned long>(sourceHeight) << 16) / static_cast<unsigned long>(fitted.y);
        unsigned long y = 0;
        int next = 0;
        while (info.output_scanline < info.output_height) {
            const int at = static_cast<int>(info.output_scanline);
            jpeg_read_scanlines(&info, rows, 1);
            for (; next < fitted.y && static_cast<int>(y >> 16) == at; ++next, y += step)
                SampleRow(row.data(), sourceWidth, out + static_cast<size_t>(next) * fitted.x * 3, fitted.x);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        fclose(file);
        names.assign(1, std::string(path.utf8_str()));
        benchmark::DoNotOptimize(Exiv2ReadRowFields(names, true));
    }
    benchmark::DoNotOptimize(thumbnails.data());
    benchmark::ClobberMemory();
    if (!keep)
        thumbnails.clear();
}

// Whether the loader's thumbnail of `path` and the bare decode's are the same pixels.
bool SameThumbnail(NodeDisk& node, const wxString& path)
{
    wxImage ours;
    if (!node.LoadThumbnail(ours, path, wxSize(LIBRARY_THUMBNAIL_SIZE, LIBRARY_THUMBNAIL_SIZE), nullptr))
        return false;
    std::vector<unsigned char> row;
    std::vector<std::vector<unsigned char>> anchor;
    std::vector<std::string> names;
    EighthDecode({path}, row, anchor, names, true);
    const size_t bytes = static_cast<size_t>(ours.GetWidth()) * static_cast<size_t>(ours.GetHeight()) * 3;
    return anchor.size() == 1 && anchor[0].size() == bytes && memcmp(anchor[0].data(), ours.GetData(), bytes) == 0;
}

void BM_ThumbnailLoader(benchmark::State& state)
{
    const std::vector<wxString>& photos = fixture.Photos();
    NodeDisk node;
    size_t loaded = 0;
    for (auto _ : state)
        loaded += LoadThumbnails(node, photos);
    state.counters["photos/s"] = benchmark::Counter(static_cast<double>(loaded), benchmark::Counter::kIsRate);
    state.counters["loaded"] = static_cast<double>(loaded) / static_cast<double>(state.iterations());
    state.counters["peak_MB"] = PeakKilobytes() / 1024.0;
}
BENCHMARK(BM_ThumbnailLoader)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TurboJpegEighthDecode(benchmark::State& state)
{
    const std::vector<wxString> photos = CappedPhotos();
    std::vector<unsigned char> row;
    std::vector<std::vector<unsigned char>> thumbnails;
    std::vector<std::string> names;
    for (auto _ : state)
        EighthDecode(photos, row, thumbnails, names);
    state.counters["photos/s"] = benchmark::Counter(static_cast<double>(photos.size() * state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TurboJpegEighthDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// The loader and the bare decode of as many files in every iteration.
void BM_ThumbnailRatio(benchmark::State& state)
{
    const std::vector<wxString>& photos = fixture.Photos();
    const std::vector<wxString> capped = CappedPhotos();
    NodeDisk node;
    std::vector<unsigned char> row;
    std::vector<std::vector<unsigned char>> thumbnails;
    std::vector<std::string> names;
    size_t loaded = 0;
    // Beside the real time, the processor time of the whole process (the loader's thread included): on
    // a loaded machine the real time also holds other processes' turns on the core and waits for the disk.
    double oursCpu = std::numeric_limits<double>::infinity(), anchorCpu = oursCpu;
    // With the page faults of each side's last run: both should map as many pages.
    long oursFaults = 0, anchorFaults = 0;
    const auto timed = [](double& best, long& faults, auto work) {
        timespec from {}, to {};
        rusage before {}, after {};
        getrusage(RUSAGE_SELF, &before);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &from);
        work();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &to);
        getrusage(RUSAGE_SELF, &after);
        best = std::min(best, static_cast<double>(to.tv_sec - from.tv_sec) * 1e6 +
                                  static_cast<double>(to.tv_nsec - from.tv_nsec) * 1e-3);
        faults = after.ru_minflt - before.ru_minflt;
    };
    // Each side starts with the process's free memory handed back, untimed. The loader's thread takes
    // its thumbnails from an arena of its own, which the list's end hands back to the system, so every
    // list maps its pages anew; the bare decode takes them from the main arena, which after the import
    // benchmark holds tens of megabytes of free memory that stays mapped, its last thumbnails among it.
    // Run after it, the bare decode mapped no page at all while the loader mapped 2,200, and the ratio
    // moved by a tenth with the order the benchmarks ran in.
    const auto handBack = [] { malloc_trim(0); };
    if (!SameThumbnail(node, capped.front()))
        state.SkipWithError("the bare decode's thumbnail is not the loader's, pixel for pixel");
    RunAlternatingEachPrepared(
        state, handBack, [&] { timed(oursCpu, oursFaults, [&] { loaded = LoadThumbnails(node, photos); }); },
        [&] { timed(anchorCpu, anchorFaults, [&] { EighthDecode(capped, row, thumbnails, names); }); });
    state.counters["ours_cpu_us"] = oursCpu;
    state.counters["anchor_cpu_us"] = anchorCpu;
    state.counters["ratio_cpu"] = oursCpu / anchorCpu;
    state.counters["ours_faults"] = static_cast<double>(oursFaults);
    state.counters["anchor_faults"] = static_cast<double>(anchorFaults);
    if (loaded != capped.size())
        state.SkipWithError("the loader did not load as many photos as the anchor decodes");
}
// The best of five runs of each side: with one run a repetition, the ratio of the repetitions of one
// program spread from 0.84 to 1.16 on a loaded core, and 0.93 to 0.95 with five.
BENCHMARK(BM_ThumbnailRatio)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int scanRows = 10000;

// 10,000 small photos with a date, keywords and a position, 100 to a folder: links to one file, made once.
const wxArrayString& ScanPhotos()
{
    static wxArrayString paths;
    if (!paths.empty())
        return paths;
    const wxString folder = wxString(fixture.root) + wxT("/scan");
    wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    const wxString seed = folder + wxT("/seed.jpg");
    wxImage image(640, 480, true);
    image.SaveFile(seed, wxBITMAP_TYPE_JPEG);
    PhotoMetadata metadata(seed);
    metadata.Read();
    metadata.keywords = wxT("a; b");
    metadata.latitude = 48.5;
    metadata.longitude = 2.25;
    metadata.Write();
    // The date taken, as a camera writes it: the import's usual path rather than the file-time fallback.
    const wxDateTime taken(1, wxDateTime::Jun, 2020, 10, 0, 0);
    PhotoMetadata check(seed);
    if (!Exiv2WriteDateTaken(std::string(seed.utf8_str()), "2020:06:01 10:00:00") || !check.ReadLibraryFields() ||
        !check.date.IsEqualTo(taken) || check.keywords.empty() || check.latitude > 360.0) {
        fprintf(stderr, "the scan's seed photo does not carry its date, keywords and position\n");
        abort();
    }
    for (int i = 0; i < scanRows; ++i) {
        const wxString sub = folder + wxString::Format(wxT("/F%03d"), i / 100);
        if (i % 100 == 0)
            wxFileName::Mkdir(sub, 0700);
        const wxString path = sub + wxString::Format(wxT("/p%05d.jpg"), i);
        link(seed.fn_str(), path.fn_str());
        paths.Add(path);
    }
    return paths;
}

// The values the scan's rows take from the seed photo, for the plain inserts: read from the library's own
// table after an import of the seed, so that both sides write the same texts and numbers.
const PlainPictureRow& ScanRow()
{
    static PlainPictureRow row;
    if (row.fileSize > 0)
        return row;
    ScanPhotos();
    const wxString seed = wxString(fixture.root) + wxT("/scan/seed.jpg");
    RemoveDatabaseFiles(GetUserDataFolder() + wxT("/Glimmerdex.db"));
    auto node = std::make_unique<NodeDB>();
    wxArrayString one;
    one.Add(seed);
    DBPictureTable pictures(node->GetMediaDatabase());
    PictureRecord record;
    if (node->ImportFiles(one, false) != 1 || !pictures.FindByPath(one[0], record)) {
        fprintf(stderr, "the scan's seed photo does not import\n");
        abort();
    }
    row.year = record.year;
    row.month = record.month;
    row.day = record.day;
    row.fileSize = record.fileSize;
    row.date = std::string(record.date.Format(wxT("%Y-%m-%d %H:%M:%S")).utf8_str());
    row.title = std::string(record.title.utf8_str());
    row.description = std::string(record.description.utf8_str());
    row.keywords = std::string(record.keywords.utf8_str());
    row.longitude = record.longitude;
    row.latitude = record.latitude;
    return row;
}

// Every file read for its metadata and inserted into a fresh library, in the import's transactions.
void BM_ScanAndInsert(benchmark::State& state)
{
    const wxArrayString& paths = ScanPhotos();
    for (auto _ : state) {
        state.PauseTiming();
        RemoveDatabaseFiles(GetUserDataFolder() + wxT("/Glimmerdex.db"));
        auto node = std::make_unique<NodeDB>();
        state.ResumeTiming();
        if (node->ImportFiles(paths, false) != static_cast<size_t>(scanRows))
            state.SkipWithError("rows lost");
        state.PauseTiming();
        node.reset();
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(scanRows * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanAndInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<std::string> ScanPhotoNames()
{
    std::vector<std::string> names;
    for (const wxString& path : ScanPhotos())
        names.push_back(std::string(path.utf8_str()));
    return names;
}

// The bound of the database side: the same rows with plain sqlite3 calls, no files read.
void BM_PlainSqliteInsert(benchmark::State& state)
{
    const std::vector<std::string> names = ScanPhotoNames();
    const PlainPictureRow& row = ScanRow();
    const std::string path = fixture.root + "/plain.db";
    for (auto _ : state) {
        state.PauseTiming();
        auto library = std::make_unique<PlainSqliteLibrary>(path);
        state.ResumeTiming();
        benchmark::DoNotOptimize(library->Insert(names, row, INSERT_BATCH_ROWS));
        state.PauseTiming();
        library.reset();
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(scanRows * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainSqliteInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bound of the file side: libexiv2 reading the fields of a row from the same files.
void BM_Exiv2ReadRowFields(benchmark::State& state)
{
    const std::vector<std::string> names = ScanPhotoNames();
    for (auto _ : state)
        if (Exiv2ReadRowFields(names) != names.size())
            state.SkipWithError("fields not read");
    state.counters["rows/s"] = benchmark::Counter(scanRows * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Exiv2ReadRowFields)->Unit(benchmark::kMillisecond)->UseRealTime();

// This thread's processor time: the machine's other load and the journal's waits for the disk do
// not count in it.
double ThreadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The scan and both anchors in turn on the same files, so that all three see the same machine load;
// the best run of each (load from other processes only ever adds), in microseconds a row of real and
// of processor time, and the scan's ratios to the anchors.
void BM_ScanRatio(benchmark::State& state)
{
    const wxArrayString& paths = ScanPhotos();
    const std::vector<std::string> names = ScanPhotoNames();
    const std::string plainPath = fixture.root + "/plain.db";
    const PlainPictureRow& row = ScanRow();
    using Clock = std::chrono::steady_clock;
    constexpr double unset = std::numeric_limits<double>::infinity();
    double scan[2] = {unset, unset}, exiv2[2] = {unset, unset}, plain[2] = {unset, unset};  // real, processor
    auto best = [](double* side, Clock::time_point from, Clock::time_point to, double cpuFrom, double cpuTo) {
        side[0] = std::min(side[0], std::chrono::duration<double>(to - from).count());
        side[1] = std::min(side[1], cpuTo - cpuFrom);
    };
    for (auto _ : state) {
        // Each side's database is opened before its timing starts and closed after it ends (closing
        // checkpoints the log into the file): both time the rows alone.
        RemoveDatabaseFiles(GetUserDataFolder() + wxT("/Glimmerdex.db"));
        auto node = std::make_unique<NodeDB>();
        auto plainLibrary = std::make_unique<PlainSqliteLibrary>(plainPath);
        const auto t0 = Clock::now();
        const double c0 = ThreadSeconds();
        const size_t imported = node->ImportFiles(paths, false);
        const auto t1 = Clock::now();
        const double c1 = ThreadSeconds();
        const size_t read = Exiv2ReadRowFields(names);
        const auto t2 = Clock::now();
        const double c2 = ThreadSeconds();
        const size_t inserted = plainLibrary->Insert(names, row, INSERT_BATCH_ROWS);
        const auto t3 = Clock::now();
        const double c3 = ThreadSeconds();
        node.reset();
        plainLibrary.reset();
        if (imported != static_cast<size_t>(scanRows) || read != names.size() || inserted != names.size())
            state.SkipWithError("rows lost");
        best(scan, t0, t1, c0, c1);
        best(exiv2, t1, t2, c1, c2);
        best(plain, t2, t3, c2, c3);
    }
    const char* const suffix[2] = {"", "_cpu"};
    for (int k = 0; k < 2; ++k) {
        const std::string s = suffix[k];
        state.counters["scan_us_row" + s] = scan[k] / scanRows * 1e6;
        state.counters["exiv2_us_row" + s] = exiv2[k] / scanRows * 1e6;
        state.counters["sqlite_us_row" + s] = plain[k] / scanRows * 1e6;
        state.counters["scan_over_exiv2" + s] = scan[k] / exiv2[k];
        state.counters["scan_over_both" + s] = scan[k] / (exiv2[k] + plain[k]);
    }
    // The import reads every file and writes its row: the like-for-like anchor is both sides together;
    // scan_over_exiv2 sets it against the reading alone.
    state.counters["ratio"] = scan[0] / (exiv2[0] + plain[0]);
}
BENCHMARK(BM_ScanRatio)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
