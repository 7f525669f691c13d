// Camera portraits are stored on their side with an Exif Orientation; the library's loaders give every
// view the photo as it is seen, checked against ImageMagick's own turning of the same file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "app/common/JpegOrientation.h"
#include "app/common/MarkedJpegImage.h"
#include "library/ContentItem.h"
#include "library/NodeDisk.h"
#include "tests/support/TestMedia.h"

namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 32;

// Four flat quadrants of different colours, so that every turn and mirror puts a different one first.
void WriteQuadrants(const wxString& path, int orientation)
{
    wxImage image(kWidth, kHeight, false);
    const unsigned char colours[4][3] = {{230, 20, 20}, {20, 200, 20}, {20, 20, 230}, {230, 230, 20}};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char* c = colours[(y >= kHeight / 2) * 2 + (x >= kWidth / 2)];
            image.SetRGB(x, y, c[0], c[1], c[2]);
        }
    image.SetOption(wxIMAGE_OPTION_QUALITY, 95);
    ASSERT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_JPEG));
    WriteMetadata(path, {{"Exif.Image.Orientation", std::to_string(orientation)}});
}

// ImageMagick's picture of the file as it is seen.
wxImage AutoOriented(const wxString& path)
{
    const wxString ppm = path + wxT(".ppm");
    const std::string command =
        "convert '" + std::string(path.utf8_str()) + "' -auto-orient '" + std::string(ppm.utf8_str()) + "'";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    wxImage image;
    EXPECT_TRUE(image.LoadFile(ppm, wxBITMAP_TYPE_PNM)) << "ImageMagick wrote no picture for " << path;
    return image;
}

// The largest difference of any channel at the centre of each quadrant (away from JPEG's edge ringing).
int QuadrantDifference(const wxImage& a, const wxImage& b)
{
    int worst = 0;
    for (int qy = 0; qy < 2; ++qy)
        for (int qx = 0; qx < 2; ++qx) {
            const int x = a.GetWidth() * (1 + 2 * qx) / 4;
            const int y = a.GetHeight() * (1 + 2 * qy) / 4;
            worst = std::max({worst, std::abs(a.GetRed(x, y) - b.GetRed(x, y)),
                              std::abs(a.GetGreen(x, y) - b.GetGreen(x, y)),
                              std::abs(a.GetBlue(x, y) - b.GetBlue(x, y))});
        }
    return worst;
}

}  // namespace

TEST(UprightPhotos, EveryOrientationIsShownAndMeasuredAsImageMagickTurnsIt)
{
    const wxString folder = MakeTempFolder(wxT("upright"));
    NodeDisk node;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("Orientation " + std::to_string(orientation));
        const wxString path = folder + wxString::Format(wxT("/portrait%d.jpg"), orientation);
        WriteQuadrants(path, orientation);
        const wxImage expected = AutoOriented(path);
        ASSERT_TRUE(expected.IsOk());
        const bool sideways = orientation >= 5;
        ASSERT_EQ(sideways ? kHeight : kWidth, expected.GetWidth()) << "ImageMagick did not turn the file";
        EXPECT_EQ(static_cast<unsigned>(orientation), ReadPhotoOrientation(path));

        // The grid's tile, unscaled in a box larger than the photo.
        CIPhoto tile(path);
        wxImage thumbnail;
        ASSERT_TRUE(node.LoadThumbnail(thumbnail, path, wxSize(200, 200), &tile));
        ASSERT_EQ(expected.GetSize(), thumbnail.GetSize());
        EXPECT_LE(QuadrantDifference(expected, thumbnail), 24);
        EXPECT_EQ(expected.GetSize(), wxSize(tile.width, tile.height));

        // The single view and the slide show.
        CIPhoto photo(path);
        photo.ownerNode = &node;
        ASSERT_TRUE(photo.LoadFullImage());
        const wxImage& full = *photo.fullImage->GetImage();
        ASSERT_EQ(expected.GetSize(), full.GetSize());
        EXPECT_LE(QuadrantDifference(expected, full), 24);
        EXPECT_EQ(expected.GetSize(), wxSize(photo.width, photo.height));

        // The details list's size, read from the metadata alone.
        CIPhoto listed(path);
        ASSERT_TRUE(node.ReadPhotoInfo(&listed));
        EXPECT_EQ(expected.GetSize(), wxSize(listed.width, listed.height));
    }
}

TEST(UprightPhotos, ATurnedPhotoFitsItsBoxAsItIsSeen)
{
    const wxString folder = MakeTempFolder(wxT("uprightfit"));
    const wxString path = folder + wxT("/portrait.jpg");
    WriteQuadrants(path, 6);
    wxImage image;
    wxSize box(32, 32);
    wxSize full;
    ASSERT_TRUE(LoadImageScaled(image, path, box, full));
    // 48 x 32 stored, seen as 32 x 48, fitted into 32 x 32: 21 x 32 (single precision, truncated).
    EXPECT_EQ(wxSize(kHeight, kWidth), full);
    EXPECT_EQ(wxSize(21, 32), image.GetSize());
    EXPECT_EQ(box, image.GetSize());
}

