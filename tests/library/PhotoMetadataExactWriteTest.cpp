// What a write leaves and what it puts into a photo, read back with the exiv2 command-line tool: the
// fields nobody edited stay as the file had them, and what is written keeps its value.
#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "LibraryTestEnvironment.h"
#include "tests/support/TestMedia.h"
#include "library/PhotoMetadata.h"

namespace {

using Values = std::vector<std::string>;

wxString FreshJpeg(const wxString& name)
{
    const wxString path = MakeTempFolder(wxT("exact")) + wxT("/") + name;
    WriteJpeg(path, 120, 90);
    return path;
}

// The exiv2 tool's values of some keys.
std::vector<Values> ToolValues(const wxString& path, const std::vector<const char*>& keys)
{
    std::vector<Values> values;
    for (const char* key : keys)
        values.push_back(ExivToolValues(path, key));
    return values;
}

}  // namespace

// A photo without EXIF data (a scan, a copy another program saved) still carries the user's texts:
// reading takes them, and saving its position or any other field keeps those nobody changed.
TEST(PhotoMetadataExactWrite, TextsOfAPhotoWithoutExifAreReadAndKept)
{
    if (!HasExivTool())
        GTEST_SKIP() << "exiv2 command-line tool not installed";
    const struct {
        const char* name;
        std::initializer_list<MetadataEntry> entries;
        const wxChar* title;
        const wxChar* description;
        const wxChar* keywords;
        std::vector<const char*> sourceKeys;  // where the texts come from
    } cases[] = {
        {"xmp", {{"Xmp.dc.title", "lang=\"x-default\" Beach"}, {"Xmp.dc.description", "lang=\"x-default\" Low tide"},
                 {"Xmp.dc.subject", "sea"}, {"Iptc.Application2.Caption", "Coast"},
                 {"Iptc.Application2.Keywords", "sand"}},
         wxT("Beach"), wxT("Low tide"), wxT("sea"), {"Xmp.dc.title", "Xmp.dc.description", "Xmp.dc.subject"}},
        {"iptc", {{"Iptc.Application2.Caption", "Coast"}, {"Iptc.Application2.Keywords", "sea"},
                  {"Iptc.Application2.Keywords", "sun"}},
         wxT("Coast"), wxT(""), wxT("sea,sun"), {"Iptc.Application2.Caption"}},
    };
    for (const auto& c : cases) {
        const wxString path = FreshJpeg(wxString::FromUTF8(c.name) + wxT(".jpg"));
        WriteMetadata(path, c.entries);
        ASSERT_EQ(std::string::npos, ExivToolPrint(path).find("Exif.")) << c.name;
        const std::vector<Values> before = ToolValues(path, c.sourceKeys);

        PhotoMetadata in(path);
        EXPECT_FALSE(in.Read()) << c.name;  // no EXIF data
        EXPECT_EQ(c.title, in.title) << c.name;
        EXPECT_EQ(c.description, in.description) << c.name;
        EXPECT_EQ(c.keywords, in.keywords) << c.name;
        EXPECT_EQ(120, in.width) << c.name;

        // The position set on the map, with the texts as the read gave them.
        PhotoMetadata out(path);
        out.title = in.title;
        out.description = in.description;
        out.keywords = in.keywords;
        out.rating = in.rating;
        out.latitude = 48.1374;
        out.longitude = 11.5755;
        ASSERT_TRUE(out.Write()) << c.name;
        EXPECT_EQ(before, ToolValues(path, c.sourceKeys)) << c.name;
        PhotoMetadata again(path);
        again.Read();
        EXPECT_EQ(c.title, again.title) << c.name;
        EXPECT_EQ(c.description, again.description) << c.name;
        EXPECT_EQ(c.keywords, again.keywords) << c.name;
        EXPECT_EQ(Values{"N"}, ExivToolValues(path, "Exif.GPSInfo.GPSLatitudeRef")) << c.name;
    }
}

