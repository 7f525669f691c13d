// Stories.xml: created for a new user, projects and pages found as the story maker asks for them, diary
// entries in date order whatever the language they were written in, and deletion that never leaves the
// project's own folder.
#include <gtest/gtest.h>

#include <clocale>
#include <random>

#include <unistd.h>

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/utils.h>
#include <wx/richtext/richtextbuffer.h>
#include <wx/richtext/richtextxml.h>
#include <wx/xml/xml.h>

#include "app/common/FileOperations.h"
#include "app/common/BoundedXmlLoad.h"
#include "app/common/SpecialFolders.h"
#include "projects/StoryPageFields.h"
#include "projects/StoryProject.h"
#include "tests/projects/GermanMonths.h"
#include "tests/projects/StoryTestSupport.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/MessageBoxRecorder.h"

namespace
{
wxString StoriesPath()
{
    return JoinPath(StoryMakerFolder(), wxT("Stories.xml"));
}

// Creates the file with any missing folders above it and returns the path, so that setup can
// create a file and name it in one expression.
wxString TouchFile(const wxString& path)
{
    wxFileName::Mkdir(wxPathOnly(path), 0700, wxPATH_MKDIR_FULL);
    WriteFileBytes(path, "x");
    return path;
}

// Makes a path or name fit for a double-quoted XML attribute. Only the quote and the ampersand are
// replaced; a text with "<" would need more. Going byte by byte is sound in UTF-8, where the bytes
// of a multi-byte character never equal an ASCII one.
std::string Attr(const wxString& text)
{
    std::string escaped;
    for (const char c : std::string(text.utf8_str()))
    {
        if (c == '"')
            escaped += "&quot;";
        else if (c == '&')
            escaped += "&amp;";
        else
            escaped += c;
    }
    return escaped;
}

}  // namespace

TEST(StoryProject, NewUserGetsAnEmptyProjectsFile)
{
    // The folder itself is removed, not just the file, so the constructor below has to create
    // both.
    RemoveFolderTree(StoryMakerFolder());
    StoryProject model;
    ASSERT_TRUE(wxFileName::FileExists(StoriesPath()));
    ASSERT_NE(nullptr, model.GetDocument().GetRoot());
    EXPECT_EQ(wxT("projects"), model.GetDocument().GetRoot()->GetName());
    EXPECT_EQ(nullptr, model.GetDocument().GetRoot()->GetChildren());
    wxXmlDocument reread;
    // Reading the file back with a plain wxXmlDocument shows that it is complete on disk and not
    // only held in memory.
    ASSERT_TRUE(reread.Load(StoriesPath(), wxT("UTF-8")));
    EXPECT_EQ(wxT("projects"), reread.GetRoot()->GetName());
    wxArrayString names;
    EXPECT_TRUE(model.ListProjects(STORY_BOOK, names));
    EXPECT_TRUE(names.empty());
    // -1 means no current project, as opposed to 0 for a project without chapters.
    EXPECT_EQ(-1, model.GetChapterCount());
}

TEST(StoryProject, ProjectsAreFoundWithoutCaseAndKeptApartByType)
{
    FreshStoryMaker();
    // Two names differ only in case and type, one element is spelled "Project", and one has no
    // type. The lists below show that the element name is matched without case and that the
    // typeless project belongs to neither type.
    WriteStories("<project type=\"0\" name=\"Trip\" template=\"A\"/><project type=\"1\" name=\"trip\" template=\"B\"/>"
                 "<Project type=\"0\" name=\"Other\"/><project name=\"Typeless\"/>");
    StoryProject model;
    model.SetCurrent(wxT("TRIP"), STORY_BOOK);
    ASSERT_NE(nullptr, model.FindProject(wxT("TRIP")));
    // Page 0 is the cover, whose template sits on the project element; the template tells which of
    // the two projects was found.
    EXPECT_EQ(wxT("A"), model.GetTemplateName(0));
    model.SetCurrent(wxT("Trip"), STORY_DIARY);
    EXPECT_EQ(wxT("B"), model.GetTemplateName(0));

    wxArrayString books;
    wxArrayString diaries;
    model.ListProjects(STORY_BOOK, books);
    model.ListProjects(STORY_DIARY, diaries);
    // Names are listed in file order and spelled as in the file, whatever spelling was used to
    // look them up.
    EXPECT_EQ((std::vector<wxString>{wxT("Trip"), wxT("Other")}), std::vector<wxString>(books.begin(), books.end()));
    EXPECT_EQ((std::vector<wxString>{wxT("trip")}), std::vector<wxString>(diaries.begin(), diaries.end()));
}

TEST(StoryProject, BookDeletesOnlyItsLastChapter)
{
    FreshStoryMaker();
    const wxString folder = JoinPath(StoryMakerFolder(), wxT("Trip"));
    const wxString body2 = TouchFile(JoinPath(folder, wxT("2_body.xml")));
    const wxString body3 = TouchFile(JoinPath(folder, wxT("3_body.xml")));
    const wxString title3 = TouchFile(JoinPath(folder, wxT("3_title.xml")));
    WriteStories("<project type=\"0\" name=\"Trip\"><chapter id=\"1\"/><chapter id=\"2\" body=\"" + Attr(body2) +
                 "\"/><chapter id=\"3\" body=\"" + Attr(body3) + "\" title=\"" + Attr(title3) + "\"/></project>");
    StoryProject model;
    model.SetCurrent(wxT("Trip"), STORY_BOOK);
    {
        // Catches the message box, which would otherwise wait for a click. The scope ends before
        // the permitted deletion, so the recorder covers just the refusal.
        MessageBoxRecorder boxes;
        EXPECT_FALSE(model.DeleteChapter(wxT("2")));
        ASSERT_EQ(1u, boxes.boxes.size());
        EXPECT_EQ(wxT("Sorry, can only delete the last chapter"), boxes.boxes[0].message);
        EXPECT_EQ(wxT("Delete chapter"), boxes.boxes[0].title);
    }
    EXPECT_EQ(3, model.GetChapterCount());
    // The refusal comes before any file is touched: the chapter's body is still on disk.
    EXPECT_TRUE(wxFileName::FileExists(body2));

    // Deleting the last chapter takes the files named by its attributes along with its element, so
    // both body and title go.
    EXPECT_TRUE(model.DeleteChapter(wxT("3")));
    EXPECT_EQ(2, model.GetChapterCount());
    EXPECT_FALSE(wxFileName::FileExists(body3));
    EXPECT_FALSE(wxFileName::FileExists(title3));
    EXPECT_EQ(wxT("2"), model.GetLastChapterId());
    // The test never calls Save, so a fresh model seeing two chapters proves that DeleteChapter
    // wrote the file itself.
    StoryProject reopened;
    reopened.SetCurrent(wxT("trip"), STORY_BOOK);
    EXPECT_EQ(2, reopened.GetChapterCount());
}

