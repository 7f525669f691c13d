#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>
#include <wx/filename.h>
#include <wx/wxsqlite3.h>

#include "library/ContentItem.h"
#include "library/DBVideoTable.h"
#include "library/MediaDatabase.h"
#include "movie/DBProjectTable.h"
#include "movie/MMContentItems.h"
#include "movie/MMProject.h"
#include "tests/movie/MovieTestEnvironment.h"
#include "tests/support/TestMedia.h"

namespace {

class ProjectTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OpenFreshDatabase();
        TakeMovieDatabaseMessages();
    }
    void TearDown() override { database.reset(); }

    void OpenFreshDatabase()
    {
        database.reset();
        const wxString path = DatabasePath();
        if (wxFileName::FileExists(path))
            wxRemoveFile(path);
        database = std::make_unique<MediaDatabase>();
        ASSERT_TRUE(database->Open());
    }
    wxString DatabasePath() const
    {
        MediaDatabase probe;
        probe.Prepare();
        return probe.GetUserPath();
    }
    int Count(const wxString& sql) { return database->GetConnection()->ExecuteScalar(sql); }
    wxString Text(const wxString& sql)
    {
        wxSQLite3ResultSet row = database->GetConnection()->ExecuteQuery(sql);
        return row.NextRow() ? row.GetAsString(0) : wxString(wxT("<none>"));
    }

    // The Position values of the project's stored frames, ascending, comma-separated.
    wxString StoredPositions(int32_t id)
    {
        return Text(wxString::Format(wxT("SELECT group_concat(Position) FROM (SELECT Position FROM MMFrames ")
                                     wxT("WHERE ProjectID = %d ORDER BY Position)"), id));
    }

    // A project of a text slide, a transition and a second transition, inserted and saved.
    std::unique_ptr<MMProject> SavedProject(DBProjectTable& table)
    {
        auto project = std::make_unique<MMProject>();
        project->Name = wxT("Holiday");
        auto* slide = new MMCIText(640, 480);
        slide->text = wxT("The end");
        slide->Duration = 4;
        project->frames->Insert(slide, -1);
        auto* transition = new MMCITransition();
        transition->TType = 2;
        project->frames->Insert(transition, -1);
        project->frames->Insert(new MMCITransition(), 0);
        EXPECT_TRUE(table.InsertProject(project.get()));
        EXPECT_TRUE(table.SaveProject(project.get()));
        return project;
    }

    std::unique_ptr<MediaDatabase> database;
};

// Reads a table's one leaf page of the file, lets `damage` change it and writes it back.
void DamageLeafPage(const wxString& path, int page, int pageSize, int rowsNeeded,
                    const std::function<void(std::vector<unsigned char>&)>& damage)
{
    std::fstream file(static_cast<const char*>(path.utf8_str()), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file.is_open());
    std::vector<unsigned char> bytes(static_cast<size_t>(pageSize));
    const std::streamoff start = static_cast<std::streamoff>(page - 1) * pageSize;
    file.seekg(start);
    file.read(reinterpret_cast<char*>(bytes.data()), pageSize);
    ASSERT_EQ(bytes[0], 0x0D) << "not a leaf page of a table";
    ASSERT_GE((bytes[3] << 8) | bytes[4], rowsNeeded) << "too few rows on the page";
    damage(bytes);
    file.seekp(start);
    file.write(reinterpret_cast<const char*>(bytes.data()), pageSize);
    ASSERT_TRUE(file.good());
}

// Where a cell's varint number `skip` (0 its payload length, 1 its row id, 2 its record's header length,
// then the columns' serial types) begins.
size_t CellVarint(const std::vector<unsigned char>& bytes, int cellIndex, int skip)
{
    size_t at = static_cast<size_t>((bytes[8 + 2 * cellIndex] << 8) | bytes[9 + 2 * cellIndex]);
    for (int i = 0; i < skip; ++i) {
        while (bytes[at] & 0x80)
            ++at;
        ++at;
    }
    return at;
}

