/*
 * Checks PhotoMetadata on real files: JPEGs and PNGs are made in temporary folders, tagged through
 * WriteMetadata or directly through Exiv2, then read or written by the class and compared with
 * fixed values. Where a test writes, a second PhotoMetadata on the same path reads the result, so
 * values still held in memory cannot pass for stored ones. The exiv2 command-line tool serves as
 * an independent witness where it is installed. The static parsers and formatters are checked by
 * tables and, for coordinates and dates, against a slower reference reading.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <limits>
#include <utility>
#include <vector>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include "LibraryTestEnvironment.h"
#include "tests/support/TestMedia.h"
#include "tests/support/ToolkitAssertionsFail.h"
#include "library/PhotoMetadata.h"

namespace {

// Makes a 120 x 90 JPEG and returns its path. The size matters to callers:
// ExifValuesAndDisplayTexts expects it back as "120 x 90".
wxString FreshJpeg(const wxString& name)
{
    const wxString path = MakeTempFolder(wxT("meta")) + wxT("/") + name;
    WriteJpeg(path, 120, 90);
    return path;
}

}  // namespace

// The file time a photo without a date takes is wxFileName's modification time, to the millisecond,
// and invalid for what is not a regular file.
TEST(PhotoMetadata, ModificationTimeIsTheFileNameOne)
{
    const wxString folder = MakeTempFolder(wxT("mtime"));
    const wxString path = folder + wxT("/t.jpg");
    WriteJpeg(path, 16, 16, 1);
    // utimensat takes the access time first and the modification time second. The two differ by
    // 123 seconds and in their fractions, so a mix-up of the two or a different cut of the second
    // would show.
    const timespec times[2] = {{1300000000, 123456789}, {1300000123, 987654321}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.fn_str(), times, 0));
    const wxDateTime expected = wxFileName(path).GetModificationTime();
    ASSERT_TRUE(expected.IsValid());
    EXPECT_EQ(expected.GetValue(), PhotoMetadata::GetModificationTime(path).GetValue());
    // A folder exists and has a modification time of its own, so the invalid result here rests on
    // the file type and not on a failed lookup.
    EXPECT_FALSE(PhotoMetadata::GetModificationTime(folder).IsValid());
    EXPECT_FALSE(PhotoMetadata::GetModificationTime(folder + wxT("/none.jpg")).IsValid());
}

TEST(PhotoMetadata, NonJpegIsNotOpened)
{
    const wxString path = MakeTempFolder(wxT("png")) + wxT("/p.png");
    wxImage(8, 8).SaveFile(path, wxBITMAP_TYPE_PNG);
    PhotoMetadata metadata(path);
    // A false result does not mean an empty object: the date is still filled from the file time,
    // which callers may rely on for files without metadata.
    EXPECT_FALSE(metadata.Read());
    EXPECT_TRUE(metadata.date.IsValid());
    EXPECT_EQ(wxFileName(path).GetModificationTime(), metadata.date);
    EXPECT_FALSE(metadata.FormatProperties(2).empty());
}

// The XMP title wins over the IPTC caption, which serves as the title only when there is no XMP
// one.
TEST(PhotoMetadata, TitleAndKeywordPriorities)
{
    const wxString both = FreshJpeg(wxT("both.jpg"));
    // The language qualifier before "Beach" must not end up in the title. The two keyword entries
    // are separate IPTC records of the same key and are joined by a comma without a blank, giving
    // "sea,sun".
    WriteMetadata(both, {{"Exif.Image.Make", "Orvelle"},
                         {"Xmp.dc.title", "lang=\"x-default\" Beach"},
                         {"Iptc.Application2.Caption", "Coast"},
                         {"Iptc.Application2.Keywords", "sea"},
                         {"Iptc.Application2.Keywords", "sun"}});
    PhotoMetadata first(both);
    ASSERT_TRUE(first.Read());
    EXPECT_EQ(wxT("Beach"), first.title);
    EXPECT_EQ(wxT("sea,sun"), first.keywords);
    EXPECT_EQ(wxT("Orvelle"), first.FormatProperties(0));

    const wxString iptcOnly = FreshJpeg(wxT("iptc.jpg"));
    WriteMetadata(iptcOnly, {{"Exif.Image.Make", "Orvelle"}, {"Iptc.Application2.Caption", "Coast"}});
    PhotoMetadata second(iptcOnly);
    ASSERT_TRUE(second.Read());
    EXPECT_EQ(wxT("Coast"), second.title);
}

// A caption and keywords in bytes that are no UTF-8 (as another program may have written them) are kept,
// each ill-formed sequence as one U+FFFD per maximal subpart, and encode again as UTF-8 for the library.
TEST(PhotoMetadata, TextsThatAreNoUtf8AreKeptWithReplacementCharacters)
{
    ToolkitAssertionsFail assertionsFail;
    const std::string fffd = "\xEF\xBF\xBD";
    // How many marks a sequence gives depends on how far it is well formed. F4 may only be
    // followed by 80 to 8F, so F4 9D 9D 9D breaks at once and each of its four bytes counts alone.
    // F0 9F 98 is a correct beginning that merely ends too soon, so its three bytes give one mark.
    // ED B0 80 and C0 AF also fail at their first byte, giving three and two.
    const struct {
        const char* what;
        std::string written, read;
    } cases[] = {
        {"valid UTF-8", "Caf\xC3\xA9 \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"past U+10FFFF", "Coast \xF4\x9D\x9D\x9D", "Coast " + fffd + fffd + fffd + fffd},
        {"a surrogate", "Coast \xED\xB0\x80!", "Coast " + fffd + fffd + fffd + "!"},
        {"an overlong form", "Coast \xC0\xAF", "Coast " + fffd + fffd},
        {"Latin-1", "Caf\xE9", "Caf" + fffd},
        {"a cut sequence at the end", "Coast \xF0\x9F\x98", "Coast " + fffd},
    };
    for (const auto& c : cases) {
        const wxString path = FreshJpeg(wxT("texts.jpg"));
        WriteMetadata(path, {{"Exif.Image.Make", "Orvelle"}, {"Iptc.Application2.Caption", c.written},
                             {"Iptc.Application2.Keywords", c.written}});
        PhotoMetadata metadata(path);
        ASSERT_TRUE(metadata.Read()) << c.what;
        EXPECT_EQ(metadata.title.utf8_string(), c.read) << c.what;
        EXPECT_EQ(metadata.keywords.utf8_string(), c.read) << c.what;
        // The shorter library read must decode the same bytes in the same way, or a title would
        // differ between the two reads.
        PhotoMetadata row(path);
        ASSERT_TRUE(row.ReadLibraryFields()) << c.what;
        EXPECT_EQ(row.title, metadata.title) << c.what;
    }
}

TEST(PhotoMetadata, ExifValuesAndDisplayTexts)
{
    const wxString path = FreshJpeg(wxT("exif.jpg"));
    // The version is given as character codes: 48 50 50 49 is "0221", read as 2 + 2 * 0.1 + 1 *
    // 0.01 = 2.21. The longitude has two zero denominators, so only its 5 seconds count.
    WriteMetadata(path, {{"Exif.Photo.ExposureTime", "1/250"},
                         {"Exif.Photo.FNumber", "28/10"},
                         {"Exif.Photo.FocalLength", "63/10"},
                         {"Exif.Photo.Flash", "16"},
                         {"Exif.Photo.ExifVersion", "48 50 50 49"},
                         {"Exif.Photo.DateTimeOriginal", "2009:03:05 14:07:09"},
                         {"Exif.GPSInfo.GPSLatitude", "48/1 45/1 3050/100"},
                         {"Exif.GPSInfo.GPSLatitudeRef", "S"},
                         {"Exif.GPSInfo.GPSLongitude", "0/0 1/0 5/1"},
                         {"Exif.GPSInfo.GPSLongitudeRef", "W"}});
    PhotoMetadata metadata(path);
    ASSERT_TRUE(metadata.Read());
    EXPECT_EQ(wxT("1/250"), metadata.FormatProperties(6));
    EXPECT_EQ(wxT("F 2.8"), metadata.FormatProperties(7));
    EXPECT_EQ(wxT("6.3 mm"), metadata.FormatProperties(5));
    EXPECT_EQ(wxT("No, compulsory"), metadata.FormatProperties(4));
    EXPECT_NEAR(2.21, metadata.exifVersion, 1e-9);
    // The file was made just now, so this date can only come from the tag and shows that the tag
    // goes before the file time. The wxDateTime constructor takes the day first, then month and
    // year.
    EXPECT_EQ(wxDateTime(5, wxDateTime::Mar, 2009, 14, 7, 9), metadata.date);
    // 3050/100 is 30.5 seconds, so the value is 48 + (45 + 30.5 / 60) / 60, about 48.7585, and the
    // reference S makes it negative.
    EXPECT_NEAR(-(48 + (45 + 30.5 / 60.0) / 60.0), metadata.latitude, 1e-9);
    // Zero denominators read as 0, not as infinity.
    EXPECT_NEAR(-(5 / 3600.0), metadata.longitude, 1e-9);
    EXPECT_EQ(wxT("120 x 90"), metadata.FormatProperties(30));
    EXPECT_EQ(wxT(""), metadata.FormatProperties(14));
}

TEST(PhotoMetadata, ParsersAndFormattersTable)
{
    // A text without a slash is no rational: "5" gives 0, not 5. A zero denominator or a numerator
    // that is no number gives 0 as well.
    struct {
        const wxChar* text;
        double value;
    } rationals[] = {{wxT("28/10"), 2.8}, {wxT("5"), 0}, {wxT(""), 0}, {wxT("4/0"), 0}, {wxT("x/2"), 0}};
    for (const auto& c : rationals)
        EXPECT_DOUBLE_EQ(c.value, PhotoMetadata::ParseRational(c.text)) << c.text;

    // The fraction is reduced before it is shown, so 10/1600 becomes "1/160". A whole number of
    // seconds loses its denominator, and 0/0 gives an empty text.
    struct {
        int n, d;
        const wxChar* text;
    } exposures[] = {{1, 250, wxT("1/250")}, {4, 1, wxT("4")}, {0, 0, wxT("")}, {10, 1600, wxT("1/160")}};
    for (const auto& c : exposures)
        EXPECT_EQ(c.text, PhotoMetadata::FormatExposureTime(c.n, c.d));
    // Unreadable text gives the pair 1/0; the zero denominator is what tells it from a real value.
    EXPECT_EQ(1, PhotoMetadata::ParseRationalPair(wxT("junk")).numerator);
    EXPECT_EQ(0, PhotoMetadata::ParseRationalPair(wxT("junk")).denominator);

    // The flag selects latitude (N or S) or longitude (E or W). The sign moves into the reference
    // and the parts stay positive: -48.75 is 48 degrees and 0.75 * 60 = 45 minutes, S.
    GpsDms south = PhotoMetadata::GpsFromDecimal(-48.75, true);
    EXPECT_EQ(48, south.degrees);
    EXPECT_EQ(45, south.minutes);
    EXPECT_EQ(0, south.seconds);
    EXPECT_EQ('S', south.reference);
    // With 0 whole degrees there is no number left that could carry a sign, and the half degree
    // must still come out as 30 minutes.
    GpsDms half = PhotoMetadata::GpsFromDecimal(-0.5, true);
    EXPECT_EQ(0, half.degrees);
    EXPECT_EQ(30, half.minutes);
    EXPECT_EQ('W', PhotoMetadata::GpsFromDecimal(-1, false).reference);

    // A date that cannot be read gives today at midnight, not an invalid date, so callers cannot
    // detect the failure with IsValid.
    EXPECT_EQ(wxDateTime::Today(), PhotoMetadata::ParseExifDate(wxT("0000:00:00 00:00:00")));
    EXPECT_EQ(wxDateTime::Today(), PhotoMetadata::ParseExifDate(wxT("2009:13:45 99:00:00")));
    // A value without a label gives an empty text, not an error.
    EXPECT_EQ(wxT(""), PhotoMetadata::LookupExifLabel(2, FlashLabels));
    EXPECT_EQ(wxT("sRGB"), PhotoMetadata::LookupExifLabel(1, ColorSpaceLabels));
}

// The coordinate reader works in place; it must read every text as the plain string-splitting form does.
TEST(PhotoMetadata, GpsCoordinatesReadAsBySplittingTheText)
{
    // Casting a double outside the range of int is undefined in C++, so the value is limited
    // first. Infinity and NaN are sorted out before that and give 0; std::clamp would let a NaN
    // through to the cast.
    const auto clamp = [](double value) {
        using Limits = std::numeric_limits<int>;
        return std::isfinite(value) ? static_cast<int>(std::clamp<double>(value, Limits::min(), Limits::max())) : 0;
    };
    // The reference reading: cut at blanks, read at most three pieces as rationals, drop their
    // fractions. Parts that are absent stay 0 and a fourth one is ignored, so "48/1" gives 48, 0,
    // 0 and "3/2" counts as 1.
    const auto bySplitting = [&clamp](const wxString& value) {
        int parts[3] = {0, 0, 0};
        wxString rest = value;
        rest.Trim(false);
        for (int i = 0; i < 3 && !rest.empty(); ++i) {
            // Only a blank separates pieces here, while Trim also removes tabs and line breaks at
            // the front. A tab without a blank, as in "48/1\t30/1", therefore stays inside one
            // piece, and the in-place reader has to copy that.
            const wxString piece = rest.BeforeFirst(wxT(' '));
            rest = rest.AfterFirst(wxT(' '));
            rest.Trim(false);
            parts[i] = clamp(PhotoMetadata::ParseRational(piece));
        }
        return std::vector<int>(parts, parts + 3);
    };
    // The texts aim at places where scanning in place could drift from splitting: mixed white
    // space, signs, blanks inside a fraction, a second slash, digits outside ASCII, and numbers at
    // and just past the limits of int.
    const wxChar* const texts[] = {
        wxT("48/1 30/1 15/1"), wxT("48/1 30/1 1530/100"), wxT("  48/1\t 30/1\n15/1 "), wxT("48/1  30/1 15/1"),
        wxT("48/1"), wxT("48/1 30/1 15/1 99/1"), wxT(""), wxT("   "), wxT("0/0 7/0 9/1"), wxT("000048/0001 3/2 5/3"),
        wxT("-48/1 +30/1 15/-1"), wxT(" 48 / 1 30/ 1 15 /1"), wxT("48/1/2 30 x/1"), wxT("123456789/1 1234567890/1 0/1"),
        wxT("99999999999/1 1/99999999999 4294967296/2"), wxT("1e3/1 0x10/1 ١٢/1"), wxT("48/1\t30/1"),
        wxT("/1 1/ / "), wxT("2147483647/1 2147483648/1 -2147483649/1"), wxT("48/1\v\f\r30/1"),
    };
    for (const wxChar* text : texts) {
        const GpsDms dms = PhotoMetadata::ParseGpsCoordinate(text, wxT("S"));
        EXPECT_EQ(bySplitting(text), (std::vector<int>{dms.degrees, dms.minutes, dms.seconds})) << wxString(text);
        EXPECT_EQ('S', dms.reference);
    }
    // An empty reference text gives the character code 0, not a default direction.
    EXPECT_EQ(0, PhotoMetadata::ParseGpsCoordinate(wxT("1/1"), wxT("")).reference);
}

// A date in the camera's exact form is read in place; it must give what the general reading gives (a
// trailing blank sends the same text there).
TEST(PhotoMetadata, CameraDatesReadAsTheGeneralForm)
{
    // Besides plain dates, the list holds a leap day in 2000 and the same day in 2001, which had
    // none, fields one past their range, years at both ends, and a date before 1970. 2022:03:27
    // 02:30 is an hour skipped by the change to summer time in Central Europe, which matters only
    // when the tests run in such a time zone.
    const wxChar* const texts[] = {
        wxT("2020:06:01 10:00:00"), wxT("1999:12:31 23:59:59"), wxT("2000:02:29 12:30:45"), wxT("2001:02:29 12:30:45"),
        wxT("0000:00:00 00:00:00"), wxT("2020:00:10 10:00:00"), wxT("2020:13:01 10:00:00"), wxT("2020:06:31 10:00:00"),
        wxT("2020:06:01 24:00:00"), wxT("2020:06:01 10:60:00"), wxT("2020:06:01 10:00:60"), wxT("0001:01:01 00:00:00"),
        wxT("9999:12:31 23:59:59"), wxT("1965:07:04 08:15:30"), wxT("2022:03:27 02:30:00"), wxT("0999:01:01 00:00:00"),
    };
    for (const wxChar* text : texts)
        EXPECT_EQ(PhotoMetadata::ParseExifDate(wxString(text) + wxT(" ")), PhotoMetadata::ParseExifDate(text)) << text;
    // Both readings could agree and still be wrong together, so some dates are also compared with
    // fixed values.
    EXPECT_EQ(wxDateTime(1, wxDateTime::Jun, 2020, 10, 0, 0), PhotoMetadata::ParseExifDate(wxT("2020:06:01 10:00:00")));
    EXPECT_EQ(wxDateTime(31, wxDateTime::Dec, 1999, 23, 59, 59),
              PhotoMetadata::ParseExifDate(wxT("1999:12:31 23:59:59")));
    // Near the form but not in it: the general reading takes them.
    EXPECT_EQ(wxDateTime(1, wxDateTime::Jun, 2020, 10, 0, 0), PhotoMetadata::ParseExifDate(wxT("2020:6:1 10:0:0")));
    // Dashes in the date part are not accepted by either reading, so this falls back to today like
    // other unreadable text.
    EXPECT_EQ(wxDateTime::Today(), PhotoMetadata::ParseExifDate(wxT("2020-06-01 10:00:00")));
}

TEST(PhotoMetadata, WriteReadsBackThroughUsAndTheExivTool)
{
    const wxString path = FreshJpeg(wxT("write.jpg"));
    // Make and model are in the file before the write and are not set on the object, so finding
    // them afterwards shows that Write keeps tags it was not given.
    WriteMetadata(path, {{"Exif.Image.Make", "Orvelle"}, {"Exif.Image.Model", "QN-1"}});
    PhotoMetadata out(path);
    out.title = wxT("Sonnenuntergang über dem Meer");
    out.description = wxT("Zwei Zeilen");
    // Semicolons separate the keywords and blanks around them are dropped, so this text must
    // become the three items a, b and c.
    out.keywords = wxT("a; b;c");
    out.rating = 5;
    out.latitude = -48.75;
    out.longitude = 2.5;
    ASSERT_TRUE(out.Write());

    // A new object on the same path, so that the values compared below come from the file.
    PhotoMetadata in(path);
    ASSERT_TRUE(in.Read());
    EXPECT_EQ(out.title, in.title);
    EXPECT_EQ(out.description, in.description);
    EXPECT_EQ(5, in.rating);
    EXPECT_EQ(wxT("a, b, c"), in.keywords);  // three bag items
    EXPECT_DOUBLE_EQ(-48.75, in.latitude);
    EXPECT_DOUBLE_EQ(2.5, in.longitude);
    EXPECT_EQ(wxT("Orvelle"), in.make);

    // GTEST_SKIP leaves the test at once and marks it as skipped. The checks that need no tool
    // therefore have to stand above it.
    if (!HasExivTool())
        GTEST_SKIP() << "exiv2 command-line tool not installed";
    using Values = std::vector<std::string>;
    EXPECT_EQ(Values{"QN-1"}, ExivToolValues(path, "Exif.Image.Model"));
    EXPECT_EQ(Values{"5"}, ExivToolValues(path, "Xmp.xmp.Rating"));
    EXPECT_EQ(Values{"5"}, ExivToolValues(path, "Exif.Image.Rating"));
    // The rating scale is left at its default, on which 5 stars are 100 percent.
    EXPECT_EQ(Values{"100"}, ExivToolValues(path, "Exif.Image.RatingPercent"));
    EXPECT_EQ(Values{"a, b, c"}, ExivToolValues(path, "Xmp.dc.subject"));
    EXPECT_EQ((Values{"a", "b", "c"}), ExivToolValues(path, "Iptc.Application2.Keywords"));
    // 48.75 degrees are 48 degrees and 45 minutes with nothing left over. Seconds are stored in
    // units of 1/10000.
    EXPECT_EQ(Values{"48/1 45/1 0/10000"}, ExivToolValues(path, "Exif.GPSInfo.GPSLatitude"));
    EXPECT_EQ(Values{"S"}, ExivToolValues(path, "Exif.GPSInfo.GPSLatitudeRef"));
    // The literal is split after \xbc because a hex escape takes in every hex digit that follows;
    // the b and e of "ber" would otherwise become part of the number.
    EXPECT_EQ(Values{"Sonnenuntergang \xc3\xbc" "ber dem Meer"}, ExivToolValues(path, "Iptc.Application2.Caption"));
    EXPECT_EQ(Values{"lang=\"x-default\" Zwei Zeilen"}, ExivToolValues(path, "Xmp.dc.description"));
}

TEST(PhotoMetadata, NoPositionWritesNoGpsAndKeepsTheCamerasOwn)
{
    const wxString bare = FreshJpeg(wxT("bare.jpg"));
    PhotoMetadata none(bare);
    none.title = wxT("x");
    ASSERT_TRUE(none.Write());
    PhotoMetadata readNone(bare);
    readNone.Read();
    // 361 stands for no position. It lies outside any valid latitude or longitude, so unlike 0 it
    // cannot be mistaken for a real place.
    EXPECT_EQ(361.0, readNone.latitude);
    if (HasExivTool()) {
        EXPECT_TRUE(ExivToolValues(bare, "Exif.GPSInfo.GPSLatitude").empty());
    }

    const wxString camera = FreshJpeg(wxT("camera.jpg"));
    WriteMetadata(camera, {{"Exif.GPSInfo.GPSLatitude", "10/1 20/1 3055/100"}, {"Exif.GPSInfo.GPSLatitudeRef", "N"}});
    // Nothing is read into this object before the write, so it holds no position. Write must take
    // that as nothing to change in the GPS tags and not as a request to remove them.
    PhotoMetadata keep(camera);
    keep.rating = 2;
    ASSERT_TRUE(keep.Write());
    if (HasExivTool()) {
        // The seconds still have the denominator 100. A position written by the class would have
        // 10000, so this text shows that the tag was left alone and not rewritten with an equal
        // value.
        EXPECT_EQ(std::vector<std::string>{"10/1 20/1 3055/100"},
                  ExivToolValues(camera, "Exif.GPSInfo.GPSLatitude"));
    }
}

TEST(PhotoMetadata, DamagedFilesFailSoftly)
{
    const wxString folder = MakeTempFolder(wxT("damaged"));
    const wxString truncated = folder + wxT("/cut.jpg");
    WriteJpeg(folder + wxT("/whole.jpg"), 120, 90);
    const std::string bytes = ReadAll(folder + wxT("/whole.jpg"));
    WriteBytes(truncated, 0);
    FILE* file = fopen(truncated.fn_str(), "wb");
    // 40 bytes keep the start of the image but break off long before any picture data.
    fwrite(bytes.data(), 1, 40, file);
    fclose(file);
    PhotoMetadata cut(truncated);
    EXPECT_FALSE(cut.Read());
    EXPECT_TRUE(cut.date.IsValid());

    // An APP1 "Exif" segment full of garbage after a valid start of image.
    const wxString garbage = folder + wxT("/garbage.jpg");
    // FF D8 starts the image and FF E1 opens the APP1 segment. The length that follows, 0x0040 =
    // 64, counts its own two bytes but not the marker.
    std::string crafted = "\xff\xd8\xff\xe1";
    crafted += std::string("\x00\x40", 2);
    // The explicit lengths are needed because the strings contain zero bytes, at which a plain C
    // string would end. After "Exif" comes a proper big-endian TIFF header whose directory starts
    // at offset 8, right behind it, and claims 0xFFFF = 65535 entries.
    crafted += std::string("Exif\0\0MM\0\x2a\0\0\0\x08\xff\xff", 16);
    // Fills the segment to its stated length: 64 - 2 - 16 = 46 bytes, far too few for the entries
    // claimed.
    crafted += std::string(0x40 - 2 - 16, '\xee');
    // The whole photo follows without its first two bytes, because the start of image is already
    // in place.
    crafted += bytes.substr(2);
    FILE* out = fopen(garbage.fn_str(), "wb");
    fwrite(crafted.data(), 1, crafted.size(), out);
    fclose(out);
    PhotoMetadata bad(garbage);
    // Whether this read succeeds is left open; it must come back and leave a valid date.
    bad.Read();
    EXPECT_TRUE(bad.date.IsValid());
    PhotoMetadata missing(folder + wxT("/none.jpg"));
    EXPECT_FALSE(missing.Read());
    EXPECT_FALSE(missing.Write());
}

// ReadLibraryFields fills only part of the object, and for that part it must agree with Read in
// result and in values, also for a PNG and for a path without a file.
TEST(PhotoMetadata, LibraryFieldsReadAsTheFullRead)
{
    const wxString folder = MakeTempFolder(wxT("rowfields"));
    std::vector<wxString> paths;
    // Returns a copy of the path, so the result stays valid when a later push_back moves the
    // vector's contents.
    auto add = [&](const wxChar* name) {
        paths.push_back(folder + wxT("/") + name);
        WriteJpeg(paths.back(), 120, 90);
        return paths.back();
    };
    add(wxT("plain.jpg"));
    WriteMetadata(add(wxT("camera.jpg")), {{"Exif.Image.Make", "Orvelle"}, {"Exif.Photo.Flash", "16"}, {"Exif.Photo.FNumber", "28/10"}});
    WriteMetadata(add(wxT("dated.jpg")), {{"Exif.Photo.DateTimeOriginal", "2009:03:05 14:07:09"},
                           {"Exif.GPSInfo.GPSLatitude", "48/1 45/1 3050/100"},
                           {"Exif.GPSInfo.GPSLatitudeRef", "S"},
                           {"Exif.GPSInfo.GPSLongitude", "2/1 15/1 0/1"},
                           {"Exif.GPSInfo.GPSLongitudeRef", "E"}});
    WriteMetadata(add(wxT("texts.jpg")), {{"Exif.Image.Model", "K2"},
                           {"Xmp.dc.title", "lang=\"x-default\" Beach"},
                           {"Xmp.dc.description", "Low tide"},
                           {"Iptc.Application2.Keywords", "sea"},
                           {"Iptc.Application2.Keywords", "sun"}});
    WriteMetadata(add(wxT("iptc.jpg")), {{"Exif.Image.Make", "Orvelle"}, {"Iptc.Application2.Caption", "Coast"}});
    const wxString png = folder + wxT("/p.png");
    wxImage(8, 8).SaveFile(png, wxBITMAP_TYPE_PNG);
    paths.push_back(png);
    paths.push_back(folder + wxT("/none.jpg"));
    for (const wxString& path : paths) {
        PhotoMetadata full(path), row(path);
        EXPECT_EQ(full.Read(), row.ReadLibraryFields()) << path;
        EXPECT_EQ(full.hasExif, row.hasExif) << path;
        EXPECT_EQ(full.date.IsValid(), row.date.IsValid()) << path;
        if (full.date.IsValid()) {
            EXPECT_EQ(full.date, row.date) << path;
        }
        EXPECT_EQ(full.title, row.title) << path;
        EXPECT_EQ(full.description, row.description) << path;
        EXPECT_EQ(full.keywords, row.keywords) << path;
        // Compared exactly, not within a tolerance: both reads must compute the position in the
        // same way, down to the last bit.
        EXPECT_EQ(full.latitude, row.latitude) << path;
        EXPECT_EQ(full.longitude, row.longitude) << path;
    }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

// Tags with the value type given, where the tag's own type could not hold the value.
void WriteTypedExif(const wxString& path, const std::vector<std::pair<std::string, std::string>>& tags,
                    Exiv2::TypeId type)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(std::string(path.utf8_str()));
    // Exiv2 writes back the metadata held in memory, so the tags already in the file must be
    // loaded first or the write would drop them. This also lets two calls in a row add to each
    // other.
    image->readMetadata();
    for (const auto& tag : tags) {
        Exiv2::Value::AutoPtr value = Exiv2::Value::create(type);
        value->read(tag.second);
        image->exifData().add(Exiv2::ExifKey(tag.first), value.get());
    }
    image->writeMetadata();
}

// Gives -1 for an absent tag, which cannot be mistaken for a value of the 16-bit unsigned rating
// tags it is used on.
long ExifNumber(const wxString& path, const char* key)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(std::string(path.utf8_str()));
    image->readMetadata();
    auto found = image->exifData().findKey(Exiv2::ExifKey(key));
    return found == image->exifData().end() ? -1 : found->toLong();
}

}  // namespace

TEST(PhotoMetadata, HugeSampleCountsGiveAClampedBitDepth)
{
    // The bit depth is samples times bits, 3 * 8 = 24 in the ordinary case. 4294967295 squared is
    // about 1.8e19 and 9999999999 squared about 1e20, both beyond a signed 64-bit integer, so
    // limiting the product after multiplying such integers would come too late. The sign must
    // survive, hence the lower limit in the last case.
    const struct { const char* samples; const char* bits; Exiv2::TypeId type; int expected; } cases[] = {
        {"3", "8", Exiv2::unsignedShort, 24},
        {"9999999999", "9999999999", Exiv2::asciiString, std::numeric_limits<int>::max()},
        {"4294967295", "4294967295", Exiv2::unsignedLong, std::numeric_limits<int>::max()},
        {"-9999999999", "9999999999", Exiv2::asciiString, std::numeric_limits<int>::min()},
    };
    for (const auto& c : cases) {
        const wxString path = FreshJpeg(wxT("depth.jpg"));
        WriteMetadata(path, {{"Exif.Image.Make", "Orvelle"}});
        WriteTypedExif(path, {{"Exif.Image.SamplesPerPixel", c.samples}, {"Exif.Image.BitsPerSample", c.bits}},
                       c.type);
        PhotoMetadata metadata(path);
        ASSERT_TRUE(metadata.Read()) << c.samples;
        EXPECT_EQ(c.expected, metadata.bitsPerPixel) << c.samples;
    }
}

// The version is four digit characters; another program may store them as numbers of any size (SLONG,
// LONG), which read as no version rather than as arithmetic on them.
TEST(PhotoMetadata, ExifVersionsOfOtherTypesReadAsDigitsOrNone)
{
    // Digits have the codes 48 to 57, so 58 is the first one past them and a single bad value
    // rejects the whole version. Three values instead of four do the same. With the extreme
    // values, even subtracting 48 could overflow a 32-bit integer.
    const struct { const char* values; Exiv2::TypeId type; double expected; } cases[] = {
        // "0221" and "0230": d1 * 10 + d2 + d3 * 0.1 + d4 * 0.01
        {"48 50 50 49", Exiv2::signedLong, 0 * 10 + 2 + 2 * 0.1 + 1 * 0.01},
        {"48 50 51 48", Exiv2::unsignedLong, 0 * 10 + 2 + 3 * 0.1 + 0 * 0.01},
        {"2147483647 2147483647 2147483647 2147483647", Exiv2::signedLong, 0},
        {"-2147483648 -2147483648 -2147483648 -2147483648", Exiv2::signedLong, 0},
        {"4294967295 48 50 49", Exiv2::unsignedLong, 0},
        {"48 58 50 49", Exiv2::signedLong, 0},
        {"48 50 50", Exiv2::signedLong, 0},
    };
    for (const auto& c : cases) {
        const wxString path = FreshJpeg(wxT("version.jpg"));
        WriteMetadata(path, {{"Exif.Image.Make", "Orvelle"}});
        WriteTypedExif(path, {{"Exif.Photo.ExifVersion", c.values}}, c.type);
        PhotoMetadata metadata(path);
        ASSERT_TRUE(metadata.Read()) << c.values;
        EXPECT_NEAR(c.expected, metadata.exifVersion, 1e-9) << c.values;
    }
}

// GPS tags another program stored with other types (whole numbers here) are replaced by tags of their own
// types: the position is written, not dropped behind a write that reports success.
TEST(PhotoMetadata, PositionReplacesGpsTagsOfOtherTypes)
{
    const wxString path = FreshJpeg(wxT("gps-types.jpg"));
    WriteMetadata(path, {{"Exif.Image.Make", "Orvelle"}});
    WriteTypedExif(path, {{"Exif.GPSInfo.GPSLatitude", "10 20 30"}, {"Exif.GPSInfo.GPSLongitude", "1 2 3"}},
                   Exiv2::signedLong);
    // 78 and 69 are the codes of N and E. A separate call is needed because WriteTypedExif uses
    // one type for all its tags.
    WriteTypedExif(path, {{"Exif.GPSInfo.GPSLatitudeRef", "78"}, {"Exif.GPSInfo.GPSLongitudeRef", "69"}},
                   Exiv2::unsignedShort);
    PhotoMetadata out(path);
    out.latitude = 48.5;
    // West, while the file says east: if the old reference stayed, this would read back as +11.25.
    out.longitude = -11.25;
    ASSERT_TRUE(out.Write());
    PhotoMetadata in(path);
    ASSERT_TRUE(in.Read());
    EXPECT_DOUBLE_EQ(48.5, in.latitude);
    EXPECT_DOUBLE_EQ(-11.25, in.longitude);
    if (!HasExivTool())
        GTEST_SKIP() << "exiv2 command-line tool not installed";
    using Values = std::vector<std::string>;
    EXPECT_EQ(Values{"48/1 30/1 0/10000"}, ExivToolValues(path, "Exif.GPSInfo.GPSLatitude"));
    EXPECT_EQ(Values{"11/1 15/1 0/10000"}, ExivToolValues(path, "Exif.GPSInfo.GPSLongitude"));
    EXPECT_EQ(Values{"N"}, ExivToolValues(path, "Exif.GPSInfo.GPSLatitudeRef"));
    EXPECT_EQ(Values{"W"}, ExivToolValues(path, "Exif.GPSInfo.GPSLongitudeRef"));
}

// The EXIF rating tags hold 16 bits: a rating from elsewhere is clamped into them, never wrapped.
TEST(PhotoMetadata, RatingTagsAreClampedToSixteenBits)
{
    // The percentage is rating * 100 / scale, so 3 of 5 gives 60 and 70000 of 5 gives 1400000,
    // limited to 65535. The smallest int with scale -1 turns positive and exceeds the range of
    // int, so the percentage goes to the top while the stars go to 0. Scale 0 gives 0 percent
    // without a division.
    const struct { int rating; int scale; long stars; long percent; } cases[] = {
        {3, 5, 3, 60},
        {std::numeric_limits<int>::max(), 5, 65535, 65535},
        {70000, 5, 65535, 65535},
        {-4, 5, 0, 0},
        {std::numeric_limits<int>::min(), -1, 0, 65535},
        {4, 0, 4, 0},
    };
    for (const auto& c : cases) {
        const wxString path = FreshJpeg(wxT("rating.jpg"));
        WriteMetadata(path, {{"Xmp.xmp.Rating", "1"}});  // rated before, so that each case is an edit
        PhotoMetadata out(path);
        out.rating = c.rating;
        out.ratingScale = c.scale;
        ASSERT_TRUE(out.Write()) << c.rating;
        EXPECT_EQ(c.stars, ExifNumber(path, "Exif.Image.Rating")) << c.rating;
        EXPECT_EQ(c.percent, ExifNumber(path, "Exif.Image.RatingPercent")) << c.rating;
        PhotoMetadata in(path);
        in.Read();
        // The rating reads back in full, 70000 as 70000, although the EXIF tags hold 65535. The
        // clamping must stay confined to those tags.
        EXPECT_EQ(c.rating, in.rating) << c.rating;
    }
}

#pragma GCC diagnostic pop

namespace {

// The segments of a JPEG before its scan, each with its marker and length, and everything from the scan on.
struct JpegSegments {
    std::vector<std::string> segments;
    std::string scan;
};

// Walks the segments from behind the two-byte start of image up to the start of scan, marker 0xDA.
// Compressed data follows there without segment lengths, so the rest is kept in one piece. It
// expects a complete JPEG in which each marker before the scan has a length.
JpegSegments SplitJpeg(const std::string& bytes)
{
    JpegSegments split;
    size_t at = 2;
    while (at + 4 <= bytes.size() && static_cast<unsigned char>(bytes[at + 1]) != 0xDA) {
        // The length is big-endian and counts its own two bytes but not the two of the marker,
        // hence 2 + length below: a length of 16 takes 18 bytes. The casts matter because char may
        // be signed, and bytes from 0x80 up would turn negative.
        const size_t length = (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
        split.segments.push_back(bytes.substr(at, 2 + length));
        at += 2 + length;
    }
    split.scan = bytes.substr(at);
    return split;
}

// The identifier stands at offset 4, behind marker and length. The marker alone is not enough,
// since EXIF and XMP both use 0xE1.
bool IsSegment(const std::string& segment, unsigned char marker, const char* id)
{
    return static_cast<unsigned char>(segment[1]) == marker && segment.compare(4, strlen(id), id) == 0;
}

}  // namespace

// Files where Exiv2 finishes a write that a later read does not see: two EXIF segments (the read takes the
// one the write did not fill), or a file damaged past its EXIF segment (a stray JFIF segment and no tables
// before the scan: the write places nothing). The write says so and leaves the photo as it was; where it
// reports success, the exiv2 tool sees what was written.
TEST(PhotoMetadata, AWriteThatDoesNotReadBackIsAFailure)
{
    const wxString folder = MakeTempFolder(wxT("unseen"));
    const wxString source = folder + wxT("/source.jpg");
    WriteJpeg(source, 64, 48);
    WriteMetadata(source, {{"Exif.Image.Make", "One"}});
    const JpegSegments split = SplitJpeg(ReadAll(source));
    std::string jfif, exif, tables;
    for (const std::string& segment : split.segments) {
        if (IsSegment(segment, 0xE0, "JFIF"))
            jfif = segment;
        else if (IsSegment(segment, 0xE1, "Exif"))
            exif = segment;
        else
            tables += segment;
    }
    ASSERT_FALSE(jfif.empty());
    ASSERT_FALSE(exif.empty());
    std::string secondExif = exif;
    // The replacement is as long as the original, so the segment length and the offsets inside the
    // EXIF data remain correct. The differing make tells the two segments apart.
    secondExif.replace(secondExif.find("One"), 3, "Two");
    const std::string start = "\xFF\xD8";
    // The first case joins the same parts in a regular order. Its success shows that taking the
    // file apart and rebuilding it is not what makes the other two fail.
    const struct {
        const char* name;
        std::string bytes;
        bool writable;
    } cases[] = {
        {"whole.jpg", start + jfif + exif + tables + split.scan, true},
        {"two-exif.jpg", start + jfif + exif + secondExif + jfif + tables + split.scan, false},
        {"damaged.jpg", start + jfif + exif + jfif + split.scan, false},
    };
    for (const auto& c : cases) {
        const wxString path = folder + wxT("/") + c.name;
        FILE* file = fopen(path.fn_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(c.bytes.data(), 1, c.bytes.size(), file);
        fclose(file);
        PhotoMetadata out(path);
        out.title = wxT("Written");
        out.latitude = 48.5;
        out.longitude = 11.25;
        bool written;
        {
            // Holds back wxWidgets log messages for an expected failure. The block ends right
            // after the write, so messages from the checks below are shown again.
            wxLogNull quiet;
            written = out.Write();
        }
        EXPECT_EQ(written, c.writable) << c.name;
        if (!written) {
            // Reporting the failure is not enough: the file must hold exactly the bytes it had
            // before the write.
            EXPECT_EQ(ReadAll(path), c.bytes) << c.name;
            continue;
        }
        // Goes on to the next case instead of skipping the test, so the cases expected to fail are
        // checked without the tool too.
        if (!HasExivTool())
            continue;
        using Values = std::vector<std::string>;
        EXPECT_EQ(ExivToolValues(path, "Xmp.dc.title"), Values{"lang=\"x-default\" Written"}) << c.name;
        EXPECT_EQ(ExivToolValues(path, "Exif.GPSInfo.GPSLatitude"), Values{"48/1 30/1 0/10000"}) << c.name;
        EXPECT_EQ(ExivToolValues(path, "Exif.Image.Make"), Values{"One"}) << c.name;
    }
}

// A write that cannot finish leaves the photo as it was, byte for byte.
TEST(PhotoMetadata, AFailedWriteLeavesThePhotoAsItWas)
{
    const wxString path = FreshJpeg(wxT("locked.jpg"));
    const std::string before = ReadAll(path);
    // Takes away write permission for the file itself; it can still be read, so the comparison
    // below works.
    chmod(path.fn_str(), 0444);
    PhotoMetadata locked(path);
    locked.title = wxT("New");
    {
        wxLogNull quiet;
        EXPECT_FALSE(locked.Write());
    }
    EXPECT_EQ(before, ReadAll(path));
    chmod(path.fn_str(), 0644);
    PhotoMetadata missing(path + wxT(".gone"));
    // The earlier log blocker ended with its block, so this second failure needs its own.
    wxLogNull quiet;
    EXPECT_FALSE(missing.Write());
    // A failed write to a path without a file must not leave a new file behind.
    EXPECT_FALSE(wxFileName::FileExists(path + wxT(".gone")));
}
