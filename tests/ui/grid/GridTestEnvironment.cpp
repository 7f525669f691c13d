// The toolkit for the grid tests, with a private temporary root and a graphics folder of generated skin
// images with its own Controls.xml.
#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "GridTestSupport.h"
#include "tests/support/TestMedia.h"
#include "tests/support/GuiTestEnvironment.h"

// The extern declarations in the header give these constants external linkage; a const at
// namespace scope would otherwise be private to its source file. The section name has to match the
// element inside kControlsXml.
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

// Empty until WriteGraphicsFolder has run, so GridGraphicsFolder is useful from the tests on, not
// during static initialization.
wxString graphicsFolder;

void WriteSolidPng(const wxString& name, int width, int height, const wxColour& colour)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    EXPECT_TRUE(image.SaveFile(graphicsFolder + wxT("/") + name, wxBITMAP_TYPE_PNG)) << name;
}

// The image names must match the files written below, and ColumnWidth must match kColumnWidth.
// TextColor2 of the cell font is the yellow that the grid test expects for the text of selected
// rows.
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

wxString WriteGraphicsFolder()
{
    graphicsFolder = GuiTestRoot() + wxT("/graphics");
    EXPECT_TRUE(wxFileName::Mkdir(graphicsFolder, 0700, wxPATH_MKDIR_FULL));
    // The skin states no heights, yet the grid tests expect rows of 24 and titles of 20 pixels,
    // which are the heights of these pictures. Changing a picture's height changes what those
    // tests see.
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
    // At 16 x 64 this is a column of four square frames (64 / 16), the frame count the status
    // animation test expects.
    WriteSolidPng(wxT("busy.png"), 16, 64, wxColour(10, 10, 10));
    wxFFile xml(graphicsFolder + wxT("/Controls.xml"), wxT("w"));
    EXPECT_TRUE(xml.IsOpened());
    xml.Write(wxString::FromUTF8(kControlsXml));
    xml.Close();
    return graphicsFolder;
}

// This constant exists for its initializer, which registers the environment before main starts.
// The graphics folder is passed as a function, not as a path, since its parent folder comes from
// GuiTestRoot.
const bool registered = AddGuiTestEnvironment([] {
    GuiTestSetup setup;
    setup.programName = "ui_grid_tests";
    setup.privateFolders = {{"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}};
    setup.logToStderr = true;
    setup.threadRegistry = true;
    setup.graphicsFolder = WriteGraphicsFolder;
    setup.eventLoop = true;
    return setup;
}());

}  // namespace

wxString GridGraphicsFolder() { return graphicsFolder; }

wxString MakeTempFolder(const wxString& name) { return MakeGuiTestFolder(name); }

void DrainEvents() { DrainGuiEvents(); }

// The columns are set in this body, not by the base constructor, because virtual calls reach the
// overrides of this class from here on.
DetailsTestTable::DetailsTestTable(ContentItemList* list, int32_t noThumbnails)
    : ContentListTable(list, noThumbnails)
{
    SetColumns(AllColumns());
}

const std::vector<int32_t>& DetailsTestTable::AllColumns()
{
    // Tests address columns by their position in this list, such as 1 for the name, 3 for the size
    // and 7 for the source, so inserting or reordering entries shifts their expectations.
    static const std::vector<int32_t> columns = {COLUMN_THUMBNAIL, COLUMN_FILE_NAME, COLUMN_DIMENSIONS,
                                                 COLUMN_SIZE,      COLUMN_TYPE,      COLUMN_DATE_TAKEN,
                                                 COLUMN_STATUS,    COLUMN_SOURCE};
    return columns;
}

wxString DetailsTestTable::GetItemText(ContentItem* item, int32_t typeCode)
{
    // The cast gives null for items that are not photos, such as videos, and these fall through to
    // the base class.
    CIPhoto* photo = dynamic_cast<CIPhoto*>(item);
    if (photo && typeCode == COLUMN_DIMENSIONS)
        return wxString::Format(wxT("%d x %d"), photo->width, photo->height);
    // An unknown date becomes an empty text. The format runs from year to second and has to stay
    // parseable, because sorting by date reads this text back.
    if (photo && typeCode == COLUMN_DATE_TAKEN)
        return photo->DateTaken().IsValid() ? photo->DateTaken().Format(wxT("%Y-%m-%d %H:%M:%S"))
                                          : wxString();
    return ContentListTable::GetItemText(item, typeCode);
}

double DetailsTestTable::GetItemNumber(ContentItem* item, int32_t typeCode)
{
    CIPhoto* photo = dynamic_cast<CIPhoto*>(item);
    // The cast comes before the multiplication, so the product is made in double and cannot
    // overflow an int. A 32 x 24 photo gives 768, and equal products tie.
    if (photo && typeCode == COLUMN_DIMENSIONS)
        return static_cast<double>(photo->width) * photo->height;
    return ContentListTable::GetItemNumber(item, typeCode);
}

// The width leaves room for three columns of 120 pixels, which the column fitting test relies on.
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
        // A path ending in a separator cannot be a file, so the JPEG of a nameless item lies
        // beside it under another name. The picture is 32 x 24 whatever dimensions the spec gives
        // the item.
        WriteJpeg(name.empty() ? folder + wxString::Format(wxT("/nameless%d.jpg"), number) : path, 32,
                  24, number);
        CIPhoto* photo = new CIPhoto(path);
        photo->fileSize = spec.size;
        photo->width = spec.width;
        photo->height = spec.height;
        wxDateTime taken = wxInvalidDateTime;
        // An empty date skips the parsing and leaves the value invalid. The pointer itself must
        // not be null.
        if (*spec.date)
            taken.ParseISOCombined(wxString::FromUTF8(spec.date), ' ');
        photo->SetDateTaken(taken);
        EXPECT_TRUE(list.AddUnique(photo, true)) << spec.fileName;
        // Photos are returned in the order of the specs, so tests can use a spec's index as the
        // photo's.
        photos.push_back(photo);
    }
    return photos;
}

GridFixture::GridFixture()
{
    // Switched off before the frame is shown, so that painting cells cannot start the loader
    // unless a test turns it on. The table stays null here: a test has to make one and give it to
    // the grid before it uses the row helpers.
    list.thumbnailsEnabled = false;
    frame = new wxFrame(nullptr, wxID_ANY, wxT("grid"), wxDefaultPosition, wxSize(640, 360));
    grid = new TestGrid(frame);
    frame->Show();
}

// The frame takes the grid with it at once. This happens before the members are destroyed, so the
// list is still there while the windows that use it go away.
GridFixture::~GridFixture() { delete frame; }

std::vector<ContentItem*> GridFixture::RowItems() const
{
    std::vector<ContentItem*> items;
    // Rows are counted by the grid but looked up in the table, so a grid that is out of step with
    // its table shows up as missing or null items.
    for (int row = 0; row < grid->GetNumberRows(); ++row)
        items.push_back(table->GetRowItem(row));
    return items;
}

std::vector<ContentItem*> GridFixture::SelectedRowItems() const
{
    std::vector<ContentItem*> items;
    // The first column stands for its whole row.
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
    // Pending selection events are handled first; after that the grid's final selection is copied
    // into the items, so both agree when this returns.
    DrainEvents();
    table->SyncSelection();
}
