// The geotag page's command addresses read into a command and a position, and the map pages' addresses
// and filled-in templates.
#include <gtest/gtest.h>

#include <limits>

#include "photo/GeoCommand.h"
#include "photo/MapPages.h"

// Each row is checked for kind and flags; the zeros in rows without a valid position are fillers
// that are never compared.
TEST(GeoCommandTest, ReadsTheCommandWordAndThePosition)
{
    struct Case
    {
        const char* address;
        GeoCommand::Kind kind;
        // The two flags differ on purpose: hasPosition is set once an opening bracket follows the
        // word, valid only when what follows is a complete position in range. So "zkgeosave(12,3"
        // has a position that is not valid, while "zkgeosave12,3)" has none at all.
        bool hasPosition, valid;
        double latitude, longitude;
    } cases[] = {
        {"xxxxxxZKGeoSave(48.2,16.37)", GeoCommand::Save, true, true, 48.2, 16.37},
        {"zkcmd:zkgeosaveall(-33.86,151.21)", GeoCommand::SaveAll, true, true, -33.86, 151.21},
        {"zkcmd:ZKGEOCHANGED( 1.5 , -2.25 )  ", GeoCommand::Changed, true, true, 1.5, -2.25},
        {"zkcmd:zkgeochanged", GeoCommand::Changed, false, false, 0, 0},
        {"zkcmd:zkgeosave(90,180)", GeoCommand::Save, true, true, 90, 180},
        {"zkcmd:zkgeosave(-90,-180)", GeoCommand::Save, true, true, -90, -180},
        {"file:///html/GeoCode.html", GeoCommand::None, false, false, 0, 0},
        {"https://example.org/zkgeo", GeoCommand::None, false, false, 0, 0},
        // Positions that are none: out of range, not numbers, cut short, no brackets closed.
        {"zkcmd:zkgeosave(90.0001,0)", GeoCommand::Save, true, false, 0, 0},
        {"zkcmd:zkgeosave(0,180.5)", GeoCommand::Save, true, false, 0, 0},
        {"zkcmd:zkgeosave(nan,0)", GeoCommand::Save, true, false, 0, 0},
        {"zkcmd:zkgeosave(inf,-inf)", GeoCommand::Save, true, false, 0, 0},
        {"zkcmd:zkgeosave(1e400,0)", GeoCommand::Save, true, false, 0, 0},
        {"zkcmd:zkgeosave(12abc,3)", GeoCommand::Save, true, false, 0, 0},
        {"zkcmd:zkgeosave(,3)", GeoCommand::Save, true, false, 0, 0},
        {"zkcmd:zkgeosave(12;3)", GeoCommand::Save, true, false, 0, 0},
        {"zkcmd:zkgeosave(12,3", GeoCommand::Save, true, false, 0, 0},
        {"zkcmd:zkgeosave12,3)", GeoCommand::Save, false, false, 0, 0},
        {"zkcmd:zkgeosave(4,8,15)", GeoCommand::Save, true, false, 0, 0},
        // The first six characters are never read: a bare word still gives its position.
        {"zkgeosave(1,2)", GeoCommand::Save, true, true, 1, 2},
    };
    for (const Case& c : cases) {
        const GeoCommand command = ParseGeoCommand(wxString::FromUTF8(c.address));
        EXPECT_EQ(command.kind, c.kind) << c.address;
        EXPECT_EQ(command.hasPosition, c.hasPosition) << c.address;
        EXPECT_EQ(command.valid, c.valid) << c.address;
        if (c.valid) {
            EXPECT_DOUBLE_EQ(command.latitude, c.latitude) << c.address;
            EXPECT_DOUBLE_EQ(command.longitude, c.longitude) << c.address;
        }
    }
}

// Values are used up from left to right by %s and %d alike, and text that was filled in is not
// scanned again.
TEST(MapPagesTest, FillsPlaceholdersOnceAndInOrder)
{
    struct Case
    {
        // In "100%% of %d %s" the doubled percent sign gives one "%" and takes no value, so "2"
        // still goes to %d and "photos" to %s. Unknown letters and a lone "%" at the end stay as
        // written and take no value either.
        const char* text;
        std::vector<wxString> values;
        const char* filled;
    } cases[] = {
        {"<img src=\"file://%s\" width=\"%d\" height=\"%d\">", {wxT("/a/b.jpg"), wxT("350"), wxT("262")},
         "<img src=\"file:///a/b.jpg\" width=\"350\" height=\"262\">"},
        // A value that looks like a placeholder stays as it is, and a missing value leaves nothing.
        {"%s and %s", {wxT("%s%d")}, "%s%d and "},
        {"100%% of %d %s", {wxT("2"), wxT("photos")}, "100% of 2 photos"},
        {"%x %n %", {wxT("unused")}, "%x %n %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillPlaceholders(wxString::FromUTF8(c.text), c.values), wxString::FromUTF8(c.filled)) << c.text;
}

TEST(MapPagesTest, PathsAreEncodedForAddressesAndMarkup)
{
    EXPECT_EQ(FilePathForAddress(wxT("/home/ann/My Photos/a.jpg")), wxT("/home/ann/My%20Photos/a.jpg"));
    // The percent sign has to be encoded as well, to %25, or a name that holds one would be
    // decoded into something else.
    EXPECT_EQ(FilePathForAddress(wxT("/x/<script>\"'&#?%.jpg")),
              wxT("/x/%3Cscript%3E%22%27%26%23%3F%25.jpg"));
    // Encoding works on the UTF-8 bytes: the one letter here is two bytes, C3 and BC, and so
    // becomes two escapes.
    EXPECT_EQ(FilePathForAddress(wxString::FromUTF8("/fotos/M\xc3\xbcnchen.jpg")), wxT("/fotos/M%C3%BCnchen.jpg"));
    // Inside the query the slashes are encoded too, as %2F, unlike in the path part. Only the
    // start of the address is compared, so anything after the file name is left open.
    const wxString address = MapPageAddress(wxT("/program/html/ShowMap.html"), wxT("/data/My info.xml"));
    EXPECT_TRUE(address.StartsWith(wxT("file:///program/html/ShowMap.html?f=%2Fdata%2FMy%20info.xml"))) << address;
}
