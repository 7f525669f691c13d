/*
 * Checks the messages and animation of the web and mail progress panels on their own, without the
 * library pane. The fixture writes the animation strip and loads an empty skin before it builds
 * both panels in one frame. Tests then send each panel an event carrying a name or address and
 * read the message label back.
 */
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "TreeTestSupport.h"
#include "library/MailProgress.h"
#include "app/common/ProgramEvents.h"
#include "library/WebProgress.h"
#include "ui/ZKAnimateCtl.h"
#include "ui/ZKTrnspStaticText.h"

namespace {

class ProgressPanelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        graphics.WriteImage(wxT("treeprogr_barberbar_16.png"), 60, 16 * 8);
        graphics.LoadSkin("<Controls/>");
        frame = new wxFrame(nullptr, wxID_ANY, wxT("progress"), wxDefaultPosition, wxSize(300, 300));
        web = new WebProgress(frame, 6017);
        mail = new MailProgress(frame, 6019);
        frame->Show();
    }
    void TearDown() override
    {
        // Removes the translations a test may have installed; otherwise the next test would find
        // German messages where it expects English ones.
        ClearCatalogue();
        frame->Destroy();
        RunPendingEvents();
    }
    // The event is handled before Send() returns, so the label can be checked straight away.
    static void Send(wxWindow* panel, wxEventType type, const wxString& text)
    {
        wxCommandEvent event(type);
        event.SetString(text);
        panel->GetEventHandler()->ProcessEvent(event);
    }

    GraphicsFolder graphics;
    wxFrame* frame = nullptr;
    WebProgress* web = nullptr;
    MailProgress* mail = nullptr;
};

}  // namespace

TEST_F(ProgressPanelsTest, MessagesNameTheSourceOrRecipient)
{
    ASSERT_NE(nullptr, web->GetMessageText());
    EXPECT_EQ(5105, web->GetMessageText()->GetId());
    EXPECT_EQ(wxT("Progress Message"), web->GetMessageText()->GetLabel());
    EXPECT_EQ(wxT("Sending Email"), mail->GetMessageText()->GetLabel());

    web->Show();
    Send(web, EVT_WEB_LOGIN, wxT("Flickr"));
    EXPECT_EQ(wxT("Login to Flickr"), web->GetMessageText()->GetLabel());
    Send(web, EVT_WEB_LOGIN, wxT("Picasa Web Albums"));
    EXPECT_EQ(wxT("Login to Picasa Web Albums"), web->GetMessageText()->GetLabel());
    EXPECT_TRUE(web->GetAnimation()->IsPlaying());
    Send(web, EVT_WEB_LOADING, wxT("YouTube"));
    EXPECT_EQ(wxT("Loading data from YouTube"), web->GetMessageText()->GetLabel());

    Send(mail, EVT_MAIL_SENDING, wxT("ann@example.com"));
    EXPECT_EQ(wxT("Sending email to ann@example.com."), mail->GetMessageText()->GetLabel());
    // Mail events are not the web panel's.
    Send(web, EVT_MAIL_SENDING, wxT("bob@example.com"));
    EXPECT_EQ(wxT("Loading data from YouTube"), web->GetMessageText()->GetLabel());
}

TEST_F(ProgressPanelsTest, TranslatedFormatsTakeTheTextVerbatim)
{
    // The panels already exist when the catalogue is installed, so the format has to be translated
    // when the event arrives.
    UseCatalogue(wxT("de"), {{"Login to %s", "Anmeldung bei %s"}, {"Sending email to %s.", "E-Mail an %s wird gesendet."}});
    // The text holds format specifiers of its own. Only the %s of the translated message may be
    // filled; using the text as a format would mangle "%d %s".
    Send(web, EVT_WEB_LOGIN, wxT("100% %d %s"));
    EXPECT_EQ(wxT("Anmeldung bei 100% %d %s"), web->GetMessageText()->GetLabel());
    Send(mail, EVT_MAIL_SENDING, wxT("ann@example.com"));
    EXPECT_EQ(wxT("E-Mail an ann@example.com wird gesendet."), mail->GetMessageText()->GetLabel());
}

TEST_F(ProgressPanelsTest, WithoutItsStripThePanelStillWorks)
{
    // The fixture's panels were built while the strip existed, so only the panel created next goes
    // without an animation. Showing, messages and hiding must then cope with the null animation.
    wxRemoveFile(graphics.Path(wxT("treeprogr_barberbar_16.png")));
    WebProgress* bare = new WebProgress(frame, wxID_ANY);
    EXPECT_EQ(nullptr, bare->GetAnimation());
    bare->Show();
    Send(bare, EVT_WEB_LOADING, wxT("Flickr"));
    EXPECT_EQ(wxT("Loading data from Flickr"), bare->GetMessageText()->GetLabel());
    bare->Hide();
}
