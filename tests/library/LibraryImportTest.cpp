/*
 * Imports generated photos and clips through NodeDB and checks what reaches the item lists and the
 * SQLite file behind them. The tests write files with known metadata and times, pass their paths
 * to the import, then compare the outcome with the items in memory, with a second NodeDB that
 * loads the stored library, or with rows read over a separate SQLite connection. They share one
 * user database on disk and one store of database messages. Both are cleared before each test, and
 * a NodeDB is closed before the database under it is removed.
 */
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <utime.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/wxsqlite3.h>

#include "LibraryTestEnvironment.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/DBPictureTable.h"
#include "library/FileTimes.h"
#include "library/MediaDatabase.h"
#include "library/NodeDB.h"
#include "tests/support/TestMedia.h"
#include "tests/support/WaitUntil.h"

namespace {

// What one generated photo should look like after import. The 361.0 defaults lie outside the range
// of real coordinates and are the value an imported photo without a position carries, so undated
// photos can keep them unchanged.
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
        // The import skips paths the library already has and some tests count messages exactly, so
        // rows or messages left by an earlier test would change the results.
        RemoveUserDatabase();
        TakeDatabaseMessages();
    }

    // root/Y<y>/M<m>/p<n>.jpg: 3 x 5 folders of 20 photos; every third photo carries a date, two keywords
    // and a position, the others only their file time. Two clips beside them.
    wxArrayString MakeTree(int photos, std::map<wxString, Expected>& expected)
    {
        const wxString root = MakeTempFolder(wxT("import"));
        wxArrayString paths;
        // One JPEG is encoded and then copied for each photo. It is removed at the end and its
        // path is not added to the list, so it does not count as an import.
        const wxString seedPath = root + wxT("/seed.jpg");
        WriteJpeg(seedPath, 64, 48, 7);
        for (int n = 0; n < photos; ++n) {
            // Photo 257 goes to Y2/M2/p257.jpg: 257 / 100 is 2, and 257 / 20 is 12, which leaves 2
            // after % 5. The number in the name runs through the whole tree, so names do not
            // repeat between folders.
            const wxString folder = root + wxString::Format(wxT("/Y%d/M%d"), n / 100, (n / 20) % 5);
            wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
            const wxString path = folder + wxString::Format(wxT("/p%03d.jpg"), n);
            wxCopyFile(seedPath, path);
            Expected e;
            if (n % 3 == 0) {
                // The remainders keep each part valid for April: days 1 to 28, hours 0 to 23,
                // minutes 0 to 59. Photo 33 gets day 6, hour 9 and minute 33, so its text is
                // 2011:04:06 09:33:05.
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
                // The order matters, since the test compares the keywords as a sequence: first the
                // photo's own, then the shared one, as they were written to the file.
                e.keywords = {wxString::Format(wxT("k%d"), n), wxT("trip")};
                // Thirty minutes of arc are half a degree, so photo 33 lies at 33.5 north. West is
                // negative: 12 degrees 15 minutes W gives -12.25.
                e.latitude = n % 80 + 0.5;
                e.longitude = -(12.25);
            } else {
                // Undated photos get file times one hour apart, so a photo that took its
                // neighbour's time would be noticed where this time is the one used.
                const time_t when = 1300000000 + n * 3600;
                struct utimbuf times {when, when};
                utime(path.fn_str(), &times);
                e.date = GetFileCreationTime(path);  // birth time where recorded, else this time
            }
            // Measured after the metadata is written, because that changes the file's length.
            e.size = GetFileLength(path);
            expected[path] = e;
            paths.Add(path);
        }
        wxRemoveFile(seedPath);
        for (int v = 0; v < 2; ++v) {
            const wxString clip = root + wxString::Format(wxT("/clip%d.avi"), v);
            // A non-fatal check, because the fatal ASSERT macros return without a value and so do
            // not compile in a function that returns an array.
            EXPECT_TRUE(WriteVideoClip(clip, 64, 48, 10, 10));
            // The clips go into the path list but not into the expected map, so an import of the
            // whole list counts two more files than there are photos.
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
        // The inner block destroys this NodeDB before the next one opens, so the checks further
        // down see what was stored and not items still held from the import.
        NodeDB db;
        ASSERT_TRUE(db.GetMediaDatabase()->IsNew());
        // 300 photos and 2 clips. The second call with the same paths has to return 0.
        EXPECT_EQ(302u, db.ImportFiles(paths, false));
        EXPECT_EQ(0u, db.ImportFiles(paths, false));  // already there
        // SQLite is in autocommit mode only when no transaction is open, so this shows that
        // neither the import nor the repeat without new files left one behind.
        EXPECT_TRUE(db.GetMediaDatabase()->GetConnection()->GetAutoCommit());
    }
    EXPECT_TRUE(TakeDatabaseMessages().empty());

    NodeDB db;
    ContentItemList* photos = db.LoadPhotos(nullptr);
    // Loading goes on after LoadPhotos has returned, so the list may be incomplete until the scan
    // has ended. Counting earlier would make the result depend on timing.
    ASSERT_TRUE(WaitUntil([&] { return !db.IsDatabaseScanning(); }, "the database scan to end"));
    photos->StopLoadThread();
    ASSERT_EQ(300u, photos->GetCount());
    for (const auto& [path, e] : expected) {
        CIPhoto* photo = static_cast<CIPhoto*>(photos->FindByPath(path));
        ASSERT_NE(nullptr, photo) << path;
        // Compared as formatted text, which goes down to the second and leaves milliseconds out.
        EXPECT_EQ(e.date.Format(), photo->DateTaken().Format()) << path;
        EXPECT_EQ(e.size, photo->fileSize) << path;
        // The tolerance leaves room for coordinates stored to six decimals. Photos without a
        // position are checked here too, against 361.0.
        EXPECT_NEAR(e.latitude, photo->latitude, 1e-5) << path;
        EXPECT_NEAR(e.longitude, photo->longitude, 1e-5) << path;
        std::vector<wxString> keywords;
        // Spaces around a keyword are ignored here, but the number of keywords and their order
        // still have to match.
        for (const wxString& k : photo->keywords)
            keywords.push_back(k.Strip(wxString::both));
        EXPECT_EQ(e.keywords, keywords) << path;
    }
    EXPECT_EQ(2u, db.LoadVideos(nullptr)->GetCount());

    photos->StartLoadThread(320, 320, nullptr);
    // The count below is final only once the loader has stopped by itself, after working through
    // the list.
    ASSERT_TRUE(WaitUntil([&] { return !photos->IsLoaderRunning(); }, "the thumbnail loader to end"));
    EXPECT_EQ(300u, photos->CountThumbnails());
    EXPECT_LE(photos->CountThumbnails(), 700u);
}