// An APP1 marker (FF E1, big-endian length that counts itself) carrying `payload`.
std::string App1(const std::string& payload)
{
    const size_t length = payload.size() + 2;
    return std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + payload;
}

// "Exif\0\0", a little-endian TIFF header and a first directory holding only Orientation.
std::string ExifWithOrientation(int orientation)
{
    std::string tiff("II\x2A\0\x08\0\0\0", 8);
    tiff += std::string("\x01\0", 2);                             // one entry
    tiff += std::string("\x12\x01\x03\0\x01\0\0\0", 8);          // tag 0x0112, SHORT, count 1
    tiff += static_cast<char>(orientation) + std::string(3, '\0');  // value, padded to four bytes
    tiff += std::string(4, '\0');                                  // no next directory
    return std::string("Exif\0\0", 6) + tiff;
}

TEST(UprightPhotos, TheFirstExifMarkerTurnsTheThumbnailWhateverMarkersSurroundIt)
{
    const wxString folder = MakeTempFolder(wxT("uprightmarkers"));
    const wxString plain = folder + wxT("/plain.jpg");
    std::string bytes;
    {
        wxImage image(kWidth, kHeight, true);
        ASSERT_TRUE(image.SaveFile(plain, wxBITMAP_TYPE_JPEG));
        wxFile file(plain);
        bytes.resize(static_cast<size_t>(file.Length()));
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()), file.Read(&bytes[0], bytes.size()));
    }
    const std::string xmp = App1(std::string("http://ns.adobe.com/xap/1.0/", 28) + '\0' + "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");
    // 48 x 32 stored; in a 32 x 32 box a turned one is 21 x 32, an upright one 32 x 21.
    struct Case
    {
        const char* what;
        std::string markers;
        unsigned int orientation;
    };
    const Case cases[] = {
        {"no marker", "", 1},
        {"XMP before the Exif marker", xmp + App1(ExifWithOrientation(6)), 6},
        {"a preview's Exif after the photo's", App1(ExifWithOrientation(6)) + App1(ExifWithOrientation(1)), 6},
        {"an upright photo with a turned preview", App1(ExifWithOrientation(1)) + App1(ExifWithOrientation(8)), 1},
    };
    for (const Case& c : cases) {
        const wxString path = folder + wxT("/marked.jpg");
        {
            // Right after the start-of-image marker.
            wxFile file(path, wxFile::write);
            const std::string spliced = bytes.substr(0, 2) + c.markers + bytes.substr(2);
            ASSERT_TRUE(file.Write(spliced.data(), spliced.size())) << c.what;
        }
        EXPECT_EQ(c.orientation, ReadPhotoOrientation(path)) << c.what;
        wxImage image;
        wxSize box(32, 32);
        wxSize full;
        ASSERT_TRUE(LoadImageScaled(image, path, box, full)) << c.what;
        const bool turned = OrientationSwapsSides(c.orientation);
        EXPECT_EQ(turned ? wxSize(kHeight, kWidth) : wxSize(kWidth, kHeight), full) << c.what;
        EXPECT_EQ(turned ? wxSize(21, 32) : wxSize(32, 21), image.GetSize()) << c.what;
    }
}

TEST(UprightPhotos, APhotoSavedAfterItIsShownIsUprightWithAnUprightTag)
{
    const wxString folder = MakeTempFolder(wxT("uprightsave"));
    const wxString path = folder + wxT("/portrait.jpg");
    WriteQuadrants(path, 8);
    const wxImage expected = AutoOriented(path);
    NodeDisk node;
    CIPhoto photo(path);
    photo.ownerNode = &node;
    ASSERT_TRUE(photo.LoadFullImage());
    ASSERT_TRUE(photo.SaveFullImage());
    EXPECT_EQ(1u, ReadPhotoOrientation(path)) << "a second turn would follow on every later load";
    wxImage saved;
    ASSERT_TRUE(saved.LoadFile(path, wxBITMAP_TYPE_JPEG));
    ASSERT_EQ(expected.GetSize(), saved.GetSize());
    EXPECT_LE(QuadrantDifference(expected, saved), 24);
}

TEST(UprightPhotos, FilesWithoutAnOrientationReadAsUpright)
{
    const wxString folder = MakeTempFolder(wxT("uprightnone"));
    const wxString plain = folder + wxT("/plain.jpg");
    WriteJpeg(plain, 16, 16);
    EXPECT_EQ(1u, ReadPhotoOrientation(plain));
    WriteBytes(folder + wxT("/short.jpg"), 3, '\xFF');
    EXPECT_EQ(1u, ReadPhotoOrientation(folder + wxT("/short.jpg")));
    EXPECT_EQ(1u, ReadPhotoOrientation(folder + wxT("/missing.jpg")));
}
