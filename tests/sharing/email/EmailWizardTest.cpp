// The e-mail wizard as a user meets it, under a real display: the photo strip and the pages, the copies
// made on its worker, the recording mail client and a real SMTP server on the loopback.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <fstream>
#include <sstream>

#include "app/common/NetworkUtils.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "sharing/SharingRegistration.h"
#include "sharing/email/EmailPhotoWizard.h"
#include "sharing/email/EmailWizardPages.h"
#include "tests/peers/LoopbackSmtpServer.h"
#include "tests/peers/MailMessageReader.h"
#include "tests/sharing/email/EmailTestSupport.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PumpUntil.h"
#include "ui/ProgressDialog.h"
#include "ui/XMLBitmapButton.h"
#include "ui/wxTrnspStaticText.h"
#include "views/PhotoWizardOpeners.h"
#include "VynTestPaths.h"

namespace {

// The lambda is called on the spot, so the setup is built and handed over while static objects are
// initialised, before a test body runs. The constant exists only to give that call a place at
// namespace scope.
const bool registered = AddGuiTestEnvironment([] {
    GuiTestSetup setup;
    setup.programName = "email_wizard_tests";
    // The fixture deletes whole configuration groups and the tests write providers, so the XDG and
    // home variables are pointed away from the real home of whoever runs the tests.
    setup.privateFolders = {{"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}, {"HOME", "home"}};
    setup.logToStderr = true;
    setup.threadRegistry = true;
    setup.eventLoop = true;
    // Kept as a callable, so the wxString is made when the folder is asked for and not during
    // static initialisation.
    setup.graphicsFolder = [] { return wxString(wxT(VYN_SOURCE_DIR "/resources")); };
    return setup;
}());

void Drain()
{
    // Handling one queued event can queue another, so a single round would leave work behind. This
    // does not wait for anything: results from a worker or a server need PumpUntil.
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

void Click(wxWindow* page, int id)
{
    // The event goes straight to the page's handler, without mouse or focus, so the page need not
    // be the one on show. ProcessEvent returns when the handler has run; Drain then delivers what
    // the handler queued.
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(page);
    page->GetEventHandler()->ProcessEvent(event);
    Drain();
}

// Searches the live windows by name. A wizard given to Destroy() is deleted only in idle time, so
// it can still be found until the next Drain.
bool WizardOpen() { return wxWindow::FindWindowByName(wxT("Email Wizard")) != nullptr; }

// Gives each test an owner frame, an empty photo list, a folder for files and a known
// configuration. The wizards work on the fixture's list, so the windows have to be gone before the
// list is deleted.
class EmailWizardTest : public ::testing::Test
{
protected:
    EmailWizardTest() : node(new NodeDisk()), photos(new ContentItemList(node)), folder(MakeGuiTestFolder(wxT("mail")))
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("owner"), wxPoint(0, 0), wxSize(300, 200));
        frame->Show();
        wxConfigBase* config = wxConfigBase::Get();
        // The configuration outlives a single test. Without this a provider or preference stored
        // by one test would change which page the next one lands on.
        for (const wxChar* group : {wxT("/EmailProviders"), wxT("/EmailPreferences"), wxT("/PictureScaling")})
            config->DeleteGroup(group);
        // These two values are what the label "Medium (1024 x 768)" is checked against, and the
        // bound for copies made at that size.
        config->Write(wxT("/PictureScaling/MediumWidth"), 1024L);
        config->Write(wxT("/PictureScaling/MediumHeight"), 768L);
        NetworkSettings settings;
        // The sends over StartTls have to accept the loopback server's certificate, which no
        // public authority issued; this bundle names the test authority instead.
        settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
        SetNetworkSettings(settings);
    }
    ~EmailWizardTest() override
    {
        // Destroy() on a top-level window queues the deletion for idle time, so the list is not
        // changed under the loop. The owner frame is left for last.
        for (wxWindow* window : wxTopLevelWindows)
            if (window != frame)
                window->Destroy();
        frame->Destroy();
        // The queued deletions take place here, while the photo list the wizards were opened on
        // still exists. Deleting the list first would leave them with a dangling pointer.
        Drain();
        delete photos;
        delete node;
    }

    void AddPhotos(int count, int width = 64, int height = 48)
    {
        for (int i = 0; i < count; ++i) {
            // The number follows the list's length, so a second call goes on where the first
            // stopped: with 3 photos in the list the next file is photo04.jpg. After Clear() the
            // numbering starts again at photo01.jpg.
            const wxString name = wxString::Format(wxT("photo%02d.jpg"), static_cast<int>(photos->GetCount()) + 1);
            photos->AddUnique(new CIPhoto(WritePhoto(folder, name, width, height)), true);
        }
    }
    void UseDefaultClient()
    {
        // With both entries stored, Next on the photos page skips the choice of a sending method
        // and goes directly to the mail client.
        wxConfigBase::Get()->Write(wxT("/EmailPreferences/EmailDefaultsSet"), true);
        wxConfigBase::Get()->Write(wxT("/EmailPreferences/IsWebmail"), false);
    }
    EmailPhotoWizard* Open()
    {
        // Gives nullptr while another wizard is open, which is why tests that open several in turn
        // destroy and drain the old one first.
        EmailPhotoWizard* wizard = EmailPhotoWizard::Open(frame, photos);
        Drain();
        return wizard;
    }
    // A look at the screen for a person, only when VYN_SCREENSHOT_DIR names a folder. A window that
    // lives only while work runs gets a short settling time, or it is gone before the shot.
    void Screenshot(const char* name, int settleSteps = 40)
    {
        const char* keep = getenv("VYN_SCREENSHOT_DIR");
        // In an ordinary run this returns at once, so no test may rely on the events that the
        // settling loop below would process.
        if (!keep)
            return;
        // Each step sleeps 20 ms: the default 40 steps take at least 800 ms, the 5 steps used for
        // progress windows at least 100 ms. Work goes on meanwhile, since events are processed
        // between the sleeps.
        for (int i = 0; i < settleSteps; ++i) {
            Drain();
            wxYield();
            wxMilliSleep(20);
        }
        wxArrayString output;
        // Waits for the shot to be written before the test moves on. The exit status is not looked
        // at, so a missing import tool does not fail a test by itself.
        wxExecute(wxT("import -window root ") + wxString::FromUTF8(keep) + wxT("/") + name + wxT(".png"), output,
                  wxEXEC_SYNC);
    }

    // Parent of the wizards, and the one window that the destructor's sweep passes over.
    wxFrame* frame;
    // Must stay declared before photos: members are initialised in order of declaration, and the
    // list is built from this node. The destructor deletes the two in the reverse order.
    NodeDisk* node;
    ContentItemList* photos;
    wxString folder;
};

// The pixels of a control as the display shows them, read back from the screen.
wxImage OnScreen(wxWindow* control)
{
    // Refresh only marks the control as dirty and Update asks for the paint now. The display still
    // needs time to show it, so the loop below spends at least 20 x 10 ms = 200 ms.
    control->Refresh();
    control->Update();
    for (int i = 0; i < 20; ++i) {
        Drain();
        wxYield();
        wxMilliSleep(10);
    }
    // Screen coordinates, because the shot is cut out of the root window. Whatever covers the
    // control would be in the picture too, so the window has to be in front.
    const wxRect r = control->GetScreenRect();
    const wxString file = wxFileName::CreateTempFileName(wxT("control")) + wxT(".png");
    wxArrayString output;
    wxExecute(wxString::Format(wxT("import -window root -crop %dx%d+%d+%d +repage %s"), r.width, r.height, r.x, r.y,
                               file),
              output, wxEXEC_SYNC);
    // The shot is read into memory first, so the file can be removed before the image is returned.
    wxImage image;
    image.LoadFile(file, wxBITMAP_TYPE_PNG);
    wxRemoveFile(file);
    return image;
}

// Pixels of the theme's selection colour (a strong blue): the fill of a chosen button or a ticked box, of
// which an unchosen one shows at most a thin outline.
int MarkPixels(const wxImage& image)
{
    int count = 0;
    // The comparison adds 1 or 0 for each pixel. Red 50, green 130, blue 230 counts, as 230 > 130
    // and 130 < 180. White does not, as 255 is not above 335. A pale blue of 140, 200, 250 passes
    // the first test but fails on green.
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            count += image.GetBlue(x, y) > image.GetRed(x, y) + 80 && image.GetGreen(x, y) < 180;
    return count;
}

// Whether the display comes to show the control with its mark (at least 80 pixels of the selection colour)
// or without it (under 40): a repaint reaches the screen in its own time on a busy machine.
bool ShowsMark(wxWindow* control, bool marked, const char* what)
{
    // Each try takes a new picture, so one early repaint does not decide the result. Between the
    // limits, say at 60 pixels, neither state is accepted and the polling goes on.
    return PumpUntil([&] {
        const int pixels = MarkPixels(OnScreen(control));
        return marked ? pixels >= 80 : pixels < 40;
    }, what);
}

// A chosen radio button and a ticked box look chosen: the display shows them otherwise than unchosen ones.
TEST_F(EmailWizardTest, ChosenButtonsAndTickedBoxesShowTheirMarks)
{
    AddPhotos(1, 800, 600);
    MessageBoxRecorder boxes;
    EmailPhotoWizard* wizard = Open();
    ASSERT_NE(wizard, nullptr);
    // The pictures are taken from the whole screen, so a window lying over the wizard would be
    // measured in its place.
    wizard->Raise();
    wxRadioButton* small = wizard->GetPhotosPanel()->GetSizeButton(0);
    wxRadioButton* medium = wizard->GetPhotosPanel()->GetSizeButton(1);
    ASSERT_TRUE(small->GetValue());
    EXPECT_TRUE(ShowsMark(small, true, "the size button's dot"));
    // Choosing one radio button clears the others of its group, which is how the small size loses
    // its dot here without being touched.
    medium->SetValue(true);
    ASSERT_FALSE(small->GetValue());
    EXPECT_TRUE(ShowsMark(small, false, "the size button without its dot"));

    Click(wizard->GetPhotosPanel(), 10012);
    // No preferences are stored in this test, so Next has to ask for the sending method.
    ASSERT_EQ(wizard->GetCurrentPage(), EmailPhotoWizard::SendPage);
    SelectSendingMethodPanel* method = wizard->GetMethodPanel();
    ASSERT_TRUE(method->GetClientButton()->GetValue());
    EXPECT_TRUE(ShowsMark(method->GetClientButton(), true, "the sending method's dot"));
    method->GetWebmailButton()->SetValue(true);
    EXPECT_TRUE(ShowsMark(method->GetClientButton(), false, "the sending method without its dot"));
    wxCheckBox* remember = method->GetRememberBox();
    // SetValue() on a radio button or a check box sends no event, so the page does not react to
    // the choice of webmail above. The box is enabled by hand, as a greyed one need not show the
    // selection colour.
    remember->Enable();
    remember->SetValue(false);
    EXPECT_TRUE(ShowsMark(remember, false, "the remember box without its tick"));
    remember->SetValue(true);
    EXPECT_TRUE(ShowsMark(remember, true, "the remember box's tick"));
    Screenshot("email-method-marks");
    wizard->Close(true);
    Drain();
}

TEST_F(EmailWizardTest, ThreePhotosGoToTheDefaultMailClient)
{
    // Smaller than the Medium size chosen below, to show that a photo which already fits is not
    // enlarged.
    AddPhotos(3, 800, 600);
    UseDefaultClient();
    RecordingMailClient client(folder);
    MessageBoxRecorder boxes;
    EmailPhotoWizard* wizard = Open();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->GetTitle(), wxT("Email photos (3 photos)"));
    EXPECT_EQ(wizard->GetPhotosPanel()->GetSizeButton(1)->GetLabel(), wxT("Medium (1024 x 768)"));
    EXPECT_EQ(wizard->GetPhotosPanel()->GetSizeButton(0)->GetLabel(), wxT("Small (faster download)"));
    EXPECT_TRUE(wizard->GetPhotosPanel()->GetSizeButton(0)->GetValue());
    Screenshot("email-photos-page");

    wizard->GetPhotosPanel()->GetSizeButton(1)->SetValue(true);
    Click(wizard->GetPhotosPanel(), 10012);
    // The copies are made on a worker, so the click returns before the mail client has run. The
    // arguments may be read only after the wizard has closed.
    ASSERT_TRUE(PumpUntil([] { return !WizardOpen(); }, "the wizard to close"));
    EXPECT_TRUE(boxes.boxes.empty());
    const std::vector<std::string> args = client.Arguments();
    // Four leading arguments and then one pair per photo: 4 + 2 x 3 = 10. This must be an ASSERT,
    // since the lines below index into the vector.
    ASSERT_EQ(args.size(), 10u);
    EXPECT_EQ(args[0], "--subject");
    EXPECT_EQ(args[3], "");
    // For the last photo, i = 2, the pair is args[8] and args[9].
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(args[4 + 2 * i], "--attach");
        // The copy has the original's 800 x 600, which lies within 1024 x 768.
        EXPECT_EQ(IdentifyPhoto(wxString::FromUTF8(args[5 + 2 * i])), "800 600 75");
    }
}