// The items an import puts in the lists hold what the library reads back later: ids, ratings,
// positions rounded as stored, dates to the second, texts and sizes.
TEST_F(LibraryImportTest, ImportedItemsHoldWhatTheLibraryReadsBack)
{
    std::map<wxString, Expected> expected;
    wxArrayString paths = MakeTree(12, expected);
    // The extra photos go beside the first one, in Y0/M0 of the tree.
    const wxString odd = wxFileName(paths[0]).GetPath() + wxT("/odd.jpg");
    WriteJpeg(odd, 64, 48, 3);
    // Neither coordinate fits in six decimals. The latitude is -20/60, or -0.33333..., and the
    // longitude is 12.25 plus a ninth of a second, about 12.2500309.
    WriteMetadata(odd, {{"Exif.Photo.DateTimeOriginal", "2012:01:02 03:04:05"},
                        {"Exif.GPSInfo.GPSLatitude", "0/1 20/1 0/1"},
                        {"Exif.GPSInfo.GPSLatitudeRef", "S"},
                        {"Exif.GPSInfo.GPSLongitude", "12/1 15/1 1/9"},
                        {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                        {"Xmp.dc.title", "Odd"},
                        {"Xmp.dc.description", "many decimals"}});
    paths.Add(odd);
    // Dates before the epoch, before the year 1000 and past 2038 come back as stored too.
    const char* const farDates[] = {"1965:07:04 12:30:00", "0999:12:31 23:59:59", "2100:02:28 01:02:03",
                                    "1970:01:01 00:00:00"};
    for (const char* date : farDates) {
        // The list grows by one in each pass, so its size gives each file its own name: 15 entries
        // before the first pass make far15.jpg, and the last is far18.jpg.
        const wxString far = wxFileName(paths[0]).GetPath() + wxString::Format(wxT("/far%zu.jpg"), paths.size());
        WriteJpeg(far, 64, 48, 4);
        WriteMetadata(far, {{"Exif.Photo.DateTimeOriginal", date}});
        paths.Add(far);
    }
    // A copy by value of the fields to compare, so that it outlives the NodeDB and the items it
    // was taken from.
    struct Held {
        int32_t id, rating;
        double latitude, longitude;
        wxString date, title, description, keywords;
        int64_t size;
        bool operator==(const Held& o) const
        {
            // The doubles are compared exactly on purpose. An item that kept -1/3 in memory while
            // its row held -0.333333 would pass a check with a tolerance but fails here.
            return id == o.id && rating == o.rating && latitude == o.latitude && longitude == o.longitude &&
                   date == o.date && title == o.title && description == o.description && keywords == o.keywords &&
                   size == o.size;
        }
    };
    // The date text includes milliseconds, so a fraction of a second held in memory but lost in
    // storage shows up. Keywords are joined with a bar and not trimmed, so their limits and spaces
    // count as well.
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
        // The tree gives 12 photos and 2 clips, then come the odd photo and 4 far dates: 19 files,
        // of which 17 are photos.
        ASSERT_EQ(19u, db.ImportFiles(paths, false));
        // List 1 holds the photos and list 2 the clips.
        const ContentItemList* photos = db.GetItemList(1);
        for (size_t i = 0; i < photos->GetCount(); ++i)
            imported.emplace(photos->GetItem(long(i))->path, hold(photos->GetItem(long(i))));
    }
    ASSERT_EQ(17u, imported.size());
    EXPECT_EQ(wxT("Odd"), imported.at(odd).title);
    // Checked on the copy taken straight after the import, so the rounding has to happen there and
    // not only when the library is loaded again.
    EXPECT_NE(-1.0 / 3, imported.at(odd).latitude);  // stored to six decimals
    EXPECT_NEAR(-1.0 / 3, imported.at(odd).latitude, 1e-6);

    NodeDB db;
    ContentItemList* photos = db.LoadPhotos(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !db.IsDatabaseScanning(); }, "the database scan to end"));
    photos->StopLoadThread();
    ASSERT_EQ(imported.size(), photos->GetCount());
    for (size_t i = 0; i < photos->GetCount(); ++i) {
        const ContentItem* item = photos->GetItem(long(i));
        // Checked before at() is used, which would throw for a path the import had not listed.
        ASSERT_EQ(1u, imported.count(item->path)) << item->path;
        const Held& before = imported.at(item->path);
        const Held after = hold(item);
        EXPECT_TRUE(before == after) << item->path << ": " << before.date << " / " << after.date << ", "
                                     << before.latitude << " / " << after.latitude << ", rating " << before.rating
                                     << " / " << after.rating << ", id " << before.id << " / " << after.id;
    }
    EXPECT_TRUE(TakeDatabaseMessages().empty());
}

