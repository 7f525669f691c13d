#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <utime.h>
#include <wx/filename.h>
#include <wx/wxsqlite3.h>

#include "LibraryTestEnvironment.h"
#include "tests/support/TestMedia.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/FileTimes.h"
#include "library/MediaDatabase.h"
#include "library/NodeDB.h"

namespace {

template <typename Done>
void WaitUntil(Done done)
{
    for (int i = 0; i < 6000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(done());
}

struct Expected {
    wxDateTime date;
    int64_t size = 0;
    std::vector<wxString> keywords;
    double latitude = 361.0;
    double longitude = 361.0;
};

class LibraryImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoveUserDatabase();
        TakeDatabaseMessages();
    }

    // root/Y<y>/M<m>/p<n>.jpg: 3 x 5 folders of 20 photos; every third photo carries a date, two keywords
    // and a position, the others only their file time. Two clips beside them.
    wxArrayString MakeTree(int photos, std::map<wxString, Expected>& expected)
    {
        const wxString root = MakeTempFolder(wxT("import"));
        wxArrayString paths;
        const wxString seedPath = root + wxT("/seed.jpg");
        WriteJpeg(seedPath, 64, 48, 7);
        for (int n = 0; n < photos; ++n) {
            const wxString folder = root + wxString::Format(wxT("/Y%d/M%d"), n / 100, (n / 20) % 5);
            wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
            const wxString path = folder + wxString::Format(wxT("/p%03d.jpg"), n);
            wxCopyFile(seedPath, path);
            Expected e;
            if (n % 3 == 0) {
                const int day = 1 + n % 28, hour = n % 24, minute = n % 60;
                WriteMetadata(path, {{"Exif.Photo.DateTimeOriginal",
                                      wxString::Format("2011:04:%02d %02d:%02d:05", day, hour, minute).ToStdString()},
                                     {"Iptc.Application2.Keywords", "k" + std::to_string(n)},
                                     {"Iptc.Application2.Keywords", "trip"},
                                     {"Exif.GPSInfo.GPSLatitude", std::to_string(n % 80) + "/1 30/1 0/1"},
                                     {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                     {"Exif.GPSInfo.GPSLongitude", "12/1 15/1 0/1"},
                                     {"Exif.GPSInfo.GPSLongitudeRef", "W"}});
                e.date = wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), wxDateTime::Apr, 2011,
                                    static_cast<wxDateTime::wxDateTime_t>(hour),
                                    static_cast<wxDateTime::wxDateTime_t>(minute), 5);
                e.keywords = {wxString::Format(wxT("k%d"), n), wxT("trip")};
                e.latitude = n % 80 + 0.5;
                e.longitude = -(12.25);
            } else {
                const time_t when = 1300000000 + n * 3600;
                struct utimbuf times {when, when};
                utime(path.fn_str(), &times);
                e.date = GetFileCreationTime(path);  // birth time where recorded, else this time
            }
            e.size = GetFileLength(path);
            expected[path] = e;
            paths.Add(path);
        }
        wxRemoveFile(seedPath);
        for (int v = 0; v < 2; ++v) {
            const wxString clip = root + wxString::Format(wxT("/clip%d.avi"), v);
            EXPECT_TRUE(WriteVideoClip(clip, 64, 48, 10, 10));
            paths.Add(clip);
        }
        return paths;
    }
};

}  // namespace

TEST_F(LibraryImportTest, FolderTreeLandsWithDatesSizesKeywordsAndPositions)
{
    std::map<wxString, Expected> expected;
    const wxArrayString paths = MakeTree(300, expected);
    {
        NodeDB db;
        ASSERT_TRUE(db.GetMediaDatabase()->IsNew());
        EXPECT_EQ(302u, db.ImportFiles(paths, false));
        EXPECT_EQ(0u, db.ImportFiles(paths, false));  // already there
        EXPECT_TRUE(db.GetMediaDatabase()->GetConnection()->GetAutoCommit());
    }
    EXPECT_TRUE(TakeDatabaseMessages().empty());

    NodeDB db;
    ContentItemList* photos = db.LoadPhotos(nullptr);
    WaitUntil([&] { return !db.IsDatabaseScanning(); });
    photos->StopLoadThread();
    ASSERT_EQ(300u, photos->GetCount());
    for (const auto& [path, e] : expected) {
        CIPhoto* photo = static_cast<CIPhoto*>(photos->FindByPath(path));
        ASSERT_NE(nullptr, photo) << path;
        EXPECT_EQ(e.date.Format(), photo->DateTaken().Format()) << path;
        EXPECT_EQ(e.size, photo->fileSize) << path;
        EXPECT_NEAR(e.latitude, photo->latitude, 1e-5) << path;
        EXPECT_NEAR(e.longitude, photo->longitude, 1e-5) << path;
        std::vector<wxString> keywords;
        for (const wxString& k : photo->keywords)
            keywords.push_back(k.Strip(wxString::both));
        EXPECT_EQ(e.keywords, keywords) << path;
    }
    EXPECT_EQ(2u, db.LoadVideos(nullptr)->GetCount());

    photos->StartLoadThread(320, 320, nullptr);
    WaitUntil([&] { return !photos->IsLoaderRunning(); });
    EXPECT_EQ(300u, photos->CountThumbnails());
    EXPECT_LE(photos->CountThumbnails(), 700u);
}

