// The e-mail wizard's settings, its resize run and both senders, against real files, a real SMTP server
// on the loopback and a recording mail-client program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <sstream>
#include <wx/config.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "app/common/ProgramEvents.h"
#include "app/common/TextEncoders.h"
#include "library/ContentItemList.h"
#include "app/common/FileOperations.h"
#include "app/common/SpecialFolders.h"
#include "sharing/email/MailCopiesFolder.h"
#include "sharing/email/MailSenders.h"
#include "sharing/email/MailSettings.h"
#include "sharing/email/ResizePicturesThread.h"
#include "tests/peers/LoopbackSmtpServer.h"
#include "tests/peers/MailMessageReader.h"
#include "tests/sharing/SharingTestEnvironment.h"
#include "tests/sharing/email/EmailTestSupport.h"
#include "tests/support/WaitUntil.h"

namespace {

// The counter is shared by all names and never reset, so asking twice for the same name within one
// run of the program gives two folders, such as "a-1" and "a-2".
wxString NewFolder(const wxString& name)
{
    static int counter = 0;
    const wxString folder = wxString::FromUTF8(TestFolder()) + wxString::Format(wxT("/%s-%d"), name, ++counter);
    wxMkdir(folder);
    return folder;
}

// Covers only the groups and the entry named here. The keyring and "/APIKeys" keep their content,
// so a test that writes there has to use its own names or clean up itself.
void ClearMailSettings()
{
    wxConfigBase* config = wxConfigBase::Get();
    config->DeleteGroup(wxT("/EmailProviders"));
    config->DeleteGroup(wxT("/EmailPreferences"));
    config->DeleteGroup(wxT("/PictureScaling"));
    config->DeleteEntry(wxT("/Mail/ClientCommand"));
}

// The flush comes first because the configuration may hold changes in memory; without it the text
// searched could lack what was just written, and a check that something is absent would prove
// nothing.
std::string ConfigText()
{
    wxConfigBase::Get()->Flush();
    std::ifstream in(TestFolder() + "/Config.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Collects what a resize worker posts.
class RunWatcher : public wxEvtHandler {
public:
    // The handlers run while the test drains events, so the counters need no lock as long as the
    // test thread does the draining.
    RunWatcher()
    {
        Bind(EVT_RESIZE_PROGRESS, [this](wxCommandEvent&) { ++progress; });
        Bind(EVT_RESIZE_DONE, [this](wxCommandEvent& event) {
            ++done;
            // Only the event's integer is kept. Finish gets it back through lastDone to match the
            // event to its run.
            lastDone.SetInt(event.GetInt());
        });
    }
    // The count is the total since the watcher was made, not since the last call: a second run on
    // the same watcher has to wait for 2, or the first run's event would satisfy it at once.
    bool WaitDone(int count = 1)
    {
        return WaitUntil(
            [&] {
                // Draining is part of the condition because the worker's events stay queued until
                // this thread handles them.
                DrainEvents();
                return done >= count;
            },
            "the resize to be done");
    }
    int progress = 0;
    int done = 0;
    wxCommandEvent lastDone;
};

// Clearing on both sides keeps a test independent of what ran before it and leaves nothing for the
// tests after it.
class EmailCoreTest : public ::testing::Test {
protected:
    void SetUp() override { ClearMailSettings(); }
    void TearDown() override { ClearMailSettings(); }
};

TEST_F(EmailCoreTest, ProviderTableReadsDefaultsAndStopsAtAGroupWithoutServer)
{
    wxConfigBase* config = wxConfigBase::Get();
    config->Write(wxT("/EmailProviders/Alpha/SMTP"), wxT("smtp.alpha.example"));
    config->Write(wxT("/EmailProviders/Alpha/SSL"), true);
    config->Write(wxT("/EmailProviders/Beta/SMTP"), wxT("mail.beta.example"));
    config->Write(wxT("/EmailProviders/Beta/port"), 587L);
    config->Write(wxT("/EmailProviders/Beta/authentication"), true);
    config->Write(wxT("/EmailProviders/Beta/login"), wxT("me@beta.example"));
    // A port without an SMTP entry makes the group invalid. Load returns false there but keeps
    // Alpha and Beta, and Later is not reached although it is complete. The names are in
    // alphabetical order, so creation order and sorted order give the same result.
    config->Write(wxT("/EmailProviders/Broken/port"), 25L);
    config->Write(wxT("/EmailProviders/Later/SMTP"), wxT("later.example"));

    MailProviderList list;
    EXPECT_FALSE(list.Load());
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.Item(0).name, wxT("Alpha"));
    // Alpha stores no port, so 25 is the default.
    EXPECT_EQ(list.Item(0).port, 25);
    EXPECT_TRUE(list.Item(0).ssl);
    EXPECT_FALSE(list.Item(0).authentication);
    EXPECT_EQ(list.Item(1).server, wxT("mail.beta.example"));
    EXPECT_EQ(list.Item(1).port, 587);
    EXPECT_TRUE(list.Item(1).authentication);
    EXPECT_EQ(list.Item(1).login, wxT("me@beta.example"));
    EXPECT_TRUE(list.Item(1).password.empty());

    list.SetLogin(1, wxT("you@beta.example"), wxT("typed"));
    EXPECT_EQ(list.Item(1).password, wxT("typed"));
    // The second argument is the number of copies: 2 entries plus 3 make 5.
    list.Add(list.Item(0), 3);
    EXPECT_EQ(list.GetCount(), 5u);
}

TEST_F(EmailCoreTest, PreferencesLoadStopsAtTheFirstMissingEntry)
{
    wxConfigBase* config = wxConfigBase::Get();
    config->Write(wxT("/EmailProviders/Home/SMTP"), wxT("smtp.home.example"));
    config->Write(wxT("/EmailProviders/Home/authentication"), true);
    config->Write(wxT("/EmailProviders/Home/login"), wxT("me@home.example"));

    // With the groups cleared there is no EmailDefaultsSet entry, which reads as "the user has not
    // chosen yet".
    MailPreferences none;
    none.Load();
    EXPECT_FALSE(none.defaultsSet);

    config->Write(wxT("/EmailPreferences/EmailDefaultsSet"), true);
    MailPreferences noWebmailEntry;
    noWebmailEntry.Load();
    EXPECT_TRUE(noWebmailEntry.defaultsSet);
    EXPECT_FALSE(noWebmailEntry.webmail);  // the default client

    MailPreferences chosen;
    // The choice is stored at once, which is why the separate object below can load it. Only the
    // provider's name is chosen here; server and login come from the "Home" group written above.
    EXPECT_TRUE(chosen.UseWebmailProvider(wxT("Home")));
    MailPreferences loaded;
    loaded.Load();
    EXPECT_TRUE(loaded.webmail);
    EXPECT_EQ(loaded.webmailProvider, wxT("Home"));
    EXPECT_EQ(loaded.provider.server, wxT("smtp.home.example"));
    EXPECT_EQ(loaded.provider.login, wxT("me@home.example"));
    EXPECT_FALSE(HasCompleteLogin(loaded));  // no password remembered
    // Setting the password in memory is enough to complete the login; nothing has to be saved for
    // that.
    loaded.provider.password = wxT("pw");
    EXPECT_TRUE(HasCompleteLogin(loaded));

    EXPECT_TRUE(chosen.UseDefaultMailClient());
    MailPreferences back;
    back.Load();
    // Going back to the mail client still counts as a choice, so defaultsSet stays true and only
    // webmail is turned off.
    EXPECT_TRUE(back.defaultsSet);
    EXPECT_FALSE(back.webmail);

    EXPECT_EQ(GetMaxEmailPhotos(), 10);
    config->Write(wxT("/EmailPreferences/MaxPhotos"), 0L);
    // A stored 0 is returned as it is and not taken for a missing entry, which gives 10.
    EXPECT_EQ(GetMaxEmailPhotos(), 0);
}

TEST_F(EmailCoreTest, SavingAProviderKeepsPasswordsOutOfTheConfiguration)
{
    MailProvider provider;
    provider.name = wxT("Work");
    provider.server = wxT("smtp.work.example");
    provider.port = 587;
    provider.authentication = true;
    provider.login = wxT("me@work.example");
    provider.password = wxT("Very-Secret-Word-longer-than-15");
    EXPECT_TRUE(MailProviderList::SaveProvider(provider));
    const std::string text = ConfigText();
    EXPECT_NE(text.find("smtp.work.example"), std::string::npos);
    EXPECT_NE(text.find("me@work.example"), std::string::npos);
    // Looks for the beginning of the password only, so a shortened copy in the file would be found
    // as well.
    EXPECT_EQ(text.find("Very-Secret"), std::string::npos);
    EXPECT_EQ(KeyringLookup("EmailProviders/Work", "me@work.example"), "Very-Secret-Word-longer-than-15");
    MailProviderList list;
    // The configuration has no password for this provider, so the loaded one can only have come
    // from the keyring. The list therefore looks it up by the same group and login that the save
    // used.
    ASSERT_TRUE(list.Load());
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.Item(0).password, wxT("Very-Secret-Word-longer-than-15"));

    // A name with "/" would become a different group: refused, nothing written.
    for (const wxChar* bad : {wxT("a/b"), wxT(""), wxT(" padded")}) {
        provider.name = bad;
        // This server name is used nowhere else in the test, so a refused save that wrote even
        // part of its group would show up in the configuration text.
        provider.server = wxT("evil.example");
        EXPECT_FALSE(MailProviderList::SaveProvider(provider)) << bad;
    }
    EXPECT_EQ(ConfigText().find("evil.example"), std::string::npos);
}

// Loading alone does the move: the list gets the decoded password, the keyring gets an entry for
// it, and the configuration entry is gone afterwards.
TEST_F(EmailCoreTest, AnEncodedPasswordOfAnOlderVersionMovesIntoTheKeyring)
{
    wxConfigBase* config = wxConfigBase::Get();
    const std::string key = "MAILKEYTEST";
    // The stored field can only be decoded with the key it was encoded with, so the same string
    // goes into the configuration and into EncodePasswordField below.
    config->Write(wxT("/APIKeys/MailPasswordKey"), wxString(key));
    config->Write(wxT("/EmailProviders/Old/SMTP"), wxT("smtp.old.example"));
    config->Write(wxT("/EmailProviders/Old/login"), wxT("me@old.example"));
    config->Write(wxT("/EmailProviders/Old/password"),
                  wxString(HexEncode(EncodePasswordField("hunter2", key).c_str())));
    MailProviderList list;
    ASSERT_TRUE(list.Load());
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.Item(0).password, wxT("hunter2"));
    EXPECT_FALSE(config->HasEntry(wxT("/EmailProviders/Old/password")));
    EXPECT_EQ(KeyringLookup("EmailProviders/Old", "me@old.example"), "hunter2");
    // ClearMailSettings does not touch this group, so the key is removed here to keep it from
    // later tests.
    config->DeleteEntry(wxT("/APIKeys/MailPasswordKey"));
}