// Damages a table's one leaf page the way a bad sector or a torn write can: the row ids of its first two
// rows change places, so that the rows are no longer in id order. SQLite reads every row of such a page
// but a DELETE that walks the page misses one of them.
void SwapFirstRowIds(const wxString& path, int page, int pageSize)
{
    DamageLeafPage(path, page, pageSize, 2, [](std::vector<unsigned char>& bytes) {
        // Row ids below 128 are one byte each.
        std::swap(bytes[CellVarint(bytes, 0, 1)], bytes[CellVarint(bytes, 1, 1)]);
    });
}

// Damages one row of a table's one leaf page: the serial type of its column `column` becomes that of a
// text longer than the whole row. A read of that column fails as a malformed database; a read of the
// columns before it (a DELETE that matches on the first column) does not notice.
void OversizeTextColumn(const wxString& path, int page, int pageSize, int cellIndex, int column)
{
    DamageLeafPage(path, page, pageSize, cellIndex + 1, [&](std::vector<unsigned char>& bytes) {
        const size_t at = CellVarint(bytes, cellIndex, 3 + column);
        // Two bytes keep the header's length: 0xFF 0x7F is 16383, a text of (16383 - 13) / 2 bytes.
        ASSERT_TRUE((bytes[at] & 0x80) && !(bytes[at + 1] & 0x80)) << "not a text of 57 to 8185 bytes";
        bytes[at] = 0xFF;
        bytes[at + 1] = 0x7F;
    });
}

}  // namespace

TEST_F(ProjectTableTest, InsertedProjectGetsItsRowAndFramesComeWithSave)
{
    DBProjectTable table(database.get());
    MMProject project;
    ASSERT_TRUE(table.InsertProject(&project));
    EXPECT_GT(project.id, 0);
    EXPECT_EQ(Count(wxString::Format(wxT("SELECT COUNT(*) FROM MMFrames WHERE ProjectID = %d"), project.id)), 0);
    EXPECT_EQ(Text(wxString::Format(wxT("SELECT Name FROM MMProjects WHERE ID = %d"), project.id)),
              wxT("New Movie Maker Project"));
    ASSERT_TRUE(table.SaveProject(&project));
    EXPECT_EQ(Count(wxT("SELECT COUNT(*) FROM MMFrames")), 0);

    ProjectNameMap names;
    ASSERT_TRUE(table.GetProjects(names));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[project.id], wxT("New Movie Maker Project"));
    EXPECT_TRUE(TakeMovieDatabaseMessages().empty());
}

TEST_F(ProjectTableTest, FramesRoundTripInPositionOrder)
{
    DBProjectTable table(database.get());
    auto project = SavedProject(table);
    const wxString positions = wxString::Format(
        wxT("SELECT group_concat(Position || ':' || Type, ' ') FROM (SELECT * FROM MMFrames WHERE ProjectID = %d ")
        wxT("ORDER BY Position)"),
        project->id);
    EXPECT_EQ(Text(positions), wxT("0:4 1:3 2:4"));
    // Saving again replaces the rows rather than adding to them.
    ASSERT_TRUE(table.SaveProject(project.get()));
    EXPECT_EQ(Count(wxT("SELECT COUNT(*) FROM MMFrames")), 3);
    // Rows stored out of order still load in Position order.
    database->GetConnection()->ExecuteUpdate(wxT("UPDATE MMFrames SET Position = 10 - Position"));

    std::unique_ptr<MMProject> loaded(table.LoadProject(project->id));
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->frames->GetCount(), 3);
    EXPECT_EQ(loaded->frames->Item(0)->type, MM_TRANSITION);
    EXPECT_EQ(static_cast<MMCITransition*>(loaded->frames->Item(0))->TType, 2);
    auto* slide = dynamic_cast<MMCIText*>(loaded->frames->Item(1));
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->text, wxT("The end"));
    EXPECT_EQ(slide->Duration, 4);
    EXPECT_EQ(slide->slideWidth, 640);
    EXPECT_EQ(loaded->Name, wxT("Holiday"));
    EXPECT_TRUE(TakeMovieDatabaseMessages().empty());
}