TEST_F(EmailWizardTest, PhotoCountLimitsAndAnEmptyList)
{
    // Without an entry the limit is 10, so 10 photos open quietly and 11 bring a box. A stored
    // limit of 0 is honoured, so even one photo is too many. An empty list opens without a box and
    // is reported only on Next.
    struct Case {
        int photos;
        long maxPhotos;  // -1: no entry
        size_t boxesAtOpen;
    } cases[] = {{10, -1, 0}, {11, -1, 1}, {1, 0, 1}, {0, -1, 0}};
    for (const Case& c : cases) {
        // The rows share one fixture, so the photos, the limit and the wizard of the previous row
        // have to be cleared away in the loop.
        photos->Clear();
        AddPhotos(c.photos);
        UseDefaultClient();
        // The entry is left out altogether for -1, because a missing limit and a stored 0 lead to
        // different results.
        if (c.maxPhotos >= 0)
            wxConfigBase::Get()->Write(wxT("/EmailPreferences/MaxPhotos"), c.maxPhotos);
        RecordingMailClient client(folder);
        MessageBoxRecorder boxes;
        EmailPhotoWizard* wizard = Open();
        ASSERT_NE(wizard, nullptr);
        ASSERT_EQ(boxes.boxes.size(), c.boxesAtOpen) << c.photos;
        if (c.boxesAtOpen) {
            EXPECT_EQ(boxes.boxes[0].title, wxT("Email Error"));
        }
        // The rows that must not proceed. Next adds one box to those shown at opening: 11 photos
        // give 1 + 1 = 2, the empty list 0 + 1 = 1, and no copying starts. For 10 photos Next is
        // not pressed.
        if (c.boxesAtOpen || c.photos == 0) {
            Click(wizard->GetPhotosPanel(), 10012);
            EXPECT_EQ(boxes.boxes.size(), c.boxesAtOpen + 1);
            EXPECT_FALSE(wizard->GetPhotosPanel()->IsResizing());
            if (c.photos == 0) {
                EXPECT_EQ(boxes.boxes.back().message,
                          wxT("No images selected for email. Please add some images and try again."));
            } else if (c.maxPhotos < 0) {
                EXPECT_EQ(boxes.boxes.back().message,
                          wxT("Too many photos for emailing.\nMaximum allowed is 10.\nPlease remove some before "
                              "proceeding."));
            }
        }
        // Only one wizard can be open at a time, so the old one must really be deleted, not just
        // queued, before the next row calls Open().
        wizard->Destroy();
        Drain();
        // Otherwise the 0 stored for the third row would still apply to the fourth.
        wxConfigBase::Get()->DeleteEntry(wxT("/EmailPreferences/MaxPhotos"));
    }
}

