// Starts the toolkit once for the grid tests, with a private temporary root, a graphics folder of
// generated skin images with its own Controls.xml, and the skin and graphics finder published.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/ffile.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/stdpaths.h>

#include "support/ToolkitStart.h"
#include "GridTestSupport.h"
#include "app/common/AppResources.h"
#include "app/common/ThreadRegistry.h"
#include "tests/library/TestMedia.h"
#include "ui/SkinDocument.h"

const wxChar* const kGridSection = wxT("GridTestControl");
const wxColour kRowColour(250, 250, 240);
const wxColour kSelectedRowColour(30, 60, 200);
const wxColour kThumbBackColour(0, 200, 0);
const wxColour kPhotoIconColour(220, 0, 0);
const wxColour kVideoIconColour(200, 0, 200);
const wxColour kSortUpColour(255, 160, 0);
const wxColour kSortDownColour(0, 160, 255);
const wxColour kTitleColour(90, 90, 90);

namespace {

wxString rootFolder;
wxString graphicsFolder;

void WriteSolidPng(const wxString& name, int width, int height, const wxColour& colour)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    ASSERT_TRUE(image.SaveFile(graphicsFolder + wxT("/") + name, wxBITMAP_TYPE_PNG)) << name;
}

const char* const kControlsXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Controls>
  <GridTestControl>
    <grid AlignTitle="CENTER_VERTICAL LEFT" AlignCell="CENTER_VERTICAL LEFT" ColumnWidth="120"
          BackGraphics="grid_row.png" SelBackGraphics="grid_row_selected.png"
          FocusedBackGraphics="grid_row_focused.png" ThumbnailBackGraphics="grid_thumb_bg.png"
          TitleBackGraphics="grid_title_bg.png">
      <TitleFont Face="Sans" Family="SWISS" Weight="BOLD" Size="9">
        <TextColor1 Red="40" Green="44" Blue="52"/>
      </TitleFont>
      <CellFont Face="Sans" Family="SWISS" Size="9">
        <TextColor1 Red="40" Green="44" Blue="52"/>
        <TextColor2 Red="255" Green="255" Blue="0"/>
      </CellFont>
    </grid>
    <BackgroundColor Red="255" Green="255" Blue="255"/>
  </GridTestControl>
</Controls>
)";

class GridTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char folder[] = "/tmp/ui_grid_tests-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        rootFolder = folder;
        setenv("XDG_DATA_HOME", (rootFolder + wxT("/data")).utf8_str(), 1);
        setenv("XDG_CONFIG_HOME", (rootFolder + wxT("/config")).utf8_str(), 1);

        static int argc = 1;
        static char name[] = "ui_grid_tests";
        static char* argv[] = {name, nullptr};
        started = StartToolkit(argc, argv, [] { return new wxApp; });
        ASSERT_TRUE(started) << "no display";
        ASSERT_TRUE(wxTheApp->CallOnInit());
        wxInitAllImageHandlers();
        delete wxLog::SetActiveTarget(new wxLogStderr);
        registry = std::make_unique<ThreadRegistry>();

        graphicsFolder = rootFolder + wxT("/graphics");
        ASSERT_TRUE(wxFileName::Mkdir(graphicsFolder, 0700, wxPATH_MKDIR_FULL));
        WriteSolidPng(wxT("grid_row.png"), 8, kRowHeight, kRowColour);
        WriteSolidPng(wxT("grid_row_selected.png"), 8, kRowHeight, kSelectedRowColour);
        WriteSolidPng(wxT("grid_row_focused.png"), 8, kRowHeight, wxColour(255, 0, 255));
        WriteSolidPng(wxT("grid_thumb_bg.png"), kThumbBoxWidth, kThumbBoxHeight, kThumbBackColour);
        WriteSolidPng(wxT("grid_title_bg.png"), 8, 20, kTitleColour);
        WriteSolidPng(wxT("labelbar_separator.png"), 2, 20, wxColour(0, 0, 0));
        WriteSolidPng(wxT("sort_up.png"), 9, 9, kSortUpColour);
        WriteSolidPng(wxT("sort_down.png"), 9, 9, kSortDownColour);
        WriteSolidPng(wxT("icon_photo.png"), kIconSize, kIconSize, kPhotoIconColour);
        WriteSolidPng(wxT("icon_video.png"), kIconSize, kIconSize, kVideoIconColour);
        WriteSolidPng(wxT("busy.png"), 16, 64, wxColour(10, 10, 10));
        wxFFile xml(graphicsFolder + wxT("/Controls.xml"), wxT("w"));
        ASSERT_TRUE(xml.IsOpened());
        xml.Write(wxString::FromUTF8(kControlsXml));
        xml.Close();

        // The graphics folder setting is read relative to the program's folder.
        wxFileName relative = wxFileName::DirName(graphicsFolder);
        relative.MakeRelativeTo(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath());
        wxStringInputStream settings(wxT("[Paths]\nGraphics=") + relative.GetPath() + wxT("\n"));
        delete wxConfigBase::Set(new wxFileConfig(settings));
        resources = std::make_unique<AppResources>();
        SetAppResources(resources.get());
        skin = std::make_unique<SkinDocument>();
        ASSERT_TRUE(skin->Load()) << "Controls.xml in " << graphicsFolder;

        loop = std::make_unique<wxEventLoop>();
        wxEventLoopBase::SetActive(loop.get());
    }

    void TearDown() override
    {
        if (!started)
            return;
        registry->StopAll();
        skin.reset();
        SetAppResources(nullptr);
        wxEventLoopBase::SetActive(nullptr);
        loop.reset();
        delete wxConfigBase::Set(nullptr);
        registry.reset();
        StopToolkit();
        RemoveTree(rootFolder);
    }