namespace {

const char* const userKeys[] = {"Xmp.dc.title", "Xmp.dc.description", "Xmp.dc.subject", "Xmp.xmp.Rating",
                                 "Iptc.Application2.Caption", "Iptc.Application2.Keywords"};

// A photo as a camera and another program left it: GPS with fractional seconds, XMP texts and rating,
// IPTC caption and keywords.
wxString RichPhoto(const wxString& name)
{
    const wxString path = FreshJpeg(name);
    WriteMetadata(path, {{"Exif.Image.Make", "Orvelle"},
                         {"Exif.GPSInfo.GPSLatitude", "10/1 20/1 3055/100"},
                         {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                         {"Exif.GPSInfo.GPSLongitude", "2/1 15/1 1/3"},
                         {"Exif.GPSInfo.GPSLongitudeRef", "W"},
                         {"Xmp.dc.title", "lang=\"x-default\" Beach"},
                         {"Xmp.dc.description", "lang=\"x-default\" Low tide"},
                         {"Xmp.dc.subject", "sea"},
                         {"Xmp.dc.subject", "sun"},
                         {"Xmp.xmp.Rating", "4"},
                         {"Iptc.Application2.Caption", "Coast"},
                         {"Iptc.Application2.Keywords", "sea"},
                         {"Iptc.Application2.Keywords", "sun"}});
    return path;
}

// The keys an edit may touch, with the exiv2 tool's values.
std::map<std::string, Values> EditableValues(const wxString& path)
{
    const std::string print = ExivToolPrint(path);
    std::map<std::string, Values> values;
    for (const char* key : userKeys)
        values[key] = ExivToolValuesIn(print, key);
    for (const char* key : {"Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", "Exif.GPSInfo.GPSLongitude",
                            "Exif.GPSInfo.GPSLongitudeRef", "Exif.Image.Rating", "Exif.Image.RatingPercent",
                            "Iptc.Envelope.CharacterSet"})
        values[key] = ExivToolValuesIn(print, key);
    return values;
}

// The fields as a caller hands them back: what it read, keywords joined by a semicolon and a blank.
void TakeReadFields(const PhotoMetadata& in, PhotoMetadata& out)
{
    out.title = in.title;
    out.description = in.description;
    wxString keywords = in.keywords;
    keywords.Replace(wxT(", "), wxT(","));
    keywords.Replace(wxT(","), wxT("; "));
    out.keywords = keywords;
    out.rating = in.rating;
    out.latitude = in.latitude;
    out.longitude = in.longitude;
}

}  // namespace

// A save changes exactly the keys of the field that was edited; every other key keeps its value as
// the file had it, GPS rationals and the rating included.
TEST(PhotoMetadataExactWrite, OnlyTheEditedFieldIsWritten)
{
    if (!HasExivTool())
        GTEST_SKIP() << "exiv2 command-line tool not installed";
    const std::string utf8 = "\x1b%G";
    const struct {
        const char* edit;
        std::function<void(PhotoMetadata&)> change;
        std::map<std::string, Values> changed;
    } cases[] = {
        {"nothing", [](PhotoMetadata&) {}, {}},
        {"title", [](PhotoMetadata& m) { m.title = wxT("Shore"); },
         {{"Xmp.dc.title", {"lang=\"x-default\" Shore"}}, {"Iptc.Application2.Caption", {"Shore"}},
          {"Iptc.Envelope.CharacterSet", {utf8}}}},
        {"description", [](PhotoMetadata& m) { m.description = wxT("High tide"); },
         {{"Xmp.dc.description", {"lang=\"x-default\" High tide"}}}},
        {"keywords", [](PhotoMetadata& m) { m.keywords = wxT("family; friends"); },
         {{"Xmp.dc.subject", {"family, friends"}}, {"Iptc.Application2.Keywords", {"family", "friends"}},
          {"Iptc.Envelope.CharacterSet", {utf8}}}},
        {"rating", [](PhotoMetadata& m) { m.rating = 2; },
         {{"Xmp.xmp.Rating", {"2"}}, {"Exif.Image.Rating", {"2"}}, {"Exif.Image.RatingPercent", {"40"}}}},
        {"position", [](PhotoMetadata& m) { m.latitude = -48.1374; },
         {{"Exif.GPSInfo.GPSLatitude", {"48/1 8/1 146400/10000"}}, {"Exif.GPSInfo.GPSLatitudeRef", {"S"}},
          {"Exif.GPSInfo.GPSLongitude", {"2/1 15/1 3333/10000"}}}},
    };
    for (const auto& c : cases) {
        const wxString path = RichPhoto(wxT("rich.jpg"));
        std::map<std::string, Values> expected = EditableValues(path);
        for (const auto& change : c.changed)
            expected[change.first] = change.second;
        PhotoMetadata in(path);
        ASSERT_TRUE(in.Read()) << c.edit;
        PhotoMetadata out(path);
        TakeReadFields(in, out);
        c.change(out);
        ASSERT_TRUE(out.Write()) << c.edit;
        EXPECT_EQ(expected, EditableValues(path)) << c.edit;
    }
}

// A photo nobody rated stays unrated: neither the 0 its reading gives nor the library's default rating
// for a new photo is written into it.
TEST(PhotoMetadataExactWrite, AnUnratedPhotoGetsNoRating)
{
    if (!HasExivTool())
        GTEST_SKIP() << "exiv2 command-line tool not installed";
    for (const int rating : {0, 3}) {
        const wxString path = FreshJpeg(wxT("unrated.jpg"));
        PhotoMetadata out(path);
        out.title = wxT("Harbour");
        out.rating = rating;
        ASSERT_TRUE(out.Write()) << rating;
        EXPECT_EQ(Values{"lang=\"x-default\" Harbour"}, ExivToolValues(path, "Xmp.dc.title")) << rating;
        EXPECT_EQ(Values{}, ExivToolValues(path, "Xmp.xmp.Rating")) << rating;
        EXPECT_EQ(Values{}, ExivToolValues(path, "Exif.Image.Rating")) << rating;
        EXPECT_EQ(Values{}, ExivToolValues(path, "Exif.Image.RatingPercent")) << rating;
    }
}

// Text and keywords as other programs read them: UTF-8 declared by the IPTC character-set record, each
// keyword without the blank that follows the separator.
TEST(PhotoMetadataExactWrite, IptcTextIsDeclaredUtf8AndKeywordsAreTrimmed)
{
    if (!HasExivTool())
        GTEST_SKIP() << "exiv2 command-line tool not installed";
    const wxString path = FreshJpeg(wxT("cafe.jpg"));
    PhotoMetadata out(path);
    out.title = wxString::FromUTF8("Caf\xc3\xa9");
    out.keywords = wxT("family; friends;  sea ;");
    ASSERT_TRUE(out.Write());
    EXPECT_EQ(Values{"\x1b%G"}, ExivToolValues(path, "Iptc.Envelope.CharacterSet"));
    EXPECT_EQ(Values{"Caf\xc3\xa9"}, ExivToolValues(path, "Iptc.Application2.Caption"));
    EXPECT_EQ((Values{"family", "friends", "sea"}), ExivToolValues(path, "Iptc.Application2.Keywords"));
    EXPECT_EQ(Values{"family, friends, sea"}, ExivToolValues(path, "Xmp.dc.subject"));
}

// A position is written with seconds to the ten-thousandth and read back as written: no whole seconds
// (about 30 m) lost either way.
TEST(PhotoMetadataExactWrite, PositionsKeepTheirFractionOfASecond)
{
    if (!HasExivTool())
        GTEST_SKIP() << "exiv2 command-line tool not installed";
    // The degrees of a "d/1 m/1 s/n" text, as a plain formula.
    const auto degrees = [](const std::string& text) {
        double d, dd, m, md, s, sd;
        EXPECT_EQ(6, sscanf(text.c_str(), "%lf/%lf %lf/%lf %lf/%lf", &d, &dd, &m, &md, &s, &sd)) << text;
        EXPECT_GE(sd, 100) << text;
        return d / dd + m / md / 60 + s / sd / 3600;
    };
    const struct { double latitude, longitude; const char* latitudeRef; const char* longitudeRef; } cases[] = {
        {48.1374, 11.5755, "N", "E"},
        {-33.868820, 151.209296, "S", "E"},
        {40.689247, -74.044502, "N", "W"},
        {0.0000001, -179.9999999, "N", "W"},
        {89.99999, 0.5, "N", "E"},
    };
    for (const auto& c : cases) {
        const wxString path = FreshJpeg(wxT("gps.jpg"));
        PhotoMetadata out(path);
        out.latitude = c.latitude;
        out.longitude = c.longitude;
        ASSERT_TRUE(out.Write()) << c.latitude;
        const Values latitude = ExivToolValues(path, "Exif.GPSInfo.GPSLatitude");
        const Values longitude = ExivToolValues(path, "Exif.GPSInfo.GPSLongitude");
        ASSERT_EQ(1u, latitude.size());
        ASSERT_EQ(1u, longitude.size());
        EXPECT_NEAR(std::fabs(c.latitude), degrees(latitude[0]), 1e-6) << latitude[0];
        EXPECT_NEAR(std::fabs(c.longitude), degrees(longitude[0]), 1e-6) << longitude[0];
        EXPECT_EQ(Values{c.latitudeRef}, ExivToolValues(path, "Exif.GPSInfo.GPSLatitudeRef"));
        EXPECT_EQ(Values{c.longitudeRef}, ExivToolValues(path, "Exif.GPSInfo.GPSLongitudeRef"));

        PhotoMetadata in(path);
        in.Read();
        EXPECT_NEAR(c.latitude, in.latitude, 1e-6);
        EXPECT_NEAR(c.longitude, in.longitude, 1e-6);
    }

    // A camera's fractional seconds are read as they are.
    const wxString camera = FreshJpeg(wxT("camera.jpg"));
    WriteMetadata(camera, {{"Exif.GPSInfo.GPSLatitude", "48/1 8/1 1464/100"}, {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                           {"Exif.GPSInfo.GPSLongitude", "11/1 34/1 3180/100"}, {"Exif.GPSInfo.GPSLongitudeRef", "E"}});
    PhotoMetadata in(camera);
    ASSERT_TRUE(in.Read());
    EXPECT_NEAR(48 + 8 / 60.0 + 14.64 / 3600, in.latitude, 1e-9);
    EXPECT_NEAR(11 + 34 / 60.0 + 31.80 / 3600, in.longitude, 1e-9);
}

// A title or description in more than one language is the XMP language alternative it is: the
// default language is read and written, the others stay, and saves do not make it grow.
TEST(PhotoMetadataExactWrite, LanguageAlternativesKeepTheirOtherLanguages)
{
    if (!HasExivTool())
        GTEST_SKIP() << "exiv2 command-line tool not installed";
    const wxString path = FreshJpeg(wxT("languages.jpg"));
    WriteMetadata(path, {{"Exif.Image.Make", "Orvelle"},
                         {"Xmp.dc.title", "lang=\"x-default\" Beach"},
                         {"Xmp.dc.title", "lang=\"de-DE\" Strand"},
                         {"Xmp.dc.description", "lang=\"de-DE\" Ebbe"},
                         {"Xmp.dc.description", "lang=\"x-default\" Low tide"}});
    const Values title = ExivToolValues(path, "Xmp.dc.title");
    const Values description = ExivToolValues(path, "Xmp.dc.description");
    ASSERT_EQ(Values{"lang=\"x-default\" Beach, lang=\"de-DE\" Strand"}, title);

    const auto save = [&path](const wxString& newTitle) {
        PhotoMetadata in(path);
        ASSERT_TRUE(in.Read());
        PhotoMetadata out(path);
        TakeReadFields(in, out);
        out.rating = in.rating == 1 ? 2 : 1;  // an edit elsewhere, so that every save writes the photo
        if (!newTitle.empty())
            out.title = newTitle;
        ASSERT_TRUE(out.Write());
    };
    PhotoMetadata first(path);
    ASSERT_TRUE(first.Read());
    EXPECT_EQ(wxT("Beach"), first.title);
    EXPECT_EQ(wxT("Low tide"), first.description);
    for (int i = 0; i < 3; ++i)
        save(wxString());
    EXPECT_EQ(title, ExivToolValues(path, "Xmp.dc.title"));
    EXPECT_EQ(description, ExivToolValues(path, "Xmp.dc.description"));

    save(wxT("Shore"));
    for (int i = 0; i < 2; ++i)
        save(wxString());
    EXPECT_EQ(Values{"lang=\"x-default\" Shore, lang=\"de-DE\" Strand"}, ExivToolValues(path, "Xmp.dc.title"));
    EXPECT_EQ(description, ExivToolValues(path, "Xmp.dc.description"));
    PhotoMetadata last(path);
    ASSERT_TRUE(last.Read());
    EXPECT_EQ(wxT("Shore"), last.title);
    EXPECT_EQ(wxT("Low tide"), last.description);

    // A text that looks like a language qualifier is the user's text, not a qualifier.
    save(wxT("lang=\"fr\" Plage"));
    EXPECT_EQ(Values{"lang=\"x-default\" lang=\"fr\" Plage, lang=\"de-DE\" Strand"},
              ExivToolValues(path, "Xmp.dc.title"));
}
