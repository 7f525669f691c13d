// Sorting the photo details table of 10k photos by date, size and name: the table's own sort (each
// item's key computed once, stable sort) beside std::stable_sort on the same keys taken straight from
// the items, in the same iterations with the ratio. A table that knows the date only as its cell
// text (the base table's way: each text parsed once per sort with the free-form parser) runs beside
// the same formatting, parsing and sort written out; and, for the record, comparisons that read the
// cell texts anew, parsing dates every time.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include "bench/AlternatingRatio.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "ui/content/ContentListTable.h"
#include "views/PhotoDetailsTable.h"

namespace {

constexpr int kRows = 10000;

// The photo page's details table, its cell texts within reach.
class DetailsTable : public PhotoDetailsTable
{
public:
    explicit DetailsTable(ContentItemList* list) : PhotoDetailsTable(list) { SetupColumns(); }
    wxString CellText(ContentItem* item, int32_t code) { return GetItemText(item, code); }
};

// A table whose dates are only texts: the base table parses them.
class TextDateTable : public ContentListTable
{
public:
    explicit TextDateTable(ContentItemList* list) : ContentListTable(list, 1)
    {
        SetColumns({COLUMN_FILE_NAME, COLUMN_SIZE, COLUMN_DATE_TAKEN});
    }
    wxString CellText(ContentItem* item, int32_t code) { return GetItemText(item, code); }

protected:
    wxString GetItemText(ContentItem* item, int32_t code) override
    {
        if (code == COLUMN_DATE_TAKEN)
            return static_cast<CIPhoto*>(item)->DateTaken().Format(wxT("%Y-%m-%d %H:%M:%S"));
        return ContentListTable::GetItemText(item, code);
    }
};

struct Library
{
    Library()
    {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> size(10000, 9000000);
        std::uniform_int_distribution<int> seconds(0, 10 * 365 * 86400);
        const wxDateTime start(1, wxDateTime::Jan, 2005);
        for (int i = 0; i < kRows; ++i) {
            CIPhoto* photo = new CIPhoto(wxString::Format(wxT("/media/card/DCIM/%s_%05d.JPG"),
                                                          (i % 3) ? wxT("IMG") : wxT("dsc"),
                                                          static_cast<int>(random() % 100000)));
            photo->fileSize = size(random);
            photo->SetDateTaken(start + wxTimeSpan::Seconds(seconds(random)));
            if (!list.AddUnique(photo, true))
                delete photo;
        }
        table = std::make_unique<DetailsTable>(&list);
        textTable = std::make_unique<TextDateTable>(&list);
    }
    wxInitializer initializer;
    ContentItemList list;
    std::unique_ptr<DetailsTable> table;
    std::unique_ptr<TextDateTable> textTable;
};

Library& GetLibrary()
{
    static Library library;
    return library;
}

void TableSort(benchmark::State& state)
{
    Library& library = GetLibrary();
    const int col = static_cast<int>(state.range(0));
    for (auto _ : state) {
        library.table->Sort(col, false);
        benchmark::DoNotOptimize(library.table->GetItemIndex(0));
    }
    state.SetItemsProcessed(state.iterations() * library.list.GetCount());
}

// The standard form of the same sort: each row's key taken from its item (the date's value, the
// size, the lower-case name), then std::stable_sort of the row numbers on the keys.
struct AnchorKeys
{
    std::vector<wxLongLong> dates;
    std::vector<long long> sizes;
    std::vector<wxString> names;
};

void AnchorSort(Library& library, int32_t code, AnchorKeys& keys, std::vector<int32_t>& order)
{
    const size_t count = library.list.GetCount();
    order.resize(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = static_cast<int32_t>(i);
    if (code == COLUMN_DATE_TAKEN) {
        keys.dates.resize(count);
        for (size_t i = 0; i < count; ++i)
            keys.dates[i] = static_cast<CIPhoto*>(library.list.GetItem(static_cast<long>(i)))->DateTaken().GetValue();
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t a, int32_t b) { return keys.dates[a] < keys.dates[b]; });
    } else if (code == COLUMN_SIZE) {
        keys.sizes.resize(count);
        for (size_t i = 0; i < count; ++i)
            keys.sizes[i] = static_cast<long long>(library.list.GetItem(static_cast<long>(i))->GetFileSize());
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t a, int32_t b) { return keys.sizes[a] < keys.sizes[b]; });
    } else {
        keys.names.resize(count);
        for (size_t i = 0; i < count; ++i)
            keys.names[i] = library.table->CellText(library.list.GetItem(static_cast<long>(i)), code).Lower();
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t a, int32_t b) { return keys.names[a].compare(keys.names[b]) < 0; });
    }
    benchmark::DoNotOptimize(order.data());
}

