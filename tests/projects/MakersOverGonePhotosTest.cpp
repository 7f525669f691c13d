// The makers keep their own copy of the photos they were opened over. When a card with some of those
// photos is pulled out, "Set Image" and "Add Image" offer the photos that are still there, and the one
// chosen is read as ever.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <wx/frame.h>

#include "app/common/FileOperations.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "library/NodeRegistry.h"
#include "projects/StoryPanel.h"
#include "projects/ZKOpenCropDlg.h"
#include "projects/ZKScrapBook.h"
#include "projects/ZKStickers.h"
#include "projects/ZKStoryMaker.h"
#include "tests/projects/ProjectsTestSupport.h"
#include "tests/support/ButtonClick.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "VynTestPaths.h"

namespace {

// Reduces each maker to two steps, so that one test body can run over all of them.
struct MakerCase {
    const char* name;
    std::function<wxFrame*(wxWindow*, ContentItemList*)> open;
    // What the maker's "Set Image" or "Add Image" does; the crop window it opened.
    std::function<ZKOpenCropDlg*(wxFrame*)> choose;
};

// The casts in the choose functions hold because each is given only the frame that open of the
// same row returned. A new row must keep the two matched. Events are drained after the choice and
// before the crop window is asked for.
const MakerCase kMakers[] = {
    {"stickers", [](wxWindow* owner, ContentItemList* list) -> wxFrame* { return ZKStickers::Open(owner, list); },
     [](wxFrame* maker) {
         ClickButton(maker, ZKStickers::kSetImageId);
         Drain();
         return static_cast<ZKStickers*>(maker)->GetCropDialog();
     }},
    {"scrapbook", [](wxWindow* owner, ContentItemList* list) -> wxFrame* { return ZKScrapBook::Open(owner, list); },
     [](wxFrame* maker) {
         ClickButton(maker, ZKScrapBook::ID_ADD_IMAGE);
         Drain();
         return static_cast<ZKScrapBook*>(maker)->GetCropDialog();
     }},
    {"story", [](wxWindow* owner, ContentItemList* list) -> wxFrame* {
         return ZKStoryMaker::Open(owner, list, ZKStoryMaker::MODE_BOOK);
     },
     [](wxFrame* maker) {
         // Here the canvas and not the frame opens the crop window, so the choice is made by a
         // direct call instead of a button click.
         StoryPanel* canvas = static_cast<ZKStoryMaker*>(maker)->GetCanvas();
         canvas->ChooseImage();
         Drain();
         return canvas->GetCropDialog();
     }},
};

class MakersOverGonePhotosTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The makers get a copy of the program's resources in the test's own graphics folder. Each
        // path setting below has the same text as its key, for example StoryFrames for
        // StoryFrames.
        CopyFolderTree(wxT(VYN_SOURCE_DIR "/resources"), graphics.root);
        for (const wxChar* name : {wxT("StoryFrames"), wxT("StoryTemplates"), wxT("DiaryTemplates"), wxT("SBTemplates")})
            graphics.SetPath(name, name);
        owner = new wxFrame(nullptr, wxID_ANY, wxT("VynManager"), wxPoint(0, 0), wxSize(300, 200));
        owner->Show();
    }
    void TearDown() override
    {
        // The frame goes while the graphics member still exists, so the path settings are put back
        // only after the windows are closed.
        owner->Destroy();
        Drain();
    }

    MakerGraphics graphics;
    wxFrame* owner = nullptr;
};

}  // namespace

TEST_F(MakersOverGonePhotosTest, AfterTheCardIsPulledTheCropWindowOffersThePhotosStillThere)
{
    for (const MakerCase& c : kMakers) {
        // Counted before the photo sources of this round are made, so that the check at the end
        // can tell which of them are left.
        const long sourcesBefore = VynNode::LiveCount();
        CardBesideComputer photos;
        ASSERT_NE(nullptr, photos.card->list) << c.name;
        wxFrame* maker = c.open(owner, photos.shown.get());
        Drain();
        ASSERT_NE(nullptr, maker) << c.name;
        // The window the maker was opened from shows something else now.
        photos.shown->Clear();

        // The list the maker was opened with is empty by now, so the photo offered below has to
        // come from the maker's own copy.
        photos.card->Pull();
        Drain();
        ZKOpenCropDlg* crop = c.choose(maker);
        ASSERT_NE(nullptr, crop) << c.name;
        ContentItemList* offered = crop->GetItemList();
        ASSERT_EQ(1u, offered->GetCount()) << c.name << ": only the computer's photo is still there";
        EXPECT_EQ(photos.computer.list->GetItem(0)->path, offered->GetItem(0)->path) << c.name;
        // Choosing the remaining photo and loading it shows that the entry is usable and not
        // merely listed; 120 by 90 is the size expected of its picture.
        offered->SetCurrentIndex(0);
        crop->LoadSelectedPhoto();
        EXPECT_EQ(wxSize(120, 90), crop->GetWorkingImage().GetSize()) << c.name;
        {
            // Any question asked while closing is answered with No, so the test does not wait for
            // a user. The crop window closes before its maker, and each is drained in turn.
            MessageBoxRecorder no(wxID_NO, wxID_NO);
            crop->Close(true);
            Drain();
            maker->Close(true);
            Drain();
        }
        // One more than at the start: the computer's source is still held by photos, while the
        // card's must go. The wait allows for a release that comes only with later events.
        EXPECT_TRUE(PumpUntil([&] { return VynNode::LiveCount() == sourcesBefore + 1; }, "the card's source to go"))
            << c.name << ": the maker held the card's photos until it closed";
    }
}
