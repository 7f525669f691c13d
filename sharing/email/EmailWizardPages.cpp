/*
 * Builds the pages of the email wizard and carries the chosen photos from picking a size to
 * sending them. The pages don't talk to each other directly: picture size, mail preferences,
 * provider list and page switches go through the wizard they share. A page that copies photos
 * starts its resize run with itself as the event target, and the done event comes back to its own
 * OnResizeDone. There the copies go to the desktop mail client or, on the compose page, into an
 * SMTP send that reports back through a second done event. Each constructor fills `outer` and
 * `buttons` first and calls FinishLayout after that.
 */
#include "sharing/email/EmailWizardPages.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/common/ProgramEvents.h"
#include "app/common/TextUtils.h"
#include "platform/mail/SmtpMail.h"
#include "sharing/email/EmailPhotoWizard.h"
#include "sharing/email/MailSenders.h"
#include "ui/DialogLayout.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/PanelBackground.h"
#include "ui/wxTrnspStaticText.h"

namespace {

// The title of each page is made with this same id, so the id tells a title from other labels but
// not one page from another.
constexpr int kTitleId = 5105;

// Takes the key as a plain string, so keys kept in tables or passed as arguments can be translated
// at the moment of use, and again when the texts are refreshed.
wxString Tr(const char* text) { return wxGetTranslation(wxString::FromUTF8(text)); }

// A skinned button added to a row; null when its graphic is missing (then it has no window and is gone).
XMLBitmapButton* AddButton(wxWindow* parent, wxSizer* row, int id, const wxString& graphic, const char* key,
                           int flags, int border)
{
    const wxString caption = wxString::FromUTF8(key);
    auto* button = new XMLBitmapButton(parent, id, FindDialogGraphic(graphic), caption, wxGetTranslation(caption),
                                       wxT("Dialogs"));
    // This check comes before the button enters the row, so the sizer never holds a pointer to a
    // deleted window. Callers store the null and may pass it on to Recaption, but must not use it
    // without a check.
    if (!button->GetParent()) {
        delete button;
        return nullptr;
    }
    row->Add(button, 0, flags, border);
    return button;
}

// Accepts the null that AddButton can return. The button is given the untranslated key here,
// whereas Relabel translates before it sets the text.
void Recaption(XMLBitmapButton* button, const char* key)
{
    if (button) {
        button->SetCaption(wxString::FromUTF8(key));
        button->Refresh();
    }
}

// Hands over both the key and its current translation, as MakeLabel does, but with the shared
// title id and its own style name.
wxTrnspStaticText* MakeTitle(wxWindow* parent, const char* text)
{
    const wxString key = wxString::FromUTF8(text);
    return new wxTrnspStaticText(parent, kTitleId, key, wxGetTranslation(key), wxT("DialogsTitle"));
}

wxTrnspStaticText* MakeLabel(wxWindow* parent, const char* text)
{
    const wxString key = wxString::FromUTF8(text);
    return new wxTrnspStaticText(parent, wxID_STATIC, key, wxGetTranslation(key));
}

void Relabel(wxTrnspStaticText* label, const char* text)
{
    if (label)
        label->SetLabel(Tr(text));
}

// Radio buttons and check boxes draw their own background, so each is given the colour of the
// sizer panel it sits on. The sizer must therefore exist before the control is painted.
void PaintLike(wxWindow* control, const ZKBitmapSizer* sizer) { PaintOverPanel(control, sizer->GetBackgroundColour()); }

// A run that ended with a photo it could not copy says which one; nothing is sent then.
bool ReportFailedPhoto(const ResizeOutput& output, wxWindow* parent)
{
    if (output.failedPhoto.empty())
        return false;
    wxString text = _("The photo \"%s\" could not be prepared for email.");
    text.Replace(wxT("%s"), output.failedPhoto);
    wxMessageBox(text, _("Email Error"), wxOK | wxICON_ERROR, parent);
    return true;
}

// Hands a run's copies to the desktop mail client; the wizard ends when the client has them and stays
// (saying so) when it could not be reached.
void HandToMailClient(EmailPhotoWizard* wizard, const ResizeOutput& output)
{
    if (ReportFailedPhoto(output, wizard))
        return;
    // Only the failed hand-over deletes the copies, since nobody will read them any more. After a
    // successful one they are left on disk, because the mail client may open the attachments later
    // than this call returns.
    if (!SendWithMailClient(wxString(), output.attachments, wxString())) {
        DeleteResizedCopies(output.attachments);
        wxMessageBox(_("The photos could not be handed to your email program."), _("Email Error"),
                     wxOK | wxICON_ERROR, wizard);
        return;
    }
    wizard->Destroy();
}

// The leading decimal digits of a text (0 without any).
int LeadingNumber(const wxString& text)
{
    long value = 0;
    for (wxUniChar c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > 999999)
            break;
    }
    return static_cast<int>(value);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// What the pages share

EmailWizardPage::EmailWizardPage(EmailPhotoWizard* wizard, wxWindowID id, const char* titleText)
    : wxPanel(wizard, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER), wizard(wizard),
      outer(new ZKBitmapSizer(wxVERTICAL, this, wxT("EmailWizard"))), title(MakeTitle(this, titleText)),
      buttons(new wxBoxSizer(wxHORIZONTAL))
{
    auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
    titleRow->Add(title, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 20);
    titleRow->AddStretchSpacer(1);
    outer->Add(titleRow, 0, wxEXPAND | wxTOP, 10);
    Bind(EVT_RESIZE_PROGRESS, [this](wxCommandEvent&) { this->wizard->UpdateProgress(); });
    // OnResizeDone is virtual, so this one binding reaches the override of whichever page started
    // the run. A derived page must not bind the event again.
    Bind(EVT_RESIZE_DONE, &EmailWizardPage::OnResizeDone, this);
}

XMLBitmapButton* EmailWizardPage::AddBottomButton(int id, const char* key, int flags, int border)
{
    return AddButton(this, buttons, id, wxT("dlg_btn_bottom.png"), key, flags, border);
}

// Call this last in a page's constructor: the button row is placed under whatever `outer` holds by
// then. SetSizer also gives the sizer, with everything nested in it, to the window, which deletes
// it.
void EmailWizardPage::FinishLayout()
{
    outer->Add(buttons, 0, wxEXPAND | wxBOTTOM, 10);
    SetSizer(outer);
}

// Does nothing, for pages that never start a run, such as the SMTP settings page.
void EmailWizardPage::OnResizeDone(wxCommandEvent&) {}

// ---------------------------------------------------------------------------------------------------------
// Photos page

namespace {
// One radio button of the photos page: its window id, its caption with and without room for the
// pixel box, and the caption RefreshTexts gives it.
struct SizePreset {
    int id;
    const char* withBox;
    const char* plain;
    const char* refreshed;
};
// The position in this table is the picture size itself: it goes to GetPictureScalingBox,
// SetPictureSize and the resize run. Reordering the rows would change what each button means.
// Index 3 keeps the original size.
const SizePreset kPresets[4] = {
    {10005, "Small (faster download) (%d x %d)", "Small (faster download)", "Small (faster download)"},
    {10006, "Medium (%d x %d)", "Medium", "Medium"},
    {10007, "Large (%d x %d)", "Large", "Larger (higher quality)"},
    {10008, "Original size", "Original size", "Original size"},
};

wxString PresetLabel(int size)
{
    bool hasBox = false;
    const wxSize box = GetPictureScalingBox(size, &hasBox);
    // Size 3 has no box to show, and a size for which no box was found also falls back to the
    // plain caption, so a raw "%d" never reaches the screen.
    if (size == 3 || !hasBox)
        return Tr(kPresets[size].plain);
    wxString text = Tr(kPresets[size].withBox);
    // Passing false replaces just the first "%d", so width and height land in order. With a box of
    // 640 x 480, "Medium (%d x %d)" becomes "Medium (640 x %d)" and then "Medium (640 x 480)". The
    // width must go first.
    text.Replace(wxT("%d"), wxString::Format(wxT("%d"), box.GetWidth()), false);
    text.Replace(wxT("%d"), wxString::Format(wxT("%d"), box.GetHeight()), false);
    return text;
}
}  // namespace

EmailPhotosPanel::EmailPhotosPanel(EmailPhotoWizard* wizard) : EmailWizardPage(wizard, 10003, "Resize photos:")
{
    auto* box = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));
    for (int i = 0; i < 4; ++i) {
        // Only the first button carries wxRB_GROUP. The next three join its group, so choosing one
        // clears the others.
        sizes[i] = new wxRadioButton(this, kPresets[i].id, PresetLabel(i), wxDefaultPosition, wxDefaultSize,
                                     i == 0 ? wxRB_GROUP : 0);
        PaintLike(sizes[i], box);
        box->Add(sizes[i], 0, wxALL | wxEXPAND, 5);
        // Spacers go between the buttons and not after the last one: four buttons get three
        // spacers, which spreads them over the height of the box.
        if (i < 3)
            box->AddStretchSpacer(1);
    }
    sizes[0]->SetValue(true);
    outer->Add(box, 1, wxEXPAND | wxALL, 18);

    settingsButton = AddBottomButton(10010, "Email settings", wxLEFT, 18);
    buttons->AddStretchSpacer(1);
    cancelButton = AddBottomButton(10011, "Cancel", wxRIGHT, 5);
    nextButton = AddBottomButton(10012, "Next", wxRIGHT, 18);
    FinishLayout();

    // Button clicks are command events and travel up from the button to this panel, so the
    // handlers are bound here by id. They need no button pointer, and a button that is null for
    // lack of a graphic simply never sends one.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { this->wizard->SetPage(EmailPhotoWizard::SettingsPage); }, 10010);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { this->wizard->Destroy(); }, 10011);
    Bind(wxEVT_BUTTON, &EmailPhotosPanel::OnNext, this, 10012);
}