// A photo takes its file's size and time, and its EXIF data whatever the extension's case, as the file
// is when imported: after the file changes, the library that has it keeps its row and a new library
// takes the new size and time. A hidden file named ".jpg" is imported without reading its metadata.
TEST_F(LibraryImportTest, PhotoTakesItsFileAsItIsWhenImported)
{
    const wxString folder = MakeTempFolder(wxT("changed"));
    const wxString path = folder + wxT("/Undated.JPG"), hidden = folder + wxT("/.jpg");
    // The width also sets the height, 64 by 48 or 160 by 120, and so changes the file's length.
    // The metadata holds a latitude but no date, which leaves the file time as the date taken.
    // That time is set last, since each write before it would move it.
    auto write = [&](const wxString& file, int width, time_t when) {
        WriteJpeg(file, width, width * 3 / 4, 5);
        WriteMetadata(file, {{"Exif.GPSInfo.GPSLatitude", "10/1 0/1 0/1"}, {"Exif.GPSInfo.GPSLatitudeRef", "N"}});
        struct utimbuf times {when, when};
        utime(file.fn_str(), &times);
    };
    write(path, 64, 1300000000);
    write(hidden, 64, 1300000000);
    wxArrayString paths;
    paths.Add(path);
    paths.Add(hidden);
    // Returns null when the path is not listed, so the tests check for that before they use the
    // photo's fields.
    auto photo = [](NodeDB& db, const wxString& file) {
        return static_cast<CIPhoto*>(db.GetItemList(1)->FindByPath(file));
    };
    const int64_t firstSize = GetFileLength(path);
    {
        NodeDB db;
        ASSERT_EQ(2u, db.ImportFiles(paths, false));
        ASSERT_NE(nullptr, photo(db, path));
        EXPECT_EQ(wxDateTime(static_cast<time_t>(1300000000)), photo(db, path)->DateTaken());
        EXPECT_EQ(firstSize, photo(db, path)->fileSize);
        EXPECT_NEAR(10.0, photo(db, path)->latitude, 1e-9);
        ASSERT_NE(nullptr, photo(db, hidden));
        // The hidden file was written with the same latitude as the other one, so 361.0 shows that
        // its metadata was not read.
        EXPECT_EQ(361.0, photo(db, hidden)->latitude);

        write(path, 160, 1400000000);
        // If both versions had the same length, the size checks below would pass whichever one was
        // stored.
        ASSERT_NE(firstSize, GetFileLength(path));
        EXPECT_EQ(0u, db.ImportFiles(paths, false));
        // The row is read from the table itself, so this checks the database and not the item the
        // list has held since the first import.
        DBPictureTable pictures(db.GetMediaDatabase());
        PictureRecord row;
        ASSERT_TRUE(pictures.FindByPath(path, row));
        EXPECT_EQ(wxDateTime(static_cast<time_t>(1300000000)), row.date);
        EXPECT_EQ(firstSize, row.fileSize);
    }
    // The first NodeDB has gone out of scope by now. Without the removal the new one would find
    // both paths in the library and import nothing.
    RemoveUserDatabase();
    NodeDB fresh;
    ASSERT_EQ(2u, fresh.ImportFiles(paths, false));
    EXPECT_EQ(wxDateTime(static_cast<time_t>(1400000000)), photo(fresh, path)->DateTaken());
    EXPECT_EQ(GetFileLength(path), photo(fresh, path)->fileSize);
    EXPECT_TRUE(TakeDatabaseMessages().empty());
}

