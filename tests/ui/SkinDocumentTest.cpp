/*
 * Checks SkinDocument against a small skin written to a temporary file. The fixture loads that
 * skin anew for each of its tests, which compare lookups with the values in kSkin and probe what
 * happens when a section, key or attribute is missing. The SkinWords tests call the static word
 * parsers without a file. The load tests feed broken, oversized or truncated files and use
 * ExpectDefaults to confirm that a failed load leaves no skin behind.
 */
#include "ui/SkinDocument.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <wx/log.h>
#include "VynTestPaths.h"

namespace {

// Counts the log records made while it is active.
class CountingLog : public wxLog
{
public:
    // SetActiveTarget returns the target it replaces, and the destructor puts that one back.
    // Nested instances therefore have to be destroyed in reverse order, which local variables do
    // by themselves.
    CountingLog() : previous(wxLog::SetActiveTarget(this)) {}
    ~CountingLog() override { wxLog::SetActiveTarget(previous); }
    int records = 0;
    wxString messages;

protected:
    // Does not call the base class, so records are kept here and never reach the previous target.
    // The messages are joined into one string that a test can search for a path.
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override
    {
        ++records;
        messages << message << wxT('\n');
    }

private:
    wxLog* previous;
};

// Owns a private directory holding at most one file, Controls.xml. The destructor unlinks that
// file and then calls rmdir, which succeeds only on an empty directory, so a test that puts
// anything else there would leave the folder behind.
class SkinFile
{
public:
    SkinFile()
    {
        // A local array rather than a literal pointer, because mkdtemp writes the generated name
        // into it.
        char pattern[] = "/tmp/skintest-XXXXXX";
        folder = mkdtemp(pattern);
        path = folder + "/Controls.xml";
    }
    ~SkinFile()
    {
        unlink(path.c_str());
        rmdir(folder.c_str());
    }
    // Truncates first, so a test can call this repeatedly on one path. The stream closes on
    // return, and a following LoadFrom sees the complete text.
    void Write(const std::string& text) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    wxString Path() const { return wxString::FromUTF8(path); }

    std::string folder;
    std::string path;
};

// Most entries exist for one edge case: out-of-range channels, a lone Width, mixed-case tags, an
// unknown Type, an empty Name. Several tests read the same elements, Wide and Fonts among them, so
// adding an attribute here can change results in tests that seem unrelated.
const char* const kSkin = R"(<?xml version="1.0" encoding="UTF-8"?>
<Skin>
  <Dialogs>
    <Back Red="300" Green="20" Blue="-1"/>
    <NoChannels/>
    <Wide Width="120"/>
    <Both Width="30" Height="40"/>
    <Neither/>
    <Px Value="12px"/><Neg Value="-3"/><Abc Value="abc"/><Empty Value=""/>
    <Box><MinSize Width="64"/></Box>
    <Caption><Title Text="Hello" Alignment="CENTER_VERTICAL RIGHT" Padding="LEFT RIGHT" Margin="4" Font="Big"/></Caption>
    <Margins><ButtonMargins Left="5"/></Margins>
    <Fonts>
      <Big Face="Verdana" Family="swiss" Style="italic" Weight="Bold" Size="11" UseShadow="1">
        <TextColor1 Red="1" Green="2" Blue="3"/>
        <TextColorSelected2 Red="9" Green="8" Blue="7"/>
      </Big>
      <Plain/>
      <Mapped Face="Arial" Size="9"/>
    </Fonts>
    <Frame>
      <ITEM Type="TOP" Graphic="top.png"/>
      <item Type="mid" Graphic="mid.png"/>
      <Item Type="LEFTBOTTOM" Graphic="lb.png"/>
      <Item Type="PROGRESSRIGHTBEFORE" Graphic="prb.png"/>
      <Item Type="NOSUCH" Graphic="x.png"/>
      <Item Type="LEFT"/>
      <margins Left="1" Bottom="4"/>
    </Frame>
  </Dialogs>
  <Page>
    <StatusBar Graphic="bar.png" VerticalMargin="6">
      <Font Face="Tahoma" Size="8"/>
    </StatusBar>
  </Page>
  <EditEffects>
    <Effect Name="Sepia"/><effect Name="Blur"/><Effect Name=""/><Other Name="No"/><EFFECT Name="Negate"/>
  </EditEffects>
  <FontMap>
    <Arial Unix="Liberation Sans">
      <Size Base="8" Unix="9"/>
      <Size Base="12" Unix="13"/>
    </Arial>
    <Verdana Unix="DejaVu Sans"/>
    <Courier Windows="Courier New"/>
  </FontMap>
</Skin>
)";

