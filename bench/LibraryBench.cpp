// Thumbnail loading of N JPEG photos through a disk source's item list (scaled decode plus the photo's
// metadata), beside the bare libjpeg-turbo 1/8 decode of the same files; and the library scan of 10,000
// PICTURES rows into a photo list, beside inserting and reading the same rows with plain sqlite3 calls in
// one transaction.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <jpeglib.h>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/wxsqlite3.h>

#include "app/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/DBPictureTable.h"
#include "library/DBTable.h"
#include "library/MediaDatabase.h"
#include "library/NodeDB.h"

// LibrarySqliteBaseline.cpp: kept apart because sqlite3.h and the wrapper's header clash.
size_t PlainSqliteInsertAndRead(const std::string& path, const std::string& prefix, int rows);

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

void BM_ThumbnailLoader(benchmark::State& state)
{
    const std::vector<wxString>& photos = fixture.Photos();
    NodeDisk node;
    for (auto _ : state) {
        ContentItemList list(&node);
        for (const wxString& path : photos)
            list.AddUnique(new CIPhoto(path), true);
        list.StartLoadThread(320, 320, nullptr);
        while (list.IsLoaderRunning())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        benchmark::DoNotOptimize(list.CountThumbnails());
    }
    state.counters["photos/s"] = benchmark::Counter(static_cast<double>(photos.size() * state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = PeakKilobytes() / 1024.0;
}
BENCHMARK(BM_ThumbnailLoader)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TurboJpegEighthDecode(benchmark::State& state)
{
    const std::vector<wxString>& photos = fixture.Photos();
    std::vector<unsigned char> row;
    for (auto _ : state) {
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
            row.resize(static_cast<size_t>(info.output_width) * info.output_components);
            JSAMPROW rows[1] = {row.data()};
            while (info.output_scanline < info.output_height)
                jpeg_read_scanlines(&info, rows, 1);
            jpeg_finish_decompress(&info);
            jpeg_destroy_decompress(&info);
            fclose(file);
        }
    }
    state.counters["photos/s"] = benchmark::Counter(static_cast<double>(photos.size() * state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TurboJpegEighthDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int scanRows = 10000;

// The user database with 10,000 picture rows of existing files, made once.
NodeDB* LibraryWithRows()
{
    static NodeDB* node = nullptr;
    if (node)
        return node;
    const wxString photo = fixture.Photos()[0];
    node = new NodeDB();
    wxSQLite3Database* db = node->GetMediaDatabase()->GetConnection();
    db->Begin();
    wxSQLite3Statement insert = db->PrepareStatement(
        "INSERT INTO PICTURES (PictureFilePath, PictureDateYear, PictureDateMonth, PictureDateDay, FileSize, "
        "PictureDate, Title, Keywords, Longitude, Latitude) VALUES (?, 2020, 5, 1, 12345, '2020-06-01 10:00:00', "
        "'title', 'a; b', 361.0, 361.0)");
    for (int i = 0; i < scanRows; ++i) {
        insert.Bind(1, photo + wxString::Format(wxT("?copy=%d"), i));
        insert.ExecuteUpdate();
        insert.Reset();
    }
    db->Commit();
    // Every row names the same existing file under its own path suffix: the existence test must pass.
    db->ExecuteUpdate(wxString::Format(wxT("UPDATE PICTURES SET PictureFilePath = '%s' || '.' || PictureID"), photo));
    for (int i = 1; i <= scanRows; ++i)
        link(photo.fn_str(), (photo + wxString::Format(wxT(".%d"), i)).fn_str());
    return node;
}

void BM_DatabaseScan(benchmark::State& state)
{
    NodeDB* node = LibraryWithRows();
    for (auto _ : state) {
        ContentItemList list(node);
        DBPictureTable pictures(node->GetMediaDatabase());
        pictures.Select();
        PictureRecord record;
        while (pictures.ReadRow(record)) {
            if (record.missing)
                continue;
            CIPhoto* photo = new CIPhoto(record.path);
            photo->databaseId = record.id;
            SplitKeywords(photo->keywords, record.keywords, wxT(",;"));
            if (!list.AddUnique(photo, true))
                delete photo;
        }
        if (list.GetCount() != static_cast<size_t>(scanRows))
            state.SkipWithError("rows lost");
    }
    state.counters["rows/s"] = benchmark::Counter(scanRows * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DatabaseScan)->Unit(benchmark::kMillisecond);

void BM_PlainSqliteInsertAndRead(benchmark::State& state)
{
    const std::string path = fixture.root + "/plain.db";
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainSqliteInsertAndRead(path, fixture.root + "/photos/p0.jpg.", scanRows));
    state.counters["rows/s"] = benchmark::Counter(scanRows * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainSqliteInsertAndRead)->Unit(benchmark::kMillisecond);

}  // namespace
