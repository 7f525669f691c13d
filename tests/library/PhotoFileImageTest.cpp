#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <wx/image.h>

#include "tests/support/TestMedia.h"
#include "library/PhotoFileHead.h"
#include "library/PhotoFileImage.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

// Everything a read of the image tells, or what it threw: the image's type, size and comment and every
// EXIF, IPTC and XMP entry with its type and value.
template <typename Open>
std::string Describe(const std::string& path, Open open)
{
    std::ostringstream text;
    try {
        Exiv2::Image::AutoPtr image = open(path);
        image->readMetadata();
        text << image->mimeType() << ' ' << image->pixelWidth() << 'x' << image->pixelHeight() << " ["
             << image->comment() << "]\n";
        for (const Exiv2::Exifdatum& datum : image->exifData())
            text << datum.key() << ' ' << datum.typeName() << ' ' << datum.count() << " = " << datum.toString() << '\n';
        for (const Exiv2::Iptcdatum& datum : image->iptcData())
            text << datum.key() << ' ' << datum.typeName() << " = " << datum.toString() << '\n';
        for (const Exiv2::Xmpdatum& datum : image->xmpData())
            text << datum.key() << ' ' << datum.typeName() << " = " << datum.toString() << '\n';
        text << "xmp packet " << image->xmpPacket().size() << '\n';
    } catch (const std::exception& error) {
        text << "threw: " << error.what();
    }
    return text.str();
}

std::string ExivOwnRead(const std::string& path)
{
    return Describe(path, [](const std::string& p) { return Exiv2::ImageFactory::open(p); });
}

std::string OurRead(const std::string& path) { return Describe(path, OpenPhotoFileImage); }

// The read of the file's leading bytes, as the library's import makes it; "no head" where those bytes are
// not taken and the file is read as OurRead reads it.
std::string HeadRead(const std::string& path)
{
    PhotoFileHead head;
    if (!head.Read(wxString::FromUTF8(path.c_str()), true) || !head.HasMetadataBytes())
        return "no head";
    return Describe(path, [&head](const std::string&) {
        return Exiv2::ImageFactory::open(head.Data(), static_cast<long>(head.Size()));
    });
}

void Truncate(const wxString& path, long keep)
{
    const std::string bytes = ReadAll(path).substr(0, static_cast<size_t>(keep));
    FILE* file = fopen(path.fn_str(), "wb");
    ASSERT_NE(nullptr, file);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

}  // namespace

