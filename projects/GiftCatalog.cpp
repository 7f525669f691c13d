/*
 * Reads gift categories, products and their variants from two XML documents and steps through them
 * with cursors. The steps depend on each other: SelectCategory sets the name by which products are
 * filtered, the product cursor left by FirstProduct, NextProduct or SelectProduct decides whose
 * variants are listed, and SelectVariant searches under that same product. The cursors point into
 * the documents held by the catalogue and do not own their nodes. A document that fails to load
 * has no root and reads as an empty list. The functions at the end write prices and option labels
 * and give access to one published catalogue.
 */
#include "projects/GiftCatalog.h"

#include <charconv>
#include <cmath>

#include <wx/filename.h>
#include <wx/log.h>

#include "app/common/BoundedXmlLoad.h"
#include "app/common/FileOperations.h"
#include "app/common/SpecialFolders.h"
#include "app/common/XmlUtilities.h"
#include "projects/MakerFolders.h"

namespace {

wxXmlNode* FirstElement(const wxXmlNode* parent)
{
    // Text and comment nodes, such as the white space between tags, are stepped over. A null
    // parent gives null, so callers can pass a missing root or cursor.
    wxXmlNode* node = parent ? parent->GetChildren() : nullptr;
    while (node && node->GetType() != wxXML_ELEMENT_NODE)
        node = node->GetNext();
    return node;
}

wxXmlNode* NextElement(const wxXmlNode* node)
{
    wxXmlNode* next = node ? node->GetNext() : nullptr;
    while (next && next->GetType() != wxXML_ELEMENT_NODE)
        next = next->GetNext();
    return next;
}

// Read in the C locale whatever the interface language; a value beyond what a price can hold ("1e309",
// "inf", "nan") is no price at all and counts as 0 rather than showing "inf".
float ParsePrice(const wxString& text)
{
    // Tested after narrowing, because a value such as 1e39 fits a double but not a float.
    const float value = static_cast<float>(XmlParseDouble(text));
    return std::isfinite(value) ? value : 0.0f;
}

float PriceAttribute(const wxXmlNode* node, const wxString& name)
{
    return ParsePrice(node->GetAttribute(name, wxString()));
}

wxString TextAttribute(const wxXmlNode* node, const wxString& name) { return node->GetAttribute(name, wxString()); }

void ParseCategory(const wxXmlNode* node, GiftCategory& category)
{
    // Elements that are missing keep the defaults set here, such as one image. Unknown tags are
    // ignored.
    category.Clear();
    for (wxXmlNode* child = FirstElement(node); child; child = NextElement(child)) {
        const wxString& tag = child->GetName();
        if (tag == wxT("Name"))
            category.name = child->GetNodeContent();
        else if (tag == wxT("Button"))
            category.button = child->GetNodeContent();
        else if (tag == wxT("Images"))
            category.images = XmlParseLong(child->GetNodeContent());
        else if (tag == wxT("Options")) {
            // Each child element counts as an option, whatever its tag.
            for (wxXmlNode* option = FirstElement(child); option; option = NextElement(option))
                category.options.Add(option->GetNodeContent());
        }
    }
}

void ParseProduct(const wxXmlNode* node, GiftProduct& product)
{
    product.Clear();
    product.category = TextAttribute(node, wxT("Category"));
    product.mfgSku = TextAttribute(node, wxT("MFGSku"));
    product.productName = TextAttribute(node, wxT("ProductName"));
    product.productDescription = TextAttribute(node, wxT("ProductDescription"));
    product.imageModel = TextAttribute(node, wxT("ImageModel"));
    // The address from the catalogue is kept as read, with the local path beside it.
    product.modelPicturePath = GiftCatalog::ResolveImagePath(product.imageModel);
    product.basePrice = PriceAttribute(node, wxT("BasePrice"));
    product.addImageCost = PriceAttribute(node, wxT("AddImageCost"));
}

void ParseVariant(const wxXmlNode* node, GiftVariant& variant)
{
    variant.Clear();
    variant.propellSku = TextAttribute(node, wxT("PropellSKU"));
    variant.prodSize = TextAttribute(node, wxT("ProdSize"));
    variant.color = TextAttribute(node, wxT("Color"));
    variant.imageFront = TextAttribute(node, wxT("ImageFront"));
    variant.frontPicturePath = GiftCatalog::ResolveImagePath(variant.imageFront);
    variant.imageBack = TextAttribute(node, wxT("ImageBack"));
    variant.backPicturePath = GiftCatalog::ResolveImagePath(variant.imageBack);
    variant.imageWidth = XmlParseLong(TextAttribute(node, wxT("ImageWidth")));
    variant.imageHeight = XmlParseLong(TextAttribute(node, wxT("ImageHeight")));
    variant.addCostColor = PriceAttribute(node, wxT("AddCostColor"));
    variant.addCostSize = PriceAttribute(node, wxT("AddCostSize"));
    variant.special = TextAttribute(node, wxT("Special"));
}

// Moves the cursor to entry and parses it into the emptied record; false when there is no entry.
template <typename Record>
bool ReadEntry(wxXmlNode*& cursor, wxXmlNode* entry, Record& record, void (*parse)(const wxXmlNode*, Record&))
{
    record.Clear();
    // At the end of the list the cursor becomes null, and NextElement of null is null, so further
    // calls for the next entry keep returning false.
    cursor = entry;
    if (!cursor)
        return false;
    parse(cursor, record);
    return true;
}

bool LoadDocument(wxXmlDocument& document, const wxString& path)
{
    if (path.empty())
        return false;
    // Holds back the toolkit's log messages until the function returns; the caller learns of a
    // failure from the result alone.
    wxLogNull quiet;
    if (LoadXmlFileBounded(document, path))
        return true;
    // Drops whatever a failed load may have left, so that no root remains to be walked.
    document = wxXmlDocument();
    return false;
}

}  // namespace

