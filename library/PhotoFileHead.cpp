#include "library/PhotoFileHead.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/FileTimes.h"

namespace {

// The first read: a camera's EXIF segment with its preview and an XMP packet mostly fit.
constexpr size_t firstRead = 64 * 1024;
// Metadata beyond this is left to Exiv2's own reading of the file.
constexpr size_t largestHead = 16 * 1024 * 1024;
// Exiv2 reads a segment's first 36 bytes at once, past the end of a shorter one: the bytes it could
// reach after the last segment before the picture data.
constexpr size_t beyondScanMarker = 64;

class Descriptor {
public:
    explicit Descriptor(int value) : value(value) {}
    ~Descriptor()
    {
        if (value >= 0)
            close(value);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int value;
};

}  // namespace

PhotoFileHead::PhotoFileHead() = default;

PhotoFileHead::~PhotoFileHead() = default;

bool PhotoFileHead::Read(const wxString& path, bool metadata)
{
    filled = 0;
    headSize = 0;
    length = -1;
    // Not blocking on a pipe that has taken a photo's name; a file that cannot be opened is still looked
    // at as before, and Exiv2 then fails on it as it would.
    const Descriptor file(open(path.fn_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.value < 0)
        return GetFileLengthAndTime(path, length, modified);
    struct stat info {};
    if (fstat(file.value, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    length = static_cast<int64_t>(info.st_size);
    modified = wxDateTime(static_cast<time_t>(info.st_mtime));
    if (metadata)
        headSize = WalkSegments(file.value);
    return true;
}

bool PhotoFileHead::Have(int descriptor, size_t end)
{
    if (end <= filled)
        return true;
    if (static_cast<int64_t>(end) > length || end > largestHead)
        return false;
    const size_t target = std::min<size_t>(static_cast<size_t>(length), std::max(end, filled + firstRead));
    if (bytes.size() < target)
        bytes.resize(target);
    while (filled < target) {
        const ssize_t got = pread(descriptor, bytes.data() + filled, target - filled, static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    return end <= filled;
}

size_t PhotoFileHead::WalkSegments(int descriptor)
{
    if (!Have(descriptor, 2) || bytes[0] != 0xff || bytes[1] != 0xd8)
        return 0;
    size_t at = 2;
    for (;;) {
        // A marker, after any number of fill bytes; anything else between segments is left to Exiv2.
        if (!Have(descriptor, at + 2) || bytes[at] != 0xff)
            return 0;
        while (bytes[at + 1] == 0xff)
            if (!Have(descriptor, ++at + 2))
                return 0;
        const unsigned char marker = bytes[at + 1];
        if (marker == 0xda || marker == 0xd9) {
            // Start of scan or end of image: where Exiv2 stops.
            const size_t end = std::min<size_t>(at + 2 + beyondScanMarker, static_cast<size_t>(length));
            return Have(descriptor, end) ? end : 0;
        }
        // Markers without a length (a restart, another start of image) do not belong before the picture.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
            return 0;
        if (!Have(descriptor, at + 4))
            return 0;
        const size_t segment = static_cast<size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
        if (segment < 2)
            return 0;
        at += 2 + segment;
    }
}
