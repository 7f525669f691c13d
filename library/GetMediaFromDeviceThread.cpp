/*
 * Runs a device import on a detached worker and builds the text that reports how it ended. Entry
 * takes one of two paths: a camera job enters files already lying in the target folder, while a
 * drive job walks the medium recursively, copies each wanted file through CopyVerified and enters
 * the copy in the library. The walk keeps its stop flag, counts and folder keys in members that
 * its methods share. Other threads learn of the run through queued events and the shared outcome
 * record, so job, targets and outcome have to be set before Start.
 */
#include "library/GetMediaFromDeviceThread.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/event.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <mutex>

#include "app/common/ProgramEvents.h"

#include "app/common/FileOperations.h"
#include "app/common/FileTypes.h"
#include "app/common/ThreadRegistry.h"
#include "library/FolderEntry.h"
#include "library/ImportProgressCounts.h"
#include "library/LibraryEvents.h"
#include "library/DatabaseWriteRefusal.h"
#include "library/NodeDB.h"
#include "library/NodeRegistry.h"

namespace {

// CopyFolder adds one to the folder's count before dividing, so with 15 a reload falls due after
// 14, 29 and 44 imported files.
constexpr int32_t REFRESH_EVERY_FILES = 15;

using FolderKey = std::pair<unsigned long, unsigned long>;

// Entry names are stored bare, so the caller joins them to the folder again. The key is the device
// and inode pair, which stays the same when one folder is reached by two different paths.
struct FolderListing {
    std::vector<wxString> files;
    std::vector<wxString> folders;
    FolderKey key;
};

// Reads the whole folder before anything is copied, so files that the import itself adds to a folder it
// walks are not picked up again. Hidden entries are left out; symbolic links to folders are not walked
// (a link back up would loop), links to files are read like files.
bool ListFolder(const wxString& folder, FolderListing& listing)
{
    const wxCharBuffer folderBytes = folder.fn_str();
    if (!folderBytes.data() || !*folderBytes.data())
        return false;
    struct stat folderInfo {};
    // stat follows symbolic links, so a root or target folder given as a link is judged by the
    // folder it leads to.
    if (stat(folderBytes, &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
        return false;
    listing.key = {static_cast<unsigned long>(folderInfo.st_dev), static_cast<unsigned long>(folderInfo.st_ino)};
    DIR* dir = opendir(folderBytes);
    if (!dir)
        return false;
    const std::string base = std::string(folderBytes.data()) + "/";
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        // A name that cannot be converted to text comes out empty and is passed over, since no
        // usable path could be built from it later.
        const wxString name(entry->d_name, *wxConvFileName);
        if (name.empty())
            continue;
        const FolderEntryKind kind = ClassifyFolderEntry((base + entry->d_name).c_str());
        if (kind == FolderEntryKind::Folder)
            listing.folders.push_back(name);
        else if (kind == FolderEntryKind::File)
            listing.files.push_back(name);
    }
    closedir(dir);
    return true;
}

// Gives the key that ListFolder would store for the same folder, without reading its entries. It
// fails when the path does not exist, which ImportDeviceFile counts as a failed file.
bool FolderKeyOf(const wxString& folder, FolderKey& key)
{
    struct stat info {};
    if (stat(folder.fn_str(), &info) != 0)
        return false;
    key = {static_cast<unsigned long>(info.st_dev), static_cast<unsigned long>(info.st_ino)};
    return true;
}

// The process's file creation mask, read without changing it (umask() would, for every thread).
mode_t ProcessUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The mask follows the label in octal: for "Umask: 0022" the parse starts behind the
        // colon, strtoul skips the blank and yields 022. The same value is assumed when the file
        // or the line is missing.
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    }
    return 022;
}