private:
    bool started = false;
    std::unique_ptr<ThreadRegistry> registry;
    std::unique_ptr<AppResources> resources;
    std::unique_ptr<SkinDocument> skin;
    std::unique_ptr<wxEventLoop> loop;
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new GridTestEnvironment);

}  // namespace

wxString GridGraphicsFolder() { return graphicsFolder; }

wxString MakeTempFolder(const wxString& name)
{
    static int counter = 0;
    const wxString folder = rootFolder + wxString::Format(wxT("/%s-%d"), name, ++counter);
    wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    return folder;
}

void DrainEvents()
{
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
}

DetailsTestTable::DetailsTestTable(ContentItemList* list, int32_t noThumbnails)
    : ContentListTable(list, noThumbnails)
{
    SetColumns(AllColumns());
}

const std::vector<int32_t>& DetailsTestTable::AllColumns()
{
    static const std::vector<int32_t> columns = {COLUMN_THUMBNAIL, COLUMN_FILE_NAME, COLUMN_DIMENSIONS,
                                                 COLUMN_SIZE,      COLUMN_TYPE,      COLUMN_DATE_TAKEN,
                                                 COLUMN_STATUS,    COLUMN_SOURCE};
    return columns;
}

wxString DetailsTestTable::GetItemText(ContentItem* item, int32_t typeCode)
{
    CIPhoto* photo = dynamic_cast<CIPhoto*>(item);
    if (photo && typeCode == COLUMN_DIMENSIONS)
        return wxString::Format(wxT("%d x %d"), photo->width, photo->height);
    if (photo && typeCode == COLUMN_DATE_TAKEN)
        return photo->dateTaken.IsValid() ? photo->dateTaken.Format(wxT("%Y-%m-%d %H:%M:%S"))
                                          : wxString();
    return ContentListTable::GetItemText(item, typeCode);
}

double DetailsTestTable::GetItemNumber(ContentItem* item, int32_t typeCode)
{
    CIPhoto* photo = dynamic_cast<CIPhoto*>(item);
    if (photo && typeCode == COLUMN_DIMENSIONS)
        return static_cast<double>(photo->width) * photo->height;
    return ContentListTable::GetItemNumber(item, typeCode);
}

TestGrid::TestGrid(wxWindow* parent)
    : ZKGridControl(parent, wxID_ANY, wxDefaultPosition, wxSize(600, 300), wxWANTS_CHARS, kGridSection)
{
}

void TestGrid::OnItemActivated(long index) { activated.push_back(index); }

std::vector<CIPhoto*> AddPhotos(ContentItemList& list, const std::vector<PhotoSpec>& specs)
{
    const wxString folder = MakeTempFolder(wxT("photos"));
    std::vector<CIPhoto*> photos;
    int seed = 1;
    for (const PhotoSpec& spec : specs) {
        const wxString name = wxString::FromUTF8(spec.fileName);
        const int number = seed++;
        // A path ending in a separator stands for an item without a file name.
        const wxString path = name.empty() ? folder + wxString::Format(wxT("/nameless%d/"), number)
                                           : folder + wxT("/") + name;
        WriteJpeg(name.empty() ? folder + wxString::Format(wxT("/nameless%d.jpg"), number) : path, 32,
                  24, number);
        CIPhoto* photo = new CIPhoto(path);
        photo->fileSize = spec.size;
        photo->width = spec.width;
        photo->height = spec.height;
        photo->dateTaken = wxInvalidDateTime;
        if (*spec.date)
            photo->dateTaken.ParseISOCombined(wxString::FromUTF8(spec.date), ' ');
        EXPECT_TRUE(list.AddUnique(photo, true)) << spec.fileName;
        photos.push_back(photo);
    }
    return photos;
}

GridFixture::GridFixture()
{
    list.thumbnailsEnabled = false;
    frame = new wxFrame(nullptr, wxID_ANY, wxT("grid"), wxDefaultPosition, wxSize(640, 360));
    grid = new TestGrid(frame);
    frame->Show();
}

GridFixture::~GridFixture() { delete frame; }

std::vector<ContentItem*> GridFixture::RowItems() const
{
    std::vector<ContentItem*> items;
    for (int row = 0; row < grid->GetNumberRows(); ++row)
        items.push_back(table->GetRowItem(row));
    return items;
}

std::vector<ContentItem*> GridFixture::SelectedRowItems() const
{
    std::vector<ContentItem*> items;
    for (int row = 0; row < grid->GetNumberRows(); ++row)
        if (grid->IsInSelection(row, 0))
            items.push_back(table->GetRowItem(row));
    return items;
}

void GridFixture::SelectRows(std::initializer_list<int> rows)
{
    grid->ClearSelection();
    for (int row : rows)
        grid->SelectRow(row, true);
    DrainEvents();
    table->SyncSelection();
}