TEST_F(EmailWizardTest, NextLeadsToTheRightPageForTheStoredChoice)
{
    AddPhotos(1);
    wxConfigBase* config = wxConfigBase::Get();
    // Two providers that differ in what they need: Home asks for authentication and has a login
    // but no password here, while Open has just a server name and can go on to composing at once.
    config->Write(wxT("/EmailProviders/Home/SMTP"), wxT("smtp.home.example"));
    config->Write(wxT("/EmailProviders/Home/authentication"), true);
    config->Write(wxT("/EmailProviders/Home/login"), wxT("me@home.example"));
    config->Write(wxT("/EmailProviders/Open/SMTP"), wxT("open.example"));
    struct Case {
        const char* what;
        // An int and not a bool, so that a missing entry can be told from a stored false.
        int defaultsSet;  // -1: no entry
        int webmail;
        const char* provider;
        int page;
    } cases[] = {
        {"nothing chosen", -1, -1, nullptr, EmailPhotoWizard::SendPage},
        {"webmail without password", 1, 1, "Home", EmailPhotoWizard::SendPage},
        {"webmail without login needed", 1, 1, "Open", EmailPhotoWizard::ComposePage},
    };
    for (const Case& c : cases) {
        // Only the preferences are reset between rows; both providers stay stored.
        config->DeleteGroup(wxT("/EmailPreferences"));
        if (c.defaultsSet >= 0)
            config->Write(wxT("/EmailPreferences/EmailDefaultsSet"), c.defaultsSet != 0);
        if (c.webmail >= 0)
            config->Write(wxT("/EmailPreferences/IsWebmail"), c.webmail != 0);
        if (c.provider)
            config->Write(wxT("/EmailPreferences/WebmailProvider"), wxString::FromUTF8(c.provider));
        EmailPhotoWizard* wizard = Open();
        ASSERT_NE(wizard, nullptr);
        Click(wizard->GetPhotosPanel(), 10012);
        // EXPECT and not ASSERT, so that a wrong page in one row still lets the wizard be
        // destroyed and the other rows run.
        EXPECT_EQ(wizard->GetCurrentPage(), c.page) << c.what;
        if (c.page == EmailPhotoWizard::ComposePage) {
            // A provider without a login names its server.
            EXPECT_EQ(wizard->GetComposePanel()->GetTitle()->GetLabel(), wxT("Compose email from open.example"));
        }
        wizard->Destroy();
        Drain();
    }
}

