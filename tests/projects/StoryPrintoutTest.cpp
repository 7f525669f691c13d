// The story printout: its area arithmetic, the sheets it plans and draws on a memory page, and a real job
// through the system print dialog into a PDF that poppler turns back into pictures.
#include <gtest/gtest.h>

#include <cstring>

#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/print.h>
#include <wx/richtext/richtextbuffer.h>
#include <wx/richtext/richtextxml.h>

#include "app/common/FileOperations.h"
#include "projects/StoryPageFields.h"
#include "projects/StoryPrintout.h"
#include "projects/StoryProject.h"
#include "tests/photo/PrintSupport.h"
#include "tests/projects/StoryTestSupport.h"
#include "tests/support/GuiTestEnvironment.h"

namespace
{
// Red and cream differ by 210 in green, and neither is close to white or to black text, so one
// sheet can be searched for picture, page colour and ink separately.
const wxColour kPictureColour(220, 30, 30);
const wxColour kPageColour(250, 240, 200);

// Saves the paragraphs as a rich text field file and returns its path, which the caller stores as
// the page's attribute value. Face, size and colour are set explicitly: the face and size decide
// how many lines fit on a sheet, and CountInk recognises text by its being black.
wxString WriteText(const wxString& project, const wxString& page, const wxString& field,
                   const std::vector<wxString>& paragraphs, int pointSize)
{
    wxRichTextBuffer buffer;
    wxRichTextAttr style;
    style.SetFontSize(pointSize);
    style.SetFontFaceName(wxT("DejaVu Sans"));
    style.SetTextColour(*wxBLACK);
    buffer.SetBasicStyle(style);
    for (const wxString& text : paragraphs)
        buffer.AddParagraph(text);
    const wxString path = StoryFieldFilePath(project, page, field);
    wxRichTextXMLHandler handler;
    EXPECT_TRUE(handler.SaveFile(&buffer, path));
    return path;
}

wxString WritePicture(const wxString& name)
{
    // The false leaves the pixels uninitialised, which is fine because SetRGB then fills the full
    // 400 by 300 area. A flat colour lets the tests find the picture on a sheet by counting
    // pixels.
    wxImage picture(400, 300, false);
    picture.SetRGB(wxRect(0, 0, 400, 300), kPictureColour.Red(), kPictureColour.Green(), kPictureColour.Blue());
    const wxString path = JoinPath(StoryProject::GetStoryMakerFolder(), name);
    EXPECT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_PNG));
    return path;
}

std::vector<wxString> Lines(int count)
{
    // Numbering starts at 1, and each entry becomes a paragraph of its own in WriteText, so count
    // is also the least number of printed lines.
    std::vector<wxString> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back(wxString::Format(wxT("Line %d of a long day at the sea."), i));
    return lines;
}

// A book "Trip": cover and two chapters, chapter 2's body as many lines as asked.
void WriteBook(int longBodyLines)
{
    // Has to come before the text and picture files are written, since they belong to this book.
    // LinesForSheets runs the function many times under the same project name.
    FreshStoryMaker();
    StoryProject model;
    // AddProject and AddChapter take no project name or type; they work on what is made current
    // here.
    model.SetCurrent(wxT("Trip"), STORY_BOOK);
    StoryPageValues cover;
    cover.templateName = wxT("CoverBook");
    cover.colour = StoryColourText(kPageColour);
    cover.image = WritePicture(wxT("cover.png"));
    cover.title = WriteText(wxT("Trip"), _("Cover page"), wxT("title"), {wxT("Our Trip")}, 18);
    cover.author = WriteText(wxT("Trip"), _("Cover page"), wxT("author"), {wxT("Ann")}, 11);
    // The cover has no node of its own: its values go on the project element, which is why the
    // cover is page 0 of a project. Its text files are named after the translated "Cover page",
    // where chapters use their id.
    model.WritePageValues(model.AddProject(), cover);
    for (int i = 1; i <= 2; ++i)
    {
        StoryPageValues page;
        page.id = wxString::Format(wxT("%d"), i);
        page.templateName = wxT("BookPage");
        page.colour = StoryColourText(kPageColour);
        page.image = WritePicture(wxT("page.png"));
        // The title file is named after the page id, so the two chapters get separate files
        // although both use the same page.png.
        page.title = WriteText(wxT("Trip"), page.id, wxT("title"), {wxString::Format(wxT("Chapter %d"), i)}, 16);
        page.body = WriteText(wxT("Trip"), page.id, wxT("body"),
                              i == 2 && longBodyLines > 0 ? Lines(longBodyLines) : Lines(2), 10);
        model.WritePageValues(model.AddChapter(page.id), page);
    }
    // The tests open the book through a second StoryProject, which reads it from disk, so nothing
    // written above would reach them without this save.
    ASSERT_TRUE(model.Save());
}