TEST_F(ProjectTableTest, SettingsAreStoredAsTheirColumnsSay)
{
    DBProjectTable table(database.get());
    MMProject project;
    project.SetBGColor(*wxBLACK);
    project.SetTextColor(wxColour(18, 52, 86));
    project.font.MakeBold().MakeItalic();
    project.font.SetPointSize(16);
    project.DimensionX = 1920;
    project.DimensionY = 1080;
    project.MusicVolume = 0;
    project.OverlayText = wxT("Sommer '09 \"am See\"");
    ASSERT_TRUE(table.InsertProject(&project));
    const wxString row = wxString::Format(
        wxT("SELECT BGColor || '|' || TextColor || '|' || FontStyle || '|' || FontSize || '|' || DimensionX || 'x' || ")
        wxT("DimensionY || '|' || MusicVolume FROM MMProjects WHERE ID = %d"),
        project.id);
    EXPECT_EQ(Text(row), wxT("black|rgb(18, 52, 86)|3|16|1920x1080|0"));

    std::unique_ptr<MMProject> loaded(table.LoadProject(project.id));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetBGColor(), *wxBLACK);
    EXPECT_EQ(loaded->GetTextColor(), wxColour(18, 52, 86));
    EXPECT_EQ(loaded->GetFontStyle(), 3);
    EXPECT_EQ(loaded->font.GetPointSize(), 16);
    EXPECT_EQ(loaded->MusicVolume, 0);
    EXPECT_EQ(loaded->OverlayText, project.OverlayText);
    EXPECT_EQ(loaded->DimensionX, 1920);
}

// Colours the colour database names are stored by name; each reads back as the colour saved, the
// project's default green too (the toolkit's own parser takes some names for other colours).
TEST_F(ProjectTableTest, NamedColoursReadBackAsTheColoursSaved)
{
    const struct {
        wxColour colour;
        const wxChar* stored;
    } cases[] = {
        {wxColour(0, 255, 0), wxT("green")},       {wxColour(0, 0, 0), wxT("black")},
        {wxColour(255, 0, 0), wxT("red")},         {wxColour(0, 0, 255), wxT("blue")},
        {wxColour(0, 255, 255), wxT("cyan")},      {wxColour(255, 255, 0), wxT("yellow")},
        {wxColour(192, 192, 192), wxT("light grey")},
    };
    DBProjectTable table(database.get());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        MMProject project;
        project.SetBGColor(c.colour);
        project.SetTextColor(c.colour);
        ASSERT_TRUE(table.InsertProject(&project));
        EXPECT_EQ(Text(wxString::Format(wxT("SELECT BGColor FROM MMProjects WHERE ID = %d"), project.id)), c.stored);
        std::unique_ptr<MMProject> loaded(table.LoadProject(project.id));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetBGColor().GetRGB(), c.colour.GetRGB());
        EXPECT_EQ(loaded->GetTextColor().GetRGB(), c.colour.GetRGB());
    }
}

TEST_F(ProjectTableTest, DamagedRowsLoadWithDefaultsAndSkipUnknownFrames)
{
    wxSQLite3Database* db = database->GetConnection();
    db->ExecuteUpdate(wxT("INSERT INTO MMProjects (ID) VALUES (5)"));
    db->ExecuteUpdate(wxT("INSERT INTO MMProjects (ID, Name, DimensionX, MusicVolume, FontSize, FontStyle, BGColor, ")
                      wxT("FontName) VALUES (6, 'odd', 0, 150, 0, 7, 'no colour', 'No Such Face 1234')"));
    db->ExecuteUpdate(wxT("INSERT INTO MMFrames (ProjectID, Position, Type, Properties, UniqueItemID) VALUES ")
                      wxT("(6, 0, 5, '<photo/>', 0), (6, 1, NULL, NULL, NULL), (6, 2, 4, NULL, NULL), ")
                      wxT("(6, 3, 3, '<text', NULL), (6, 4, 1, '<photo Duration=\"8\"/>', 424242)"));
    DBProjectTable table(database.get());

    std::unique_ptr<MMProject> empty(table.LoadProject(5));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Name, wxT(""));
    EXPECT_EQ(empty->MusicVolume, 0);
    EXPECT_EQ(empty->frames->GetCount(), 0);

    std::unique_ptr<MMProject> odd(table.LoadProject(6));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->MusicVolume, 70);
    EXPECT_EQ(odd->DimensionX, 0);
    // A face this system does not have keeps the default font, still usable.
    EXPECT_TRUE(odd->font.IsOk());
    EXPECT_EQ(odd->font.GetFaceName(), DefaultMovieFont().GetFaceName());
    EXPECT_EQ(odd->font.GetPointSize(), 12);
    EXPECT_EQ(odd->GetFontStyle(), 3);
    EXPECT_EQ(odd->GetBGColor(), *wxGREEN);
    ASSERT_EQ(odd->frames->GetCount(), 3);
    EXPECT_EQ(odd->frames->Item(0)->type, MM_TRANSITION);
    EXPECT_EQ(odd->frames->Item(1)->type, MM_TEXT);
    EXPECT_EQ(static_cast<MMCIText*>(odd->frames->Item(1))->text, wxT("Some text here"));
    // A library id that no row holds still gives a photo item, without a file.
    auto* photo = dynamic_cast<MMCIPhoto*>(odd->frames->Item(2));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->Duration, 8);
    EXPECT_EQ(photo->GetFilePath(), wxT(""));
    EXPECT_EQ(photo->GetDisplayImage(), nullptr);

    EXPECT_EQ(table.LoadProject(99), nullptr);
    EXPECT_TRUE(TakeMovieDatabaseMessages().empty());
}