// Each test gets its own file and document. A failed load in SetUp is fatal and skips the test
// body, so the tests can rely on a loaded skin.
class SkinDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file.Write(kSkin);
        ASSERT_TRUE(skin.LoadFrom(file.Path()));
    }
    SkinFile file;
    SkinDocument skin;
};

TEST_F(SkinDocumentTest, PublishesItselfAndKnowsItIsLoaded)
{
    // Nothing registers the document explicitly; having the fixture's instance alive and loaded is
    // enough for the global accessor to return it.
    EXPECT_EQ(GetSkinDocument(), &skin);
    EXPECT_TRUE(skin.IsLoaded());
    EXPECT_NE(skin.FindElement(wxT("Dialogs")), nullptr);
    EXPECT_EQ(skin.FindElement(wxT("dialogs")), nullptr);  // names are case-sensitive
    EXPECT_EQ(skin.FindElement(wxT("Dialogs"), wxT("Wide"))->GetName(), wxT("Wide"));
}

// Channels are cut to eight bits, not clamped: 300 becomes 300 - 256 = 44 and -1 becomes 255. The
// misses differ from each other: an element without channels is black, a missing section is white,
// and a missing key inside an existing section gives an invalid colour.
TEST_F(SkinDocumentTest, ColoursKeepLowBitsAndHaveDefaults)
{
    const wxColour colour = skin.GetColour(wxT("Dialogs"), wxT("Back"));
    ASSERT_TRUE(colour.IsOk());
    EXPECT_EQ(colour.Red(), 44);  // 300 & 0xFF
    EXPECT_EQ(colour.Green(), 20);
    EXPECT_EQ(colour.Blue(), 255);  // -1 & 0xFF
    EXPECT_EQ(colour.Alpha(), 255);

    EXPECT_EQ(skin.GetColour(wxT("Dialogs"), wxT("NoChannels")), wxColour(0, 0, 0));
    // Big has no channels of its own. The Red, Green and Blue of its child elements must not be
    // picked up.
    EXPECT_EQ(SkinDocument::ReadColour(skin.FindElement(wxT("Dialogs"), wxT("Fonts")), wxT("Big")),
              wxColour(0, 0, 0));
    EXPECT_EQ(skin.GetColour(wxT("NoSection"), wxT("Back")), wxColour(255, 255, 255));
    EXPECT_FALSE(skin.GetColour(wxT("Dialogs"), wxT("NoKey")).IsOk());
}

// A lone Width serves for both axes, so Wide with 120 reads as 120 x 120. An element with neither
// attribute gives 0 x 0, while a missing element gives wxDefaultSize, which lets a caller tell the
// two apart.
TEST_F(SkinDocumentTest, SizesShareOneBuffer)
{
    EXPECT_EQ(skin.GetSize(wxT("Dialogs"), wxT("Wide")), wxSize(120, 120));
    EXPECT_EQ(skin.GetSize(wxT("Dialogs"), wxT("Both")), wxSize(30, 40));
    EXPECT_EQ(skin.GetSize(wxT("Dialogs"), wxT("Neither")), wxSize(0, 0));
    EXPECT_EQ(skin.GetSize(wxT("Dialogs"), wxT("NoKey")), wxDefaultSize);
    // GetMinSize reads the MinSize child of the named element, not the element's own Width. Wide
    // has no such child and gives 0 x 0 despite its 120.
    EXPECT_EQ(skin.GetMinSize(wxT("Dialogs"), wxT("Box")), wxSize(64, 64));
    EXPECT_EQ(skin.GetMinSize(wxT("Dialogs"), wxT("Wide")), wxSize(0, 0));
}

