/*
 * Checks the turning of photos at two levels: ResetExifOrientation on the bytes of a single
 * marker, and TurnQuarter followed by a save on whole JPEG files. The input is built here byte by
 * byte, so the place of the orientation value is known exactly. The results are compared with what
 * the command line tools exiv2 and jpegtran report, which must therefore be installed. The last
 * test makes the save fail and expects the old file to be intact.
 */
#include "app/common/JpegOrientation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <string>
#include <vector>
#include <wx/image.h>
#include <wx/log.h>

#include "app/common/MarkedJpegImage.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/CommandOutput.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Writes in the byte order the Exif header announces: 0x0112 becomes 01 12 when big and 12 01 when
// not.
void Put16(Bytes& b, uint16_t v, bool big)
{
    b.push_back(static_cast<unsigned char>(big ? v >> 8 : v & 0xFF));
    b.push_back(static_cast<unsigned char>(big ? v & 0xFF : v >> 8));
}

// Orders the two halves first and lets Put16 order the bytes in each: 8 becomes 00 00 00 08 when
// big and 08 00 00 00 when not.
void Put32(Bytes& b, uint32_t v, bool big)
{
    Put16(b, static_cast<uint16_t>(big ? v >> 16 : v & 0xFFFF), big);
    Put16(b, static_cast<uint16_t>(big ? v & 0xFFFF : v >> 16), big);
}

// An Exif APP1 payload whose first directory holds Make ("Vyn"), Orientation and a software name.
Bytes ExifWithOrientation(uint16_t orientation, bool big)
{
    // Offsets inside Exif data count from the byte after this six-byte prefix, so offset 0 is
    // index 6 of the vector.
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    b.push_back(big ? 'M' : 'I');
    b.push_back(big ? 'M' : 'I');
    Put16(b, 42, big);
    // The first directory starts at offset 8, right after the byte order mark (2), the number 42
    // (2) and this offset itself (4).
    Put32(b, 8, big);
    const uint16_t entries = 3;
    Put16(b, entries, big);
    // Comes to 50: header 8, entry count 2, three entries of 12 bytes, and 4 for the
    // next-directory offset. It must follow any change in the number of entries.
    const uint32_t strings = 8 + 2 + entries * 12 + 4;
    // Entries stand in ascending tag order, as TIFF demands. Four bytes including the final zero
    // just fit into the value field, so no offset is needed.
    Put16(b, 0x010F, big);  // Make, ASCII, inline
    Put16(b, 2, big);
    Put32(b, 4, big);
    b.insert(b.end(), {'V', 'y', 'n', 0});
    Put16(b, 0x0112, big);  // Orientation
    Put16(b, 3, big);
    Put32(b, 1, big);
    // A 16-bit value takes the first two bytes of the four-byte value field in either byte order;
    // the zero after it is padding.
    Put16(b, orientation, big);
    Put16(b, 0, big);
    Put16(b, 0x0131, big);  // Software, ASCII, at `strings`
    Put16(b, 2, big);
    // Nine letters and the final zero make 10 bytes, too many for the value field, so the entry
    // holds an offset instead.
    Put32(b, 10, big);
    Put32(b, strings, big);
    Put32(b, 0, big);  // no next directory
    const char software[10] = "turntests";
    b.insert(b.end(), software, software + 10);
    return b;
}

// A line feed at the end adds no empty line: "a\nb\n" gives two lines. After a last line without
// one the loop must break, because npos + 1 is 0 and would start again from the top.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

void AddMarker(MarkedJpegImage& photo, uint8_t code, const Bytes& data)
{
    JpegMarker* marker = new JpegMarker;
    marker->code = code;
    marker->length = static_cast<uint32_t>(data.size());
    marker->data = data;
    photo.GetMarkers().Append(marker);
}