void EmailPhotosPanel::RefreshTexts()
{
    Relabel(title, "Resize photos:");
    for (int i = 0; i < 4; ++i)
        sizes[i]->SetLabel(Tr(kPresets[i].refreshed));
    Recaption(settingsButton, "Email settings");
    Recaption(cancelButton, "Cancel");
    Recaption(nextButton, "Next");
    Layout();
}

// Stores the size, then picks the way on from the preferences. Without saved defaults the user
// goes to the sending-method page; with webmail to the compose page, or to the sending-method page
// if the login is incomplete; with the mail client the copying starts right here.
void EmailPhotosPanel::OnNext(wxCommandEvent&)
{
    // A second click while copies are being made must not start another run on the same object.
    if (run.IsRunning())
        return;
    // If no button is set, the size stays 3, the original size.
    int size = 3;
    for (int i = 0; i < 4; ++i)
        if (sizes[i]->GetValue()) {
            size = i;
            break;
        }
    // This comes before any page change, because the other pages read the size back with
    // GetPictureSize when they start their own run.
    wizard->SetPictureSize(size);
    const MailPreferences& preferences = wizard->GetPreferences();
    if (!preferences.defaultsSet) {
        wizard->SetPage(EmailPhotoWizard::SendPage);
        return;
    }
    if (preferences.webmail) {
        wizard->SetPage(HasCompleteLogin(preferences) ? EmailPhotoWizard::ComposePage : EmailPhotoWizard::SendPage);
        return;
    }
    // Either check returning true ends the attempt before any copy is made.
    if (wizard->CheckNoPhotos() || wizard->CheckMaxPhotos())
        return;
    // The progress window opens only when the run has really started, as it is the run's done
    // event that closes it again.
    if (run.Start(wizard->GetItemList(), this, size))
        wizard->ShowProgress(run.GetPhotoCount());
}

