/*
 * Drives photo wizards, the slide show and the photo and video pages through real windows and
 * checks what a user would see: titles, item counts and the list of open popups. Tests hand a list
 * to TestWizard, which works on its own list without owning the library's items, and then act on
 * its thumbnail strip or send it events. Windows close through Destroy(), which finishes later, so
 * Drain() has to run before anything that depends on a window being gone or a posted event having
 * arrived.
 */
#include <gtest/gtest.h>

#include <memory>
#include <wx/app.h>
#include <wx/frame.h>

#include "PagesTestSupport.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "ui/content/EnvelopeBase.h"
#include "views/PhotoWizardBase.h"
#include "ui/SkinControlRows.h"
#include "views/PhotoEnvelope.h"
#include "views/ThumbnailControl.h"
#include "views/SlideShow.h"
#include "views/ThumbnailStrip.h"
#include "views/VideoEnvelope.h"

namespace {

class TestWizard : public PhotoWizardBase
{
public:
    // The items are set before Create, so the window comes up with its list already in place and
    // the title can be checked straight after construction.
    TestWizard(ContentItemList* list, wxWindow* parent, const wxString& name, bool selectedOnly = false,
               int kind = 1)
    {
        ResetState();
        SetItems(list, kind, selectedOnly);
        Create(parent, wxID_ANY, wxT("Wizard"), wxDefaultPosition, wxSize(300, 200),
               wxDEFAULT_FRAME_STYLE, name);
    }
    // Counts the retitles after the base class has done the work. The counter is initialised
    // before the constructor body, so a retitle during Create would count too.
    void UpdateTitle() override
    {
        PhotoWizardBase::UpdateTitle();
        ++updates;
    }
    int updates = 0;
};

// Handling one event can post another or schedule a window for deletion in idle time, so a single
// pass may not be enough. The number of rounds is fixed, which keeps the loop from hanging on a
// window that stays busy.
void Drain()
{
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

class WizardTest : public ::testing::Test
{
protected:
    PagesFixture fixture;
};

}  // namespace

TEST_F(WizardTest, TitleCountsTheCopyAndOnlyTheCurrentItemStaysSelected)
{
    std::unique_ptr<ContentItemList> photos(MakePhotoList(
        {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10", "p11"}));
    struct Case { int selected; bool selectedOnly; int kind; const char* title; };
    // With selectedOnly, three selected photos give 3, while an empty selection falls back to all
    // 12. Without it the selection is ignored and the count is 12 again. The last row also shows
    // that the noun follows the kind passed in, not the items, which are photos throughout.
    const Case cases[] = {{3, true, 1, "Wizard (3 photos)"},
                          {0, true, 1, "Wizard (12 photos)"},
                          {3, false, 2, "Wizard (12 videos)"}};
    for (const Case& c : cases) {
        photos->SelectAll(false);
        for (int i = 0; i < c.selected; ++i)
            photos->GetItem(i * 2)->selected = true;
        // The loop above selects indexes 0, 2 and 4, so the current index 2 is one of the selected
        // items. It is the one expected to stay selected once the wizard is open; with -1 there is
        // no current item and none stays selected.
        photos->SetCurrentIndex(c.selected ? 2 : -1);
        TestWizard* wizard = new TestWizard(photos.get(), nullptr, wxT("CountWizard"), c.selectedOnly, c.kind);
        ASSERT_TRUE(wizard->IsCreated());
        EXPECT_EQ(wxString::FromUTF8(c.title), wizard->GetTitle());
        // The wizard's list only refers to the library's items, and the strip shows that very list
        // rather than another copy.
        EXPECT_FALSE(wizard->GetItemList()->OwnsItems());
        EXPECT_EQ(wizard->GetItemList(), wizard->GetThumbnailStrip()->GetItemList());
        size_t stillSelected = 0;
        for (size_t i = 0; i < photos->GetCount(); ++i)
            stillSelected += photos->GetItem(static_cast<long>(i))->selected ? 1 : 0;
        EXPECT_EQ(c.selected ? 1u : 0u, stillSelected);
        // Every case reuses the name CountWizard, and a wizard is refused while its name is taken,
        // so this one must be fully gone before the next round.
        wizard->Destroy();
        Drain();
    }
    EXPECT_EQ(12u, photos->GetCount()) << "the wizard's copy never deletes library items";
}

TEST_F(WizardTest, OneWizardPerNameAndAnnouncementsReachTheOpeningPage)
{
    EnvelopeBase* page = new EnvelopeBase();
    ASSERT_TRUE(page->Create(fixture.frame, 6000, wxDefaultPosition, wxSize(300, 200), 0, wxT("PageA")));
    std::unique_ptr<ContentItemList> photos(MakePhotoList({"a", "b"}));

    TestWizard* first = new TestWizard(photos.get(), page, wxT("OnlyOne"));
    ASSERT_TRUE(first->IsCreated());
    // The same call is made for a wizard that was created and for one that was refused: the first
    // stays usable, the second must not be touched afterwards.
    DisposeWizardFrame(first);
    TestWizard* second = new TestWizard(photos.get(), page, wxT("OnlyOne"));
    EXPECT_FALSE(second->IsCreated());
    DisposeWizardFrame(second);  // deleted, the first keeps running
    Drain();
    ASSERT_EQ(1u, page->GetPopupList().size());
    EXPECT_EQ(first, page->GetPopupList()[0]);

    // A wizard without a parent announces nothing; one that closes elsewhere changes nothing here.
    TestWizard* loose = new TestWizard(photos.get(), nullptr, wxT("Loose"));
    DisposeWizardFrame(loose);
    loose->Destroy();
    // The event carries the page's own id but names the frame as its source. The page has to go by
    // the source object, otherwise it would drop the first wizard from its list here.
    wxCommandEvent stranger(EVT_WIZARD_CLOSED, page->GetId());
    stranger.SetEventObject(fixture.frame);
    page->GetEventHandler()->ProcessEvent(stranger);
    Drain();
    EXPECT_EQ(1u, page->GetPopupList().size());

    first->Destroy();
    Drain();
    EXPECT_TRUE(page->GetPopupList().empty());
    TestWizard* again = new TestWizard(photos.get(), page, wxT("OnlyOne"));
    EXPECT_TRUE(again->IsCreated()) << "the name is free once the first is gone";
    again->Destroy();
    Drain();
}

TEST_F(WizardTest, StripChangesRetitleAndDroppedFilesDieWithTheWizard)
{
    std::unique_ptr<ContentItemList> photos(MakePhotoList({"a", "b", "c"}));
    TestWizard* wizard = new TestWizard(photos.get(), nullptr, wxT("StripWizard"));
    ThumbnailStrip* strip = wizard->GetThumbnailStrip();

    // Of the three dropped items only new.jpg is added: the video does not fit a photo wizard and
    // a.jpg has the path of a photo already in the strip, so 3 becomes 4.
    ContentItemList dropped;
    CIPhoto* file = new CIPhoto(wxT("/desktop/new.jpg"));
    file->externalFile = true;
    dropped.AddUnique(file, true);
    dropped.AddUnique(new CIVideo(wxT("/desktop/clip.avi")), true);
    dropped.AddUnique(new CIPhoto(wxT("/photos/a.jpg")), true);  // already there
    EXPECT_TRUE(strip->AddDroppedItems(&dropped));
    EXPECT_EQ(wxT("StripWizard"), wizard->GetName());
    EXPECT_EQ(wxT("Wizard (4 photos)"), wizard->GetTitle()) << "photos only: the video stays out";
    EXPECT_GE(wizard->updates, 1);

    // Removing the first item takes the wizard from 4 to 3, while the library list keeps its own 3
    // because only the wizard's list shrinks.
    strip->SetSelection(0);
    strip->RemoveSelectedItems();
    EXPECT_EQ(wxT("Wizard (3 photos)"), wizard->GetTitle());
    EXPECT_EQ(3u, photos->GetCount());

    wizard->LockThumbnailStrip();
    strip->RemoveAllItems();
    EXPECT_EQ(3u, wizard->GetItemList()->GetCount()) << "a locked strip keeps its items";
    wizard->Destroy();  // deletes the copy of the dropped file (ASan would catch a leak or a double free)
    Drain();
}

TEST_F(WizardTest, LanguageChangeRetranslatesTheTitle)
{
    std::unique_ptr<ContentItemList> photos(MakePhotoList({"a"}));
    TestWizard* wizard = new TestWizard(photos.get(), nullptr, wxT("LanguageWizard"));
    wxCommandEvent changed(EVT_LANGUAGE_CHANGED, wizard->GetId());
    // ProcessEvent runs the handler before returning, so the title can be checked without
    // draining. The count must survive the rebuild, and the noun stays plural even for one item.
    wizard->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ(wxT("Wizard (1 photos)"), wizard->GetTitle());
    wizard->Destroy();
    Drain();
}

TEST_F(WizardTest, SlideShowIsAWizardOverThePhotos)
{
    std::unique_ptr<ContentItemList> items(MakePhotoList({"a", "b"}));
    items->AddUnique(new CIVideo(wxT("/videos/c.avi")), true);
    SlideShow* show = new SlideShow(items.get(), fixture.frame, 6012, wxT("Slideshow"), wxT("Slideshow"),
                                    wxDefaultPosition, wxSize(640, 480), wxDEFAULT_FRAME_STYLE, wxT("SlideShow"));
    ASSERT_TRUE(show->IsCreated());
    // All three items are counted, the video included, although the title calls them photos.
    EXPECT_EQ(wxT("Slideshow (3 photos)"), show->GetTitle());
    EXPECT_EQ(nullptr, show->GetPlayer()) << "the show waits for Play";
    show->Destroy();
    Drain();
}

TEST_F(WizardTest, StandInPagesKeepTheirIdsNamesAndWords)
{
    PhotoEnvelope* photos = new PhotoEnvelope(fixture.frame, 6000, wxDefaultPosition, wxDefaultSize,
                                              wxCLIP_CHILDREN | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE);
    VideoEnvelope* videos = new VideoEnvelope(fixture.frame, 6199);
    EXPECT_EQ(wxT("PhotoEnvelope"), photos->GetName());
    EXPECT_EQ(wxT("VideoEnvelope"), videos->GetName());
    EXPECT_EQ(0, videos->GetPlayerState());

    wxString word;
    // The lambda writes to a local of this test, but the frame lives on until the fixture is torn
    // down. An event still queued at that point would write to a dead string, so the queue has to
    // be emptied before the test ends.
    fixture.frame->Bind(EVT_ZKGO_COMMAND, [&](wxCommandEvent& event) { word = event.GetString(); });
    wxCommandEvent picasa(wxEVT_MENU, 6147);
    // The photo page delivers its word before ProcessEvent returns, so it is checked at once,
    // unlike the video page's word below.
    photos->GetEventHandler()->ProcessEvent(picasa);
    EXPECT_EQ(wxT("ZKGO:WIZPICASA"), word);
    wxCommandEvent youtube(wxEVT_MENU, 6149);
    videos->GetEventHandler()->ProcessEvent(youtube);
    // The video page posts its command words.
    Drain();
    EXPECT_EQ(wxT("ZKGO:WIZYOUTUBE"), word);

    std::unique_ptr<ContentItemList> list(MakePhotoList({"a", "b"}));
    photos->Activate();
    photos->ShowNodeContent(list.get());
    EXPECT_EQ(2, photos->GetThumbnailView()->GetVisibleCount());
    videos->Activate();
    videos->Deactivate();
    EXPECT_FALSE(videos->IsActive());
    // What the pages posted reaches the frame while the test's word is still there.
    Drain();
}