// The ssl flag decides whether encryption is asked for, and the port only decides which kind: 465
// means TLS from the first byte, while 587 and 25 mean STARTTLS. Without the flag even 465 gives
// None.
TEST_F(EmailCoreTest, ProviderSettingsMapToTheServerConnection)
{
    struct Case {
        bool ssl;
        int port;
        SmtpSecurity security;
    } cases[] = {
        {false, 25, SmtpSecurity::None},
        {true, 465, SmtpSecurity::ImplicitTls},
        {true, 587, SmtpSecurity::StartTls},
        {true, 25, SmtpSecurity::StartTls},
        {false, 465, SmtpSecurity::None},
    };
    for (const Case& c : cases) {
        MailProvider provider;
        provider.server = wxT("smtp.example");
        provider.ssl = c.ssl;
        provider.port = c.port;
        const SmtpAccount account = SmtpAccountFor(provider);
        EXPECT_EQ(account.security, c.security) << c.ssl << " " << c.port;
        EXPECT_EQ(account.connectTimeoutSeconds, 60);
        EXPECT_EQ(account.stallTimeoutSeconds, 60);
    }
}

TEST_F(EmailCoreTest, ResizeRunFitsPhotosIntoTheBoxAtQuality75)
{
    const wxString folder = NewFolder(wxT("resize"));
    wxConfigBase* config = wxConfigBase::Get();
    config->Write(wxT("/PictureScaling/MediumWidth"), 1024L);
    config->Write(wxT("/PictureScaling/MediumHeight"), 768L);
    config->Write(wxT("/PictureScaling/SmallWidth"), 640L);  // no height: that side is not limited

    // The smaller of the two side ratios scales both sides, and a photo is never enlarged. For
    // 600x2000 in 1024x768 the height decides: 768 / 2000 = 0.384, and 600 * 0.384 = 230.4 becomes
    // 230. Size 0 has only a width limit, so 1280x400 is halved to 640x200. 800x600 already fits
    // and keeps its size.
    struct Case {
        int size;
        int width, height;
        const char* expected;
    } cases[] = {
        {1, 4000, 3000, "1024 768 75"},
        {1, 800, 600, "800 600 75"},
        {1, 600, 2000, "230 768 75"},
        {0, 1280, 400, "640 200 75"},
        {3, 1500, 1000, "1500 1000 75"},  // original size is still a fresh copy
    };
    for (const Case& c : cases) {
        const wxString photo = WritePhoto(folder, wxString::Format(wxT("p%dx%d.jpg"), c.width, c.height), c.width,
                                          c.height);
        auto list = PhotoListOf({photo});
        RunWatcher watcher;
        PictureResizeRun run;
        // Size 1 reads the Medium entries, 0 the Small ones, and 3 keeps the original dimensions.
        ASSERT_TRUE(run.Start(list.get(), &watcher, c.size));
        EXPECT_FALSE(run.Start(list.get(), &watcher, c.size));  // one worker at a time
        ASSERT_TRUE(watcher.WaitDone());
        ResizeOutput output;
        // Finish needs the done event of this run, so it can only follow WaitDone; it then hands
        // the paths of the copies over to the caller, who has to delete them.
        ASSERT_TRUE(run.Finish(watcher.lastDone, output));
        ASSERT_EQ(output.attachments.size(), 1u);
        EXPECT_NE(output.attachments[0], photo);
        // The recipient sees the file name, so the copy keeps it and differs from the photo only
        // in its folder.
        EXPECT_EQ(wxFileName(output.attachments[0]).GetFullName(), wxFileName(photo).GetFullName());
        EXPECT_EQ(IdentifyPhoto(output.attachments[0]), c.expected) << c.width << "x" << c.height;
        EXPECT_EQ(watcher.progress, 1);
        // The copy is private to its owner.
        struct stat info {};
        ASSERT_EQ(stat(wxFileName(output.attachments[0]).GetPath().fn_str(), &info), 0);
        // The mode is that of the folder around the copy. The mask 077 picks the bits of group and
        // others: 0700 leaves 0, while 0750 would leave 050 and fail.
        EXPECT_EQ(info.st_mode & 077, 0u);
        DeleteResizedCopies(output.attachments);
        EXPECT_FALSE(wxFileExists(output.attachments[0]));
    }
}