void EmailPhotosPanel::OnResizeDone(wxCommandEvent& event)
{
    ResizeOutput output;
    // Finish must be called first, since it fills `output`. If it returns false or the run was
    // cancelled, nothing is handed over.
    if (!run.Finish(event, output) || output.cancelled)
        return;
    wizard->CloseProgress();
    HandToMailClient(wizard, output);
}

// ---------------------------------------------------------------------------------------------------------
// Sending-method page

SelectSendingMethodPanel::SelectSendingMethodPanel(EmailPhotoWizard* wizard)
    : EmailWizardPage(wizard, 10009, "Email photos using:")
{
    const bool webmail = wizard->GetPreferences().webmail;
    auto* clientBox = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));
    // wxRB_GROUP starts a group that the Webmail button, the next radio button created, joins,
    // although the two stand in different boxes. A radio button created between them with its own
    // wxRB_GROUP would split the pair.
    clientButton = new wxRadioButton(this, 10013, Tr("Default email client application"), wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP);
    clientButton->SetValue(!webmail);
    PaintLike(clientButton, clientBox);
    clientBox->Add(clientButton, 0, wxALL, 5);
    outer->Add(clientBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 18);

    auto* webBox = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));
    auto* providerRow = new wxBoxSizer(wxHORIZONTAL);
    webmailButton = new wxRadioButton(this, 10014, Tr("Webmail"));
    webmailButton->SetValue(webmail);
    PaintLike(webmailButton, webBox);
    providerRow->Add(webmailButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    providerChoice = new wxChoice(this, 10015);
    providerRow->Add(providerChoice, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    advancedButton = AddButton(this, providerRow, 10016, wxT("wiz_btn_body_half.png"), "Advanced",
                               wxALIGN_CENTER_VERTICAL, 0);
    webBox->Add(providerRow, 0, wxEXPAND | wxALL, 5);

    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1, 1);
    addressLabel = MakeLabel(this, "Your email address:");
    grid->Add(addressLabel, 0, wxALIGN_CENTER_VERTICAL);
    address = new wxTextCtrl(this, 10017, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    grid->Add(address, 1, wxEXPAND);
    passwordLabel = MakeLabel(this, "Password:");
    grid->Add(passwordLabel, 0, wxALIGN_CENTER_VERTICAL);
    password = new wxTextCtrl(this, 10018, wxString(), wxDefaultPosition, wxDefaultSize,
                              wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    grid->Add(password, 1, wxEXPAND);
    webBox->Add(grid, 0, wxEXPAND | wxALL, 5);
    remember = new wxCheckBox(this, 10019, Tr("Remember my email address and password on this computer"));
    PaintLike(remember, webBox);
    webBox->Add(remember, 0, wxALL, 5);
    outer->Add(webBox, 1, wxEXPAND | wxALL, 18);

    buttons->AddStretchSpacer(1);
    backButton = AddBottomButton(10039, "Back", wxRIGHT, 5);
    actionButton = AddBottomButton(10040, "Send", wxRIGHT, 18);
    FinishLayout();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { this->wizard->SetPage(EmailPhotoWizard::SmtpPage); }, 10016);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { this->wizard->SetPage(EmailPhotoWizard::PhotosPage); }, 10039);
    Bind(wxEVT_BUTTON, &SelectSendingMethodPanel::OnAction, this, 10040);
    Bind(wxEVT_CHOICE, &SelectSendingMethodPanel::OnProviderChosen, this, 10015);
    Bind(wxEVT_TEXT, &SelectSendingMethodPanel::OnLoginTyped, this, 10017);
    Bind(wxEVT_TEXT, &SelectSendingMethodPanel::OnLoginTyped, this, 10018);

    // The choice must be filled first, because FillLogin reads its selection. SetSelection sends
    // no wxEVT_CHOICE, so the login fields have to be filled by a direct call.
    RefreshProviderChoice();
    FillLogin(false);
}