// The photo opened once reads as Exiv2's own open of the path reads it, for every kind of file a
// library folder holds under a photo's name: the same entries, types, sizes and errors.
TEST(PhotoFileImage, ReadsAsExiv2sOwnOpenOfThePath)
{
    Exiv2::XmpParser::initialize();
    const wxString folder = MakeTempFolder(wxT("opened-once"));
    const std::string longText(20000, 'd');  // past the first buffer of the file
    struct Case {
        const char* name;
        std::function<void(const wxString&)> make;
        bool readable;
        // Read from its leading bytes: a JPEG whose segments lead to its picture data.
        bool head;
    };
    const Case cases[] = {
        {"full.jpg",
         [&](const wxString& p) {
             WriteJpeg(p, 64, 48, 3);
             WriteMetadata(p, {{"Exif.Photo.DateTimeOriginal", "2012:01:02 03:04:05"},
                               {"Exif.GPSInfo.GPSLatitude", "10/1 20/1 30/1"},
                               {"Exif.GPSInfo.GPSLatitudeRef", "S"},
                               {"Xmp.dc.title", "lang=\"x-default\" Beach"},
                               {"Xmp.dc.description", "Dune"},
                               {"Iptc.Application2.Caption", "Coast"},
                               {"Iptc.Application2.Keywords", "sea"},
                               {"Iptc.Application2.Keywords", "sand"}});
         },
         true, true},
        {"bare.jpg", [](const wxString& p) { WriteJpeg(p, 32, 24, 4); }, true, true},
        {"long-xmp.jpg",
         [&](const wxString& p) {
             WriteJpeg(p, 48, 32, 5);
             WriteMetadata(p, {{"Exif.Image.Make", "Orvelle"}, {"Xmp.dc.description", longText}});
         },
         true, true},
        {"png-named.jpg",
         [](const wxString& p) {
             wxImage(20, 10).SaveFile(p, wxBITMAP_TYPE_PNG);
             WriteMetadata(p, {{"Exif.Image.Model", "QN"}, {"Xmp.dc.title", "png"}});
         },
         true, false},
        {"tiff-named.jpg",
         [](const wxString& p) {
             wxImage(20, 10).SaveFile(p, wxBITMAP_TYPE_TIF);
             WriteMetadata(p, {{"Exif.Image.Artist", "someone"}});
         },
         true, false},
        {"cut-in-metadata.jpg",
         [&](const wxString& p) {
             WriteJpeg(p, 48, 32, 6);
             WriteMetadata(p, {{"Exif.Image.Make", "Orvelle"}, {"Xmp.dc.description", longText}});
             Truncate(p, 9000);
         },
         false, false},
        {"cut-in-picture.jpg",
         [&](const wxString& p) {
             WriteJpeg(p, 200, 150, 7);
             WriteMetadata(p, {{"Exif.Image.Make", "Orvelle"}});
             Truncate(p, static_cast<long>(ReadAll(p).size() / 2));
         },
         true, true},
        {"text.jpg", [](const wxString& p) { WriteBytes(p, 5000, 'x'); }, false, false},
        {"empty.jpg", [](const wxString& p) { WriteBytes(p, 0); }, false, false},
        {"folder.jpg", [](const wxString& p) { mkdir(p.fn_str(), 0700); }, false, false},
        {"missing.jpg", [](const wxString&) {}, false, false},
        // More metadata than the first read takes: the bytes are read on to the picture data.
        {"past-first-read.jpg",
         [&](const wxString& p) {
             WriteJpeg(p, 48, 32, 10);
             WriteMetadata(p, {{"Exif.Photo.UserComment", std::string(60000, 'u')},
                               {"Exif.Photo.DateTimeOriginal", "2013:02:03 04:05:06"},
                               {"Xmp.dc.description", longText}});
         },
         true, true},
        // Fill bytes before a marker belong to it; other bytes between segments are skipped by Exiv2
        // and left to its own reading.
        {"filled.jpg",
         [&](const wxString& p) {
             WriteJpeg(p, 48, 32, 11);
             WriteMetadata(p, {{"Exif.Image.Make", "Orvelle"}, {"Xmp.dc.title", "filled"}});
             InsertAfterFirstSegment(p, std::string(3, '\xff'));
         },
         true, true},
        {"padded.jpg",
         [&](const wxString& p) {
             WriteJpeg(p, 48, 32, 12);
             WriteMetadata(p, {{"Exif.Image.Make", "Orvelle"}, {"Xmp.dc.title", "padded"}});
             InsertAfterFirstSegment(p, std::string(3, '\0'));
         },
         true, false},
        // Cut right after the start of its picture data, and right at it (Exiv2 then stops at the end).
        {"cut-after-scan-marker.jpg",
         [&](const wxString& p) {
             WriteJpeg(p, 48, 32, 13);
             WriteMetadata(p, {{"Exif.Image.Make", "Orvelle"}});
             const std::string bytes = ReadAll(p);
             Truncate(p, static_cast<long>(bytes.find("\xff\xda") + 4));
         },
         true, true},
        {"cut-at-scan-marker.jpg",
         [&](const wxString& p) {
             WriteJpeg(p, 48, 32, 14);
             WriteMetadata(p, {{"Exif.Image.Make", "Orvelle"}});
             const std::string bytes = ReadAll(p);
             Truncate(p, static_cast<long>(bytes.find("\xff\xda")));
         },
         true, false},
    };
    for (const Case& c : cases) {
        const wxString path = folder + wxT("/") + c.name;
        c.make(path);
        const std::string reference = ExivOwnRead(Utf8(path));
        EXPECT_EQ(c.readable, reference.rfind("threw: ", 0) != 0) << c.name << ": " << reference;
        EXPECT_EQ(reference, OurRead(Utf8(path))) << c.name;
        EXPECT_EQ(c.head ? reference : "no head", HeadRead(Utf8(path))) << c.name;
    }
    // What the cases are there for.
    const std::string full = OurRead(Utf8(folder + wxT("/full.jpg")));
    for (const char* shown : {"image/jpeg 64x48", "Exif.GPSInfo.GPSLatitude", "Iptc.Application2.Keywords",
                              "Xmp.dc.description"})
        EXPECT_NE(std::string::npos, full.find(shown)) << shown;
    EXPECT_NE(std::string::npos, OurRead(Utf8(folder + wxT("/long-xmp.jpg"))).find(longText));
    EXPECT_EQ(0u, OurRead(Utf8(folder + wxT("/tiff-named.jpg"))).rfind("image/tiff", 0));
    const std::string past = OurRead(Utf8(folder + wxT("/past-first-read.jpg")));
    EXPECT_NE(std::string::npos, past.find(std::string(60000, 'u')));
    EXPECT_NE(std::string::npos, past.find("2013:02:03 04:05:06"));
    EXPECT_NE(std::string::npos, OurRead(Utf8(folder + wxT("/padded.jpg"))).find("padded"));
    EXPECT_NE(std::string::npos, OurRead(Utf8(folder + wxT("/filled.jpg"))).find("filled"));
}

