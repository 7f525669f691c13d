/*
 * Checks movie items apart from any window: the XML they write, what they accept when reading it
 * back, how a text slide is drawn and stored, and how long shared items live. Library photos and
 * clips are made with new and handed to a movie item or a list, which holds them from then on, so
 * no test deletes one. Several tests run a table of cases in one loop and attach the row's XML or
 * text to the failure, which tells the row. Times are seconds in the XML and in Duration, but
 * milliseconds in a video's In and Out.
 */
#include <gtest/gtest.h>
#include <memory>
#include <wx/dcmemory.h>
#include <wx/filename.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "movie/MMContentItems.h"
#include "movie/MMProject.h"
#include "tests/movie/MovieTestEnvironment.h"

namespace {

// The attributes of the root element in written order, as "name=value ...".
wxString Attributes(const wxString& xml)
{
    // The 2 steps over the "?>" itself, so that the next '<' is the root element's and not the
    // declaration's.
    wxString rest = xml.Mid(xml.find(wxT("?>")) + 2);
    rest = rest.AfterFirst(wxT('<')).BeforeFirst(wxT('>'));
    wxString attributes = rest.AfterFirst(wxT(' '));
    attributes.Replace(wxT("\""), wxT(""));
    // An element without content ends in "/>", whose slash would stick to the last value. Slashes
    // inside values go too, so the Path of an outside photo is looked for in the raw XML instead.
    attributes.Replace(wxT("/"), wxT(""));
    attributes.Trim();
    // From <photo Effect="0" Duration="5"/> this makes "photo: Effect=0 Duration=5".
    return rest.BeforeFirst(wxT(' ')) + wxT(": ") + attributes;
}

// The caller hands the clip to an MMCIVideo, which keeps it. The id 7 is there to be seen again
// through GetMediaItemId.
CIVideo* ClipOfSeconds(int seconds)
{
    auto* video = new CIVideo(wxT("/nowhere/clip.avi"));
    video->duration = seconds;
    video->databaseId = 7;
    return video;
}

}  // namespace

