/*
 * Finds or makes the local file for an upload and removes a temporary copy when the object dies,
 * so the object must outlive the transfer that reads Path().
 */
#include "sharing/UploadFile.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>

#include "library/ContentItem.h"
#include "library/VynNode.h"

UploadFile::~UploadFile()
{
    if (!copyPath.empty())
        unlink(copyPath.c_str());
}

bool UploadFile::Prepare(ContentItem* item)
{
    if (!item || !item->ownerNode)
        return false;
    if (item->ownerNode->GetTypeFlags() & NODE_DISK) {
        path = item->path.utf8_string();
        return true;
    }
    std::string templ = wxFileName::GetTempDir().utf8_string() + "/VQIXXXXXX";
    // mkstemp creates the file and writes its unique name into templ, so the name is already taken
    // when the copy starts.
    const int fd = mkstemp(templ.data());
    if (fd < 0)
        return false;
    close(fd);
    // Recorded before the copy is tried, so the destructor removes the file after a failed copy
    // too.
    copyPath = templ;
    wxString target = wxString::FromUTF8(templ);
    if (!item->ownerNode->CopyItemFile(item, target))
        return false;
    path = copyPath;
    return true;
}

std::string UploadFile::Name() const
{
    return wxFileName(wxString::FromUTF8(path)).GetFullName().utf8_string();
}

long long UploadFile::Size() const
{
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<long long>(info.st_size);
}

std::string HeaderSafe(const std::string& value)
{
    std::string safe = value;
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and be
    // replaced as well.
    for (char& c : safe)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '_';
    return safe;
}
