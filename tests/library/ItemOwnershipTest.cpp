// Items and sources shared by lists, copies, loaders and transfer queues: each lives while anything holds
// it, and a source taken out of the program while its items are held refuses file operations until the
// last holder lets go. The counts of live items and sources are the probes.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <wx/filename.h>

#include "LibraryTestEnvironment.h"
#include "app/common/MarkedJpegImage.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/ItemRef.h"
#include "library/NodeDisk.h"
#include "library/NodeRegistry.h"
#include "platform/shell/DriveInfo.h"
#include "sharing/AlbumItemsView.h"
#include "tests/support/TestMedia.h"
#include "tests/support/WaitUntil.h"

namespace {

// A card in a reader: a folder that the shell lists as a removable drive, with photos on it.
struct TestCard {
    explicit TestCard(const wxString& name, int photos = 3) : root(MakeTempFolder(name))
    {
        for (int i = 0; i < photos; ++i)
            WriteJpeg(wxString::Format(wxT("%s/IMG_%04d.JPG"), root, i), 64, 48, i + 1);
        AddTestDrive(std::string(root.utf8_str()), DriveKind::Removable, "TESTCARD");
    }
    ~TestCard() { RemoveTestDrive(std::string(root.utf8_str())); }
    wxString Photo(int i) const { return wxString::Format(wxT("%s/IMG_%04d.JPG"), root, i); }

    wxString root;
};

// The drive's source as the program makes one for an arrived card, with its photos scanned.
NodeDisk* AddCardSource(NodeRegistry& registry, const TestCard& card, size_t photos)
{
    auto* node = new NodeDisk();
    node->SetRootFolder(card.root);
    node->SetName(wxT("TESTCARD"));
    registry.AddNode(node);
    ContentItemList* list = node->LoadItems(MEDIA_PHOTO, nullptr, true);
    EXPECT_NE(nullptr, list);
    EXPECT_TRUE(WaitUntil([&] { return list && list->GetCount() == photos && !node->IsScanning(); },
                          "the card's photos to be scanned"));
    list->StopLoadThread();
    return node;
}

ContentItemList* PhotosOf(VynNode* node) { return node->GetItemList(MEDIA_PHOTO); }

}  // namespace

// Every kind of list that shares the source's items keeps them: a copy (a wizard's, the slide show's), a
// search result and an album; the items go with the last list.
TEST(ItemOwnership, ItemsLiveWhileAnyListHoldsThem)
{
    using MakeHolder = std::function<ContentItemList*(ContentItemList&)>;
    const struct {
        const char* holder;
        MakeHolder make;
    } cases[] = {
        {"copy", [](ContentItemList& list) { return list.Clone(false); }},
        {"search result", [](ContentItemList& list) { return list.Filter(wxString()); }},
        {"album", [](ContentItemList& list) {
             auto* album = new ContentItemList();
             album->SetOwnsItems(false);
             for (size_t i = 0; i < list.GetCount(); ++i)
                 album->AddUnique(list.GetItem(static_cast<long>(i)), false);
             return album;
         }},
    };
    for (const auto& c : cases) {
        const long before = ContentItem::LiveCount();
        auto source = std::make_unique<ContentItemList>();
        for (int i = 0; i < 4; ++i) {
            ContentItem* photo = new CIPhoto(wxString::Format(wxT("/lib/p%d.jpg"), i));
            photo->externalFile = i % 2 == 0;  // dropped from a file manager
            source->AddUnique(photo, false);
        }
        std::unique_ptr<ContentItemList> holder(c.make(*source));
        ASSERT_EQ(4u, holder->GetCount()) << c.holder;
        holder->RemoveAt(0);
        EXPECT_EQ(before + 4, ContentItem::LiveCount()) << c.holder << ": removed from one list, still in the other";
        EXPECT_EQ(wxT("/lib/p0.jpg"), source->GetItem(0)->path) << c.holder;
        source.reset();
        EXPECT_EQ(before + 3, ContentItem::LiveCount()) << c.holder << ": the source list's own goes with it";
        EXPECT_EQ(wxT("/lib/p3.jpg"), holder->GetItem(2)->path) << c.holder;
        holder.reset();
        EXPECT_EQ(before, ContentItem::LiveCount()) << c.holder << ": the last holder frees them";
    }
}

TEST(ItemOwnership, ItemRefKeepsAnItemThatEveryListLetGo)
{
    const long before = ContentItem::LiveCount();
    ItemRef kept;
    {
        ContentItemList list;
        list.AddUnique(new CIPhoto(wxT("/kept.jpg")), false);
        kept = list.GetItem(0);
        ItemRef copy = kept;
        EXPECT_EQ(3, kept->HolderCount());
    }
    EXPECT_EQ(before + 1, ContentItem::LiveCount());
    EXPECT_EQ(wxT("/kept.jpg"), kept->path);
    kept.reset();
    EXPECT_EQ(before, ContentItem::LiveCount());
}

