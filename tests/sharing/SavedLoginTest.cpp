// Saved logins against a real Secret Service (each test program runs on a private bus with a keyring of
// its own): what the keyring holds, what Config.txt holds, the move of the old encoded field, the login
// dialog's fields and saving, and a desktop without a keyring.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <wx/checkbox.h>
#include <wx/fileconf.h>
#include <wx/textctrl.h>

#include <fstream>
#include <sstream>

#include "app/common/TextEncoders.h"
#include "sharing/CredentialStore.h"
#include "sharing/LoginDialog.h"
#include "tests/support/ButtonClick.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/MessageBoxRecorder.h"

namespace {

// The lambda is called on the spot, so the environment is registered while statics are
// initialised, before the tests run. Private home and XDG folders keep the tests away from the
// data and settings of the user who starts them.
const bool registered = AddGuiTestEnvironment([] {
    GuiTestSetup setup = StrictToolkitSetup("saved_login_tests");
    setup.privateFolders = {{"HOME", ""}, {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}};
    setup.graphicsFolder = [] { return wxString(wxT("../bin")); };
    setup.eventLoop = true;
    return setup;
}());

// LegacyField() encodes with this key and SetUp() writes it into the config, so the code under
// test can decode the old fields the tests prepare.
const char* const kLegacyKey = "VYNSAVEPW";

// What `secret-tool lookup` finds for the group and login; empty when nothing.
std::string KeyringLookup(const std::string& group, const std::string& login)
{
    // Asks a separate program, so the check does not depend on the code that stored the password.
    // Both values stand in single quotes for the shell: spaces and slashes are fine, but an
    // apostrophe in either would end the quoting.
    return CommandOutput("secret-tool lookup group '" + group + "' login '" + login + "' 2>/dev/null");
}

// Builds a Password entry in the old form: the password encoded with the key, then written as hex
// so that it fits on a line of the config file.
std::string LegacyField(const std::string& password)
{
    return HexEncode(EncodePasswordField(password, kLegacyKey).c_str());
}

// Gives null when the id is absent or belongs to another kind of control. The tests mostly use the
// result directly, so the id has to be that of a text field.
wxTextCtrl* Field(wxWindow* dialog, int id) { return dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id)); }

// A fresh Config.txt for each test, keeping the skin's graphics path.
class SavedLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter lives as long as the process, so the tests get Config-1.txt, Config-2.txt
        // and so on, and none starts with entries of the one before.
        static int count = 0;
        path = GuiTestRoot() + wxString::Format(wxT("/Config-%d.txt"), ++count);
        // Has to be read before the new config is installed, as Get() returns the new, empty one
        // from then on.
        const wxString graphics = wxConfigBase::Get()->Read(wxT("/Paths/Graphics"), wxString());
        // With only the local file in use, no system-wide settings can mix into what a test reads.
        auto* config = new wxFileConfig(wxEmptyString, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        config->Write(wxT("/Paths/Graphics"), graphics);
        config->Write(wxT("/APIKeys/LoginPasswordKey"), wxString(kLegacyKey));
        // Set() hands back the config that was active, which is kept so that TearDown() can put it
        // back.
        previous = wxConfigBase::Set(config);
    }
    // Reinstalls the earlier config. Set() returns the one it replaces, which is the test's own,
    // and that is the object deleted here.
    void TearDown() override { delete wxConfigBase::Set(previous); }

    std::string ConfigText()
    {
        // wxFileConfig holds changes in memory until it is flushed; without this the file could
        // lack what was just written, and a check that a password is absent would prove nothing.
        wxConfigBase::Get()->Flush();
        std::ifstream in(std::string(path.utf8_str()));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Write(const wxString& key, const wxString& value) { wxConfigBase::Get()->Write(key, value); }

    wxString path;
    wxConfigBase* previous = nullptr;
};

// Only the group is set; the other members of the place keep their defaults.
SavedLoginPlace Place(const char* group)
{
    SavedLoginPlace place;
    place.group = wxString::FromUTF8(group);
    return place;
}

}  // namespace