// Changes only the flag and the button caption. OnAction reads the flag later to decide whether to
// stop after storing the choice or to go on and send.
void SelectSendingMethodPanel::SetMode(bool settings)
{
    settingsMode = settings;
    Recaption(actionButton, settings ? "Save" : "Send");
}

// Reloads the provider list and rebuilds the choice from it in the same order, so an index in the
// choice is also an index in the list. FillLogin and OnAction depend on that; sorting the choice
// would make them pick the wrong provider.
void SelectSendingMethodPanel::RefreshProviderChoice()
{
    providerChoice->Clear();
    MailProviderList& list = wizard->GetProviders();
    list.Load();
    // The first provider is the fallback when the preferred name is not in the list. With no
    // providers nothing is selected, and the users of the selection check for wxNOT_FOUND.
    int selected = list.GetCount() ? 0 : wxNOT_FOUND;
    for (size_t i = 0; i < list.GetCount(); ++i) {
        providerChoice->Append(list.Item(i).name);
        if (list.Item(i).name == wizard->GetPreferences().webmailProvider)
            selected = static_cast<int>(i);
    }
    if (selected != wxNOT_FOUND)
        providerChoice->SetSelection(selected);
}

// Copies the selected provider's stored login into the fields. `providerChanged` tells a choice
// made by the user from the first fill: only the former empties the password field when the
// provider has no stored password.
void SelectSendingMethodPanel::FillLogin(bool providerChanged)
{
    const int selected = providerChoice->GetSelection();
    const MailProviderList list = wizard->GetProviders();
    if (selected == wxNOT_FOUND || static_cast<size_t>(selected) >= list.GetCount())
        return;
    const MailProvider& provider = list.Item(static_cast<size_t>(selected));
    // The address is preferred and the login stands in for it. If both are empty, the field keeps
    // the text it has. The reference points into the local `list`, which lives until the method
    // returns.
    const wxString& sender = provider.address.empty() ? provider.login : provider.address;
    // SetValue sends wxEVT_TEXT, so filling a field also runs OnLoginTyped and selects Webmail.
    // ChangeValue, used below to empty the password, sends no event and leaves the radio buttons
    // as they are.
    if (!sender.empty())
        address->SetValue(sender);
    if (!provider.password.empty())
        password->SetValue(provider.password);
    else if (providerChanged)
        password->ChangeValue(wxString());  // a password typed for one server never goes to another
}

