// The reference for the library import's file side: libexiv2 reading, from each file, the fields that a
// picture row holds (size, date taken and the row's date columns made from it, position, title,
// description, keywords, rating), with the orientation for a thumbnail; and the bench's own writing of the
// date a camera puts in its photos.
#include <cstdio>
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

// The row's year, month, day and date text from the camera's "YYYY:MM:DD HH:MM:SS": its local time as it
// stands. The length of the text, 0 for another form.
size_t DateColumns(const std::string& text)
{
    int parts[6];
    if (text.size() != 19 || sscanf(text.c_str(), "%4d:%2d:%2d %2d:%2d:%2d", &parts[0], &parts[1], &parts[2],
                                    &parts[3], &parts[4], &parts[5]) != 6)
        return 0;
    char columns[64];
    const int length = snprintf(columns, sizeof columns, "%04d-%02d-%02d %02d:%02d:%02d", parts[0], parts[1],
                                parts[2], parts[3], parts[4], parts[5]);
    return length > 0 ? static_cast<size_t>(length) : 0;
}

}  // namespace

size_t Exiv2ReadRowFields(const std::vector<std::string>& paths, bool orientation)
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
            auto taken = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
            size_t length = taken == exif.end() ? 0 : DateColumns(taken->toString());
            length += static_cast<size_t>(info.st_size > 0);
            length += TextLength<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.GPSInfo.GPSLatitude");
            length += TextLength<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.GPSInfo.GPSLatitudeRef");
            length += TextLength<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.GPSInfo.GPSLongitude");
            length += TextLength<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.GPSInfo.GPSLongitudeRef");
            length += TextLength<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.dc.description");
            const size_t title = TextLength<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.dc.title");
            const size_t keywords = TextLength<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.dc.subject");
            length += title + keywords;
            length += TextLength<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.xmp.Rating");
            if (orientation)
                length += TextLength<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.Orientation");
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
