// The gift wizard: the photo-gift catalogue browsed in three pages (categories, the products of the chosen
// category with their options and prices, and a closing text). It orders nothing and sends nothing; the
// only thing it fetches are product pictures missing from the disk.
#pragma once

#include "views/PhotoWizardBase.h"

class CategoryPanel;
class ContentItemList;
class GiftCatalog;
class PostPurchasePanel;
class ProductPanel;
class Toolbar;
class WizardPanelSet;

class GiftGenerator : public PhotoWizardBase
{
public:
    static constexpr int kWindowId = 6174;

    GiftGenerator(wxWindow* parent, ContentItemList* items, wxWindowID id, const wxString& title,
                  const wxPoint& position, const wxSize& size, long style, const wxString& section);
    ~GiftGenerator() override;

    // The open wizard brought forward, else a new one over the items (which play no part in its pages).
    static GiftGenerator* Open(wxWindow* parent, ContentItemList* items);

    void UpdateTitle() override;

    GiftCatalog* GetCatalog() const { return catalog; }
    WizardPanelSet* GetPanelSet() const { return panels; }
    Toolbar* GetToolbar() const { return toolbar; }
    CategoryPanel* GetCategoryPanel() const { return categoryPanel; }
    ProductPanel* GetProductPanel() const { return productPanel; }
    PostPurchasePanel* GetPostPurchasePanel() const { return postPurchasePanel; }

private:
    void OnGiftNotify(wxCommandEvent& event);
    void OnProductEvent(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);

    GiftCatalog* catalog = nullptr;
    Toolbar* toolbar = nullptr;
    WizardPanelSet* panels = nullptr;
    CategoryPanel* categoryPanel = nullptr;
    ProductPanel* productPanel = nullptr;
    PostPurchasePanel* postPurchasePanel = nullptr;
};