// The items an import puts in the lists hold what the library reads back later: ids, ratings,
// positions rounded as stored, dates to the second, texts and sizes.
TEST_F(LibraryImportTest, ImportedItemsHoldWhatTheLibraryReadsBack)
{
    std::map<wxString, Expected> expected;
    wxArrayString paths = MakeTree(12, expected);
    const wxString odd = wxFileName(paths[0]).GetPath() + wxT("/odd.jpg");
    WriteJpeg(odd, 64, 48, 3);
    WriteMetadata(odd, {{"Exif.Photo.DateTimeOriginal", "2012:01:02 03:04:05"},
                        {"Exif.GPSInfo.GPSLatitude", "0/1 20/1 0/1"},
                        {"Exif.GPSInfo.GPSLatitudeRef", "S"},
                        {"Exif.GPSInfo.GPSLongitude", "12/1 15/1 1/9"},
                        {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                        {"Xmp.dc.title", "Odd"},
                        {"Xmp.dc.description", "many decimals"}});
    paths.Add(odd);
    struct Held {
        int32_t id, rating;
        double latitude, longitude;
        wxString date, title, description, keywords;
        int64_t size;
        bool operator==(const Held& o) const
        {
            return id == o.id && rating == o.rating && latitude == o.latitude && longitude == o.longitude &&
                   date == o.date && title == o.title && description == o.description && keywords == o.keywords &&
                   size == o.size;
        }
    };
    auto hold = [](const ContentItem* item) {
        const CIPhoto* p = static_cast<const CIPhoto*>(item);
        wxString keywords;
        for (const wxString& k : p->keywords)
            keywords += k + wxT("|");
        return Held {p->databaseId, p->rating, p->latitude, p->longitude, p->DateTaken().Format(wxT("%Y-%m-%d %H:%M:%S.%l")),
                     p->title, p->description, keywords, p->fileSize};
    };
    std::map<wxString, Held> imported;
    {
        NodeDB db;
        ASSERT_EQ(15u, db.ImportFiles(paths, false));
        const ContentItemList* photos = db.GetItemList(1);
        for (size_t i = 0; i < photos->GetCount(); ++i)
            imported.emplace(photos->GetItem(long(i))->path, hold(photos->GetItem(long(i))));
    }
    ASSERT_EQ(13u, imported.size());
    EXPECT_EQ(wxT("Odd"), imported.at(odd).title);
    EXPECT_NE(-1.0 / 3, imported.at(odd).latitude);  // stored to six decimals
    EXPECT_NEAR(-1.0 / 3, imported.at(odd).latitude, 1e-6);

    NodeDB db;
    ContentItemList* photos = db.LoadPhotos(nullptr);
    WaitUntil([&] { return !db.IsDatabaseScanning(); });
    photos->StopLoadThread();
    ASSERT_EQ(imported.size(), photos->GetCount());
    for (size_t i = 0; i < photos->GetCount(); ++i) {
        const ContentItem* item = photos->GetItem(long(i));
        ASSERT_EQ(1u, imported.count(item->path)) << item->path;
        const Held& before = imported.at(item->path);
        const Held after = hold(item);
        EXPECT_TRUE(before == after) << item->path << ": " << before.date << " / " << after.date << ", "
                                     << before.latitude << " / " << after.latitude << ", rating " << before.rating
                                     << " / " << after.rating << ", id " << before.id << " / " << after.id;
    }
    EXPECT_TRUE(TakeDatabaseMessages().empty());
}

// A commit the database refuses (another connection still reading) takes the whole run back: no rows,
// no items, one database error; the same files import once the reader is gone.
TEST_F(LibraryImportTest, RefusedCommitLeavesNothingHalfDone)
{
    std::map<wxString, Expected> expected;
    const wxArrayString paths = MakeTree(5, expected);
    NodeDB db;
    // Refused at once rather than after the connection's usual wait for the lock.
    db.GetMediaDatabase()->GetConnection()->SetBusyTimeout(0);
    wxSQLite3Database reader;
    reader.Open(db.GetMediaDatabase()->GetUserPath());
    reader.Begin(WXSQLITE_TRANSACTION_DEFERRED);
    EXPECT_EQ(0, reader.ExecuteScalar("SELECT COUNT(*) FROM PICTURES"));

    EXPECT_EQ(0u, db.ImportFiles(paths, false));
    const std::vector<wxString> messages = TakeDatabaseMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_TRUE(messages[0].Contains(wxT("SQLITE_BUSY"))) << messages[0];
    EXPECT_EQ(0u, db.GetItemList(1)->GetCount());
    EXPECT_EQ(0u, db.GetItemList(2)->GetCount());
    reader.Commit();
    EXPECT_EQ(0, reader.ExecuteScalar("SELECT COUNT(*) FROM PICTURES"));
    EXPECT_FALSE(db.HasPhotoFile(paths[0]));

    EXPECT_EQ(7u, db.ImportFiles(paths, false));
    EXPECT_EQ(5, reader.ExecuteScalar("SELECT COUNT(*) FROM PICTURES"));
    EXPECT_EQ(2, reader.ExecuteScalar("SELECT COUNT(*) FROM Videos"));
    reader.Close();
    EXPECT_TRUE(TakeDatabaseMessages().empty());
}