TEST(StoryProject, DiaryPagesFollowTheirDatesAndNoEntryIsLost)
{
    FreshStoryMaker();
    // File order is March 2009, January 2009, an unreadable id, January 2010. Each has its own
    // template letter, so a template name identifies the entry behind a page number.
    WriteStories("<project type=\"1\" name=\"Days\"><chapter id=\"Mar 02, 2009\" template=\"m\"/>"
                 "<chapter id=\"Jan 15, 2009\" template=\"j\"/><chapter id=\"not a date\" template=\"x\"/>"
                 "<chapter id=\"Jan 15, 2010\" template=\"k\"/></project>");
    StoryProject model;
    model.SetCurrent(wxT("Days"), STORY_DIARY);
    ASSERT_TRUE(model.LoadDates());
    // Three ids read as dates, yet the chapter count stays 4: the date list may be shorter than
    // the list of entries, and code that loops over pages has to use the count.
    ASSERT_EQ(3u, model.GetDates().size());
    EXPECT_EQ(4, model.GetChapterCount());
    EXPECT_EQ(wxT("j"), model.GetTemplateName(1));
    EXPECT_EQ(wxT("m"), model.GetTemplateName(2));
    EXPECT_EQ(wxT("k"), model.GetTemplateName(3));
    // The entry whose id no longer reads as a date stays reachable after the dated ones.
    EXPECT_EQ(wxT("x"), model.GetTemplateName(4));
    // A page past the last one gives an empty string, whether it is one too far or far beyond.
    EXPECT_EQ(wxString(), model.GetTemplateName(5));
    EXPECT_EQ(wxString(), model.GetTemplateName(1000));

    // GetChapterIndex is the way back from id to page number and uses the same date order: January
    // is page 1 although it stands second in the file. The undated entry answers 4, and an id that
    // no entry has gives -1.
    EXPECT_EQ(0, model.GetChapterIndex(_("Cover page")));
    EXPECT_EQ(1, model.GetChapterIndex(wxT("Jan 15, 2009")));
    EXPECT_EQ(2, model.GetChapterIndex(wxT("Mar 02, 2009")));
    EXPECT_EQ(4, model.GetChapterIndex(wxT("not a date")));
    EXPECT_EQ(-1, model.GetChapterIndex(wxT("Apr 01, 2009")));

    // ListPages keeps file order after the cover, unlike the page numbers above, so a position in
    // this list is not a page number in a diary.
    wxArrayString pages;
    ASSERT_TRUE(model.ListPages(pages));
    EXPECT_EQ((std::vector<wxString>{_("Cover page"), wxT("Mar 02, 2009"), wxT("Jan 15, 2009"), wxT("not a date"),
                                     wxT("Jan 15, 2010")}),
              std::vector<wxString>(pages.begin(), pages.end()));

    // A diary entry of any date may go; the page list follows.
    EXPECT_TRUE(model.DeleteChapter(wxT("jan 15, 2009")));
    // The lower-case "jan" was enough to find the entry. March moves up to page 1 and the date
    // list shrinks with it, without another LoadDates.
    EXPECT_EQ(wxT("m"), model.GetTemplateName(1));
    EXPECT_EQ(2u, model.GetDates().size());

    // Opening the diary reads its dates: its pages are in date order at once.
    StoryProject opened;
    opened.SetCurrent(wxT("days"), STORY_DIARY);
    EXPECT_EQ(2u, opened.GetDates().size());
    EXPECT_EQ(wxT("m"), opened.GetTemplateName(1));

    StoryProject book;
    book.SetCurrent(wxT("Days"), STORY_BOOK);
    // The same name looked up as a book finds no project, so there are no dates to load and the
    // entry has no index.
    EXPECT_FALSE(book.LoadDates());
    EXPECT_EQ(-1, book.GetChapterIndex(wxT("Mar 02, 2009")));
}

