// The photo windows (editor, print, properties, geotag, slide show) open over photos that go away under
// them: a card pulled out of its reader, or photos deleted on the photo page. A window over nothing but
// such photos closes itself; one that also shows other photos stays, and what it does with the gone
// ones (saving, printing, geotagging, showing the next) reads and writes nothing of them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <wx/filename.h>
#include <wx/frame.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "library/NodeRegistry.h"
#include "photo/PhotoProperties.h"
#include "photo/PrintPhotos.h"
#include "photo/SetGPSLocation.h"
#include "photo/VynImageEdit.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "views/PhotoEnvelope.h"
#include "views/PhotoWizardBase.h"
#include "views/SlideShow.h"
#include "views/SlideShowPlayer.h"

namespace {

struct WindowCase {
    const char* name;
    const wxChar* windowName;
    std::function<PhotoWizardBase*(ContentItemList*, wxWindow*)> open;
    // Works on the window's first photo, the gone one.
    std::function<void(PhotoWizardBase*)> act;
};

const WindowCase kWindows[] = {
    {"editor", wxT("Edit"), [](ContentItemList* list, wxWindow* owner) -> PhotoWizardBase* {
         return VynImageEdit::Open(list, owner);
     },
     [](PhotoWizardBase* window) {
         EXPECT_FALSE(static_cast<VynImageEdit*>(window)->SaveToPhoto()) << "the gone photo takes no save";
     }},
    {"print", wxT("PrintPhoto"), [](ContentItemList* list, wxWindow* owner) -> PhotoWizardBase* {
         return PrintPhotos::Open(list, owner);
     },
     [](PhotoWizardBase* window) {
         auto* print = static_cast<PrintPhotos*>(window);
         print->ApplyGrid();
         print->LayoutPreview();
         window->Refresh();
         window->Update();
     }},
    {"properties", wxT("PhotoProperties"), [](ContentItemList* list, wxWindow* owner) -> PhotoWizardBase* {
         return PhotoProperties::Open(list, owner);
     },
     [](PhotoWizardBase* window) {
         auto* properties = static_cast<PhotoProperties*>(window);
         properties->Fill();
         properties->GetField(PhotoProperties::Title)->SetValue(wxT("Renamed"));
         EXPECT_FALSE(properties->Save()) << "the gone photo takes no title";
     }},
    {"geotag", wxT("SetGPSLocation"), [](ContentItemList* list, wxWindow* owner) -> PhotoWizardBase* {
         return SetGPSLocation::Open(list, owner);
     },
     [](PhotoWizardBase* window) {
         window->GetItemList()->SetCurrentIndex(0);
         EXPECT_FALSE(static_cast<SetGPSLocation*>(window)->ApplyToCurrent()) << "the gone photo takes no position";
     }},
    {"slide show", wxT("SlideShow"), [](ContentItemList* list, wxWindow* owner) -> PhotoWizardBase* {
         SlideShow* show = SlideShow::Open(list, owner);
         // Showing already when the photos go.
         if (show)
             show->Play();
         return show;
     },
     [](PhotoWizardBase* window) {
         SlideShowPlayer* player = static_cast<SlideShow*>(window)->GetPlayer();
         ASSERT_NE(nullptr, player);
         for (int i = 0; i < 3 && !player->HasEnded(); ++i) {
             player->Advance();
             player->Refresh();
             player->Update();
         }
     }},
};

std::string Bytes(const wxString& path) { return wxFileName::FileExists(path) ? ReadAll(path) : std::string(); }

class WindowsOverGonePhotosTest : public testing::Test
{
protected:
    void SetUp() override { owner = new wxFrame(nullptr, wxID_ANY, wxT("Page"), wxPoint(0, 0), wxSize(300, 200)); }
    void TearDown() override
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* wizard = dynamic_cast<PhotoWizardBase*>(window))
                wizard->Close(true);
        owner->Destroy();
        Drain();
    }

    // The window as it stands once the events of its opening have run; null when it did not open.
    PhotoWizardBase* OpenOver(const WindowCase& c, ContentItemList* list)
    {
        PhotoWizardBase* window = c.open(list, owner);
        Drain();
        return window;
    }
    static bool IsOpen(const WindowCase& c)
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (dynamic_cast<PhotoWizardBase*>(window) && window->GetName() == c.windowName && !window->IsBeingDeleted())
                return true;
        return false;
    }
    bool WaitClosed(const WindowCase& c)
    {
        return PumpUntil([&] { return !IsOpen(c); }, std::string("the ") + c.name + " window to close");
    }

    wxFrame* owner = nullptr;
};

}  // namespace

