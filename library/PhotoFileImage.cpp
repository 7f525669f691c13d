#include "library/PhotoFileImage.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// A file source whose opening after the first only goes back to the start, and whose closing waits for
// the image to let go of it.
class FileOpenedOnce : public Exiv2::FileIo {
public:
    explicit FileOpenedOnce(const std::string& path) : Exiv2::FileIo(path) {}

    int open() override
    {
        // At the start, as a fresh open finds it: Exiv2 has mostly gone back there already, and seeking
        // (a system call) also clears the end-of-file mark. A file left in error is opened afresh.
        if (isopen() && !error() && ((tell() == 0 && !eof()) || seek(0, Exiv2::BasicIo::beg) == 0))
            return 0;
        Exiv2::FileIo::close();  // the open below calls close(), which is ours
        return Exiv2::FileIo::open();
    }

    int close() override { return 0; }
};

}  // namespace

Exiv2::Image::AutoPtr OpenPhotoFileImage(const std::string& path)
{
    // Exiv2 hands a URL, "-" and other names with a scheme to sources of their own: only a plain path
    // (absolute, as every library path is) takes the file opened once.
    if (path.empty() || path[0] != '/')
        return Exiv2::ImageFactory::open(path);
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(Exiv2::BasicIo::AutoPtr(new FileOpenedOnce(path)));
    if (!image.get())
        throw Exiv2::Error(Exiv2::kerFileContainsUnknownImageType, path);
    return image;
}

#pragma GCC diagnostic pop