// The table's sort and the standard form in every iteration; both must give the same row order.
void SortRatio(benchmark::State& state)
{
    Library& library = GetLibrary();
    const int col = static_cast<int>(state.range(0));
    const int32_t code = library.table->GetColumnType(col);
    AnchorKeys keys;
    std::vector<int32_t> order;
    RunAlternating(
        state,
        [&] {
            library.table->Sort(col, false);
            benchmark::DoNotOptimize(library.table->GetItemIndex(0));
        },
        [&] { AnchorSort(library, code, keys, order); });
    for (size_t row = 0; row < order.size(); ++row)
        if (library.table->GetRowItem(static_cast<int>(row)) != library.list.GetItem(order[row])) {
            state.SkipWithError("the two sorts put the rows in different orders");
            break;
        }
}

// The text-date table's sort by date beside the same work written out: each date formatted and
// parsed once, then std::stable_sort with the texts that do not parse first.
void TextDateSortRatio(benchmark::State& state)
{
    Library& library = GetLibrary();
    const size_t count = library.list.GetCount();
    std::vector<wxLongLong> dates(count);
    std::vector<int32_t> order(count);
    RunAlternating(
        state,
        [&] {
            library.textTable->Sort(2, false);
            benchmark::DoNotOptimize(library.textTable->GetItemIndex(0));
        },
        [&] {
            for (size_t i = 0; i < count; ++i) {
                order[i] = static_cast<int32_t>(i);
                wxDateTime date;
                wxString::const_iterator end;
                const wxString text = library.textTable->CellText(library.list.GetItem(static_cast<long>(i)),
                                                                  COLUMN_DATE_TAKEN);
                dates[i] = date.ParseDateTime(text, &end) ? date.GetValue() : wxLongLong(INT64_MIN);
            }
            std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return dates[a] < dates[b]; });
            benchmark::DoNotOptimize(order.data());
        });
    for (size_t row = 0; row < count; ++row)
        if (library.textTable->GetRowItem(static_cast<int>(row)) != library.list.GetItem(order[row])) {
            state.SkipWithError("the two sorts put the rows in different orders");
            break;
        }
}

// Cell texts of the text-date table fetched in each comparison, dates parsed each time.
void ReparsingSort(benchmark::State& state)
{
    Library& library = GetLibrary();
    const int col = static_cast<int>(state.range(0));
    const int32_t code = library.textTable->GetColumnType(col);
    std::vector<int32_t> order(library.list.GetCount());
    for (auto _ : state) {
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int32_t>(i);
        std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            ContentItem* x = library.list.GetItem(a);
            ContentItem* y = library.list.GetItem(b);
            if (code == COLUMN_SIZE)
                return x->GetFileSize() < y->GetFileSize();
            const wxString left = library.textTable->CellText(x, code);
            const wxString right = library.textTable->CellText(y, code);
            if (code == COLUMN_DATE_TAKEN) {
                wxDateTime l, r;
                wxString::const_iterator end;
                l.ParseDateTime(left, &end);
                r.ParseDateTime(right, &end);
                return l.IsValid() && r.IsValid() ? l < r : !l.IsValid() && r.IsValid();
            }
            return left.CmpNoCase(right) < 0;
        });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * library.list.GetCount());
}

}  // namespace

// Columns of the details table: 5 date taken, 3 size, 1 file name; of the text-date table: 2 date
// taken, 1 size, 0 file name.
BENCHMARK(TableSort)->ArgName("column")->Arg(5)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SortRatio)->ArgName("column")->Arg(5)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(TextDateSortRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(ReparsingSort)->ArgName("column")->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