// A card pulled out while a window (here its copy of the page's list) still shows its photos: the source
// stays, marked gone, and refuses; the window's items are still there to read; the source goes with them.
TEST(ItemOwnership, RemovedDriveStaysGoneUntilItsItemsAreLetGo)
{
    const long nodesBefore = VynNode::LiveCount();
    const long itemsBefore = ContentItem::LiveCount();
    TestCard card(wxT("pulledcard"));
    auto registry = std::make_unique<NodeRegistry>();
    NodeDisk* node = AddCardSource(*registry, card, 3);
    std::unique_ptr<ContentItemList> window(PhotosOf(node)->Clone(false));
    auto* shown = static_cast<CIPhoto*>(window->FindByPath(card.Photo(0)));
    ASSERT_NE(nullptr, shown);
    ASSERT_TRUE(shown->LoadFullImage()) << "readable while the card is in";
    shown->UnloadFullImage();

    registry->RemoveNode(node);
    RemoveTestDrive(std::string(card.root.utf8_str()));
    EXPECT_EQ(nodesBefore + 1, VynNode::LiveCount()) << "the window still holds the card's photos";
    EXPECT_TRUE(node->IsGone());
    EXPECT_EQ(0u, PhotosOf(node)->GetCount()) << "the source's own list let go of its items";
    ASSERT_EQ(3u, window->GetCount());
    EXPECT_EQ(card.Photo(0), shown->path);
    EXPECT_EQ(node, static_cast<VynNode*>(shown->ownerNode));
    // The files are still in the folder: only the source's refusal keeps them from being read.
    EXPECT_FALSE(shown->LoadFullImage());
    shown->UnloadThumbnail();
    EXPECT_FALSE(shown->LoadThumbnail(LIBRARY_THUMBNAIL_SIZE));
    EXPECT_EQ(nullptr, node->OpenFile(shown->path));
    EXPECT_EQ(-1, node->FileSize(shown->path));
    EXPECT_FALSE(node->DeletePhoto(shown->path));
    EXPECT_TRUE(wxFileName::FileExists(shown->path));
    EXPECT_EQ(wxT("The drive TESTCARD was removed."), node->GoneMessage());

    window.reset();
    EXPECT_EQ(nodesBefore, VynNode::LiveCount()) << "freed with the last item that held it";
    EXPECT_EQ(itemsBefore, ContentItem::LiveCount());
}

TEST(ItemOwnership, RemovedDriveWithNothingHeldGoesAtOnce)
{
    const long nodesBefore = VynNode::LiveCount();
    TestCard card(wxT("emptiedcard"));
    NodeRegistry registry;
    NodeDisk* node = AddCardSource(registry, card, 3);
    EXPECT_EQ(nodesBefore + 1, VynNode::LiveCount());
    registry.RemoveNode(node);
    EXPECT_EQ(nodesBefore, VynNode::LiveCount());
}

// Photos queued from a card onto another drive when the card is pulled out: the transfer reads nothing
// freed, each queued photo ends as failed, and the card's source goes once the queue lets go.
TEST(ItemOwnership, TransferFromARemovedDriveEndsFailed)
{
    const long nodesBefore = VynNode::LiveCount();
    TestCard card(wxT("queuedcard"), 2);
    NodeRegistry registry;
    NodeDisk* source = AddCardSource(registry, card, 2);
    const wxString targetRoot = MakeTempFolder(wxT("queuetarget"));
    NodeDisk target;
    target.SetRootFolder(targetRoot);
    ASSERT_TRUE(target.QueueTransfer(PhotosOf(source), false));
    registry.RemoveNode(source);
    EXPECT_EQ(nodesBefore + 2, VynNode::LiveCount()) << "the queued copies hold the card's source";

    target.StartTransferThread();
    ASSERT_TRUE(WaitUntil([&] { return !target.IsTransferThreadRunning(); }, "the transfer run to end"));
    ContentItemList* queue = target.GetTransferQueue();
    ASSERT_EQ(2u, queue->GetCount()) << "nothing was sent, nothing dropped";
    for (size_t i = 0; i < queue->GetCount(); ++i)
        EXPECT_NE(0u, queue->GetItem(static_cast<long>(i))->failedTransferRun) << "row " << i << " shows Failed";
    EXPECT_EQ(0u, target.GetItemList(MEDIA_PHOTO)->GetCount());
    EXPECT_FALSE(wxFileName::FileExists(targetRoot + wxT("/Photos/IMG_0000.JPG")));

    queue->Clear();
    DrainEvents();
    EXPECT_EQ(nodesBefore + 1, VynNode::LiveCount()) << "only the target is left";
}