// A 64 x 48 photo (not square, so the turn shows) with an Exif block saying "rotate 90", a comment and
// an XMP packet.
void WritePhoto(const std::string& path)
{
    MarkedJpegImage photo;
    // The false leaves the pixels uncleared, which is fine because the loop below writes each of
    // them.
    wxImage* image = new wxImage(64, 48, false);
    unsigned char* p = image->GetData();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x, p += 3) {
            // The largest values are 63 * 4 = 252 and 47 * 5 = 235, so nothing wraps in a byte.
            // The colours differ along both axes, which lets a turn in the wrong direction show.
            p[0] = static_cast<unsigned char>(x * 4);
            p[1] = static_cast<unsigned char>(y * 5);
            p[2] = static_cast<unsigned char>(x < 32 ? 40 : 220);
        }
    photo.SetImage(image);
    AddMarker(photo, 0xE1, ExifWithOrientation(6, false));
    // Exif and XMP share marker code 0xE1 and are told apart by the text at the start of the data,
    // here ended by a zero byte.
    const std::string xmp = "http://ns.adobe.com/xap/1.0/";
    Bytes xmpData(xmp.begin(), xmp.end());
    xmpData.push_back(0);
    const std::string packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    xmpData.insert(xmpData.end(), packet.begin(), packet.end());
    AddMarker(photo, 0xE1, xmpData);
    const std::string comment = "kept comment";
    AddMarker(photo, 0xFE, Bytes(comment.begin(), comment.end()));
    ASSERT_TRUE(photo.SaveFile(wxString::FromUTF8(path)));
}

// Overwrites the photo in place. A failed load or turn returns before SaveFile is called.
bool TurnAndSave(const std::string& path, bool clockwise)
{
    MarkedJpegImage photo;
    if (!photo.LoadFile(wxString::FromUTF8(path)))
        return false;
    return TurnQuarter(photo, clockwise) && photo.SaveFile(wxString::FromUTF8(path));
}

// Gives an invalid image when the file cannot be read, so callers can ask IsOk. wxImage counts
// references, so the pixels outlive the local photo.
wxImage Decode(const std::string& path)
{
    MarkedJpegImage photo;
    if (!photo.LoadFile(wxString::FromUTF8(path)) || !photo.GetImage())
        return wxImage();
    return *photo.GetImage();
}

// Averages over all colour bytes. b must be at least as large as a, because a's size alone sets
// the range that is read. The bytes are promoted to int before subtracting, so a negative
// difference does not wrap.
double MeanDifference(const wxImage& a, const wxImage& b)
{
    const size_t bytes = static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3;
    double sum = 0;
    for (size_t i = 0; i < bytes; ++i)
        sum += std::abs(a.GetData()[i] - b.GetData()[i]);
    return sum / bytes;
}

}  // namespace

TEST(JpegOrientation, ResetTouchesOnlyTheOrientationValue)
{
    struct Case
    {
        const char* what;
        Bytes marker;
        bool changed;
    };
    Bytes damaged = ExifWithOrientation(8, true);
    // Keeps 28 bytes: prefix, header, entry count and the Make entry. The orientation entry is
    // gone though the count still promises it.
    damaged.resize(6 + 8 + 2 + 12);  // the directory claims three entries, one fits
    Bytes notExif = {'h', 't', 't', 'p', ':', '/', '/'};
    Bytes badOrder = ExifWithOrientation(6, false);
    // Index 6 is the first byte of the byte order mark.
    badOrder[6] = 'X';
    // The result tells whether an orientation value was found, not whether bytes changed: the
    // upright photo gives true and stays as it was.
    const std::vector<Case> cases = {
        {"little-endian", ExifWithOrientation(6, false), true},
        {"big-endian", ExifWithOrientation(8, true), true},
        {"already upright", ExifWithOrientation(1, false), true},
        {"directory cut short", damaged, false},
        {"not Exif", notExif, false},
        {"no byte order", badOrder, false},
        {"empty", Bytes(), false},
    };
    for (const Case& c : cases) {
        Bytes marker = c.marker;
        EXPECT_EQ(ResetExifOrientation(marker), c.changed) << c.what;
        Bytes expected = c.marker;
        if (c.changed) {
            const bool big = expected[6] == 'M';
            // Index 36. An entry has tag (2), type (2) and count (4) before its value. The value 1
            // is then 00 01 in big-endian order and 01 00 in little-endian order.
            const size_t value = 6 + 8 + 2 + 12 + 8;  // second entry's value field
            expected[value] = big ? 0 : 1;
            expected[value + 1] = big ? 1 : 0;
        }
        EXPECT_EQ(marker, expected) << c.what;
    }
}

