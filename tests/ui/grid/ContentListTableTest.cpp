#include <map>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/grid.h>

#include "GridTestSupport.h"
#include "library/VynContentDataObject.h"

namespace {

// Five photos arranged for ties and unknowns: equal sizes (1, 3), equal dates (0, 4), equal
// dimensions (0, 3), an unknown size (2), no date (1), no file name (2), a 0-byte size (4).
const std::vector<PhotoSpec> kPhotos = {
    {"b.jpg", 300, "2009-03-05 14:07:09", 32, 24},
    {"A.JPG", 100, "", 64, 48},
    {"", -1, "2008-01-01 00:00:00", 16, 16},
    {"c.png", 100, "2010-07-01 08:00:00", 32, 24},
    {"a2.jpg", 0, "2009-03-05 14:07:09", 8, 8},
};

class TableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        photos = AddPhotos(f.list, kPhotos);
        f.table = new DetailsTestTable(&f.list);
        f.grid->SetContentTable(f.table);
    }

    std::vector<int> RowOrder() const
    {
        std::vector<int> order;
        for (ContentItem* item : f.RowItems())
            for (size_t i = 0; i < photos.size(); ++i)
                if (photos[i] == item)
                    order.push_back(static_cast<int>(i));
        return order;
    }

    GridFixture f;
    std::vector<CIPhoto*> photos;
};

TEST_F(TableTest, CellValuesOfEachColumn)
{
    ASSERT_EQ(5, f.grid->GetNumberRows());
    ASSERT_EQ(8, f.grid->GetNumberCols());
    EXPECT_EQ(wxT("b.jpg"), f.table->GetValue(0, 1));
    EXPECT_EQ(wxT("32 x 24"), f.table->GetValue(0, 2));
    EXPECT_EQ(wxFileName::GetHumanReadableSize(wxULongLong(300), wxT("Not available"), 1),
              f.table->GetValue(0, 3));
    EXPECT_EQ(wxT("NOT AVAILABLE"), f.table->GetValue(2, 3));
    EXPECT_EQ(wxT("Not available"), f.table->GetValue(4, 3));
    EXPECT_EQ(wxT("JPG"), f.table->GetValue(1, 4));
    EXPECT_EQ(wxT("Waiting"), f.table->GetValue(0, 6));
    EXPECT_EQ(photos[3]->path, f.table->GetValue(3, 7));
    EXPECT_TRUE(f.table->GetValue(2, 1).empty());
    EXPECT_TRUE(f.table->IsEmptyCell(2, 1));
    EXPECT_TRUE(f.table->IsEmptyCell(5, 1));
    EXPECT_TRUE(f.table->IsEmptyCell(0, 8));

    EXPECT_EQ(wxT("image"), f.table->GetTypeName(0, 0));
    EXPECT_EQ(wxT("animation"), f.table->GetTypeName(0, 6));
    EXPECT_EQ(wxT("string"), f.table->GetTypeName(0, 3));
    EXPECT_EQ(300.0, f.table->GetValueAsDouble(0, 3));
    EXPECT_EQ(300, f.table->GetValueAsLong(0, 3));
    EXPECT_EQ(0, f.table->GetValueAsLong(0, 1));
    EXPECT_EQ(wxT("File name"), f.table->GetColLabelValue(1));
    EXPECT_EQ(wxT("Date taken"), f.table->GetColLabelValue(5));
    EXPECT_TRUE(f.table->GetColLabelValue(0).empty());

    // A table without columns answers with empty values.
    ContentListTable bare(&f.list, 1);
    EXPECT_EQ(0, bare.GetNumberCols());
    EXPECT_EQ(-1.0, bare.GetValueAsDouble(0, 0));
    EXPECT_TRUE(bare.GetValue(0, 0).empty());
    EXPECT_EQ(wxSize(kIconSize, kIconSize), bare.GetIconSize());
}

struct SortCase
{
    int col;
    int clicks;
    std::vector<int> order;
};

TEST_F(TableTest, SortOrderOfEachColumnAndDirection)
{
    const SortCase cases[] = {
        {1, 1, {1, 4, 0, 3, 2}},  // names without case, the nameless last
        {1, 2, {2, 3, 0, 4, 1}},
        {1, 3, {1, 4, 0, 3, 2}},
        {2, 1, {4, 2, 0, 3, 1}},  // dimensions by pixels; 0 and 3 tie
        {2, 2, {1, 0, 3, 2, 4}},
        {3, 1, {2, 4, 1, 3, 0}},  // unknown size first; 1 and 3 tie
        {3, 2, {0, 1, 3, 4, 2}},
        {4, 1, {0, 1, 4, 3, 2}},  // "jpg" and "JPG" tie with "jpg"
        {4, 2, {2, 3, 0, 1, 4}},
        {5, 1, {1, 2, 0, 4, 3}},  // no date before every date; 0 and 4 tie
        {5, 2, {3, 0, 4, 2, 1}},
        {7, 1, {1, 4, 0, 3, 2}},
        {7, 2, {2, 3, 0, 4, 1}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.col << ", clicks " << c.clicks);
        // Another column first, so that every case starts from a fresh column.
        f.grid->SortByColumn(c.col == 1 ? 3 : 1, true);
        for (int click = 0; click < c.clicks; ++click)
            f.grid->SortByColumn(c.col, true);
        EXPECT_EQ(c.order, RowOrder());
        EXPECT_EQ(c.col, f.table->GetSortColumn());
        EXPECT_EQ(c.clicks % 2 == 1, f.table->IsAscending());
    }
    // The list itself keeps its order.
    for (size_t i = 0; i < photos.size(); ++i)
        EXPECT_EQ(photos[i], f.list.GetItem(static_cast<long>(i)));
}

