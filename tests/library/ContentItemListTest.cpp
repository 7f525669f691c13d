/*
 * Checks the list of photos and videos that views show: adding and removing, cloning, filtering,
 * thumbnail loading and the column of dates taken. The tests that load real thumbnails write files
 * to a temporary folder, start the list's background loader and wait for it to end before they
 * look at the items. Load priorities decide which item the loader takes next, and the time of last
 * use decides which thumbnail goes when too many are held. The date tests compare the column with
 * the dates read from the items themselves, also where two lists share the same items.
 */
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <thread>
#include <wx/event.h>

#include "LibraryTestEnvironment.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "tests/support/TestMedia.h"
#include "tests/support/WaitUntil.h"

namespace {

// Counts the loader's notices. They are counted when the event queue is processed, so loaded is
// only meaningful after DrainEvents.
class EventRecorder : public wxEvtHandler {
public:
    EventRecorder() { Bind(EVT_ITEM_IMAGE_LOADED, [this](wxCommandEvent&) { ++loaded; }); }
    int loaded = 0;
};

// Must come before a test reads thumbnails or dates, because the loader changes the items from its
// own thread until it ends.
void WaitForLoader(ContentItemList& list)
{
    WaitUntil([&] { return !list.IsLoaderRunning(); }, "the thumbnail loader to end");
}

}  // namespace

TEST(ContentItemList, AddUniqueRemoveAndCurrentIndex)
{
    ContentItemList list;
    CIPhoto* a = new CIPhoto(wxT("/a.jpg"));
    CIPhoto* b = new CIPhoto(wxT("/b.jpg"));
    CIPhoto* c = new CIPhoto(wxT("/c.jpg"));
    ASSERT_TRUE(list.AddUnique(a, true));
    ASSERT_TRUE(list.AddUnique(b, true));
    ASSERT_TRUE(list.AddUnique(c, true));
    // A different object with the path of b, so the refusal rests on the path. It lives on the
    // stack, which only works because the list does not take it.
    CIPhoto duplicate(wxT("/b.jpg"));
    EXPECT_FALSE(list.AddUnique(&duplicate, true));
    EXPECT_EQ(3u, list.GetCount());

    list.SetCurrentIndex(2);
    // Leaves b and c. The index stays 2 although the last position is now 1: the list does not
    // shift it along with the items.
    EXPECT_TRUE(list.Remove(a));
    EXPECT_EQ(2, list.GetCurrentIndex());  // unchanged by an earlier removal
    // Position 1 is now c, so this time the current item itself is removed and the index falls
    // back to -1.
    list.SetCurrentIndex(1);
    EXPECT_TRUE(list.Remove(c));
    EXPECT_EQ(-1, list.GetCurrentIndex());
    // Removal goes by object, not by path: the duplicate shares its path with b, yet nothing is
    // removed and b is still found below.
    EXPECT_FALSE(list.Remove(&duplicate));
    EXPECT_EQ(b, list.FindByPath(wxT("/b.jpg")));
}

TEST(ContentItemList, CloneTakesSelectionOrEverything)
{
    ContentItemList list;
    for (int i = 0; i < 4; ++i)
        list.AddUnique(new CIPhoto(wxString::Format(wxT("/%d.jpg"), i)), true);
    list.AddUnique(new CIVideo(wxT("/v.avi")), true);
    list.GetItem(4)->selected = true;  // a selected video does not count as a selection
    std::unique_ptr<ContentItemList> all(list.Clone(true));
    // No photo is selected, so all four photos and the video are taken. The clone only borrows
    // them.
    EXPECT_EQ(5u, all->GetCount());
    EXPECT_FALSE(all->OwnsItems());

    list.GetItem(1)->selected = true;
    list.GetItem(3)->selected = true;
    list.SetCurrentIndex(3);
    std::unique_ptr<ContentItemList> some(list.Clone(true));
    // Photos 1 and 3 now make a selection, and the video, still marked, comes along with them:
    // three items instead of five.
    ASSERT_EQ(3u, some->GetCount());
    EXPECT_EQ(list.GetItem(1), some->GetItem(0));
    // The current item is translated to its place in the clone: position 3 here is the second item
    // taken, so 1.
    EXPECT_EQ(1, some->GetCurrentIndex());
}

TEST(ContentItemList, FilterUsesTextsAndKeywords)
{
    ContentItemList list;
    CIPhoto* a = new CIPhoto(wxT("/a.jpg"));
    a->keywords.Add(wxT("Paris"));
    CIPhoto* b = new CIPhoto(wxT("/b.jpg"));
    b->title = wxT("paris at night");
    list.AddUnique(a, true);
    list.AddUnique(b, true);
    list.AddUnique(new CIPhoto(wxT("/c.jpg")), true);
    std::unique_ptr<ContentItemList> found(list.Filter(wxT("pARis")));
    // Photo a matches by its keyword and b by its title, both regardless of letter case; c has
    // neither.
    EXPECT_EQ(2u, found->GetCount());
    EXPECT_EQ(-1, found->GetCurrentIndex());
}