void SelectSendingMethodPanel::OnProviderChosen(wxCommandEvent&) { FillLogin(true); }

// Typing an address or password implies the webmail method, so the user need not click the radio
// button as well.
void SelectSendingMethodPanel::OnLoginTyped(wxCommandEvent&)
{
    webmailButton->SetValue(true);
    clientButton->SetValue(false);
}

void SelectSendingMethodPanel::RefreshTexts()
{
    Relabel(title, "Email photos using:");
    clientButton->SetLabel(Tr("Default email client application"));
    webmailButton->SetLabel(Tr("Webmail"));
    Recaption(advancedButton, "Advanced");
    Relabel(addressLabel, "Your email address:");
    Relabel(passwordLabel, "Password:");
    remember->SetLabel(Tr("Remember my email address and password on this computer"));
    Recaption(backButton, "Back");
    Recaption(actionButton, settingsMode ? "Save" : "Send");
    Layout();
}

// Stores the chosen method in the preferences in either mode. In settings mode it then returns to
// the photos page; otherwise it starts copying for the mail client or opens the compose page for a
// provider.
void SelectSendingMethodPanel::OnAction(wxCommandEvent&)
{
    if (run.IsRunning())
        return;
    MailPreferences& preferences = wizard->GetPreferences();
    const bool webmail = webmailButton->GetValue();
    const int selected = providerChoice->GetSelection();
    if (!webmail) {
        preferences.UseDefaultMailClient();
    } else {
        // The selection can be missing or past the end of the list, so it is checked before any
        // Item call. The later Item call in this method relies on this check too.
        if (selected == wxNOT_FOUND || static_cast<size_t>(selected) >= wizard->GetProviders().GetCount()) {
            wxMessageBox(_("There is no email provider to send with. Add one with \"Advanced\"."), _("Email Error"),
                         wxOK | wxICON_ERROR, wizard);
            return;
        }
        MailProvider provider = wizard->GetProviders().Item(static_cast<size_t>(selected));
        preferences.UseWebmailProvider(provider.name);
        const wxString typedAddress = address->GetValue();
        const wxString typedPassword = password->GetValue();
        // The address is the sender; the server is logged in to with the provider's own login, if it has one.
        wizard->GetProviders().SetLogin(static_cast<size_t>(selected), typedAddress, typedPassword);
        // `provider` is a copy taken before SetLogin, so it is read again to pick up the login
        // that SetLogin left in the list.
        provider = wizard->GetProviders().Item(static_cast<size_t>(selected));
        if (remember->GetValue()) {
            MailPreferences::SaveProviderAddress(provider.name, typedAddress);
            // A failed save is reported only when there was a password to keep. With an empty one
            // the user loses nothing and sees no warning.
            if (!MailPreferences::SaveProviderLogin(provider.name, provider.login, typedPassword) &&
                !typedPassword.empty())
                wxMessageBox(_("Your password could not be remembered: no keyring is available on this computer."),
                             _("Email Error"), wxOK | wxICON_WARNING, wizard);
        }
        wizard->SetComposeProvider(provider);
    }
    // Settings mode leaves before the photo checks and the authentication check, so a choice can
    // be saved with no photos selected or with an incomplete login.
    if (settingsMode) {
        wizard->SetPage(EmailPhotoWizard::PhotosPage);
        return;
    }
    if (!webmail) {
        if (wizard->CheckNoPhotos() || wizard->CheckMaxPhotos())
            return;
        if (run.Start(wizard->GetItemList(), this, wizard->GetPictureSize()))
            wizard->ShowProgress(run.GetPhotoCount());
        return;
    }
    const MailProvider provider = wizard->GetProviders().Item(static_cast<size_t>(selected));
    // A provider that needs authentication must have both login and password before the compose
    // page opens. One without authentication passes with both empty.
    if (provider.authentication && (provider.login.empty() || provider.password.empty())) {
        wxMessageBox(_("This email provider requires authentication"), _("Error"), wxOK, wizard);
        return;
    }
    wizard->SetComposeProvider(provider);
    wizard->SetPage(EmailPhotoWizard::ComposePage);
}