// A printout on a white memory page of A4 at 60 pixels per inch.
struct MemoryJob
{
    // A4 is 210 by 297 mm, so at 60 pixels per inch it is 210 / 25.4 * 60 = 496 by 297 / 25.4 * 60
    // = 702 pixels. The printout keeps a pointer to the model, so the model has to outlive the
    // job.
    explicit MemoryJob(StoryProject& model, int page) : bitmap(496, 702, 24), printout(nullptr, &model)
    {
        dc.SelectObject(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        // The editor page against which template areas are scaled, followed by the margins that a
        // width or height of -1 stops short of.
        printout.SetReferenceSize(wxSize(402, 496), 40, 40);
        // -1 asks for all pages, 1 for the first chapter, 2 for the second. It has to be set
        // before OnPreparePrinting, which plans the sheets.
        printout.SetPageToPrint(page);
        // From here on the constructor stands in for wxPrinter: DC, resolutions and page sizes
        // first, OnPreparePrinting last, because the planning measures text on this DC for this
        // page.
        printout.SetDC(&dc);
        printout.SetPPIScreen(96, 96);
        printout.SetPPIPrinter(60, 60);
        printout.SetPageSizePixels(496, 702);
        // The paper rectangle equals the page, so this printer has no unprintable border and sheet
        // coordinates are bitmap coordinates.
        printout.SetPaperRectPixels(wxRect(0, 0, 496, 702));
        printout.SetPageSizeMM(210, 297);
        printout.OnPreparePrinting();
    }
    ~MemoryJob() { dc.SelectObject(wxNullBitmap); }
    // Prints sheet n, counted from 1, and returns a copy of its pixels. The sheets share one
    // bitmap, so it is wiped to white each time; scale and origin are reset first, as a previous
    // sheet may have left them changed and Clear should cover the whole bitmap.
    wxImage Sheet(int n)
    {
        dc.SetUserScale(1, 1);
        dc.SetLogicalOrigin(0, 0);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        EXPECT_TRUE(printout.OnPrintPage(n));
        // The bitmap is taken out of the DC while its pixels are read, so that finished drawing is
        // what gets converted, and put back afterwards so the next call has something to draw on.
        dc.SelectObject(wxNullBitmap);
        wxImage image = bitmap.ConvertToImage();
        dc.SelectObject(bitmap);
        return image;
    }
    // Members are destroyed in reverse order: the printout, which points to the DC, goes first,
    // then the DC, then the bitmap. Reordering them would break that.
    wxBitmap bitmap;
    wxMemoryDC dc;
    StoryPrintout printout;
};

// Counts matching pixels over the whole image. Tests pass a small tolerance for the flat page
// colour and use the default of 30 for the picture, whose pixels may shift a little when it is
// scaled.
int CountNear(const wxImage& image, const wxColour& colour, int tolerance = 30)
{
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            count += ColourNear(image, wxPoint(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

// Dark pixels (text) inside the rectangle.
int CountInk(const wxImage& image, const wxRect& rect)
{
    // The rectangle is clipped to the image, so callers may pass one that sticks out. GetBottom is
    // the last row inside, hence the + 1: a rectangle at y 0 with height 140 covers rows 0 to 139.
    // All three channels must be below 100, so the red picture with its 220 is not taken for ink.
    int count = 0;
    for (int y = std::max(0, rect.y); y < std::min(image.GetHeight(), rect.GetBottom() + 1); ++y)
        for (int x = std::max(0, rect.x); x < std::min(image.GetWidth(), rect.GetRight() + 1); ++x)
            count += image.GetRed(x, y) < 100 && image.GetGreen(x, y) < 100 && image.GetBlue(x, y) < 100 ? 1 : 0;
    return count;
}

// Plans chapter 2 without drawing it; the count is ready once the MemoryJob is constructed. The
// call replaces the book on disk, so a test has to write its own book again afterwards.
int SheetsOfLongChapter(int lines)
{
    WriteBook(lines);
    StoryProject model;
    model.SetCurrent(wxT("Trip"), STORY_BOOK);
    MemoryJob job(model, 2);
    return job.printout.GetSheetCount();
}

// A body length (in lines) in the middle of those whose chapter prints on the given number of sheets,
// so that another printer's font metrics give the same count.
int LinesForSheets(int wanted)
{
    // Tries lengths in steps of 5, relying on the sheet count not falling as the body grows. If 60
    // lines were the first to need three sheets and 100 the first to need four, the result would
    // be (60 + 100) / 2 = 80.
    int first = -1;
    for (int lines = 10; lines < 600; lines += 5)
    {
        const int sheets = SheetsOfLongChapter(lines);
        if (sheets == wanted && first < 0)
            first = lines;
        // The first count above the wanted one ends the search. The answer is -1 if the wanted
        // count was stepped over, and also if no tried length, up to 595, goes beyond it, since
        // the range then has no known end.
        if (sheets > wanted)
            return first < 0 ? -1 : (first + lines) / 2;
    }
    return -1;
}
}  // namespace

// MapStoryPrintArea scales only the position, while PlaceStoryPrintPicture scales the size as
// well. In the enlarging check the page is twice the reference, so the 200 by 200 area becomes 400
// by 400; the 40 by 30 picture grows tenfold to 400 by 300 and sits (400 - 300) / 2 = 50 down.
TEST(StoryPrintout, AreasMapFromTheEditorPageToThePaper)
{
    struct Case
    {
        wxRect area;
        wxRect page;
        wxSize reference;
        wxRect mapped;
    };
    // In the second case the height of -1 gives 1000 - 40 - 50 + 1 = 911. In the third, y becomes
    // 50 * 568 / 496 = 57.3, cut to 57, while x keeps its 100 because page and reference are
    // equally wide.
    const Case cases[] = {
        // Width -1 at x 100 on a page 800 wide: 800 - 40 - 100 + 1.
        {wxRect(100, 50, -1, 30), wxRect(0, 0, 800, 1000), wxSize(800, 1000), wxRect(100, 50, 661, 30)},
        {wxRect(100, 50, 200, -1), wxRect(0, 0, 800, 1000), wxSize(800, 1000), wxRect(100, 50, 200, 911)},
        // x and y scale with the page; width and height stay in the page's units.
        {wxRect(100, 50, 200, 30), wxRect(0, 0, 402, 568), wxSize(402, 496), wxRect(100, 57, 200, 30)},
        {wxRect(0, 0, 10, 10), wxRect(0, 0, 804, 992), wxSize(402, 496), wxRect(0, 0, 10, 10)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mapped, MapStoryPrintArea(c.area, c.page, c.reference, 40, 40));

    // A 400 by 300 picture in an area mapped to 200 by 200 is drawn 200 by 150, 25 below the area's top.
    EXPECT_EQ(wxRect(50, 125, 200, 150),
              PlaceStoryPrintPicture(wxRect(50, 100, 200, 200), wxSize(402, 496), wxSize(402, 496), wxSize(400, 300)));
    // A small picture is enlarged to fill.
    EXPECT_EQ(wxRect(0, 50, 400, 300),
              PlaceStoryPrintPicture(wxRect(0, 0, 200, 200), wxSize(804, 992), wxSize(402, 496), wxSize(40, 30)));
    // An area of no size gives a picture of no size rather than a division by zero or a full-size
    // picture; the position is left open.
    EXPECT_EQ(wxSize(0, 0), PlaceStoryPrintPicture(wxRect(0, 0, 0, 0), wxSize(804, 992), wxSize(402, 496),
                                                   wxSize(40, 30)).GetSize());
}

TEST(StoryPrintout, PrintAllOfAShortBookPlansOneSheetPerPage)
{
    WriteBook(0);
    StoryProject model;
    model.SetCurrent(wxT("Trip"), STORY_BOOK);
    // Cover plus two chapters of two lines each, every one fitting its sheet, makes three.
    MemoryJob all(model, -1);
    EXPECT_EQ(3, all.printout.GetSheetCount());
    int minPage = 0, maxPage = 0, from = 0, to = 0;
    all.printout.GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_EQ(1, minPage);
    EXPECT_EQ(3, maxPage);
    EXPECT_EQ(3, to);
    EXPECT_TRUE(all.printout.HasPage(3));
    EXPECT_FALSE(all.printout.HasPage(4));

    // A single chapter is planned alone, without the cover; a page number past the last chapter
    // plans no sheets instead of falling back to another page.
    MemoryJob one(model, 1);
    EXPECT_EQ(1, one.printout.GetSheetCount());
    MemoryJob beyond(model, 7);
    EXPECT_EQ(0, beyond.printout.GetSheetCount());

    // Without SetCurrent the model has no project, and even "all pages" comes to nothing.
    StoryProject none;
    MemoryJob nothing(none, -1);
    EXPECT_EQ(0, nothing.printout.GetSheetCount());
}

TEST(StoryPrintout, SheetsShowColourPictureAndTexts)
{
    WriteBook(0);
    StoryProject model;
    model.SetCurrent(wxT("Trip"), STORY_BOOK);
    MemoryJob job(model, -1);
    ASSERT_EQ(3, job.printout.GetSheetCount());
    for (int n = 1; n <= 3; ++n)
    {
        const wxImage sheet = job.Sheet(n);
        SCOPED_TRACE(n);
        // A third of the sheet is a loose lower bound: picture and text cover part of the page
        // colour, and how much depends on template and fonts.
        EXPECT_GT(CountNear(sheet, kPageColour, 6), sheet.GetWidth() * sheet.GetHeight() / 3);
        EXPECT_GT(CountNear(sheet, kPictureColour), 5000);
        // The title is expected in the top fifth, rows 0 to 139 of 702.
        EXPECT_GT(CountInk(sheet, wxRect(0, 0, sheet.GetWidth(), sheet.GetHeight() / 5)), 20);
    }
}

TEST(StoryPrintout, LongBodyRunsOnOverSheetsWithoutPictureOrTitle)
{
    const int lines = LinesForSheets(3);
    ASSERT_GT(lines, 0);
    // The search leaves the last length it tried on disk, which is already too long, so the book
    // is written again with the chosen one.
    WriteBook(lines);
    StoryProject model;
    model.SetCurrent(wxT("Trip"), STORY_BOOK);
    MemoryJob job(model, 2);
    ASSERT_EQ(3, job.printout.GetSheetCount());
    const wxImage first = job.Sheet(1);
    EXPECT_GT(CountNear(first, kPictureColour), 5000);
    for (int n = 2; n <= 3; ++n)
    {
        const wxImage sheet = job.Sheet(n);
        SCOPED_TRACE(n);
        // Not one picture pixel may appear on a continuation sheet, while the page colour is
        // painted there as on the first.
        EXPECT_EQ(0, CountNear(sheet, kPictureColour));
        EXPECT_GT(CountNear(sheet, kPageColour, 6), sheet.GetWidth() * sheet.GetHeight() / 3);
        // Body text from the top of the text area on.
        EXPECT_GT(CountInk(sheet, wxRect(0, 0, sheet.GetWidth(), sheet.GetHeight() / 4)), 100);
    }
    // One sheet each for the cover and chapter 1, and three for chapter 2.
    MemoryJob all(model, -1);
    EXPECT_EQ(5, all.printout.GetSheetCount());
}

TEST(StoryPrintout, ReopenedAndSavedBookPrintsTheSamePixels)
{
    WriteBook(0);
    std::vector<wxImage> before;
    {
        StoryProject model;
        model.SetCurrent(wxT("Trip"), STORY_BOOK);
        MemoryJob job(model, -1);
        for (int n = 1; n <= job.printout.GetSheetCount(); ++n)
            before.push_back(job.Sheet(n));
    }
    {
        // The constructor reads Stories.xml and Save writes it back unchanged in meaning, so this
        // round trip must not alter what is printed.
        StoryProject reopened;
        ASSERT_TRUE(reopened.Save());
    }
    StoryProject model;
    // The lower-case name also checks that the project is found whatever its case.
    model.SetCurrent(wxT("trip"), STORY_BOOK);
    MemoryJob job(model, -1);
    ASSERT_EQ(static_cast<int>(before.size()), job.printout.GetSheetCount());
    for (size_t n = 0; n < before.size(); ++n)
    {
        const wxImage after = job.Sheet(static_cast<int>(n) + 1);
        // Must hold before memcmp, which reads the same number of bytes from both images: 496 *
        // 702 * 3 = 1044576, three per pixel.
        ASSERT_EQ(before[n].GetSize(), after.GetSize());
        EXPECT_EQ(0, memcmp(before[n].GetData(), after.GetData(), static_cast<size_t>(after.GetWidth()) *
                                                                      static_cast<size_t>(after.GetHeight()) * 3))
            << "sheet " << n + 1;
    }
}

TEST(StoryPrintout, DiaryPrintsItsEntriesInDateOrder)
{
    FreshStoryMaker();
    const wxColour march(40, 160, 60);
    const wxColour january(40, 60, 200);
    {
        StoryProject model;
        model.SetCurrent(wxT("Days"), STORY_DIARY);
        StoryPageValues cover;
        cover.templateName = wxT("CoverDiary");
        model.WritePageValues(model.AddProject(), cover);
        // March is written before January on purpose: printing in file order would swap the two
        // colours checked at the end.
        for (const auto& entry : {std::make_pair(wxDateTime(2, wxDateTime::Mar, 2009), march),
                                  std::make_pair(wxDateTime(15, wxDateTime::Jan, 2009), january)})
        {
            StoryPageValues page;
            page.id = FormatDiaryId(entry.first);
            page.templateName = wxT("DiaryPage");
            page.colour = StoryColourText(entry.second);
            page.body = WriteText(wxT("Days"), page.id, wxT("body"), Lines(3), 10);
            model.WritePageValues(model.AddChapter(page.id), page);
        }
        ASSERT_TRUE(model.Save());
    }
    StoryProject model;
    model.SetCurrent(wxT("Days"), STORY_DIARY);
    ASSERT_TRUE(model.LoadDates());
    MemoryJob job(model, -1);
    ASSERT_EQ(3, job.printout.GetSheetCount());
    // Sheet 1 is the cover, so the entries start at sheet 2. They have no picture, which lets the
    // colour checks ask for more than half of the sheet.
    const wxImage second = job.Sheet(2);
    const wxImage third = job.Sheet(3);
    EXPECT_GT(CountNear(second, january, 6), second.GetWidth() * second.GetHeight() / 2);
    EXPECT_GT(CountNear(third, march, 6), third.GetWidth() * third.GetHeight() / 2);
}

TEST(StoryPrintout, PagesWithoutLayoutOrReadableTextPrintTheirBackground)
{
    FreshStoryMaker();
    const wxString broken = StoryFieldFilePath(wxT("B"), wxT("2"), wxT("body"));
    // The XML stops inside an element, so the text file exists but cannot be parsed.
    WriteFileBytes(broken, "<?xml version=\"1.0\"?><richtext><paragraphlayout><paragraph><text>cut");
    // The colour #FAF0C8 is 250, 240, 200, the same as kPageColour. The cover has no template,
    // chapter 1 names an unknown one and a missing picture, and chapter 2 has a real template but
    // a broken body and a missing frame.
    WriteStories("<project type=\"0\" name=\"B\" color=\"#FAF0C8\"><chapter id=\"1\" template=\"Nope\" "
                 "color=\"#FAF0C8\" image=\"/no/such.png\"/><chapter id=\"2\" template=\"BookText\" "
                 "color=\"#FAF0C8\" body=\"" + std::string(broken.utf8_str()) + "\" frame=\"/no/frame.png\"/>"
                 "</project><project type=\"0\" name=\"Empty\" template=\"CoverBook\"/>");
    StoryProject model;
    model.SetCurrent(wxT("B"), STORY_BOOK);
    MemoryJob job(model, -1);
    ASSERT_EQ(3, job.printout.GetSheetCount());
    for (int n = 1; n <= 3; ++n)
    {
        const wxImage sheet = job.Sheet(n);
        // Here nothing should cover the background, so nine tenths must show it, and no dark pixel
        // may come from a half-read text.
        EXPECT_GT(CountNear(sheet, kPageColour, 6), sheet.GetWidth() * sheet.GetHeight() * 9 / 10) << n;
        EXPECT_EQ(0, CountInk(sheet, wxRect(wxPoint(0, 0), sheet.GetSize()))) << n;
    }
    // A project without chapters prints its cover only.
    model.SetCurrent(wxT("Empty"), STORY_BOOK);
    MemoryJob cover(model, -1);
    EXPECT_EQ(1, cover.printout.GetSheetCount());
}

TEST(StoryPrintout, PageFrameIsPaintedAroundTheSheet)
{
    FreshStoryMaker();
    const wxColour navy(20, 40, 110);
    // The whole image is navy, so a page-coloured centre later shows that the frame is painted
    // along the border and not stretched over the sheet.
    wxImage frame(400, 200, false);
    frame.SetRGB(wxRect(0, 0, 400, 200), navy.Red(), navy.Green(), navy.Blue());
    const wxString framePath = JoinPath(StoryProject::GetStoryMakerFolder(), wxT("frame.png"));
    ASSERT_TRUE(frame.SaveFile(framePath, wxBITMAP_TYPE_PNG));
    WriteStories("<project type=\"0\" name=\"F\" color=\"#FAF0C8\" frame=\"" +
                 std::string(framePath.utf8_str()) + "\"><chapter id=\"1\" frame=\"/no/such.png\" "
                 "color=\"#FAF0C8\"/></project>");
    StoryProject model;
    model.SetCurrent(wxT("F"), STORY_BOOK);
    MemoryJob job(model, -1);
    ASSERT_EQ(2, job.printout.GetSheetCount());
    const wxImage framed = job.Sheet(1);
    // Corners and edge middles lie under the frame, the centre does not.
    const int w = framed.GetWidth(), h = framed.GetHeight();
    // The points lie 3 pixels in from the edges: with a width of 496 the last column is 495, and w
    // - 4 is 492.
    for (const wxPoint& p : {wxPoint(3, 3), wxPoint(w - 4, 3), wxPoint(3, h - 4), wxPoint(w - 4, h - 4),
                             wxPoint(w / 2, 3), wxPoint(3, h / 2)})
        EXPECT_TRUE(ColourNear(framed, p, navy, 20)) << p.x << "," << p.y;
    EXPECT_TRUE(ColourNear(framed, wxPoint(w / 2, h / 2), kPageColour, 6));
    // An unreadable frame draws nothing.
    const wxImage plain = job.Sheet(2);
    EXPECT_TRUE(ColourNear(plain, wxPoint(3, 3), kPageColour, 6));
}

// Runs a printout through wxPrinter and its dialog instead of setting up the DC by hand. SetUp
// provides the parent window the dialog needs, and Print answers the dialog with a PDF path.
class StoryPrintToPdf : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseFilePrinterOnly();
        frame = new wxFrame(nullptr, wxID_ANY, wxT("story"));
        frame->Show();
    }
    void TearDown() override
    {
        // Destroy on a frame is carried out later, from the event loop, so the events are drained
        // here to have it gone before the next test.
        frame->Destroy();
        DrainGuiEvents();
    }
    bool Print(StoryProject& model, int page, const wxString& pdf)
    {
        StoryPrintout printout(frame, &model);
        printout.SetReferenceSize(wxSize(402, 496), 40, 40);
        printout.SetPageToPrint(page);
        wxPrintDialogData data;
        wxPrinter printer(&data);
        PrintDialogAnswer answer;
        answer.path = pdf;
        // The watch has to be in place before Print is called, because Print does not return until
        // the modal dialog has been answered.
        PrintDialogWatch watch(answer);
        // The true makes wxPrinter show its dialog, the step this fixture is meant to cover.
        const bool printed = printer.Print(frame, &printout, true);
        EXPECT_TRUE(watch.Answered());
        DrainGuiEvents();
        return printed;
    }
    wxFrame* frame = nullptr;
};

TEST_F(StoryPrintToPdf, PrintAllOfATwoChapterBookGivesThreePages)
{
    WriteBook(0);
    StoryProject model;
    model.SetCurrent(wxT("Trip"), STORY_BOOK);
    const wxString pdf = JoinPath(GuiTestRoot(), wxT("book.pdf"));
    ASSERT_TRUE(Print(model, -1, pdf));
    ASSERT_EQ(3, PdfPageCount(pdf));
    for (int n = 1; n <= 3; ++n)
    {
        const wxImage sheet = PdfPageImage(pdf, n, 40);
        // A page that could not be rendered ends the test here, before its pixels are counted.
        ASSERT_TRUE(sheet.IsOk());
        EXPECT_GT(CountNear(sheet, kPictureColour), 1000) << n;
        EXPECT_GT(CountNear(sheet, kPageColour, 8), sheet.GetWidth() * sheet.GetHeight() / 3) << n;
    }
}

TEST_F(StoryPrintToPdf, ABodyThreeSheetsLongPrintsThreeSheets)
{
    // The length is found on the memory page but printed by a real printer whose font metrics may
    // differ; taking the middle of the range leaves room on both sides.
    const int lines = LinesForSheets(3);
    ASSERT_GT(lines, 0);
    WriteBook(lines);
    StoryProject model;
    model.SetCurrent(wxT("Trip"), STORY_BOOK);
    const wxString pdf = JoinPath(GuiTestRoot(), wxT("long.pdf"));
    // Page 2 alone: the PDF holds no cover, so its first page is the first sheet of the chapter,
    // the one with the picture.
    ASSERT_TRUE(Print(model, 2, pdf));
    ASSERT_EQ(3, PdfPageCount(pdf));
    EXPECT_GT(CountNear(PdfPageImage(pdf, 1, 40), kPictureColour), 1000);
    for (int n = 2; n <= 3; ++n)
    {
        const wxImage sheet = PdfPageImage(pdf, n, 40);
        EXPECT_EQ(0, CountNear(sheet, kPictureColour)) << n;
        EXPECT_GT(CountInk(sheet, wxRect(0, 0, sheet.GetWidth(), sheet.GetHeight() / 4)), 50) << n;
    }
}
