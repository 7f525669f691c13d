/*
 * Checks the folder source (NodeDisk) and the library source (NodeDB) with real pictures, clips
 * and text files written to temporary folders, then reads the outcome back from the item lists,
 * the database and the files' own bytes. Loading starts a scan that runs beside the test, so a
 * test waits for the scanning flag to clear before it stops the list's load thread and counts
 * items. The NodeDB tests use one database path and one recorded message list, both cleared before
 * each test, and a message nobody took fails the test at its end. Tags are read back with the
 * exiv2 tool where the tests compare them, so that check does not lean on the code that wrote
 * them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wxsqlite3.h>

#include "LibraryTestEnvironment.h"
#include "app/common/JpegOrientation.h"
#include "app/common/MarkedJpegImage.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/DBPictureTable.h"
#include "library/LibraryEvents.h"
#include "library/MediaDatabase.h"
#include "library/NodeDB.h"
#include "library/NodeDisk.h"
#include "library/ScanDiskThread.h"
#include "tests/support/TestMedia.h"
#include "tests/support/WaitUntil.h"

namespace {

// Takes the place of the top window through SetTopWindowOverride, so that a test can count the
// view refreshes a scan asks for. The object must outlive the override.
class RefreshCounter : public wxEvtHandler {
public:
    // The handler is bound on the object itself, so the captured pointer cannot outlive what it
    // points to.
    RefreshCounter() { Bind(EVT_REFRESH_VIEW, [this](wxCommandEvent&) { ++refreshes; }); }
    int refreshes = 0;
};

// root/a.jpg, root/clip.avi, root/DCIM/b.jpg, root/DCIM/100/c.jpg, root/docs/readme.txt,
// root/.hidden/d.jpg, root/DCIM/loop -> root, a file whose name is not valid UTF-8.
wxString MakeDrive()
{
    // MakeTempFolder adds a running number to the name, so a second call never meets files of the
    // first.
    const wxString root = MakeTempFolder(wxT("drive"));
    // The full flag makes DCIM on the way to DCIM/100; b.jpg is later written straight into that
    // parent.
    wxFileName::Mkdir(root + wxT("/DCIM/100"), 0700, wxPATH_MKDIR_FULL);
    wxFileName::Mkdir(root + wxT("/docs"), 0700);
    wxFileName::Mkdir(root + wxT("/.hidden"), 0700);
    WriteJpeg(root + wxT("/a.jpg"), 64, 48, 1);
    WriteJpeg(root + wxT("/DCIM/b.jpg"), 64, 48, 2);
    WriteJpeg(root + wxT("/DCIM/100/c.jpg"), 64, 48, 3);
    WriteJpeg(root + wxT("/.hidden/d.jpg"), 64, 48, 4);
    // Gives docs a file that is no media, so that the folder is visited but adds no item and no
    // refresh.
    WriteBytes(root + wxT("/docs/readme.txt"), 10);
    WriteVideoClip(root + wxT("/clip.avi"), 64, 48, 10, 10);
    // The link leads back to the root, so a walk that followed it would meet the same pictures
    // again without end. EXPECT is used because the ASSERT macros need a function that returns
    // nothing.
    EXPECT_EQ(0, symlink(std::string(root.fn_str()).c_str(), (root + wxT("/DCIM/loop")).fn_str()));
    // The bytes 0xff and 0xfe occur in no valid UTF-8 text.
    const std::string badName = std::string(root.fn_str()) + "/bad\xff\xfe.jpg";
    // The file is made under a plain name and then renamed with the C call, which takes the bytes
    // as they are; a wxString need not carry them unchanged.
    WriteBytes(wxString(std::string(root.fn_str()) + "/tmp.jpg"), 100);
    rename((std::string(root.fn_str()) + "/tmp.jpg").c_str(), badName.c_str());
    return root;
}

}  // namespace

TEST(NodeDisk, ScanFindsNestedMediaOnceDespiteALinkLoop)
{
    const wxString root = MakeDrive();
    RefreshCounter top;
    // Set before LoadPhotos, because that call starts the scan and the first refresh may come at
    // once.
    SetTopWindowOverride(&top);
    NodeDisk disk;
    disk.SetRootFolder(root);
    ContentItemList* photos = disk.LoadPhotos(nullptr);
    ASSERT_NE(nullptr, photos);
    EXPECT_EQ(photos, disk.LoadPhotos(nullptr));  // one scan, the same list
    // The walk has to be over before the queue is drained below, otherwise refreshes still to come
    // would be missing from the count.
    ASSERT_TRUE(WaitUntil([&] { return !disk.IsScanning(); }, "the drive scan to end"));
    photos->StopLoadThread();
    DrainEvents();
    // Taken back before the test returns, since the counter is a local object.
    SetTopWindowOverride(nullptr);

    // The file whose name is not valid UTF-8 is either skipped with a log line (the name cannot be
    // decoded) or listed under a name that leads back to the file; never anything else.
    wxArrayString paths;
    for (size_t i = 0; i < photos->GetCount(); ++i) {
        const wxString path = photos->GetItem(static_cast<long>(i))->path;
        EXPECT_TRUE(wxFileName::FileExists(path)) << path;
        // The undecodable name may or may not be listed, so it is kept out of the exact count that
        // follows.
        if (!path.Contains(wxT("/bad")))
            paths.Add(path);
    }
    // The three are a.jpg, b.jpg and c.jpg: the picture in .hidden is not listed, and the link
    // adds no second copy of any of them.
    ASSERT_EQ(3u, paths.size()) << wxJoin(paths, ' ');
    EXPECT_EQ(root + wxT("/a.jpg"), paths[0]);  // files of a folder before its sub-folders
    EXPECT_NE(wxNOT_FOUND, paths.Index(root + wxT("/DCIM/100/c.jpg")));
    // Type 2 is the video list. It is filled although only LoadPhotos was called, so one walk
    // serves both lists.
    ContentItemList* videos = disk.GetItemList(2);
    ASSERT_EQ(1u, videos->GetCount());
    EXPECT_EQ(root + wxT("/clip.avi"), videos->GetItem(0)->path);
    // Root, DCIM and DCIM/100 yielded items; docs did not; the end of the walk reports once more.
    EXPECT_EQ(4, top.refreshes);
}

// The target is the Photos folder under the root plus the last part of the web path. A name
// without an extension gets one from the MIME type, so 12345 with image/png becomes 12345.png.
TEST(NodeDisk, TransferOfWebPhotoWithoutExtensionGetsOne)
{
    const wxString root = MakeTempFolder(wxT("webdrive"));
    NodeDisk disk;
    disk.SetRootFolder(root);
    CIPhoto web(wxT("https://example.invalid/photos/12345"));
    web.mimeType = wxT("image/png");
    const wxString target = disk.MakeTargetPath(&web);
    EXPECT_EQ(root + wxT("/Photos/12345.png"), target);
    // No MIME type is set here, and the name falls back to .jpg.
    CIPhoto plain(wxT("https://example.invalid/photos/777"));
    EXPECT_EQ(root + wxT("/Photos/777.jpg"), disk.MakeTargetPath(&plain));
    CIPhoto sneaky(wxT("..\\..\\etc"));
    EXPECT_TRUE(disk.MakeTargetPath(&sneaky).StartsWith(root + wxT("/Photos/")));
}

// Gives each test an empty library, a folder of its own and an empty message list. Tests create
// their NodeDB in the body, after the old database files are gone.
class NodeDBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoveUserDatabase();
        folder = MakeTempFolder(wxT("nodedb"));
        // Drops messages left by earlier tests, which TearDown would otherwise blame on this one.
        TakeDatabaseMessages();
    }
    // Runs after the test's local NodeDB objects are destroyed, so messages from closing the
    // library count too. A test that expects messages has to take them itself.
    void TearDown() override { EXPECT_TRUE(TakeDatabaseMessages().empty()); }
    wxString folder;
};

// Works in two sessions: the first imports and edits, the second opens the same database and must
// find everything there instead of in memory.
TEST_F(NodeDBTest, ImportsLoadsAndAlbums)
{
    std::vector<wxString> paths;
    for (int i = 0; i < 5; ++i) {
        paths.push_back(folder + wxString::Format(wxT("/p%d.jpg"), i));
        WriteJpeg(paths.back(), 200, 150, i);
    }
    // The EXIF text 2010:07:01 08:00:00 must come back below as 1 July 2010, 8:00.
    WriteMetadata(paths[0], {{"Xmp.dc.subject", "beach"}, {"Exif.Photo.DateTimeOriginal", "2010:07:01 08:00:00"}});
    WriteBytes(folder + wxT("/tiny.jpg"), 10000);
    ASSERT_TRUE(WriteVideoClip(folder + wxT("/v.avi"), 320, 240, 25, 25));
    {
        // The inner scope ends the first session; the database is closed before the second NodeDB
        // opens it.
        NodeDB db;
        EXPECT_EQ(0x3u, db.GetTypeFlags());
        ASSERT_TRUE(db.GetMediaDatabase()->IsNew());
        for (const wxString& path : paths)
            ASSERT_NE(nullptr, db.ImportPhotoFile(path, true)) << path;
        // A path that is already in the library is refused with a null result, not listed twice.
        EXPECT_EQ(nullptr, db.ImportPhotoFile(paths[0], true));
        // The flag decides here: the same 10000-byte file is turned away with true and taken with
        // false.
        EXPECT_EQ(nullptr, db.ImportPhotoFile(folder + wxT("/tiny.jpg"), true));
        EXPECT_NE(nullptr, db.ImportPhotoFile(folder + wxT("/tiny.jpg"), false));
        ASSERT_TRUE(db.ImportVideoFile(folder + wxT("/v.avi")));
        EXPECT_TRUE(db.HasPhotoFile(paths[1]));
        EXPECT_TRUE(db.HasVideoFile(folder + wxT("/v.avi")));
        ASSERT_TRUE(db.CreatePhotoAlbum(wxT("Summer")));
        // Only photos 0 and 2 join the album, so its count of 2 differs from the library's count.
        ASSERT_TRUE(db.AddPhotoToAlbum(wxT("Summer"), paths[0]));
        ASSERT_TRUE(db.AddPhotoToAlbum(wxT("Summer"), paths[2]));
        CIPhoto* photo = static_cast<CIPhoto*>(db.FindPhotoByPath(paths[3]));
        ASSERT_NE(nullptr, photo);
        // These edits exist only in the item until WritePhotoInfo; the second session checks that
        // they were stored.
        photo->title = wxT("Edited");
        photo->rating = 4;
        EXPECT_TRUE(db.WritePhotoInfo(photo));
    }
    wxRemoveFile(paths[4]);  // gone while the program was closed

    NodeDB db;
    EXPECT_FALSE(db.GetMediaDatabase()->IsNew());
    ContentItemList* photos = db.LoadPhotos(nullptr);
    // The scan drops rows whose file has gone, so the count is final only once it ends: five
    // photos plus tiny, less p4, leaves 5.
    ASSERT_TRUE(WaitUntil([&] { return !db.IsDatabaseScanning(); }, "the database scan to end"));
    photos->StopLoadThread();
    EXPECT_EQ(5u, photos->GetCount());  // p0..p3 and tiny; p4 gone
    CIPhoto* first = static_cast<CIPhoto*>(photos->FindByPath(paths[0]));
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(1u, first->keywords.size());
    EXPECT_EQ(wxT("beach"), first->keywords[0]);
    EXPECT_EQ(wxDateTime(1, wxDateTime::Jul, 2010, 8, 0, 0), first->DateTaken());
    CIPhoto* edited = static_cast<CIPhoto*>(photos->FindByPath(paths[3]));
    EXPECT_EQ(wxT("Edited"), edited->title);
    EXPECT_EQ(4, edited->rating);

    ContentItemList* videos = db.LoadVideos(nullptr);
    ASSERT_EQ(1u, videos->GetCount());
    CIVideo* video = static_cast<CIVideo*>(videos->GetItem(0));
    ASSERT_NE(nullptr, video->thumbnail);
    EXPECT_EQ(320, video->thumbnail->GetWidth());
    EXPECT_EQ(1, video->duration);

    ASSERT_TRUE(db.LoadAlbums(1));
    wxString name;
    // Works as a cursor over the albums that LoadAlbums read: each call hands out the next name,
    // and false marks the end.
    ASSERT_TRUE(db.GetAlbumNames(1, name));
    EXPECT_EQ(wxT("Summer"), name);
    EXPECT_FALSE(db.GetAlbumNames(1, name));
    ContentItemList* album = db.GetAlbumItems(1, wxT("Summer"));
    ASSERT_NE(nullptr, album);
    EXPECT_EQ(2u, album->GetCount());
    // The album list only refers to its items, so destroying it must not delete them.
    EXPECT_FALSE(album->OwnsItems());

    EXPECT_TRUE(db.DeletePhoto(paths[2]));
    EXPECT_FALSE(db.HasPhotoFile(paths[2]));
}

// A file dropped from outside joins the library under its present path, which is the path both
// lookups ask for.
TEST_F(NodeDBTest, ExternalFilesAreRegisteredInPlace)
{
    const wxString path = folder + wxT("/outside.jpg");
    WriteJpeg(path, 200, 150);
    NodeDB db;
    // The library is loaded and its scan finished first, so that the transfer does not run beside
    // the scan.
    db.LoadPhotos(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !db.IsDatabaseScanning(); }, "the database scan to end"));
    CIPhoto dropped(path);
    dropped.externalFile = true;
    dropped.ownerNode = &db;
    EXPECT_TRUE(db.TransferItem(&dropped));
    EXPECT_TRUE(db.HasPhotoFile(path));
    EXPECT_NE(nullptr, db.GetItemList(1)->FindByPath(path));
    // The loader is stopped before the items and the library it works with are destroyed.
    db.GetItemList(1)->StopLoadThread();
}

// Deleting a library photo or video sends its file to the trash and drops its row; when the trash
// refuses (here its folder cannot be made), the file and the row stay and the answer says so; an item
// whose file is already gone just leaves the library.
TEST_F(NodeDBTest, DeletedMediaGoesToTheTrashAndARefusedTrashKeepsIt)
{
    // The test environment points this variable into its private folder, so the trash used here is
    // not the real user's.
    wxString data;
    ASSERT_TRUE(wxGetEnv(wxT("XDG_DATA_HOME"), &data));
    const wxString trash = data + wxT("/Trash");
    // Holds the trash made by earlier cases while a plain file takes its name.
    const wxString aside = data + wxT("/Trash.aside");
    NodeDB db;
    // The field deleted is the answer expected from the delete call; the row and the file must
    // both be left exactly when it is false.
    struct Case
    {
        const char* name;
        bool video;
        bool trashBlocked;
        bool fileGone;
        bool deleted;
    };
    // The two gone cases block the trash as well, which shows that a missing file needs no trash
    // to leave the library.
    const Case cases[] = {
        {"trashed", false, false, false, true},
        {"refused", false, true, false, false},
        {"gone", false, true, true, true},
        {"trashedclip", true, false, false, true},
        {"refusedclip", true, true, false, false},
        {"goneclip", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = folder + wxT("/") + wxString::FromUTF8(c.name) + (c.video ? wxT(".avi") : wxT(".jpg"));
        if (c.video) {
            WriteVideoClip(path, 64, 48, 5, 10);
            ASSERT_TRUE(db.ImportVideoFile(path));
        } else {
            WriteJpeg(path, 64, 48);
            ASSERT_NE(nullptr, db.ImportPhotoFile(path, false));
        }
        if (c.trashBlocked) {
            // The first case has already created the trash folder, so it must be moved away before
            // its name can be taken.
            if (wxFileName::DirExists(trash)) {
                ASSERT_TRUE(wxRenameFile(trash, aside));
            }
            // A plain file under the folder's name stops the folder from being made, and unlike
            // permissions this holds for a privileged user too.
            WriteBytes(trash, 4);
        }
        if (c.fileGone)
            wxRemoveFile(path);
        EXPECT_EQ(c.deleted, c.video ? db.DeleteVideo(path) : db.DeletePhoto(path));
        EXPECT_EQ(!c.deleted, c.video ? db.HasVideoFile(path) : db.HasPhotoFile(path));
        EXPECT_EQ(!c.deleted, wxFileName::FileExists(path));
        if (c.trashBlocked) {
            // Puts the trash back as it was, because the next unblocked case (trashedclip) needs
            // it.
            wxRemoveFile(trash);
            if (wxFileName::DirExists(aside)) {
                ASSERT_TRUE(wxRenameFile(aside, trash));
            }
        } else {
            // The case names differ, so no file meets another of its name in the trash and each
            // keeps its full name.
            EXPECT_TRUE(wxFileName::FileExists(trash + wxT("/files/") + wxFileName(path).GetFullName()));
        }
    }
}

// The data of a photo whose file cannot take it stays in the library, and the answer says the file did not.
TEST_F(NodeDBTest, PhotoInfoOfAFileThatCannotBeWrittenIsReportedAsFailed)
{
    const wxString path = folder + wxT("/locked.jpg");
    WriteJpeg(path, 200, 150, 3);
    NodeDB db;
    CIPhoto* photo = static_cast<CIPhoto*>(db.ImportPhotoFile(path, false));
    ASSERT_NE(nullptr, photo);
    // The bytes are taken after the import, so any difference later comes from WritePhotoInfo
    // alone.
    const std::string before = ReadAll(path);
    chmod(path.fn_str(), 0444);
    photo->title = wxT("Kept");
    {
        // Silences the log lines of the expected failure for this scope only.
        wxLogNull quiet;
        EXPECT_FALSE(db.WritePhotoInfo(photo));
    }
    EXPECT_EQ(before, ReadAll(path));
    chmod(path.fn_str(), 0644);
    // The same item is saved again without setting the title anew, so the refused save must have
    // left its data in place.
    EXPECT_TRUE(db.WritePhotoInfo(photo));
    EXPECT_NE(before, ReadAll(path));
}

// A photo without EXIF data keeps its texts through a save of its position, from a drive and from the
// library: both take the texts from the file first.
TEST_F(NodeDBTest, SavingAPhotoWithoutExifKeepsItsTexts)
{
    if (!HasExivTool())
        GTEST_SKIP() << "exiv2 command-line tool not installed";
    // The same kind of text can sit in XMP, IPTC and EXIF, so all three are watched. A tag the
    // save adds unasked shows up as well as one it loses.
    const char* const keys[] = {"Xmp.dc.title", "Xmp.dc.description", "Xmp.dc.subject", "Xmp.xmp.Rating",
                                "Iptc.Application2.Caption", "Iptc.Application2.Keywords", "Exif.Image.Rating"};
    // Gives one list of values per key, in the order of the keys, so two calls can be compared as
    // a whole.
    const auto values = [&keys](const wxString& path) {
        std::vector<std::vector<std::string>> all;
        for (const char* key : keys)
            all.push_back(ExivToolValues(path, key));
        return all;
    };
    NodeDisk disk;
    disk.SetRootFolder(folder);
    NodeDB db;
    for (const bool library : {false, true}) {
        const wxString path = folder + (library ? wxT("/library.jpg") : wxT("/drive.jpg"));
        WriteJpeg(path, 200, 150, 7);
        // The XMP description and the IPTC caption differ on purpose: the check below for "Low
        // tide" shows that XMP wins. The keywords exist only in IPTC.
        WriteMetadata(path, {{"Xmp.dc.title", "lang=\"x-default\" Beach"},
                             {"Xmp.dc.description", "lang=\"x-default\" Low tide"},
                             {"Iptc.Application2.Caption", "Coast"},
                             {"Iptc.Application2.Keywords", "sea"},
                             {"Iptc.Application2.Keywords", "sun"}});
        // Guards the premise: with any EXIF tag present the test would no longer cover a file
        // without EXIF data.
        ASSERT_EQ(std::string::npos, ExivToolPrint(path).find("Exif."));
        const auto before = values(path);
        CIPhoto onDrive(path);
        onDrive.ownerNode = &disk;
        disk.ReadPhotoInfo(&onDrive);
        // The item is either the local one or the one the library returned, so the test must not
        // delete it.
        CIPhoto* photo = library ? static_cast<CIPhoto*>(db.ImportPhotoFile(path, false)) : &onDrive;
        ASSERT_NE(nullptr, photo);
        EXPECT_EQ(wxT("Beach"), photo->title) << library;
        EXPECT_EQ(wxT("Low tide"), photo->description) << library;
        EXPECT_EQ((std::vector<wxString>{wxT("sea"), wxT("sun")}),
                  std::vector<wxString>(photo->keywords.begin(), photo->keywords.end())) << library;
        photo->latitude = 48.1374;
        photo->longitude = 11.5755;
        // The item's owner decides which source saves it: the drive set above, or the library that
        // imported it.
        EXPECT_TRUE(photo->ownerNode->WritePhotoInfo(photo)) << library;
        EXPECT_EQ(before, values(path)) << library;
        // Read afresh through the drive source in both runs, so the keywords come from the file
        // and not from the library's row.
        CIPhoto again(path);
        again.ownerNode = &disk;
        disk.ReadPhotoInfo(&again);
        EXPECT_EQ(photo->keywords, again.keywords) << library;
        EXPECT_EQ(std::vector<std::string>{"N"}, ExivToolValues(path, "Exif.GPSInfo.GPSLatitudeRef")) << library;
    }
}

// A photo's own rating is the library's and the drive's rating of it; a photo without one stays
// unrated however its other fields are saved (the library's default rating is not the user's).
TEST_F(NodeDBTest, APhotosRatingIsReadAndNoneIsWrittenForIt)
{
    if (!HasExivTool())
        GTEST_SKIP() << "exiv2 command-line tool not installed";
    NodeDisk disk;
    disk.SetRootFolder(folder);
    NodeDB db;
    // A null rating means that no rating tag is written, and -1 that the rating read into the item
    // is not checked. With both sources this makes four files, rated0 to rated3.
    const struct { const char* rating; int expected; } cases[] = {{"4", 4}, {nullptr, -1}};
    int index = 0;
    for (const auto& c : cases) {
        for (const bool library : {false, true}) {
            const wxString path = folder + wxString::Format(wxT("/rated%d.jpg"), index++);
            WriteJpeg(path, 200, 150, 8);
            // Gives the file EXIF data, so a save has a place where it could add an EXIF rating.
            WriteMetadata(path, {{"Exif.Image.Make", "Orvelle"}});
            if (c.rating)
                WriteMetadata(path, {{"Xmp.xmp.Rating", c.rating}});
            const std::vector<std::string> before = ExivToolValues(path, "Xmp.xmp.Rating");
            CIPhoto onDrive(path);
            onDrive.ownerNode = &disk;
            disk.ReadPhotoInfo(&onDrive);
            CIPhoto* photo = library ? static_cast<CIPhoto*>(db.ImportPhotoFile(path, false)) : &onDrive;
            ASSERT_NE(nullptr, photo);
            if (c.expected >= 0) {
                EXPECT_EQ(c.expected, photo->rating) << library;
            }
            photo->title = wxT("Harbour");
            EXPECT_TRUE(photo->ownerNode->WritePhotoInfo(photo)) << library;
            // Shows that the save did reach the file; without this, an unchanged rating would
            // prove nothing.
            EXPECT_EQ(std::vector<std::string>{"lang=\"x-default\" Harbour"}, ExivToolValues(path, "Xmp.dc.title"));
            EXPECT_EQ(before, ExivToolValues(path, "Xmp.xmp.Rating")) << library;
            if (!c.rating) {
                EXPECT_TRUE(ExivToolValues(path, "Exif.Image.Rating").empty()) << library;
            }
        }
    }
}

// The library saves turned photos through the same safe replace as local folders: the file turns in
// place, keeps its other metadata and its row, and a photo the user may not write stays as it is.
TEST_F(NodeDBTest, RotationSavesLibraryPhotosInPlace)
{
    // The two photos differ in size on neither side, only in whether they may be written, so the
    // same steps must end in true for one and false for the other.
    const wxString path = folder + wxT("/turn.jpg");
    const wxString locked = folder + wxT("/locked.jpg");
    WriteJpeg(path, 240, 160, 5);
    WriteJpeg(locked, 240, 160, 6);
    WriteMetadata(path, {{"Xmp.dc.subject", "harbour"}});
    {
        NodeDB db;
        ASSERT_NE(nullptr, db.ImportPhotoFile(path, true));
        ASSERT_NE(nullptr, db.ImportPhotoFile(locked, true));
    }
    // Locked only after the first session has imported it; the premise must hold, hence ASSERT.
    ASSERT_EQ(0, chmod(locked.fn_str(), 0444));
    const std::string lockedBytes = ReadAll(locked);

    NodeDB db;
    ContentItemList* photos = db.LoadPhotos(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !db.IsDatabaseScanning(); }, "the database scan to end"));
    photos->StopLoadThread();
    for (const wxString& file : {path, locked}) {
        CIPhoto* photo = static_cast<CIPhoto*>(photos->FindByPath(file));
        ASSERT_NE(nullptr, photo);
        ASSERT_EQ(&db, photo->ownerNode);
        // The full image has to be loaded before the turn, which dereferences it, and is released
        // again after the save.
        ASSERT_TRUE(photo->LoadFullImage());
        ASSERT_TRUE(TurnQuarter(*photo->fullImage, true));
        EXPECT_EQ(file == path, photo->SaveFullImage()) << file;
        photo->UnloadFullImage();
    }
    // Decoded anew from the file: 240 by 160 must have become 160 by 240.
    const wxImage turned(path);
    ASSERT_TRUE(turned.IsOk());
    EXPECT_EQ(160, turned.GetWidth());
    EXPECT_EQ(240, turned.GetHeight());
    EXPECT_EQ(std::vector<std::string>({"harbour"}), ExivToolValues(path, "Xmp.dc.subject"));
    EXPECT_EQ(lockedBytes, ReadAll(locked)) << "a photo that cannot be written stays byte for byte";
    EXPECT_TRUE(db.HasPhotoFile(path));
    chmod(locked.fn_str(), 0644);
    // Discards whatever the refused save reported, since TearDown accepts no message.
    TakeDatabaseMessages();
}

// A library that refuses writes, as on a full disk (the file may not grow) or a read-only one, stops an
// import at the first refusal with one message that says what to do; what was imported is listed and
// has its row.
TEST_F(NodeDBTest, AnImportIntoALibraryThatRefusesWritesStopsWithOneMessage)
{
    struct Case
    {
        const char* name;
        const char* pragma;
        const char* message;
    };
    const Case cases[] = {
        {"full", "PRAGMA max_page_count = %lld",
         "The media library could not be updated: the disk that holds it is full. Free some space on it, then "
         "import again."},
        {"read-only", "PRAGMA query_only = 1",
         "The media library could not be updated: its file or folder is read-only. Make it writable, then import "
         "again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The NodeDB of the previous round is already destroyed here, so its files can be deleted
        // and each case starts with an empty library.
        RemoveUserDatabase();
        const wxString photos = MakeTempFolder(wxString::FromUTF8(c.name));
        wxArrayString paths;
        // A few rows may still fit into pages the file already has; 300 are there to make it need
        // a new one.
        for (int i = 0; i < 300; ++i) {
            paths.Add(photos + wxString::Format(wxT("/p%03d.jpg"), i));
            WriteJpeg(paths.Last(), 16, 16, i);
        }
        NodeDB db;
        db.LoadPhotos(nullptr);
        // The limits come after the scan, so that only the import runs into them.
        WaitUntil([&] { return !db.IsDatabaseScanning(); }, "the database scan to end");
        wxSQLite3Database* connection = db.GetMediaDatabase()->GetConnection();
        const long long pages = connection->ExecuteScalar("PRAGMA page_count");
        wxString pragma = wxString::FromUTF8(c.pragma);
        pragma.Replace(wxT("%lld"), wxString::Format(wxT("%lld"), pages));
        connection->ExecuteUpdate(pragma);
        const size_t imported = db.ImportFiles(paths, false);
        const std::vector<wxString> messages = TakeDatabaseMessages();
        // The text after the check shows the second message when there are several; the empty case
        // is handled apart, so the remainder never divides by zero.
        ASSERT_EQ(1u, messages.size()) << (messages.empty() ? wxString() : messages[1 % messages.size()]);
        EXPECT_EQ(wxString::FromUTF8(c.message), messages[0]);
        EXPECT_LT(imported, paths.size());
        ContentItemList* list = db.GetItemList(1);
        // The returned count, the list and the rows must agree: nothing may be listed that the
        // database did not take.
        EXPECT_EQ(imported, list->GetCount());
        for (size_t i = 0; i < list->GetCount(); ++i)
            EXPECT_TRUE(db.HasPhotoFile(list->GetItem(static_cast<long>(i))->path));
        list->StopLoadThread();
        // Lets the connection write again before the library closes; in the full case it changes
        // nothing.
        connection->ExecuteUpdate("PRAGMA query_only = 0");
    }
}