// SQL does not tell a column's spellings apart: tables that spell their columns in another case (made by
// another program, or edited by hand) list and open their projects as any others.
TEST_F(ProjectTableTest, ColumnsSpelledInAnotherCaseReadAsAnyOther)
{
    int32_t id = 0;
    {
        DBProjectTable table(database.get());
        auto project = SavedProject(table);
        project->MusicVolume = 40;
        ASSERT_TRUE(table.SaveProject(project.get()));
        id = project->id;
    }
    wxSQLite3Database* db = database->GetConnection();
    for (const wxString name : {wxT("MMProjects"), wxT("MMFrames")}) {
        const wxString schema = Text(wxT("SELECT sql FROM sqlite_master WHERE name = '") + name + wxT("'"));
        ASSERT_NE(schema, wxT("<none>")) << name;
        db->ExecuteUpdate(wxT("ALTER TABLE ") + name + wxT(" RENAME TO Old") + name);
        db->ExecuteUpdate(schema.Lower());
        db->ExecuteUpdate(wxT("INSERT INTO ") + name + wxT(" SELECT * FROM Old") + name);
        db->ExecuteUpdate(wxT("DROP TABLE Old") + name);
    }
    ASSERT_NE(Text(wxT("SELECT sql FROM sqlite_master WHERE name = 'mmprojects'")).Find(wxT("dimensionx")),
              wxNOT_FOUND);

    DBProjectTable table(database.get());
    ProjectNameMap projects;
    ASSERT_TRUE(table.GetProjects(projects));
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[id], wxT("Holiday"));
    std::unique_ptr<MMProject> project(table.LoadProject(id));
    ASSERT_TRUE(project);
    EXPECT_EQ(project->Name, wxT("Holiday"));
    EXPECT_EQ(project->MusicVolume, 40);
    ASSERT_EQ(project->frames->GetCount(), 3);
    EXPECT_EQ(project->frames->Item(0)->type, MM_TRANSITION);
    ASSERT_EQ(project->frames->Item(1)->type, MM_TEXT);
    EXPECT_EQ(static_cast<MMCIText*>(project->frames->Item(1))->text, wxT("The end"));
    EXPECT_EQ(static_cast<MMCITransition*>(project->frames->Item(2))->TType, 2);
    EXPECT_TRUE(TakeMovieDatabaseMessages().empty());
}

