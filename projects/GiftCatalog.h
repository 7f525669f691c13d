// The photo-gift catalogue: categories, products, their variants and prices, read from GiftCategories.xml
// and Products.xml. Nothing is ever written back; the catalogue only keeps the user's current choice.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/xml/xml.h>

struct GiftCategory {
    wxString name;
    wxString button;
    wxArrayString options;  // "Color" and "Size" are the ones the product page offers
    long images = 1;  // 1: one printable side; anything else: front only or front and back

    void Clear();
};

struct GiftProduct {
    wxString category;
    wxString mfgSku;
    wxString productName;
    wxString productDescription;
    wxString imageModel;
    wxString modelPicturePath;  // empty when ImageModel names no plain file
    float basePrice = 0;
    float addImageCost = 0;

    void Clear();
};

struct GiftVariant {
    wxString propellSku;
    wxString prodSize;
    wxString color;
    wxString imageFront;
    wxString frontPicturePath;
    wxString imageBack;
    wxString backPicturePath;
    long imageWidth = 0;
    long imageHeight = 0;
    float addCostColor = 0;
    float addCostSize = 0;
    wxString special;

    void Clear();
};

class GiftCatalog {
public:
    // Reads both files (a missing or malformed one leaves its part empty, silently) and makes sure the
    // shared gift folder exists.
    GiftCatalog();
    // Reads these two files instead (an empty path leaves its part empty); no folder is made.
    GiftCatalog(const wxString& categoriesFile, const wxString& productsFile);

    GiftCatalog(const GiftCatalog&) = delete;
    GiftCatalog& operator=(const GiftCatalog&) = delete;

    bool IsCategoriesLoaded() const { return categoriesLoaded; }
    bool IsProductsLoaded() const { return productsLoaded; }

    bool FirstCategory(GiftCategory& category);
    bool NextCategory(GiftCategory& category);
    void SelectCategory(const wxString& name);

    // Products of the current category only, in file order. The product cursor they move is the one
    // variants are read below, so select a product again after listing.
    bool FirstProduct(GiftProduct& product);
    bool NextProduct(GiftProduct& product);
    bool SelectProduct(const wxString& sku);

    bool FirstVariant(GiftVariant& variant);
    bool NextVariant(GiftVariant& variant);
    bool SelectVariant(const wxString& size, const wxString& colour, int sides);

    wxString GetCurrentCategoryName() const { return currentCategoryName; }
    GiftCategory GetCurrentCategory() const { return currentCategory; }
    GiftProduct GetCurrentProduct() const { return currentProduct; }
    GiftVariant GetCurrentVariant() const { return currentVariant; }
    wxString GetSelectedProductKey() const { return selectedProductKey; }
    wxString GetSelectedVariantSku() const { return selectedVariantSku; }
    int GetImageSides() const { return imageSides; }

    // The program's gift folder copy of a file when it exists, else the shared gift folder's; empty when
    // neither has it or the name is not a plain file name.
    static wxString FindFile(const wxString& name);
    // The local file for a picture address: its part after the last "/" looked up with FindFile, else
    // that name in the shared gift folder (where a fetched copy goes). Empty when the address ends in no
    // plain file name ("", "." or ".."), so nothing outside the gift folders is ever named.
    static wxString ResolveImagePath(const wxString& address);
    static wxString GetProgramGiftFolder();
    static wxString GetSharedGiftFolder();

private:
    wxXmlNode* ProductsRoot() const;
    bool ParseMatchingProduct(wxXmlNode* from, GiftProduct& product);

    wxString currentCategoryName;
    GiftCategory currentCategory;
    wxXmlDocument categories;
    wxXmlNode* categoryCursor = nullptr;
    bool categoriesLoaded = false;
    wxString selectedProductKey;
    wxString selectedVariantSku;
    wxXmlDocument products;
    wxXmlNode* productCursor = nullptr;
    bool productsLoaded = false;
    GiftProduct currentProduct;
    wxXmlNode* variantCursor = nullptr;
    GiftVariant currentVariant;
    int imageSides = 1;
};

// Prices as the pages show them, always with a decimal point: "19.90".
wxString FormatGiftPrice(float price);
// A choice entry: the name alone, or "<name> (+ $<cost>)" when the cost is not 0.
wxString FormatGiftOption(const wxString& name, float cost);
// The name back from a choice entry: the text before the first " (+".
wxString GiftOptionName(const wxString& entry);

// The catalogue of the open gift wizard, through which its pages reach it; null while none is open.
GiftCatalog* GetGiftCatalog();
void PublishGiftCatalog(GiftCatalog* catalog);
