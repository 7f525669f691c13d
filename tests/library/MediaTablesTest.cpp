/*
 * Runs the picture, video and album tables against a real database and real files, checking both
 * what the table calls return and what raw SQL then finds in the rows. The fixture opens a fresh
 * database and a temporary folder for its tests, which write media files there, add them through a
 * table object and read them back. Failed queries leave messages in a queue that the fixture
 * empties at the start and expects empty at the end, so a test that provokes messages has to take
 * them itself. The two date tests stand outside the fixture and need no database.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>
#include <set>
#include <sys/time.h>
#include <thread>
#include <wx/filename.h>
#include <wx/wxsqlite3.h>

#include "LibraryTestEnvironment.h"
#include "tests/support/TestMedia.h"
#include "tests/support/ZoneScope.h"
#include "library/ContentItem.h"
#include "library/DBAlbums.h"
#include "library/DBPictureTable.h"
#include "library/DBVideoTable.h"
#include "library/MediaDatabase.h"

namespace {

class MediaTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old database has to go before Open, because many tests count rows without a WHERE
        // clause and one expects ids to start at 1.
        RemoveUserDatabase();
        database = std::make_unique<MediaDatabase>();
        ASSERT_TRUE(database->Open());
        folder = MakeTempFolder(wxT("tables"));
        // Drops whatever opening the database may have queued, so that the check in TearDown
        // speaks of the test body alone.
        TakeDatabaseMessages();
    }
    void TearDown() override
    {
        // A query that fails unnoticed in a test body still fails the test here. Tests that expect
        // messages call TakeDatabaseMessages first, which leaves the queue empty for this check.
        EXPECT_TRUE(TakeDatabaseMessages().empty());
        database.reset();
    }

    int CountRows(const wxString& sql)
    {
        return database->GetConnection()->ExecuteScalar(sql);
    }

    // Writes a JPEG into the test's folder and returns the path, which is also the key the tables
    // look the row up by. Two photos in one test therefore need different names.
    wxString Photo(const wxString& name, int width = 200, int height = 150)
    {
        const wxString path = folder + wxT("/") + name;
        WriteJpeg(path, width, height);
        return path;
    }

    // Table objects get the bare pointer, so they must be gone before TearDown resets this. As
    // locals of the test bodies they are.
    std::unique_ptr<MediaDatabase> database;
    wxString folder;
};

}  // namespace

TEST_F(MediaTablesTest, PictureRowFromExifDateTextsAndPosition)
{
    const wxString path = Photo(wxT("dated.jpg"));
    // The position is given as degrees, minutes and seconds in fractions: 3050/100 is 30.5
    // seconds, and the reference S makes the latitude negative. The keyword key appears twice on
    // purpose, to give two values to join.
    WriteMetadata(path, {{"Exif.Photo.DateTimeOriginal", "2009:03:05 14:07:09"},
                         {"Exif.GPSInfo.GPSLatitude", "48/1 45/1 3050/100"},
                         {"Exif.GPSInfo.GPSLatitudeRef", "S"},
                         {"Exif.GPSInfo.GPSLongitude", "2/1 30/1 0/1"},
                         {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                         {"Xmp.dc.title", "Beach"},
                         {"Iptc.Application2.Keywords", "sea"},
                         {"Iptc.Application2.Keywords", "sun"}});
    DBPictureTable pictures(database.get());
    PictureRecord record;
    ASSERT_TRUE(pictures.AddFile(path, record));
    PictureRecord again;
    // A path already in the table is refused with false, and the count below shows that no second
    // row was made.
    EXPECT_FALSE(pictures.AddFile(path, again));
    EXPECT_EQ(1, CountRows(wxT("SELECT COUNT(*) FROM PICTURES")));

    PictureRecord row;
    ASSERT_TRUE(pictures.FindByPath(path, row));
    EXPECT_FALSE(row.missing);
    EXPECT_EQ(2009, row.year);
    // Months are stored counting from 0, as in wxDateTime::Month, so March is 2. The date text
    // checked at the end counts from 1 and holds 03.
    EXPECT_EQ(2, row.month);
    EXPECT_EQ(5, row.day);
    EXPECT_EQ(wxDateTime(5, wxDateTime::Mar, 2009, 14, 7, 9), row.date);
    EXPECT_EQ(wxT("Beach"), row.title);
    EXPECT_EQ(wxT("sea,sun"), row.keywords);
    // 30.5 / 60 is 0.50833 minutes, and 45.50833 / 60 is 0.758472 degrees, which gives -48.758472.
    // Cutting the seconds to 30 would be off by about 0.00014, far beyond the tolerance.
    EXPECT_NEAR(-(48 + (45 + 30.5 / 60) / 60), row.latitude, 1e-6);  // the seconds with their fraction
    EXPECT_NEAR(2.5, row.longitude, 1e-6);
    EXPECT_EQ(3, row.rating);  // the column's default
    wxSQLite3ResultSet text = database->GetConnection()->ExecuteQuery("SELECT PictureDate FROM PICTURES");
    ASSERT_TRUE(text.NextRow());
    EXPECT_EQ(wxT("2009-03-05 14:07:09"), text.GetString(0));
}

// The record an insert hands back holds the date that reading its row back gives, also for a camera's
// time that the zone skips (made from the parts, it comes back as other parts) or has twice.
TEST_F(MediaTablesTest, InsertedRecordHoldsTheDateItsRowReadsBackAs)
{
    struct Case
    {
        const char* zone;
        // A null key leaves the photo without metadata, so its date has to come from the file's
        // times.
        const char* key;
        const char* value;
        time_t modified;  // 0: as written
    };
    const char* const taken = "Exif.Photo.DateTimeOriginal";
    const Case cases[] = {
        {"UTC0", taken, "2009:03:05 14:07:09", 0},
        {"Europe/Berlin", taken, "2021:07:01 12:00:00", 0},
        {"Europe/Berlin", taken, "2021:03:28 02:30:00", 0},  // skipped as the clocks go forward
        {"Europe/Berlin", taken, "2021:10:31 02:30:00", 0},  // there twice as they go back
        {"America/New_York", taken, "2020:03:08 02:15:00", 0},
        {"Australia/Lord_Howe", taken, "2021:04:04 01:45:00", 0},  // a half-hour change, there twice
        // The file's times: the row keeps whole seconds, and of a local time there twice the text says
        // nothing about which it was.
        {"Europe/Berlin", "Exif.Image.Make", "Camera", 0},
        {"Europe/Berlin", nullptr, nullptr, 0},
        {"Europe/Berlin", "Exif.Image.Make", "Camera", 1635643800},  // 02:30 the second time (01:30 UTC)
        {"Europe/Berlin", "Exif.Image.Make", "Camera", 1635640200},  // 02:30 the first time
    };
    int photo = 0;
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so the insert and the read-back of a case turn local
        // time into moments under the same zone.
        const ZoneScope zone(c.zone);
        const wxString path = Photo(wxString::Format(wxT("zone%d.jpg"), photo++));
        const std::string what = std::string(c.zone) + " " + (c.value ? c.value : "no metadata") + " " +
                                 std::to_string(static_cast<long long>(c.modified));
        if (c.key)
            WriteMetadata(path, {{c.key, c.value}});
        // Has to follow WriteMetadata, since rewriting the file would set a new modification time
        // over this one.
        if (c.modified) {
            const timeval times[2] = {{c.modified, 0}, {c.modified, 0}};
            ASSERT_EQ(0, utimes(path.fn_str(), times)) << what;
        }
        DBPictureTable pictures(database.get());
        PictureRecord record;
        ASSERT_TRUE(pictures.AddFile(path, record)) << what;
        PictureRecord row;
        ASSERT_TRUE(pictures.FindByPath(path, row)) << what;
        // wxDateTime compares down to the millisecond, but the ISO text stops at seconds. The
        // message adds the milliseconds, or a mismatch in them would print two equal dates.
        EXPECT_EQ(row.date, record.date) << what << ": " << record.date.FormatISOCombined(' ') << "."
                                         << record.date.GetMillisecond() << " against "
                                         << row.date.FormatISOCombined(' ');
        EXPECT_TRUE(record.date.IsValid()) << what;
    }
}

// The id and the rating an insert hands back are the row's: the column's default, or the photo's own.
TEST_F(MediaTablesTest, InsertedRecordHoldsTheIdAndRatingOfItsRow)
{
    struct Case
    {
        const char* rating;  // the photo's Xmp.xmp.Rating; null for none
        int stored;
    };
    // The explicit 0 has to stay 0 and not be taken for a missing rating, which gets 3. The null
    // after it shows that a rating does not carry over from one insert to the next through the
    // shared table object.
    const Case cases[] = {{nullptr, 3}, {"5", 5}, {"0", 0}, {nullptr, 3}, {"1", 1}};
    DBPictureTable pictures(database.get());
    int photo = 0;
    for (const Case& c : cases) {
        const wxString path = Photo(wxString::Format(wxT("rated%d.jpg"), photo++));
        WriteMetadata(path, {{"Exif.Photo.DateTimeOriginal", "2012:01:02 03:04:05"}});
        if (c.rating)
            WriteMetadata(path, {{"Xmp.xmp.Rating", c.rating}});
        PictureRecord record;
        ASSERT_TRUE(pictures.AddFile(path, record)) << photo;
        PictureRecord row;
        ASSERT_TRUE(pictures.FindByPath(path, row)) << photo;
        // The counter was already raised when the file name was made, so it is 1 for the first
        // photo, just like the first id in an empty table.
        EXPECT_EQ(photo, record.id);
        EXPECT_EQ(row.id, record.id) << photo;
        EXPECT_EQ(c.stored, row.rating) << photo;
        EXPECT_EQ(c.stored, record.rating) << photo;
    }
}

// Threads share the connection: each insert tells the id of its own row, never that of another thread's
// insert (pictures or albums) made at the same time, and the rating the row holds.
TEST_F(MediaTablesTest, ConcurrentInsertsTellTheirOwnRows)
{
    constexpr int perThread = 60;
    std::vector<wxString> paths[2];
    // The files are written before the threads start, so the threads spend their time on
    // overlapping inserts. The thread number in the name keeps the paths distinct.
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < perThread; ++i)
            paths[t].push_back(Photo(wxString::Format(wxT("t%d-%02d.jpg"), t, i), 32, 24));
    std::vector<PictureRecord> records[2];
    database->GetConnection()->Begin();  // one commit for all: the test is about the ids, not the disk
    // Holds the three threads back until all have been created. Without it the first could be well
    // ahead before the last begins, and the inserts would overlap less.
    std::atomic<bool> go{false};
    // Thread t touches just paths[t] and records[t], so the vectors need no lock. The table object
    // is the thread's own too, and what the threads share is the database.
    auto insertPictures = [&](int t) {
        while (!go)
            std::this_thread::yield();
        DBPictureTable pictures(database.get());
        // A 32 by 24 JPEG may be smaller than the 10240 bytes the size check asks for, and would
        // then be refused.
        pictures.checkSize = false;
        for (const wxString& path : paths[t]) {
            PictureRecord record;
            EXPECT_TRUE(pictures.AddFile(path, record)) << path;
            records[t].push_back(record);
        }
    };
    std::thread first(insertPictures, 0), second(insertPictures, 1);
    // SQLite keeps one last insert id per connection, whatever the table. These 120 album inserts
    // keep moving it while pictures go in, so an id read apart from its insert could belong to an
    // album.
    std::thread albums([&] {
        while (!go)
            std::this_thread::yield();
        DBAlbums table(database.get());
        table.SetKind(MEDIA_PHOTO);
        for (int i = 0; i < 2 * perThread; ++i)
            EXPECT_TRUE(table.CreateAlbum(wxString::Format(wxT("album %d"), i)));
    });
    go = true;
    first.join();
    second.join();
    albums.join();
    // Commits after the joins, so that the inserts of the three threads fall inside the one
    // transaction.
    database->GetConnection()->Commit();

    std::set<int32_t> ids;
    DBPictureTable pictures(database.get());
    for (int t = 0; t < 2; ++t) {
        ASSERT_EQ(static_cast<size_t>(perThread), records[t].size());
        for (const PictureRecord& record : records[t]) {
            // The insert into the set reports false for an id already seen, which would mean that
            // two photos were told the same row.
            EXPECT_TRUE(ids.insert(record.id).second) << record.id;
            PictureRecord row;
            // Distinct ids are not enough, since two threads could have swapped theirs. Looking
            // the row up by id and comparing paths shows that the id belongs to this photo.
            ASSERT_TRUE(pictures.FindById(record.id, row)) << record.path;
            EXPECT_EQ(record.path, row.path);
            EXPECT_EQ(3, record.rating);
            EXPECT_EQ(row.rating, record.rating);
        }
    }
    EXPECT_EQ(2 * perThread, CountRows(wxT("SELECT COUNT(*) FROM PICTURES")));
}

// Writes a row with plain SQL and reads it by path and by id. The values differ from column to
// column, so two fields filled from each other's columns would show.
TEST_F(MediaTablesTest, EveryColumnOfARowReachesItsField)
{
    const wxString path = Photo(wxT("columns.jpg"));
    // The month column holds 6 while the date text says 07, as the column counts from 0. The file
    // size does not fit in 32 bits, and -7.25 and 33.5 are exact in binary, so they can be
    // compared without a tolerance.
    wxSQLite3Statement insert = database->GetConnection()->PrepareStatement(
        "INSERT INTO PICTURES (PictureID, PictureFilePath, PictureDateYear, PictureDateMonth, PictureDateDay, "
        "FileSize, PictureDate, Title, Description, Keywords, Longitude, Latitude, Rating) "
        "VALUES (41, ?, 2011, 6, 17, 123456789012, '2011-07-17 08:09:10', 'T', 'D', 'K', -7.25, 33.5, 4)");
    insert.Bind(1, path);
    insert.ExecuteUpdate();
    DBPictureTable pictures(database.get());
    PictureRecord byPath, byId;
    ASSERT_TRUE(pictures.FindByPath(path, byPath));
    ASSERT_TRUE(pictures.FindById(41, byId));
    for (const PictureRecord& row : {byPath, byId}) {
        EXPECT_EQ(41, row.id);
        EXPECT_EQ(path, row.path);
        EXPECT_EQ(2011, row.year);
        EXPECT_EQ(6, row.month);
        EXPECT_EQ(17, row.day);
        EXPECT_EQ(123456789012, row.fileSize);
        EXPECT_EQ(wxDateTime(17, wxDateTime::Jul, 2011, 8, 9, 10), row.date);
        EXPECT_EQ(wxT("T"), row.title);
        EXPECT_EQ(wxT("D"), row.description);
        EXPECT_EQ(wxT("K"), row.keywords);
        EXPECT_EQ(-7.25, row.longitude);
        EXPECT_EQ(33.5, row.latitude);
        EXPECT_EQ(4, row.rating);
        EXPECT_FALSE(row.missing);
    }
}

TEST_F(MediaTablesTest, SizeCheckRefusesSmallFiles)
{
    // The limit is inclusive: 10239 bytes are refused and 10240 accepted. With the check off even
    // an empty file gets a row.
    struct Case {
        size_t size;
        bool checkSize;
        bool added;
    } cases[] = {{10239, true, false}, {10240, true, true}, {10239, false, true}, {0, false, true}};
    int index = 0;
    for (const Case& c : cases) {
        const wxString path = folder + wxString::Format(wxT("/small%d.png"), index++);
        WriteBytes(path, c.size);
        DBPictureTable pictures(database.get());
        pictures.checkSize = c.checkSize;
        PictureRecord record;
        EXPECT_EQ(c.added, pictures.AddFile(path, record)) << c.size << " " << c.checkSize;
        if (c.added) {  // not a JPEG: no texts or position, the file's time as date
            // 361 lies outside the range of real coordinates and marks a picture without a
            // position. A 0 could not do that, as it is a valid latitude.
            EXPECT_EQ(361.0, record.latitude);
        }
    }
}

TEST_F(MediaTablesTest, UpdateRewritesUserFieldsButRefusesShrunkFiles)
{
    const wxString path = Photo(wxT("edit.jpg"));
    DBPictureTable pictures(database.get());
    PictureRecord record;
    ASSERT_TRUE(pictures.AddFile(path, record));
    record.title = wxT("Ünïcode title; with semicolon");
    record.rating = 5;
    record.longitude = -122.5;
    // Writes the edited fields to the row found by the record's id. The title with its umlauts and
    // semicolon has to come back unchanged.
    ASSERT_TRUE(pictures.Update(record));
    PictureRecord row;
    ASSERT_TRUE(pictures.FindById(record.id, row));
    EXPECT_EQ(record.title, row.title);
    EXPECT_EQ(5, row.rating);
    EXPECT_EQ(-122.5, row.longitude);

    // Overwrites the photo with 100 bytes at the same path. Update looks at the file again and
    // refuses, and the rating still being 5 shows that nothing of the record reached the row.
    WriteBytes(path, 100);
    record.rating = 1;
    EXPECT_FALSE(pictures.Update(record));
    ASSERT_TRUE(pictures.FindById(record.id, row));
    EXPECT_EQ(5, row.rating);
}

// The two lost files differ in what is left around them: gone.jpg vanishes from a folder that
// still exists, while away.jpg goes together with its folders. The first counts as deleted, the
// second as being on a drive that may come back.
TEST_F(MediaTablesTest, GoneFileLosesRowAndAlbumsButAbsentDriveKeepsThem)
{
    const wxString gonePath = Photo(wxT("gone.jpg"));
    const wxString driveFolder = MakeTempFolder(wxT("drive"));
    const wxString absentPath = driveFolder + wxT("/DCIM/away.jpg");
    wxFileName::Mkdir(driveFolder + wxT("/DCIM"), 0700);
    WriteJpeg(absentPath, 200, 150);

    DBPictureTable pictures(database.get());
    PictureRecord gone, absent;
    ASSERT_TRUE(pictures.AddFile(gonePath, gone));
    ASSERT_TRUE(pictures.AddFile(absentPath, absent));
    DBAlbums albums(database.get());
    ASSERT_TRUE(albums.CreateAlbum(wxT("Trip")));
    ASSERT_TRUE(albums.AddPhoto(gonePath, wxT("Trip")));
    ASSERT_TRUE(albums.AddPhoto(absentPath, wxT("Trip")));

    wxRemoveFile(gonePath);
    RemoveTree(driveFolder);  // the whole drive went away: it is not mounted
    // Going through the rows is what cleans up. Both files are reported as missing and both rows
    // are read, but afterwards just the one on the absent drive is left, with its album
    // membership.
    ASSERT_TRUE(pictures.Select());
    PictureRecord row;
    int read = 0;
    while (pictures.ReadRow(row)) {
        EXPECT_TRUE(row.missing);
        ++read;
    }
    EXPECT_EQ(2, read);
    EXPECT_EQ(1, CountRows(wxT("SELECT COUNT(*) FROM PICTURES")));
    EXPECT_EQ(1, CountRows(wxT("SELECT COUNT(*) FROM Album")));
    PictureRecord kept;
    EXPECT_TRUE(pictures.FindByPath(absentPath, kept));
}

// Text that gives no real date becomes today at midnight instead of an invalid date. 31 February
// has the right form but names no existing day, so it falls back as well.
TEST(PictureDate, ParseTable)
{
    EXPECT_EQ(wxDateTime(5, wxDateTime::Mar, 2009, 14, 7, 9), ParsePictureDate(wxT("2009-03-05 14:07:09")));
    EXPECT_EQ(wxDateTime::Today(), ParsePictureDate(wxT("0000-00-00 00:00:00")));
    EXPECT_EQ(wxDateTime::Today(), ParsePictureDate(wxT("")));
    EXPECT_EQ(wxDateTime::Today(), ParsePictureDate(wxT("2009-02-31 10:00:00")));  // no such day
}

// The stored date text is the toolkit's "%Y-%m-%d %H:%M:%S" of the date, in zones with and without
// daylight saving, around its changes, and far from the C library's usual range.
TEST(PictureDate, TextIsTheToolkitsFormat)
{
    const wxDateTime::Month months[] = {wxDateTime::Jan, wxDateTime::Mar, wxDateTime::Jun, wxDateTime::Oct,
                                        wxDateTime::Dec};
    for (const char* zone : {"UTC", "Europe/Paris", "America/St_Johns", "Australia/Lord_Howe"}) {
        const ZoneScope scope(zone);
        // The years include both sides of the Unix epoch (1969 and 1970) and of the end of a
        // signed 32-bit time_t (2037 and 2038), and years with fewer than four digits, where the
        // padding matters.
        for (int year : {1, 999, 1000, 1583, 1969, 1970, 2000, 2020, 2037, 2038, 2100, 9999})
            for (wxDateTime::Month month : months)
                for (int day : {1, 26, 31})
                    for (int hour : {0, 1, 2, 3, 12, 23}) {
                        // Of these months just June is shorter than 31 days, so this skips 31
                        // June, from which no valid date could be made.
                        if (day > wxDateTime::GetNumberOfDays(month, year))
                            continue;
                        // The 250 milliseconds must leave no trace in the text, neither as digits
                        // nor by rounding 7 seconds up.
                        const wxDateTime date(static_cast<wxDateTime::wxDateTime_t>(day), month, year,
                                              static_cast<wxDateTime::wxDateTime_t>(hour), 59, 7, 250);
                        EXPECT_EQ(date.Format(wxT("%Y-%m-%d %H:%M:%S")), PictureDateText(date, date.GetTm()))
                            << zone << " " << year << "-" << month + 1 << "-" << day << " " << hour;
                    }
        // Moments a second apart across a change of the clock.
        const wxDateTime change(27, wxDateTime::Mar, 2022, 1, 59, 58);
        for (int second = 0; second < 4000; second += 7) {
            const wxDateTime date = change + wxTimeSpan::Seconds(second);
            EXPECT_EQ(date.Format(wxT("%Y-%m-%d %H:%M:%S")), PictureDateText(date, date.GetTm())) << zone;
        }
    }
}

TEST_F(MediaTablesTest, VideoRowsCarryProbeDataAndThumbnail)
{
    const wxString clip = folder + wxT("/clip.avi");
    // 25 frames at 25 a second make the duration of 1 second expected below.
    ASSERT_TRUE(WriteVideoClip(clip, 640, 480, 25, 25));
    DBVideoTable videos(database.get());
    CIVideo item;
    ASSERT_TRUE(videos.AddFile(clip, &item));
    EXPECT_EQ(640, item.width);
    EXPECT_EQ(25, item.frameRate);
    EXPECT_EQ(1, item.duration);

    wxSQLite3ResultSet row = database->GetConnection()->ExecuteQuery(
        "SELECT TNWidth, TNHeight, length(Thumbnail), fps, Duration FROM VIDEOS");
    ASSERT_TRUE(row.NextRow());
    EXPECT_EQ(320, row.GetInt(0));
    EXPECT_EQ(240, row.GetInt(1));
    // 320 * 240 * 3 = 230400: the thumbnail is stored as raw pixels of three bytes, at half the
    // clip's width and height.
    EXPECT_EQ(230400, row.GetInt(2));
    EXPECT_EQ(25, row.GetInt(3));

    CIVideo known;
    // False means here that the path was already known, not that the item is unusable: it gets the
    // id and the thumbnail of the existing row.
    EXPECT_FALSE(videos.AddFile(clip, &known));  // filled from the row instead
    ASSERT_NE(nullptr, known.thumbnail);
    EXPECT_EQ(320, known.thumbnail->GetWidth());
    EXPECT_EQ(item.databaseId, known.databaseId);

    const wxString junk = folder + wxT("/notvideo.avi");
    WriteBytes(junk, 5000, 'q');
    CIVideo bad;
    // A file that cannot be read as a video is still added. Its size and duration are 0 and its
    // thumbnail is NULL, so readers of the table have to cope with such rows.
    ASSERT_TRUE(videos.AddFile(junk, &bad));
    wxSQLite3ResultSet badRow = database->GetConnection()->ExecuteQuery(
        "SELECT Width, Duration, TNWidth, Thumbnail IS NULL FROM VIDEOS WHERE VideoFilePath LIKE '%notvideo.avi'");
    ASSERT_TRUE(badRow.NextRow());
    EXPECT_EQ(0, badRow.GetInt(0));
    EXPECT_EQ(0, badRow.GetInt(1));
    EXPECT_EQ(0, badRow.GetInt(2));
    EXPECT_EQ(1, badRow.GetInt(3));
}

TEST_F(MediaTablesTest, ShortThumbnailBlobIsNotReadPastItsEnd)
{
    const wxString clip = folder + wxT("/short.avi");
    ASSERT_TRUE(WriteVideoClip(clip, 64, 48, 5, 25));
    DBVideoTable videos(database.get());
    CIVideo item;
    ASSERT_TRUE(videos.AddFile(clip, &item));
    // Makes the row claim more pixels than its blob holds: 320 * 320 * 3 is 307200 bytes. The row
    // is still found afterwards, but its thumbnail is left null instead of being built from too
    // little data.
    database->GetConnection()->ExecuteUpdate("UPDATE VIDEOS SET TNWidth = 320, TNHeight = 320");
    CIVideo read;
    ASSERT_TRUE(videos.FindByPath(clip, &read, true));
    EXPECT_EQ(nullptr, read.thumbnail);
}

// A library whose VIDEOS table lacks a column (a damaged schema, or one edited by another program): its
// rows are refused with the query's message, as one look-up and as the list the library reads at start.
TEST_F(MediaTablesTest, VideoRowsOfATableWithoutAColumnAreRefusedWithAMessage)
{
    database->GetConnection()->ExecuteUpdate(
        "INSERT INTO VIDEOS (VideoID, VideoFilePath, Duration) VALUES (3, '/nowhere/a.avi', 12), "
        "(4, '/nowhere/b.avi', 5)");
    database->GetConnection()->ExecuteUpdate("ALTER TABLE VIDEOS DROP COLUMN CodecAudio");
    DBVideoTable videos(database.get());
    CIVideo item;
    EXPECT_FALSE(videos.FindById(3, &item, true));
    // Select succeeds in spite of the lost column, so callers learn of the failure from ReadRow
    // and have to look at the messages to tell it from the end of the rows.
    ASSERT_TRUE(videos.Select());
    EXPECT_EQ(nullptr, videos.ReadRow(nullptr, true));
    EXPECT_EQ(nullptr, videos.ReadRow(nullptr, true));
    const std::vector<wxString> messages = TakeDatabaseMessages();
    // Three refused calls leave two messages, one for the look-up and one for the list. Reading on
    // after the list's failure does not repeat its message.
    ASSERT_EQ(2u, messages.size());
    for (const wxString& message : messages)
        EXPECT_TRUE(message.StartsWith(wxT("Error Querying Database: "))) << message;
    // The id-only read names a column the table still has.
    ASSERT_TRUE(videos.Select(wxT("WHERE VideoID = 4")));
    // With false ReadRow fills in just the id, so the dropped column is not asked for. Given an
    // item, it returns that same pointer and creates nothing.
    EXPECT_EQ(&item, videos.ReadRow(&item, false));
    EXPECT_EQ(4, item.databaseId);
}

TEST_F(MediaTablesTest, DeletedVideoFileRemovesRowAndMemberships)
{
    const wxString clip = folder + wxT("/bye.avi");
    ASSERT_TRUE(WriteVideoClip(clip, 64, 48, 5, 25));
    DBVideoTable videos(database.get());
    CIVideo item;
    ASSERT_TRUE(videos.AddFile(clip, &item));
    DBAlbums albums(database.get());
    albums.SetKind(2);
    ASSERT_TRUE(albums.CreateAlbum(wxT("Clips")));
    ASSERT_TRUE(albums.AddVideo(clip, wxT("Clips")));
    wxRemoveFile(clip);
    ASSERT_TRUE(videos.Select());
    // Given null, ReadRow creates the item and the caller has to delete it. For a deleted file it
    // still returns an item, with an empty path, so a null does not cut the list short at that
    // row.
    CIVideo* row = videos.ReadRow(nullptr, true);
    ASSERT_NE(nullptr, row);
    EXPECT_TRUE(row->path.empty());
    delete row;
    EXPECT_EQ(0, CountRows(wxT("SELECT COUNT(*) FROM VIDEOS")));
    EXPECT_EQ(0, CountRows(wxT("SELECT COUNT(*) FROM VideoAlbum")));
}

// Album tables that lack a column their rows are read by (damaged, or made by another program): the
// rows are refused with the query's message instead of ending the program on the wrapper's exception.
TEST_F(MediaTablesTest, AlbumRowsOfTablesWithoutAColumnAreRefusedWithAMessage)
{
    // The ids 7 and 3 need no picture or video rows behind them, because the reads already fail on
    // the renamed ContentID column.
    database->GetConnection()->ExecuteUpdate(
        "INSERT INTO AlbumMaster (AlbumID, AlbumName) VALUES (1, 'Zoo'); INSERT INTO Album VALUES (1, 7);"
        "INSERT INTO VideoAlbumMaster (AlbumID, AlbumName) VALUES (1, 'Zoo'); INSERT INTO VideoAlbum VALUES (1, 3);"
        "ALTER TABLE Album RENAME COLUMN ContentID TO Other; ALTER TABLE VideoAlbum RENAME COLUMN ContentID TO Other;");
    DBAlbums photos(database.get());
    ASSERT_TRUE(photos.ListAlbumItems(wxT("Zoo")));
    PictureRecord record;
    EXPECT_FALSE(photos.NextPhoto(record));
    DBAlbums videos(database.get());
    videos.SetKind(MEDIA_VIDEO);
    ASSERT_TRUE(videos.ListAlbumItems(wxT("Zoo")));
    CIVideo clip;
    EXPECT_FALSE(videos.NextVideo(&clip));
    // Comes after the photo listing above, which asks for its album by name and still needs this
    // column. From here on listing the albums themselves fails.
    database->GetConnection()->ExecuteUpdate("ALTER TABLE AlbumMaster RENAME COLUMN AlbumName TO Title");
    ASSERT_TRUE(photos.ListAlbums(false));
    AlbumRecord album;
    EXPECT_FALSE(photos.ReadAlbum(album));
    const std::vector<wxString> messages = TakeDatabaseMessages();
    // One message for each of the three refused reads: photo, video and album. Taking them also
    // empties the queue for TearDown.
    ASSERT_EQ(3u, messages.size());
    for (const wxString& message : messages)
        EXPECT_TRUE(message.StartsWith(wxT("Error Querying Database: "))) << message;
}

TEST_F(MediaTablesTest, AlbumsByKindNameAndMembership)
{
    const wxString a = Photo(wxT("a.jpg"));
    const wxString b = Photo(wxT("b.jpg"));
    DBPictureTable pictures(database.get());
    PictureRecord ra, rb;
    ASSERT_TRUE(pictures.AddFile(a, ra));
    ASSERT_TRUE(pictures.AddFile(b, rb));

    DBAlbums photos(database.get());
    ASSERT_TRUE(photos.CreateAlbum(wxT("Zoo")));
    ASSERT_TRUE(photos.CreateAlbum(wxT("Alps")));
    EXPECT_FALSE(photos.CreateAlbum(wxT("Zoo")));
    DBAlbums videos(database.get());
    videos.SetKind(2);
    EXPECT_TRUE(videos.CreateAlbum(wxT("Zoo")));  // another kind may share the name

    EXPECT_TRUE(photos.AddPhoto(a, wxT("Zoo")));
    // Adding a photo twice to an album reports success but makes no second membership: the three
    // successful calls leave the two rows counted below. An unknown photo or album gives false and
    // adds nothing.
    EXPECT_TRUE(photos.AddPhoto(a, wxT("Zoo")));
    EXPECT_TRUE(photos.AddPhoto(b, wxT("Zoo")));
    EXPECT_FALSE(photos.AddPhoto(folder + wxT("/unknown.jpg"), wxT("Zoo")));
    EXPECT_FALSE(photos.AddPhoto(a, wxT("Nowhere")));
    EXPECT_EQ(2, CountRows(wxT("SELECT COUNT(*) FROM Album")));

    // With true the albums come sorted by name, so Alps precedes Zoo although it was made later.
    // The video album Zoo does not appear, as this object lists photo albums.
    ASSERT_TRUE(photos.ListAlbums(true));
    AlbumRecord album;
    ASSERT_TRUE(photos.ReadAlbum(album));
    EXPECT_EQ(wxT("Alps"), album.name);
    ASSERT_TRUE(photos.ReadAlbum(album));
    EXPECT_EQ(wxT("Zoo"), album.name);
    EXPECT_FALSE(photos.ReadAlbum(album));

    // A stale membership (its picture row gone behind the library's back) does not end the listing.
    database->GetConnection()->ExecuteUpdate(
        wxString::Format(wxT("UPDATE Album SET ContentID = 9999 WHERE ContentID = %d"), ra.id));
    // Puts the membership of the first photo back beside the stale one. The album now has three
    // memberships (9999 and both photos), of which two lead to a picture, hence the count of 2.
    database->GetConnection()->ExecuteUpdate(wxT("INSERT INTO Album (AlbumID, ContentID) SELECT AlbumID, ") +
                                             wxString::Format(wxT("%d"), ra.id) +
                                             wxT(" FROM AlbumMaster WHERE AlbumName = 'Zoo'"));
    ASSERT_TRUE(photos.ListAlbumItems(wxT("Zoo")));
    PictureRecord member;
    int members = 0;
    while (photos.NextPhoto(member))
        ++members;
    EXPECT_EQ(2, members);

    // Deleting a picture's row takes its memberships along, although the file itself is still on
    // disk.
    ASSERT_TRUE(pictures.DeleteByPath(b));
    EXPECT_EQ(0, CountRows(wxString::Format(wxT("SELECT COUNT(*) FROM Album WHERE ContentID = %d"), rb.id)));
    // Deleting the album also removes its remaining memberships, the stale 9999 among them, but
    // not the pictures: the row of the first photo stays. A second delete finds no such album and
    // returns false.
    ASSERT_TRUE(photos.DeleteAlbum(wxT("Zoo")));
    EXPECT_EQ(0, CountRows(wxT("SELECT COUNT(*) FROM Album")));
    EXPECT_EQ(1, CountRows(wxT("SELECT COUNT(*) FROM PICTURES")));
    EXPECT_FALSE(photos.DeleteAlbum(wxT("Zoo")));
}