TEST_F(ProjectTableTest, VideoFramesFindTheirClipInTheLibrary)
{
    const wxString clip = MovieMediaFolder() + wxT("/twenty.avi");
    ASSERT_TRUE(WriteVideoClip(clip, 64, 48, 100, 5));
    DBVideoTable videos(database.get());
    CIVideo row;
    ASSERT_TRUE(videos.AddFile(clip, &row));
    ASSERT_GT(row.databaseId, 0);

    MMCIVideo video(wxT("<video In=\"30\" Out=\"10\"/>"), row.databaseId);
    ASSERT_TRUE(video.mediaItem);
    EXPECT_EQ(video.GetFilePath(), clip);
    EXPECT_EQ(video.In, 0);
    EXPECT_EQ(video.Out, 20000);
    MMCIVideo cut(wxT("<video In=\"5\" Out=\"50\"/>"), row.databaseId);
    EXPECT_EQ(cut.In, 5000);
    EXPECT_EQ(cut.Out, 20000);
    EXPECT_EQ(cut.GetMediaItemId(), row.databaseId);
}

TEST_F(ProjectTableTest, DeleteRemovesTheProjectWithItsFrames)
{
    DBProjectTable table(database.get());
    auto project = SavedProject(table);
    auto other = SavedProject(table);
    ASSERT_TRUE(table.DeleteProject(project->id));
    EXPECT_EQ(Count(wxT("SELECT COUNT(*) FROM MMProjects")), 1);
    EXPECT_EQ(Count(wxString::Format(wxT("SELECT COUNT(*) FROM MMFrames WHERE ProjectID = %d"), project->id)), 0);
    EXPECT_EQ(Count(wxString::Format(wxT("SELECT COUNT(*) FROM MMFrames WHERE ProjectID = %d"), other->id)), 3);

    ASSERT_TRUE(table.RenameProject(other.get(), wxT("Renamed 'x'")));
    EXPECT_EQ(other->Name, wxT("Renamed 'x'"));
    EXPECT_EQ(Text(wxT("SELECT Name FROM MMProjects")), wxT("Renamed 'x'"));
}

TEST_F(ProjectTableTest, SavingAProjectWhoseRowIsGoneWritesNothing)
{
    DBProjectTable table(database.get());
    auto project = SavedProject(table);
    database->GetConnection()->ExecuteUpdate(wxT("DELETE FROM MMProjects"));
    database->GetConnection()->ExecuteUpdate(wxT("DELETE FROM MMFrames"));
    EXPECT_FALSE(table.SaveProject(project.get()));
    EXPECT_EQ(Count(wxT("SELECT COUNT(*) FROM MMFrames")), 0);
    EXPECT_EQ(TakeMovieDatabaseMessages().size(), 1u);
}

// A frame table whose rows are out of order hides one of the project's rows from the save's delete: the
// save would report success and leave the project a frame it no longer has. It fails instead, saying so,
// and the stored rows stay as they were.
TEST_F(ProjectTableTest, SavingOverADamagedFrameTableFailsAndChangesNothing)
{
    int32_t id = 0;
    int root = 0, pageSize = 0;
    {
        DBProjectTable table(database.get());
        id = SavedProject(table)->id;
        root = Count(wxT("SELECT rootpage FROM sqlite_master WHERE name = 'MMFrames'"));
        pageSize = Count(wxT("PRAGMA page_size"));
    }
    const wxString path = database->GetUserPath();
    database.reset();
    SwapFirstRowIds(path, root, pageSize);
    database = std::make_unique<MediaDatabase>();
    ASSERT_TRUE(database->Open());

    DBProjectTable table(database.get());
    std::unique_ptr<MMProject> project(table.LoadProject(id));
    ASSERT_TRUE(project);
    ASSERT_EQ(project->frames->GetCount(), 3);
    EXPECT_FALSE(table.SaveProject(project.get()));
    const auto messages = TakeMovieDatabaseMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], wxT("Error updating Database: SQLITE_CORRUPT"));
    EXPECT_EQ(Count(wxString::Format(wxT("SELECT COUNT(*) FROM MMFrames WHERE ProjectID = %d"), id)), 3);
    EXPECT_EQ(StoredPositions(id), wxT("0,1,2"));
}