// A commit the database refuses takes the whole run back: no rows, no items, one database error; the
// same files import once commits go through again.
TEST_F(LibraryImportTest, RefusedCommitLeavesNothingHalfDone)
{
    std::map<wxString, Expected> expected;
    const wxArrayString paths = MakeTree(5, expected);
    NodeDB db;
    wxSQLite3Database reader;
    // Opened after NodeDB, which creates the database. As a separate connection it sees committed
    // rows only, so its counts show what really reached the file.
    reader.Open(db.GetMediaDatabase()->GetUserPath());
    {
        // The refusal is confined to this block, because the second import below needs its commit
        // to go through.
        const CommitRefusal refusal(*db.GetMediaDatabase()->GetConnection());
        EXPECT_EQ(0u, db.ImportFiles(paths, false));
        // One refused commit for seven files: the run is stored as a single transaction.
        EXPECT_EQ(1, refusal.Refused());
    }
    // Taking the messages also empties the store, which the last check of the test relies on.
    const std::vector<wxString> messages = TakeDatabaseMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_TRUE(messages[0].Contains(wxT("SQLITE_CONSTRAINT"))) << messages[0];
    EXPECT_EQ(0u, db.GetItemList(1)->GetCount());
    EXPECT_EQ(0u, db.GetItemList(2)->GetCount());
    EXPECT_EQ(0, reader.ExecuteScalar("SELECT COUNT(*) FROM PICTURES"));
    EXPECT_EQ(0, reader.ExecuteScalar("SELECT COUNT(*) FROM Videos"));
    // The path must not be remembered as imported, or the retry could pass over it as already
    // there.
    EXPECT_FALSE(db.HasPhotoFile(paths[0]));

    EXPECT_EQ(7u, db.ImportFiles(paths, false));
    EXPECT_EQ(5, reader.ExecuteScalar("SELECT COUNT(*) FROM PICTURES"));
    EXPECT_EQ(2, reader.ExecuteScalar("SELECT COUNT(*) FROM Videos"));
    reader.Close();
    EXPECT_TRUE(TakeDatabaseMessages().empty());
}

