// Wizards and their strips share the library's photos: closing a wizard, or removing photos from its
// strip, never frees a photo that the library still lists, including photos dropped from a file manager
// (made from file names). Each photo tells when it is freed.
#include <gtest/gtest.h>

#include <memory>
#include <wx/app.h>

#include "PagesTestSupport.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/TestMedia.h"
#include "views/PhotoWizardBase.h"
#include "views/ThumbnailStrip.h"

namespace {

class ProbePhoto : public CIPhoto {
public:
    ProbePhoto(const wxString& path, int& live) : CIPhoto(path), live(live) { ++live; }
    ~ProbePhoto() override { --live; }

private:
    int& live;
};

class HolderWizard : public PhotoWizardBase {
public:
    explicit HolderWizard(ContentItemList* list)
    {
        ResetState();
        SetItems(list, 1, false);
        Create(nullptr, wxID_ANY, wxT("Wizard"), wxDefaultPosition, wxSize(300, 200), wxDEFAULT_FRAME_STYLE,
               wxT("HolderWizard"));
    }
};

void Drain()
{
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

class ItemHoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library's own list, as photos dropped on it from a file manager leave it: file-name items.
        for (int i = 0; i < 4; ++i) {
            auto* photo = new ProbePhoto(wxString::Format(wxT("/dropped/p%d.jpg"), i), live);
            photo->externalFile = true;
            library->AddUnique(photo, true);
        }
    }
    void TearDown() override { Drain(); }

    PagesFixture fixture;
    int live = 0;
    std::unique_ptr<ContentItemList> library = std::make_unique<ContentItemList>();
};

}  // namespace

TEST_F(ItemHoldersTest, ClosingAWizardKeepsThePhotosTheLibraryLists)
{
    HolderWizard* wizard = new HolderWizard(library.get());
    ASSERT_TRUE(wizard->IsCreated());
    ASSERT_EQ(4u, wizard->GetItemList()->GetCount());
    wizard->Destroy();
    Drain();
    EXPECT_EQ(4, live) << "the library still lists them";
    ASSERT_EQ(4u, library->GetCount());
    EXPECT_EQ(wxT("/dropped/p3.jpg"), library->GetItem(3)->path);
    library.reset();
    EXPECT_EQ(0, live);
}

// Remove (the strip's Delete key and its menu) takes the selected and the current photo out of the
// wizard's list only; a photo only the strip holds goes with it.
TEST_F(ItemHoldersTest, StripRemoveTakesPhotosOutOfTheWizardOnly)
{
    HolderWizard* wizard = new HolderWizard(library.get());
    ASSERT_TRUE(wizard->IsCreated());
    ThumbnailStrip* strip = wizard->GetThumbnailStrip();
    ContentItemList* shown = strip->GetItemList();
    const wxString added = MakeGuiTestFolder(wxT("stripadd")) + wxT("/added.jpg");
    WriteJpeg(added, 40, 30);
    strip->AddFile(added);
    ASSERT_EQ(5u, shown->GetCount());
    const long before = ContentItem::LiveCount();

    shown->SelectAll(false);
    shown->GetItem(1)->selected = true;
    shown->GetItem(4)->selected = true;  // the added file
    shown->SetCurrentIndex(2);
    strip->RemoveSelectedItems();
    ASSERT_EQ(2u, shown->GetCount());
    EXPECT_EQ(wxT("/dropped/p0.jpg"), shown->GetItem(0)->path);
    EXPECT_EQ(wxT("/dropped/p3.jpg"), shown->GetItem(1)->path);
    EXPECT_EQ(1, shown->GetCurrentIndex()) << "the new last photo becomes current";
    EXPECT_EQ(4, live) << "the library's photos stay";
    EXPECT_EQ(4u, library->GetCount());
    EXPECT_EQ(wxT("/dropped/p1.jpg"), library->GetItem(1)->path);
    EXPECT_EQ(before - 1, ContentItem::LiveCount()) << "the added file had no other holder";

    wizard->Destroy();
    Drain();
    EXPECT_EQ(4, live);
}