// The last frame row's Properties claim more bytes than the row holds. Sorted, the frame query fails at its
// start; handed out in order by an index (a database another program added one to), after two frames. The
// save's delete reads no Properties and would succeed, so a project opened with the frames read so far
// would lose the others with its next save. The open is refused with the message, and no frame is lost.
TEST_F(ProjectTableTest, AFrameQueryThatFailsRefusesTheOpenAndKeepsEveryStoredFrame)
{
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "frames through an index" : "frames sorted");
        OpenFreshDatabase();
        int32_t id = 0;
        int root = 0, pageSize = 0;
        {
            DBProjectTable table(database.get());
            id = SavedProject(table)->id;
            if (indexed)
                database->GetConnection()->ExecuteUpdate(
                    wxT("CREATE INDEX FramesInOrder ON MMFrames (ProjectID, Position)"));
            root = Count(wxT("SELECT rootpage FROM sqlite_master WHERE name = 'MMFrames'"));
            pageSize = Count(wxT("PRAGMA page_size"));
        }
        const wxString path = database->GetUserPath();
        database.reset();
        // Column 3 is Properties; cell 2 the last frame saved.
        OversizeTextColumn(path, root, pageSize, 2, 3);
        database = std::make_unique<MediaDatabase>();
        ASSERT_TRUE(database->Open());
        TakeMovieDatabaseMessages();

        DBProjectTable table(database.get());
        std::unique_ptr<MMProject> project(table.LoadProject(id));
        if (project) {
            ADD_FAILURE() << "opened with " << project->frames->GetCount() << " of 3 frames";
            table.SaveProject(project.get());
        }
        const auto messages = TakeMovieDatabaseMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], wxT("Error Querying Database: SQLITE_CORRUPT"));
        EXPECT_EQ(Count(wxString::Format(wxT("SELECT COUNT(*) FROM MMFrames WHERE ProjectID = %d"), id)), 3);
        EXPECT_EQ(StoredPositions(id), wxT("0,1,2"));
    }
}

TEST_F(ProjectTableTest, ALockedDatabaseFailsWithAMessageAndChangesNothing)
{
    DBProjectTable table(database.get());
    auto project = SavedProject(table);
    // The connection gives up at once instead of waiting for the lock.
    database->GetConnection()->SetBusyTimeout(20);
    wxSQLite3Database other;
    other.Open(database->GetUserPath());
    other.Begin(WXSQLITE_TRANSACTION_EXCLUSIVE);

    project->frames->Insert(new MMCITransition(), -1);
    EXPECT_FALSE(table.SaveProject(project.get()));
    EXPECT_FALSE(table.DeleteProject(project->id));
    EXPECT_FALSE(table.RenameProject(project.get(), wxT("new")));
    EXPECT_EQ(project->Name, wxT("Holiday"));
    MMProject fresh;
    EXPECT_FALSE(table.InsertProject(&fresh));
    const auto messages = TakeMovieDatabaseMessages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_TRUE(messages[0].StartsWith(wxT("Error updating Database: "))) << messages[0];
    other.Rollback();
    other.Close();

    EXPECT_EQ(Count(wxT("SELECT COUNT(*) FROM MMFrames")), 3);
    EXPECT_EQ(Count(wxT("SELECT COUNT(*) FROM MMProjects")), 1);
    // The connection is usable again once the other one lets go.
    EXPECT_TRUE(table.SaveProject(project.get()));
    EXPECT_EQ(Count(wxT("SELECT COUNT(*) FROM MMFrames")), 4);
}

TEST_F(ProjectTableTest, WithoutTheTablesEveryOperationFailsQuietly)
{
    database->GetConnection()->ExecuteUpdate(wxT("DROP TABLE MMProjects"));
    const wxString path = database->GetUserPath();
    database = std::make_unique<MediaDatabase>();
    ASSERT_TRUE(database->Open());
    DBProjectTable table(database.get());
    MMProject project;
    ProjectNameMap names;
    EXPECT_FALSE(table.GetProjects(names));
    EXPECT_FALSE(table.InsertProject(&project));
    EXPECT_FALSE(table.SaveProject(&project));
    EXPECT_FALSE(table.RenameProject(&project, wxT("x")));
    EXPECT_FALSE(table.DeleteProject(1));
    EXPECT_EQ(table.LoadProject(1), nullptr);
    EXPECT_FALSE(table.InsertProject(nullptr));
    EXPECT_TRUE(TakeMovieDatabaseMessages().empty());
    (void)path;
}