TEST(ContentItemList, NextToLoadFollowsPriorities)
{
    ContentItemList list;
    for (int i = 0; i < 5; ++i)
        list.AddUnique(new CIPhoto(wxString::Format(wxT("/%d.jpg"), i)), true);
    // With equal priorities the first item in the list is taken.
    EXPECT_EQ(list.GetItem(0), list.NextToLoad());
    list.GetItem(3)->thumbnailPriority = 1;
    EXPECT_EQ(list.GetItem(3), list.NextToLoad());
    list.RaiseLoadPriority(list.GetItem(4));
    list.RaiseLoadPriority(list.GetItem(2));
    // Both raises put their item above the 1 of item 3, and item 2 comes out ahead of item 4.
    EXPECT_EQ(list.GetItem(2), list.NextToLoad());
    // A failed item is passed over however high its priority, so the turn goes to item 4.
    list.GetItem(2)->thumbnailFailed = true;
    EXPECT_EQ(list.GetItem(4), list.NextToLoad());
    list.ResetLoadPriorities();
    EXPECT_EQ(0, list.GetItem(4)->thumbnailPriority);
    // The 1 was set directly and not through RaiseLoadPriority, so the reset leaves it alone.
    EXPECT_EQ(1, list.GetItem(3)->thumbnailPriority);
}

// A paint raises the items it shows without a thumbnail; the next reset lowers exactly those, also
// after a removal took one of them away, and many raises between resets keep the record small.
TEST(ContentItemList, ResetLowersTheRaisedItemsEvenAfterARemoval)
{
    ContentItemList list;
    for (int i = 0; i < 300; ++i)
        list.AddUnique(new CIPhoto(wxString::Format(wxT("/%d.jpg"), i)), true);
    list.RaiseLoadPriority(list.GetItem(1));
    list.RaiseLoadPriority(list.GetItem(3));
    list.RaiseLoadPriority(list.GetItem(3));
    // The removed item was raised, twice even, so the record of raised items must let go of it;
    // otherwise the reset below would reach for an item that is gone.
    EXPECT_TRUE(list.Remove(list.GetItem(3)));
    // Raised again and again as a details list does, the loader lowering some in between.
    for (int round = 0; round < 50; ++round)
        for (int i = 100; i < 300; ++i) {
            // One photo is gone, so i - 1 runs from 99 to 298, the last index of the 299 items
            // left.
            list.RaiseLoadPriority(list.GetItem(i - 1));
            // Items lowered this way are raised afresh in the next round, which must not make the
            // record grow with each round.
            if (i % 3 == 0)
                list.GetItem(i - 1)->thumbnailPriority = 0;
        }
    // One raise gives 2, and raising other items 50 times over does not change it.
    EXPECT_EQ(2, list.GetItem(1)->thumbnailPriority);
    list.ResetLoadPriorities();
    for (long i = 0; i < static_cast<long>(list.GetCount()); ++i)
        EXPECT_EQ(0, list.GetItem(i)->thumbnailPriority) << i;
    // With all priorities back at 0 there is nothing urgent left, so no loader starts.
    list.ResumeLoading();
    EXPECT_FALSE(list.IsLoaderRunning());
}

TEST(ContentItemList, EvictsLeastRecentlyUsed)
{
    ContentItemList list;
    for (int i = 0; i < 3; ++i) {
        CIPhoto* photo = new CIPhoto(wxString::Format(wxT("/%d.jpg"), i));
        photo->SetThumbnail(new wxImage(2, 2));
        list.AddUnique(photo, true);
    }
    // Touched in the order 0, 2, 1, so item 0 has gone unused longest and is the one to lose its
    // thumbnail.
    list.GetItem(0)->Touch();
    list.GetItem(2)->Touch();
    list.GetItem(1)->Touch();
    ASSERT_TRUE(list.EvictOldestThumbnail());
    EXPECT_EQ(nullptr, list.GetItem(0)->thumbnail);
    EXPECT_EQ(2u, list.CountThumbnails());
}

