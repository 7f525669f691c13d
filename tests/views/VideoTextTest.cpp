/*
 * Checks the small calculations behind the video views: time text, shortened titles, grid and
 * player rectangles, snapshot file names and the page that shows a web video. Most are pure
 * functions fed from tables of inputs and results. The snapshot tests need real files, so their
 * fixture gives each one an empty temporary folder and deletes it afterwards. Expected rectangles
 * rely on the default sizes of VideoGridGeometry, so changing those defaults changes the numbers
 * here.
 */
#include <gtest/gtest.h>

#include <vector>
#include <wx/filename.h>
#include <wx/ffile.h>

#include "app/common/TextUtils.h"
#include "ui/EllipsizeText.h"
#include "views/VideoGridGeometry.h"
#include "views/VideoSnapshot.h"
#include "views/WebVideoPage.h"
#include "views/ScrolledVideoPlayerControl.h"

TEST(FormatSecondsHMS, GivesTwoDigitFieldsAndNothingNegative)
{
    struct Case { long seconds; const char* text; };
    // Hours are not wrapped into days and may outgrow two digits: 360000 / 3600 = 100. A negative
    // time is shown as zero.
    const Case cases[] = {{0, "00:00:00"}, {65, "00:01:05"}, {180, "00:03:00"}, {3599, "00:59:59"},
                          {3600, "01:00:00"}, {360000, "100:00:00"}, {-5, "00:00:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(wxString(c.text), FormatSecondsHMS(c.seconds)) << c.seconds;
}

TEST(EllipsizedLength, KeepsOneCharacterFewerThanFitsAndNoneInATinyBox)
{
    // Ten characters of 10 pixels each.
    std::vector<int> widths;
    // The widths are running totals, 10, 20 up to 100, each entry being the width of the text up
    // to and including that character.
    for (int i = 1; i <= 10; ++i)
        widths.push_back(i * 10);
    struct Case { int available; size_t kept; };
    // In 55 pixels five characters fit and four are kept. One is given up even when all ten fit.
    // Where none fits, the result has to stop at 0, because size_t would wrap below it.
    const Case cases[] = {{100, 9}, {55, 4}, {10, 0}, {9, 0}, {-20, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.kept, EllipsizedLength(widths, c.available)) << c.available;
}

TEST(VideoGridGeometry, CellsPlayerAndStripFollowTheSkinSizes)
{
    VideoGridGeometry grid;
    EXPECT_EQ(176, grid.CellWidth());
    EXPECT_EQ(144, grid.PlayerWidth());
    EXPECT_EQ(94, grid.PlayerVideoHeight());
    EXPECT_EQ(1, grid.Columns(100)) << "narrower than one cell still shows a column";
    EXPECT_EQ(3, grid.Columns(600));
    EXPECT_EQ(wxRect(176, 176, 176, 176), grid.CellRect(4, 600));
    // Scrolling adds 170 to y = 30, giving row 200 / 176 = 1; with column 1 of 3 that is item 4.
    EXPECT_EQ(4, grid.HitTest(wxPoint(200, 30), 170, 12, 600));
    EXPECT_EQ(-1, grid.HitTest(wxPoint(560, 30), 0, 12, 600)) << "right of the last column";
    EXPECT_EQ(-1, grid.HitTest(wxPoint(10, 400), 0, 4, 600)) << "below the last item";

    const wxRect cell(0, 0, 176, 176);
    EXPECT_EQ(wxRect(16, 120, 144, 20), grid.StripRect(cell));
    EXPECT_EQ(wxRect(16, 140, 144, 20), grid.TitleRect(cell));
    // Collapsed: the tools row over the strip's band; expanded: the picture above it.
    EXPECT_EQ(wxRect(16, 110, 144, 30), grid.PlayerRect(cell, false, 0));
    EXPECT_EQ(wxRect(16, 16, 144, 124), grid.PlayerRect(cell, true, 0));
    EXPECT_EQ(wxRect(16, 6, 144, 124), grid.PlayerRect(cell, true, 10));

    VideoGridGeometry empty;
    empty.thumbnailSize = 0;
    empty.betweenThumbsMargin = 0;
    empty.imageToFrameMargin = 0;
    EXPECT_EQ(500, empty.Columns(500)) << "a skin without sizes gets one-pixel cells, no division by zero";
    EXPECT_EQ(0, empty.PlayerVideoHeight());
}

TEST(ScrolledVideoPlayerControl, CentresSmallPicturesOnePixelDown)
{
    // Half the spare room on each axis, plus one pixel down: (300 - 240) / 2 + 1 = 31. A picture
    // larger than the window would give a negative offset, which is held at 0 before the pixel is
    // added.
    EXPECT_EQ(wxPoint(40, 31), ScrolledVideoPlayerControl::CentredPosition(wxSize(320, 240), wxSize(400, 300)));
    EXPECT_EQ(wxPoint(0, 1), ScrolledVideoPlayerControl::CentredPosition(wxSize(640, 480), wxSize(400, 300)));
    EXPECT_EQ(wxPoint(0, 1), ScrolledVideoPlayerControl::CentredPosition(wxSize(400, 300), wxSize(400, 300)));
}

class SnapshotFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The call creates a file to reserve a unique name. It has to be removed before a folder
        // can take the same path.
        folder = wxFileName::CreateTempFileName(wxT("snapshots"));
        wxRemoveFile(folder);
        ASSERT_TRUE(wxFileName::Mkdir(folder, 0700));
    }
    void TearDown() override { wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE); }
    // Leaves an empty file, which is enough for its name to count as taken. The file closes when
    // the helper returns.
    void Touch(const wxString& name)
    {
        wxFFile file(folder + wxT("/") + name, wxT("w"));
        ASSERT_TRUE(file.IsOpened());
    }
    wxString folder;
};

