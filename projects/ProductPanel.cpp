/*
 * Shows the catalogue's current category as thumbnails and keeps the controls beside them in step
 * with the chosen product. Activate calls Fill when the category has changed, Fill rebuilds the
 * list and calls ShowProduct, and that ends in ChooseVariant. The catalogue itself holds the
 * current category, product and variant, so they have to be selected in that order before anything
 * is read back. A background loader works on the same list, so it is stopped before the list is
 * cleared or deleted.
 */
#include "projects/ProductPanel.h"

#include <wx/arrstr.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "app/common/ProgramEvents.h"
#include "app/common/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "projects/GiftCatalog.h"
#include "projects/ItemImageThread.h"
#include "ui/SkinDocument.h"
#include "ui/WizardPanelSet.h"
#include "ui/WrappedText.h"
#include "ui/wxTrnspStaticText.h"
#include "views/ThumbnailControl.h"

namespace {

constexpr int kTextId = 5105;
constexpr int kSideMargin = 15;
constexpr int kWrapWidth = 200;

wxString Translate(const wxString& text) { return text.empty() ? text : wxString(wxGetTranslation(text)); }

// Compares with case and keeps the order of first appearance: Red, Blue, Red gives Red, Blue.
void AddUniqueEntry(wxArrayString& entries, const wxString& entry)
{
    if (entries.Index(entry) == wxNOT_FOUND)
        entries.Add(entry);
}

// Selects the first entry. SetSelection sends no wxEVT_CHOICE, so the caller has to run
// ChooseVariant itself afterwards. Without entries the choice stays empty and nothing is selected.
void FillChoice(wxChoice* choice, const wxArrayString& entries)
{
    choice->Clear();
    if (entries.IsEmpty())
        return;
    choice->Append(entries);
    choice->SetSelection(0);
}

}  // namespace

// Builds the controls around an empty list; the products come with the first Activate, when the
// catalogue has a current category.
ProductPanel::ProductPanel(WizardPanelSet* set, wxWindow* wizard) : WizardPanel(set, wizard, wxT("Product"))
{
    // The list is built on this node, so the node is made first and deleted last.
    node = new NodeDisk();
    products = new ContentItemList(node);
    // The pictures come from the page's own loader only, which fetches them first; the list's loader
    // would read the same items at the same time, from files that are not there yet.
    products->thumbnailsEnabled = false;

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    title = new wxTrnspStaticText(this, kTextId, wxString(), wxString(), titleFontName);
    left->Add(title, 0, titleFlags, titleMargin);
    thumbnails = new ThumbnailControl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxVSCROLL | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE, wxT("GiftThumbs"));
    thumbnails->EnableDrag(false);
    // Products are no drop target: photos dropped here would be copied onto this page's private source.
    thumbnails->SetDropTarget(nullptr);
    thumbnails->ApplyBackgroundColour();
    thumbnails->CreateTools(nullptr, nullptr, nullptr, nullptr);
    thumbnails->ShowTools();
    thumbnails->SetContentNode(products);
    left->Add(thumbnails, 1, wxEXPAND | wxTOP | wxBOTTOM, titleMargin);
    // The proportions 5 and 2 share out the width: 700 free pixels give the thumbnails 500 and the
    // side panel 200.
    row->Add(left, 5, wxEXPAND | wxTOP, 10);

    sidePanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
                            wxT("panel"));
    BuildSidePanel();
    row->Add(sidePanel, 2, wxEXPAND, 0);
    SetSizer(row);

    Bind(EVT_CONTENT_SELECTION_CHANGED, &ProductPanel::OnProductSelected, this);
    // The choices are children of the side panel; their command events travel up to this page,
    // where the ids tell them apart.
    Bind(wxEVT_CHOICE, &ProductPanel::OnOptionChanged, this, kColourChoiceId);
    Bind(wxEVT_CHOICE, &ProductPanel::OnOptionChanged, this, kSizeChoiceId);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Layout();
        // Skipping lets the other handlers see the size event too.
        event.Skip();
    });
}

ProductPanel::~ProductPanel()
{
    // The loader works on the list and reports to the thumbnails: it ends before either goes.
    StopImageThread();
    // The control is a child window and is destroyed only after this body, by the base class, so
    // it must let go of the list before the list is deleted.
    thumbnails->SetContentNode(nullptr);
    delete products;
    delete node;
}