TEST_F(EmailWizardTest, AddingAProviderAndSendingThroughIt)
{
    // Twelve megapixels each, far beyond the Medium size, so the attachments' sizes at the end can
    // tell copies from originals.
    AddPhotos(3, 4000, 3000);
    LoopbackSmtpServer server(LoopbackSmtpServer::Security::StartTls);
    server.SetAccount("ann@example.com", "letmein");
    MessageBoxRecorder boxes;
    EmailPhotoWizard* wizard = Open();
    ASSERT_NE(wizard, nullptr);
    wizard->GetPhotosPanel()->GetSizeButton(1)->SetValue(true);
    Click(wizard->GetPhotosPanel(), 10012);
    ASSERT_EQ(wizard->GetCurrentPage(), EmailPhotoWizard::SendPage);
    SelectSendingMethodPanel* method = wizard->GetMethodPanel();
    EXPECT_EQ(method->GetActionButton()->GetCaption(), wxT("Send"));
    EXPECT_TRUE(method->GetClientButton()->GetValue());
    EXPECT_FALSE(method->GetWebmailButton()->GetValue());
    Screenshot("email-method-page");

    // Leaves the sending method page for the SMTP settings, where a new provider is entered.
    Click(method, 10016);
    ASSERT_EQ(wizard->GetCurrentPage(), EmailPhotoWizard::SmtpPage);
    AdvancedSettingsPanel* smtp = wizard->GetSmtpPanel();
    smtp->GetDescriptionField()->SetValue(wxT("Loopback"));
    smtp->GetServerField()->SetValue(wxT("127.0.0.1"));
    EXPECT_FALSE(smtp->GetPortField()->IsEnabled());
    // The event carries no checked state and yet enables the port field: the page switches over on
    // each such event. A second one would disable the field again.
    wxCommandEvent toggle(wxEVT_CHECKBOX, 10024);
    smtp->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_TRUE(smtp->GetPortField()->IsEnabled());
    // The loopback server has its own port, so the custom port has to be switched on first.
    smtp->GetPortField()->SetValue(wxString::Format(wxT("%d"), server.Port()));
    smtp->GetLoginField()->SetValue(wxT("ann@example.com"));
    Screenshot("email-smtp-page");
    Click(smtp, 10031);
    ASSERT_EQ(wizard->GetCurrentPage(), EmailPhotoWizard::SendPage);
    EXPECT_TRUE(boxes.boxes.empty());
    // Storing the provider returns to the sending page with the new entry already selected; the
    // test does not pick it.
    EXPECT_EQ(method->GetProviderChoice()->GetStringSelection(), wxT("Loopback"));

    method->GetAddressField()->SetValue(wxT("ann@example.com"));
    method->GetPasswordField()->SetValue(wxT("letmein"));
    // The default client was chosen when the page first appeared, and the test has not touched
    // either button. The page itself has moved the choice to webmail.
    EXPECT_TRUE(method->GetWebmailButton()->GetValue());
    method->GetRememberBox()->SetValue(true);
    // Empties the record, so that a box found later belongs to a later step.
    boxes.boxes.clear();
    Click(method, 10040);
    ASSERT_EQ(wizard->GetCurrentPage(), EmailPhotoWizard::ComposePage);
    ComoposeEmailPanel* compose = wizard->GetComposePanel();
    EXPECT_EQ(compose->GetTitle()->GetLabel(), wxT("Compose email from ann@example.com"));
    compose->GetRecipientField()->SetValue(wxT("bob@example.org"));
    // A character outside ASCII, two bytes in UTF-8, has to survive the encoding of the mail
    // header and come back as the same bytes.
    compose->GetSubjectField()->SetValue(wxString::FromUTF8("Ferien \xC3\xBC"));
    compose->GetBodyField()->SetValue(wxT("one\ntwo\nthree"));
    Screenshot("email-compose-page");
    boxes.boxes.clear();
    Click(compose, 10034);
    Screenshot("email-compose-progress", 5);
    ASSERT_TRUE(PumpUntil([&] { return !WizardOpen(); }, "the wizard to close"));
    // Checked before the first message is read, as indexing an empty list would be undefined. It
    // also shows that one click makes one message.
    ASSERT_EQ(server.Messages().size(), 1u);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().message, wxT("Email sent successfuly."));
    EXPECT_EQ(boxes.boxes.back().title, wxT("Done"));
    const SmtpPeerMessage got = server.Messages()[0];
    EXPECT_TRUE(got.tls);
    EXPECT_EQ(got.login, "ann@example.com");
    const ReadMail mail = ReadMailMessage(got.data);
    EXPECT_EQ(mail.from, "ann@example.com");
    EXPECT_EQ(mail.to, "bob@example.org");
    EXPECT_EQ(mail.subject, "Ferien \xC3\xBC");
    // The line breaks of a body change form on their way through SMTP; the reader must see the
    // typed three lines again.
    EXPECT_EQ(mail.body, "one\ntwo\nthree");
    ASSERT_EQ(mail.attachments.size(), 3u);
    EXPECT_EQ(mail.attachments[0].fileName, "photo01.jpg");
    for (const ReadMailAttachment& file : mail.attachments)
        EXPECT_LT(file.size, 400000u);  // 1024 x 768 copies, not the 12 MP originals

    // "Remember" kept the password in the keyring and the address in the configuration, nothing else.
    EXPECT_EQ(KeyringLookup("EmailProviders/Loopback", "ann@example.com"), "letmein");
    const std::string stored = GroupValues(wxT("/EmailProviders/Loopback"));
    EXPECT_NE(stored.find("login=ann@example.com"), std::string::npos) << stored;
    // Searches the text of the whole group and not one entry, so a password stored under another
    // key would be found too.
    EXPECT_EQ(stored.find("letmein"), std::string::npos) << stored;
    // The copies went with the message.
    EXPECT_EQ(server.Messages().size(), 1u);
}

