/*
 * Builds the gift wizard's frame and ties one catalogue to its lifetime. Open brings an existing
 * wizard forward or constructs a new one. The constructor publishes the catalogue before it builds
 * the toolbar, page set and pages, then queues the event that shows the first page. Closing asks
 * the page set first, and the destructor withdraws the catalogue before freeing it.
 */
#include "projects/GiftGenerator.h"

#include <wx/intl.h>
#include <wx/sizer.h>

#include "app/common/ProgramEvents.h"
#include "projects/CategoryPanel.h"
#include "projects/GiftCatalog.h"
#include "projects/PostPurchasePanel.h"
#include "projects/ProductPanel.h"
#include "ui/SkinControlRows.h"
#include "ui/SkinDocument.h"
#include "ui/Toolbar.h"
#include "ui/WizardPanelSet.h"
#include "views/ThumbnailStrip.h"
#include "ui/WindowInFront.h"

namespace {

constexpr long kWizardStyle = wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT;

}  // namespace

GiftGenerator::GiftGenerator(wxWindow* parent, ContentItemList* items, wxWindowID id, const wxString& title,
                             const wxPoint& position, const wxSize& size, long style, const wxString& section)
{
    ResetState();
    catalog = new GiftCatalog();
    PublishGiftCatalog(catalog);
    SetItems(items, 1, true);
    const SkinDocument* skin = GetSkinDocument();
    wxSize frameSize = skin ? skin->GetSize(section, wxT("Size")) : wxDefaultSize;
    // One bad dimension rejects the skin's size as a whole: 800 by 0 gives the caller's size, not
    // a mix of both.
    if (frameSize.x <= 0 || frameSize.y <= 0)
        frameSize = size;
    // After a failed creation the toolbar and page set stay null. The destructor can still run,
    // since deleting null does nothing.
    if (!Create(parent, id, title, position, frameSize, style, section))
        return;
    if (strip)
        strip->Hide();

    toolbar = new Toolbar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxT("Toolbar"));
    panels = new WizardPanelSet(this, sizer, toolbar, section);
    categoryPanel = new CategoryPanel(panels, this);
    panels->AddPanel(categoryPanel);
    productPanel = new ProductPanel(panels, this);
    panels->AddPanel(productPanel);
    postPurchasePanel = new PostPurchasePanel(panels, this);
    panels->AddPanel(postPurchasePanel);
    if (skin)
        LoadToolbarBackground(*skin, toolbar, wxT("Bottom"), section);
    toolbar->SetMinSize(wxSize(frameSize.x, toolbar->GetBestSize().y));
    sizer->Add(toolbar, 0, wxEXPAND, 0);

    Bind(EVT_GIFT_NOTIFY, &GiftGenerator::OnGiftNotify, this);
    Bind(EVT_GIFT_PRODUCT_A, &GiftGenerator::OnProductEvent, this);
    Bind(EVT_GIFT_PRODUCT_B, &GiftGenerator::OnProductEvent, this);
    Bind(wxEVT_CLOSE_WINDOW, &GiftGenerator::OnCloseWindow, this);
    Bind(wxEVT_SIZE, &GiftGenerator::OnSize, this);
    // Lifts any minimum set so far, so that it cannot hold up the size set next.
    SetMinSize(wxDefaultSize);
    SetSize(frameSize);
    Layout();

    // Queued rather than handled here, so the page is shown from the event loop once construction
    // is over. wxQueueEvent takes ownership of the event.
    auto* notify = new wxCommandEvent(EVT_GIFT_NOTIFY, GetId());
    notify->SetInt(0);
    wxQueueEvent(this, notify);
}

// Only this wizard's own catalogue is unpublished; one published since by another stays in place.
GiftGenerator::~GiftGenerator()
{
    // The pages go with the frame after this; the product page ends its loader on its own.
    if (GetGiftCatalog() == catalog)
        PublishGiftCatalog(nullptr);
    delete panels;
    delete catalog;
}

GiftGenerator* GiftGenerator::Open(wxWindow* parent, ContentItemList* items)
{
    if (auto* open = dynamic_cast<GiftGenerator*>(wxWindow::FindWindowByName(wxT("GiftGenerator")))) {
        ShowInFront(open);
        return open;
    }
    // wxTRANSLATE only marks the title for the message catalogues; the text passed on is still
    // untranslated.
    auto* wizard = new GiftGenerator(parent, items, kWindowId, wxTRANSLATE("Gift Generator"), wxDefaultPosition,
                                     wxDefaultSize, kWizardStyle, wxT("GiftGenerator"));
    if (!wizard->IsCreated()) {
        delete wizard;
        return nullptr;
    }
    ShowInFront(wizard);
    return wizard;
}

void GiftGenerator::UpdateTitle()
{
    PhotoWizardBase::UpdateTitle();
    Refresh();
}

void GiftGenerator::OnGiftNotify(wxCommandEvent& event)
{
    if (panels)
        panels->ShowPanel(event.GetInt());
}

// Lets the page set go on and close the frame.
void GiftGenerator::OnProductEvent(wxCommandEvent&) {}

void GiftGenerator::OnCloseWindow(wxCloseEvent& event)
{
    // A close that cannot be vetoed never reaches Cancel and goes straight on to the default
    // handler.
    if (event.CanVeto() && panels && !panels->Cancel(false)) {
        // Passing a refused close on would let the frame's default handler destroy it anyway.
        event.Veto();
        return;
    }
    event.Skip();
}

void GiftGenerator::OnSize(wxSizeEvent& event)
{
    if (toolbar) {
        int height = toolbar->GetMinSize().y;
        if (height <= 0)
            height = toolbar->GetBestSize().y;
        // Only the width follows the frame: at 900 wide with a minimum height of 40, both size and
        // minimum become 900 by 40.
        toolbar->SetSize(event.GetSize().x, height);
        toolbar->SetMinSize(wxSize(event.GetSize().x, height));
        toolbar->Layout();
    }
    Refresh();
    event.Skip();
}