// Leading digits count and the rest is ignored, so "12px" reads as 12. Text without digits, an
// empty value and a missing key all give 0, and a caller cannot tell them apart.
TEST_F(SkinDocumentTest, IntegersReadLikeStrtol)
{
    const struct
    {
        const wxChar* key;
        int expected;
    } cases[] = {{wxT("Px"), 12}, {wxT("Neg"), -3}, {wxT("Abc"), 0}, {wxT("Empty"), 0}, {wxT("NoKey"), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(skin.GetInt(wxT("Dialogs"), c.key), c.expected) << c.key;
}

TEST_F(SkinDocumentTest, TitleReadsEachAttributeOnItsOwn)
{
    wxString text = wxT("unchanged"), font = wxT("unchanged");
    // Values that no attribute in the skin produces, so an output left unwritten would show up.
    int flags = -7, margin = -7;
    skin.GetTitle(wxT("Dialogs"), wxT("Caption"), text, flags, margin, font);
    EXPECT_EQ(text, wxT("Hello"));
    // Alignment and Padding share one integer: 0xB00 comes from "CENTER_VERTICAL RIGHT" and 0x30
    // from "LEFT RIGHT".
    EXPECT_EQ(flags, 0xB00 | 0x30);
    EXPECT_EQ(margin, 4);
    EXPECT_EQ(font, wxT("Big"));

    text = wxT("unchanged");
    // Wide has no Title child, so the caller's text has to survive the call.
    skin.GetTitle(wxT("Dialogs"), wxT("Wide"), text, flags, margin, font);
    EXPECT_EQ(text, wxT("unchanged"));
}

// Both parsers get the same text, and each picks out only the words it knows: BOTTOM means 0x400
// as alignment and 0x80 as padding. Bits are ORed: 0xB00 is RIGHT's 0x200 plus 0x900, the value
// that CENTER_HORIZONTAL gives too. Unlike the font words, these are case-sensitive, so "grow"
// gives 0.
TEST(SkinWords, AlignmentAndPaddingOrTheirWords)
{
    const struct
    {
        const wxChar* text;
        int alignment;
        int padding;
    } cases[] = {
        {wxT("CENTER_VERTICAL RIGHT"), 0xB00, 0x20},
        {wxT("GROW"), 0x2000, 0},
        {wxT("grow"), 0, 0},
        {wxT("CENTER_HORIZONTAL"), 0x900, 0},
        {wxT("BOTTOM"), 0x400, 0x80},
        {wxT("LEFT RIGHT"), 0x200, 0x30},
        {wxT("ALL"), 0, 0xF0},
        {wxT(""), 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SkinDocument::ParseAlignment(c.text), c.alignment) << c.text;
        EXPECT_EQ(SkinDocument::ParsePadding(c.text), c.padding) << c.text;
    }
}

// When a text holds several known words, the parser's own order decides, not the order in the
// text: "Roman or Script" gives Script although Roman comes first. Unknown words fall back to the
// default family or the normal weight.
TEST(SkinWords, FontWordsIgnoreCaseAndTakeTheFirstListedWord)
{
    EXPECT_EQ(SkinDocument::ParseFontFamily(wxT("swiss")), wxFONTFAMILY_SWISS);
    EXPECT_EQ(SkinDocument::ParseFontFamily(wxT("Roman or Script")), wxFONTFAMILY_SCRIPT);
    EXPECT_EQ(SkinDocument::ParseFontFamily(wxT("decorative")), wxFONTFAMILY_DECORATIVE);
    EXPECT_EQ(SkinDocument::ParseFontFamily(wxT("Modern")), wxFONTFAMILY_MODERN);
    EXPECT_EQ(SkinDocument::ParseFontFamily(wxT("fancy")), wxFONTFAMILY_DEFAULT);
    EXPECT_EQ(SkinDocument::ParseFontStyle(wxT("Italic")), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(SkinDocument::ParseFontStyle(wxT("normal slant")), wxFONTSTYLE_NORMAL);
    EXPECT_EQ(SkinDocument::ParseFontStyle(wxT("slant")), wxFONTSTYLE_SLANT);
    EXPECT_EQ(SkinDocument::ParseFontWeight(wxT("Bold")), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(SkinDocument::ParseFontWeight(wxT("light")), wxFONTWEIGHT_LIGHT);
    EXPECT_EQ(SkinDocument::ParseFontWeight(wxT("heavy")), wxFONTWEIGHT_NORMAL);
}

// Face and Size go through the font map before they reach the spec, so the results differ from the
// attributes: Verdana 11 becomes DejaVu Sans with size 0.
TEST_F(SkinDocumentTest, FontsReadTheirAttributesAndColours)
{
    SkinFontSpec spec;
    ASSERT_TRUE(skin.GetFont(wxT("Dialogs"), wxT("Fonts"), wxT("Big"), spec));
    EXPECT_EQ(spec.face, wxT("DejaVu Sans"));  // mapped for this system's family
    EXPECT_EQ(spec.family, wxFONTFAMILY_SWISS);
    EXPECT_EQ(spec.style, wxFONTSTYLE_ITALIC);
    EXPECT_EQ(spec.weight, wxFONTWEIGHT_BOLD);
    EXPECT_EQ(spec.size, 0);  // Verdana maps without Size elements: every size becomes 0
    EXPECT_TRUE(spec.useShadow);
    EXPECT_EQ(spec.textColour1, wxColour(1, 2, 3));
    EXPECT_EQ(spec.textColourSelected2, wxColour(9, 8, 7));
    // Big has no element for this colour, so it stays invalid instead of turning black.
    EXPECT_FALSE(spec.textColour2.IsOk());

    SkinFontSpec plain;
    ASSERT_TRUE(skin.GetFont(wxT("Dialogs"), wxT("Fonts"), wxT("Plain"), plain));
    EXPECT_EQ(plain.face, wxT("Liberation Sans"));  // no Face means Arial, which the map replaces
    EXPECT_EQ(plain.size, 9);  // no Size reads 0; the map's first Size qualifies for 0
    EXPECT_EQ(plain.weight, wxFONTWEIGHT_NORMAL);
    EXPECT_FALSE(plain.useShadow);
}

// Two misses that both return false but treat the spec differently. Without the enclosing section
// nothing is touched; with the section present but the font absent, face and size are set to Arial
// 9. That default is not mapped, as the map would have made it Liberation Sans 13.
TEST_F(SkinDocumentTest, MissingFontsGiveDefaultsOrLeaveTheSpecAlone)
{
    SkinFontSpec spec;
    spec.face = wxT("Kept");
    spec.size = 77;
    EXPECT_FALSE(skin.GetFont(wxT("Dialogs"), wxT("NoKey"), wxT("Big"), spec));
    EXPECT_EQ(spec.face, wxT("Kept"));
    EXPECT_EQ(spec.size, 77);

    spec.textColour1 = wxColour(5, 5, 5);
    EXPECT_FALSE(skin.GetFont(wxT("Dialogs"), wxT("Fonts"), wxT("NoFont"), spec));
    EXPECT_EQ(spec.face, wxT("Arial"));
    EXPECT_EQ(spec.size, 9);
    EXPECT_EQ(spec.textColour1, wxColour(5, 5, 5));  // colours are not reset
}

// The first Size whose Base is at least the requested size supplies the result: 9 passes over Base
// 8, stops at Base 12 and becomes 13, while 8 matches Base 8 and becomes 9. The size is both input
// and output, hence the fresh copy for each case.
TEST_F(SkinDocumentTest, FontMapReplacesFaceAndMapsSizes)
{
    const struct
    {
        const wxChar* face;
        int size;
        const wxChar* expectedFace;
        int expectedSize;
    } cases[] = {
        {wxT("Arial"), 9, wxT("Liberation Sans"), 13},
        {wxT("Arial"), 8, wxT("Liberation Sans"), 9},
        {wxT("Arial"), 12, wxT("Liberation Sans"), 13},
        {wxT("Arial"), 20, wxT("Liberation Sans"), 12},  // past the last Base: that Base
        {wxT("Verdana"), 15, wxT("DejaVu Sans"), 0},      // no Size elements
        {wxT("Courier"), 10, wxT("Courier"), 10},         // no attribute for this system
        {wxT("Times"), 10, wxT("Times"), 10},             // not in the map
    };
    for (const auto& c : cases) {
        int size = c.size;
        EXPECT_EQ(skin.MapFontFace(c.face, size), c.expectedFace) << c.face << " " << c.size;
        EXPECT_EQ(size, c.expectedSize) << c.face << " " << c.size;
    }
    // The expected faces above hold only where the map is read through its Unix attributes.
    EXPECT_EQ(SkinDocument::GetFontMapSystemName(), wxT("Unix"));
}

// Each axis falls back to -1 separately: Left="5" alone gives (5, -1), and an element without
// ButtonMargins gives -1 for both.
TEST_F(SkinDocumentTest, ButtonMarginsDefaultEachAxis)
{
    EXPECT_EQ(SkinDocument::ReadButtonMargins(skin.FindElement(wxT("Dialogs"), wxT("Margins"))),
              wxPoint(5, -1));
    EXPECT_EQ(SkinDocument::ReadButtonMargins(skin.FindElement(wxT("Dialogs"), wxT("Wide"))),
              wxPoint(-1, -1));
}

// The set and the margins belong to the caller and are only overwritten where the skin names an
// entry, which is why values are planted beforehand in GS_RIGHT and the top margin. The unknown
// type NOSUCH does not make the call fail.
TEST_F(SkinDocumentTest, GraphicSetsMatchItemsAndTypesWithoutCase)
{
    GraphicSet set;
    set[GS_RIGHT] = wxT("caller.png");
    GraphicSetMargins margins;
    margins.top = 9;
    ASSERT_TRUE(skin.ReadGraphicSet(wxT("Dialogs"), wxT("Frame"), set, &margins));
    EXPECT_EQ(set[GS_TOP], wxT("mid.png"));  // the later "mid" overwrites "TOP"
    EXPECT_EQ(set[GS_LEFTBOTTOM], wxT("lb.png"));
    EXPECT_EQ(set[GS_PROGRESSRIGHTBEFORE], wxT("prb.png"));
    EXPECT_EQ(set[GS_LEFT], wxT(""));              // named without Graphic
    EXPECT_EQ(set[GS_RIGHT], wxT("caller.png"));  // not named: the caller's value stays
    EXPECT_EQ(margins.left, 1);
    EXPECT_EQ(margins.bottom, 4);
    EXPECT_EQ(margins.top, 9);

    // The last argument gives the length of this shorter array. GS_LEFTBOTTOM has to stay below 9
    // for the check to be within bounds. Passing no margins is allowed.
    wxString shortSet[9];
    ASSERT_TRUE(skin.ReadGraphicSet(wxT("Dialogs"), wxT("Frame"), shortSet, nullptr, 9));
    EXPECT_EQ(shortSet[GS_LEFTBOTTOM], wxT("lb.png"));

    GraphicSet untouched;
    EXPECT_FALSE(skin.ReadGraphicSet(wxT("Dialogs"), wxT("NoKey"), untouched));
}

TEST_F(SkinDocumentTest, EditEffectsAndStatusBar)
{
    wxArrayString effects;
    ASSERT_TRUE(skin.GetEditEffects(effects));
    // Tags match in any case and file order is kept. The entry with an empty Name and the one
    // called Other are left out, so five elements give three effects.
    ASSERT_EQ(effects.size(), 3u);
    EXPECT_EQ(effects[0], wxT("Sepia"));
    EXPECT_EQ(effects[1], wxT("Blur"));
    EXPECT_EQ(effects[2], wxT("Negate"));

    wxString graphic = wxT("none");
    int vertical = -1, left = -1;
    SkinFontSpec spec;
    ASSERT_TRUE(skin.ReadStatusBar(wxT("Page"), graphic, vertical, left, spec));
    EXPECT_EQ(graphic, wxT("bar.png"));
    EXPECT_EQ(vertical, 6);
    EXPECT_EQ(left, 6);  // a missing LeftMargin repeats VerticalMargin
    // Tahoma is not in the font map, so face and size come through as written.
    EXPECT_EQ(spec.face, wxT("Tahoma"));
    EXPECT_EQ(spec.size, 8);

    graphic = wxT("none");
    // Dialogs has no StatusBar child, so the call fails and leaves the graphic as it was.
    EXPECT_FALSE(skin.ReadStatusBar(wxT("Dialogs"), graphic, vertical, left, spec));
    EXPECT_EQ(graphic, wxT("none"));
}

std::string Repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// What a window sees when the skin is absent or unusable: every lookup's default.
void ExpectDefaults(const SkinDocument& skin)
{
    EXPECT_FALSE(skin.IsLoaded());
    EXPECT_EQ(skin.FindElement(wxT("Dialogs")), nullptr);
    EXPECT_EQ(skin.GetColour(wxT("Dialogs"), wxT("Back")), wxColour(255, 255, 255));
    EXPECT_EQ(skin.GetSize(wxT("Dialogs"), wxT("Wide")), wxDefaultSize);
    EXPECT_EQ(skin.GetInt(wxT("Dialogs"), wxT("Px")), 0);
    SkinFontSpec spec;
    // A size no default would produce, so the check below shows that a failed GetFont leaves the
    // spec alone.
    spec.size = 33;
    EXPECT_FALSE(skin.GetFont(wxT("Dialogs"), wxT("Fonts"), wxT("Big"), spec));
    EXPECT_EQ(spec.size, 33);
    wxArrayString effects;
    EXPECT_FALSE(skin.GetEditEffects(effects));
    int size = 9;
    // With no map loaded, the face comes back as it was given.
    EXPECT_EQ(skin.MapFontFace(wxT("Arial"), size), wxT("Arial"));
}

TEST(SkinDocumentLoad, UnusableFilesGiveDefaultsWithALogLine)
{
    // 200000 opened tags make only 600000 bytes, so this text is extreme in depth rather than in
    // size.
    const std::string deep = Repeat("<a>", 200000);
    std::string binary(4096, '\0');
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (char& c : binary)
        c = static_cast<char>(random());
    const std::string skinText = kSkin;

    const struct
    {
        // The label appears in failure messages to tell which text was at fault. The entries with
        // 300 closed levels are refused for their depth alone, while the 200000-level ones are
        // also never closed.
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"truncated", skinText.substr(0, skinText.size() / 2)},
        {"binary", binary},
        {"not xml", "Width=120\nHeight=3\n"},
        {"deeply nested", "<Skin>" + deep},
        {"nested too deeply though well-formed", Repeat("<a>", 300) + Repeat("</a>", 300)},
        // A comment opener inside the DOCTYPE's quoted system id is no comment.
        {"deeply nested behind a DOCTYPE", "<!DOCTYPE Skin SYSTEM \"x><!--\"><Skin>" + deep},
        {"nested too deeply behind a DOCTYPE",
         "<!DOCTYPE Skin SYSTEM \"x><!--\"><Skin>" + Repeat("<a>", 300) + Repeat("</a>", 300) + "</Skin>"},
    };
    for (const auto& c : cases) {
        SkinFile file;
        file.Write(c.text);
        SkinDocument skin;
        // Installed just before the load, so only records made from here on are counted.
        CountingLog log;
        EXPECT_FALSE(skin.LoadFrom(file.Path())) << c.what;
        EXPECT_GE(log.records, 1) << c.what;
        // The log has to name the file, not merely report that something failed.
        EXPECT_TRUE(log.messages.Contains(file.Path())) << c.what << ": " << log.messages;
        ExpectDefaults(skin);
    }

    SkinDocument missing;
    EXPECT_FALSE(missing.LoadFrom(wxT("/nonexistent/Controls.xml")));
    ExpectDefaults(missing);
}

// Writes only the two tags and seeks between them, so the file is 20 MiB plus 7 bytes long without
// that much data being written. The inner scope closes the stream before the load.
TEST(SkinDocumentLoad, HugeFileIsRefused)
{
    SkinFile file;
    {
        std::ofstream out(file.path, std::ios::binary);
        out << "<Skin>";
        out.seekp(20 * 1024 * 1024);
        out << "</Skin>";
    }
    SkinDocument skin;
    CountingLog log;
    EXPECT_FALSE(skin.LoadFrom(file.Path()));
    EXPECT_EQ(log.records, 1);
    ExpectDefaults(skin);
}

// Cuts the skin every 37 bytes, starting with an empty file. Either outcome of the load is
// accepted, but a failed one has to leave all defaults in place. wxLogNull keeps the expected
// errors out of the test output.
TEST(SkinDocumentLoad, EveryCutOfAValidSkinLoadsOrFailsCleanly)
{
    const std::string text = kSkin;
    SkinFile file;
    wxLogNull quiet;
    for (size_t cut = 0; cut < text.size(); cut += 37) {
        file.Write(text.substr(0, cut));
        SkinDocument skin;
        if (!skin.LoadFrom(file.Path()))
            ExpectDefaults(skin);
    }
}

// The same object is loaded twice, the second time from an unclosed tag. Lookups must then give
// the defaults, not values left over from the first load.
TEST(SkinDocumentLoad, ALaterFailedLoadForgetsTheEarlierSkin)
{
    SkinFile file;
    file.Write(kSkin);
    SkinDocument skin;
    ASSERT_TRUE(skin.LoadFrom(file.Path()));
    file.Write("<Skin>");
    wxLogNull quiet;
    EXPECT_FALSE(skin.LoadFrom(file.Path()));
    ExpectDefaults(skin);
}

// MapFontFace returns the given face when the map has no entry for this system, so a changed face
// proves there is one. A size above zero shows that the entry also has Size elements, since an
// entry without them maps every size to 0.
TEST(SkinDocumentLoad, ShippedSkinIsWellFormedAndMapsFontsForThisSystem)
{
    SkinDocument skin;
    ASSERT_TRUE(skin.LoadFrom(wxT(VYN_SOURCE_DIR "/resources/Controls.xml")));
    wxArrayString effects;
    EXPECT_TRUE(skin.GetEditEffects(effects));
    EXPECT_FALSE(effects.empty());
    int size = 9;
    const wxString face = skin.MapFontFace(wxT("Arial"), size);
    EXPECT_NE(face, wxT("Arial"));
    EXPECT_GT(size, 0);
}

}  // namespace
