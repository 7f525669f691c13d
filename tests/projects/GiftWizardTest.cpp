// The gift wizard as a real window: the shipped catalogue browsed from the categories through the products,
// their options and prices to the closing page (nothing fetched, nothing ordered), seven categories and an
// empty catalogue, and a picture fetched from a loopback HTTPS server while another one stalls.
#include <chrono>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/frame.h>

#include "app/common/FileOperations.h"
#include "app/common/NetworkUtils.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "projects/CategoryPanel.h"
#include "projects/GiftCatalog.h"
#include "projects/GiftGenerator.h"
#include "projects/ItemImageThread.h"
#include "projects/PostPurchasePanel.h"
#include "projects/ProductPanel.h"
#include "tests/peers/LoopbackHttpsServer.h"
#include "tests/projects/GiftTestSupport.h"
#include "tests/projects/ProjectsTestSupport.h"
#include "tests/support/ButtonClick.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "ui/WizardPanelSet.h"
#include "ui/ZKBitmapButton.h"
#include "ui/wxTrnspStaticText.h"
#include "views/ThumbnailControl.h"
#include "VynTestPaths.h"

namespace {

constexpr int kNext = 6117;
constexpr int kBack = 6118;
constexpr int kCancel = 6161;
constexpr int kFinish = 6162;

using Names = std::vector<wxString>;

Names Entries(const wxChoice* choice)
{
    Names entries;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        entries.push_back(choice->GetString(i));
    return entries;
}

// Undoes the wrapping, where a line break takes the place of the blank between two words, so that
// a label can be compared whole.
wxString OneLine(wxString text)
{
    text.Replace(wxT("\n"), wxT(" "));
    return text;
}

// Gives each test a shown frame as the wizard's parent. The helpers that open or click drain the
// event queue afterwards, so a test can check the outcome on its next line; Choose does not drain,
// because its event is handled before it returns.
class GiftWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner = new wxFrame(nullptr, wxID_ANY, wxT("VynManager"), wxPoint(0, 0), wxSize(300, 200));
        owner->Show();
    }
    void TearDown() override
    {
        // A failed ASSERT can leave the wizard open. It is looked up by name, since the wizard
        // member may point to a window that is already gone.
        if (wxWindow* open = wxWindow::FindWindowByName(wxT("GiftGenerator")))
            open->Destroy();
        owner->Destroy();
        // wxWidgets deletes a destroyed top-level window only later, in idle time, so the events
        // run here and nothing is left for the next test.
        Drain();
    }
    GiftGenerator* Open()
    {
        // The other helpers use wizard without a check for null, so a test has to assert the
        // result of Open before it calls them.
        wizard = GiftGenerator::Open(owner, nullptr);
        Drain();
        return wizard;
    }
    int Page() const { return wizard->GetPanelSet()->GetCurrentIndex(); }
    void Click(int id)
    {
        ClickButton(wizard, id);
        Drain();
    }
    void Choose(wxChoice* choice, int index)
    {
        // SetSelection sends no event, so the one a user's choice would cause is built and sent by
        // hand.
        choice->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(index);
        choice->GetEventHandler()->ProcessEvent(event);
    }
    void ClickProduct(long index)
    {
        ThumbnailControl* thumbnails = wizard->GetProductPanel()->GetThumbnails();
        // The middle of the cell is clicked. The global Click needs its scope in front, because
        // the fixture's own Click hides it.
        const wxRect cell = thumbnails->GetCellRect(index);
        ::Click(thumbnails, cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2));
        Drain();
    }
    bool PicturesShown() const
    {
        const ContentItemList* list = wizard->GetProductPanel()->GetProductList();
        // An empty list passes too, as zero equals zero, so a test checks the number of products
        // first.
        return PumpUntil([list] { return list->CountThumbnails() == list->GetCount(); }, "every product's picture");
    }
    bool Closed() const
    {
        // Once this is true, wizard points to a deleted window and must not be used until the next
        // Open.
        return PumpUntil([] { return !wxWindow::FindWindowByName(wxT("GiftGenerator")) && !GetGiftCatalog(); },
            "the gift wizard and its catalogue to be gone");
    }

    wxFrame* owner = nullptr;
    GiftGenerator* wizard = nullptr;
};