void SelectSendingMethodPanel::OnResizeDone(wxCommandEvent& event)
{
    ResizeOutput output;
    // As on the photos page, the copies are used only if Finish accepts the event and the run was
    // not cancelled.
    if (!run.Finish(event, output) || output.cancelled)
        return;
    EmailPhotoWizard* owner = wizard;
    HandToMailClient(owner, output);
    owner->CloseProgress();
}

// ---------------------------------------------------------------------------------------------------------
// SMTP settings page

AdvancedSettingsPanel::AdvancedSettingsPanel(EmailPhotoWizard* wizard)
    : EmailWizardPage(wizard, 10020, "Add new email provider (advanced)")
{
    auto* box = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));
    auto* grid = new wxFlexGridSizer(6, 2, 5, 5);
    grid->AddGrowableCol(1, 1);
    // Besides placing the label, this keeps it together with its untranslated key, so RefreshTexts
    // can translate every label again in one loop. A label made without it has to be added to
    // `labels` by hand, as the port text is.
    auto label = [&](const char* text) {
        wxTrnspStaticText* made = MakeLabel(this, text);
        labels.push_back({made, wxString::FromUTF8(text)});
        grid->Add(made, 0, wxALIGN_CENTER_VERTICAL);
    };
    label("Description");
    description = new wxTextCtrl(this, 10021);
    grid->Add(description, 1, wxEXPAND);
    label("SMTP server");
    server = new wxTextCtrl(this, 10023);
    grid->Add(server, 1, wxEXPAND);
    auto* portRow = new wxBoxSizer(wxHORIZONTAL);
    // The check box has no caption of its own; the text beside it is a separate label, drawn in
    // the same style as the others.
    customPort = new wxCheckBox(this, 10024, wxString());
    PaintLike(customPort, box);
    portRow->Add(customPort, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    wxTrnspStaticText* portText = MakeLabel(this, "Use custom port");
    portText->SetMinSize(wxSize(120, -1));
    labels.push_back({portText, wxT("Use custom port")});
    portRow->Add(portText, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(portRow, 0, wxALIGN_CENTER_VERTICAL);
    port = new wxTextCtrl(this, 10026, Tr("25"));
    port->Disable();
    grid->Add(port, 1, wxEXPAND);
    // Fills the label column of this row, so that "Use SSL" lands in the second column under the
    // text fields. Without it, all later labels and fields would swap columns.
    grid->AddSpacer(1);
    ssl = new wxCheckBox(this, 10027, Tr("Use SSL"));
    PaintLike(ssl, box);
    grid->Add(ssl, 0);
    label("Login:");
    login = new wxTextCtrl(this, 10028);
    grid->Add(login, 1, wxEXPAND);
    label("Password:");
    password = new wxTextCtrl(this, 10029, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    grid->Add(password, 1, wxEXPAND);
    box->Add(grid, 1, wxEXPAND | wxALL, 10);
    outer->Add(box, 1, wxEXPAND | wxALL, 18);

    buttons->AddStretchSpacer(1);
    backButton = AddBottomButton(10025, "Back", wxRIGHT, 5);
    saveButton = AddBottomButton(10031, "Save", wxRIGHT, 18);
    FinishLayout();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { this->wizard->SetPage(this->wizard->GetPreviousPage()); }, 10025);
    Bind(wxEVT_BUTTON, &AdvancedSettingsPanel::OnSave, this, 10031);
    Bind(wxEVT_CHECKBOX, &AdvancedSettingsPanel::OnCustomPort, this, 10024);
}

void AdvancedSettingsPanel::RefreshTexts()
{
    Relabel(title, "Add new email provider (advanced)");
    for (auto& entry : labels)
        entry.first->SetLabel(wxGetTranslation(entry.second));
    ssl->SetLabel(Tr("Use SSL"));
    Recaption(backButton, "Back");
    Recaption(saveButton, "Save");
    Layout();
}

// Flips the field's state without looking at the check box. The two agree because the constructor
// starts with the box clear and the field disabled; code that enables the field elsewhere would
// put them out of step.
void AdvancedSettingsPanel::OnCustomPort(wxCommandEvent&) { port->Enable(!port->IsEnabled()); }

// Collects the fields into a provider, checks the name and server, saves it and returns to the
// page the user came from. When a check fails, the page stays with its input and nothing is saved.
void AdvancedSettingsPanel::OnSave(wxCommandEvent&)
{
    MailProvider provider;
    provider.name = description->GetValue();
    provider.server = server->GetValue();
    // Text after the digits is ignored, and a field without leading digits gives port 0.
    provider.port = LeadingNumber(port->GetValue());
    provider.login = login->GetValue();
    provider.password = password->GetValue();
    provider.ssl = ssl->GetValue();
    // There is no separate setting for authentication: entering a login turns it on, and an empty
    // login turns it off.
    provider.authentication = !provider.login.empty();
    if (provider.name.empty() || provider.server.empty()) {
        wxMessageBox(_("Please, provide the SMTP server description and details"), _("Email Error"),
                     wxOK | wxICON_ERROR, wizard);
        return;
    }
    if (!IsValidProviderName(provider.name)) {
        wxMessageBox(_("The description may not contain \"/\" or begin or end with a blank."), _("Email Error"),
                     wxOK | wxICON_ERROR, wizard);
        return;
    }
    MailProviderList::SaveProvider(provider);
    // Must follow the save, so that the reloaded choice can include the new provider.
    wizard->RefreshProviderChoice();
    wizard->SetPage(wizard->GetPreviousPage());
}

// ---------------------------------------------------------------------------------------------------------
// Compose page

ComoposeEmailPanel::ComoposeEmailPanel(EmailPhotoWizard* wizard)
    : EmailWizardPage(wizard, 10032, "Compose email"), provider(wizard->GetPreferences().provider)
{
    auto* box = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));
    auto* toRow = new wxBoxSizer(wxHORIZONTAL);
    toLabel = MakeLabel(this, "To:");
    toRow->Add(toLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    recipient = new wxTextCtrl(this, 10036);
    toRow->Add(recipient, 1, wxEXPAND);
    box->Add(toRow, 0, wxEXPAND | wxALL, 5);
    auto* subjectRow = new wxBoxSizer(wxHORIZONTAL);
    subjectLabel = MakeLabel(this, "Subject:");
    subjectRow->Add(subjectLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    subject = new wxTextCtrl(this, 10038);
    subjectRow->Add(subject, 1, wxEXPAND);
    box->Add(subjectRow, 0, wxEXPAND | wxALL, 5);
    body = new wxTextCtrl(this, 10035, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    box->Add(body, 1, wxEXPAND | wxALL, 5);
    outer->Add(box, 1, wxEXPAND | wxALL, 18);

    buttons->AddStretchSpacer(1);
    backButton = AddBottomButton(10033, "Back", wxRIGHT | wxALIGN_BOTTOM, 5);
    sendButton = AddBottomButton(10034, "Send", wxRIGHT | wxALIGN_BOTTOM, 18);
    FinishLayout();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { this->wizard->SetPage(this->wizard->GetPreviousPage()); }, 10033);
    Bind(wxEVT_BUTTON, &ComoposeEmailPanel::OnSend, this, 10034);
    Bind(EVT_MAIL_DONE, &ComoposeEmailPanel::OnMailDone, this);
}

// Keeps its own copy, so later changes to the provider list don't affect this page until
// SetProvider is called again.
void ComoposeEmailPanel::SetProvider(const MailProvider& chosen)
{
    provider = chosen;
    UpdateTitle();
}

void ComoposeEmailPanel::UpdateTitle()
{
    wxString text = _("Compose email from %s");
    // The title names the first of address, login and server that is not empty. With no address
    // and the login "anna" it reads "Compose email from anna"; with neither it shows the server.
    const wxString& sender = provider.address.empty() ? provider.login : provider.address;
    text.Replace(wxT("%s"), sender.empty() ? provider.server : sender);
    title->SetLabel(text);
    Layout();
}

void ComoposeEmailPanel::RefreshTexts()
{
    Relabel(toLabel, "To:");
    Relabel(subjectLabel, "Subject:");
    Recaption(backButton, "Back");
    Recaption(sendButton, "Send");
    // The title is rebuilt here and not simply relabelled, because it contains the sender as well
    // as translated text.
    UpdateTitle();
    Layout();
}

// Checks everything that can be checked in advance, then starts the copying. The message itself
// goes out from OnResizeDone once the copies exist.
void ComoposeEmailPanel::OnSend(wxCommandEvent&)
{
    // A send has two stages, copying and then mailing, each with its own run. Both must be idle,
    // or a second click could start a new send during either stage.
    if (run.IsRunning() || sending.IsRunning())
        return;
    const wxString to = recipient->GetValue();
    if (wizard->CheckNoPhotos() || wizard->CheckMaxPhotos())
        return;
    std::string reason;
    // The text must pass the address check and also split into at least one recipient. Just the
    // empty result matters here; `reason` is not shown.
    if (!IsValidEmailAddress(to) || SplitRecipients(ToNarrowString(to), &reason).empty()) {
        wxMessageBox(_("Email address is not valid. Please enter a valid email address and try again."), _("Error!"),
                     wxOK | wxICON_ERROR, wizard);
        return;
    }
    // The subject becomes a header line of the message, and a line break would end that header
    // early. Pasted text can bring one in, so it is refused before any photo is copied.
    if (subject->GetValue().find_first_of(wxT("\r\n")) != wxString::npos) {
        wxMessageBox(_("The subject must be a single line."), _("Error!"), wxOK | wxICON_ERROR, wizard);
        return;
    }
    if (run.Start(wizard->GetItemList(), this, wizard->GetPictureSize()))
        wizard->ShowProgress(run.GetPhotoCount());
}

// The second stage of a send: takes over the finished copies and passes them with the message to
// the mail worker.
void ComoposeEmailPanel::OnResizeDone(wxCommandEvent& event)
{
    ResizeOutput output;
    if (!run.Finish(event, output) || output.cancelled)
        return;
    if (ReportFailedPhoto(output, wizard)) {
        wizard->CloseProgress();
        return;
    }
    wxWindow* top = wxTheApp->GetTopWindow();
    const wxString to = recipient->GetValue();
    // Kept in a member because the files must outlive this method: the worker needs them until
    // OnMailDone or CancelSend deletes them.
    attachments = output.attachments;
    // The progress window stays up with its Cancel while the worker talks to the server.
    if (!sending.Start(this, top && top != wizard ? top->GetEventHandler() : nullptr, SmtpAccountFor(provider),
                       MailMessageFor(to, subject->GetValue(), attachments, body->GetValue()))) {
        // No mail event will follow a send that did not start, so the progress window and the
        // copies are cleaned up here.
        wizard->CloseProgress();
        DeleteResizedCopies(attachments);
        attachments.clear();
        return;
    }
    wxString text = _("Sending email to %s.");
    text.Replace(wxT("%s"), to);
    wizard->ShowSendingProgress(text);
}

void ComoposeEmailPanel::CancelSend()
{
    // With no send under way there is nothing to end, and the method can be called at any time.
    // The copies are deleted after the cancel, and the list is cleared so that no later cleanup
    // tries the same files again.
    if (!sending.IsRunning())
        return;
    sending.Cancel();
    DeleteResizedCopies(attachments);
    attachments.clear();
}

void ComoposeEmailPanel::OnMailDone(wxCommandEvent& event)
{
    bool sent = false;
    wxString error;
    // `sent` and `error` mean something only when Finish returns true; otherwise the event is
    // dropped without touching the copies or the progress window.
    if (!sending.Finish(event, sent, &error))
        return;
    // The copies go whether or not the mail was sent. Another try makes new ones through OnSend.
    DeleteResizedCopies(attachments);
    attachments.clear();
    wizard->CloseProgress();
    wxWindow* top = wxTheApp->GetTopWindow();
    if (sent) {
        wizard->Destroy();
        // The wizard is on its way out, so the message belongs to the main window, or to none if
        // the wizard was the top window.
        wxMessageBox(_("Email sent successfuly."), _("Done"), wxOK | wxICON_INFORMATION, top != wizard ? top : nullptr);
        return;
    }
    // The wizard stays with the message as typed, so nothing is lost.
    wxString text = _("Sending message failed. Check your account settings and your internet connection.");
    // The details, when there are any, go below the general text after an empty line.
    if (!error.empty())
        text += wxT("\n\n") + error;
    wxMessageBox(text, _("Done"), wxOK | wxICON_INFORMATION, wizard);
}