TEST_F(EmailWizardTest, AFailedSendBringsTheWizardBackWithTheMessage)
{
    AddPhotos(1);
    LoopbackSmtpServer server(LoopbackSmtpServer::Security::StartTls);
    server.SetAccount("ann@example.com", "letmein");
    // The login succeeds and the refusal comes only at the recipient, late in the dialogue, so the
    // wizard has to come back from a send that was well under way.
    server.SetFault(LoopbackSmtpServer::Fault::RefuseRecipient);
    wxConfigBase* config = wxConfigBase::Get();
    // The provider is put into the configuration before the wizard opens, without a login, so the
    // address and password have to be typed on the page.
    config->Write(wxT("/EmailProviders/Loopback/SMTP"), wxT("127.0.0.1"));
    config->Write(wxT("/EmailProviders/Loopback/port"), static_cast<long>(server.Port()));
    config->Write(wxT("/EmailProviders/Loopback/authentication"), true);
    MessageBoxRecorder boxes;
    EmailPhotoWizard* wizard = Open();
    ASSERT_NE(wizard, nullptr);
    Click(wizard->GetPhotosPanel(), 10012);
    SelectSendingMethodPanel* method = wizard->GetMethodPanel();
    method->GetAddressField()->SetValue(wxT("ann@example.com"));
    Click(method, 10040);
    // The box is there when Click returns, since this check needs no server. The wizard stays on
    // the sending page, where the password is then typed.
    ASSERT_EQ(boxes.boxes.size(), 1u);  // no password for a provider that needs one
    EXPECT_EQ(boxes.boxes[0].message, wxT("This email provider requires authentication"));
    method->GetPasswordField()->SetValue(wxT("letmein"));
    Click(method, 10040);
    ASSERT_EQ(wizard->GetCurrentPage(), EmailPhotoWizard::ComposePage);
    ComoposeEmailPanel* compose = wizard->GetComposePanel();

    // An @ and a dot are not enough, as the first row shows. The third row holds a line break that
    // would otherwise put a second command into the SMTP dialogue. The accepted address must stay
    // last: its send goes on after the loop and is awaited there.
    struct Recipient {
        const char* text;
        bool accepted;
    } recipients[] = {{"a@b.c", false}, {"nobody", false}, {"a@b.cd\nRCPT TO:<e@f.gh>", false}, {"ab@c.de", true}};
    for (const Recipient& r : recipients) {
        boxes.boxes.clear();
        compose->GetRecipientField()->SetValue(wxString::FromUTF8(r.text));
        compose->GetBodyField()->SetValue(wxT("kept text"));
        Click(compose, 10034);
        // A bad address is reported within the click and no copying starts. The accepted row is
        // not checked here, because its outcome arrives later.
        if (!r.accepted) {
            ASSERT_EQ(boxes.boxes.size(), 1u) << r.text;
            EXPECT_EQ(boxes.boxes[0].title, wxT("Error!"));
            EXPECT_FALSE(compose->IsResizing());
        }
    }
    // The one box awaited here is the server's refusal, as the record was emptied before the
    // accepted address was sent.
    ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }, "a message box"));
    ASSERT_TRUE(WizardOpen());
    EXPECT_TRUE(wizard->IsShown());
    EXPECT_NE(boxes.boxes.back().message.Find(wxT("Sending message failed.")), wxNOT_FOUND);
    EXPECT_NE(boxes.boxes.back().message.Find(wxT("refused")), wxNOT_FOUND);
    // The typed text is still in the fields, so the user can correct the address without writing
    // the message again.
    EXPECT_EQ(compose->GetRecipientField()->GetValue(), wxT("ab@c.de"));
    EXPECT_EQ(compose->GetBodyField()->GetValue(), wxT("kept text"));
    EXPECT_TRUE(server.Messages().empty());
}

// The wizard on its compose page for the provider "Loopback" of the server, the message typed.
ComoposeEmailPanel* ComposeThrough(EmailPhotoWizard* wizard, const wxString& address, const wxString& password)
{
    // The click goes to the photos panel whichever page is on show, so this also works for a
    // wizard that already stands on the sending page.
    Click(wizard->GetPhotosPanel(), 10012);
    SelectSendingMethodPanel* method = wizard->GetMethodPanel();
    // No provider is picked here; the page's own selection counts. Loopback therefore has to be
    // the only provider or the selected one.
    method->GetAddressField()->SetValue(address);
    method->GetPasswordField()->SetValue(password);
    Click(method, 10040);
    // ASSERT macros need a function returning void, so a wrong page is reported as nullptr and the
    // caller asserts on that.
    if (wizard->GetCurrentPage() != EmailPhotoWizard::ComposePage)
        return nullptr;
    ComoposeEmailPanel* compose = wizard->GetComposePanel();
    compose->GetRecipientField()->SetValue(wxT("bob@example.org"));
    compose->GetBodyField()->SetValue(wxT("kept text"));
    return compose;
}

void WriteLoopbackProvider(const LoopbackSmtpServer& server, bool authentication)
{
    // Called before the wizard opens. No login is stored, so with authentication on the typed
    // address serves as the login.
    wxConfigBase* config = wxConfigBase::Get();
    config->Write(wxT("/EmailProviders/Loopback/SMTP"), wxT("127.0.0.1"));
    config->Write(wxT("/EmailProviders/Loopback/port"), static_cast<long>(server.Port()));
    config->Write(wxT("/EmailProviders/Loopback/authentication"), authentication);
}

// Counts the turns of a quick timer: it only fires while the event loop runs.
struct TimerTurns : wxTimer {
    // Runs every 10 ms from construction on. The timer stops when the object is destroyed, at the
    // end of the test that holds it.
    TimerTurns() { Start(10); }
    // Overriding Notify means that no event handler has to be bound or outlive the timer.
    void Notify() override { ++turns; }
    int turns = 0;
};

// While a slow server keeps the send waiting, the windows keep working, the progress window says what
// goes on, and the message goes once the server answers.
TEST_F(EmailWizardTest, TheWindowsKeepWorkingWhileASlowServerIsReached)
{
    AddPhotos(1);
    LoopbackSmtpServer server(LoopbackSmtpServer::Security::StartTls);
    server.SetAccount("ann@example.com", "letmein");
    // The server takes the connection but says nothing, so the send hangs at its very first read
    // for as long as the test wants.
    server.HoldGreeting(true);
    WriteLoopbackProvider(server, true);
    MessageBoxRecorder boxes;
    EmailPhotoWizard* wizard = Open();
    ASSERT_NE(wizard, nullptr);
    ComoposeEmailPanel* compose = ComposeThrough(wizard, wxT("ann@example.com"), wxT("letmein"));
    ASSERT_NE(compose, nullptr);
    TimerTurns timer;
    Click(compose, 10034);
    ASSERT_TRUE(PumpUntil([&] { return server.WaitingSessions() == 1; }, "the send to wait for the server"));
    const int turnsBefore = timer.turns;
    // Twenty more turns take at least 200 ms of a running event loop. If the send blocked the main
    // thread the count would stand still and this wait would fail.
    ASSERT_TRUE(PumpUntil([&] { return timer.turns >= turnsBefore + 20; }, "the timer to keep firing"));
    EXPECT_EQ(server.WaitingSessions(), 1u);  // all the while the server held the send
    ASSERT_NE(wizard->GetProgress(), nullptr);
    EXPECT_EQ(wizard->GetProgress()->GetMessageText()->GetLabel(), wxT("Sending email to bob@example.org."));
    Screenshot("email-sending-progress", 5);
    // Only now can the send go on; until here no outcome was possible, so the checks above do not
    // depend on timing.
    server.HoldGreeting(false);
    ASSERT_TRUE(PumpUntil([&] { return !WizardOpen(); }, "the wizard to close after the send"));
    ASSERT_EQ(server.Messages().size(), 1u);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().message, wxT("Email sent successfuly."));
}