TEST_F(GiftWizardTest, BrowsesTheShippedCatalogueFromCategoriesToTheClosingPage)
{
    GiftFolders folders(JoinPath(wxT(VYN_PROGRAM_DIR), wxT("GiftGenerator")));
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(GiftGenerator::Open(owner, nullptr), wizard) << "one wizard at a time";
    EXPECT_EQ(GetGiftCatalog(), wizard->GetCatalog());
    EXPECT_EQ(wizard->GetId(), GiftGenerator::kWindowId);
    EXPECT_TRUE(wizard->GetTitle().StartsWith(wxT("Gift Generator")));
    EXPECT_EQ(wizard->GetSize(), wxSize(820, 580)) << "the skin's size";

    // Categories, in file order, the first chosen.
    ASSERT_EQ(Page(), 0);
    CategoryPanel* categories = wizard->GetCategoryPanel();
    EXPECT_TRUE(categories->IsShown());
    EXPECT_FALSE(wizard->GetProductPanel()->IsShown());
    ASSERT_EQ(categories->GetCategoryCount(), 3u);
    const Names names = {wxT("Mugs"), wxT("T-Shirts"), wxT("Calendars")};
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(categories->GetCategoryName(i), names[i]);
        ASSERT_NE(categories->GetButton(i), nullptr) << names[i];
        EXPECT_EQ(categories->GetButton(i)->GetId(), CategoryPanel::kFirstButtonId + static_cast<int>(i));
        EXPECT_EQ(categories->GetButton(i)->IsSelected(), i == 0);
    }
    Screenshot(wxT("gift-categories"));

    // T-Shirts: one product, colour, size and sides all offered.
    Click(7000);
    // The ids count up from kFirstButtonId, which is 6999 here: 7000 is T-Shirts at index 1, 6999
    // is Mugs and 7001 is Calendars.
    EXPECT_EQ(categories->GetSelectedIndex(), 1);
    EXPECT_FALSE(categories->GetButton(0)->IsSelected());
    EXPECT_TRUE(categories->GetButton(1)->IsSelected());
    Click(kNext);
    ASSERT_EQ(Page(), 1);
    ProductPanel* products = wizard->GetProductPanel();
    GiftCatalog* catalog = wizard->GetCatalog();
    EXPECT_EQ(catalog->GetCurrentCategoryName(), wxT("T-Shirts"));
    EXPECT_EQ(products->GetTitle()->GetLabel(), wxT("Photo gifts: T-Shirts"));
    ASSERT_EQ(products->GetProductList()->GetCount(), 1u);
    EXPECT_EQ(products->GetProductList()->GetItem(0)->title, wxT("Photo T-Shirt"));
    EXPECT_EQ(products->GetPriceText()->GetLabel(), wxT("16.50"));
    EXPECT_EQ(OneLine(products->GetDescriptionText()->GetLabel()),
              wxT("A cotton T-shirt with your photo on the front, and on the back if you like."));
    EXPECT_NE(products->GetDescriptionText()->GetLabel().Find(wxT('\n')), wxNOT_FOUND) << "wrapped";
    EXPECT_EQ(Entries(products->GetColourChoice()), (Names {wxT("White"), wxT("Grey (+ $1.00)")}));
    EXPECT_EQ(Entries(products->GetSizeChoice()), (Names {wxT("S"), wxT("M"), wxT("L"), wxT("XL (+ $2.00)")}));
    EXPECT_EQ(Entries(products->GetImagesChoice()), (Names {wxT("Front only"), wxT("Front & Back (+ $5.00)")}));
    for (wxChoice* choice : {products->GetColourChoice(), products->GetSizeChoice(), products->GetImagesChoice()})
        EXPECT_TRUE(choice->IsEnabled());
    // The first entry of each list is chosen at the start, which is White and S.
    EXPECT_EQ(catalog->GetSelectedVariantSku(), wxT("SHIRT-PHOTO-WHT-S"));

    // Grey comes only in M and L: the pair S and Grey matches nothing and keeps the last SKU.
    Choose(products->GetColourChoice(), 1);
    EXPECT_EQ(catalog->GetSelectedVariantSku(), wxT("SHIRT-PHOTO-WHT-S"));
    EXPECT_EQ(products->GetSpecialText()->GetLabel(), wxString());
    // This sets the sides without an event. The page picks them up when the size event comes next,
    // which is why the catalogue reports two sides below.
    products->GetImagesChoice()->SetSelection(1);
    Choose(products->GetSizeChoice(), 1);
    EXPECT_EQ(catalog->GetSelectedVariantSku(), wxT("SHIRT-PHOTO-GRY-M"));
    EXPECT_EQ(catalog->GetImageSides(), 2);
    EXPECT_EQ(products->GetPriceText()->GetLabel(), wxT("16.50")) << "options do not change the price";
    ASSERT_TRUE(PicturesShown());

    // Back and forward with the same category keeps the page as it was.
    Click(kBack);
    ASSERT_EQ(Page(), 0);
    Click(kNext);
    ASSERT_EQ(Page(), 1);
    // M and Grey are second entries, so they would be lost if coming back filled the lists anew.
    EXPECT_EQ(products->GetSizeChoice()->GetStringSelection(), wxT("M"));
    EXPECT_EQ(products->GetColourChoice()->GetStringSelection(), wxT("Grey (+ $1.00)"));

    // Mugs: two products; the second chosen from its thumbnail.
    Click(kBack);
    Click(6999);
    Click(kNext);
    EXPECT_EQ(products->GetTitle()->GetLabel(), wxT("Photo gifts: Mugs"));
    ASSERT_EQ(products->GetProductList()->GetCount(), 2u);
    EXPECT_EQ(products->GetPriceText()->GetLabel(), wxT("12.99"));
    EXPECT_EQ(Entries(products->GetColourChoice()), (Names {wxT("White"), wxT("Black (+ $1.50)")}));
    EXPECT_EQ(Entries(products->GetSizeChoice()), (Names {wxT("11 oz"), wxT("15 oz (+ $2.50)")}));
    EXPECT_EQ(Entries(products->GetImagesChoice()), (Names {wxT("Front only"), wxT("Front & Back (+ $3.00)")}));
    ASSERT_TRUE(PicturesShown());
    ClickProduct(1);
    EXPECT_EQ(products->GetProductList()->GetCurrentIndex(), 1);
    EXPECT_EQ(products->GetPriceText()->GetLabel(), wxT("19.90"));
    EXPECT_EQ(Entries(products->GetColourChoice()), (Names {wxT("Blue"), wxT("Silver (+ $2.00)")}));
    EXPECT_EQ(Entries(products->GetSizeChoice()), (Names {wxT("16 oz")}));
    // The second side of this mug costs nothing more, so its entry has no amount, unlike the 3.00
    // of the first mug.
    EXPECT_EQ(Entries(products->GetImagesChoice()), (Names {wxT("Front only"), wxT("Front & Back")}));
    EXPECT_EQ(products->GetSpecialText()->GetLabel(), wxT("Hand wash only."));
    EXPECT_EQ(catalog->GetSelectedVariantSku(), wxT("MUG-TRAVEL-BLU-16"));
    Screenshot(wxT("gift-products"));

    // Calendars: sizes only, one printed side.
    Click(kBack);
    Click(7001);
    Click(kNext);
    EXPECT_EQ(Entries(products->GetSizeChoice()), (Names {wxT("A4"), wxT("A3 (+ $6.00)")}));
    EXPECT_TRUE(products->GetSizeChoice()->IsEnabled());
    EXPECT_FALSE(products->GetColourChoice()->IsEnabled());
    EXPECT_FALSE(products->GetImagesChoice()->IsEnabled());
    // The calendar offers no colour, and still its variant is found, so a size alone must be
    // enough when there is no colour to match.
    Choose(products->GetSizeChoice(), 1);
    EXPECT_EQ(products->GetSpecialText()->GetLabel(), wxT("Printed on heavy paper."));
    EXPECT_EQ(catalog->GetSelectedVariantSku(), wxT("CAL-WALL-A3"));
    ASSERT_TRUE(PicturesShown());
    Screenshot(wxT("gift-calendars"));

    // The closing page only says that nothing was ordered.
    Click(kNext);
    ASSERT_EQ(Page(), 2);
    EXPECT_TRUE(wizard->GetPostPurchasePanel()->IsShown());
    EXPECT_NE(wizard->GetPostPurchasePanel()->GetTitle()->GetLabel().Find(wxT("No order")), wxNOT_FOUND);
    Screenshot(wxT("gift-done"));
    Click(kNext);
    EXPECT_EQ(Page(), 2) << "no page after the last";

    // The shipped pictures came from the program folder: nothing was fetched into the shared folder.
    wxArrayString fetched;
    // Hidden files are counted as well, so a file left under a dot name shows up too. The folder
    // is shared by the gift tests, so those that put files there have to remove them, or this
    // check fails.
    wxDir::GetAllFiles(GiftCatalog::GetSharedGiftFolder(), &fetched, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_TRUE(fetched.IsEmpty()) << fetched.size();

    Click(kFinish);
    EXPECT_TRUE(Closed());
}

