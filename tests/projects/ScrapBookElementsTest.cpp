// Photos, clip art and texts: their XML form, where their files are looked up, the font and alignment
// codes taken from files, and how they are drawn.
#include <gtest/gtest.h>

#include <memory>
#include <wx/dcmemory.h>
#include <wx/xml/xml.h>

#include "projects/SBItem.h"
#include "tests/projects/ScrapBookTestSupport.h"

namespace {

// Takes over the node that ParseElement returns, so the tests need not delete it; callers check
// for null where the text comes from a table.
std::unique_ptr<wxXmlNode> Parse(const wxString& text) { return std::unique_ptr<wxXmlNode>(ParseElement(text)); }

// The category is the name of the folder that holds the file. Reading gets the folder above it and
// puts category and name back together, so the two paths must agree.
TEST(ScrapBookElements, ClipArtIsWrittenWithItsCategoryAndReadBackFromTheSamePlace)
{
    const wxString root = ScrapTestFolder(wxT("clipart"));
    const wxString path = WritePicture(root + wxT("/Animals"), wxT("cat.png"), MakePicture(30, 20, *wxRED));
    SBImage art(path, SBTYPE_CLIPART, 7, 9);
    ASSERT_TRUE(art.IsOk());
    EXPECT_EQ(SBTYPE_CLIPART, art.GetType());
    std::unique_ptr<wxXmlNode> xml(art.ToXml());
    // The first line of the text, the XML declaration, is dropped before comparing, and Trim takes
    // off the line end after the element.
    EXPECT_EQ(wxT("<Clipart Category=\"Animals\" Name=\"cat.png\" PosX=\"7\" PosY=\"9\" Width=\"30\" Height=\"20\"/>"),
        XmlText(xml.get()).AfterFirst(wxT('\n')).Trim());
    SBImage back(root, xml.get());
    ASSERT_TRUE(back.IsOk());
    EXPECT_EQ(wxFileName(path).GetFullPath(), back.GetFile().GetFullPath());
    EXPECT_EQ(SBTYPE_CLIPART, back.GetType());
}

// Both folders hold a p.png, one 40 by 30 and one 8 by 6, so the pixel width tells which file was
// read. The layout size of 400 by 300 is independent of the pixels and has to survive the change
// of folder.
TEST(ScrapBookElements, APhotoIsWrittenByFileNameAndReadFromTheGivenImagesFolder)
{
    const wxString first = ScrapTestFolder(wxT("images"));
    const wxString second = ScrapTestFolder(wxT("images"));
    const wxString path = WritePicture(first, wxT("p.png"), MakePicture(40, 30, *wxGREEN));
    WritePicture(second, wxT("p.png"), MakePicture(8, 6, *wxBLUE));
    SBImage photo(path, SBTYPE_IMAGE, 1, 2);
    photo.width = 400;
    photo.height = 300;
    std::unique_ptr<wxXmlNode> xml(photo.ToXml());
    EXPECT_EQ(wxT("Image"), xml->GetName());
    EXPECT_EQ(wxT("p.png"), xml->GetAttribute(wxT("Name")));
    SBImage back(second, xml.get());
    ASSERT_TRUE(back.IsOk());
    EXPECT_EQ(8, back.GetImage().GetWidth());  // the other folder's file
    EXPECT_EQ(400, back.width);  // the stored size stays
    EXPECT_EQ(300, back.height);
    EXPECT_EQ(SBTYPE_IMAGE, back.GetType());
}

TEST(ScrapBookElements, ANewPhotoTakesItsPixelSize)
{
    const wxString path = WritePicture(ScrapTestFolder(wxT("big")), wxT("big.jpg"), MakePicture(3000, 2000, *wxCYAN));
    SBImage photo(path, SBTYPE_IMAGE, 0, 0);
    EXPECT_EQ(wxSize(3000, 2000), wxSize(photo.width, photo.height));
    // No such file exists: the element can still be constructed, and IsOk is how a caller learns
    // of the failure.
    SBImage missing(path + wxT(".none"), SBTYPE_IMAGE, 0, 0);
    EXPECT_FALSE(missing.IsOk());
}

// Names come from files: none may reach outside the images folder or the clip-art category folder.
TEST(ScrapBookElements, NamesFromFilesStayInsideTheirFolders)
{
    // secret.png lies one level above the folder handed to the reader. The name ../secret.png, the
    // category .. and the clip art called ../../secret.png all lead to it, so these cases fail
    // because of the name and not for want of a file. The same holds for Cat/ok.png and for the
    // clip art without a category.
    const wxString root = ScrapTestFolder(wxT("escape"));
    const wxString inner = root + wxT("/inner");
    WritePicture(root, wxT("secret.png"), MakePicture(4, 4, *wxRED));
    WritePicture(inner + wxT("/Cat"), wxT("ok.png"), MakePicture(4, 4, *wxRED));
    WritePicture(inner, wxT("ok.png"), MakePicture(4, 4, *wxRED));
    const struct {
        const char* xml;
        bool loads;
    } cases[] = {
        {"<Image Name=\"ok.png\"/>", true},
        {"<Image Name=\"../secret.png\"/>", false},
        {"<Image Name=\"..\"/>", false},
        {"<Image Name=\"\"/>", false},
        {"<Image/>", false},
        {"<Image Name=\"Cat/ok.png\"/>", false},
        {"<Clipart Category=\"Cat\" Name=\"ok.png\"/>", true},
        {"<Clipart Category=\"..\" Name=\"secret.png\"/>", false},
        {"<Clipart Category=\"../..\" Name=\"secret.png\"/>", false},
        {"<Clipart Category=\"Cat\" Name=\"../../secret.png\"/>", false},
        {"<Clipart Name=\"ok.png\"/>", false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<wxXmlNode> node = Parse(wxString::FromUTF8(c.xml));
        ASSERT_TRUE(node) << c.xml;
        SBImage image(inner, node.get());
        EXPECT_EQ(c.loads, image.IsOk()) << c.xml;
    }
}

TEST(ScrapBookElements, ATextKeepsItsSizeAtScaleOneAndTakesTheReadersScale)
{
    // The size 24 is in page units and the font gets 24 * 0.5 = 12 points. Read back at 0.25 it
    // gets 6, while the size itself stays 24.
    SBText text(wxT("Sans"), 24, 0.5f, true, true, true, SBALIGN_CENTRE, wxColour(10, 20, 30), 5, 6);
    text.SetString(wxT("two\nlines"));
    EXPECT_EQ(12, text.GetFont().GetPointSize());
    EXPECT_EQ(15, text.width);
    std::unique_ptr<wxXmlNode> xml(text.ToXml());
    EXPECT_EQ(wxT("<Text PosX=\"5\" PosY=\"6\" Align=\"2304\">\n"
                  " <Font Face=\"Sans\" Family=\"70\" Style=\"93\" Weight=\"92\" Underline=\"1\" Size=\"24\"/>\n"
                  " <Color Red=\"10\" Green=\"20\" Blue=\"30\"/>\n"
                  " <String>two\nlines</String>\n"
                  "</Text>"),
        XmlText(xml.get()).AfterFirst(wxT('\n')).Trim());
    SBText back(xml.get(), 0.25f);
    EXPECT_EQ(6, back.GetFont().GetPointSize());
    EXPECT_EQ(24, back.GetSize());
    // Width and height are not written for a text, so one read from XML starts at 0, whereas a new
    // one starts at 15 until it is drawn.
    EXPECT_EQ(0, back.width);
    EXPECT_TRUE(back.IsBold());
    EXPECT_TRUE(back.IsItalic());
    EXPECT_TRUE(back.IsUnderlined());
    EXPECT_EQ(wxColour(10, 20, 30), back.GetColour());
    EXPECT_EQ(wxT("two\nlines"), back.GetString());
    // Writing the copy, which was read at another scale, must give the same XML: the scale may not
    // find its way into the stored size.
    std::unique_ptr<wxXmlNode> again(back.ToXml());
    EXPECT_EQ(XmlText(xml.get()), XmlText(again.get()));
}

// Codes the toolkit does not know would trip its checks: they become the defaults.
TEST(ScrapBookElements, FontAndAlignmentCodesFromFilesAreMapped)
{
    // The first three rows are known codes and pass unchanged. In the others family, style and
    // weight become 70, 90 and 90 and the alignment 0, be the value unknown, too large for an int,
    // not a number or absent. Alignments must match as a whole: 256 is refused although 2304
    // contains that bit, and so is 2305.
    const struct {
        const char* font;
        long align;
        int family, style, weight, mappedAlign;
    } cases[] = {
        {"Family=\"70\" Style=\"90\" Weight=\"90\"", 0, 70, 90, 90, 0},
        {"Family=\"74\" Style=\"93\" Weight=\"92\"", 512, 74, 93, 92, 512},
        {"Family=\"76\" Style=\"94\" Weight=\"91\"", 2304, 76, 94, 91, 2304},
        {"Family=\"0\" Style=\"0\" Weight=\"0\"", 1, 70, 90, 90, 0},
        {"Family=\"77\" Style=\"95\" Weight=\"700\"", 256, 70, 90, 90, 0},
        {"Family=\"-5\" Style=\"999999999999\" Weight=\"x\"", -512, 70, 90, 90, 0},
        {"", 2305, 70, 90, 90, 0},
    };
    for (const auto& c : cases) {
        const wxString xml
            = wxString::Format(wxT("<Text Align=\"%ld\"><Font Face=\"\" %s Size=\"10\"/><String>a</String></Text>"),
                c.align, wxString::FromUTF8(c.font));
        std::unique_ptr<wxXmlNode> node = Parse(xml);
        ASSERT_TRUE(node) << xml;
        SBText text(node.get(), 1.0f);
        EXPECT_EQ(c.family, text.GetFamilyCode()) << xml;
        EXPECT_EQ(c.style, text.GetStyleCode()) << xml;
        EXPECT_EQ(c.weight, text.GetWeightCode()) << xml;
        EXPECT_EQ(c.mappedAlign, text.GetAlignment()) << xml;
        EXPECT_TRUE(text.GetFont().IsOk()) << xml;
    }
}

TEST(ScrapBookElements, TextReadingTakesChildrenInOrderAndMissingValuesAsZero)
{
    // The second Color replaces the first one entirely: its missing red counts as 0 instead of
    // keeping the 1, and green 300 is held to 255. Likewise the last String wins, and the unknown
    // element is passed over.
    std::unique_ptr<wxXmlNode> node = Parse(wxT("<Text><Color Red=\"1\"/><String>a</String><Other/>"
                                                "<Color Green=\"300\"/><String>b</String></Text>"));
    SBText text(node.get(), 1.0f);
    EXPECT_EQ(0, text.x);
    EXPECT_EQ(wxColour(0, 255, 0), text.GetColour());
    EXPECT_EQ(wxT("b"), text.GetString());
    EXPECT_FALSE(text.HasFont());
    std::unique_ptr<wxXmlNode> empty = Parse(wxT("<Text PosX=\"3\"><String></String></Text>"));
    // A text without any characters is not a usable element, even though its position was read.
    EXPECT_FALSE(SBText(empty.get(), 1.0f).IsOk());
    // Sizes beyond any paper and point sizes of 0 still give a usable font.
    std::unique_ptr<wxXmlNode> huge
        = Parse(wxT("<Text PosX=\"99999999999\"><Font Size=\"1000000\"/><String>x</String></Text>"));
    SBText big(huge.get(), 1.0f);
    EXPECT_TRUE(big.GetFont().IsOk());
    // A size of 1000000 at scale 1 would ask for a font of a million points; the size handed to
    // the font has to be capped.
    EXPECT_LE(big.GetFont().GetPointSize(), 2000);
    std::unique_ptr<wxXmlNode> zero = Parse(wxT("<Text><Font Size=\"0\"/><String>x</String></Text>"));
    SBText none(zero.get(), 1.0f);
    EXPECT_TRUE(none.GetFont().IsOk());
}

// Finds the leftmost and rightmost dark pixel in the rows from fromY up to but not including toY,
// which must lie within the image. Red alone is enough for black text on white. The vertical
// extent is simply the range given. Without any ink the width comes out negative, -400 for an
// image 400 wide.
wxRect InkBounds(const wxImage& image, int fromY, int toY)
{
    int left = image.GetWidth(), right = -1;
    for (int y = fromY; y < toY; ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return wxRect(left, fromY, right - left + 1, toY - fromY);
}

TEST(ScrapBookElements, RightAlignedLinesEndFlushAndTheMeasuredSizeIsStored)
{
    wxBitmap bitmap(400, 200, 24);
    SBText text(wxT("Sans"), 20, 1.0f, false, false, false, SBALIGN_RIGHT, *wxBLACK, 10, 10);
    text.SetString(wxT("ab\nabcdefghij"));
    {
        // The block ends the device context and so releases the bitmap, which must not be selected
        // in one when it is converted to an image.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        text.Draw(dc, 1.0f);
    }
    const wxImage image = bitmap.ConvertToImage();
    // Drawing stores the measured height, so this can only be worked out afterwards. Half of it
    // below the top at 10 separates the two lines.
    const int middle = 10 + text.height / 2;
    const wxRect first = InkBounds(image, 10, middle);
    const wxRect second = InkBounds(image, middle, 10 + text.height);
    EXPECT_LT(first.width, second.width / 2);
    // A few pixels are allowed because the last letters, b and j, need not fill their cells to the
    // same edge.
    EXPECT_NEAR(first.GetRight(), second.GetRight(), 3);
    // A new text has a size of 15 by 15, so larger values show that drawing replaced it with the
    // measured one.
    EXPECT_GT(text.width, 15);
    EXPECT_GT(text.height, 15);
    // At half scale the stored size stays in page units.
    const int width = text.width;
    wxMemoryDC dc(bitmap);
    text.Draw(dc, 0.5f);
    // Glyph widths are rounded at the smaller font size, so the width converted back may differ a
    // little: a width of 100 may be off by 12.
    EXPECT_NEAR(width, text.width, width / 10 + 2);
}

TEST(ScrapBookElements, APictureIsScaledToItsRectangleWithItsOwnTransparency)
{
    wxImage picture = MakePicture(10, 10, *wxRED);
    // Creates the alpha channel first; setting the alpha of single pixels requires one. The left
    // five columns become opaque and the right five transparent.
    picture.SetAlpha();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            picture.SetAlpha(x, y, x < 5 ? 255 : 0);
    const wxString path = WritePicture(ScrapTestFolder(wxT("alpha")), wxT("half.png"), picture);
    SBImage art(path, SBTYPE_CLIPART, 10, 20);
    art.width = 40;
    art.height = 20;
    wxBitmap bitmap(100, 100, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLUE_BRUSH);
        dc.Clear();
        // The 40 by 20 rectangle at (10, 20) is halved along with its position, covering columns 5
        // to 24 and rows 10 to 19. The opaque half takes columns 5 to 14.
        art.Draw(dc, 0.5f);  // at (5, 10), 20 by 10
    }
    const wxImage image = bitmap.ConvertToImage();
    // The probes sit at the edges: (5, 10) and (14, 19) are opposite corners of the red half, (16,
    // 12) lies in the transparent half, and (4, 12) and (10, 20) are one pixel outside the
    // picture. An offset or a size wrong by one pixel would turn up in them.
    EXPECT_EQ(wxColour(255, 0, 0), wxColour(image.GetRed(5, 10), image.GetGreen(5, 10), image.GetBlue(5, 10)));
    EXPECT_EQ(wxColour(255, 0, 0), wxColour(image.GetRed(14, 19), image.GetGreen(14, 19), image.GetBlue(14, 19)));
    EXPECT_EQ(wxColour(0, 0, 255), wxColour(image.GetRed(16, 12), image.GetGreen(16, 12), image.GetBlue(16, 12)));
    EXPECT_EQ(wxColour(0, 0, 255), wxColour(image.GetRed(4, 12), image.GetGreen(4, 12), image.GetBlue(4, 12)));
    EXPECT_EQ(wxColour(0, 0, 255), wxColour(image.GetRed(10, 20), image.GetGreen(10, 20), image.GetBlue(10, 20)));
}

}  // namespace