// Cancel in the progress window ends the send at once; the message stays typed and goes on the next Send.
TEST_F(EmailWizardTest, CancelEndsASendThatWaitsForTheServer)
{
    AddPhotos(1);
    LoopbackSmtpServer server(LoopbackSmtpServer::Security::StartTls);
    server.HoldGreeting(true);
    // No authentication, so the empty password passed below does not stop the wizard on the
    // sending page.
    WriteLoopbackProvider(server, false);
    MessageBoxRecorder boxes;
    EmailPhotoWizard* wizard = Open();
    ASSERT_NE(wizard, nullptr);
    ComoposeEmailPanel* compose = ComposeThrough(wizard, wxT("ann@example.com"), wxString());
    ASSERT_NE(compose, nullptr);
    Click(compose, 10034);
    // Waits until the connection is held by the server and the page reports the send, so that
    // Cancel meets a send in progress and not the copying before it.
    ASSERT_TRUE(PumpUntil([&] { return server.WaitingSessions() == 1 && compose->IsSending(); },
                          "the send to wait for the server"));
    ASSERT_NE(wizard->GetProgress(), nullptr);
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    wizard->GetProgress()->GetEventHandler()->ProcessEvent(cancel);
    // The greeting is still held back, so the send can end only through Cancel and not through an
    // answer of the server.
    ASSERT_TRUE(PumpUntil([&] { return !compose->IsSending() && !wizard->GetProgress(); }, "the send to end"));
    // Gives late results of the cancelled send a chance to arrive; they must neither show a box
    // nor close the wizard.
    for (int i = 0; i < 20; ++i)
        Drain();
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_TRUE(WizardOpen());
    EXPECT_TRUE(wizard->IsShown());
    EXPECT_EQ(compose->GetBodyField()->GetValue(), wxT("kept text"));
    server.HoldGreeting(false);
    // Releasing the greeting must not let the cancelled message through after all.
    EXPECT_TRUE(server.Messages().empty());

    // Nothing is typed again: the second send uses the fields as the first one left them.
    Click(compose, 10034);
    ASSERT_TRUE(PumpUntil([&] { return !WizardOpen(); }, "the wizard to close after the second send"));
    // One message for two sends, so the cancelled one left no trace on the server.
    ASSERT_EQ(server.Messages().size(), 1u);
    EXPECT_EQ(boxes.boxes.back().message, wxT("Email sent successfuly."));
}

// The server is logged in to with the login of the SMTP settings page; the typed address is the sender.
TEST_F(EmailWizardTest, TheLoginOfTheSettingsPageSignsInAndTheAddressSends)
{
    AddPhotos(1);
    LoopbackSmtpServer server(LoopbackSmtpServer::Security::StartTls);
    // The account's name differs from the sender's address on purpose: if the address were used to
    // log in, the server would refuse it.
    server.SetAccount("ann-smtp-7", "letmein");
    MessageBoxRecorder boxes;
    EmailPhotoWizard* wizard = Open();
    ASSERT_NE(wizard, nullptr);
    Click(wizard->GetPhotosPanel(), 10012);
    Click(wizard->GetMethodPanel(), 10016);
    ASSERT_EQ(wizard->GetCurrentPage(), EmailPhotoWizard::SmtpPage);
    AdvancedSettingsPanel* smtp = wizard->GetSmtpPanel();
    smtp->GetDescriptionField()->SetValue(wxT("Loopback"));
    smtp->GetServerField()->SetValue(wxT("127.0.0.1"));
    wxCommandEvent toggle(wxEVT_CHECKBOX, 10024);
    smtp->GetEventHandler()->ProcessEvent(toggle);
    smtp->GetPortField()->SetValue(wxString::Format(wxT("%d"), server.Port()));
    smtp->GetLoginField()->SetValue(wxT("ann-smtp-7"));
    Click(smtp, 10031);
    ASSERT_EQ(wizard->GetCurrentPage(), EmailPhotoWizard::SendPage);
    // Set before the helper runs, so the choice has to survive Next being pressed on the photos
    // page again.
    wizard->GetMethodPanel()->GetRememberBox()->SetValue(true);
    ComoposeEmailPanel* compose = ComposeThrough(wizard, wxT("ann@example.com"), wxT("letmein"));
    ASSERT_NE(compose, nullptr);
    EXPECT_EQ(compose->GetTitle()->GetLabel(), wxT("Compose email from ann@example.com"));
    Click(compose, 10034);
    // Waits for a box and not for the wizard to close, since a failure brings a box too; the next
    // line then shows its text.
    ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }, "the send's result"));
    EXPECT_EQ(boxes.boxes.back().message, wxT("Email sent successfuly."));
    ASSERT_EQ(server.Messages().size(), 1u);
    const SmtpPeerMessage got = server.Messages()[0];
    EXPECT_EQ(got.login, "ann-smtp-7");
    // The sender is checked twice, in the SMTP envelope and in the message's own header, as the
    // two are passed separately.
    EXPECT_EQ(got.mailFrom, "ann@example.com");
    EXPECT_EQ(ReadMailMessage(got.data).from, "ann@example.com");
    // Remembered: the login stays the account's, the address is kept beside it.
    const std::string stored = GroupValues(wxT("/EmailProviders/Loopback"));
    EXPECT_NE(stored.find("login=ann-smtp-7"), std::string::npos) << stored;
    EXPECT_NE(stored.find("address=ann@example.com"), std::string::npos) << stored;
    // The password is filed under the login, not under the sender's address.
    EXPECT_EQ(KeyringLookup("EmailProviders/Loopback", "ann-smtp-7"), "letmein");
}

