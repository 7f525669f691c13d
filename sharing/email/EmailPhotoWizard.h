// The window that e-mails a set of photos: the photo wizard's strip of the chosen photos above one of
// four pages (the picture size, the sending method, the SMTP settings, the message), a progress window
// while the copies are made, and the mail settings it owns.
#pragma once
#include <memory>

#include "sharing/email/MailSettings.h"
#include "views/PhotoWizardBase.h"

class AdvancedSettingsPanel;
class ComoposeEmailPanel;
class ContentItemList;
class EmailPhotosPanel;
class ProgressDialog;
class SelectSendingMethodPanel;

constexpr int kEmailWizardId = 10009;

class EmailPhotoWizard : public PhotoWizardBase
{
public:
    enum Page { PhotosPage = 0, SendPage = 1, SettingsPage = 2, ComposePage = 3, SmtpPage = 4 };

    EmailPhotoWizard(wxWindow* parent, ContentItemList* photos, wxWindowID id, const wxString& caption,
                     const wxString& title, const wxPoint& position, const wxSize& size, long style,
                     const wxString& name);
    ~EmailPhotoWizard() override;

    // The wizard with its standard window (id, caption, size and style), handed to DisposeWizardFrame; the
    // window, or null when one was open already (it comes to the front instead).
    static EmailPhotoWizard* Open(wxWindow* parent, ContentItemList* photos);
    // The photo page's e-mail command: the page's list goes along only when some of its photos are
    // selected (the wizard then takes those), otherwise the wizard starts empty.
    static void OpenFromPhotoPage(ContentItemList* list, wxWindow* page);

    void SetPage(int page);
    int GetCurrentPage() const { return currentPage; }
    int GetPreviousPage() const { return previousPage; }

    void ShowProgress(int photoCount);
    void UpdateProgress();
    // The progress window (opened if need be) with one message, while the message goes out.
    void ShowSendingProgress(const wxString& message);
    void CloseProgress();
    ProgressDialog* GetProgress() const { return progress; }

    // True (and says so) when there are more photos than "/EmailPreferences/MaxPhotos" allows.
    bool CheckMaxPhotos();
    // True (and says so) when there is no photo to send.
    bool CheckNoPhotos();
    void RefreshProviderChoice();
    void SetComposeProvider(const MailProvider& provider);
    int GetPhotoCount() const;

    MailProviderList& GetProviders() { return *providers; }
    MailPreferences& GetPreferences() { return *preferences; }
    int GetPictureSize() const { return pictureSize; }
    void SetPictureSize(int size) { pictureSize = size; }

    EmailPhotosPanel* GetPhotosPanel() const { return photosPanel; }
    SelectSendingMethodPanel* GetMethodPanel() const { return methodPanel; }
    AdvancedSettingsPanel* GetSmtpPanel() const { return smtpPanel; }
    ComoposeEmailPanel* GetComposePanel() const { return composePanel; }

    void OnLanguageChanged() override;
    void UpdateTitle() override;
    void OnProgressCancel() override;

private:
    void CancelWork();
    void OnEmailWizard(wxCommandEvent& event);

    AdvancedSettingsPanel* smtpPanel = nullptr;
    EmailPhotosPanel* photosPanel = nullptr;
    SelectSendingMethodPanel* methodPanel = nullptr;
    ComoposeEmailPanel* composePanel = nullptr;
    std::unique_ptr<MailProviderList> providers;
    std::unique_ptr<MailPreferences> preferences;
    int currentPage = 0;
    int previousPage = 0;
    int pictureSize = 0;
    ProgressDialog* progress = nullptr;
    uint16_t progressCount = 0;
    int progressTotal = 0;
};