TEST_F(WindowsOverGonePhotosTest, AWindowOverNothingButAPulledCardsPhotosCloses)
{
    for (const WindowCase& c : kWindows) {
        const long sourcesBefore = VynNode::LiveCount();
        NodeRegistry registry;
        CardSource card(registry, 2);
        ASSERT_NE(nullptr, card.list) << c.name;
        ASSERT_NE(nullptr, OpenOver(c, card.list)) << c.name;
        ASSERT_TRUE(IsOpen(c)) << c.name;
        card.Pull();
        EXPECT_TRUE(WaitClosed(c)) << c.name;
        EXPECT_TRUE(PumpUntil([&] { return VynNode::LiveCount() == sourcesBefore; }, "the card's source to go"))
            << c.name << ": freed once the window let go of its photos";
    }
}

// The window also shows a photo of the computer: it stays open, its card photo refuses what the window
// does with it, the file on the card is left as it was, and the card's source goes with the window.
TEST_F(WindowsOverGonePhotosTest, AWindowAlsoOverOtherPhotosStaysAndLeavesThePulledPhotosAlone)
{
    for (const WindowCase& c : kWindows) {
        const long sourcesBefore = VynNode::LiveCount();
        CardBesideComputer photos;
        CardSource& card = *photos.card;
        ASSERT_NE(nullptr, card.list) << c.name;
        const std::string onCard = Bytes(card.Photo(0));
        PhotoWizardBase* window = OpenOver(c, photos.shown.get());
        ASSERT_NE(nullptr, window) << c.name;
        card.Pull();
        Drain();
        ASSERT_TRUE(IsOpen(c)) << c.name;
        auto* pulled = static_cast<CIPhoto*>(window->GetItemList()->GetItem(0));
        ASSERT_NE(nullptr, pulled) << c.name;
        EXPECT_TRUE(pulled->ownerNode && pulled->ownerNode->IsGone()) << c.name;
        {
            MessageBoxRecorder boxes(wxID_CANCEL);
            c.act(window);
            Drain();
        }
        EXPECT_EQ(onCard, Bytes(card.Photo(0))) << c.name << ": the card's file is as it was";
        window->Close(true);
        photos.shown->Clear();
        EXPECT_TRUE(WaitClosed(c)) << c.name;
        EXPECT_TRUE(PumpUntil([&] { return VynNode::LiveCount() == sourcesBefore + 1; }, "the card's source to go"))
            << c.name << ": only the computer's source is left";
    }
}

// Photos deleted on the photo page while a window shows them: a window over nothing but them closes; one
// that shows another photo too stays, and its save, print or geotag does not bring the deleted file back.
TEST_F(WindowsOverGonePhotosTest, PhotosDeletedOnThePageLeaveTheWindowsOverThem)
{
    for (const WindowCase& c : kWindows) {
        for (const bool alsoOthers : {false, true}) {
            PageFixture fixture;
            PhotoSource source;
            source.AddMany({{80, 60, ""}, {80, 60, ""}, {80, 60, ""}});
            fixture.page->ShowNodeContent(source.list);
            const wxString doomed = source.list->GetItem(0)->path;
            std::unique_ptr<ContentItemList> shown(source.list->Clone(false));
            if (!alsoOthers)
                while (shown->GetCount() > 1)
                    shown->RemoveAt(1);
            shown->SetCurrentIndex(0);
            PhotoWizardBase* window = OpenOver(c, shown.get());
            ASSERT_NE(nullptr, window) << c.name;
            source.list->SelectAll(false);
            source.list->SetCurrentIndex(0);
            {
                MessageBoxRecorder yes(wxID_CANCEL, wxID_YES);
                fixture.page->DeleteSelectedPhotos();
            }
            ASSERT_FALSE(wxFileName::FileExists(doomed)) << c.name;
            ASSERT_EQ(2u, source.list->GetCount()) << c.name;
            if (!alsoOthers) {
                EXPECT_TRUE(WaitClosed(c)) << c.name;
                continue;
            }
            Drain();
            ASSERT_TRUE(IsOpen(c)) << c.name;
            ASSERT_EQ(3u, window->GetItemList()->GetCount()) << c.name;
            EXPECT_TRUE(window->GetItemList()->GetItem(0)->IsDeleted()) << c.name;
            {
                MessageBoxRecorder boxes(wxID_CANCEL);
                c.act(window);
                Drain();
            }
            EXPECT_FALSE(wxFileName::FileExists(doomed)) << c.name << ": the deleted photo stays deleted";
            window->Close(true);
            EXPECT_TRUE(WaitClosed(c)) << c.name;
        }
    }
}