// 1000 photos on a disk source: one loader run stops right after the 701st thumbnail; the next run,
// started when a view marks more items, first trims the held thumbnails to 695 by least recent use.
TEST(ContentItemList, LoaderCapsThumbnailsAt700AndTrimsTo695)
{
    const wxString folder = MakeTempFolder(wxT("loader"));
    NodeDisk node;
    ContentItemList list(&node);
    for (int i = 0; i < 1000; ++i) {
        const wxString path = folder + wxString::Format(wxT("/p%04d.jpg"), i);
        // Only two pictures are encoded; the others are copies, even numbers of p0000 and odd ones
        // of p0001, which keeps making 1000 files quick.
        if (i < 2)
            WriteJpeg(path, 48, 32, i);
        else
            wxCopyFile(folder + wxString::Format(wxT("/p%04d.jpg"), i % 2), path);
        list.AddUnique(new CIPhoto(path), true);
    }
    EventRecorder recorder;
    list.StartLoadThread(320, 320, &recorder);
    WaitForLoader(list);
    EXPECT_EQ(701u, list.CountThumbnails());
    DrainEvents();
    // A lower bound of about one notice for every five thumbnails: 701 / 5 is 140.
    EXPECT_GE(recorder.loaded, 140);

    // The first 10 items were shown; then a paint marks the last 10 as urgent.
    for (int i = 0; i < 10; ++i)
        list.GetItem(i)->Touch();
    // The first run went through items 0 to 700 in list order, so these ten have no thumbnail yet.
    for (int i = 990; i < 1000; ++i)
        list.RaiseLoadPriority(list.GetItem(i));
    list.ResumeLoading();
    WaitForLoader(list);
    // Trimmed to 695 (the six never-shown thumbnails first in list order went), then loaded until the
    // count passed 700 again: six of the urgent items; the next paint resumes for the rest.
    EXPECT_EQ(701u, list.CountThumbnails());
    // The touched items survive although they come first in the list: use counts before position.
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(nullptr, list.GetItem(i)->thumbnail) << i;
    // 701 held less the 695 kept makes six to drop, items 10 to 15.
    for (int i = 10; i < 16; ++i)
        EXPECT_EQ(nullptr, list.GetItem(i)->thumbnail) << i;
    EXPECT_NE(nullptr, list.GetItem(16)->thumbnail);
    // From 695 it takes six more to reach 701, so items 990 to 995 are loaded and 996 has to wait.
    for (int i = 990; i < 996; ++i)
        EXPECT_NE(nullptr, list.GetItem(i)->thumbnail) << i;
    EXPECT_EQ(nullptr, list.GetItem(996)->thumbnail);
}

TEST(ContentItemList, ResumeWithOnlyUnmarkedItemsStartsNothing)
{
    ContentItemList list;
    list.AddUnique(new CIPhoto(wxT("/a.jpg")), true);
    // NextToLoad would still offer this item, but resuming asks for a raised priority before it
    // starts a thread.
    list.ResumeLoading();
    EXPECT_FALSE(list.IsLoaderRunning());
}

TEST(ContentItemList, BrokenFileIsTriedOnce)
{
    const wxString folder = MakeTempFolder(wxT("broken"));
    NodeDisk node;
    ContentItemList list(&node);
    WriteBytes(folder + wxT("/bad.jpg"), 300);
    WriteJpeg(folder + wxT("/good.jpg"), 40, 30);
    list.AddUnique(new CIPhoto(folder + wxT("/bad.jpg")), true);
    list.AddUnique(new CIPhoto(folder + wxT("/good.jpg")), true);
    // Passes no receiver: the loader has to work without anyone to notify.
    list.StartLoadThread(320, 320, nullptr);
    WaitForLoader(list);
    EXPECT_TRUE(list.GetItem(0)->thumbnailFailed);
    EXPECT_NE(nullptr, list.GetItem(1)->thumbnail);
    // The failed item and the loaded one are both out of the running, so a later run does not try
    // the broken file again.
    EXPECT_EQ(nullptr, list.NextToLoad());
}

namespace {

std::vector<int64_t> DateColumn(const ContentItemList& list)
{
    std::vector<int64_t> column;
    // Copied inside the callback, so that nothing uses the list's own array after the visit.
    list.VisitDatesTaken([&](const int64_t* dates, size_t count) { column.assign(dates, dates + count); });
    return column;
}

// What the column must hold: read from every item, as a walk over the items would.
std::vector<int64_t> DatesOfItems(const ContentItemList& list)
{
    std::vector<int64_t> dates;
    for (size_t i = 0; i < list.GetCount(); ++i) {
        const auto* photo = dynamic_cast<const CIPhoto*>(list.GetItem(static_cast<long>(i)));
        // A video fails the cast and an undated photo the validity test; both give NO_DATE_TAKEN.
        // Validity is checked first because wxDateTime asserts when an invalid date is asked for
        // its value. The inner GetValue gives a wxLongLong, the outer one its 64-bit milliseconds.
        dates.push_back(photo && photo->DateTaken().IsValid() ? photo->DateTaken().GetValue().GetValue()
                                                                : ContentItemList::NO_DATE_TAKEN);
    }
    return dates;
}

CIPhoto* PhotoTakenOn(const wxString& path, int day)
{
    auto* photo = new CIPhoto(path);
    photo->SetDateTaken(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), wxDateTime::Mar, 2011, 9, 30, 0));
    return photo;
}

}  // namespace