TEST_F(EmailWizardTest, SmtpSettingsPageStoresWhatTheUserGave)
{
    MessageBoxRecorder boxes;
    AddPhotos(1);
    EmailPhotoWizard* wizard = Open();
    ASSERT_NE(wizard, nullptr);
    // The port is read as far as its digits go: "587x" is stored as 587 and "abc" as 0. A login
    // alone turns authentication on. A slash separates groups in a configuration path, so "a/b"
    // would end up as a group b inside a, and it is refused.
    struct Case {
        const char* name;
        const char* portText;
        int toggles;
        const char* login;
        const char* passwordText;
        long port;          // stored; -2: nothing stored
        bool authentication;
        const char* message;
    } cases[] = {
        {"Plain", "25", 0, "", "", 25, false, nullptr},
        {"Custom", "587x", 1, "", "", 587, false, nullptr},
        {"Letters", "abc", 1, "", "", 0, false, nullptr},
        {"Twice", "25", 2, "", "", 25, false, nullptr},
        {"LoginOnly", "25", 0, "me@x.example", "", 25, true, nullptr},
        {"a/b", "25", 0, "", "", -2, false, "The description may not contain"},
        {"", "25", 0, "", "", -2, false, "Please, provide the SMTP server description and details"},
    };
    for (const Case& c : cases) {
        // Leaves the SMTP page and enters it again for each row, since a refused row has left the
        // wizard standing on it.
        wizard->SetPage(EmailPhotoWizard::SendPage);
        wizard->SetPage(EmailPhotoWizard::SmtpPage);
        AdvancedSettingsPanel* smtp = wizard->GetSmtpPanel();
        smtp->GetDescriptionField()->SetValue(wxString::FromUTF8(c.name));
        smtp->GetServerField()->SetValue(wxT("smtp.example"));
        // The port switch can still be on from the row before, as after "Custom" with its one
        // toggle. It is turned off first, so that each row counts its toggles from the same state.
        if (smtp->GetPortField()->IsEnabled()) {
            wxCommandEvent off(wxEVT_CHECKBOX, 10024);
            smtp->GetEventHandler()->ProcessEvent(off);
        }
        for (int i = 0; i < c.toggles; ++i) {
            wxCommandEvent toggle(wxEVT_CHECKBOX, 10024);
            smtp->GetEventHandler()->ProcessEvent(toggle);
        }
        // An odd number of toggles leaves the field enabled, an even number disabled: 1 enables
        // it, 2 bring it back.
        EXPECT_EQ(smtp->GetPortField()->IsEnabled(), c.toggles % 2 == 1);
        smtp->GetPortField()->SetValue(wxString::FromUTF8(c.portText));
        smtp->GetLoginField()->SetValue(wxString::FromUTF8(c.login));
        smtp->GetPasswordField()->SetValue(wxString::FromUTF8(c.passwordText));
        boxes.boxes.clear();
        Click(smtp, 10031);
        const wxString group = wxT("/EmailProviders/") + wxString::FromUTF8(c.name);
        if (c.message) {
            ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
            EXPECT_NE(boxes.boxes[0].message.Find(wxString::FromUTF8(c.message)), wxNOT_FOUND);
            EXPECT_EQ(wizard->GetCurrentPage(), EmailPhotoWizard::SmtpPage);
            // Had the slash been taken as a path, the server would have been stored here.
            EXPECT_FALSE(wxConfigBase::Get()->HasEntry(wxT("/EmailProviders/a/b/SMTP")));
            // A refused row has stored nothing, so the checks of stored values below do not apply
            // to it, and its -2 is not compared.
            continue;
        }
        EXPECT_TRUE(boxes.boxes.empty()) << c.name;
        EXPECT_EQ(wizard->GetCurrentPage(), EmailPhotoWizard::SendPage);
        // The default of -1 is no row's expected value, so a missing entry is not mistaken for the
        // 0 that "abc" stores.
        EXPECT_EQ(wxConfigBase::Get()->ReadLong(group + wxT("/port"), -1), c.port) << c.name;
        EXPECT_EQ(wxConfigBase::Get()->ReadBool(group + wxT("/authentication"), false), c.authentication);
        // A login is kept without its password too; the password never goes into the configuration.
        EXPECT_EQ(wxConfigBase::Get()->Read(group + wxT("/login"), wxString()), wxString::FromUTF8(c.login)) << c.name;
        EXPECT_FALSE(wxConfigBase::Get()->HasEntry(group + wxT("/password")));
    }
    EXPECT_NE(wizard->GetMethodPanel()->GetProviderChoice()->FindString(wxT("Custom")), wxNOT_FOUND);
}

TEST_F(EmailWizardTest, AnotherProviderClearsTheTypedPassword)
{
    wxConfigBase* config = wxConfigBase::Get();
    config->Write(wxT("/EmailProviders/First/SMTP"), wxT("one.example"));
    config->Write(wxT("/EmailProviders/First/login"), wxT("me@one.example"));
    config->Write(wxT("/EmailProviders/Second/SMTP"), wxT("two.example"));
    EmailPhotoWizard* wizard = Open();
    ASSERT_NE(wizard, nullptr);
    // The page exists and is filled from the configuration without being on show, so the test
    // needs neither photos nor a click on Next.
    SelectSendingMethodPanel* method = wizard->GetMethodPanel();
    // A stored login fills the address and picks "Webmail".
    EXPECT_EQ(method->GetAddressField()->GetValue(), wxT("me@one.example"));
    EXPECT_TRUE(method->GetWebmailButton()->GetValue());
    method->GetPasswordField()->SetValue(wxT("for-server-one"));
    // SetSelection() sends no event, so the page would not notice the change; the event a user's
    // choice would cause is sent by hand below. Index 1 is the provider Second.
    method->GetProviderChoice()->SetSelection(1);
    wxCommandEvent chosen(wxEVT_CHOICE, 10015);
    method->GetEventHandler()->ProcessEvent(chosen);
    // A password typed for one server must not be sent to another.
    EXPECT_TRUE(method->GetPasswordField()->GetValue().empty());
    // Second has no stored login, so there is nothing to put in place of the address.
    EXPECT_EQ(method->GetAddressField()->GetValue(), wxT("me@one.example"));
}