// Two lists over the same items (a page and a wizard's copy), each with its loader: an item is read by
// one loader only. The first read waits until the other loader has either read the same item too (the
// fault) or ended without it.
TEST(ItemOwnership, OneLoaderReadsASharedItemAtATime)
{
    class CountingDisk : public NodeDisk {
    public:
        bool LoadThumbnail(wxImage& image, const wxString& path, const wxSize& size, ContentItem* item) override
        {
            const int call = ++calls;
            if (call == 1)
                testwait::PollUntil([&] { ContentItemList* list = other.load();
                    return calls.load() > 1 || (list && !list->IsLoaderRunning()); },
                                    testwait::Rest, testwait::kWaitLimit);
            return NodeDisk::LoadThumbnail(image, path, size, item);
        }
        std::atomic<int> calls{0};
        std::atomic<ContentItemList*> other{nullptr};
    };
    const wxString folder = MakeTempFolder(wxT("sharedload"));
    WriteJpeg(folder + wxT("/one.jpg"), 64, 48, 5);
    CountingDisk node;
    ContentItemList page(&node);
    page.AddUnique(new CIPhoto(folder + wxT("/one.jpg")), true);
    std::unique_ptr<ContentItemList> copy(page.Clone(false));
    page.StartLoadThread(LIBRARY_THUMBNAIL_SIZE, LIBRARY_THUMBNAIL_SIZE, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return node.calls.load() == 1; }, "the page's loader to start reading"));
    copy->StartLoadThread(LIBRARY_THUMBNAIL_SIZE, LIBRARY_THUMBNAIL_SIZE, nullptr);
    node.other = copy.get();
    ASSERT_TRUE(WaitUntil([&] { return !page.IsLoaderRunning() && !copy->IsLoaderRunning(); }, "both loaders to end"));
    EXPECT_EQ(1, node.calls.load());
    ASSERT_NE(nullptr, page.GetItem(0)->thumbnail);
    copy.reset();
}

// A loader, a scan worker and the GUI thread over shared items while a card comes and goes.
TEST(ItemOwnership, LoaderScanAndGuiOverSharedItemsWhileACardComesAndGoes)
{
    const long nodesBefore = VynNode::LiveCount();
    const long itemsBefore = ContentItem::LiveCount();
    const wxString root = MakeTempFolder(wxT("comingandgoing"));
    for (int i = 0; i < 4; ++i)
        WriteJpeg(wxString::Format(wxT("%s/IMG_%04d.JPG"), root, i), 32, 24, i + 1);
    const std::string drive(root.utf8_str());
    NodeRegistry registry;
    for (int round = 0; round < 200; ++round) {
        AddTestDrive(drive, DriveKind::Removable, "CARD");
        auto* node = new NodeDisk();
        node->SetRootFolder(root);
        registry.AddNode(node);
        ContentItemList* page = node->LoadItems(MEDIA_PHOTO, nullptr, true);
        ASSERT_NE(nullptr, page);
        // A wizard opened while the scan still adds, with a loader of its own over the same items.
        std::unique_ptr<ContentItemList> wizard(page->Clone(false));
        wizard->StartLoadThread(LIBRARY_THUMBNAIL_SIZE, LIBRARY_THUMBNAIL_SIZE, nullptr);
        size_t seen = 0;
        page->VisitItems([&](ContentItem* const* items, size_t count) {
            for (size_t i = 0; i < count; ++i) {
                const wxImage* shown = items[i]->ThumbnailForPaint();
                seen += items[i]->path.length() > 0 && (!shown || shown->IsOk());
            }
        });
        if (round % 2 == 0)
            WaitUntil([&] { return !node->IsScanning(); }, "the scan to finish");
        registry.RemoveNode(node);
        RemoveTestDrive(drive);
        for (size_t i = 0; i < wizard->GetCount(); ++i)
            EXPECT_FALSE(wizard->GetItem(static_cast<long>(i))->path.empty());
        wizard.reset();
        DrainEvents();
        ASSERT_EQ(nodesBefore, VynNode::LiveCount()) << "round " << round << " (" << seen << " seen)";
        ASSERT_EQ(itemsBefore, ContentItem::LiveCount()) << "round " << round;
    }
}