void GiftCategory::Clear()
{
    name.clear();
    button.clear();
    options.Clear();
    // A category without an Images element takes one image, not none.
    images = 1;
}

// Assigning a fresh record resets each field to its default, including fields added later.
void GiftProduct::Clear() { *this = GiftProduct(); }

void GiftVariant::Clear() { *this = GiftVariant(); }

GiftCatalog::GiftCatalog() : GiftCatalog(FindFile(wxT("GiftCategories.xml")), FindFile(wxT("Products.xml")))
{
    GetSharedGiftFolder();
}

GiftCatalog::GiftCatalog(const wxString& categoriesFile, const wxString& productsFile)
{
    // The two files load independently, each with its own flag; a failure of one does not keep the
    // other from being read.
    categoriesLoaded = LoadDocument(categories, categoriesFile);
    productsLoaded = LoadDocument(products, productsFile);
}

bool GiftCatalog::FirstCategory(GiftCategory& category)
{
    return ReadEntry(categoryCursor, FirstElement(categories.GetRoot()), category, ParseCategory);
}

bool GiftCatalog::NextCategory(GiftCategory& category)
{
    return ReadEntry(categoryCursor, NextElement(categoryCursor), category, ParseCategory);
}

void GiftCatalog::SelectCategory(const wxString& name)
{
    // The name is kept even if no category bears it, because products are matched by name alone;
    // currentCategory is empty then. The category cursor does not move, so a running walk is not
    // disturbed. The product cursor stays where it was too, so call FirstProduct or SelectProduct
    // before reading variants of the new category.
    currentCategoryName = name;
    currentCategory.Clear();
    GiftCategory category;
    for (wxXmlNode* node = FirstElement(categories.GetRoot()); node; node = NextElement(node)) {
        ParseCategory(node, category);
        if (category.name == name) {
            currentCategory = category;
            return;
        }
    }
}

wxXmlNode* GiftCatalog::ProductsRoot() const { return products.GetRoot(); }

bool GiftCatalog::ParseMatchingProduct(wxXmlNode* from, GiftProduct& product)
{
    // The member itself is the loop variable: it rests on the product found, ready for its
    // variants, or is null when none is left.
    for (productCursor = from; productCursor; productCursor = NextElement(productCursor)) {
        if (TextAttribute(productCursor, wxT("Category")) == currentCategoryName) {
            ParseProduct(productCursor, product);
            return true;
        }
    }
    return false;
}

bool GiftCatalog::FirstProduct(GiftProduct& product)
{
    // ParseMatchingProduct leaves the record alone when nothing matches, so it is emptied here to
    // keep an old product from staying in it.
    product.Clear();
    return ParseMatchingProduct(FirstElement(ProductsRoot()), product);
}

bool GiftCatalog::NextProduct(GiftProduct& product)
{
    product.Clear();
    return productCursor && ParseMatchingProduct(NextElement(productCursor), product);
}

