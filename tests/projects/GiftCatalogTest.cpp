// The gift catalogue over catalogue files the tests write into a program gift folder of their own and into
// the shared gift folder: categories, products and variants with their cursors, the price texts, where
// files and pictures are looked up, broken files, and the catalogue the program ships.
#include <gtest/gtest.h>
#include <wx/file.h>
#include <wx/filename.h>

#include "app/common/FileOperations.h"
#include "projects/GiftCatalog.h"
#include "tests/projects/GiftTestSupport.h"
#include "tests/projects/ProjectsTestSupport.h"
#include "tests/support/TestMedia.h"
#include "VynTestPaths.h"

namespace {

// Each child element of the root is a category whatever its tag, so Group and Cat are both read,
// four in all. Mugs spreads its options over two Options elements whose children have different
// tags; they add up to three.
const wxChar* const kCategories = wxT(R"(<?xml version="1.0" encoding="UTF-8"?>
<Catalogue>
  <!-- a comment is no category -->
  <Group>
    <Name>Mugs</Name>
    <Button>cat_mugs.png</Button>
    <Options><o>Color</o><o>Size</o></Options>
    <Options><x>Handle</x></Options>
    <Images>2</Images>
    <Unknown>ignored</Unknown>
  </Group>
  <Cat><Name>Old</Name><Name>Shirts</Name><Options><o>Size</o></Options><Images>1</Images></Cat>
  <Cat><Name>Cards</Name><Images><![CDATA[abc]]></Images></Cat>
  <Cat><Name>Posters</Name></Cat>
</Catalogue>
)");

// M1 stands for three products, two in Mugs and one in Shirts, which lets a test tell the search
// within a category from the rule that the first match wins.
const wxChar* const kProducts = wxT(R"(<?xml version="1.0" encoding="UTF-8"?>
<Products>
  <P Category="Mugs" MFGSku="M1" ProductName="Classic mug" ProductDescription="White &amp; round"
     ImageModel="https://example.invalid/pics/mug.jpg" BasePrice="19.9" AddImageCost="2.5">
    <V PropellSKU="M1-W-S" ProdSize="Small" Color="White" AddCostColor="0" AddCostSize="0"
       ImageFront="front.png" ImageWidth="300x" ImageHeight="200" Special="Dishwasher safe"/>
    <V PropellSKU="M1-B-S" ProdSize="Small" Color="Blue" AddCostColor="2.5"/>
    <V PropellSKU="M1-B-L" ProdSize="Large" Color="Blue" AddCostColor="2.5" AddCostSize="-1"/>
  </P>
  <P Category="Shirts" MFGSku="M1" ProductName="Shirt one" BasePrice="abc">
    <V PropellSKU="S1-M" ProdSize="M" Color="Grey"/>
  </P>
  <P Category="Mugs" MFGSku="M2" ProductName="Travel mug" BasePrice="1e309" ImageModel="travel.jpg"/>
  <P Category="Mugs" MFGSku="M1" ProductName="Second M1" BasePrice="5"/>
</Products>
)");

// One field of every record a First/Next pair of the catalogue lists.
template <typename Record>
std::vector<wxString> Listed(GiftCatalog& catalog, bool (GiftCatalog::*first)(Record&),
    bool (GiftCatalog::*next)(Record&), wxString Record::*field)
{
    std::vector<wxString> values;
    // The same record is filled again on each step. The record of the call that returns false is
    // not read, so an empty list gives an empty vector.
    Record record;
    for (bool more = (catalog.*first)(record); more; more = (catalog.*next)(record))
        values.push_back(record.*field);
    return values;
}

std::vector<wxString> CategoryNames(GiftCatalog& catalog)
{
    return Listed(catalog, &GiftCatalog::FirstCategory, &GiftCatalog::NextCategory, &GiftCategory::name);
}

// Covers the category chosen last with SelectCategory, so the result is empty until one is chosen.
std::vector<wxString> ProductNames(GiftCatalog& catalog)
{
    return Listed(catalog, &GiftCatalog::FirstProduct, &GiftCatalog::NextProduct, &GiftProduct::productName);
}

std::vector<wxString> VariantSkus(GiftCatalog& catalog)
{
    return Listed(catalog, &GiftCatalog::FirstVariant, &GiftCatalog::NextVariant, &GiftVariant::propellSku);
}

using Names = std::vector<wxString>;

}  // namespace

