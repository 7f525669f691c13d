/*
 * Runs the e-mail wizard's window: it loads the mail settings, creates the four pages once and
 * afterwards just shows one and hides the others. The pages do the resizing and sending; the
 * wizard holds what they share, such as the settings, the picture size and the single progress
 * window, and cancels their work when the user cancels, the photos change or the window goes. When
 * Create fails, the pages and settings stay null, which is why many methods test a page pointer
 * first.
 */
#include "sharing/email/EmailPhotoWizard.h"

#include <algorithm>
#include <wx/config.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "app/common/ProgramEvents.h"
#include "library/ContentItemList.h"
#include "sharing/email/EmailWizardPages.h"
#include "ui/ProgressDialog.h"
#include "ui/SkinControlRows.h"
#include "ui/ZKBitmapSizer.h"

namespace {

constexpr long kWizardStyle =
    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW;

}  // namespace

EmailPhotoWizard::EmailPhotoWizard(wxWindow* parent, ContentItemList* photos, wxWindowID id, const wxString& caption,
                                   const wxString& title, const wxPoint& position, const wxSize& size, long style,
                                   const wxString& name)
{
    (void)title;
    ResetState();
    SetItems(photos, 1, true);
    if (!Create(parent, id, caption, position, size, style, name))
        return;
    // The settings are loaded before the pages are made, since the pages receive this wizard and
    // can reach the settings through it.
    providers = std::make_unique<MailProviderList>();
    providers->Load();
    preferences = std::make_unique<MailPreferences>();
    preferences->Load();

    smtpPanel = new AdvancedSettingsPanel(this);
    photosPanel = new EmailPhotosPanel(this);
    methodPanel = new SelectSendingMethodPanel(this);
    composePanel = new ComoposeEmailPanel(this);
    // The pages share one sizer. A sizer leaves hidden windows out of its layout, so the page
    // shown gets the whole space.
    for (wxWindow* page : std::initializer_list<wxWindow*>{smtpPanel, photosPanel, methodPanel, composePanel}) {
        page->Hide();
        sizer->Add(page, 1, wxEXPAND);
    }
    SetPage(PhotosPage);
    AttachBitmapSizers(this);
    CentreOnParent();
    Bind(EVT_EMAIL_WIZARD, &EmailPhotoWizard::OnEmailWizard, this);
    // Queued rather than called: the check of the photo count may open a modal message box, which
    // has to wait until the constructor is done and events are handled again.
    wxQueueEvent(this, new wxCommandEvent(EVT_EMAIL_WIZARD, GetId()));
}

EmailPhotoWizard::~EmailPhotoWizard()
{
    // The workers post to the pages: they end before the pages go.
    CancelWork();
}

EmailPhotoWizard* EmailPhotoWizard::Open(wxWindow* parent, ContentItemList* photos)
{
    auto* wizard = new EmailPhotoWizard(parent, photos, kEmailWizardId, wxT("Email photos"), _("Email photos"),
                                        wxDefaultPosition, wxSize(550, 370), kWizardStyle, wxT("Email Wizard"));
    // Read before the hand-over, so that the wizard is not touched after DisposeWizardFrame has
    // had it.
    const bool made = wizard->IsCreated();
    DisposeWizardFrame(wizard);
    return made ? wizard : nullptr;
}

void EmailPhotoWizard::OpenFromPhotoPage(ContentItemList* list, wxWindow* page)
{
    // A current index with no item behind it is moved to the first photo before the list goes to
    // the wizard.
    if (list && list->GetCount() && !list->GetItem(list->GetCurrentIndex()))
        list->SetCurrentIndex(0);
    Open(page, list && list->CountSelectedPhotos() > 0 ? list : nullptr);
}

void EmailPhotoWizard::SetPage(int page)
{
    if (!photosPanel)
        return;
    // Remembers one step back, not a history: setting the same page twice makes the previous page
    // equal to the current one.
    previousPage = currentPage;
    currentPage = page;
    // One panel serves two page numbers. Its mode is set before it is shown, true for SettingsPage
    // and false for SendPage.
    if (page == SendPage || page == SettingsPage)
        methodPanel->SetMode(page == SettingsPage);
    if (page == ComposePage)
        composePanel->UpdateTitle();
    photosPanel->Show(page == PhotosPage);
    methodPanel->Show(page == SendPage || page == SettingsPage);
    composePanel->Show(page == ComposePage);
    smtpPanel->Show(page == SmtpPage);
    Layout();
    Refresh();
}

