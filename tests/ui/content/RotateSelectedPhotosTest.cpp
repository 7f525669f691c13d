#include "ui/content/RotateSelectedPhotos.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <string>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include <wx/timer.h>

#include "tests/support/CommandOutput.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/HeldCallWatch.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/TestMedia.h"
#include "tests/support/WaitUntil.h"
#include "ui/ProgressDialog.h"
#include "ui/wxTrnspStaticText.h"

namespace {

const bool registered = AddGuiTestEnvironment([] {
    GuiTestSetup setup;
    setup.programName = "rotate_photos_tests";
    setup.threadRegistry = true;
    return setup;
}());

wxString NewFolder(const char* name)
{
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    return mkdtemp(pattern.data()) ? wxString::FromUTF8(pattern) : wxString();
}

std::string Identify(const wxString& path, const char* format)
{
    return CommandOutput(std::string("identify -format '") + format + "' '" + path.utf8_string() + "' 2>/dev/null");
}

// Selected photos of a local source, which owns them.
struct Photos {
    NodeDisk node;
    ContentItemList& list = *node.GetItemList(MEDIA_PHOTO);
    std::vector<CIPhoto*> photos;
    CIPhoto* Add(const wxString& path)
    {
        CIPhoto* photo = new CIPhoto(path);
        photo->selected = true;
        EXPECT_TRUE(node.AddItem(photo)) << path;
        photos.push_back(photo);
        return photo;
    }
};

}  // namespace

TEST(RotateSelectedPhotos, AJpegKeepsItsOwnQuality)
{
    const wxString folder = NewFolder("rotate-quality");
    for (int quality : {60, 88, 95}) {
        Photos set;
        const wxString path = wxString::Format(wxT("%s/q%d.jpg"), folder, quality);
        WriteJpeg(path, 320, 240, quality, quality);
        ASSERT_EQ(std::to_string(quality), Identify(path, "%Q"));
        CIPhoto* photo = set.Add(path);
        RotateSelectedPhotos(set.list, true);
        EXPECT_EQ("240x320", Identify(path, "%wx%h")) << quality;
        EXPECT_EQ(std::to_string(quality), Identify(path, "%Q")) << "quality estimated from the tables";
        EXPECT_EQ(240, photo->width);
        EXPECT_EQ(320, photo->height);
    }
    RemoveTree(folder);
}

TEST(RotateSelectedPhotos, FullImagesAreReleasedPhotoByPhoto)
{
    // 50 portraits of 1200 x 1600: 5.5 MiB each decoded, 275 MiB had every one been kept.
    const wxString folder = NewFolder("rotate-memory");
    Photos set;
    for (int i = 0; i < 50; ++i) {
        const wxString path = wxString::Format(wxT("%s/p%02d.jpg"), folder, i);
        WriteJpeg(path, 1200, 1600, i, 80);
        set.Add(path);
    }
    CIPhoto* shown = set.photos[7];
    ASSERT_TRUE(shown->LoadFullImage());  // a view showing this one keeps it

    // Resident memory: the turns run on a worker, whose thread reserves address space it never fills.
    const long before = PeakResidentKilobytes();
    ASSERT_GT(before, 0);
    RotateSelectedPhotos(set.list, false);
    const long grown = PeakResidentKilobytes() - before;
    EXPECT_LT(grown, 100 * 1024) << "peak grew by kB";
    std::printf("resident peak grew by %ld kB rotating 50 portraits\n", grown);

    for (CIPhoto* photo : set.photos) {
        EXPECT_EQ(photo == shown, photo->fullImage != nullptr) << photo->path;
        EXPECT_EQ("1600x1200", Identify(photo->path, "%wx%h")) << photo->path;
    }
    RemoveTree(folder);
}

// Many photos turn on a worker under a progress window: the event loop keeps running (a quick timer keeps
// firing), and Cancel stops after the photo being turned, so each file is turned whole or not at all and
// every item tells the size its file has. Each save is held until the timer has turned a few times: the
// loop is seen running while photos are saved, and the window shows each photo's count for some turns,
// however fast the machine turns photos.
TEST(RotateSelectedPhotos, ManyTurnOnAWorkerThatCancelStops)
{
    const wxString folder = NewFolder("rotate-cancel");
    Photos set;
    for (int i = 0; i < 40; ++i) {
        const wxString path = wxString::Format(wxT("%s/p%02d.jpg"), folder, i);
        WriteJpeg(path, 1200, 1600, i, 80);
        set.Add(path);
    }
    constexpr int kTurnsPerSave = 3;
    struct Watcher : wxTimer {
        std::atomic<int> turns{0};
        int turnsWithProgress = 0;
        bool cancelled = false;
        void Notify() override
        {
            ++turns;
            // The shown one: the window of the turns before may still wait to be destroyed.
            ProgressDialog* progress = nullptr;
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* each = dynamic_cast<ProgressDialog*>(window); each && each->IsShown())
                    progress = each;
            if (!progress || cancelled)
                return;
            ++turnsWithProgress;
            // Cancel once three photos are done: "Rotating photo 4 of 40...", or a later one.
            wxString count;
            long photo = 0;
            if (progress->GetMessageText()->GetLabel().StartsWith(wxT("Rotating photo "), &count) &&
                count.BeforeFirst(wxT(' ')).ToLong(&photo) && photo >= 4) {
                cancelled = true;
                wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
                progress->GetEventHandler()->ProcessEvent(cancel);
            }
        }
    } watcher;
    // The turned photos are saved 1600 x 1200.
    const HeldCallWatch saves("jpeg_start_compress", JpegSaveKey(1600, 1200),
                              [&watcher] { return watcher.turns.load(); }, kTurnsPerSave);
    watcher.Start(5);
    RotateSelectedPhotos(set.list, true);
    watcher.Stop();
    EXPECT_TRUE(watcher.cancelled);
    EXPECT_EQ(0, saves.CallsOnWatchingThread()) << "saves on the GUI thread";
    EXPECT_EQ(0, saves.CallsHeldInVain()) << "saves held " << testwait::kWaitLimit.count()
                                          << " s while the loop did not turn " << kTurnsPerSave << " times";
    EXPECT_GE(watcher.turnsWithProgress, 3 * kTurnsPerSave) << "turns with the window up, three photos saved";
    wxWindow* progress = wxWindow::FindWindowById(ProgressDialog::kWindowId);
    EXPECT_TRUE(!progress || !progress->IsShown());  // destroyed when the loop is next idle
    int turned = 0;
    for (CIPhoto* photo : set.photos) {
        const std::string size = Identify(photo->path, "%wx%h");
        EXPECT_TRUE(size == "1600x1200" || size == "1200x1600") << photo->path;
        if (size == "1600x1200") {
            ++turned;
            EXPECT_EQ(1600, photo->width) << photo->path;
            EXPECT_EQ(1200, photo->height) << photo->path;
        }
    }
    EXPECT_GE(turned, 3);
    EXPECT_LT(turned, 40);
    RemoveTree(folder);
}
