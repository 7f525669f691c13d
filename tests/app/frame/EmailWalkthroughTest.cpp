// A new user e-mails three library photos from the photo page of the running program through an SMTP
// provider of their own, the test SMTP server with STARTTLS and a login: the photo page's e-mail
// command, "Email settings", "Advanced", the provider's address and password, then Next, the message
// and Send. Each step leaves a screenshot when VYN_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/AppController.h"
#include "app/VynFrame.h"
#include "app/common/NetworkUtils.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynTreeCtl.h"
#include "sharing/email/EmailPhotoWizard.h"
#include "sharing/email/EmailWizardPages.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/peers/LoopbackSmtpServer.h"
#include "tests/peers/MailMessageReader.h"
#include "ui/ProgressDialog.h"
#include "ui/content/EnvelopeBase.h"

using frametest::Frame;
using frametest::Screenshot;
using frametest::Tree;

namespace {

// Sends the button's command to the page itself and then runs a few rounds of events, so that work
// the handler queued, such as a change of page, is done before the caller checks the result.
void Press(wxWindow* page, int id)
{
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(page);
    page->GetEventHandler()->ProcessEvent(event);
    frametest::Pump(3);
}

}  // namespace

TEST(EmailWalkthrough, ThreePhotosFromThePhotoPageGoThroughTheUsersSmtpProvider)
{
    AppController* controller = AppController::Get();
    // The list below must hold exactly three photos, so the import that brings them in has to be
    // over first.
    ASSERT_TRUE(PumpUntil([&] { return !controller->IsImportRunning(); }, "the first-run import to end"));
    LoopbackSmtpServer server(LoopbackSmtpServer::Security::StartTls);
    // The server's account has to match the login and password typed into the wizard further down.
    server.SetAccount("ann@example.com", "letmein");
    // The current settings are read and written back whole, so only the CA bundle changes.
    NetworkSettings settings = GetNetworkSettings();
    settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
    SetNetworkSettings(settings);
    // Created before the wizard opens: it answers modal boxes that would otherwise block the test,
    // and keeps their texts for the check at the end.
    frametest::ModalRecorder boxes;

    Frame()->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
    controller->SetMode(1);
    Tree()->SelectItem(controller->FindNodeItem(controller->GetDatabaseNode()));
    ContentItemList* shown = frametest::WaitForShownList(3);
    ASSERT_NE(shown, nullptr);
    // The wizard's title counts these: three selected items give "(3 photos)".
    for (size_t i = 0; i < shown->GetCount(); ++i)
        shown->GetItem(static_cast<long>(i))->selected = true;
    wxCommandEvent email(wxEVT_MENU, 6112);
    Frame()->GetPhotoPage()->GetEventHandler()->ProcessEvent(email);
    frametest::Pump(5);
    // The command hands back no pointer, so the wizard is found by its window name; the cast gives
    // null if there is none or it has another type.
    auto* wizard = dynamic_cast<EmailPhotoWizard*>(wxWindow::FindWindowByName(wxT("Email Wizard")));
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->GetTitle(), wxT("Email photos (3 photos)"));
    // The shipped sizes.
    EXPECT_EQ(wizard->GetPhotosPanel()->GetSizeButton(1)->GetLabel(), wxT("Medium (1024 x 768)"));
    Screenshot("email-1-photos-page");

    // "Email settings", then "Advanced": the provider.
    Press(wizard->GetPhotosPanel(), 10010);
    ASSERT_EQ(wizard->GetCurrentPage(), EmailPhotoWizard::SettingsPage);
    SelectSendingMethodPanel* method = wizard->GetMethodPanel();
    Press(method, 10016);
    AdvancedSettingsPanel* smtp = wizard->GetSmtpPanel();
    ASSERT_EQ(wizard->GetCurrentPage(), EmailPhotoWizard::SmtpPage);
    smtp->GetDescriptionField()->SetValue(wxT("My mail"));
    smtp->GetServerField()->SetValue(wxT("127.0.0.1"));
    // The custom port command is sent before the field is filled. The port is whatever the server
    // reports, not a fixed number.
    wxCommandEvent customPort(wxEVT_CHECKBOX, 10024);
    smtp->GetEventHandler()->ProcessEvent(customPort);
    smtp->GetPortField()->SetValue(wxString::Format(wxT("%d"), server.Port()));
    smtp->GetLoginField()->SetValue(wxT("ann@example.com"));
    Screenshot("email-2-smtp-settings");
    Press(smtp, 10031);
    ASSERT_EQ(wizard->GetCurrentPage(), EmailPhotoWizard::SettingsPage);
    // The description typed on the SMTP page is the name under which the provider now appears,
    // already selected.
    EXPECT_EQ(method->GetProviderChoice()->GetStringSelection(), wxT("My mail"));
    method->GetAddressField()->SetValue(wxT("ann@example.com"));
    method->GetPasswordField()->SetValue(wxT("letmein"));
    Screenshot("email-3-sending-method");
    Press(method, 10040);  // "Save"
    ASSERT_EQ(wizard->GetCurrentPage(), EmailPhotoWizard::PhotosPage);

    // Next goes straight to the message now that the provider has its login.
    wizard->GetPhotosPanel()->GetSizeButton(1)->SetValue(true);
    // The size is chosen before Next, while the photos page is still the current one.
    Press(wizard->GetPhotosPanel(), 10012);
    ASSERT_EQ(wizard->GetCurrentPage(), EmailPhotoWizard::ComposePage);
    ComoposeEmailPanel* compose = wizard->GetComposePanel();
    compose->GetRecipientField()->SetValue(wxT("bob@example.org"));
    compose->GetSubjectField()->SetValue(wxT("Our holiday"));
    compose->GetBodyField()->SetValue(wxT("Three from the beach."));
    Screenshot("email-4-compose");
    Press(compose, 10034);
    // A progress window is not required at this point; without one only the screenshot is skipped.
    if (wizard->GetProgress())
        Screenshot("email-5-progress");
    // The wizard is looked up by name again instead of through the pointer, which must not be used
    // once the window has been destroyed.
    ASSERT_TRUE(PumpUntil(
        [] { return wxWindow::FindWindowByName(wxT("Email Wizard")) == nullptr; }, "the e-mail wizard to close"));

    // The count is asserted before the first message is read. Three photos make one message with
    // three attachments, not three messages.
    ASSERT_EQ(server.Messages().size(), 1u);
    const SmtpPeerMessage got = server.Messages()[0];
    // These two show that the message came over the encrypted connection and after the login, not
    // merely that it arrived.
    EXPECT_TRUE(got.tls);
    EXPECT_EQ(got.login, "ann@example.com");
    const ReadMail mail = ReadMailMessage(got.data);
    EXPECT_EQ(mail.to, "bob@example.org");
    EXPECT_EQ(mail.subject, "Our holiday");
    EXPECT_EQ(mail.body, "Three from the beach.");
    EXPECT_EQ(mail.attachments.size(), 3u);
    // back() needs at least one recorded box. Only the last one is compared, so earlier boxes do
    // not fail the test.
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().message, wxT("Email sent successfuly."));
}