void ProductPanel::BuildSidePanel()
{
    if (const SkinDocument* skin = GetSkinDocument()) {
        // Without a panel set the colour is looked up under an empty section name; a colour the
        // skin does not give leaves the panel's own.
        const wxColour background =
            skin->GetColour(set ? set->GetSectionName() : wxString(), wxT("SidePanelBackgroundColor"));
        if (background.IsOk())
            sidePanel->SetBackgroundColour(background);
    }
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The callers' wxTRANSLATE only marks the string for the translators. The label therefore gets
    // both the untranslated key and the text looked up here.
    const auto label = [&](const wxString& key) {
        auto* text = new wxTrnspStaticText(sidePanel, kTextId, key, Translate(key), wxT("PanelText"));
        column->Add(text, 0, wxLEFT | wxTOP, kSideMargin);
        return text;
    };
    const auto choice = [&](int id) {
        // 200 wide; the height is the toolkit's own, which needs more than 20 pixels to show the text.
        auto* control = new wxChoice(sidePanel, id, wxDefaultPosition, wxSize(200, -1));
        column->Add(2, 2);
        column->Add(control, 0, wxLEFT, kSideMargin);
        return control;
    };
    colourLabel = label(wxTRANSLATE("Color:"));
    colourChoice = choice(kColourChoiceId);
    sizeLabel = label(wxTRANSLATE("Size:"));
    sizeChoice = choice(kSizeChoiceId);
    imagesLabel = label(wxTRANSLATE("Images:"));
    imagesChoice = choice(wxID_ANY);
    priceLabel = label(wxTRANSLATE("Starting price:"));
    priceText = new wxTrnspStaticText(sidePanel, kTextId, wxString(), wxString(), wxT("PriceText"));
    column->Add(2, 2);
    column->Add(priceText, 0, wxLEFT, kSideMargin);
    // A fixed size, so that a new description does not resize the control; its 220 pixels leave 20
    // beyond the width at which the text is wrapped.
    descriptionText = new wxTrnspStaticText(sidePanel, kTextId, wxString(), wxString(), wxT("PanelText"),
                                            wxDefaultPosition, wxSize(220, 200), wxST_NO_AUTORESIZE);
    column->Add(descriptionText, 0, wxLEFT | wxTOP, kSideMargin);
    specialText = new wxTrnspStaticText(sidePanel, kTextId, wxString(), wxString(), wxT("SpecialText"),
                                        wxDefaultPosition, wxSize(220, 100), wxST_NO_AUTORESIZE);
    column->Add(specialText, 0, wxLEFT | wxTOP, kSideMargin);
    sidePanel->SetSizer(column);
}

// Coming back with the same category keeps the list, the chosen product and a running loader. A
// current category with an empty name equals the initial value of categoryName, so it fills
// nothing either.
void ProductPanel::Activate()
{
    WizardPanel::Activate();
    Refresh();
    GiftCatalog* catalog = GetGiftCatalog();
    if (!catalog || catalog->GetCurrentCategoryName() == categoryName)
        return;
    Fill();
}

// Needs a catalogue: Activate has checked for one, and there is no second check here.
void ProductPanel::Fill()
{
    GiftCatalog* catalog = GetGiftCatalog();
    categoryName = catalog->GetCurrentCategoryName();
    // The skin's text is no format: the category goes where it says "%s".
    wxString heading = Translate(titleText);
    // A heading "Gifts: %s" and the category "Mugs" give "Gifts: Mugs"; a text without the mark
    // stays as it is.
    heading.Replace(wxT("%s"), categoryName);
    title->SetLabel(heading);

    // The loader reads this list from another thread, so it has to be gone before the items are.
    StopImageThread();
    products->Clear();
    productSkus.clear();
    GiftProduct product;
    for (bool more = catalog->FirstProduct(product); more; more = catalog->NextProduct(product)) {
        auto* item = new CIPhoto(product.imageModel);
        item->localCopyPath = product.modelPicturePath;
        item->title = product.productName;
        // A key is stored only for an item the list took, which keeps productSkus[i] belonging to
        // item i; ShowProduct depends on that. A refused item still belongs to this method and is
        // deleted here.
        if (products->AddUnique(item, true))
            productSkus.push_back(product.mfgSku);
        else
            delete item;
    }
    // With -1 for an empty category, ShowProduct takes its branch that clears the page.
    products->SetCurrentIndex(products->GetCount() > 0 ? 0 : -1);
    ShowProduct();
    // Started only now that the list is complete, as the loader works on it from here on.
    StartImageThread();
    thumbnails->SetContentNode(products);

    const GiftCategory category = catalog->GetCurrentCategory();
    // These switches follow the category, not the product. A disabled choice still holds its
    // entries, and ChooseVariant still reads its selection. The option names are compared with
    // case, so "color" would not enable the colour choice.
    imagesChoice->Enable(category.images != 1);
    colourChoice->Enable(category.options.Index(wxT("Color"), true) != wxNOT_FOUND);
    sizeChoice->Enable(category.options.Index(wxT("Size"), true) != wxNOT_FOUND);
    Layout();
}