// Both photos are called IMG_0001.JPG, so one copy would overwrite the other if the run simply
// reused the names.
TEST_F(EmailCoreTest, EveryRunWritesFreshCopiesUnderDistinctNames)
{
    const wxString a = NewFolder(wxT("a")), b = NewFolder(wxT("b"));
    const wxString first = WritePhoto(a, wxT("IMG_0001.JPG"), 64, 48);
    const wxString second = WritePhoto(b, wxT("IMG_0001.JPG"), 32, 24);
    auto list = PhotoListOf({first, second});
    std::vector<wxString> earlier;
    for (int round = 0; round < 2; ++round) {
        RunWatcher watcher;
        PictureResizeRun run;
        ASSERT_TRUE(run.Start(list.get(), &watcher, 3));
        ASSERT_TRUE(watcher.WaitDone());
        ResizeOutput output;
        ASSERT_TRUE(run.Finish(watcher.lastDone, output));
        ASSERT_EQ(output.attachments.size(), 2u);
        EXPECT_NE(output.attachments[0], output.attachments[1]);
        // The different dimensions show which photo each copy came from: the attachments keep the
        // order of the list.
        EXPECT_EQ(IdentifyPhoto(output.attachments[0]), "64 48 75");
        EXPECT_EQ(IdentifyPhoto(output.attachments[1]), "32 24 75");
        for (const wxString& path : earlier)
            EXPECT_NE(wxFileName(path).GetPath(), wxFileName(output.attachments[0]).GetPath());
        // The first round's copies stay on disk, so the second round has to find a new folder next
        // to them. In the first round this vector is empty and the loop above checks nothing.
        earlier = output.attachments;
    }
}