// A table whose file names and sizes are given per item (by its list position when the table is
// made), so that a sort's keys can be chosen freely: texts no file name would have, numbers no file
// size could be.
class GivenKeysTable : public ContentListTable
{
public:
    GivenKeysTable(ContentItemList* list, std::vector<wxString> texts, std::vector<double> numbers)
        : ContentListTable(list, 1), texts(std::move(texts)), numbers(std::move(numbers))
    {
        for (size_t i = 0; i < list->GetCount(); ++i)
            keyOf[list->GetItem(static_cast<long>(i))] = i;
        SetColumns({COLUMN_FILE_NAME, COLUMN_SIZE});
    }

    std::vector<int> RowOrder() const
    {
        std::vector<int> order;
        for (int row = 0; row < static_cast<int>(GetList()->GetCount()); ++row)
            order.push_back(static_cast<int>(GetItemIndex(row)));
        return order;
    }

protected:
    wxString GetItemText(ContentItem* item, int32_t typeCode) override
    {
        return typeCode == COLUMN_FILE_NAME ? texts.at(keyOf.at(item)) : wxString();
    }
    double GetItemNumber(ContentItem* item, int32_t) override { return numbers.at(keyOf.at(item)); }

private:
    std::map<ContentItem*, size_t> keyOf;
    std::vector<wxString> texts;
    std::vector<double> numbers;
};

TEST(ContentTableKeys, TextsAndNumbersSortInTheirOwnOrderAndTiesKeepListOrder)
{
    const std::vector<wxString> texts = {
        wxT("b.jpg"), L"\u00e9.jpg", wxT("A.JPG"), wxString(), wxT("a.jpg"), wxT("Z.jpg"),
        wxT("a"), L"\u65e5\u672c.jpg", L"\U0001F600.jpg", L"\u00e9.jpg", wxString(),
    };
    const std::vector<double> numbers = {
        3.5, 0.0, -2.25, 9007199254740994.0, -0.0, -1e-310, 3.5, 9007199254740992.0, -1e300, 4.9e-324, 3.5,
    };
    ContentItemList list;
    for (size_t i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(list.AddUnique(new CIPhoto(wxString::Format(wxT("/keys/%d.jpg"), static_cast<int>(i))), true));
    GivenKeysTable table(&list, texts, numbers);

    // Texts without case, code unit by code unit (a shorter text before a longer one it begins),
    // the empty ones after the others, and before them when descending. Numbers: -0 ties with +0, a
    // denormal is no zero, 2^53 and 2^53 + 2 stay apart.
    const SortCase cases[] = {
        {0, 1, {6, 2, 4, 0, 5, 1, 9, 7, 8, 3, 10}},
        {0, 2, {3, 10, 8, 7, 1, 9, 5, 0, 2, 4, 6}},
        {1, 1, {8, 2, 5, 1, 4, 9, 0, 6, 10, 7, 3}},
        {1, 2, {3, 7, 0, 6, 10, 9, 1, 4, 5, 2, 8}},
        {0, 1, {6, 2, 4, 0, 5, 1, 9, 7, 8, 3, 10}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.col << ", clicks " << c.clicks);
        table.Sort(1 - c.col, false);
        for (int click = 0; click < c.clicks; ++click)
            table.Sort(c.col, true);
        EXPECT_EQ(c.order, table.RowOrder());
    }

    // Fewer items than the last sort had (the last of "\u00e9.jpg" is now at 8): nothing of that
    // sort's keys is left over.
    ASSERT_TRUE(list.Remove(list.GetItem(10)));
    ASSERT_TRUE(list.Remove(list.GetItem(8)));
    table.Sort(1, false);
    table.Sort(0, false);
    EXPECT_EQ((std::vector<int>{6, 2, 4, 0, 5, 1, 8, 7, 3}), table.RowOrder());
}

TEST_F(TableTest, TitleClicksSortAndUnsortableColumnsStay)
{
    wxGridEvent click(f.grid->GetId(), wxEVT_GRID_LABEL_LEFT_CLICK, f.grid, -1, 3);
    f.grid->ProcessWindowEvent(click);
    EXPECT_EQ((std::vector<int>{2, 4, 1, 3, 0}), RowOrder());
    f.grid->ProcessWindowEvent(click);
    EXPECT_FALSE(f.table->IsAscending());

    // The thumbnail and status columns do not sort: nothing changes.
    f.grid->SortByColumn(0, true);
    f.grid->SortByColumn(6, true);
    EXPECT_EQ(3, f.table->GetSortColumn());
    EXPECT_EQ((std::vector<int>{0, 1, 3, 4, 2}), RowOrder());
}

TEST_F(TableTest, SetContentResetsRowsButKeepsSortColumn)
{
    f.grid->SortByColumn(1, true);
    f.grid->SortByColumn(1, true);
    f.table->SetContent(&f.list, true);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), RowOrder());
    EXPECT_EQ(1, f.table->GetSortColumn());
    EXPECT_FALSE(f.table->IsAscending());

    // New columns sort again by the sort column, ascending.
    f.table->SetColumns(DetailsTestTable::AllColumns());
    EXPECT_TRUE(f.table->IsAscending());
    EXPECT_EQ((std::vector<int>{1, 4, 0, 3, 2}), RowOrder());
}