// The leading bytes' size and time are the file's own, as one look at it gives them, whether or not the
// metadata is read; what is not a regular file is refused.
TEST(PhotoFileImage, LeadingBytesCarryTheFilesSizeAndTime)
{
    const wxString folder = MakeTempFolder(wxT("head-times"));
    const wxString photo = folder + wxT("/p.jpg"), folderPath = folder + wxT("/sub.jpg");
    WriteJpeg(photo, 64, 48, 15);
    mkdir(folderPath.fn_str(), 0700);
    struct stat info {};
    ASSERT_EQ(0, stat(photo.fn_str(), &info));
    for (const bool metadata : {true, false}) {
        PhotoFileHead head;
        ASSERT_TRUE(head.Read(photo, metadata));
        EXPECT_EQ(static_cast<int64_t>(info.st_size), head.Length());
        EXPECT_EQ(wxDateTime(static_cast<time_t>(info.st_mtime)), head.Modified());
        EXPECT_EQ(metadata, head.HasMetadataBytes());
        EXPECT_FALSE(head.Read(folderPath, metadata));
        EXPECT_FALSE(head.Read(folder + wxT("/none.jpg"), metadata));
    }
}

// A name that is not a plain path goes to Exiv2's own open as it stands.
TEST(PhotoFileImage, OtherNamesGoToExiv2sOwnOpen)
{
    Exiv2::XmpParser::initialize();
    for (const char* name : {"", "relative/none.jpg", "file:///none/none.jpg"})
        EXPECT_EQ(ExivOwnRead(name), OurRead(name)) << name;
}

// The file is opened once: the read goes on in the file that was opened, even when another takes its name
// between the type check and the reading of the metadata.
TEST(PhotoFileImage, ReadsTheFileItOpened)
{
    Exiv2::XmpParser::initialize();
    const wxString folder = MakeTempFolder(wxT("opened-file"));
    const wxString path = folder + wxT("/p.jpg"), other = folder + wxT("/other.jpg");
    WriteJpeg(path, 64, 48, 8);
    WriteMetadata(path, {{"Xmp.dc.title", "first"}});
    WriteJpeg(other, 32, 24, 9);
    WriteMetadata(other, {{"Xmp.dc.title", "second"}});
    Exiv2::Image::AutoPtr image = OpenPhotoFileImage(Utf8(path));
    ASSERT_EQ(0, rename(other.fn_str(), path.fn_str()));
    image->readMetadata();
    EXPECT_EQ(64, image->pixelWidth());
    EXPECT_EQ("lang=\"x-default\" first", image->xmpData()["Xmp.dc.title"].toString());
}

#pragma GCC diagnostic pop