TEST(GiftCatalog, CategoriesAreReadInFileOrderWithTheirOptionsAndSides)
{
    GiftFolders folders;
    folders.WriteProgram(wxT("GiftCategories.xml"), kCategories);
    // The categories are loaded as soon as the object exists, so the files have to be written
    // before this line.
    GiftCatalog catalog;
    ASSERT_TRUE(catalog.IsCategoriesLoaded());
    EXPECT_FALSE(catalog.IsProductsLoaded());
    EXPECT_EQ(CategoryNames(catalog), (Names {wxT("Mugs"), wxT("Shirts"), wxT("Cards"), wxT("Posters")}));

    GiftCategory category;
    ASSERT_TRUE(catalog.FirstCategory(category));
    EXPECT_EQ(category.button, wxT("cat_mugs.png"));
    EXPECT_EQ(std::vector<wxString>(category.options.begin(), category.options.end()),
        (Names {wxT("Color"), wxT("Size"), wxT("Handle")}));
    EXPECT_EQ(category.images, 2);

    const struct {
        const wxChar* name;
        // Absent and unreadable are different cases: without an Images element a category has one
        // side, while the text abc gives zero.
        long images;
        size_t options;
    } cases[] = {
        {wxT("Shirts"), 1, 1},  // a later Name replaces the earlier one
        {wxT("Cards"), 0, 0},  // "Images" text without digits
        {wxT("Posters"), 1, 0},  // no "Images" at all
    };
    for (const auto& c : cases) {
        catalog.SelectCategory(c.name);
        EXPECT_EQ(catalog.GetCurrentCategoryName(), c.name);
        EXPECT_EQ(catalog.GetCurrentCategory().name, c.name);
        EXPECT_EQ(catalog.GetCurrentCategory().images, c.images) << c.name;
        EXPECT_EQ(catalog.GetCurrentCategory().options.size(), c.options) << c.name;
    }
    catalog.SelectCategory(wxT("mugs"));  // names match exactly
    // The name is kept as given even though nothing matches it. The current category is then an
    // empty one that still counts one side, as a category without Images does.
    EXPECT_EQ(catalog.GetCurrentCategoryName(), wxT("mugs"));
    EXPECT_TRUE(catalog.GetCurrentCategory().name.empty());
    EXPECT_EQ(catalog.GetCurrentCategory().images, 1);
}

