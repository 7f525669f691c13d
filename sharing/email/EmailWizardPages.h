// The e-mail wizard's four pages. Each page that makes copies keeps its own resize run; the wizard
// stops every run before it goes.
#pragma once
#include <vector>
#include <wx/panel.h>

#include "sharing/email/MailSettings.h"
#include "sharing/email/ResizePicturesThread.h"
#include "sharing/email/SmtpSendThread.h"

class EmailPhotoWizard;
class wxBoxSizer;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;
class wxTrnspStaticText;
class XMLBitmapButton;
class ZKBitmapSizer;

// What every page has: the skinned frame with the title on top and the row of buttons at the bottom,
// and a resize run whose progress goes to the wizard's progress window.
class EmailWizardPage : public wxPanel
{
public:
    void CancelResize() { run.Cancel(); }
    bool IsResizing() const { return run.IsRunning(); }

protected:
    EmailWizardPage(EmailPhotoWizard* wizard, wxWindowID id, const char* titleText);
    // A skinned button on the bottom row; null when its graphic is missing.
    XMLBitmapButton* AddBottomButton(int id, const char* key, int flags, int border);
    // Puts the bottom row under what the page added to `outer`.
    void FinishLayout();
    virtual void OnResizeDone(wxCommandEvent& event);

    EmailPhotoWizard* wizard;
    ZKBitmapSizer* outer;
    wxTrnspStaticText* title;
    wxBoxSizer* buttons;
    PictureResizeRun run;
};

// The photos page: the picture size, "Email settings", "Cancel", "Next".
class EmailPhotosPanel : public EmailWizardPage
{
public:
    explicit EmailPhotosPanel(EmailPhotoWizard* wizard);
    void RefreshTexts();
    wxRadioButton* GetSizeButton(int size) const { return sizes[size]; }

    void OnNext(wxCommandEvent& event);

private:
    void OnResizeDone(wxCommandEvent& event) override;

    wxRadioButton* sizes[4];
    XMLBitmapButton* settingsButton;
    XMLBitmapButton* cancelButton;
    XMLBitmapButton* nextButton;
};

// The sending-method page: the default mail client or a provider ("Webmail") with the user's address and
// password. Page 1 sends at once ("Send"); page 2 only stores the choice ("Save").
class SelectSendingMethodPanel : public EmailWizardPage
{
public:
    explicit SelectSendingMethodPanel(EmailPhotoWizard* wizard);
    void SetMode(bool settings);
    bool IsSettingsMode() const { return settingsMode; }
    void RefreshProviderChoice();
    void FillLogin(bool providerChanged);
    void RefreshTexts();

    wxRadioButton* GetClientButton() const { return clientButton; }
    wxRadioButton* GetWebmailButton() const { return webmailButton; }
    wxChoice* GetProviderChoice() const { return providerChoice; }
    wxTextCtrl* GetAddressField() const { return address; }
    wxTextCtrl* GetPasswordField() const { return password; }
    wxCheckBox* GetRememberBox() const { return remember; }
    XMLBitmapButton* GetActionButton() const { return actionButton; }

    void OnAction(wxCommandEvent& event);

private:
    void OnProviderChosen(wxCommandEvent& event);
    void OnLoginTyped(wxCommandEvent& event);
    void OnResizeDone(wxCommandEvent& event) override;

    wxRadioButton* clientButton;
    wxRadioButton* webmailButton;
    wxChoice* providerChoice;
    XMLBitmapButton* advancedButton;
    wxTrnspStaticText* addressLabel;
    wxTextCtrl* address;
    wxTrnspStaticText* passwordLabel;
    wxTextCtrl* password;
    wxCheckBox* remember;
    XMLBitmapButton* backButton;
    XMLBitmapButton* actionButton;
    bool settingsMode = false;
};

// The SMTP settings page: adds a provider to the table (or overwrites one of the same name).
class AdvancedSettingsPanel : public EmailWizardPage
{
public:
    explicit AdvancedSettingsPanel(EmailPhotoWizard* wizard);
    void RefreshTexts();

    wxTextCtrl* GetDescriptionField() const { return description; }
    wxTextCtrl* GetServerField() const { return server; }
    wxCheckBox* GetCustomPortBox() const { return customPort; }
    wxTextCtrl* GetPortField() const { return port; }
    wxCheckBox* GetSslBox() const { return ssl; }
    wxTextCtrl* GetLoginField() const { return login; }
    wxTextCtrl* GetPasswordField() const { return password; }

    void OnSave(wxCommandEvent& event);
    void OnCustomPort(wxCommandEvent& event);

private:
    std::vector<std::pair<wxTrnspStaticText*, wxString>> labels;
    wxTextCtrl* description;
    wxTextCtrl* server;
    wxCheckBox* customPort;
    wxTextCtrl* port;
    wxCheckBox* ssl;
    wxTextCtrl* login;
    wxTextCtrl* password;
    XMLBitmapButton* backButton;
    XMLBitmapButton* saveButton;
};

// The compose page of the "Webmail" method: recipient, subject and text, sent through the provider.
class ComoposeEmailPanel : public EmailWizardPage
{
public:
    explicit ComoposeEmailPanel(EmailPhotoWizard* wizard);
    void SetProvider(const MailProvider& provider);
    const MailProvider& GetProvider() const { return provider; }
    void UpdateTitle();
    void RefreshTexts();

    wxTextCtrl* GetRecipientField() const { return recipient; }
    wxTextCtrl* GetSubjectField() const { return subject; }
    wxTextCtrl* GetBodyField() const { return body; }
    wxTrnspStaticText* GetTitle() const { return title; }

    void OnSend(wxCommandEvent& event);
    // Ends a send under way; the page stays with the message as typed.
    void CancelSend();
    bool IsSending() const { return sending.IsRunning(); }

private:
    void OnResizeDone(wxCommandEvent& event) override;
    void OnMailDone(wxCommandEvent& event);

    wxTrnspStaticText* toLabel;
    wxTrnspStaticText* subjectLabel;
    wxTextCtrl* recipient;
    wxTextCtrl* subject;
    wxTextCtrl* body;
    XMLBitmapButton* backButton;
    XMLBitmapButton* sendButton;
    MailProvider provider;
    MailSendRun sending;
    std::vector<wxString> attachments;  // the copies the running send carries
};