// write may take only part of the data, so the loop moves on by what was accepted: of 100 bytes
// with 60 taken, the next call offers the remaining 40. After false, part of the data may already
// be in the file, which is why the caller discards it.
bool WriteAll(int fd, const char* data, size_t count)
{
    while (count > 0) {
        const ssize_t written = write(fd, data, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// Fills the buffer from the file; fewer bytes only at its end. -1 on error.
ssize_t ReadFully(int fd, char* data, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t got = read(fd, data + done, count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

// Reads the source once more and compares it with the copy, byte for byte.
bool SameContent(VynNode* sourceNode, const wxString& sourcePath, int dirFd, const char* copyName)
{
    // O_NOFOLLOW makes the open fail if the temporary name has become a symbolic link, so the
    // comparison cannot read some other file.
    const int copy = openat(dirFd, copyName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (copy < 0)
        return false;
    NodeFileHandle source = sourceNode->OpenFile(sourcePath);
    if (!source) {
        close(copy);
        return false;
    }
    std::vector<char> expected(COPY_CHUNK_SIZE);
    std::vector<char> actual(COPY_CHUNK_SIZE);
    bool same = true;
    while (same) {
        const long got = sourceNode->ReadFile(source, expected.data(), COPY_CHUNK_SIZE);
        if (got < 0) {
            same = false;
            break;
        }
        // The copy is read to exactly the length of the source chunk, so the comparison holds even
        // if the node returns short chunks. At the source's end one more byte is asked for;
        // getting it means the copy is too long.
        const ssize_t copied = ReadFully(copy, actual.data(), static_cast<size_t>(got == 0 ? 1 : got));
        if (got == 0) {
            same = copied == 0;  // the copy must end where the source ends
            break;
        }
        same = copied == got && std::equal(expected.begin(), expected.begin() + got, actual.begin());
    }
    sourceNode->CloseFile(source);
    close(copy);
    return same;
}

// Gives the finished temporary file its media name without ever replacing a file: an atomic rename that
// refuses a taken name where the file system offers one, else a hard link, else a name claimed with
// O_EXCL that the rename then replaces (only our own empty claim is ever replaced).
int PlaceFile(int dirFd, const char* tempName, const char* name)
{
    if (renameat2(dirFd, tempName, dirFd, name, RENAME_NOREPLACE) == 0)
        return 0;
    // Only errors that say the flag is unsupported lead on to the next method. A taken name
    // returns EEXIST at once, and CopyVerified answers that with the next numbered name.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // linkat also refuses a taken name. Until the unlink the file has both names, so the finished
    // data is never without one.
    if (linkat(dirFd, tempName, dirFd, name, 0) == 0) {
        unlinkat(dirFd, tempName, 0);
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK)
        return errno;
    const int claim = openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (claim < 0)
        return errno;
    close(claim);
    if (renameat(dirFd, tempName, dirFd, name) != 0) {
        // errno is saved first because removing the claim may overwrite it. The temporary file is
        // left for CopyVerified to remove.
        const int error = errno;
        unlinkat(dirFd, name, 0);
        return error;
    }
    return 0;
}

// Guards boxHook, which one thread may set while another is about to show a box.
std::mutex boxHookLock;
DeviceImportBoxHook boxHook;

wxString WithCount(wxString text, int32_t count)
{
    // The last argument limits the replacement to the first placeholder, so nested calls fill them
    // from left to right: 3 and then 2 give "3 photos and 2 videos".
    text.Replace(wxT("%d"), wxString::Format(wxT("%d"), static_cast<int>(count)), false);
    return text;
}

}  // namespace

// The first case that holds decides title and text, so the order matters: a run that was stopped
// and also had failed files is reported as stopped, with the counts of what was imported.
wxString DeviceImportCompletionMessage(const DeviceImportOutcome* outcome, wxString& title)
{
    if (outcome && outcome->unreadable) {
        title = _("Get Images Failed");
        return _("The device could not be read. No photos or videos were imported.");
    }
    if (outcome && outcome->stopped) {
        title = _("Get Images Stopped");
        wxString text = WithCount(WithCount(_("Getting images from device was stopped before it completed.\n\n"
                                              "%d photos and %d videos were imported."),
                                            outcome->photos),
                                  outcome->videos);
        return text + wxT("\n") + _("The files not imported are still on the device.");
    }
    if (outcome && outcome->failedFiles > 0) {
        title = _("Get Images Incomplete");
        return WithCount(_("Getting images from device has ended, but %d files could not be copied.\n\n"
                           "They are still on the device."),
                         outcome->failedFiles);
    }
    title = _("Get Images Complete");
    return _("Getting images from device has completed.");
}

void SetDeviceImportBoxHook(DeviceImportBoxHook hook)
{
    std::lock_guard<std::mutex> guard(boxHookLock);
    boxHook = std::move(hook);
}

void ShowDeviceImportBox(const wxString& text, const wxString& title)
{
    DeviceImportBoxHook hook;
    {
        std::lock_guard<std::mutex> guard(boxHookLock);
        // The hook is copied under the lock and called after it is released. Called while locked,
        // a hook that itself sets a new hook would deadlock, and a modal one would block other
        // threads.
        hook = boxHook;
    }
    if (hook)
        hook(text, title);
    else
        wxMessageBox(text, title, wxOK | wxCENTRE, nullptr);
}

// A detached wxThread deletes itself when it ends, so no caller may touch it after a successful
// Start. If there is no registry or no fitting node, database stays null and Entry reports the run
// as unreadable.
GetMediaFromDeviceThread::GetMediaFromDeviceThread() : wxThread(wxTHREAD_DETACHED)
{
    if (NodeRegistry* sources = NodeRegistry::Current())
        database = dynamic_cast<NodeDB*>(sources->FindDatabaseNode());
}

GetMediaFromDeviceThread::~GetMediaFromDeviceThread() = default;

bool GetMediaFromDeviceThread::Start()
{
    return RunRegisteredThread(this);
}

// A library that refuses writes (full disk, read-only) ends the run: every further file would fail too.
bool GetMediaFromDeviceThread::StopRequested()
{
    // TestDestroy must be called on the worker itself. This test is made between files and not
    // inside CopyVerified, so a copy already running is finished before the run stops.
    return TestDestroy() || IsDatabaseWriteRefused();
}

wxThread::ExitCode GetMediaFromDeviceThread::Entry()
{
    // A refusal left over from earlier writes would otherwise make StopRequested end this run
    // before its first file.
    ClearDatabaseWriteRefusal();
    if (!database) {
        unreadable = true;
    } else if (!job.driverProgram.empty()) {
        RegisterProgramFiles();
    } else if (job.sourceNode) {
        const wxString root = job.sourceNode->GetRootFolder();
        FolderListing probe;
        // The root is listed once as a trial, because CopyFolder returns silently from a folder it
        // cannot read. Without it an unreadable device would look like an empty one.
        if (root.empty() || !ListFolder(root, probe))
            unreadable = true;
        else
            CopyFolder(root);
    } else {
        unreadable = true;
    }
    // Writes after the run are told again.
    ClearDatabaseWriteRefusal();
    PostRefresh();
    // finished is stored last: removedFiles is a plain vector, and a reader may look at it only
    // after seeing that flag. The local list is moved out, so it is not usable here afterwards.
    if (outcome) {
        outcome->stopped = walkEnded;
        outcome->failedFiles = failedFiles;
        outcome->unreadable = unreadable;
        outcome->photos = job.photosImported;
        outcome->videos = job.videosImported;
        outcome->removedFiles = std::move(removedFiles);
        outcome->finished = true;
    }
    return 0;
}

void GetMediaFromDeviceThread::OnExit()
{
    // Announced before the worker leaves the registry: whoever waits for the registry to empty (the
    // frame at exit) may destroy the event's target as soon as it has.
    wxCommandEvent finished(EVT_IMPORT_FINISHED, wxID_ANY);
    finished.SetInt(2);
    PostToMainWindow(finished);
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->Remove(this);
}

void GetMediaFromDeviceThread::CopyFolder(const wxString& folder)
{
    folderCount = 0;
    if (StopRequested()) {
        walkEnded = true;
        return;
    }
    FolderListing listing;
    if (!ListFolder(folder, listing))
        return;
    // The walk recurses, so a folder met again under another path, such as a bind mount, ends here
    // instead of being imported twice. A folder that already received copies is skipped without
    // entering visited.
    if (targetFolders.count(listing.key) || !visited.insert(listing.key).second)
        return;
    if (progressTarget) {
        // wxQueueEvent takes ownership and deletes the event after handling, so it has to be on
        // the heap and must not be used after the call.
        auto* entered = new wxCommandEvent(EVT_IMPORT_FOLDER, wxID_ANY);
        entered->SetString(folder);
        wxQueueEvent(progressTarget, entered);
    }
    for (const wxString& name : listing.files) {
        if (StopRequested()) {
            walkEnded = true;
            break;
        }
        const wxString sourcePath = JoinPath(folder, name);
        // A file whose copy failed gets no reload test.
        bool tested = true;
        // Photos are tested first, so a file whose extension fits both kinds goes in as a photo
        // when photos are wanted. Files that fit no wanted kind fall through untouched.
        if ((job.mediaKinds & DeviceImportJob::KIND_PHOTOS) && GetImageTypeFromExtension(sourcePath) != -1)
            tested = ImportDeviceFile(DeviceImportJob::KIND_PHOTOS, sourcePath);
        else if ((job.mediaKinds & DeviceImportJob::KIND_VIDEOS) && GetVideoTypeFromExtension(sourcePath) != -1)
            tested = ImportDeviceFile(DeviceImportJob::KIND_VIDEOS, sourcePath);
        if (walkEnded)
            return;
        if (tested && (folderCount + 1) % REFRESH_EVERY_FILES == 0 && folderCount > 0 && !StopRequested())
            PostRefresh();
    }
    for (const wxString& name : listing.folders) {
        if (walkEnded || StopRequested()) {
            walkEnded = true;
            break;
        }
        CopyFolder(JoinPath(folder, name));
    }
    if (!walkEnded && !StopRequested() && folderCount > 0)
        PostRefresh();
}

bool GetMediaFromDeviceThread::ImportDeviceFile(int32_t kind, const wxString& sourcePath)
{
    const wxString targetFolder = job.GetTargetFolder(kind, sourcePath);
    // Tested again just before the costly copy. It returns true because a stop is not a failed
    // file; the caller sees walkEnded and returns.
    if (StopRequested()) {
        walkEnded = true;
        return true;
    }
    VynNode* source = job.sourceNode;
    FolderKey targetKey;
    if (targetFolder.empty() || !FolderKeyOf(targetFolder, targetKey)) {
        ++failedFiles;
        return false;
    }
    // Recorded before the copy is made, so a target that lies on the device is already known when
    // the walk reaches it later.
    targetFolders.insert(targetKey);
    wxString destination = JoinPath(targetFolder, wxFileName(sourcePath).GetFullName());
    // Taken before the copy so that CopyVerified can compare it with the bytes that arrive. The
    // second full read of the source is made only when the file is to be deleted, since otherwise
    // the original remains.
    const int64_t size = source->FileSize(sourcePath);
    // The device keeps its file unless the copy has been read back and found equal.
    if (!CopyVerified(source, sourcePath, size, destination, job.removeFromDevice)) {
        ++failedFiles;
        return false;
    }
    const bool photo = kind == DeviceImportJob::KIND_PHOTOS;
    // destination now holds the name actually used, perhaps a numbered one. If the library already
    // lists that path, the file is neither counted nor deleted from the device.
    if (photo ? database->HasPhotoFile(destination) : database->HasVideoFile(destination))
        return true;
    const bool entered = photo ? database->ImportPhotoFile(destination, true) != nullptr
                               : database->ImportVideoFile(destination);
    // Without a library entry the source stays on the device, since the deletion below is reached
    // only after a successful entry.
    if (!entered)
        return true;
    JoinAlbum(kind, destination);
    CountImported(kind);
    // Deletion comes last, and only files the node reports as deleted are listed, so the outcome
    // does not name files that are still there.
    if (job.removeFromDevice && (photo ? source->DeletePhoto(sourcePath) : source->DeleteVideo(sourcePath)))
        removedFiles.push_back(sourcePath);
    return true;
}

void GetMediaFromDeviceThread::RegisterProgramFiles()
{
    folderCount = 0;
    const wxString folder = job.GetTargetFolder(DeviceImportJob::KIND_PHOTOS, wxString());
    if (StopRequested()) {
        walkEnded = true;
        return;
    }
    FolderListing listing;
    // Only this one folder is read; its subfolders are ignored. Unlike a subfolder in CopyFolder,
    // failing to read it marks the whole run as unreadable.
    if (!ListFolder(folder, listing)) {
        unreadable = true;
        return;
    }
    for (const wxString& name : listing.files) {
        if (StopRequested()) {
            walkEnded = true;
            break;
        }
        const wxString path = JoinPath(folder, name);
        // Camera files are entered whatever mediaKinds says for photos: the window always asks for both.
        if (GetImageTypeFromExtension(path) != -1) {
            if (database->ImportPhotoFile(path, false)) {
                JoinAlbum(DeviceImportJob::KIND_PHOTOS, path);
                CountImported(DeviceImportJob::KIND_PHOTOS);
            }
        } else if ((job.mediaKinds & DeviceImportJob::KIND_VIDEOS) && GetVideoTypeFromExtension(path) != -1) {
            // The library is asked first, so a video it already lists is neither counted nor added
            // to the album again.
            if (!database->HasVideoFile(path) && database->ImportVideoFile(path)) {
                JoinAlbum(DeviceImportJob::KIND_VIDEOS, path);
                CountImported(DeviceImportJob::KIND_VIDEOS);
            }
        }
    }
    if (!walkEnded && !StopRequested() && folderCount > 0)
        PostRefresh();
}

// Must run after the file is in the library, and both callers keep to that. An empty album name
// means the file joins none.
void GetMediaFromDeviceThread::JoinAlbum(int32_t kind, const wxString& path)
{
    const bool photo = kind == DeviceImportJob::KIND_PHOTOS;
    const wxString& albumName = photo ? job.photoAlbumName : job.videoAlbumName;
    if (albumName.empty())
        return;
    bool created = false;
    if (job.albumMode == DeviceImportJob::ALBUM_NEW)
        created = photo ? database->CreatePhotoAlbum(albumName) : database->CreateVideoAlbum(albumName);
    if (photo)
        database->AddPhotoToAlbum(albumName, path);
    else
        database->AddVideoToAlbum(albumName, path);
    // The main window is told only when the create call reported a new album, not for each file
    // that joins it.
    if (created) {
        wxCommandEvent added(EVT_ALBUM_ADDED, wxID_ANY);
        added.SetClientData(static_cast<VynNode*>(database));
        added.SetString(albumName);
        added.SetInt(kind);
        PostToMainWindow(added);
    }
}

void GetMediaFromDeviceThread::CountImported(int32_t kind)
{
    if (kind == DeviceImportJob::KIND_PHOTOS)
        ++job.photosImported;
    else
        ++job.videosImported;
    // folderCount starts again in each folder and drives the reloads, while the two job counts run
    // on over the whole import and feed the progress panel and the outcome.
    ++folderCount;
    if (progressTarget) {
        auto* progress = new wxCommandEvent(EVT_IMPORT_PROGRESS, -1);
        progress->SetClientObject(new ImportProgressCounts(job.photosImported, job.videosImported));
        wxQueueEvent(progressTarget, progress);
    }
}

void GetMediaFromDeviceThread::PostToMainWindow(const wxEvent& event)
{
    // The queue needs an event it can own and delete, while callers pass one from their stack,
    // hence the clone.
    if (mainWindow)
        wxQueueEvent(mainWindow, event.Clone());
    else
        PostToTopWindow(event);
}

void GetMediaFromDeviceThread::PostRefresh()
{
    wxCommandEvent refresh(EVT_REFRESH_VIEW, 0);
    PostToMainWindow(refresh);
}

bool GetMediaFromDeviceThread::CopyVerified(VynNode* sourceNode, const wxString& sourcePath, int64_t size,
                                            wxString& destination, bool verifyContent)
{
    if (!sourceNode || destination.empty())
        return false;
    const wxFileName target(destination);
    const wxString folder = target.GetPath();
    if (folder.empty() || !target.IsAbsolute())
        return false;
    // The descriptor pins the folder: reopening, placing and removing the copy all work relative
    // to it, even if the folder's path changes meanwhile.
    const int dirFd = open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    NodeFileHandle source = sourceNode->OpenFile(sourcePath);
    if (!source) {
        close(dirFd);
        return false;
    }
    // Hidden, so scans and walks pass it over while it is being written.
    char tempName[] = ".vyn-import-XXXXXX";
    std::string tempPath = std::string(folder.fn_str().data()) + "/" + tempName;
    // mkostemp writes the chosen name into tempPath itself, so the bare name has to be cut from
    // there and not from tempName, which still holds the pattern.
    const int fd = mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) {
        sourceNode->CloseFile(source);
        close(dirFd);
        return false;
    }
    const std::string tempRelative = tempPath.substr(tempPath.rfind('/') + 1);
    // mkostemp creates the file for its owner alone. This gives it the rights of an ordinary new
    // file: with a mask of 022, 0666 becomes 0644.
    fchmod(fd, 0666 & ~ProcessUmask());

    std::vector<char> buffer(COPY_CHUNK_SIZE);
    int64_t copied = 0;
    bool ok = true;
    while (true) {
        const long got = sourceNode->ReadFile(source, buffer.data(), COPY_CHUNK_SIZE);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (!WriteAll(fd, buffer.data(), static_cast<size_t>(got))) {
            ok = false;
            break;
        }
        copied += got;
    }
    sourceNode->CloseFile(source);
    // Catches a source that ended early without reporting an error. A negative size means unknown
    // and skips the test.
    if (ok && size >= 0 && copied != size)
        ok = false;
    // On disk before it gets its name: a crash leaves at worst a hidden temporary file.
    if (ok && fsync(fd) != 0)
        ok = false;
    // This has to follow fsync, because pages not yet written cannot be dropped from the cache.
    if (ok && verifyContent)
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);  // read back from the disk, not the page cache
    // close can report a late write error, so its result counts too. It runs whatever happened
    // before, or the descriptor would leak.
    if (close(fd) != 0)
        ok = false;
    if (ok && verifyContent)
        ok = SameContent(sourceNode, sourcePath, dirFd, tempRelative.c_str());

    if (ok) {
        ok = false;
        const wxString stem = target.GetName();
        const wxString extension = target.HasExt() ? wxT(".") + target.GetExt() : wxString();
        // The full name is tried first and then numbered ones: with photo.jpg taken, photo1.jpg
        // and photo2.jpg follow. Only a taken name moves on to the next; another error, or running
        // out of numbers, leaves ok false.
        for (int counter = 0; counter < 100000; ++counter) {
            const wxString name = counter == 0 ? target.GetFullName()
                                               : stem + wxString::Format(wxT("%d"), counter) + extension;
            const int error = PlaceFile(dirFd, tempRelative.c_str(), name.fn_str());
            if (error == 0) {
                // The caller's path changes only on success, so after a failure it still holds the
                // requested name.
                destination = JoinPath(folder, name);
                ok = true;
                break;
            }
            if (error != EEXIST)
                break;
        }
    }
    // Syncing the folder makes the new name itself survive a crash; the earlier fsync covered only
    // the data. On failure the temporary file is removed.
    if (ok)
        fsync(dirFd);
    else
        unlinkat(dirFd, tempRelative.c_str(), 0);
    close(dirFd);
    return ok;
}