// An album view is cleared and filled again each time its album is shown, while a view of it may be
// reading from another thread: the reader sees the whole album every time, never a half-filled one.
TEST(ItemOwnership, AlbumViewRefillsUnderOneHoldOfItsLock)
{
    NodeDisk node;
    ContentItemList* photos = node.GetItemList(MEDIA_PHOTO);
    for (int i = 0; i < 400; ++i) {
        auto* photo = new CIPhoto(wxString::Format(wxT("/album/p%d.jpg"), i));
        photo->targetAlbum = i % 2 ? wxT("Odd") : wxT("Even");
        photos->AddUnique(photo, true);
    }
    ContentItemList* view = nullptr;
    ASSERT_NE(nullptr, FillAlbumItemsView(node, view, photos, wxT("Even"), wxT("Even")));
    std::atomic<bool> done{false};
    std::atomic<long> partial{0};
    std::atomic<long> samples{0};
    std::thread reader([&] {
        while (!done) {
            const size_t count = view->GetCount();
            if (count != 200)
                ++partial;
            ++samples;
        }
    });
    for (int round = 0; round < 200; ++round)
        FillAlbumItemsView(node, view, photos, wxT("Even"), wxT("Even"));
    done = true;
    reader.join();
    EXPECT_GT(samples.load(), 0);
    EXPECT_EQ(0, partial.load()) << "of " << samples.load() << " looks at the album view";
    EXPECT_EQ(200u, view->GetCount());
    delete view;
}

// A source's list and a search result over the same photos, each with its loader, more photos than a
// list keeps thumbnails of: the source's loaders trim the thumbnails that a view of the search result
// paints and shares, while a worker lets go of the source's list and fills it again. The view only ever
// sees whole thumbnails of the size its photo has; every photo and thumbnail goes with the lists.
TEST(ItemOwnership, AViewPaintsSharedThumbnailsWhileAnotherListTrimsAndLetsGo)
{
    constexpr int kPhotos = static_cast<int>(MAX_LIST_THUMBNAILS) + 40;
    const wxString folder = MakeTempFolder(wxT("sharedthumbnails"));
    std::vector<ContentItem*> photos;
    NodeDisk node;
    auto* source = new ContentItemList(&node);
    for (int i = 0; i < kPhotos; ++i) {
        const wxString path = wxString::Format(wxT("%s/p%04d.jpg"), folder, i);
        WriteJpeg(path, 8 + i % 9, 6 + i % 5, i + 1);
        auto* photo = new CIPhoto(path);
        source->AddUnique(photo, true);
        photos.push_back(photo);
    }
    const long itemsBefore = ContentItem::LiveCount() - kPhotos;
    std::unique_ptr<ContentItemList> found(source->Filter(wxString()));
    ASSERT_EQ(static_cast<size_t>(kPhotos), found->GetCount());

    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::thread worker([&] {
        while (!done) {
            source->StartLoadThread(LIBRARY_THUMBNAIL_SIZE, LIBRARY_THUMBNAIL_SIZE, nullptr);
            testwait::PollUntil([&] { return done || !source->IsLoaderRunning(); }, testwait::Rest,
                                testwait::kWaitLimit);
            // Trims what the last run loaded beyond the limit, the oldest first.
            source->TrimThumbnails();
            if (rounds % 3 == 2) {
                source->Clear();
                std::vector<ContentItem*> again;
                found->VisitItems([&](ContentItem* const* items, size_t count) { again.assign(items, items + count); });
                source->Refill(again);
            }
            ++rounds;
        }
    });

    long painted = 0;
    long wrong = 0;
    std::vector<wxImage> shares;
    auto paint = [&] {
        for (int i = 0; i < kPhotos; ++i) {
            ContentItem* item = found->GetItem(i);
            const wxImage* shown = item->ThumbnailForPaint();
            if (!shown)
                continue;
            ++painted;
            if (!shown->IsOk() || shown->GetWidth() != 8 + i % 9 || shown->GetHeight() != 6 + i % 5)
                ++wrong;
            item->Touch();
            shares.push_back(*shown);
        }
        if (shares.size() > 4u * kPhotos)
            shares.clear();
        DrainEvents();
    };
    const bool ran = WaitUntil(
        [&] {
            if (!found->IsLoaderRunning())
                found->StartLoadThread(LIBRARY_THUMBNAIL_SIZE, LIBRARY_THUMBNAIL_SIZE, nullptr);
            paint();
            return rounds.load() >= 30;
        },
        "thirty rounds of loading, trimming and letting go");
    done = true;
    worker.join();
    found->StopLoadThread();
    EXPECT_TRUE(ran);
    EXPECT_GT(painted, 0);
    EXPECT_EQ(0, wrong) << "of " << painted << " thumbnails painted";

    shares.clear();
    delete source;
    found.reset();
    DrainEvents();
    EXPECT_EQ(itemsBefore, ContentItem::LiveCount());
}