// While another connection holds the write lock every insert is refused: nothing is stored or listed,
// each refusal is told, readers are not held up, and the files import once the lock is let go.
TEST_F(LibraryImportTest, LockedDatabaseStoresNothingUntilReleased)
{
    std::map<wxString, Expected> expected;
    const wxArrayString paths = MakeTree(5, expected);
    NodeDB db;
    // Refused at once rather than after the connection's usual wait for the lock.
    db.GetMediaDatabase()->GetConnection()->SetBusyTimeout(0);
    wxSQLite3Database writer;
    writer.Open(db.GetMediaDatabase()->GetUserPath());
    // An immediate transaction takes the write lock at once. A plain deferred one would hold no
    // lock until its first write, and the import would go through.
    writer.Begin(WXSQLITE_TRANSACTION_IMMEDIATE);

    EXPECT_EQ(0u, db.ImportFiles(paths, false));
    const std::vector<wxString> messages = TakeDatabaseMessages();
    // One message for each of the 5 photos and 2 clips, unlike a refused commit, which is reported
    // once for the whole run.
    ASSERT_EQ(7u, messages.size());
    for (const wxString& message : messages)
        EXPECT_TRUE(message.Contains(wxT("SQLITE_BUSY"))) << message;
    EXPECT_EQ(0u, db.GetItemList(1)->GetCount());
    EXPECT_EQ(0u, db.GetItemList(2)->GetCount());
    EXPECT_FALSE(db.HasPhotoFile(paths[0]));
    // Nothing was written under the lock, so this only lets it go. The same connection then serves
    // to count the rows.
    writer.Rollback();

    EXPECT_EQ(7u, db.ImportFiles(paths, false));
    EXPECT_EQ(5, writer.ExecuteScalar("SELECT COUNT(*) FROM PICTURES"));
    EXPECT_EQ(2, writer.ExecuteScalar("SELECT COUNT(*) FROM Videos"));
    writer.Close();
    EXPECT_TRUE(TakeDatabaseMessages().empty());
}