TEST_F(SnapshotFolder, StepsByTenPastTakenNames)
{
    Touch(wxT("Snapshot1.jpg"));
    Touch(wxT("Snapshot11.jpg"));
    Touch(wxT("Snapshot2.jpg"));
    // The index goes in as the starting number and comes back as the one used. From 1, both 1 and
    // 11 are taken, so 21 is the first free step; from 2 it is 12.
    long index = 1;
    EXPECT_EQ(folder + wxT("/Snapshot21.jpg"), FindSnapshotPath(folder, index));
    EXPECT_EQ(21, index);
    index = 2;
    EXPECT_EQ(folder + wxT("/Snapshot12.jpg"), FindSnapshotPath(folder, index));
}

TEST_F(SnapshotFolder, OutOfRangeIndexStartsAtOne)
{
    // Adding 10 to LONG_MAX - 3 would overflow a signed long, so a start that close to the limit
    // is treated like zero or a negative one. The folder is empty, which leaves number 1 free.
    for (long start : {0L, -7L, LONG_MAX, LONG_MAX - 3}) {
        long index = start;
        EXPECT_EQ(folder + wxT("/Snapshot1.jpg"), FindSnapshotPath(folder, index)) << start;
        EXPECT_EQ(1, index);
    }
}

TEST_F(SnapshotFolder, FolderIsMadeWithoutWorldWrite)
{
    const wxString made = MakeSnapshotFolder(folder);
    ASSERT_EQ(folder + wxT("/Snapshot"), made);
    // The struct keyword is required because a function of the same name hides the type.
    struct stat info {};
    ASSERT_EQ(0, stat(made.utf8_str(), &info));
    EXPECT_EQ(0, info.st_mode & 0002) << "no one else may write snapshots";
}

TEST(WebVideoPage, OnlyWebAddressesGoInEscaped)
{
    const wxString pageTemplate = wxT("<video src=\"<ZK_URL>\"></video><a href=\"<ZK_URL>\">x</a>");
    EXPECT_EQ(wxT("<video src=\"https://videos.example/v?a=1&amp;b=2\"></video>"
                  "<a href=\"https://videos.example/v?a=1&amp;b=2\">x</a>"),
              BuildWebVideoPage(pageTemplate, wxT("https://videos.example/v?a=1&b=2")));
    // The address lands inside a quoted attribute. Unescaped, its quote would close the attribute
    // and the rest would be read as markup. Both places in the template are filled with the same
    // escaped text.
    EXPECT_EQ(wxT("<video src=\"http://x/&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\"></video>"
                  "<a href=\"http://x/&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">x</a>"),
              BuildWebVideoPage(pageTemplate, wxT("http://x/\"><script>alert(1)</script>")));
    for (const wxChar* refused : {wxT("javascript:alert(1)"), wxT("file:///etc/passwd"), wxT("JaVaScRiPt:x"),
                                  wxT(""), wxT("http://"), wxT("data:text/html,<b>")})
        EXPECT_TRUE(BuildWebVideoPage(pageTemplate, refused).empty()) << refused;
}
