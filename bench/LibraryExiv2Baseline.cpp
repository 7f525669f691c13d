// The reference for the library import's file side: libexiv2 reading, from each file, the fields that a
// picture row holds (size, date taken, position, title, description, keywords); and the bench's own writing
// of the date a camera puts in its photos.
#include <string>
#include <sys/stat.h>
#include <vector>

// Exiv2 0.27 declares its smart pointers as std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

template <typename Data, typename Key>
size_t TextLength(const Data& data, const char* name)
{
    auto it = data.findKey(Key(name));
    return it == data.end() ? 0 : it->toString().size();
}

}  // namespace

size_t Exiv2ReadRowFields(const std::vector<std::string>& paths)
{
    static const bool initialised = [] {
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::error);
        return true;
    }();
    (void)initialised;
    size_t read = 0;
    for (const std::string& path : paths) {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0)
            continue;
        try {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
            image->readMetadata();
            const Exiv2::ExifData& exif = image->exifData();
            const Exiv2::XmpData& xmp = image->xmpData();
            const Exiv2::IptcData& iptc = image->iptcData();
            size_t length = TextLength<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Photo.DateTimeOriginal");
            length += TextLength<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.GPSInfo.GPSLatitude");
            length += TextLength<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.GPSInfo.GPSLatitudeRef");
            length += TextLength<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.GPSInfo.GPSLongitude");
            length += TextLength<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.GPSInfo.GPSLongitudeRef");
            length += TextLength<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.dc.description");
            const size_t title = TextLength<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.dc.title");
            const size_t keywords = TextLength<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.dc.subject");
            length += title + keywords;
            // A row takes the IPTC caption and keywords only where the XMP has no title or keywords.
            if (title == 0)
                length += TextLength<Exiv2::IptcData, Exiv2::IptcKey>(iptc, "Iptc.Application2.Caption");
            if (keywords == 0)
                length += TextLength<Exiv2::IptcData, Exiv2::IptcKey>(iptc, "Iptc.Application2.Keywords");
            if (length > 0)
                ++read;
        } catch (const std::exception&) {
        }
    }
    return read;
}

bool Exiv2WriteDateTaken(const std::string& path, const std::string& date)
{
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        image->exifData()["Exif.Photo.DateTimeOriginal"] = date;
        image->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

#pragma GCC diagnostic pop