TEST_F(EmailWizardTest, CancelDuringTheRunSendsNothingAndNextStartsAfresh)
{
    // Several large photos keep the worker busy long enough for the clicks below to arrive while
    // it runs.
    AddPhotos(5, 3000, 2000);
    UseDefaultClient();
    RecordingMailClient client(folder);
    EmailPhotoWizard* wizard = Open();
    ASSERT_NE(wizard, nullptr);
    wizard->GetPhotosPanel()->GetSizeButton(3)->SetValue(true);
    Click(wizard->GetPhotosPanel(), 10012);
    ASSERT_TRUE(wizard->GetPhotosPanel()->IsResizing());
    ASSERT_NE(wizard->GetProgress(), nullptr);
    Click(wizard->GetPhotosPanel(), 10012);  // a second Next while it runs changes nothing
    // The progress window's Cancel.
    ASSERT_NE(wizard->GetProgress(), nullptr);
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    wizard->GetProgress()->GetEventHandler()->ProcessEvent(cancel);
    Drain();
    // A single Drain is enough, without PumpUntil: the run counts as over, and its progress window
    // is gone, as soon as Cancel has been handled.
    EXPECT_FALSE(wizard->GetPhotosPanel()->IsResizing());
    EXPECT_EQ(wizard->GetProgress(), nullptr);
    // A copy finished just before Cancel may still have an event on its way; it must not start the
    // mail client.
    for (int i = 0; i < 20; ++i)
        Drain();
    EXPECT_TRUE(WizardOpen());
    EXPECT_EQ(wizard->GetCurrentPage(), EmailPhotoWizard::PhotosPage);
    EXPECT_FALSE(client.Ran());

    Click(wizard->GetPhotosPanel(), 10012);
    Screenshot("email-progress", 5);
    ASSERT_TRUE(PumpUntil([] { return !WizardOpen(); }, "the wizard to close"));
    // Exactly five pairs after the four leading arguments, so no copy of the cancelled run is
    // attached as well.
    EXPECT_EQ(client.Arguments().size(), 4u + 2u * 5u);
}

TEST_F(EmailWizardTest, ClosingDuringTheRunStopsTheWorkerFirst)
{
    AddPhotos(5, 3000, 2000);
    UseDefaultClient();
    RecordingMailClient client(folder);
    EmailPhotoWizard* wizard = Open();
    ASSERT_NE(wizard, nullptr);
    Click(wizard->GetPhotosPanel(), 10012);
    ASSERT_TRUE(wizard->GetPhotosPanel()->IsResizing());
    // The worker is still running here. It has to end before the window is deleted, or its results
    // would be delivered to a page that no longer exists.
    wizard->Close(true);
    ASSERT_TRUE(PumpUntil([] { return !WizardOpen(); }, "the wizard to close"));
    // Further rounds after the wizard has gone, in which a leftover event of the worker would show
    // itself.
    for (int i = 0; i < 20; ++i)
        Drain();
    EXPECT_FALSE(client.Ran());
}

TEST_F(EmailWizardTest, AnUnreadablePhotoOrAFailedHandOffKeepsTheWizardOpen)
{
    AddPhotos(1);
    const wxString broken = folder + wxT("/broken.jpg");
    // A file with a photo's name but plain text inside, so it enters the list and fails only when
    // its copy is made.
    std::ofstream(std::string(broken.fn_str())) << "no picture";
    photos->AddUnique(new CIPhoto(broken), true);
    UseDefaultClient();
    RecordingMailClient client(folder);
    MessageBoxRecorder boxes;
    EmailPhotoWizard* wizard = Open();
    ASSERT_NE(wizard, nullptr);
    Click(wizard->GetPhotosPanel(), 10012);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }, "a message box"));
    EXPECT_EQ(boxes.boxes[0].message, wxT("The photo \"broken.jpg\" could not be prepared for email."));
    EXPECT_TRUE(WizardOpen());
    // One readable photo is in the list as well; it is not sent alone when another one fails.
    EXPECT_FALSE(client.Ran());

    photos->Clear();
    AddPhotos(1);
    // The first wizard stayed open after the error and has to be deleted, or the next Open() would
    // return nullptr.
    wizard->Destroy();
    Drain();
    // This client reports failure, so the copies succeed and only the last step goes wrong.
    RecordingMailClient failing(folder, 1);
    wizard = Open();
    boxes.boxes.clear();
    Click(wizard->GetPhotosPanel(), 10012);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }, "a message box"));
    EXPECT_EQ(boxes.boxes[0].message, wxT("The photos could not be handed to your email program."));
    EXPECT_TRUE(WizardOpen());
}

TEST_F(EmailWizardTest, ASecondWizardBringsTheFirstForward)
{
    AddPhotos(2);
    EmailPhotoWizard* first = Open();
    ASSERT_NE(first, nullptr);
    // Moves the first wizard off its opening page, so the test can tell a wizard brought forward
    // from one that was started again.
    first->SetPage(EmailPhotoWizard::SmtpPage);
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(first->GetCurrentPage(), EmailPhotoWizard::SmtpPage);
}

// The photo page's e-mail command takes the selected photos along, or opens an empty wizard when none
// is selected; a list without a current item gets its first one.
TEST_F(EmailWizardTest, PhotoPageCommandTakesTheSelectedPhotos)
{
    // The command's opener is found only after the sharing module has registered it.
    RegisterSharing();
    const PhotoWizardOpener open = FindPhotoWizardOpener(6112);
    ASSERT_NE(open, nullptr);
    AddPhotos(4);
    // No item is current now. The opener has to set the first one, which the check for index 0 in
    // the loop shows.
    photos->SetCurrentIndex(-1);
    struct Case {
        std::vector<int> selected;
        const char* title;
    } cases[] = {
        {{1, 3}, "Email photos (2 photos)"},
        {{}, "Email photos (0 photos)"},
    };
    for (const Case& c : cases) {
        // The selection lives in the photos themselves and would carry over from the row before.
        for (size_t i = 0; i < photos->GetCount(); ++i)
            photos->GetItem(static_cast<long>(i))->selected = false;
        for (int index : c.selected)
            photos->GetItem(index)->selected = true;
        open(photos, frame);
        Drain();
        // The opener's result is not used, so the wizard is looked up by name. The cast gives
        // nullptr if there is no such window or it is of another type.
        auto* wizard = dynamic_cast<EmailPhotoWizard*>(wxWindow::FindWindowByName(wxT("Email Wizard")));
        ASSERT_NE(wizard, nullptr) << c.title;
        EXPECT_EQ(wizard->GetTitle(), wxString::FromUTF8(c.title));
        EXPECT_EQ(wizard->GetPhotoCount(), static_cast<int>(c.selected.size()));
        EXPECT_EQ(photos->GetCurrentIndex(), 0);
        wizard->Destroy();
        Drain();
    }
}

}  // namespace