TEST_F(GiftWizardTest, SevenCategoriesAndAnEmptyCatalogueStayUsable)
{
    {
        // The block ends the life of this folder setting before the second half sets up its own
        // with no files in it.
        GiftFolders folders;
        wxString categories = wxT("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Categories>\n");
        for (int i = 1; i <= 7; ++i)
            categories += wxString::Format(
                wxT("<C><Name>Kind %d</Name><Button>gift_category_mugs.png</Button></C>\n"), i);
        folders.WriteProgram(wxT("GiftCategories.xml"), categories + wxT("</Categories>\n"));
        ASSERT_NE(Open(), nullptr);
        CategoryPanel* page = wizard->GetCategoryPanel();
        ASSERT_EQ(page->GetCategoryCount(), 7u);
        // Three columns: the first, fourth and seventh buttons share a column, on three rows.
        const wxPoint first = page->GetButton(0)->GetPosition();
        EXPECT_EQ(page->GetButton(3)->GetPosition().x, first.x);
        EXPECT_EQ(page->GetButton(6)->GetPosition().x, first.x);
        EXPECT_GT(page->GetButton(3)->GetPosition().y, first.y);
        EXPECT_GT(page->GetButton(6)->GetPosition().y, page->GetButton(3)->GetPosition().y);
        EXPECT_EQ(page->GetButton(2)->GetPosition().y, first.y);
        // 7005 is 6999 plus 6, the seventh button; 7004 further down is the sixth, the last one
        // that can be chosen.
        Click(7005);
        EXPECT_EQ(page->GetSelectedIndex(), 0) << "the seventh cannot be chosen";
        EXPECT_FALSE(page->GetButton(6)->IsSelected());
        Click(7004);
        EXPECT_EQ(page->GetSelectedIndex(), 5);
        Click(kNext);
        ProductPanel* products = wizard->GetProductPanel();
        EXPECT_EQ(wizard->GetCatalog()->GetCurrentCategoryName(), wxT("Kind 6"));
        EXPECT_EQ(products->GetProductList()->GetCount(), 0u) << "no Products.xml";
        EXPECT_EQ(products->GetColourChoice()->GetCount(), 0u);
        EXPECT_EQ(products->GetPriceText()->GetLabel(), wxString());
        Click(kNext);
        EXPECT_EQ(Page(), 2);
        wizard->Close();
        // The old window must be gone before the next Open, which would otherwise give back this
        // wizard with its seven categories.
        ASSERT_TRUE(Closed());
    }
    GiftFolders nothing;
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(wizard->GetCategoryPanel()->GetCategoryCount(), 0u);
    // There is no category to choose, yet Next must still lead to the product page.
    Click(kNext);
    ASSERT_EQ(Page(), 1);
    EXPECT_EQ(wizard->GetProductPanel()->GetProductList()->GetCount(), 0u);
    // With no products there is no picture to fetch, so no thread is started.
    EXPECT_EQ(wizard->GetProductPanel()->GetImageThread(), nullptr);
    Click(kCancel);
    EXPECT_TRUE(Closed());
}