// Makes the list's current item the catalogue's current product and refills the side panel from
// it. Fill calls it for the first product, OnProductSelected for later ones.
void ProductPanel::ShowProduct()
{
    GiftCatalog* catalog = GetGiftCatalog();
    const long index = products->GetCurrentIndex();
    wxArrayString colours;
    wxArrayString sizes;
    wxArrayString images;
    // The index is -1 when nothing is selected; the upper bound keeps it inside the keys.
    if (catalog && index >= 0 && index < static_cast<long>(productSkus.size())) {
        // Must come first: the product and the variants read below are those of the catalogue's
        // current product.
        catalog->SelectProduct(productSkus[static_cast<size_t>(index)]);
        const GiftProduct product = catalog->GetCurrentProduct();
        priceText->SetLabel(FormatGiftPrice(product.basePrice));
        SetWrappedText(descriptionText, product.productDescription);
        GiftVariant variant;
        // Splits the variants into two lists: Red/S, Red/M and Blue/S give the colours Red, Blue
        // and the sizes S, M. Repeats are recognised by the formatted text.
        for (bool more = catalog->FirstVariant(variant); more; more = catalog->NextVariant(variant)) {
            AddUniqueEntry(colours, FormatGiftOption(variant.color, variant.addCostColor));
            AddUniqueEntry(sizes, FormatGiftOption(variant.prodSize, variant.addCostSize));
        }
        // The order counts: ChooseVariant takes the position plus one as the number of images.
        images.Add(_("Front only"));
        images.Add(FormatGiftOption(_("Front & Back"), product.addImageCost));
    } else {
        // Nothing to show: an empty category leaves the page empty.
        priceText->SetLabel(wxString());
        SetWrappedText(descriptionText, wxString());
    }
    FillChoice(colourChoice, colours);
    FillChoice(sizeChoice, sizes);
    FillChoice(imagesChoice, images);
    // Filling the choices sent no event, so the variant matching their first entries is selected
    // here.
    ChooseVariant();
    sidePanel->Layout();
}

// Tells the catalogue which variant the three choices describe, then shows that variant's note.
void ProductPanel::ChooseVariant()
{
    GiftCatalog* catalog = GetGiftCatalog();
    if (!catalog || products->GetCurrentIndex() < 0) {
        SetWrappedText(specialText, wxString());
        return;
    }
    // The entries are formatted texts, so GiftOptionName is applied to get the option names back.
    // The images position 0, "Front only", is passed as 1 and position 1 as 2.
    catalog->SelectVariant(GiftOptionName(sizeChoice->GetStringSelection()),
                           GiftOptionName(colourChoice->GetStringSelection()), imagesChoice->GetSelection() + 1);
    SetWrappedText(specialText, catalog->GetCurrentVariant().special);
}

void ProductPanel::SetWrappedText(wxTrnspStaticText* text, const wxString& value)
{
    text->SetLabel(value.empty() ? value : WrapTextToWidth(text, value, kWrapWidth));
}

void ProductPanel::OnProductSelected(wxCommandEvent&) { ShowProduct(); }

void ProductPanel::OnOptionChanged(wxCommandEvent&) { ChooseVariant(); }

// CanCancel and CanFinish return this result, so leaving the wizard is never refused here, but the
// loader ends first. A second call finds no thread and does nothing.
bool ProductPanel::StopImageThread()
{
    // The flag is shared with the thread, so it can be raised even when the thread object no
    // longer exists.
    if (imageThread) {
        // Raised first, so that a transfer in progress gives up at once; the thread may have ended already.
        *imageThreadStop = true;
        if (ThreadRegistry* registry = ThreadRegistry::Current())
            registry->DeleteThread(imageThread);
        imageThread = nullptr;
        imageThreadStop.reset();
    }
    return true;
}

void ProductPanel::StartImageThread()
{
    // Only a registered loader can be stopped before the list it reads goes away.
    if (!ThreadRegistry::Current())
        return;
    // The pictures are requested as squares of the thumbnail size.
    const int size = thumbnails->GetGeometry().thumbnailSize;
    auto* thread = new ItemImageThread(products, size, size, thumbnails);
    // Fetched before the start, because a running thread may end at any moment and its object
    // should not be touched after that.
    std::shared_ptr<std::atomic<bool>> stop = thread->GetStopFlag();
    // A thread that did not start still belongs to this method. The page then works on without a
    // loader, and imageThread stays null.
    if (!RunRegisteredThread(thread)) {
        delete thread;
        return;
    }
    imageThread = thread;
    imageThreadStop = stop;
}
