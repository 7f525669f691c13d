// The gift wizard's product page: the chosen category's products as thumbnails, and beside them the chosen
// product's colour, size and printed-sides choices with their extra costs, its starting price, description
// and the note of the chosen variant. Pictures that are not on the disk are fetched in the background.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "ui/WizardPanel.h"

class ContentItemList;
class ItemImageThread;
class NodeDisk;
class ThumbnailControl;
class wxChoice;
class wxTrnspStaticText;

class ProductPanel : public WizardPanel
{
public:
    static constexpr int kColourChoiceId = 6489;
    static constexpr int kSizeChoiceId = 6490;

    ProductPanel(WizardPanelSet* set, wxWindow* wizard);
    ~ProductPanel() override;

    void Activate() override;
    bool CanCancel() override { return StopImageThread(); }
    bool CanFinish() override { return StopImageThread(); }

    void ShowProduct();

    const wxString& GetCategoryName() const { return categoryName; }
    ContentItemList* GetProductList() const { return products; }
    ThumbnailControl* GetThumbnails() const { return thumbnails; }
    ItemImageThread* GetImageThread() const { return imageThread; }
    wxTrnspStaticText* GetTitle() const { return title; }
    wxChoice* GetColourChoice() const { return colourChoice; }
    wxChoice* GetSizeChoice() const { return sizeChoice; }
    wxChoice* GetImagesChoice() const { return imagesChoice; }
    wxTrnspStaticText* GetPriceText() const { return priceText; }
    wxTrnspStaticText* GetDescriptionText() const { return descriptionText; }
    wxTrnspStaticText* GetSpecialText() const { return specialText; }

private:
    void BuildSidePanel();
    void Fill();
    // Ends the running picture loader, waiting for it; always true.
    bool StopImageThread();
    void StartImageThread();
    void OnProductSelected(wxCommandEvent& event);
    void OnOptionChanged(wxCommandEvent& event);
    void ChooseVariant();
    void SetWrappedText(wxTrnspStaticText* text, const wxString& value);

    wxString categoryName;
    wxTrnspStaticText* title = nullptr;
    ContentItemList* products = nullptr;
    // The product keys, in the order of the list's items.
    std::vector<wxString> productSkus;
    NodeDisk* node = nullptr;
    ThumbnailControl* thumbnails = nullptr;
    wxWindow* sidePanel = nullptr;
    ItemImageThread* imageThread = nullptr;
    std::shared_ptr<std::atomic<bool>> imageThreadStop;
    wxTrnspStaticText* colourLabel = nullptr;
    wxChoice* colourChoice = nullptr;
    wxTrnspStaticText* sizeLabel = nullptr;
    wxChoice* sizeChoice = nullptr;
    wxTrnspStaticText* imagesLabel = nullptr;
    wxChoice* imagesChoice = nullptr;
    wxTrnspStaticText* priceLabel = nullptr;
    wxTrnspStaticText* priceText = nullptr;
    wxTrnspStaticText* descriptionText = nullptr;
    wxTrnspStaticText* specialText = nullptr;
};