TEST_F(GiftWizardTest, FetchesAMissingPictureOnceAndClosesDespiteAStalledOne)
{
    const std::string png = PngBytes(48, 36);
    // The handler refers to png, so png is declared before the server and outlives it. Paths other
    // than the cup's get a silent reply, which keeps their transfer waiting.
    LoopbackHttpsServer server([&png](const PeerRequest& request) {
        if (request.path == "/pics/cup.png")
            return PeerReply::Text(png, "image/png");
        PeerReply silent;
        silent.silent = true;
        return silent;
    });
    const NetworkSettings saved = GetNetworkSettings();
    NetworkSettings settings;
    // The client needs the loopback server's CA file to accept its certificate.
    settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
    // Both time-outs are 120 seconds, so neither can end the stalled transfer within the 10
    // seconds allowed at the end. If the wizard closes in time, it was the closing that stopped
    // the transfer.
    settings.transferTimeoutSeconds = 120;
    settings.stallTimeoutSeconds = 120;
    SetNetworkSettings(settings);

    GiftFolders folders;
    // The name is noted before the wizard runs, so the fetched file is removed even if the test
    // stops early.
    folders.ForgetShared(wxT("cup.png"));
    folders.WriteProgram(wxT("GiftCategories.xml"), wxT(R"(<?xml version="1.0" encoding="UTF-8"?>
<C><c><Name>Cups</Name><Button>gift_category_mugs.png</Button></c>
<c><Name>Slow</Name><Button>gift_category_shirts.png</Button></c></C>)"));
    const wxString cup = wxString::FromUTF8(server.Url("/pics/cup.png"));
    folders.WriteProgram(wxT("Products.xml"), wxString::Format(wxT(R"(<?xml version="1.0" encoding="UTF-8"?>
<P><p Category="Cups" MFGSku="C1" ProductName="Cup" ImageModel="%s" BasePrice="3"/>
<p Category="Cups" MFGSku="C2" ProductName="Same picture" ImageModel="%s" BasePrice="4"/>
<p Category="Slow" MFGSku="S1" ProductName="Slow" ImageModel="%s" BasePrice="5"/></P>)"),
        cup, cup, wxString::FromUTF8(server.Url("/pics/slow.png"))));

    ASSERT_NE(Open(), nullptr);
    Click(kNext);
    ProductPanel* products = wizard->GetProductPanel();
    ASSERT_EQ(products->GetProductList()->GetCount(), 1u) << "two products with one picture show as one";
    ASSERT_TRUE(PicturesShown());
    EXPECT_TRUE(wxFileExists(folders.Shared(wxT("cup.png"))));
    // One request for two products: the shared address is fetched once.
    EXPECT_EQ(server.RequestCount(), 1u);

    // The slow category's picture never comes; closing the wizard stops the transfer.
    Click(kBack);
    Click(7000);
    Click(kNext);
    // The cup was the first request, so the second is the slow picture's. Waiting until the server
    // has it makes sure that the transfer is under way when the wizard is closed.
    ASSERT_TRUE(server.WaitForRequests(2));
    // While the page's loader waits for the picture, nothing else tries to read the missing file.
    products->GetThumbnails()->Refresh();
    products->GetThumbnails()->Update();
    Drain();
    // A read the repaint wrongly started would run the list's loader, which finds the file missing and
    // marks the picture failed within a few rounds of events; this is many rounds. Ended early by either.
    constexpr std::chrono::milliseconds kRepaintReadWindow {200};
    // The poll is expected to run out, so its result is dropped and both conditions are checked
    // again below, each on its own.
    testwait::PollUntil([&] {
        return products->GetProductList()->IsLoaderRunning() || products->GetProductList()->GetItem(0)->thumbnailFailed;
    }, PumpAndRest, kRepaintReadWindow);
    Drain();
    EXPECT_FALSE(products->GetProductList()->IsLoaderRunning());
    EXPECT_FALSE(products->GetProductList()->GetItem(0)->thumbnailFailed);
    // The clock starts just before the click, so the 200 milliseconds of watching do not count.
    const auto asked = std::chrono::steady_clock::now();
    Click(kCancel);
    EXPECT_TRUE(Closed());
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10)) << "far below the time-outs";
    // A stopped transfer must not leave a file under the final name: the lookup goes by name, and
    // the next run would take it for the finished picture.
    EXPECT_FALSE(wxFileExists(folders.Shared(wxT("slow.png"))));
    // The network settings outlive this test, so the earlier ones are put back, and only after the
    // wizard has been closed.
    SetNetworkSettings(saved);
}

}  // namespace
