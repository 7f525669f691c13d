/*
 * Runs real import workers against a fresh database and temporary folder trees, then compares the
 * stored rows, albums and item lists with the events the worker sent. Each run gets two new
 * recorders, one for progress and folder events, the other for album, refresh and finish events.
 * The run returns only once the worker has finished and left the thread registry, so the checks
 * after it read a library that nothing is changing. The library lives on between runs of one test
 * until it is opened anew, which is how a second import meets the rows of the first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/utils.h>
#include <wx/wxsqlite3.h>

#include "app/common/ProgramEvents.h"

#include "../LibraryTestEnvironment.h"
#include "ImportEventRecorder.h"
#include "app/common/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/DBAlbums.h"
#include "library/DBPictureTable.h"
#include "library/MediaDatabase.h"
#include "library/MediaImportThread.h"
#include "library/NodeDB.h"
#include "library/NodeRegistry.h"
#include "tests/support/TestMedia.h"
#include "tests/support/WaitUntil.h"

namespace {

using PathSet = std::set<wxString>;
using AlbumMap = std::map<wxString, PathSet>;

// A photo well above the library's minimum file size.
void WritePhoto(const wxString& path, int seed)
{
    WriteJpeg(path, 160, 120, seed);
    // The import passes over photos below this size, so a picture that came out too small would
    // look like a lost row later. A fatal assertion here ends only this helper; the calling test
    // runs on with the failure recorded.
    ASSERT_GE(wxFileName::GetSize(path), wxULongLong(MIN_PICTURE_FILE_SIZE)) << path;
}

// The full flag also creates missing parents, so one call for Trip/Deep makes the whole chain of
// folders.
void MakeFolder(const wxString& path) { wxFileName::Mkdir(path, 0700, wxPATH_MKDIR_FULL); }

// Holds one library and the recorders of the latest run. The recorders must outlive the worker
// that posts to them, which holds because a run waits for its worker to leave the registry.
class MediaImportThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoveUserDatabase();
        // Clears messages left by earlier work, so that a test that expects none at its end sees
        // only its own.
        TakeDatabaseMessages();
        OpenLibrary();
    }

    void TearDown() override { sources.reset(); }

    // Starts an empty library, also in the middle of a test. The old registry is dropped before
    // the database is removed and the new node is made, so two libraries never work on the same
    // database. Lists or items taken from the previous node must not be used after this call.
    void OpenLibrary()
    {
        sources.reset();
        RemoveUserDatabase();
        sources = std::make_unique<NodeRegistry>();
        database = new NodeDB();
        sources->AddNode(database);
    }

    // Runs one import to its end; the recorders stand for the progress panel and the main frame.
    void RunImport(const MediaImportJob& job)
    {
        // New recorders for each run mean that event counts belong to that run alone. Replacing
        // the old ones is possible because the previous worker has already left the registry.
        progress = std::make_unique<ImportEventRecorder>();
        frame = std::make_unique<ImportEventRecorder>();
        RunImportWith(job, nullptr);
    }

    // The caller must have created both recorders. The callback receives the thread after its job
    // and targets are set but before it starts, the last moment at which the pointer is sure to be
    // valid.
    void RunImportWith(const MediaImportJob& job, std::function<void(MediaImportThread*)> beforeStart)
    {
        // The pointer is not used after the start, since the worker may have ended by then; the
        // wait goes through the recorder and the registry instead.
        auto* thread = new MediaImportThread();
        thread->SetJob(job);
        thread->SetProgressTarget(progress.get());
        thread->SetMainWindow(frame.get());
        if (beforeStart)
            beforeStart(thread);
        ASSERT_TRUE(thread->Start());
        ASSERT_TRUE(frame->WaitFinished());
        // The end is announced just before the worker leaves the registry.
        WaitUntil([] { return ThreadRegistry::Current()->Count() == 0; }, "the worker to leave the thread registry");
    }

    // The kinds are bits: 1 enters photos, 2 videos, 3 both.
    static MediaImportJob CustomJob(const wxString& folder, int kinds, bool albums)
    {
        MediaImportJob job;
        job.searchMode = MediaImportJob::SEARCH_CUSTOM;
        job.searchFolder = folder;
        job.mediaKinds = kinds;
        job.albumPerFolder = albums;
        return job;
    }

    // Reads the first column of each row straight from the database, past the item lists. The
    // result is a set, so a path stored in two rows would appear once: it shows which files are
    // stored, not how many rows there are.
    PathSet StoredPaths(const char* sql)
    {
        PathSet paths;
        wxSQLite3ResultSet rows = database->GetMediaDatabase()->GetConnection()->ExecuteQuery(sql);
        while (rows.NextRow())
            paths.insert(rows.GetString(0));
        return paths;
    }
    PathSet StoredPhotos() { return StoredPaths("SELECT PictureFilePath FROM PICTURES"); }
    PathSet StoredVideos() { return StoredPaths("SELECT VideoFilePath FROM VIDEOS"); }

    // Reads the albums of one kind in two passes: the names first, with a reader that is gone at
    // the end of its block, then the members of each name with a new reader.
    AlbumMap StoredAlbums(int kind)
    {
        std::vector<wxString> names;
        {
            DBAlbums albums(database->GetMediaDatabase());
            albums.SetKind(kind);
            AlbumRecord record;
            if (albums.ListAlbums(true))
                while (albums.ReadAlbum(record))
                    names.push_back(record.name);
        }
        AlbumMap result;
        for (const wxString& name : names) {
            DBAlbums albums(database->GetMediaDatabase());
            albums.SetKind(kind);
            // The entry is made before the members are read, so an album that is empty or cannot
            // be listed still appears, with an empty set, and a comparison notices it.
            PathSet& members = result[name];
            if (!albums.ListAlbumItems(name))
                continue;
            if (kind == MEDIA_PHOTO) {
                PictureRecord record;
                while (albums.NextPhoto(record))
                    members.insert(record.path);
            } else {
                CIVideo video;
                while (albums.NextVideo(&video))
                    members.insert(video.path);
            }
        }
        return result;
    }

    // Collects the announced albums as pairs of name and kind. A set would hide a repeated
    // announcement, so a failed insert is reported as an error here.
    std::set<std::pair<wxString, int>> AlbumEvents() const
    {
        std::set<std::pair<wxString, int>> added;
        for (const RecordedEvent& event : frame->Events(EVT_ALBUM_ADDED)) {
            // The event carries an untyped pointer. The node is converted to its base class first
            // because the address of a base part can differ from that of the whole object, and
            // only equal addresses compare equal.
            EXPECT_EQ(static_cast<void*>(static_cast<VynNode*>(database)), event.clientData);
            EXPECT_TRUE(added.insert({event.text, event.number}).second) << event.text;
        }
        return added;
    }

    // The last counts the panel would show, (-1, -1) when no progress came.
    std::pair<int, int> LastCounts() const
    {
        const auto events = progress->Events(EVT_IMPORT_PROGRESS);
        return events.empty() ? std::make_pair(-1, -1) : std::make_pair(events.back().photos, events.back().videos);
    }

    std::unique_ptr<NodeRegistry> sources;
    // A plain pointer to the node that was added to the registry above; it is set anew each time
    // the library is opened.
    NodeDB* database = nullptr;
    std::unique_ptr<ImportEventRecorder> progress;
    std::unique_ptr<ImportEventRecorder> frame;
};

// <root>/Photos: a.jpg, small.jpg (under the size minimum), notes.txt, clip.avi,
// Trip/b.jpg, Trip/c.jpg, Trip/movie.avi, Trip/Deep/d.jpg.
struct CustomTree {
    wxString root;
    wxString a, small, clip, b, c, movie, d;

    CustomTree()
    {
        // The search folder has a name of its own below the temporary folder because that name
        // becomes an album: a.jpg and clip.avi are expected in "Photos".
        root = MakeTempFolder(wxT("custom")) + wxT("/Photos");
        MakeFolder(root + wxT("/Trip/Deep"));
        a = root + wxT("/a.jpg");
        small = root + wxT("/small.jpg");
        clip = root + wxT("/clip.avi");
        b = root + wxT("/Trip/b.jpg");
        c = root + wxT("/Trip/c.jpg");
        movie = root + wxT("/Trip/movie.avi");
        d = root + wxT("/Trip/Deep/d.jpg");
        WritePhoto(a, 1);
        WritePhoto(b, 2);
        WritePhoto(c, 3);
        WritePhoto(d, 4);
        WriteJpeg(small, 8, 8, 5);
        // Neither this file nor small.jpg appears in an expected set: one is left out for its
        // type, the other for its size.
        WriteBytes(root + wxT("/notes.txt"), 20000);
        EXPECT_TRUE(WriteVideoClip(clip, 64, 48, 6, 10));
        EXPECT_TRUE(WriteVideoClip(movie, 64, 48, 6, 10));
    }
};

}  // namespace

TEST_F(MediaImportThreadTest, CustomSearchEntersKindsAndAlbumsAsChosen)
{
    const CustomTree tree;
    const PathSet allPhotos{tree.a, tree.b, tree.c, tree.d};
    const PathSet allVideos{tree.clip, tree.movie};
    // An album takes the name of the folder that directly holds the file, so d.jpg belongs to
    // "Deep" and not also to "Trip". Deep holds no video, so there is no video album for it.
    const AlbumMap photoAlbums{{wxT("Photos"), {tree.a}}, {wxT("Trip"), {tree.b, tree.c}}, {wxT("Deep"), {tree.d}}};
    const AlbumMap videoAlbums{{wxT("Photos"), {tree.clip}}, {wxT("Trip"), {tree.movie}}};
    // The cases cover both kinds with and without albums, then each kind alone. With {3, true}
    // five albums are announced: three for photos and two for videos, where "Trip" comes once for
    // each kind.
    const struct {
        int kinds;
        bool albums;
    } cases[] = {{3, true}, {3, false}, {1, true}, {2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kinds " << c.kinds << " albums " << c.albums);
        // Without a new library the second case would find the first one's files already stored
        // and enter nothing.
        OpenLibrary();
        RunImport(CustomJob(tree.root, c.kinds, c.albums));
        const bool photos = c.kinds & 1, videos = c.kinds & 2;
        EXPECT_EQ(photos ? allPhotos : PathSet{}, StoredPhotos());
        EXPECT_EQ(videos ? allVideos : PathSet{}, StoredVideos());
        const AlbumMap noAlbums;
        EXPECT_EQ(photos && c.albums ? photoAlbums : noAlbums, StoredAlbums(MEDIA_PHOTO));
        EXPECT_EQ(videos && c.albums ? videoAlbums : noAlbums, StoredAlbums(MEDIA_VIDEO));

        std::set<std::pair<wxString, int>> expectedEvents;
        if (c.albums) {
            for (const auto& album : photos ? photoAlbums : noAlbums)
                expectedEvents.insert({album.first, MEDIA_PHOTO});
            for (const auto& album : videos ? videoAlbums : noAlbums)
                expectedEvents.insert({album.first, MEDIA_VIDEO});
        }
        EXPECT_EQ(expectedEvents, AlbumEvents());
        const int photoCount = photos ? 4 : 0, videoCount = videos ? 2 : 0;
        EXPECT_EQ(std::make_pair(photoCount, videoCount), LastCounts());
        // One progress event comes for each file entered, none for files passed over: 4 + 2 = 6
        // when both kinds are chosen, 4 or 2 when only one is.
        EXPECT_EQ(static_cast<size_t>(photoCount + videoCount), progress->Events(EVT_IMPORT_PROGRESS).size());
        // The items also join the source's lists, where the pages find them.
        EXPECT_EQ(static_cast<size_t>(photoCount), database->GetItemList(MEDIA_PHOTO)->GetCount());
        EXPECT_EQ(static_cast<size_t>(videoCount), database->GetItemList(MEDIA_VIDEO)->GetCount());

        // A vector keeps order and repeats, so this checks that each folder is reported once and a
        // parent before its subfolder.
        std::vector<wxString> folders;
        for (const RecordedEvent& event : progress->Events(EVT_IMPORT_FOLDER))
            folders.push_back(event.text);
        EXPECT_EQ((std::vector<wxString>{tree.root, tree.root + wxT("/Trip"), tree.root + wxT("/Trip/Deep")}), folders);

        const auto finished = frame->Events(EVT_IMPORT_FINISHED);
        ASSERT_EQ(1u, finished.size());
        EXPECT_EQ(1, finished[0].number);
        // The finish must be the last event the main frame gets: an album or refresh event after
        // it would reach a frame that takes the import for done.
        EXPECT_EQ(EVT_IMPORT_FINISHED, frame->Events().back().type);
        EXPECT_FALSE(frame->Events(EVT_REFRESH_VIEW).empty());
    }
    EXPECT_TRUE(TakeDatabaseMessages().empty());
}

TEST_F(MediaImportThreadTest, QuickSearchWalksTheStandardFoldersAndASecondRunEntersNothing)
{
    const wxString home = MakeTempFolder(wxT("home"));
    const wxString pictures = home + wxT("/Pictures"), videos = home + wxT("/Videos"), desktop = home + wxT("/Desktop");
    MakeFolder(pictures + wxT("/Trip"));
    MakeFolder(videos + wxT("/Holiday"));
    MakeFolder(desktop);
    {
        // The variable must be set when the test runs, since a string cannot be built from a null
        // pointer.
        const std::string config = getenv("XDG_CONFIG_HOME");
        MakeFolder(wxString(config));
        // The standard folders are pointed at the temporary home through this file. The stream
        // closes at the end of the block, which writes the text out before the import starts.
        std::ofstream dirs(config + "/user-dirs.dirs");
        dirs << "XDG_PICTURES_DIR=\"" << pictures.ToStdString() << "\"\n"
             << "XDG_VIDEOS_DIR=\"" << videos.ToStdString() << "\"\n"
             << "XDG_DESKTOP_DIR=\"" << desktop.ToStdString() << "\"\n";
    }
    WritePhoto(pictures + wxT("/a.jpg"), 1);
    WritePhoto(pictures + wxT("/Trip/b.jpg"), 2);
    WritePhoto(desktop + wxT("/d.jpg"), 3);
    ASSERT_TRUE(WriteVideoClip(videos + wxT("/v.avi"), 64, 48, 6, 10));
    ASSERT_TRUE(WriteVideoClip(videos + wxT("/Holiday/w.avi"), 64, 48, 6, 10));

    // No search folder is set: the quick search has to find its folders by itself.
    MediaImportJob job;
    job.searchMode = MediaImportJob::SEARCH_QUICK;
    job.mediaKinds = 3;
    job.albumPerFolder = true;
    RunImport(job);
    EXPECT_EQ((PathSet{pictures + wxT("/a.jpg"), pictures + wxT("/Trip/b.jpg"), desktop + wxT("/d.jpg")}), StoredPhotos());
    EXPECT_EQ((PathSet{videos + wxT("/v.avi"), videos + wxT("/Holiday/w.avi")}), StoredVideos());
    // Files lying directly in a standard folder join no album.
    EXPECT_EQ((AlbumMap{{wxT("Trip"), {pictures + wxT("/Trip/b.jpg")}}}), StoredAlbums(MEDIA_PHOTO));
    EXPECT_EQ((AlbumMap{{wxT("Holiday"), {videos + wxT("/Holiday/w.avi")}}}), StoredAlbums(MEDIA_VIDEO));
    EXPECT_EQ((std::set<std::pair<wxString, int>>{{wxT("Trip"), 1}, {wxT("Holiday"), 2}}), AlbumEvents());
    EXPECT_EQ(std::make_pair(3, 2), LastCounts());

    // Same library, same job: the walk goes through the folders again but finds each file already
    // stored.
    RunImport(job);
    EXPECT_EQ(3u, StoredPhotos().size());
    EXPECT_EQ(2u, StoredVideos().size());
    EXPECT_TRUE(progress->Events(EVT_IMPORT_PROGRESS).empty());
    EXPECT_TRUE(frame->Events(EVT_ALBUM_ADDED).empty());
    // With nothing entered no folder asks for a reload, which leaves the single one at the end of
    // the import.
    EXPECT_EQ(1u, frame->Events(EVT_REFRESH_VIEW).size());
    // The five folders are Pictures, its Trip, Videos, its Holiday, and Desktop; they are reported
    // even though they yield nothing new.
    EXPECT_EQ(5u, progress->Events(EVT_IMPORT_FOLDER).size());
    EXPECT_EQ(1u, StoredAlbums(MEDIA_PHOTO)[wxT("Trip")].size());
    EXPECT_TRUE(TakeDatabaseMessages().empty());
}

TEST_F(MediaImportThreadTest, NothingToSearchStillReloadsAndFinishes)
{
    const CustomTree tree;
    // The first two cases name a tree full of media, so only the mode keeps it out. The last two
    // use mode 3 with an empty folder name and with a folder that does not exist. As no case
    // stores anything, they can share one library.
    const struct {
        int mode;
        wxString folder;
    } cases[] = {{0, tree.root}, {2, tree.root}, {3, wxT("")}, {3, tree.root + wxT("/missing")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.folder);
        MediaImportJob job = CustomJob(c.folder, 3, true);
        job.searchMode = c.mode;
        RunImport(job);
        EXPECT_TRUE(StoredPhotos().empty());
        EXPECT_TRUE(progress->Events().empty());
        EXPECT_EQ(1u, frame->Events(EVT_REFRESH_VIEW).size());
        EXPECT_EQ(1u, frame->Events(EVT_IMPORT_FINISHED).size());
    }
}

// Links to folders are not followed (one of them loops back up), a folder that cannot be listed is
// passed over, and the rest of the tree still comes in.
TEST_F(MediaImportThreadTest, LinksAndUnreadableFoldersDoNotStopTheWalk)
{
    const wxString base = MakeTempFolder(wxT("links"));
    const wxString root = base + wxT("/Root"), outside = base + wxT("/Outside");
    MakeFolder(root + wxT("/Inner"));
    MakeFolder(root + wxT("/Locked"));
    MakeFolder(outside);
    WritePhoto(root + wxT("/p.jpg"), 1);
    WritePhoto(root + wxT("/Inner/q.jpg"), 2);
    WritePhoto(root + wxT("/Locked/r.jpg"), 3);
    WritePhoto(outside + wxT("/s.jpg"), 4);
    // If this link were followed, the walk would run through Root/Inner/loop/Inner/loop and so on.
    ASSERT_EQ(0, symlink(root.fn_str(), (root + wxT("/Inner/loop")).fn_str()));
    ASSERT_EQ(0, symlink(outside.fn_str(), (root + wxT("/outside")).fn_str()));
    // A link to a file, unlike one to a folder, is entered, under its own path beside the picture
    // it points to.
    ASSERT_EQ(0, symlink((root + wxT("/p.jpg")).fn_str(), (root + wxT("/Inner/dangling-later.jpg")).fn_str()));
    // A name that is not valid text in the file-name encoding.
    std::ofstream(std::string(root.fn_str()) + "/bad\xff\xfe.jpg") << "x";
    // Taken away only after r.jpg was written, as nothing can be created in the folder from here
    // on.
    ASSERT_EQ(0, chmod((root + wxT("/Locked")).fn_str(), 0));
    const bool lockHolds = access((root + wxT("/Locked")).fn_str(), R_OK) != 0;  // not for root

    RunImport(CustomJob(root, 1, true));
    // Gives the rights back before any check, so that the folder can be listed and removed again
    // whatever the outcome.
    chmod((root + wxT("/Locked")).fn_str(), 0700);

    // Outside/s.jpg must be missing, as it can be reached only through a folder link. The badly
    // named file is not expected either; it must merely not end the walk.
    PathSet expected{root + wxT("/p.jpg"), root + wxT("/Inner/q.jpg"), root + wxT("/Inner/dangling-later.jpg")};
    if (!lockHolds)
        expected.insert(root + wxT("/Locked/r.jpg"));
    EXPECT_EQ(expected, StoredPhotos());
    EXPECT_EQ(1u, frame->Events(EVT_IMPORT_FINISHED).size());
}

// A stop asked for mid-way ends the walk at the next file; what was entered is stored whole (row and
// album membership), the counts shown match the rows, and a later import enters only the rest.
TEST_F(MediaImportThreadTest, StopMidWayLeavesAConsistentLibrary)
{
    const wxString root = MakeTempFolder(wxT("stop")) + wxT("/Batch");
    MakeFolder(root);
    WritePhoto(root + wxT("/seed.jpg"), 9);
    PathSet all{root + wxT("/seed.jpg")};
    // With the seed this makes 30 photos. The order in which the walk meets them is not fixed, so
    // the later checks compare whole sets and counts, not particular names.
    for (int n = 0; n < 29; ++n) {
        const wxString path = root + wxString::Format(wxT("/p%02d.jpg"), n);
        wxCopyFile(root + wxT("/seed.jpg"), path);
        all.insert(path);
    }

    progress = std::make_unique<ImportEventRecorder>();
    frame = std::make_unique<ImportEventRecorder>();
    std::thread stopper;
    // Written by the test before the worker starts and read in the hook, which runs on the
    // worker's own thread.
    std::atomic<MediaImportThread*> running{nullptr};
    progress->SetHook([&](const RecordedEvent& event) {
        // The count passes 5 once in this run, so the stopper thread is started once; assigning
        // over a thread that is still joinable would end the program.
        if (event.type != EVT_IMPORT_PROGRESS || event.photos != 5)
            return;
        MediaImportThread* thread = running;
        // The panel's stop button: asks the registry, which waits until the worker has unregistered.
        stopper = std::thread([thread] { ThreadRegistry::Current()->DeleteThread(thread); });
        // Holds the worker inside the hook until the stop request has arrived, otherwise it could
        // enter a sixth file first. The request has to come from another thread: it waits for the
        // worker to unregister, which the worker cannot do while it stands here.
        WaitUntil([] { return wxThread::This()->TestDestroy(); }, "the worker to be asked to stop");
    });
    RunImportWith(CustomJob(root, 1, true), [&](MediaImportThread* thread) { running = thread; });
    // Not joinable if the fifth file never came. A thread that was started must be joined before
    // its variable goes out of scope, or the program is terminated.
    if (stopper.joinable())
        stopper.join();

    const PathSet stored = StoredPhotos();
    EXPECT_EQ(5u, stored.size());
    EXPECT_EQ(std::make_pair(5, 0), LastCounts());
    EXPECT_EQ((AlbumMap{{wxT("Batch"), stored}}), StoredAlbums(MEDIA_PHOTO));
    EXPECT_EQ((std::set<std::pair<wxString, int>>{{wxT("Batch"), 1}}), AlbumEvents());
    // Autocommit is on only outside a transaction, so the stopped import left none open.
    EXPECT_TRUE(database->GetMediaDatabase()->GetConnection()->GetAutoCommit());

    // This run makes new recorders, so the hook above is not called again.
    RunImport(CustomJob(root, 1, true));
    EXPECT_EQ(all, StoredPhotos());
    // The counts are those of this run: 30 files less the 5 already stored.
    EXPECT_EQ(std::make_pair(25, 0), LastCounts());
    EXPECT_EQ((AlbumMap{{wxT("Batch"), all}}), StoredAlbums(MEDIA_PHOTO));
    // The album exists since the stopped run; adding the remaining photos to it announces nothing.
    EXPECT_TRUE(frame->Events(EVT_ALBUM_ADDED).empty());
    EXPECT_TRUE(TakeDatabaseMessages().empty());
}

// Reloads come every fifteen files entered in a folder and once at its end; files that enter nothing
// do not ask for more.
TEST_F(MediaImportThreadTest, ReloadsFollowTheFilesEntered)
{
    const wxString root = MakeTempFolder(wxT("reload")) + wxT("/Many");
    MakeFolder(root);
    WritePhoto(root + wxT("/seed.jpg"), 3);
    for (int n = 0; n < 30; ++n)
        wxCopyFile(root + wxT("/seed.jpg"), root + wxString::Format(wxT("/p%02d.jpg"), n));
    // These enter nothing. If they counted too, the 71 files would ask for reloads at 15, 30, 45
    // and 60 instead of just twice within the folder.
    for (int n = 0; n < 40; ++n)
        WriteBytes(root + wxString::Format(wxT("/n%02d.txt"), n), 10);

    RunImport(CustomJob(root, 1, false));
    EXPECT_EQ(31u, StoredPhotos().size());
    // After the 14th and 29th file entered (as the panel counts from zero), at the folder's end, at the end.
    EXPECT_EQ(4u, frame->Events(EVT_REFRESH_VIEW).size());
}

// A run of inserts that the database refuses to store is taken back: no rows, no items in the lists,
// no albums announced, and the counts shown go back to what is stored.
TEST_F(MediaImportThreadTest, RefusedCommitIsNotCounted)
{
    const CustomTree tree;
    {
        // Commits are refused for as long as this object lives; the end of the block lets them
        // through again for the second import.
        const CommitRefusal refusal(*database->GetMediaDatabase()->GetConnection());
        RunImport(CustomJob(tree.root, 1, true));
        EXPECT_GE(refusal.Refused(), 1);
    }
    // Taking the messages also removes them, so the check at the end of the test sees only those
    // of the second import.
    const std::vector<wxString> messages = TakeDatabaseMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages[0].Contains(wxT("SQLITE_CONSTRAINT"))) << messages[0];
    EXPECT_TRUE(StoredPhotos().empty());
    EXPECT_TRUE(StoredAlbums(MEDIA_PHOTO).empty());
    EXPECT_EQ(0u, database->GetItemList(MEDIA_PHOTO)->GetCount());
    EXPECT_TRUE(frame->Events(EVT_ALBUM_ADDED).empty());
    // Zero, not the -1 that stands for no events: progress was reported, and a last event put the
    // counts back.
    EXPECT_EQ(std::make_pair(0, 0), LastCounts());

    // The same library takes all four photos now, so nothing of the refused run remains that would
    // make them look already stored.
    RunImport(CustomJob(tree.root, 1, true));
    EXPECT_EQ(4u, StoredPhotos().size());
    EXPECT_EQ(std::make_pair(4, 0), LastCounts());
    EXPECT_TRUE(TakeDatabaseMessages().empty());
}