TEST(GiftCatalog, ProductsAndVariantsFollowTheCurrentCategoryAndProduct)
{
    GiftFolders folders;
    folders.WriteProgram(wxT("GiftCategories.xml"), kCategories);
    folders.WriteProgram(wxT("Products.xml"), kProducts);
    GiftCatalog catalog;
    ASSERT_TRUE(catalog.IsProductsLoaded());

    GiftProduct product;
    EXPECT_FALSE(catalog.FirstProduct(product));  // no category chosen yet
    catalog.SelectCategory(wxT("Mugs"));
    EXPECT_EQ(ProductNames(catalog), (Names {wxT("Classic mug"), wxT("Travel mug"), wxT("Second M1")}));
    catalog.SelectCategory(wxT("Shirts"));
    EXPECT_EQ(ProductNames(catalog), (Names {wxT("Shirt one")}));

    // The same key in two categories: the current category decides; within one the first one wins.
    ASSERT_TRUE(catalog.SelectProduct(wxT("M1")));
    EXPECT_EQ(catalog.GetCurrentProduct().productName, wxT("Shirt one"));
    EXPECT_EQ(VariantSkus(catalog), (Names {wxT("S1-M")}));
    catalog.SelectCategory(wxT("Mugs"));
    ASSERT_TRUE(catalog.SelectProduct(wxT("M1")));
    const GiftProduct mug = catalog.GetCurrentProduct();
    EXPECT_EQ(mug.productName, wxT("Classic mug"));
    EXPECT_EQ(mug.productDescription, wxT("White & round"));
    EXPECT_FLOAT_EQ(mug.basePrice, 19.9f);
    EXPECT_FLOAT_EQ(mug.addImageCost, 2.5f);
    EXPECT_EQ(catalog.GetSelectedProductKey(), wxT("M1"));
    EXPECT_EQ(VariantSkus(catalog), (Names {wxT("M1-W-S"), wxT("M1-B-S"), wxT("M1-B-L")}));

    GiftVariant variant;
    ASSERT_TRUE(catalog.FirstVariant(variant));
    EXPECT_EQ(variant.special, wxT("Dishwasher safe"));
    // The attribute says 300x: the number is read up to the first character that is no digit.
    EXPECT_EQ(variant.imageWidth, 300);
    EXPECT_EQ(variant.imageHeight, 200);
    EXPECT_EQ(variant.backPicturePath, wxString());  // no ImageBack

    // The order is size, colour, sides. Blue comes in Small and Large, so the size decides here.
    ASSERT_TRUE(catalog.SelectVariant(wxT("Large"), wxT("Blue"), 2));
    EXPECT_EQ(catalog.GetSelectedVariantSku(), wxT("M1-B-L"));
    EXPECT_FLOAT_EQ(catalog.GetCurrentVariant().addCostSize, -1.0f);
    EXPECT_EQ(catalog.GetImageSides(), 2);
    // A pair the product lacks (or written differently) empties the variant but keeps the chosen SKU.
    for (const auto& pair : {std::make_pair(wxT("Large"), wxT("White")), std::make_pair(wxT("large"), wxT("Blue"))}) {
        EXPECT_FALSE(catalog.SelectVariant(pair.first, pair.second, 1));
        EXPECT_TRUE(catalog.GetCurrentVariant().propellSku.empty());
        EXPECT_EQ(catalog.GetSelectedVariantSku(), wxT("M1-B-L"));
        // The side count is taken over although no variant matched; before this loop it was 2.
        EXPECT_EQ(catalog.GetImageSides(), 1);
    }

    EXPECT_FALSE(catalog.SelectProduct(wxT("NOPE")));
    EXPECT_TRUE(catalog.GetCurrentProduct().productName.empty());
    // The unknown key is kept as the selected one, although the product is emptied. That differs
    // from the variant, where a miss leaves the last matching SKU in place.
    EXPECT_EQ(catalog.GetSelectedProductKey(), wxT("NOPE"));
    EXPECT_TRUE(VariantSkus(catalog).empty());
}

TEST(GiftCatalog, PricesReadInTheCLocaleAndShownWithTwoDecimals)
{
    // A number is read from the start of the text up to the first character that does not fit, and
    // the point is the decimal sign. So 2,5 gives 2, and 3.456kg with its leading blank gives
    // 3.456, shown as 3.46. Text without a number gives zero, and so do inf, nan and 1e309, which
    // is above the largest double, about 1.8e308.
    const struct {
        const wxChar* attribute;
        const wxChar* shown;
    } prices[] = {
        {wxT("19.9"), wxT("19.90")},
        {wxT("0"), wxT("0.00")},
        {wxT("abc"), wxT("0.00")},
        {wxT("1e309"), wxT("0.00")},
        {wxT("inf"), wxT("0.00")},
        {wxT("nan"), wxT("0.00")},
        {wxT("-2"), wxT("-2.00")},
        {wxT("2,5"), wxT("2.00")},
        {wxT(" 3.456kg"), wxT("3.46")},
        {wxT(""), wxT("0.00")},
        {wxT("1e6"), wxT("1000000.00")},
    };
    GiftFolders folders;
    wxString xml = wxT("<Products>");
    // The price text is also the product's key, so each row can be selected by its own text. It
    // goes into the XML unescaped: a new row must not hold a quote, an ampersand or a less-than
    // sign.
    for (const auto& p : prices)
        xml += wxString::Format(wxT("<P Category=\"C\" MFGSku=\"%s\" BasePrice=\"%s\"/>"), p.attribute, p.attribute);
    folders.WriteProgram(wxT("Products.xml"), xml + wxT("<P Category=\"C\" MFGSku=\"none\"/></Products>"));
    GiftCatalog catalog;
    catalog.SelectCategory(wxT("C"));
    for (const auto& p : prices) {
        // The row with the empty text selects the product whose MFGSku is empty: an empty key
        // counts as a key when a product carries it.
        ASSERT_TRUE(catalog.SelectProduct(p.attribute)) << p.attribute;
        EXPECT_EQ(FormatGiftPrice(catalog.GetCurrentProduct().basePrice), p.shown) << p.attribute;
    }
    ASSERT_TRUE(catalog.SelectProduct(wxT("none")));
    EXPECT_EQ(FormatGiftPrice(catalog.GetCurrentProduct().basePrice), wxT("0.00"));

    // A cost of zero adds nothing to the name. Other costs are added behind it, and the plus sign
    // stays even for a reduction, as in Large with -1.
    const struct {
        const wxChar* name;
        float cost;
        const wxChar* entry;
    } options[] = {
        {wxT("White"), 0.0f, wxT("White")},
        {wxT("Blue"), 2.5f, wxT("Blue (+ $2.50)")},
        {wxT("Large"), -1.0f, wxT("Large (+ $-1.00)")},
        {wxT("Front & Back"), 3.0f, wxT("Front & Back (+ $3.00)")},
    };
    for (const auto& o : options) {
        EXPECT_EQ(FormatGiftOption(o.name, o.cost), o.entry);
        EXPECT_EQ(GiftOptionName(o.entry), o.name);
    }
    EXPECT_EQ(GiftOptionName(wxT("A (+ $1.00) (+ $2.00)")), wxT("A"));
    // With no name in front of it the text is no suffix, so it comes back whole.
    EXPECT_EQ(GiftOptionName(wxT("(+")), wxT("(+"));
}