bool GiftCatalog::SelectProduct(const wxString& sku)
{
    selectedProductKey = sku;
    currentProduct.Clear();
    for (productCursor = FirstElement(ProductsRoot()); productCursor; productCursor = NextElement(productCursor)) {
        // Both must match, so the same sku listed under another category is not taken. If nothing
        // matches, the cursor ends null and the variant functions find nothing.
        if (TextAttribute(productCursor, wxT("Category")) == currentCategoryName
            && TextAttribute(productCursor, wxT("MFGSku")) == sku) {
            ParseProduct(productCursor, currentProduct);
            return true;
        }
    }
    return false;
}

bool GiftCatalog::FirstVariant(GiftVariant& variant)
{
    // Variants are the child elements of the product under the cursor; without a product there are
    // none.
    return ReadEntry(variantCursor, FirstElement(productCursor), variant, ParseVariant);
}

bool GiftCatalog::NextVariant(GiftVariant& variant)
{
    return ReadEntry(variantCursor, NextElement(variantCursor), variant, ParseVariant);
}

bool GiftCatalog::SelectVariant(const wxString& size, const wxString& colour, int sides)
{
    imageSides = sides;
    currentVariant.Clear();
    // Searches with a local node, so a walk with FirstVariant and NextVariant keeps its place.
    // Size and colour must equal the attribute texts exactly, and the first match wins.
    for (wxXmlNode* node = FirstElement(productCursor); node; node = NextElement(node)) {
        if (TextAttribute(node, wxT("ProdSize")) == size && TextAttribute(node, wxT("Color")) == colour) {
            ParseVariant(node, currentVariant);
            selectedVariantSku = currentVariant.propellSku;
            return true;
        }
    }
    return false;
}

wxString GiftCatalog::GetProgramGiftFolder()
{
    wxFileName folder = wxFileName::DirName(GetMakerProgramFolder(wxT("GiftGenerator")));
    folder.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return folder.GetPath();
}

wxString GiftCatalog::GetSharedGiftFolder() { return GetSharedDataFolder(wxT("GiftGenerator")); }

wxString GiftCatalog::FindFile(const wxString& name)
{
    if (!IsPlainFileName(name))
        return wxString();
    // The program folder comes first, so its copy of a file is preferred to the shared one.
    for (const wxString& folder : {GetProgramGiftFolder(), GetSharedGiftFolder()}) {
        const wxString path = JoinPath(folder, name);
        if (wxFileName::FileExists(path))
            return path;
    }
    return wxString();
}

wxString GiftCatalog::ResolveImagePath(const wxString& address)
{
    // Keeps the part after the last slash: "a/b/mug.png" becomes "mug.png", and a name without a
    // slash stays whole.
    const wxString name = address.AfterLast(wxT('/'));
    if (!IsPlainFileName(name))
        return wxString();
    const wxString found = FindFile(name);
    // A picture found in neither folder still gets a path, the one it would have in the shared
    // folder, so a path that is not empty does not prove that the file exists.
    return found.empty() ? JoinPath(GetSharedGiftFolder(), name) : found;
}

wxString FormatGiftPrice(float price)
{
    // Fixed two decimals with a point in every language; a float price always fits.
    char buffer[64];
    // The largest float needs 39 digits before the point, so with sign, point and two decimals it
    // takes 43 of the 64 characters. to_chars writes no terminating zero, which is why the length
    // is passed on below.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, double(price), std::chars_format::fixed, 2);
    return result.ec == std::errc() ? wxString::FromAscii(buffer, result.ptr - buffer) : wxString(wxT("0.00"));
}

wxString FormatGiftOption(const wxString& name, float cost)
{
    // An option without extra cost is shown by name alone; "XL" at 2.5 becomes "XL (+ $2.50)".
    if (cost == 0.0f)
        return name;
    return name + wxT(" (+ $") + FormatGiftPrice(cost) + wxT(")");
}

wxString GiftOptionName(const wxString& entry)
{
    // Undoes FormatGiftOption by cutting at the first " (+": "XL (+ $2.50)" gives "XL" again. This
    // text has to stay the same as the one written there.
    const int cut = entry.Find(wxT(" (+"));
    return cut == wxNOT_FOUND ? entry : entry.Left(cut);
}

namespace {

// Only a reference: publishing another catalogue, or null, does not delete the previous one. It is
// null until the first call of PublishGiftCatalog, so users of GetGiftCatalog must expect null.
GiftCatalog* publishedCatalog = nullptr;

}  // namespace

GiftCatalog* GetGiftCatalog() { return publishedCatalog; }

void PublishGiftCatalog(GiftCatalog* catalog) { publishedCatalog = catalog; }