TEST(ContentItemList, DateColumnFollowsAddsDateChangesRemovalsAndEveryListHoldingThePhoto)
{
    ContentItemList list;
    // The clone shares the items: each goes with the last list that holds it.
    for (int day = 1; day <= 4; ++day)
        list.AddUnique(PhotoTakenOn(wxString::Format(wxT("/p/%d.jpg"), day), day), false);
    list.AddUnique(new CIVideo(wxT("/p/clip.avi")), false);
    auto* undated = new CIPhoto(wxT("/p/undated.jpg"));
    // Cleared explicitly, so the test does not depend on the date a new photo starts with.
    undated->SetDateTaken(wxInvalidDateTime);
    list.AddUnique(undated, false);
    std::unique_ptr<ContentItemList> clone(list.Clone(false));
    ASSERT_EQ(6u, DateColumn(list).size());
    EXPECT_EQ(DatesOfItems(list), DateColumn(list));
    EXPECT_EQ(ContentItemList::NO_DATE_TAKEN, DateColumn(list)[4]) << "a video has no date taken";
    EXPECT_EQ(ContentItemList::NO_DATE_TAKEN, DateColumn(list)[5]);

    // The steps build on each other, so their order matters. RemoveAt(2) takes /p/3.jpg from the
    // list while the clone keeps it, and the clone then drops /p/1.jpg, which the list keeps. That
    // makes /p/2.jpg the clone's first item, so the last step changes a photo both lists hold, and
    // to a date before 1970, a negative value.
    const std::function<void()> steps[] = {
        [&] { static_cast<CIPhoto*>(list.GetItem(1))->SetDateTaken(wxDateTime(1, wxDateTime::Jan, 1999)); },
        [&] { undated->SetDateTaken(wxDateTime(29, wxDateTime::Feb, 2012, 23, 59, 59)); },
        [&] { static_cast<CIPhoto*>(list.GetItem(0))->SetDateTaken(wxInvalidDateTime); },
        [&] { list.AddUnique(PhotoTakenOn(wxT("/p/late.jpg"), 30), false); },
        [&] { list.RemoveAt(2); },
        [&] { clone->Remove(clone->GetItem(0)); },
        [&] { static_cast<CIPhoto*>(clone->GetItem(0))->SetDateTaken(wxDateTime(5, wxDateTime::May, 1960)); },
    };
    for (size_t step = 0; step < std::size(steps); ++step) {
        steps[step]();
        // Both lists are compared after every step, since a date set through one must also reach
        // the column of the other.
        EXPECT_EQ(DatesOfItems(list), DateColumn(list)) << "after step " << step;
        EXPECT_EQ(DatesOfItems(*clone), DateColumn(*clone)) << "after step " << step;
    }
    clone->Clear();
    EXPECT_TRUE(DateColumn(*clone).empty());
    // Position 3 of the list is the video by now, so the refilled column holds a single
    // NO_DATE_TAKEN.
    clone->AddUnique(list.GetItem(3), false);
    EXPECT_EQ(DatesOfItems(*clone), DateColumn(*clone));
    clone.reset();
}

TEST(ContentItemList, DateColumnTakesTheDateTheLoaderReadsFromTheFile)
{
    const wxString folder = MakeTempFolder(wxT("datecolumn"));
    const wxString path = folder + wxT("/taken.jpg");
    WriteJpeg(path, 64, 48, 7);
    // The date is written after the picture, as writing the JPEG again would replace the file and
    // its metadata.
    WriteMetadata(path, {{"Exif.Photo.DateTimeOriginal", "2007:06:05 04:03:02"}});
    NodeDisk node;
    node.SetRootFolder(folder);
    ContentItemList list(&node);
    list.AddUnique(new CIPhoto(path), true);
    // This file is never written, so the loader finds nothing to read a date from.
    list.AddUnique(new CIPhoto(folder + wxT("/other.jpg")), true);
    const std::vector<int64_t> before = DateColumn(list);
    list.StartLoadThread(64, 64, nullptr);
    WaitForLoader(list);
    const std::vector<int64_t> after = DateColumn(list);
    ASSERT_EQ(2u, after.size());
    EXPECT_EQ(wxDateTime(5, wxDateTime::Jun, 2007, 4, 3, 2).GetValue().GetValue(), after[0]);
    // Shows that the date came with the loader's run and was not there from the start.
    EXPECT_NE(before[0], after[0]);
    EXPECT_EQ(before[1], after[1]) << "a photo without its file keeps its date";
}