TEST_F(TableTest, RowMapFollowsItemsAddedAndRemoved)
{
    f.grid->SortByColumn(3, true);  // 2 4 1 3 0
    f.SelectRows({1, 4});           // photos 4 and 0
    ASSERT_TRUE(photos[4]->selected && photos[0]->selected);

    std::vector<CIPhoto*> added = AddPhotos(f.list, {{"d.jpg", 50, "", 1, 1}});
    EXPECT_TRUE(f.table->SyncGridSize());
    ASSERT_EQ(6, f.grid->GetNumberRows());
    // Existing rows keep their places; the new item comes last until the next sort.
    std::vector<ContentItem*> expected = {photos[2], photos[4], photos[1], photos[3], photos[0], added[0]};
    EXPECT_EQ(expected, f.RowItems());
    EXPECT_EQ((std::vector<ContentItem*>{photos[4], photos[0]}), f.SelectedRowItems());

    // Removing an item from the middle of the list shifts the list indices behind it.
    ASSERT_TRUE(f.list.Remove(photos[1]));
    EXPECT_TRUE(f.table->SyncGridSize());
    ASSERT_EQ(5, f.grid->GetNumberRows());
    expected = {photos[2], photos[4], photos[3], photos[0], added[0]};
    EXPECT_EQ(expected, f.RowItems());
    EXPECT_EQ((std::vector<ContentItem*>{photos[4], photos[0]}), f.SelectedRowItems());
    EXPECT_FALSE(f.table->SyncGridSize());

    // RemoveRow takes the row's own item, sorted or not.
    EXPECT_TRUE(f.grid->RemoveRow(2));
    expected = {photos[2], photos[4], photos[0], added[0]};
    EXPECT_EQ(expected, f.RowItems());
    EXPECT_FALSE(f.grid->RemoveRow(4));
    EXPECT_FALSE(f.grid->RemoveRow(-1));
    EXPECT_EQ(-1, f.table->GetItemIndex(4));
    EXPECT_EQ(nullptr, f.table->GetRowItem(-1));
}

TEST_F(TableTest, DragPayloadHoldsSelectedAndCurrentItemsInListOrder)
{
    f.grid->SortByColumn(1, true);  // 1 4 0 3 2
    f.SelectRows({0, 3});           // photos 1 and 3
    f.list.SetCurrentIndex(4);
    f.table->SyncSelection();       // the last selected row's item becomes current
    EXPECT_EQ(3, f.list.GetCurrentIndex());
    photos[4]->selected = false;

    VynContentDataObject payload;
    ASSERT_TRUE(f.table->FillDragPayload(payload));
    ASSERT_EQ(2u, payload.GetRecords().size());
    EXPECT_EQ(photos[1]->path, payload.GetRecords()[0].path);
    EXPECT_EQ(photos[3]->path, payload.GetRecords()[1].path);
}

TEST_F(TableTest, StatusAnimationMadeOnceOnTheCellWindow)
{
    f.table->CreateStatusAnimation(wxT("busy.png"), true, true);
    ZKAnimateCtl* animation = f.table->GetStatusAnimation();
    ASSERT_NE(nullptr, animation);
    EXPECT_EQ(f.grid->GetGridWindow(), animation->GetParent());
    EXPECT_EQ(4, animation->GetFrameCount());
    EXPECT_TRUE(animation->IsPlaying());
    EXPECT_TRUE(animation->IsShown());
    f.table->CreateStatusAnimation(wxT("busy.png"), false, false);
    EXPECT_EQ(animation, f.table->GetStatusAnimation());
    f.table->SetBusy(false, false);
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_FALSE(animation->IsShown());

    ContentListTable other(&f.list, 1);
    other.CreateStatusAnimation(wxT("busy.png"), true, true);  // no grid yet
    EXPECT_EQ(nullptr, other.GetStatusAnimation());
}

}  // namespace