TEST(JpegOrientation, TurnedPhotoDiffersOnlyInOrientationAndMatchesLosslessRotation)
{
    ScratchDir dir;
    const std::string path = dir.File("turn.jpg");
    WritePhoto(path);
    const std::vector<std::string> before = Lines(CommandOutput("exiv2 -pa '" + path + "' 2>/dev/null"));
    ASSERT_FALSE(before.empty());
    const std::string reference = dir.File("reference.jpg");
    // Has to run before the turn below, which overwrites the source. Both sides of the photo are
    // multiples of 16, so -trim has no partial blocks to cut off.
    ASSERT_EQ(std::system(("jpegtran -rotate 90 -trim -outfile '" + reference + "' '" + path + "'").c_str()), 0);

    ASSERT_TRUE(TurnAndSave(path, true));

    const std::vector<std::string> after = Lines(CommandOutput("exiv2 -pa '" + path + "' 2>/dev/null"));
    ASSERT_EQ(after.size(), before.size());
    int orientations = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i].find("Exif.Image.Orientation") == 0) {
            // Counted because the loop would also pass if no orientation line were printed at all.
            ++orientations;
            EXPECT_NE(before[i].find("right, top"), std::string::npos) << before[i];
            EXPECT_NE(after[i].find("top, left"), std::string::npos) << after[i];
        }
        else
            EXPECT_EQ(after[i], before[i]);
    }
    EXPECT_EQ(orientations, 1);
    EXPECT_NE(CommandOutput("exiv2 -pc '" + path + "' 2>/dev/null").find("kept comment"), std::string::npos);

    const wxImage turned = Decode(path);
    const wxImage lossless = Decode(reference);
    ASSERT_TRUE(turned.IsOk() && lossless.IsOk());
    ASSERT_EQ(turned.GetWidth(), 48);
    ASSERT_EQ(turned.GetHeight(), 64);
    ASSERT_EQ(lossless.GetWidth(), 48);
    // A turn the wrong way would swap the blue halves, 180 off in each pixel, which alone makes a
    // mean of 60; the limit of 3 leaves room only for encoding losses.
    EXPECT_LT(MeanDifference(turned, lossless), 3.0);

    ASSERT_TRUE(TurnAndSave(path, false));
    EXPECT_EQ(Decode(path).GetWidth(), 64);
}

TEST(JpegOrientation, APhotoThatCannotBeSavedStaysByteForByte)
{
    struct Case
    {
        const char* what;
        bool readOnly;
        rlim_t sizeLimit;  // 0: none
    };
    for (const Case& c : {Case{"read-only photo", true, 0}, Case{"disk full", false, 512}}) {
        ScratchDir dir;
        const std::string path = dir.File("photo.jpg");
        WritePhoto(path);
        if (c.readOnly)
            chmod(path.c_str(), 0444);
        const std::string original = ReadFile(path);
        bool saved = true;
        {
            // The log silence and the size limit both end with this block, before the checks read
            // the file.
            wxLogNull quiet;
            std::unique_ptr<FileSizeLimit> limit;
            if (c.sizeLimit)
                limit = std::make_unique<FileSizeLimit>(c.sizeLimit);
            saved = TurnAndSave(path, true);
        }
        EXPECT_FALSE(saved) << c.what;
        EXPECT_EQ(ReadFile(path), original) << c.what;
    }
}