TEST_F(SavedLoginTest, PasswordsGoWholeToTheKeyringAndNeverIntoConfig)
{
    struct Case {
        const char* group;
        const char* login;
        const char* password;
    };
    // The passwords go beyond what the old field could hold or what is easy to quote: twenty
    // characters where the old limit was 15 bytes, characters of two and three bytes, quotes with
    // a backslash, and a single character. The last group also has a slash and a space in its
    // name.
    const Case cases[] = {
        {"KeepsTwenty", "bob", "abcdefghij0123456789"},
        {"KeepsUtf8", "anna@example.org", "p\xC3\xA4sswort-\xE2\x82\xAC-\xC3\xBC\xC3\xA9t\xC3\xA9-lang"},
        {"KeepsPunctuation", "carl", "a=b&c;d \"q\" 'x' \\n"},
        {"EmailProviders/Example Mail", "dora", "#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const wxString password = wxString::FromUTF8(c.password);
        ASSERT_TRUE(SaveLogin(Place(c.group), wxString::FromUTF8(c.login), password));
        EXPECT_EQ(KeyringLookup(c.group, c.login), c.password);
        const SavedLogin saved = LoadSavedLogin(Place(c.group));
        EXPECT_EQ(saved.login, wxString::FromUTF8(c.login));
        EXPECT_EQ(saved.password, password);
        const std::string text = ConfigText();
        EXPECT_NE(text.find(std::string("Login=") + c.login), std::string::npos) << text;
        // This searches the whole file, so for the password "#" it means that no hash sign may
        // stand anywhere in it.
        EXPECT_EQ(text.find(c.password), std::string::npos) << text;
        // The entry itself must be absent, so an encoded or empty password would fail here too.
        EXPECT_EQ(text.find("Password="), std::string::npos) << text;
    }
}

TEST_F(SavedLoginTest, LegacyFieldIsMovedIntoTheKeyring)
{
    Write(wxT("/Moved/Login"), wxT("erin"));
    Write(wxT("/Moved/Password"), wxString(LegacyField("hunter2")));
    // Older versions kept 15 bytes at most: what was kept is what moves.
    Write(wxT("/MovedLong/Login"), wxT("fred"));
    Write(wxT("/MovedLong/Password"), wxString(LegacyField("0123456789abcdefghij")));

    // Loading is what moves the field, so the two loads have to come before the checks of the
    // keyring and of the file.
    EXPECT_EQ(LoadSavedLogin(Place("Moved")).password, wxT("hunter2"));
    EXPECT_EQ(LoadSavedLogin(Place("MovedLong")).password, wxT("0123456789abcde"));
    EXPECT_EQ(KeyringLookup("Moved", "erin"), "hunter2");
    EXPECT_EQ(KeyringLookup("MovedLong", "fred"), "0123456789abcde");
    const std::string text = ConfigText();
    EXPECT_EQ(text.find("Password="), std::string::npos) << text;
    EXPECT_NE(text.find("Login=erin"), std::string::npos) << text;

    // The next start reads it from the keyring.
    const SavedLogin again = LoadSavedLogin(Place("Moved"));
    EXPECT_TRUE(again.Complete());
    EXPECT_EQ(again.password, wxT("hunter2"));
}

TEST_F(SavedLoginTest, ANewLoginForgetsTheOldOnesPassword)
{
    ASSERT_TRUE(SaveLogin(Place("Switch"), wxT("gina"), wxT("first-pass")));
    ASSERT_TRUE(SaveLogin(Place("Switch"), wxT("hal"), wxT("second-pass")));
    // A group keeps one login: saving "hal" also removes the entry of "gina", which nothing in the
    // config would point to any more.
    EXPECT_EQ(KeyringLookup("Switch", "gina"), "");
    EXPECT_EQ(KeyringLookup("Switch", "hal"), "second-pass");
    const SavedLogin saved = LoadSavedLogin(Place("Switch"));
    EXPECT_EQ(saved.login, wxT("hal"));
    EXPECT_EQ(saved.password, wxT("second-pass"));
    // A login without a password in the keyring is not a complete saved login.
    Write(wxT("/Switch/Login"), wxT("ivy"));
    EXPECT_FALSE(LoadSavedLogin(Place("Switch")).Complete());
}

TEST_F(SavedLoginTest, DialogOffersTheFirstGroupElseTheSecond)
{
    ASSERT_TRUE(SaveLogin(Place("OfferFirst"), wxT("jan"), wxT("first")));
    ASSERT_TRUE(SaveLogin(Place("OfferSecond"), wxT("kim"), wxT("second")));
    Write(wxT("/OnlyLogin/Login"), wxT("lou"));
    struct Case {
        const char* first;
        const char* second;
        const wxChar* login;
        const wxChar* password;
        bool found;
    };
    // In the second case the first group has a login but no password. The dialog then takes both
    // values from the second group and does not pair "lou" with the password of "kim". found stays
    // false there, because it speaks only for the first group.
    const Case cases[] = {
        {"OfferFirst", "OfferSecond", wxT("jan"), wxT("first"), true},
        {"OnlyLogin", "OfferSecond", wxT("kim"), wxT("second"), false},
        {"OnlyLogin", "", wxT(""), wxT(""), false},
        {"Nothing", "Nothing2", wxT(""), wxT(""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        LoginDialog dialog(nullptr, false, wxImage(), wxString::FromUTF8(c.first), wxString::FromUTF8(c.second),
            wxString(), wxID_ANY, wxT("ignored"));
        // The title is made from the first group, so the text passed as the last argument must not
        // appear.
        EXPECT_EQ(dialog.GetTitle(), wxString::FromUTF8(c.first) + wxT(" Login"));
        EXPECT_EQ(Field(&dialog, LoginDialog::kLoginFieldId)->GetValue(), c.login);
        EXPECT_EQ(Field(&dialog, LoginDialog::kPasswordFieldId)->GetValue(), c.password);
        EXPECT_EQ(dialog.HasSavedLogin(), c.found);
        EXPECT_TRUE(Field(&dialog, LoginDialog::kPasswordFieldId)->HasFlag(wxTE_PASSWORD));
    }
}

TEST_F(SavedLoginTest, DialogSavesOnlyWhenTicked)
{
    ASSERT_TRUE(SaveLogin(Place("Ticked"), wxT("old"), wxT("old-pass")));
    struct Case {
        bool tick;
        int button;
        const char* keptLogin;
    };
    // The order matters, as the cases share one saved login. The first two must leave "old" in
    // place, and only the last, with the box ticked and OK pressed, may replace it.
    const Case cases[] = {
        {false, LoginDialog::kOkId, "old"},
        {true, LoginDialog::kCancelId, "old"},
        {true, LoginDialog::kOkId, "max"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick ? "ticked" : "unticked");
        LoginDialog dialog(
            nullptr, false, wxImage(), wxT("Ticked"), wxT("TickedToo"), wxString(), wxID_ANY, wxString());
        // ShowModal() blocks until the dialog ends, so the input is queued beforehand and runs
        // inside the modal loop. Capturing by reference works because dialog and c outlive that
        // loop.
        dialog.CallAfter([&] {
            Field(&dialog, LoginDialog::kLoginFieldId)->SetValue(wxT("max"));
            Field(&dialog, LoginDialog::kPasswordFieldId)->SetValue(wxT("a twenty byte secret"));
            dynamic_cast<wxCheckBox*>(dialog.FindWindow(LoginDialog::kSaveCheckId))->SetValue(c.tick);
            ClickButton(&dialog, c.button);
        });
        EXPECT_EQ(dialog.ShowModal(), c.button);
        if (c.button == LoginDialog::kOkId) {
            EXPECT_EQ(dialog.GetLogin(), wxT("max"));
            EXPECT_EQ(dialog.GetPassword(), wxT("a twenty byte secret"));
        }
        EXPECT_EQ(wxConfigBase::Get()->Read(wxT("/Ticked/Login")), wxString::FromUTF8(c.keptLogin));
    }
    // Both groups got the same values, the password whole.
    for (const char* group : {"Ticked", "TickedToo"}) {
        // A ticked save goes to both groups the dialog was given, not just to the first one that
        // config is checked for above.
        EXPECT_EQ(KeyringLookup(group, "max"), "a twenty byte secret") << group;
        EXPECT_EQ(LoadSavedLogin(Place(group)).password, wxT("a twenty byte secret")) << group;
    }
    // One word of the password is searched for, so that a part of it in the file would be noticed
    // too.
    EXPECT_EQ(ConfigText().find("twenty"), std::string::npos);
}

TEST_F(SavedLoginTest, CaptchaShownOnlyWhenAsked)
{
    wxImage captcha(120, 40);
    captcha.SetRGB(wxRect(0, 0, 60, 40), 200, 30, 30);
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        LoginDialog dialog(
            nullptr, shown, captcha, wxT("Captcha"), wxString(), wxT("Use your account name."), wxID_ANY, wxString());
        // The field exists in both cases and is merely hidden and disabled when no captcha is
        // asked for, so looking it up must not give null.
        wxTextCtrl* answer = Field(&dialog, LoginDialog::kCaptchaFieldId);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->IsShown(), shown);
        EXPECT_EQ(answer->IsEnabled(), shown);
        dialog.CallAfter([&] {
            answer->SetValue(wxT("XK7Q"));
            ClickButton(&dialog, LoginDialog::kOkId);
        });
        EXPECT_EQ(dialog.ShowModal(), LoginDialog::kOkId);
        // The text was set in the hidden field too, so an empty result shows that the dialog
        // ignores the field when no captcha was asked for.
        EXPECT_EQ(dialog.GetCaptchaText(), shown ? wxT("XK7Q") : wxT(""));
    }
}

// A desktop whose session bus has no keyring: nothing of the password is saved anywhere, an old field
// stays readable where it is, and the dialog tells the user.
TEST_F(SavedLoginTest, WithoutKeyringNothingOfThePasswordIsSaved)
{
    // In this style the child starts the program again and runs just this test, instead of going
    // on from a fork. It thus has a toolkit of its own and shares no threads or bus connection
    // with the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The bus address is changed first, before the child touches the keyring, because a connection
    // made earlier could go on being used. _exit() ends the child without running destructors, and
    // its code is 0 only if the checks held, which is what the parent expects.
    EXPECT_EXIT(
        {
            setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vyn-no-bus", 1);
            bool ok = true;
            auto check = [&ok](bool condition, const char* what) {
                // A failed expectation in the child would not reach the parent's results, so
                // failures are printed and gathered in ok, which decides the exit code.
                if (!condition) {
                    fprintf(stderr, "failed: %s\n", what);
                    ok = false;
                }
            };
            Write(wxT("/Kept/Login"), wxT("nina"));
            Write(wxT("/Kept/Password"), wxString(LegacyField("hunter2")));
            check(LoadSavedLogin(Place("Kept")).password == wxT("hunter2"), "legacy field read");
            check(wxConfigBase::Get()->HasEntry(wxT("/Kept/Password")), "legacy field kept");

            check(!SaveLogin(Place("NoKeyring"), wxT("otto"), wxT("not-saved-secret")), "save refused");
            check(ConfigText().find("not-saved-secret") == std::string::npos, "not in Config.txt");
            check(wxConfigBase::Get()->Read(wxT("/NoKeyring/Login")) == wxT("otto"), "login saved");

            MessageBoxRecorder boxes;
            LoginDialog dialog(wxT("Dialog"), nullptr, wxID_ANY, wxString());
            dialog.CallAfter([&] {
                Field(&dialog, LoginDialog::kLoginFieldId)->SetValue(wxT("pia"));
                Field(&dialog, LoginDialog::kPasswordFieldId)->SetValue(wxT("also-not-saved"));
                // The box is ticked so that the dialog really tries to save; otherwise there would
                // be no failure to tell the user about.
                dynamic_cast<wxCheckBox*>(dialog.FindWindow(LoginDialog::kSaveCheckId))->SetValue(true);
                ClickButton(&dialog, LoginDialog::kOkId);
            });
            check(dialog.ShowModal() == LoginDialog::kOkId, "dialog ends with OK");
            check(boxes.boxes.size() == 1 && boxes.boxes[0].message.Contains(wxT("not saved")), "user told");
            check(ConfigText().find("also-not-saved") == std::string::npos, "dialog saved no password");
            fflush(stderr);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