// The copies handed to the mail client outlive the program, which the client may outlast with the
// message still open: they sit in a private folder of the user's cache, and a later start removes only
// the runs older than a week.
TEST_F(EmailCoreTest, MailCopiesOutliveTheProgramAndOldRunsGoByAge)
{
    const wxString photo = WritePhoto(NewFolder(wxT("kept")), wxT("kept.jpg"), 64, 48);
    auto list = PhotoListOf({photo});
    RunWatcher watcher;
    PictureResizeRun run;
    ASSERT_TRUE(run.Start(list.get(), &watcher, 3));
    ASSERT_TRUE(watcher.WaitDone());
    ResizeOutput output;
    ASSERT_TRUE(run.Finish(watcher.lastDone, output));
    ASSERT_EQ(1u, output.attachments.size());
    // Copies lie two levels down: a shared folder holds one folder for each run, and the run
    // folder holds the files. Removal by age works on whole run folders.
    const wxString runFolder = wxFileName(output.attachments[0]).GetPath();
    const wxString copies = wxFileName(runFolder).GetPath();
    // The expected path is built from XDG_CACHE_HOME, so the test environment has to set it.
    EXPECT_EQ(wxString(getenv("XDG_CACHE_HOME"), wxConvFile) + wxT("/") + GetApplicationName() + wxT("/MailCopies"),
              copies);
    EXPECT_FALSE(runFolder.StartsWith(GetPrivateTempFolder())) << "not removed at exit";
    struct stat info {};
    // lstat does not follow links, so a symbolic link in place of the folder would be judged by
    // its own mode and not by that of its target.
    ASSERT_EQ(0, lstat(copies.fn_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777);

    const wxString old = copies + wxT("/mail-old123"), recent = copies + wxT("/mail-new123");
    for (const wxString& folder : {old, recent}) {
        ASSERT_TRUE(wxFileName::Mkdir(folder, 0700));
        std::ofstream(std::string((folder + wxT("/a.jpg")).fn_str())) << "x";
    }
    const time_t eightDaysAgo = time(nullptr) - 8 * 24 * 60 * 60;
    const struct utimbuf times = {eightDaysAgo, eightDaysAgo};
    // Has to come after the file is written, because creating a.jpg sets the folder's modification
    // time to now. Eight days is just beyond the limit of 7 passed below.
    ASSERT_EQ(0, utime(old.fn_str(), &times));
    RemoveOldMailCopies(copies, 7);
    EXPECT_FALSE(wxDirExists(old));
    EXPECT_TRUE(wxDirExists(recent));
    // The copies of the run just finished lie in the same parent folder, so this shows that a
    // cleanup spares files still in use by a recent message.
    EXPECT_TRUE(wxFileExists(output.attachments[0]));
    DeleteResizedCopies(output.attachments);
}

TEST_F(EmailCoreTest, AnUnreadablePhotoStopsTheRunWithItsName)
{
    const wxString folder = NewFolder(wxT("broken"));
    const wxString good = WritePhoto(folder, wxT("good.jpg"), 40, 30);
    const wxString broken = folder + wxT("/broken.jpg");
    std::ofstream(std::string(broken.fn_str())) << "not a jpeg";
    // The order matters: the good photo is copied, the broken one stops the run, and the missing
    // one is never tried. Otherwise failedPhoto could name the wrong file.
    auto list = PhotoListOf({good, broken, folder + wxT("/missing.jpg")});
    RunWatcher watcher;
    PictureResizeRun run;
    ASSERT_TRUE(run.Start(list.get(), &watcher, 3));
    ASSERT_TRUE(watcher.WaitDone());
    ResizeOutput output;
    // A failed photo does not make Finish return false. The caller has to look at failedPhoto, and
    // the copies made before the failure are still handed over for deletion.
    ASSERT_TRUE(run.Finish(watcher.lastDone, output));
    EXPECT_EQ(output.failedPhoto, wxT("broken.jpg"));
    EXPECT_EQ(output.attachments.size(), 1u);
    DeleteResizedCopies(output.attachments);
}

TEST_F(EmailCoreTest, CancelStopsTheWorkerAndALaterRunStartsAfresh)
{
    const wxString folder = NewFolder(wxT("cancel"));
    std::vector<wxString> paths;
    // Five large photos keep the worker busy long enough for Cancel to arrive before it is
    // through.
    for (int i = 0; i < 5; ++i)
        paths.push_back(WritePhoto(folder, wxString::Format(wxT("big%d.jpg"), i), 3000, 2000));
    auto list = PhotoListOf(paths);
    RunWatcher watcher;
    PictureResizeRun run;
    ASSERT_TRUE(run.Start(list.get(), &watcher, 3));
    run.Cancel();
    EXPECT_FALSE(run.IsRunning());
    // A cancelled worker still posts its done event. Waiting for it here keeps it from being taken
    // for the event of the second run.
    ASSERT_TRUE(watcher.WaitDone());
    ResizeOutput stale;
    // Either answer is accepted: Finish may reject the event of a cancelled run, or accept it and
    // mark the output as cancelled. What must not happen is that it passes for a completed run.
    EXPECT_TRUE(run.Finish(watcher.lastDone, stale) == false || stale.cancelled);

    ASSERT_TRUE(run.Start(list.get(), &watcher, 3));
    // The watcher has already counted the cancelled run, so the second one brings the total to 2.
    ASSERT_TRUE(watcher.WaitDone(2));
    ResizeOutput output;
    ASSERT_TRUE(run.Finish(watcher.lastDone, output));
    EXPECT_FALSE(output.cancelled);
    EXPECT_EQ(output.attachments.size(), 5u);
    DeleteResizedCopies(output.attachments);
}

TEST_F(EmailCoreTest, SmtpSendCarriesResizedPhotosOverTlsEvenWithoutTheSslFlag)
{
    const wxString folder = NewFolder(wxT("smtp"));
    std::vector<wxString> files = {WritePhoto(folder, wxT("one.jpg"), 50, 40), WritePhoto(folder, wxT("two.jpg"), 60, 40),
                                   WritePhoto(folder, wxT("three.jpg"), 70, 40)};
    LoopbackSmtpServer server(LoopbackSmtpServer::Security::StartTls);
    // The password holds a non-ASCII letter as UTF-8, so a login that converted it to another
    // encoding would be refused.
    server.SetAccount("ann@example.com", "pw-\xC3\xA4");
    MailProvider provider;
    provider.server = wxT("127.0.0.1");
    provider.port = server.Port();
    provider.authentication = true;
    provider.login = wxT("ann@example.com");
    provider.password = wxString::FromUTF8("pw-\xC3\xA4");
    // The server offers STARTTLS while the flag is off; the message is expected to arrive
    // encrypted all the same.
    provider.ssl = false;
    wxString error;
    // The literal is split before "e" because a hex escape takes in every hex digit that follows:
    // "\x9Fe" would be read as one escape too large for a char.
    ASSERT_TRUE(SendWithSmtp(wxT("bob@example.org"), wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F" "e"), files,
                             wxT("one\ntwo\nthree"), provider, &error))
        << error;
    ASSERT_TRUE(server.WaitForMessages(1));
    const SmtpPeerMessage got = server.Messages()[0];
    EXPECT_TRUE(got.tls);
    EXPECT_EQ(got.login, "ann@example.com");
    const ReadMail mail = ReadMailMessage(got.data);
    EXPECT_EQ(mail.subject, "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(mail.body, "one\ntwo\nthree");
    ASSERT_EQ(mail.attachments.size(), 3u);
    // Comparing hashes of the whole files shows that encoding for the mail and decoding again
    // changed no byte.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(mail.attachments[i].sha256, FileSha256(std::string(files[i].fn_str())));

    provider.password = wxT("wrong");
    EXPECT_FALSE(SendWithSmtp(wxT("bob@example.org"), wxString(), files, wxString(), provider, &error));
    // The message has to name the login as the cause, so the user can tell a wrong password from a
    // connection failure.
    EXPECT_NE(error.Find(wxT("refused the login")), wxNOT_FOUND) << error;
}

TEST_F(EmailCoreTest, MailClientGetsSubjectBodyAndEveryAttachmentUnchanged)
{
    const wxString folder = NewFolder(wxT("client"));
    std::vector<wxString> files = {WritePhoto(folder, wxT("a b.jpg"), 10, 10),
                                   WritePhoto(folder, wxT("q'\"$(touch x).jpg"), 10, 10),
                                   WritePhoto(folder, wxT("c.jpg"), 10, 10)};
    RecordingMailClient client(folder);
    // Quotes, $(id) and backticks mean something to a shell. If one parsed the command line, the
    // recorded subject would hold their output instead of the characters typed here.
    ASSERT_TRUE(SendWithMailClient(wxT("it's \"$(id)\" `x`"), files, wxString()));
    // The empty body is still passed as an argument of its own after "--body"; dropping it would
    // make "--attach" the body.
    const std::vector<std::string> expected = {"--subject", "it's \"$(id)\" `x`", "--body", "",
                                               "--attach", std::string(files[0].fn_str()),
                                               "--attach", std::string(files[1].fn_str()),
                                               "--attach", std::string(files[2].fn_str())};
    EXPECT_EQ(client.Arguments(), expected);
    EXPECT_FALSE(wxFileExists(folder + wxT("/x")));
    for (const wxString& file : files)
        EXPECT_TRUE(wxFileExists(file));  // the client still needs them

    // Writes its script over the first one in the same folder, now ending with status 3. The
    // program starts and gets its arguments, yet the send counts as failed; the path below covers
    // a program that cannot be started at all.
    RecordingMailClient failing(folder, 3);
    EXPECT_FALSE(SendWithMailClient(wxString(), files, wxString()));
    wxConfigBase::Get()->Write(wxT("/Mail/ClientCommand"), folder + wxT("/no-such-client"));
    EXPECT_FALSE(SendWithMailClient(wxString(), files, wxString()));
}

}  // namespace