TEST(StoryProject, DiaryIdsReadInEnglishAndInTheInterfaceLanguage)
{
    struct Case
    {
        const char* id;
        int day;  // 0: not a date
        int month;
        int year;
    };
    // Month names may be short or full and in any case, with blanks around the whole id. The
    // comma, a four-digit year and a day that exists are required: February 29 is accepted for the
    // leap year 2008 and refused for 2009.
    const Case cases[] = {
        {"Mar 05, 2009", 5, wxDateTime::Mar, 2009},
        {"mar 05, 2009", 5, wxDateTime::Mar, 2009},
        {"March 05, 2009", 5, wxDateTime::Mar, 2009},
        {"Dec 31, 1999", 31, wxDateTime::Dec, 1999},
        {"Feb 29, 2008", 29, wxDateTime::Feb, 2008},
        {" Sep 01, 2010 ", 1, wxDateTime::Sep, 2010},
        {"Feb 29, 2009", 0, 0, 0},
        {"Mar 00, 2009", 0, 0, 0},
        {"Mar 32, 2009", 0, 0, 0},
        {"Mar 05 2009", 0, 0, 0},
        {"Mar 05, 09", 0, 0, 0},
        {"Mar 05, 2009x", 0, 0, 0},
        {"Mar -5, 2009", 0, 0, 0},
        {"Xyz 05, 2009", 0, 0, 0},
        {"05, 2009", 0, 0, 0},
        {"", 0, 0, 0},
        {"Cover page", 0, 0, 0},
        {"1", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const wxDateTime date = ParseDiaryId(wxString::FromUTF8(c.id));
        SCOPED_TRACE(c.id);
        // An assertion rather than an expectation, because the getters below may not be called on
        // an invalid wxDateTime.
        ASSERT_EQ(c.day != 0, date.IsValid());
        if (c.day != 0)
        {
            EXPECT_EQ(c.day, date.GetDay());
            EXPECT_EQ(c.month, date.GetMonth());
            EXPECT_EQ(c.year, date.GetYear());
            // Ids give midnight. Dates are compared as exact moments, so a stray hour would keep
            // an entry from matching its own date.
            EXPECT_EQ(0, date.GetHour());
        }
    }

    GermanMonths german;
    // The rest needs the German locale; the English cases above have run by then, so skipping
    // loses only the language change.
    if (!german.ok)
        GTEST_SKIP() << "no German locale on this machine";
    const wxDateTime march(5, wxDateTime::Mar, 2009);
    // The id is written with the current language's month name, so the same day has different ids
    // in different languages. That is why lookup has to go through ParseDiaryId and not compare
    // against a freshly formatted text.
    const wxString germanId = FormatDiaryId(march);
    EXPECT_NE(wxT("Mar 05, 2009"), germanId);
    EXPECT_TRUE(ParseDiaryId(germanId).IsEqualTo(march)) << germanId;
    // Entries written before the language changed stay readable.
    EXPECT_TRUE(ParseDiaryId(wxT("Mar 05, 2009")).IsEqualTo(march));
    // December is abbreviated differently in German, so this can succeed only through the English
    // month names.
    EXPECT_TRUE(ParseDiaryId(wxT("Dec 24, 2009")).IsValid());

    FreshStoryMaker();
    // One diary with ids in both languages: the German March entry stands first in the file but
    // has to become page 2, after the English January one.
    WriteStories("<project type=\"1\" name=\"D\"><chapter id=\"" + Attr(germanId) +
                 "\" template=\"de\"/><chapter id=\"Jan 02, 2009\" template=\"en\"/></project>");
    StoryProject model;
    model.SetCurrent(wxT("D"), STORY_DIARY);
    ASSERT_TRUE(model.LoadDates());
    ASSERT_EQ(2u, model.GetDates().size());
    EXPECT_EQ(wxT("en"), model.GetTemplateName(1));
    EXPECT_EQ(wxT("de"), model.GetTemplateName(2));
    EXPECT_EQ(2, model.GetChapterIndex(germanId));
}

TEST(StoryProject, DatesStaySortedAndCompareExactly)
{
    FreshStoryMaker();
    StoryProject model;
    model.SetCurrent(wxT("D"), STORY_DIARY);
    const wxDateTime a(17, wxDateTime::Mar, 2009);
    const wxDateTime b(3, wxDateTime::Mar, 2009);
    const wxDateTime c(3, wxDateTime::Mar, 2008);
    // Added latest first, with an invalid date in between. The list of three below shows that
    // AddDate inserts in order and ignores the invalid one.
    model.AddDate(a);
    model.AddDate(wxDateTime());
    model.AddDate(b);
    model.AddDate(c);
    ASSERT_EQ(3u, model.GetDates().size());
    EXPECT_TRUE(model.GetDates()[0].IsEqualTo(c));
    EXPECT_TRUE(model.GetDates()[1].IsEqualTo(b));
    EXPECT_TRUE(model.GetDates()[2].IsEqualTo(a));
    EXPECT_TRUE(model.HasDate(b));
    // Noon of a day in the list is not in the list: the comparison includes the time and does not
    // round to days.
    EXPECT_FALSE(model.HasDate(wxDateTime(3, wxDateTime::Mar, 2009, 12)));
    EXPECT_FALSE(model.HasDate(wxDateTime()));
    // After this there is no date list, which HasDateList can tell from an empty one; GetDates
    // still answers, with nothing in it.
    model.ClearDates(true);
    EXPECT_FALSE(model.HasDateList());
    EXPECT_TRUE(model.GetDates().empty());
}

TEST(StoryProject, ColoursAndAttributesReadAsWritten)
{
    FreshStoryMaker();
    // Page 0 takes its colour from the project element. Names, rgb() and # notation are read, the
    // last in mixed case: 0A, 0b and 0c are 10, 11 and 12.
    WriteStories("<project type=\"0\" name=\"C\" color=\"red\"><chapter id=\"1\" color=\"rgb(1, 2, 3)\"/>"
                 "<chapter id=\"2\" color=\"#0A0b0c\"/><chapter id=\"3\" color=\"\"/><chapter id=\"4\" "
                 "color=\"no colour\"/><chapter id=\"5\"/><chapter id=\"6\" color=\"rgb(300, -1, x)\"/></project>");
    StoryProject model;
    model.SetCurrent(wxT("C"), STORY_BOOK);
    struct Case
    {
        int page;
        bool valid;
        unsigned char r, g, b;
    };
    // The invalid ones are, from page 3 on, an empty text, an unknown name, no attribute at all,
    // rgb() with values out of range, and a page that does not exist. Each gives an invalid
    // wxColour, so callers have to check IsOk before using it.
    const Case cases[] = {{0, true, 255, 0, 0}, {1, true, 1, 2, 3}, {2, true, 10, 11, 12}, {3, false, 0, 0, 0},
                          {4, false, 0, 0, 0},  {5, false, 0, 0, 0}, {6, false, 0, 0, 0},  {7, false, 0, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.page);
        const wxColour colour = model.GetColour(c.page);
        ASSERT_EQ(c.valid, colour.IsOk());
        if (c.valid)
        {
            EXPECT_EQ(wxColour(c.r, c.g, c.b), colour);
        }
    }
    // A colour with a name in wxWidgets is written by that name, others as rgb(); both forms are
    // among those GetColour reads.
    EXPECT_EQ(wxT("red"), StoryColourText(*wxRED));
    EXPECT_EQ(wxT("rgb(1, 2, 3)"), StoryColourText(wxColour(1, 2, 3)));
    // A missing attribute reads as an empty string, just like an empty one.
    EXPECT_EQ(wxString(), model.GetImage(1));
}

TEST(StoryProject, DeletionNeverLeavesTheProjectFolder)
{
    const wxString maker = FreshStoryMaker();
    const wxString data = GetUserDataFolder();
    // These files lie outside the Trip folder, at different distances: the user data folder,
    // another project's folder, and the test root. The project below names each of them in one of
    // its attributes.
    const wxString library = TouchFile(JoinPath(data, wxT("library.db")));
    const wxString other = TouchFile(JoinPath(maker, wxT("Other/1_body.xml")));
    const wxString outside = TouchFile(JoinPath(GuiTestRoot(), wxT("outside.txt")));
    const wxString own = TouchFile(JoinPath(maker, wxT("Trip/1_body.xml")));
    const wxString cover = TouchFile(JoinPath(maker, wxT("Trip/Cover page_title.xml")));
    const wxString link = JoinPath(maker, wxT("Trip/link"));
    ASSERT_TRUE(wxFileName::Mkdir(JoinPath(maker, wxT("Trip/sub")), 0700));
    // The link lies inside the Trip folder but points at the file outside, so its own path passes
    // a folder check while its target would not.
    ASSERT_EQ(0, symlink(std::string(outside.fn_str()).c_str(), std::string(link.fn_str()).c_str()));
    // Own files are mixed with paths that must be refused: the library, a path climbing out
    // through "..", the outside file, a subfolder, Stories.xml itself, and a relative name.
    // Deleting the project has to remove the first kind and skip the rest without giving up.
    const std::string trip = std::string("<project type=\"0\" name=\"Trip\" title=\"") + Attr(cover) +
                             "\" author=\"" + Attr(library) + "\"><chapter id=\"1\" body=\"" + Attr(own) +
                             "\" title=\"" + Attr(maker + wxT("/Trip/../Other/1_body.xml")) + "\" date=\"" +
                             Attr(outside) + "\" author=\"" + Attr(maker + wxT("/Trip/sub")) +
                             "\"/><chapter id=\"2\" body=\"" + Attr(maker + wxT("/Stories.xml")) + "\" title=\"" +
                             Attr(link) + "\"/><chapter id=\"3\" body=\"rel.xml\"/></project>";
    // ".." would make the user data folder the project folder, "." StoryMaker itself.
    const std::string dots = "<project type=\"0\" name=\"..\" title=\"" + Attr(library) +
                             "\"><chapter id=\"1\" body=\"" + Attr(library) + "\"/></project><project type=\"0\" "
                             "name=\".\" title=\"" + Attr(maker + wxT("/Stories.xml")) + "\"/>";
    // The file is written directly, since the model would not be a sure way to get projects named
    // ".." and "." into it.
    WriteStories(trip + dots);
    StoryProject model;
    // Making such a name current is allowed but finds nothing, which is why the chapter count
    // below is -1.
    model.SetCurrent(wxT(".."), STORY_BOOK);
    wxArrayString names;
    model.ListProjects(STORY_BOOK, names);
    EXPECT_EQ((std::vector<wxString>{wxT("Trip")}), std::vector<wxString>(names.begin(), names.end()));
    EXPECT_EQ(nullptr, model.FindProject(wxT("..")));
    EXPECT_EQ(nullptr, model.FindProject(wxT(".")));
    EXPECT_FALSE(model.DeleteProject(wxT("..")));
    EXPECT_FALSE(model.DeleteProject(wxT(".")));
    EXPECT_EQ(-1, model.GetChapterCount());
    // No folder is given for either name, so code that builds a path or deletes from this result
    // has to treat the empty string as "none".
    EXPECT_EQ(wxString(), StoryProject::GetProjectFolder(wxT("..")));
    EXPECT_EQ(wxString(), StoryProject::GetProjectFolder(wxT(".")));

    model.SetCurrent(wxT("Trip"), STORY_BOOK);
    // A relative name means nothing, even where the working folder happens to be.
    const wxString relative = TouchFile(JoinPath(maker, wxT("Trip/rel.xml")));
    const wxString working = wxGetCwd();
    // With the Trip folder as working folder, "rel.xml" would resolve to the file just created,
    // the one situation in which a relative name could do harm.
    wxSetWorkingDirectory(JoinPath(maker, wxT("Trip")));
    const bool deleted = model.DeleteProject(wxT("trip"));
    // Restored before the result is asserted: a failing ASSERT leaves the test at once, and later
    // tests would otherwise run in this folder.
    wxSetWorkingDirectory(working);
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(wxFileName::FileExists(relative));
    EXPECT_FALSE(wxFileName::FileExists(own));
    EXPECT_FALSE(wxFileName::FileExists(cover));
    // The link inside the folder goes, never what it points at.
    EXPECT_FALSE(wxFileName::Exists(link, wxFILE_EXISTS_SYMLINK));
    // StoriesPath is in the list because chapter 2 named it as its body; it lies in StoryMaker but
    // not in the Trip folder.
    for (const wxString& kept : {library, other, outside, StoriesPath()})
        EXPECT_TRUE(wxFileName::FileExists(kept)) << kept;
    // A folder named as a field is not removed, and since it and rel.xml remain, the Trip folder
    // cannot go either.
    EXPECT_TRUE(wxFileName::DirExists(JoinPath(maker, wxT("Trip/sub"))));
    EXPECT_TRUE(wxFileName::DirExists(data));

    StoryProject reopened;
    names.Clear();
    reopened.ListProjects(STORY_BOOK, names);
    // The listing is empty although two projects remain, because ListProjects leaves out "." and
    // "..".
    EXPECT_TRUE(names.empty());
    // The refused projects stay in the file as they were.
    EXPECT_NE(std::string::npos, FileBytes(StoriesPath()).find("name=\"..\""));
}

TEST(StoryProject, EmptyProjectFolderGoesWithTheProject)
{
    const wxString maker = FreshStoryMaker();
    // The project is called "A:B" but its folder is "A-B": the colon is replaced when the folder
    // name is made, so a name and its folder may differ.
    const wxString title = TouchFile(JoinPath(maker, wxT("A-B/Cover page_title.xml")));
    const wxString body = TouchFile(JoinPath(maker, wxT("A-B/1_body.xml")));
    WriteStories("<project type=\"1\" name=\"A:B\" title=\"" + Attr(title) + "\"><chapter id=\"Jan 01, 2009\" body=\"" +
                 Attr(body) + "\"/></project>");
    StoryProject model;
    model.SetCurrent(wxT("A:B"), STORY_DIARY);
    model.LoadDates();
    ASSERT_TRUE(model.DeleteProject(wxT("a:b")));
    // Both files belonged to the project, so the folder is empty once they are deleted, and then
    // it is removed as well.
    EXPECT_FALSE(wxFileName::DirExists(JoinPath(maker, wxT("A-B"))));
    EXPECT_EQ(nullptr, model.FindProject(wxT("A:B")));
}

// A book and a diary of one name written before each got a folder of its own share their cover files:
// deleting one keeps what the other still names, and the folder answers as taken for either type.
TEST(StoryProject, ABookAndADiaryOfOneNameKeepEachOthersFiles)
{
    const wxString maker = FreshStoryMaker();
    // The title is named by both projects and the author only by the book, while each has one page
    // file of its own.
    const wxString title = TouchFile(JoinPath(maker, wxT("Trip/Cover page_title.xml")));
    const wxString author = TouchFile(JoinPath(maker, wxT("Trip/Cover page_author.xml")));
    const wxString body = TouchFile(JoinPath(maker, wxT("Trip/1_body.xml")));
    const wxString diaryBody = TouchFile(JoinPath(maker, wxT("Trip/Jan 01, 2009_body.xml")));
    WriteStories("<project type=\"0\" name=\"Trip\" title=\"" + Attr(title) + "\" author=\"" + Attr(author) +
                 "\"><chapter id=\"1\" body=\"" + Attr(body) + "\"/></project>"
                 "<project type=\"1\" name=\"Trip\" title=\"" + Attr(title) + "\"><chapter id=\"Jan 01, 2009\" body=\"" +
                 Attr(diaryBody) + "\"/></project>");
    StoryProject model;
    // The question takes no type, because both types share one folder per name.
    EXPECT_TRUE(model.IsFolderInUse(wxT("Trip")));
    EXPECT_FALSE(model.IsFolderInUse(wxT("Trip 2")));
    model.SetCurrent(wxT("Trip"), STORY_DIARY);
    model.LoadDates();
    ASSERT_TRUE(model.DeleteProject(wxT("Trip")));
    // Nothing in the book refers to this file, so it goes; the title is spared because the book's
    // element still names it.
    EXPECT_FALSE(wxFileName::FileExists(diaryBody)) << "the diary's own page goes";
    for (const wxString& kept : {title, author, body})
        EXPECT_TRUE(wxFileName::FileExists(kept)) << kept;

    StoryProject reopened;
    reopened.SetCurrent(wxT("Trip"), STORY_BOOK);
    wxXmlNode* book = reopened.FindProject(wxT("Trip"));
    ASSERT_NE(nullptr, book);
    // The book's entry is untouched as well: it still names the title file, and that file still
    // exists.
    EXPECT_EQ(title, book->GetAttribute(wxT("title")));
}

TEST(StoryProject, UnreadableFileIsNeverReplaced)
{
    // A document cut off in a tag, bytes that are not valid UTF-8, and an empty file. The empty
    // one counts as unreadable too, not as a new user's missing file.
    for (const std::string& broken : {std::string("<projects><project"), std::string("\xff\xfe garbage"),
                                      std::string("")})
    {
        FreshStoryMaker();
        WriteFileBytes(StoriesPath(), broken);
        StoryProject model;
        EXPECT_TRUE(model.IsUnreadable());
        EXPECT_FALSE(model.Load());
        model.SetCurrent(wxT("X"), STORY_BOOK);
        // There is no document to add to, so AddProject returns null; callers have to check it
        // before writing page values.
        EXPECT_EQ(nullptr, model.AddProject());
        // Refusing to save is what protects the file: the model in memory is empty, and writing it
        // would wipe out text that might still be repaired by hand.
        EXPECT_FALSE(model.Save());
        EXPECT_FALSE(model.DeleteProject(wxT("X")));
        EXPECT_EQ(-1, model.GetChapterCount());
        wxArrayString pages;
        EXPECT_FALSE(model.ListPages(pages));
        // Compared byte by byte after every changing call has been tried, so even a rewrite with
        // the same meaning would show.
        EXPECT_EQ(broken, FileBytes(StoriesPath()));
    }
}

TEST(StoryProject, SavedProjectsReopenAndSaveToTheSameBytes)
{
    FreshStoryMaker();
    {
        StoryProject model;
        // Accents, an ampersand and angle brackets in the name check both the encoding and the
        // escaping on the way to disk and back.
        model.SetCurrent(wxT("Été & <Trip>"), STORY_BOOK);
        wxXmlNode* project = model.AddProject();
        ASSERT_NE(nullptr, project);
        StoryPageValues cover;
        cover.templateName = wxT("CoverBook");
        cover.colour = StoryColourText(wxColour(10, 20, 30));
        // Only the paths are stored; these text files are never created, as saving the project
        // does not need them.
        cover.title = StoryFieldFilePath(model.GetCurrentName(), _("Cover page"), wxT("title"));
        cover.author = StoryFieldFilePath(model.GetCurrentName(), _("Cover page"), wxT("author"));
        cover.image = wxT("/pictures/a \"b\".jpg");
        model.WritePageValues(project, cover);
        for (int i = 1; i <= 2; ++i)
        {
            StoryPageValues page;
            page.id = wxString::Format(wxT("%d"), i);
            page.templateName = wxT("BookPage");
            page.colour = StoryColourText(*wxWHITE);
            page.body = StoryFieldFilePath(model.GetCurrentName(), page.id, wxT("body"));
            page.title = StoryFieldFilePath(model.GetCurrentName(), page.id, wxT("title"));
            model.WritePageValues(model.AddChapter(page.id), page);
        }
        // Writing a page again keeps the attribute order.
        StoryPageValues again;
        // Body, title and colour are left empty here, so the second write has to blank the values
        // from the first and still keep the attributes in their places.
        again.id = wxT("1");
        again.templateName = wxT("BookText");
        again.image = wxT("/p.png");
        model.WritePageValues(model.FindChapter(wxT("1")), again);
        ASSERT_TRUE(model.Save());

        // A second project of the other type goes into the same document; the Save that follows
        // writes both.
        model.SetCurrent(wxT("Days"), STORY_DIARY);
        model.WritePageValues(model.AddProject(), StoryPageValues());
        StoryPageValues entry;
        entry.id = FormatDiaryId(wxDateTime(5, wxDateTime::Mar, 2009));
        entry.date = StoryFieldFilePath(wxT("Days"), entry.id, wxT("date"));
        model.WritePageValues(model.AddChapter(entry.id), entry);
        ASSERT_TRUE(model.Save());
        // The field path is made of project folder, page id and field name, so a diary file
        // carries its date in the file name.
        EXPECT_TRUE(entry.date.EndsWith(wxT("/StoryMaker/Days/Mar 05, 2009_date.xml"))) << entry.date;
    }
    const std::string first = FileBytes(StoriesPath());
    // Empty values are written as empty attributes and not left out, and a book chapter has no
    // date attribute.
    EXPECT_NE(std::string::npos, first.find("<chapter id=\"1\" body=\"\" title=\"\" image=\"/p.png\" "
                                            "template=\"BookText\" color=\"\" frame=\"\"/>"));
    // The bytes C3 89 and C3 A9 are the two accented letters of the name in UTF-8, written as they
    // are and not as character references.
    EXPECT_NE(std::string::npos, first.find("<project type=\"0\" name=\"\xc3\x89t\xc3\xa9 &amp; &lt;Trip&gt;\" "
                                            "image=\"/pictures/a &quot;b&quot;.jpg\" template=\"CoverBook\" "
                                            "color=\"rgb(10, 20, 30)\""));
    EXPECT_NE(std::string::npos, first.find("date=\""));
    // Found at position 0, so nothing precedes the declaration. The layout with one blank of
    // indent per level is part of what has to stay the same.
    EXPECT_EQ(0u, first.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<projects>\n <project"));
    {
        StoryProject reopened;
        reopened.SetCurrent(wxT("Été & <TRIP>"), STORY_BOOK);
        EXPECT_EQ(2, reopened.GetChapterCount());
        EXPECT_EQ(wxT("BookPage"), reopened.GetTemplateName(2));
        EXPECT_EQ(wxColour(10, 20, 30), reopened.GetColour(0));
        // Saves without any change: reading must not drop, reorder or reformat anything, or the
        // byte comparison below fails.
        ASSERT_TRUE(reopened.Save());
    }
    EXPECT_EQ(first, FileBytes(StoriesPath()));
}

TEST(StoryProject, RichTextOfAPageLoadsFromItsFile)
{
    FreshStoryMaker();
    const wxString path = StoryFieldFilePath(wxT("R"), wxT("1"), wxT("body"));
    {
        wxRichTextBuffer buffer;
        buffer.AddParagraph(wxT("Hello story"));
        wxRichTextXMLHandler handler;
        ASSERT_TRUE(handler.SaveFile(&buffer, path));
    }
    // Chapter 1 has a sound body and a title file that does not exist. Chapter 2 names Stories.xml
    // as its body, which is well-formed XML but not rich text.
    WriteStories("<project type=\"0\" name=\"R\"><chapter id=\"1\" body=\"" + Attr(path) +
                 "\" title=\"/no/such/file.xml\"/><chapter id=\"2\" body=\"" + Attr(StoriesPath()) + "\"/></project>");
    StoryProject model;
    model.SetCurrent(wxT("R"), STORY_BOOK);
    wxRichTextBuffer body;
    ASSERT_TRUE(model.LoadRichText(1, wxT("body"), body));
    EXPECT_NE(wxString::npos, body.GetText().find(wxT("Hello story")));
    wxRichTextBuffer title;
    // The four refusals are a missing file, an attribute that is not there, a file that is no rich
    // text, and a page that does not exist. Each returns false, so callers need not tell them
    // apart.
    EXPECT_FALSE(model.LoadRichText(1, wxT("title"), title));
    EXPECT_FALSE(model.LoadRichText(1, wxT("author"), title));
    EXPECT_FALSE(model.LoadRichText(2, wxT("body"), title));
    EXPECT_FALSE(model.LoadRichText(9, wxT("body"), title));
}

// A field file nested deeper than any the maker writes, whole or cut off, is refused before the toolkit
// builds (and frees, recursively) its tree; one just inside the bound still loads.
TEST(StoryProject, DeepFieldFilesAreRefusedWithoutHarm)
{
    FreshStoryMaker();
    // Builds a field file with depth nested elements after a normal paragraph. With closed false
    // the text simply ends after the last opening tag, as in a file that was cut off.
    const auto nested = [](int depth, bool closed) {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<richtext version=\"1.0.0.0\" "
                           "xmlns=\"http://www.wxwidgets.org\"><paragraphlayout><paragraph><text>Deep</text></paragraph>";
        for (int i = 0; i < depth; ++i)
            text += "<a>";
        if (closed) {
            for (int i = 0; i < depth; ++i)
                text += "</a>";
            text += "</paragraphlayout></richtext>";
        }
        return text;
    };
    // The nested elements already sit inside richtext and paragraphlayout, two levels, so
    // kMaxXmlDepth - 3 of them reach level kMaxXmlDepth - 1, just under the bound. A depth of
    // 300000 would be far too much for code that walks the tree recursively.
    const struct {
        int depth;
        bool closed;
        bool loads;
    } cases[] = {{300000, true, false}, {300000, false, false}, {kMaxXmlDepth - 3, true, true}};
    for (const auto& c : cases) {
        const wxString path = StoryFieldFilePath(wxT("Deep"), wxT("1"), wxT("body"));
        WriteFileBytes(path, nested(c.depth, c.closed));
        WriteStories("<project type=\"0\" name=\"Deep\"><chapter id=\"1\" body=\"" + Attr(path) + "\"/></project>");
        StoryProject model;
        model.SetCurrent(wxT("Deep"), STORY_BOOK);
        wxRichTextBuffer body;
        EXPECT_EQ(model.LoadRichText(1, wxT("body"), body), c.loads) << c.depth;
        wxRichTextBuffer direct;
        // The file is loaded directly as well as through the model, so both ways in are held to
        // the same bound.
        EXPECT_EQ(LoadStoryFieldFile(direct, path), c.loads) << c.depth;
    }
}

// A colour written "#" without six hexadecimal digits after it is dropped from a field file (the toolkit's
// reader would stop on an assertion); a sound one is kept, in lower case or with more digits too.
TEST(StoryProject, FieldFilesKeepOnlySoundColours)
{
    // The first six digits decide: "#fF0000f0" and "#FF00008" are kept and read as FF, 00, 00.
    // "#00project0000" starts with digits but breaks off after two, and "#12345g" fails on its
    // sixth.
    const struct {
        const char* colour;
        bool kept;
    } cases[] = {{"#FF0000", true}, {"#00project0000", false}, {"#12", false}, {"#", false}, {"#12345g", false},
                   {"#ff0000", true}, {"#fF0000f0", true}, {"#FF00008", true}};
    for (const auto& c : cases) {
        const std::string text = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<richtext version=\"1.0.0.0\" "
                                             "xmlns=\"http://www.wxwidgets.org\"><paragraphlayout><paragraph textcolor=\"") +
                                 c.colour + "\" bgcolor=\"" + c.colour + "\"><text>Red</text></paragraph></paragraphlayout></richtext>";
        wxRichTextBuffer buffer;
        // The load has to succeed even with an unsound colour: just the attribute is dropped, and
        // the text of the page survives.
        ASSERT_TRUE(LoadStoryFieldText(buffer, text.data(), text.size())) << c.colour;
        EXPECT_NE(wxString::npos, buffer.GetText().find(wxT("Red"))) << c.colour;
        const wxRichTextParagraph* paragraph = buffer.GetParagraphAtLine(0);
        ASSERT_NE(paragraph, nullptr) << c.colour;
        // A dropped colour has to be absent, not replaced by black, so that the paragraph falls
        // back to the surrounding style.
        EXPECT_EQ(paragraph->GetAttributes().HasTextColour(), c.kept) << c.colour;
        if (c.kept) {
            EXPECT_EQ(paragraph->GetAttributes().GetTextColour(), wxColour(255, 0, 0));
        }
    }
}

TEST(StoryProject, LayoutsComeFromTheSkinTemplates)
{
    FreshStoryMaker();
    // Project L has no cover template; its chapters use a template with a picture, one without,
    // and a name that does not exist. Project M has just a cover.
    WriteStories("<project type=\"0\" name=\"L\"><chapter id=\"1\" template=\"BookPage\"/>"
                 "<chapter id=\"2\" template=\"BookText\"/><chapter id=\"3\" template=\"Nope\"/></project>"
                 "<project type=\"0\" name=\"M\" template=\"CoverBook\"/>");
    StoryProject model;
    model.SetCurrent(wxT("L"), STORY_BOOK);
    // A cover without a template has no layout.
    EXPECT_EQ(nullptr, model.GetLayout(0));
    // Where there is no layout, the rectangles are all zero, so callers can draw without checking
    // for a layout first.
    EXPECT_EQ(wxRect(0, 0, 0, 0), model.GetImageRect(0));
    EXPECT_EQ(wxRect(0, 0, 0, 0), model.GetTextRect(wxT("title"), 0));
    ASSERT_NE(nullptr, model.GetLayout(1));
    EXPECT_GT(model.GetImageRect(1).width, 0);
    // The -1 from the template is passed on as it is; it means "up to the margin" and is turned
    // into a real width when the area is mapped to a page.
    EXPECT_EQ(-1, model.GetTextRect(wxT("body"), 1).width);
    // This template exists but has no picture, and it answers like a missing one; only GetLayout
    // tells the two apart.
    EXPECT_EQ(wxRect(0, 0, 0, 0), model.GetImageRect(2));
    EXPECT_GT(model.GetTextRect(wxT("body"), 2).y, 0);
    EXPECT_EQ(nullptr, model.GetLayout(3));
    EXPECT_EQ(wxRect(0, 0, 0, 0), model.GetTextRect(wxT("body"), 3));
    model.SetCurrent(wxT("M"), STORY_BOOK);
    EXPECT_NE(nullptr, model.GetLayout(0));
    EXPECT_GT(model.GetImageRect(0).width, 0);
    EXPECT_NE(wxRect(0, 0, 0, 0), model.GetTextRect(wxT("author"), 0));
    // A cover template name never finds a chapter template.
    EXPECT_EQ(nullptr, StoryProject::FindTemplate(StoryProject::GetTemplatesNode(false), wxT("CoverBook")));

    wxColour foreground;
    wxColour background;
    // Needs no project: the calendar colours are read through a static function, and both have to
    // be valid when it returns true.
    ASSERT_TRUE(StoryProject::GetCalendarColours(foreground, background));
    EXPECT_TRUE(foreground.IsOk());
    EXPECT_TRUE(background.IsOk());
}

// Damaged story files: whatever the bytes, the model answers without crashing and deletes nothing
// outside its project folders.
TEST(StoryProject, DamagedStoryFilesAreHarmless)
{
    const wxString maker = FreshStoryMaker();
    // The file lies in the user data folder, above StoryMaker, and the damaged projects name it
    // again and again, so a deletion that gets past the folder check is most likely to hit it.
    const wxString keep = TouchFile(JoinPath(GetUserDataFolder(), wxT("keep.db")));
    // Well-formed to begin with, but full of odd entries: a project named "..", a February 30,
    // chapters with no id or an empty one, a relative body path, and a book and a diary of the
    // same name.
    const std::string valid =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<projects><project type=\"1\" name=\"..\" title=\"" + Attr(keep) +
        "\"><chapter id=\"Mar 05, 2009\" body=\"" + Attr(keep) + "\"/></project><project type=\"1\" name=\"D\" "
        "template=\"CoverDiary\" color=\"rgb(1, 2, 3)\" author=\"" + Attr(keep) + "\"><chapter id=\"Mar 05, 2009\" "
        "body=\"../../keep.db\" template=\"DiaryPage\"/><chapter id=\"Feb 30, 2009\"/><chapter/><chapter id=\"\"/>"
        "<chapter id=\"Jan 01, 2009\" date=\"" + Attr(keep) + "\"/></project><project type=\"0\" name=\"D\"><chapter "
        "id=\"1\" body=\"" + Attr(keep) + "\"/><chapter id=\"x\"/></project></projects>\n";
    // The seed is fixed and the standard defines the generator's output, so each run damages the
    // file in the same way and a failing round can be repeated.
    std::mt19937 random(27);
    for (int round = 0; round < 300; ++round)
    {
        std::string bytes = valid;
        const int edits = 1 + static_cast<int>(random() % 6);
        // Stops once the text is empty, since the remainder by size below would divide by zero.
        for (int e = 0; e < edits && !bytes.empty(); ++e)
        {
            const size_t at = random() % bytes.size();
            switch (random() % 4)
            {
            case 0: bytes[at] = static_cast<char>(random() % 256); break;
            case 1: bytes.erase(at, 1 + random() % 8); break;
            // The string has 11 characters that matter to XML, paths or numbers; the index runs
            // from 0 to 10 and so never reaches the terminating zero.
            case 2: bytes.insert(at, 1, "<>\"&/.%0 -1"[random() % 11]); break;
            // Cuts the file off at this point; at position 0 nothing is left, which ends the loop.
            default: bytes.resize(at); break;
            }
        }
        WriteFileBytes(JoinPath(maker, wxT("Stories.xml")), bytes);
        StoryProject model;
        for (const int type : {STORY_BOOK, STORY_DIARY})
        {
            wxArrayString names;
            model.ListProjects(type, names);
            // These two are tried even when the listing leaves them out, as it does for ".." and
            // for a project whose name was damaged.
            names.Add(wxT(".."));
            names.Add(wxT("D"));
            for (const wxString& name : names)
            {
                model.SetCurrent(name, type);
                model.LoadDates();
                const int count = model.GetChapterCount();
                wxArrayString pages;
                model.ListPages(pages);
                // Runs past both ends on purpose. With no project the count is -1 and the pages
                // -1, 0 and 1 are still asked for.
                for (int page = -1; page <= count + 2; ++page)
                {
                    model.GetColour(page);
                    model.GetImageRect(page);
                    model.GetTextRect(wxT("body"), page);
                    model.GetChapterIndex(model.GetPageId(page));
                }
                // DeleteChapter may show a message box when it refuses, and with nobody to close
                // it the test would hang.
                MessageBoxRecorder boxes;
                // The chapter is deleted before its project, so both ways of removing files are
                // tried; after DeleteProject there may be nothing left to delete it from.
                model.DeleteChapter(model.GetLastChapterId());
                model.DeleteProject(name);
            }
        }
        // Checked after each round and fatal, so the bytes printed are those of the round that
        // lost the file.
        ASSERT_TRUE(wxFileName::FileExists(keep)) << bytes;
    }
}
