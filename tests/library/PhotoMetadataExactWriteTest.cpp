// What a write leaves and what it puts into a photo, read back with the exiv2 command-line tool: the
// fields nobody edited stay as the file had them, and what is written keeps its value.
#include <gtest/gtest.h>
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