// Every column of the rows an import stores, with its type, for photos of every kind the import reads:
// dated and undated, with EXIF, IPTC or XMP texts, non-ASCII texts, positions, a year before 1000, no
// metadata and no JPEG; the same whether a folder's run imports them or they come one by one. The values
// were recorded from the import as it was before it was made faster.
TEST_F(LibraryImportTest, StoredRowsKeepEveryColumn)
{
    const wxString folder = MakeTempFolder(wxT("columns"));
    const time_t fileTime = 1300000000;
    // The row's text from Title onwards, in the form the loop below builds: column name, type and
    // value, each closed by a bar. An empty text leaves just the space after its type. Without
    // metadata the rating is 3 and both coordinates are 361.0.
    const char* const noTexts =
        "Title text |Description text |Keywords text |Longitude real 361.0|Latitude real 361.0|Rating integer 3|";
    // One photo to import and the row it should give. The name is also the file name, and "exif"
    // in it selects the rule for an undated photo's date. The text pointers own nothing, so what
    // they point to has to outlive the table.
    struct Case {
        const char* name;
        std::function<void(const wxString&)> make;
        // Title, Description, Keywords, Longitude, Latitude as stored; the date is the file's when empty.
        const char* texts;
        const char* date;
    };
    // Has to be declared before the table and left unchanged, since a case keeps a pointer into
    // this string.
    const std::string longTexts = "Title text Long|Description text " + std::string(30000, 'd') +
                                  "|Keywords text |Longitude real 361.0|Latitude real 45.0|Rating integer 5|";
    // The order is significant: the files are imported in this order and case i is compared with
    // the row whose PictureID is i + 1.
    const Case cases[] = {
        {"dated.jpg",
         [](const wxString& p) {
             WriteJpeg(p, 64, 48, 1);
             WriteMetadata(p, {{"Exif.Photo.DateTimeOriginal", "2011:04:05 06:07:08"},
                               {"Iptc.Application2.Keywords", "k1"},
                               {"Iptc.Application2.Keywords", "trip"},
                               {"Exif.GPSInfo.GPSLatitude", "10/1 30/1 0/1"},
                               {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                               {"Exif.GPSInfo.GPSLongitude", "12/1 15/1 0/1"},
                               {"Exif.GPSInfo.GPSLongitudeRef", "W"}});
         },
         "Title text |Description text |Keywords text k1,trip|Longitude real -12.25|Latitude real 10.5|Rating integer 3|",
         "2011-04-05 06:07:08"},
        {"xmp.jpg",
         [](const wxString& p) {
             WriteJpeg(p, 64, 48, 2);
             // Where XMP and IPTC both supply a text, XMP wins: the IPTC caption and keyword do
             // not reach the row. The language prefix is dropped from the title.
             WriteMetadata(p, {{"Exif.Photo.DateTimeOriginal", "2019:12:31 23:59:59"},
                               {"Xmp.dc.title", "lang=\"x-default\" Beach"},
                               {"Xmp.dc.description", "Dune"},
                               {"Xmp.dc.subject", "sea"},
                               {"Iptc.Application2.Caption", "Coast"},
                               {"Iptc.Application2.Keywords", "ignored"}});
         },
         "Title text Beach|Description text Dune|Keywords text sea|Longitude real 361.0|Latitude real 361.0|Rating integer 3|",
         "2019-12-31 23:59:59"},
        {"odd.jpg",
         [](const wxString& p) {
             WriteJpeg(p, 64, 48, 3);
             // The row shows the rounding to six decimals: 12.25 + (1/9)/3600 becomes 12.250031
             // and -20/60 becomes -0.333333. The caption is not moved to the description when XMP
             // already gives the title.
             WriteMetadata(p, {{"Exif.Photo.DateTimeOriginal", "2012:01:02 03:04:05"},
                               {"Exif.GPSInfo.GPSLatitude", "0/1 20/1 0/1"},
                               {"Exif.GPSInfo.GPSLatitudeRef", "S"},
                               {"Exif.GPSInfo.GPSLongitude", "12/1 15/1 1/9"},
                               {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                               {"Xmp.dc.title", "Caf\xc3\xa9 \xe2\x98\x95"},
                               {"Iptc.Application2.Caption", "unused"}});
         },
         "Title text Caf\xc3\xa9 \xe2\x98\x95|Description text |Keywords text |Longitude real 12.250031|Latitude real -0.333333|Rating integer 3|",
         "2012-01-02 03:04:05"},
        {"far.jpg",
         [](const wxString& p) {
             WriteJpeg(p, 64, 48, 4);
             // With no XMP title, the IPTC caption becomes the title.
             WriteMetadata(p, {{"Exif.Photo.DateTimeOriginal", "0999:12:31 23:59:59"},
                               {"Iptc.Application2.Caption", "old"}});
         },
         "Title text old|Description text |Keywords text |Longitude real 361.0|Latitude real 361.0|Rating integer 3|",
         "0999-12-31 23:59:59"},
        {"undated-exif.jpg",
         [](const wxString& p) {
             WriteJpeg(p, 64, 48, 5);
             // The camera make gives the file EXIF data without a date, the case in which the
             // modification time is used.
             WriteMetadata(p, {{"Exif.Image.Make", "Orvelle"}, {"Xmp.dc.description", "no date"}});
         },
         "Title text |Description text no date|Keywords text |Longitude real 361.0|Latitude real 361.0|Rating integer 3|",
         ""},
        {"bare.jpg", [](const wxString& p) { WriteJpeg(p, 64, 48, 6); }, noTexts, ""},
        // Interoperability tags carry the numbers of the GPS reference and latitude tags, before them.
        {"interop.jpg",
         [](const wxString& p) {
             WriteJpeg(p, 64, 48, 10);
             // South and east are the reverse of the first case, so a reference taken from the
             // wrong tag would show in the sign: -10.5 and 12.25 are expected.
             WriteMetadata(p, {{"Exif.Photo.DateTimeOriginal", "2015:05:06 07:08:09"},
                               {"Exif.Iop.InteroperabilityIndex", "R98"},
                               {"Exif.Iop.InteroperabilityVersion", "48 49 48 48"},
                               {"Exif.GPSInfo.GPSLatitude", "10/1 30/1 0/1"},
                               {"Exif.GPSInfo.GPSLatitudeRef", "S"},
                               {"Exif.GPSInfo.GPSLongitude", "12/1 15/1 0/1"},
                               {"Exif.GPSInfo.GPSLongitudeRef", "E"}});
         },
         "Title text |Description text |Keywords text |Longitude real 12.25|Latitude real -10.5|Rating integer 3|",
         "2015-05-06 07:08:09"},
        // More metadata than a first read of the file holds, fill bytes before a marker and stray bytes
        // between segments: what the camera and the user wrote all the same.
        {"long.jpg",
         [](const wxString& p) {
             WriteJpeg(p, 64, 48, 7);
             // A JPEG segment's length is a 16-bit number, so the comment has to stay below 64 KB
             // to fit in one. There is a latitude but no longitude, and each is stored on its own:
             // 45.0 beside 361.0. The XMP rating replaces the usual 3.
             WriteMetadata(p, {{"Exif.Photo.UserComment", std::string(60000, 'c')},
                               {"Exif.Photo.DateTimeOriginal", "2016:08:09 10:11:12"},
                               {"Exif.GPSInfo.GPSLatitude", "45/1 0/1 0/1"},
                               {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                               {"Xmp.dc.description", std::string(30000, 'd')},
                               {"Xmp.dc.title", "Long"},
                               {"Xmp.xmp.Rating", "5"}});
         },
         longTexts.c_str(),
         "2016-08-09 10:11:12"},
        {"filled.jpg",
         [](const wxString& p) {
             WriteJpeg(p, 64, 48, 8);
             WriteMetadata(p, {{"Exif.Photo.DateTimeOriginal", "2017:01:02 03:04:05"}, {"Xmp.dc.title", "Filled"}});
             // JPEG allows extra 0xFF bytes before a marker, so this is still a well-formed file.
             InsertAfterFirstSegment(p, std::string(2, '\xff'));
         },
         "Title text Filled|Description text |Keywords text |Longitude real 361.0|Latitude real 361.0|Rating integer 3|",
         "2017-01-02 03:04:05"},
        {"stray.jpg",
         [](const wxString& p) {
             WriteJpeg(p, 64, 48, 9);
             WriteMetadata(p, {{"Exif.Photo.DateTimeOriginal", "2018:03:04 05:06:07"}, {"Xmp.dc.title", "Stray"}});
             // The count form of the constructor is needed here, since a string built from a
             // literal of zero bytes would end at the first one and be empty.
             InsertAfterFirstSegment(p, std::string(2, '\0'));
         },
         "Title text Stray|Description text |Keywords text |Longitude real 361.0|Latitude real 361.0|Rating integer 3|",
         "2018-03-04 05:06:07"},
        {"picture.png", [](const wxString& p) { wxImage(40, 30).SaveFile(p, wxBITMAP_TYPE_PNG); }, noTexts, ""},
    };
    wxArrayString paths;
    for (const Case& c : cases) {
        const wxString path = folder + wxT("/") + c.name;
        c.make(path);
        struct utimbuf times {fileTime, fileTime};
        // Set after the file is complete, because writing it or inserting bytes would move the
        // modification time.
        utime(path.fn_str(), &times);
        paths.Add(path);
    }
    // With the year first and fixed widths, these texts sort in order of time, so the checks on
    // the added date can compare them as strings.
    const auto utcNow = [] { return wxDateTime::UNow().ToUTC().Format(wxT("%Y-%m-%d %H:%M:%S")); };
    // A folder's run of imports, and photos imported one by one.
    for (const bool asRun : {true, false}) {
        SCOPED_TRACE(asRun ? "as a run" : "one by one");
        // Each pass starts from an empty library, so the ids begin at 1 again and no path is
        // skipped as already there.
        RemoveUserDatabase();
        const wxString before = utcNow();
        {
            // Closed at the end of the block, before the database file is opened for reading.
            NodeDB db;
            if (asRun) {
                ASSERT_EQ(paths.size(), db.ImportFiles(paths, false));
            } else {
                for (const wxString& path : paths)
                    ASSERT_NE(nullptr, db.ImportPhotoFile(path, false)) << path;
            }
        }
        const wxString after = utcNow();
        EXPECT_TRUE(TakeDatabaseMessages().empty());

        wxSQLite3Database reader;
        reader.Open(TestUserDataFolder() + wxT("/Glimmerdex.db"));
        // All columns are selected, so one added to the table or moved within it changes the text
        // built below and fails the comparison.
        wxSQLite3ResultSet rows = reader.ExecuteQuery("SELECT * FROM PICTURES ORDER BY PictureID");
        for (size_t i = 0; i < paths.size(); ++i) {
            ASSERT_TRUE(rows.NextRow()) << i;
            const Case& c = cases[i];
            const wxString& path = paths[i];
            // The date taken: the camera's, else (EXIF without a date) the file's modification time, else
            // (no EXIF) its birth time where the file system records one.
            wxDateTime taken;
            if (*c.date)
                taken.ParseFormat(c.date, wxT("%Y-%m-%d %H:%M:%S"));
            else if (wxString(c.name).Contains(wxT("exif")))
                taken = wxDateTime(fileTime);
            else
                taken = GetFileCreationTime(path);
            // wxDateTime counts months from 0, and the row is expected to hold that number: April
            // 2011 is stored as month 3, while the date text says 04.
            const wxDateTime::Tm parts = taken.GetTm();
            // A dated case uses its own text, so the year 0999 keeps its leading zero however
            // Format would write it.
            const wxString dateText = *c.date ? wxString(c.date) : taken.Format(wxT("%Y-%m-%d %H:%M:%S"));
            wxString expected = wxString::Format(
                wxT("PictureID integer %zu|PictureFilePath text %s|PictureDateYear integer %d|PictureDateMonth "
                    "integer %d|PictureDateDay integer %d|FileSize integer %lld|PictureDate text %s|"),
                i + 1, path, parts.year, static_cast<int>(parts.mon), parts.mday,
                static_cast<long long>(GetFileLength(path)), dateText);
            // The case texts are UTF-8 bytes, so they are decoded as such and not by the current
            // locale.
            expected += wxString::FromUTF8(c.texts);
            wxString stored, added;
            for (int column = 0; column < rows.GetColumnCount(); ++column) {
                // Indexed by SQLite's type codes, which run from 1 for integer to 5 for null. Code
                // 0 is not in use, hence the placeholder.
                static const char* const types[] = {"?", "integer", "real", "text", "blob", "null"};
                const wxString name = rows.GetColumnName(column);
                // The time of import differs from run to run, so it is kept out of the exact
                // comparison and checked against the times taken before and after.
                if (name == wxT("PictureDateAdded")) {
                    added = rows.GetAsString(column);
                    continue;
                }
                stored += name + wxT(" ") + types[rows.GetColumnType(column)] + wxT(" ") +
                          rows.GetAsString(column) + wxT("|");
            }
            EXPECT_EQ(std::string(expected.utf8_str()), std::string(stored.utf8_str())) << c.name;
            // The limits are inclusive because the texts stop at whole seconds, and the import may
            // start and finish within one.
            EXPECT_LE(before, added) << c.name;
            EXPECT_GE(after, added) << c.name;
        }
        // No rows beyond one for each file.
        EXPECT_FALSE(rows.NextRow());
    }
}