TEST(MovieItems, NewItemsWriteTheirDefaultsInOrder)
{
    auto* libraryPhoto = new CIPhoto(wxT("/nowhere/a.jpg"));
    libraryPhoto->databaseId = 5;
    MMCIPhoto photo(libraryPhoto);
    // The whole attribute string is compared, so an added, missing or moved attribute fails here.
    // The photo has a database id and therefore writes no Path.
    EXPECT_EQ(Attributes(photo.ToXml()), wxT("photo: Effect=0 Duration=5 Scale=100 ScaleToFit=1"));
    EXPECT_TRUE(photo.ToXml().StartsWith(wxT("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    // A file from outside the library has no id to be found by: its path goes last.
    MMCIPhoto outside(new CIPhoto(wxT("/nowhere/b.jpg")));
    EXPECT_NE(outside.ToXml().Find(wxT("Effect=\"0\" Duration=\"5\" Scale=\"100\" ScaleToFit=\"1\" Path=\"/nowhere/b.jpg\"")),
              wxNOT_FOUND)
        << outside.ToXml().utf8_string();

    MMCIVideo video(ClipOfSeconds(12));
    EXPECT_EQ(video.In, 0);
    // 12 seconds become 12 * 1000 = 12000 in the item, while the XML below goes back to whole
    // seconds and writes Out=12.
    EXPECT_EQ(video.Out, 12000);
    EXPECT_EQ(video.GetDuration(), 12);
    EXPECT_EQ(video.GetMediaItemId(), 7);
    EXPECT_EQ(Attributes(video.ToXml()),
              wxT("video: In=0 Out=12 Effect=0 Scale=100 ScaleToFit=1 MVolume=100 MKeepOriginal=1"));

    MMCITransition transition;
    EXPECT_EQ(Attributes(transition.ToXml()), wxT("transition: Duration=5 TType=0"));
    // The transition hands its picture over to the caller, so the unique_ptr has to free it.
    std::unique_ptr<wxImage> black(transition.GetDisplayImage());
    ASSERT_TRUE(black && black->IsOk());
    EXPECT_EQ(black->GetSize(), wxSize(50, 50));
    EXPECT_EQ(black->GetRed(25, 25), 0);

    MMCIText text(640, 480);
    // Both calls change the slide's own font in place. FStyle adds up the styles: bold alone is 1,
    // as a later test reads it, and bold with italic is 3.
    text.font.MakeBold().MakeItalic();
    const wxString xml = text.ToXml();
    EXPECT_NE(xml.Find(wxT("Color=\"#FFFFFF\" BGColor=\"#000000\"")), wxNOT_FOUND) << xml;
    EXPECT_NE(xml.Find(wxT("FStyle=\"3\" FSize=\"12\">Some text here</text>")), wxNOT_FOUND) << xml;
}

TEST(MovieItems, ReadingXmlTakesOnlyValidValues)
{
    struct Case {
        const wxChar* xml;
        bool parsed;
        int duration, scale, effect;
        bool scaleToFit;
    };
    // 5, 100, 0 and true are a new photo's defaults, so a row expecting them shows a refused or
    // absent value. The element's name does not matter, "12abc" is not read as 12, and
    // 99999999999, too big for a 32-bit int, leaves 5 rather than a wrapped number. Malformed XML
    // returns false and leaves the defaults in place.
    const Case cases[] = {
        {wxT("<photo Effect=\"2\" Duration=\"9\" Scale=\"50\" ScaleToFit=\"0\"/>"), true, 9, 50, 2, false},
        {wxT("<whatever Duration=\"7\" ScaleToFit=\"-3\"/>"), true, 7, 100, 0, true},
        {wxT("<photo Duration=\"seven\" Scale=\"12abc\"/>"), true, 5, 100, 0, true},
        {wxT("<photo Duration=\"99999999999\"/>"), true, 5, 100, 0, true},
        {wxT("<photo Duration=\"3\""), false, 5, 100, 0, true},
        {wxT(""), false, 5, 100, 0, true},
        {wxT("not xml at all"), false, 5, 100, 0, true},
    };
    for (const Case& c : cases) {
        // Each row gets a new photo, since a refused value keeps what was there before and would
        // otherwise show the previous row's.
        MMCIPhoto photo(new CIPhoto());
        EXPECT_EQ(photo.FromXml(c.xml), c.parsed) << c.xml;
        EXPECT_EQ(photo.Duration, c.duration) << c.xml;
        EXPECT_EQ(photo.Scale, c.scale) << c.xml;
        EXPECT_EQ(photo.Effect, c.effect) << c.xml;
        EXPECT_EQ(photo.ScaleToFit, c.scaleToFit) << c.xml;
    }
}

TEST(MovieItems, VideoSettingsFromXmlAreBoundedAndRepairedAgainstTheClip)
{
    // The XML holds seconds, in and out are milliseconds. In=5 Out=50 gives 5000 and 50000, cut to
    // the clip's 20000; In=30 Out=10 is the wrong way round and becomes 0 to 20000. 4294967296 is
    // 2 to the 32nd and would turn into 0 in 32 bits; Out would then lie before In, and In would
    // not stay at 3000.
    struct Case {
        const wxChar* xml;
        int64_t in, out;
        int volume;
    };
    // A 20-second clip: Out beyond it is cut, In beyond Out spans the whole clip again.
    const Case cases[] = {
        {wxT("<video In=\"30\" Out=\"10\"/>"), 0, 20000, 100},
        {wxT("<video In=\"5\" Out=\"50\"/>"), 5000, 20000, 100},
        {wxT("<video In=\"2\" Out=\"9\" MVolume=\"150\"/>"), 2000, 9000, 100},
        {wxT("<video In=\"2\" Out=\"9\" MVolume=\"0\"/>"), 2000, 9000, 0},
        {wxT("<video In=\"-4\" Out=\"-2\"/>"), 0, 20000, 100},
        {wxT("<video In=\"-4\" Out=\"6\"/>"), 0, 6000, 100},
        {wxT("<video In=\"3\" Out=\"4294967296\"/>"), 3000, 20000, 100},
        {wxT("<video In=\"3\" Out=\"99999999999999999999\"/>"), 3000, 20000, 100},
    };
    for (const Case& c : cases) {
        MMCIVideo video(ClipOfSeconds(20));
        video.FromXml(c.xml);
        // Comes after FromXml, because it repairs the values just read against the length of the
        // clip.
        video.FitToClip();
        EXPECT_EQ(video.In, c.in) << c.xml;
        EXPECT_EQ(video.Out, c.out) << c.xml;
        EXPECT_EQ(video.MVolume, c.volume) << c.xml;
    }
}

TEST(MovieItems, TextSlideLinesAndLayout)
{
    wxBitmap bitmap(200, 200);
    wxMemoryDC dc(bitmap);
    dc.SetFont(DefaultMovieFont());
    // Measured with the same DC and font that draw the text, so the expectations count lines and
    // hold for whatever font is installed.
    const int lineHeight = dc.GetTextExtent(wxT("Ag")).y;
    struct Case {
        wxString text;
        int lines;
    };
    wxString many;
    for (int i = 0; i < 120; ++i)
        many += wxString::Format(wxT("line %d\n"), i);
    // An empty text has no lines, a newline at the end adds none, and an empty line in the middle
    // counts. The 120 lines of the last case stop at 100.
    const Case cases[] = {
        {wxT(""), 0}, {wxT("one"), 1}, {wxT("one\ntwo\n"), 2}, {wxT("one\n\nthree"), 3}, {many, 100},
    };
    for (const Case& c : cases) {
        // The height returned covers all counted lines and is not cut to the box of 180 pixels.
        const wxSize block = MMCIText::DrawTextLines(dc, c.text, 10, 10, 180, 180, true, 0);
        EXPECT_EQ(block.y, c.lines * lineHeight) << c.text.Left(20);
    }
}

TEST(MovieItems, TextSlideDrawsItsColoursAndKeepsOneFileInAPrivateFolder)
{
    // Declared outside the block, because the path is needed after the slide is gone.
    wxString file;
    {
        MMCIText slide(320, 240, wxT("<text Aligment=\"1\" Duration=\"4\" Color=\"#FF0000\" BGColor=\"#0000FF\" "
                                     "FSize=\"40\">HELLO</text>"));
        EXPECT_EQ(slide.Duration, 4);
        EXPECT_EQ(slide.alignment, 1);
        wxImage* image = slide.GetDisplayImage();
        ASSERT_TRUE(image && image->IsOk());
        EXPECT_EQ(image->GetSize(), wxSize(320, 240));
        EXPECT_EQ(image->GetBlue(2, 2), 255);
        EXPECT_EQ(image->GetRed(2, 2), 0);
        int red = 0;
        // Only clearly red pixels count; the blended edges of the letters on blue mostly fall
        // outside the limits. More than 50 of them show that the text was drawn, without depending
        // on the shape of a font's letters.
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                red += image->GetRed(x, y) > 200 && image->GetBlue(x, y) < 60;
        EXPECT_GT(red, 50);

        ASSERT_TRUE(slide.SaveImageFile());
        file = slide.fileName;
        EXPECT_TRUE(wxFileName(file).GetFullName().StartsWith(wxT("MM_")));
        EXPECT_TRUE(file.EndsWith(wxT(".jpg")));
        EXPECT_TRUE(file.StartsWith(wxString::FromUTF8(getenv("XDG_RUNTIME_DIR")))) << file;
        // The text is a plain member, so SetDirty has to tell the slide that its file is out of
        // date. The second save must then reuse the first name instead of leaving another file
        // behind.
        slide.text = wxT("CHANGED");
        slide.SetDirty();
        ASSERT_TRUE(slide.SaveImageFile());
        EXPECT_EQ(slide.fileName, file);
        EXPECT_FALSE(slide.saveNeeded);
        wxImage saved(file, wxBITMAP_TYPE_JPEG);
        ASSERT_TRUE(saved.IsOk());
        // The drawing has exactly 255 here, but JPEG is lossy, so the saved file only has to come
        // close.
        EXPECT_GT(saved.GetBlue(2, 2), 240);

        MMCIText other(320, 240);
        ASSERT_TRUE(other.SaveImageFile());
        EXPECT_NE(other.fileName, file);
    }
    // The slide's file goes with the slide.
    EXPECT_FALSE(wxFileName::FileExists(file));
}

TEST(MovieItems, TextSlideRefusesUnusableSizesAndFonts)
{
    struct Case {
        int width, height;
        const wxChar* xml;
        int pointSize;
        bool image;
    };
    // An unusable size gives no image, yet the font is still read, as the 20 of the first row
    // shows. Point sizes 0 and 1000000 fall back to 12 and the slide is drawn all the same.
    const Case cases[] = {
        {0, 480, wxT("<text FSize=\"20\">x</text>"), 20, false},
        {640, -1, wxT("<text>x</text>"), 12, false},
        {100000, 100000, wxT("<text>x</text>"), 12, false},
        {64, 48, wxT("<text FSize=\"0\">x</text>"), 12, true},
        {64, 48, wxT("<text FSize=\"1000000\">x</text>"), 12, true},
        {64, 48, wxT("<text FName=\"No Such Face At All\" FStyle=\"1\">x</text>"), 12, true},
    };
    for (const Case& c : cases) {
        MMCIText slide(c.width, c.height, c.xml);
        EXPECT_EQ(slide.font.GetPointSize(), c.pointSize) << c.xml;
        EXPECT_EQ(slide.GetDisplayImage() != nullptr, c.image) << c.xml;
    }
    MMCIText bold(64, 48, wxT("<text FName=\"No Such Face At All\" FStyle=\"1\">x</text>"));
    // A missing face is replaced by another one, but the style asked for is kept.
    EXPECT_EQ(bold.GetFontStyle(), 1);
    EXPECT_NE(bold.font.GetFaceName(), wxT("No Such Face At All"));
}

// A movie's frames and the library items they show are shared like every item: a photo the library lists
// stays when its frame goes, and a frame held elsewhere (a drag in the strip) stays when the project lets go.
TEST(MovieItems, FramesAndTheirItemsLiveWhileAnythingHoldsThem)
{
    // The count may already include items from elsewhere, so later checks compare with this start
    // and not with zero.
    const long itemsBefore = ContentItem::LiveCount();
    ContentItemList library;
    auto* listed = new CIPhoto(wxT("/nowhere/listed.jpg"));
    library.AddUnique(listed, false);
    {
        auto* frame = new MMCIPhoto(listed);
        MMFrameList frames;
        frames.Insert(frame, -1);
        EXPECT_EQ(2, listed->HolderCount()) << "the library and the frame";
    }
    ASSERT_EQ(1u, library.GetCount());
    // The list and its frame ended with the block, which leaves the library as the photo's only
    // holder.
    EXPECT_EQ(1, listed->HolderCount());
    EXPECT_EQ(wxT("/nowhere/listed.jpg"), library.GetItem(0)->path);

    // Each function gets the unique_ptr by reference, because the last case destroys the list
    // itself and not just its contents.
    const struct {
        const char* how;
        void (*letGo)(std::unique_ptr<MMFrameList>&);
    } cases[] = {
        {"removed", [](std::unique_ptr<MMFrameList>& frames) { frames->RemoveAt(0); }},
        {"cleared", [](std::unique_ptr<MMFrameList>& frames) { frames->Clear(); }},
        {"deleted with its list", [](std::unique_ptr<MMFrameList>& frames) { frames.reset(); }},
    };
    for (const auto& c : cases) {
        auto frames = std::make_unique<MMFrameList>();
        frames->Insert(new MMCIPhoto(new CIPhoto(wxT("/nowhere/own.jpg"))), -1);
        frames->Insert(new MMCITransition(), -1);
        CountedRef<MMContentItemBase> dragged(frames->Item(0));
        c.letGo(frames);
        ASSERT_EQ(1, dragged->HolderCount()) << c.how;
        EXPECT_EQ(MM_PHOTO, dragged->type) << c.how;
        EXPECT_EQ(wxT("/nowhere/own.jpg"), dragged->GetFilePath()) << c.how;
        // The two are the listed photo, still in the library, and own.jpg, held by the dragged
        // frame. The frames themselves are not part of this count.
        EXPECT_EQ(itemsBefore + 2, ContentItem::LiveCount()) << c.how << ": the held frame keeps its photo";
        dragged.reset();
        EXPECT_EQ(itemsBefore + 1, ContentItem::LiveCount()) << c.how << ": the photo goes with its frame";
    }
}