void EmailPhotoWizard::ShowProgress(int photoCount)
{
    // Closing the old window first keeps a single progress window, and the count starts again for
    // the new run.
    CloseProgress();
    progressCount = 0;
    progressTotal = photoCount;
    progress = new ProgressDialog(this, _("Please wait..."), wxDefaultPosition, wxSize(400, 300), kWizardStyle);
    progress->Show();
}

void EmailPhotoWizard::UpdateProgress()
{
    if (!progress)
        return;
    ++progressCount;
    // The number shown is the photo being worked on; after the last one it stays at the last.
    const int shown = std::min<int>(progressCount + 1, std::max(progressTotal, 1));
    progress->SetMessage(wxString::Format(_("Resizing picture (%d/%d)..."), shown, progressTotal));
}

void EmailPhotoWizard::ShowSendingProgress(const wxString& message)
{
    // A window left open by the resizing is used again, so the user sees one window from the
    // copies to the sending.
    if (!progress) {
        progress = new ProgressDialog(this, _("Please wait..."), wxDefaultPosition, wxSize(400, 300), kWizardStyle);
        progress->Show();
    }
    progress->SetMessage(message);
    progress->WidenToMessage();  // the address may be long
}

void EmailPhotoWizard::CloseProgress()
{
    if (!progress)
        return;
    progress->Destroy();
    // Cleared at once, because Destroy may delete a top-level window later. A late UpdateProgress
    // then finds null and does nothing, and a second close is harmless.
    progress = nullptr;
}

bool EmailPhotoWizard::CheckMaxPhotos()
{
    const long maximum = GetMaxEmailPhotos();
    // Exactly the maximum is still allowed.
    if (GetPhotoCount() <= maximum)
        return false;
    wxString text = _("Too many photos for emailing.\nMaximum allowed is %d.\nPlease remove some before proceeding.");
    // The limit is a long while the translated text carries %d, so the number is formatted apart
    // and put in as text.
    text.Replace(wxT("%d"), wxString::Format(wxT("%ld"), maximum));
    wxMessageBox(text, _("Email Error"), wxOK | wxICON_ERROR, this);
    return true;
}

bool EmailPhotoWizard::CheckNoPhotos()
{
    if (GetPhotoCount() > 0)
        return false;
    wxMessageBox(_("No images selected for email. Please add some images and try again."), _("Email Error"),
                 wxOK | wxICON_ERROR, this);
    return true;
}

void EmailPhotoWizard::RefreshProviderChoice()
{
    if (methodPanel)
        methodPanel->RefreshProviderChoice();
}

void EmailPhotoWizard::SetComposeProvider(const MailProvider& provider)
{
    if (composePanel)
        composePanel->SetProvider(provider);
}

int EmailPhotoWizard::GetPhotoCount() const
{
    // No list counts as no photos, so CheckNoPhotos reports an empty wizard in both cases.
    return itemList ? static_cast<int>(itemList->GetCount()) : 0;
}

void EmailPhotoWizard::OnLanguageChanged()
{
    PhotoWizardBase::OnLanguageChanged();
    // One page stands for all four here, as the constructor creates them together.
    if (!photosPanel)
        return;
    photosPanel->RefreshTexts();
    methodPanel->RefreshTexts();
    composePanel->RefreshTexts();
    smtpPanel->RefreshTexts();
}

void EmailPhotoWizard::UpdateTitle()
{
    PhotoWizardBase::UpdateTitle();
    // Another set of photos: a run over the old set is of no use any more.
    if (photosPanel && (photosPanel->IsResizing() || methodPanel->IsResizing() || composePanel->IsResizing()))
        OnProgressCancel();
}

// Stops resizing on the three pages that can do it and sending on the message page. Each page is
// tested because the destructor comes here even when the window was never created.
void EmailPhotoWizard::CancelWork()
{
    if (photosPanel)
        photosPanel->CancelResize();
    if (methodPanel)
        methodPanel->CancelResize();
    if (composePanel) {
        composePanel->CancelResize();
        composePanel->CancelSend();
    }
}

void EmailPhotoWizard::OnProgressCancel()
{
    // The work is cancelled before its progress window is closed. UpdateTitle takes this path too,
    // so a change of photos ends a run just as the user's cancel does.
    CancelWork();
    CloseProgress();
}

void EmailPhotoWizard::OnEmailWizard(wxCommandEvent&)
{
    // The answer is not used: at opening the user is just told about too many photos and can still
    // remove some in the wizard.
    CheckMaxPhotos();
}