TEST(GiftCatalog, FilesAndPicturesComeFromTheProgramFolderFirstAndNeverFromOutside)
{
    GiftFolders folders;
    folders.WriteProgram(wxT("mug.jpg"), wxT("program"));
    folders.WriteShared(wxT("mug.jpg"), wxT("shared"));
    folders.WriteShared(wxT("cap.jpg"), wxT("shared"));
    EXPECT_EQ(GiftCatalog::FindFile(wxT("mug.jpg")), folders.Program(wxT("mug.jpg")));
    EXPECT_EQ(GiftCatalog::FindFile(wxT("cap.jpg")), folders.Shared(wxT("cap.jpg")));
    EXPECT_EQ(GiftCatalog::FindFile(wxT("hat.jpg")), wxString());

    // Only the part after the last slash counts. When neither folder has a file of that name, the
    // answer is its place in the shared folder, as for new.png, although nothing is there yet. A
    // last part that is empty, is one or two dots, or has backslashes gives an empty path.
    const struct {
        const wxChar* address;
        wxString expected;
    } cases[] = {
        {wxT("https://example.invalid/a/mug.jpg"), folders.Program(wxT("mug.jpg"))},
        {wxT("mug.jpg"), folders.Program(wxT("mug.jpg"))},
        {wxT("http://example.invalid/cap.jpg"), folders.Shared(wxT("cap.jpg"))},
        {wxT("https://example.invalid/new.png"), folders.Shared(wxT("new.png"))},
        {wxT("file:///etc/passwd"), folders.Shared(wxT("passwd"))},
        {wxT("https://example.invalid/pics/"), wxString()},
        {wxT(".."), wxString()},
        {wxT("https://example.invalid/.."), wxString()},
        {wxT("/."), wxString()},
        {wxT(""), wxString()},
        {wxT("..\\..\\x.jpg"), wxString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GiftCatalog::ResolveImagePath(c.address), c.expected) << c.address;
    // FindFile expects a bare file name. A name with a folder part is turned down, even though
    // cap.jpg alone was found above.
    for (const wxChar* name : {wxT(".."), wxT("../GiftGenerator/cap.jpg"), wxT("")})
        EXPECT_EQ(GiftCatalog::FindFile(name), wxString()) << name;

    // A catalogue file in the program folder hides the shared one.
    folders.WriteShared(wxT("GiftCategories.xml"), wxT("<r><c><Name>Shared</Name></c></r>"));
    // The listing takes a non-const reference, which a temporary object cannot bind to. The
    // dereferenced pointer can, and the catalogue lives until the statement ends.
    EXPECT_EQ(CategoryNames(*std::make_unique<GiftCatalog>()), (Names {wxT("Shared")}));
    folders.WriteProgram(wxT("GiftCategories.xml"), wxT("<r><c><Name>Program</Name></c></r>"));
    EXPECT_EQ(CategoryNames(*std::make_unique<GiftCatalog>()), (Names {wxT("Program")}));

    // Pictures named inside the records take the same way as the addresses above: mug.jpg lies in
    // the program folder, new.png in neither, and the ImageBack address ends in a slash and so
    // names no file.
    folders.WriteProgram(wxT("Products.xml"),
        wxT("<r><p Category=\"C\" MFGSku=\"1\" ImageModel=\"http://x/mug.jpg\">")
            wxT("<v ImageFront=\"http://x/new.png\" ImageBack=\"http://x/\"/></p></r>"));
    GiftCatalog catalog;
    catalog.SelectCategory(wxT("C"));
    ASSERT_TRUE(catalog.SelectProduct(wxT("1")));
    EXPECT_EQ(catalog.GetCurrentProduct().modelPicturePath, folders.Program(wxT("mug.jpg")));
    GiftVariant variant;
    ASSERT_TRUE(catalog.FirstVariant(variant));
    EXPECT_EQ(variant.frontPicturePath, folders.Shared(wxT("new.png")));
    EXPECT_EQ(variant.backPicturePath, wxString());
}

TEST(GiftCatalog, MissingOrBrokenFilesGiveAnEmptyCatalogue)
{
    // A row of null texts means that no files are written. The check below looks at categories
    // only, so both texts of a row must be null or neither.
    const struct {
        const wxChar* categories;
        const wxChar* products;
    } cases[] = {
        {nullptr, nullptr},
        {wxT(""), wxT("")},
        {wxT("<r><c><Name>Open"), wxT("<r><p Category=\"C\"")},
        {wxT("not xml at all"), wxT("\xff\xfe")},
        {wxT("<r/>"), wxT("<r/>")},
    };
    for (const auto& c : cases) {
        GiftFolders folders;
        if (c.categories) {
            folders.WriteProgram(wxT("GiftCategories.xml"), c.categories);
            folders.WriteProgram(wxT("Products.xml"), c.products);
        }
        GiftCatalog catalog;
        GiftCategory category;
        EXPECT_FALSE(catalog.FirstCategory(category));
        EXPECT_FALSE(catalog.NextCategory(category));
        // C is the category of the cut-off product in the third row, so the empty result below
        // comes from the broken file and not from a name that fits nothing.
        catalog.SelectCategory(wxT("C"));
        GiftProduct product;
        EXPECT_FALSE(catalog.FirstProduct(product));
        EXPECT_FALSE(catalog.NextProduct(product));
        EXPECT_FALSE(catalog.SelectProduct(wxT("")));
        GiftVariant variant;
        EXPECT_FALSE(catalog.FirstVariant(variant));
        EXPECT_FALSE(catalog.SelectVariant(wxT(""), wxT(""), 1));
        EXPECT_TRUE(wxFileName::DirExists(GiftCatalog::GetSharedGiftFolder()));
    }
}

TEST(GiftCatalog, ShippedCatalogueIsCompleteWithoutFetchingAnything)
{
    // With a folder given, no temporary one is made, so WriteProgram on this object would write
    // into the shipped catalogue.
    GiftFolders folders(JoinPath(wxT(VYN_PROGRAM_DIR), wxT("GiftGenerator")));
    GiftCatalog catalog;
    ASSERT_TRUE(catalog.IsCategoriesLoaded());
    ASSERT_TRUE(catalog.IsProductsLoaded());
    const Names categories = CategoryNames(catalog);
    ASSERT_GE(categories.size(), 2u);
    size_t products = 0;
    for (const wxString& name : categories) {
        catalog.SelectCategory(name);
        std::vector<GiftProduct> listed;
        GiftProduct product;
        // The products are copied out first, so the selections further down do not run while the
        // listing's cursor is in use.
        for (bool more = catalog.FirstProduct(product); more; more = catalog.NextProduct(product))
            listed.push_back(product);
        EXPECT_FALSE(listed.empty()) << name;
        for (const GiftProduct& p : listed) {
            ++products;
            // A picture that is not shipped would resolve to the shared folder, so an equal path
            // shows that nothing has to be fetched. AfterLast gives the whole text when there is
            // no slash.
            EXPECT_EQ(p.modelPicturePath, folders.Program(p.imageModel.AfterLast(wxT('/')))) << p.productName;
            EXPECT_TRUE(wxImage(p.modelPicturePath).IsOk()) << p.modelPicturePath;
            EXPECT_GT(p.basePrice, 0.0f) << p.productName;
            ASSERT_TRUE(catalog.SelectProduct(p.mfgSku));
            EXPECT_FALSE(VariantSkus(catalog).empty()) << p.productName;
        }
    }
    EXPECT_GE(products, categories.size());
}
