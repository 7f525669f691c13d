/*
 * Both entry points run the same sequence, and ReplaceFileSafely only adds the logged message. The
 * caller's writer fills a buffered stream on top of DescriptorOutputStream, which puts the bytes
 * on the temporary file's descriptor and keeps the system error for the failure text. Mode,
 * content, sync, close and rename follow in that order; a recorded error skips the later steps
 * except the close, so the target's name is touched only by the final rename.
 */
#include "app/common/SafeFileReplace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stream.h>

namespace {

constexpr size_t kWriteBufferBytes = 64 * 1024;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// An output stream straight onto a descriptor; it remembers the first system error for the message.
class DescriptorOutputStream : public wxOutputStream
{
public:
    explicit DescriptorOutputStream(int descriptor) : fd(descriptor) {}
    int Error() const { return error; }

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        const char* bytes = static_cast<const char*>(buffer);
        size_t done = 0;
        while (done < size) {
            // A write may take fewer bytes than asked, so the loop goes on from what is done; an
            // interrupted call is simply repeated.
            const ssize_t written = ::write(fd, bytes + done, size - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                // Only the first error is kept, as later ones may just follow from it. A write of
                // zero bytes sets no errno and is reported as a full disk.
                if (error == 0)
                    error = written < 0 ? errno : ENOSPC;
                m_lasterror = wxSTREAM_WRITE_ERROR;
                break;
            }
            done += static_cast<size_t>(written);
        }
        return done;
    }

private:
    int fd;
    int error = 0;
};

wxString Reason(int error)
{
    return wxString::FromUTF8(std::strerror(error));
}

void ReportFailure(const wxString& path, const wxString& reason)
{
    wxLogError(_("Couldn't save '%s': %s. The file was left unchanged."), path, reason);
}

// The file a path names after following links; the path itself when nothing is there yet.
std::string ResolveTarget(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/a.jpg" gives "/" rather than an empty folder name.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t ModeForNewFile()
{
    // The mask can only be read by setting another, so it is put back at once. A mask of 022 gives
    // mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The rename is only durable once the folder entry is; a failure here changes nothing already done.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool ReplaceFileSafely(const wxString& path, const FileContentWriter& write)
{
    wxString reason;
    if (ReplaceFileQuietly(path, write, &reason))
        return true;
    ReportFailure(path, reason);
    return false;
}

bool ReplaceFileQuietly(const wxString& path, const FileContentWriter& write, wxString* reason)
{
    const auto fail = [reason](const wxString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const std::string target = ResolveTarget(std::string(path.fn_str()));
    struct stat existing;
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (!S_ISREG(existing.st_mode)) {
            return fail(_("it is not a regular file"));
        }
        // The owner's read-only mark counts even for a process that could write anyway.
        if ((existing.st_mode & kWriteBits) == 0 || ::access(target.c_str(), W_OK) != 0) {
            return fail(_("the file is read-only"));
        }
    }

    const std::string folder = FolderOf(target);
    // The temporary file shares the target's folder because a rename cannot cross file systems.
    // For "/p/a.jpg" the template is "/p/.a.jpg.XXXXXX", whose last six characters mkostemp makes
    // unique.
    std::string temporary = folder + "/." + NameOf(target) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(Reason(errno));

    int error = 0;
    // mkostemp creates the file with mode 0600, which the rename would otherwise carry over to the
    // target.
    if (::fchmod(fd, exists ? existing.st_mode & kPermissionBits : ModeForNewFile()) != 0)
        error = errno;
    bool written = false;
    if (error == 0) {
        DescriptorOutputStream raw(fd);
        {
            wxBufferedOutputStream buffered(raw, kWriteBufferBytes);
            written = write(buffered);
            // Close writes out what is still buffered, so a full disk may show only here. It
            // stands first so that it runs even when the writer returned false.
            written = buffered.Close() && written && buffered.IsOk();
        }
        written = written && raw.IsOk();
        error = raw.Error();
    }
    // The data must be on disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (written && error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (written && error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;

    if (!written || error != 0) {
        ::unlink(temporary.c_str());
        // No system error here means that the writer gave up or the stream failed without one.
        return fail(error != 0 ? Reason(error) : _("the new content could not be made"));
    }
    SyncFolder(folder);
    return true;
}
