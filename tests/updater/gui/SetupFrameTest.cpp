// The setup window against the loopback update service, real signed and unsigned installers, the registry
// stand-in and a stand-in VynManager, with its message boxes answered by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/gauge.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/webview.h>
#include <wx/weakref.h>

#include "app/common/AppResources.h"
#include "app/common/FileOperations.h"
#include "platform/registry/Registry.h"
#include "tests/peers/LoopbackHttpsServer.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/PumpUntil.h"
#include "tests/projects/GermanMonths.h"
#include "tests/updater/SignedInstallers.h"
#include "ui/WebBrowser.h"
#include "ui/ZKBitmapButton.h"
#include "updater/DownloadStatus.h"
#include "updater/InstalledProduct.h"
#include "updater/MyFrame.h"
#include "updater/ProgramStart.h"
#include "updater/SetupEvents.h"
#include "updater/SetupFrame.h"
#include "updater/SetupSession.h"
#include "VynTestPaths.h"

namespace {

// The constant exists for its initializer, which registers the environment during static
// initialization, before main runs the tests.
const bool registered = AddGuiTestEnvironment([] {
    GuiTestSetup setup = StrictToolkitSetup("updater_gui_tests");
    // As in the program, yields run on an active loop, where the window can tell it is inside one.
    setup.eventLoop = true;
    // Home, configuration and registry each get a place of their own for the tests, so that the
    // programs started here do not work on the settings of whoever runs them.
    setup.privateFolders = {{"HOME", ""}, {"XDG_CONFIG_HOME", "config"}, {"QN_REGISTRY_ROOT", "registry"}};
    return setup;
}());

// Answers the updater's boxes instead of the user and records them.
class BoxAnswers : public wxModalDialogHook {
public:
    struct Box {
        wxString text;
        wxString title;
    };
    explicit BoxAnswers(bool yes) : yes(yes) { Register(); }
    ~BoxAnswers() override { Unregister(); }
    std::vector<Box> boxes;
    bool Saw(const wxString& part) const
    {
        for (const Box& box : boxes)
            if (box.text.Contains(part))
                return true;
        return false;
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<MyFrame*>(dialog)) {
            boxes.push_back({box->GetText(), box->GetTitle()});
            // The updater's own box returns 1 for Yes and 0 for No instead of the usual ids, so a
            // question has to be answered in those numbers.
            return box->IsQuestion() ? (yes ? 1 : 0) : wxID_OK;
        }
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            boxes.push_back({box->GetMessage(), box->GetTitle()});
            return wxID_OK;
        }
        // Other dialogs are cancelled without being recorded; they must not block the run waiting
        // for a user.
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    bool yes;
};

std::string Narrow(const wxString& text) { return text.utf8_string(); }

// Builds a complete small installation for each test: a program folder with pages, pictures and
// the product's public key, a folder beside it that the program must not reach into, a local
// update service and a configuration pointing at it. A test fills replies, calls Open and pumps
// events until Closed reports that the window has gone.
class SetupFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = Narrow(MakeGuiTestFolder(wxT("setup")));
        program = folder + "/program/";
        mkdir(program.c_str(), 0755);
        mkdir((program + "pages").c_str(), 0755);
        mkdir((folder + "/elsewhere").c_str(), 0755);
        for (const char* image : {"installer_bot.png", "installer_btn_stop.png"})
            WriteWholeFile(program + image, ReadWholeFile(std::string(VYN_SOURCE_DIR "/resources/VQSetup/") + image));
        WriteWholeFile(program + "pages/start_en.html", Page("start", "do:quit"));
        WriteWholeFile(program + "pages/second.html", Page("second", "do:quit"));
        WriteWholeFile(program + "pages/offline_en.html", Page("offline", "do:quit"));
        // This page lies outside the program folder and still carries a command link, so a test
        // can see whether the link is refused because of where the page lives.
        WriteWholeFile(folder + "/elsewhere/page.html", Page("elsewhere", "do:exec:"));
        productKey = MakeTestKeyPair(folder, "product");
        otherKey = MakeTestKeyPair(folder, "other");
        // Only the product key's public half is put beside the program. Installers signed with
        // otherKey are well formed but cannot verify against it.
        WriteWholeFile(program + "product-key.pem", ReadWholeFile(productKey.publicKey));
        caFile = LoopbackHttpsServer::CaFile();
        marker = folder + "/installer-ran";
        installDir = folder + "/installed";
        // The installer inherits this environment through the updater that starts it, which is how
        // the script learns where to leave its marker and what to register.
        setenv("STANDIN_MARKER", marker.c_str(), 1);
        setenv("STANDIN_REGSET", RegistrySetTool().c_str(), 1);
        setenv("STANDIN_KEY", Narrow(ProductRegistryKey(wxT("VynManagerTest"))).c_str(), 1);
        setenv("STANDIN_DIR", installDir.c_str(), 1);
        setenv("STANDIN_PROGRAM", "VynManager", 1);
        // One test sets an exit code and leaves it set, so it is cleared here for whichever test
        // comes next.
        unsetenv("STANDIN_EXIT");
        // The install log and the registry lie outside this test's folder and would carry over
        // from the test before. The reload follows the removal so that this process does not go on
        // with entries it read earlier.
        RunTool({"/bin/rm", "-rf", Narrow(InstallLogPath(wxT("/Setup")))});
        RunTool({"/bin/rm", "-rf", Narrow(GuiTestRoot()) + "/registry/HKLM.reg"});
        QnRegistryReload();

        server = std::make_unique<LoopbackHttpsServer>([this](const PeerRequest& request) {
            std::lock_guard<std::mutex> guard(repliesLock);
            // The target holds the path with its query, while replies are looked up by the path
            // alone: "/check?locale=en_US" is recorded in full and answered from "/check".
            requests.push_back(request.target);
            auto found = replies.find(request.path);
            // A path without a scripted reply gives 404, except for /probe, which succeeds by
            // default so that the updater believes it is online.
            if (found == replies.end())
                return request.path == "/probe" ? PeerReply::Text("ok") : PeerReply::Status(404);
            return PeerReply::Text(found->second, "application/octet-stream");
        });

        config = new wxFileConfig(wxEmptyString, wxEmptyString, wxString::FromUTF8(program + "Config.txt"),
                                  wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        wxFileName graphics = wxFileName::DirName(wxString::FromUTF8(program));
        // The graphics folder is configured relative to the place GetProgramFilePath gives for an
        // empty name, not as an absolute path.
        graphics.MakeRelativeTo(GetProgramFilePath(wxString()));
        config->Write(wxT("/Paths/Graphics"), graphics.GetPath());
        config->Write(wxT("/AppName"), wxT("VQSetup"));
        config->Write(wxT("/RegKey"), wxT("VynManagerTest"));
        config->Write(wxT("/UpdateURL"), wxString::FromUTF8(server->Url("/check")));
        config->Write(wxT("/Network/CABundle"), wxString::FromUTF8(caFile));
        config->Write(wxT("/Network/ProbeAddress"), wxString::FromUTF8(server->Url("/probe")));
        config->Write(wxT("/Network/ConnectTimeout"), 5);
        // Set returns the configuration that was active before; it is kept so that TearDown can
        // put it back.
        previousConfig = wxConfigBase::Set(config);
        SetAppResources(&resources);
    }

    void TearDown() override
    {
        // The order matters: Destroy only schedules a top-level window for deletion, so events are
        // pumped until the weak reference is empty, and only then do the server, the resources and
        // the configuration that the window may still use go away. A window that has closed itself
        // has already emptied the reference.
        if (frame)
            frame->Destroy();
        PumpUntil([this] { return !frame; }, "the frame to be gone");
        server.reset();
        SetAppResources(nullptr);
        // Set hands back the configuration made in SetUp, which is deleted here; the earlier one
        // is active again by then.
        delete wxConfigBase::Set(previousConfig);
        for (pid_t pid : children)
            kill(pid, SIGKILL);
    }

    // The title lets a test recognise when the page has loaded, and the fixed id lets a script
    // click the link.
    static std::string Page(const std::string& title, const std::string& link)
    {
        return "<html><head><title>" + title + "</title></head><body><a id='go' href='" + link + "'>" + title +
               "</a></body></html>";
    }

    // Replaces the session, which the frame refers to, so an earlier frame must be gone before
    // this is called again; the tests that open several windows wait for Closed in between.
    SetupFrame* Open(SetupOptions options)
    {
        session = std::make_unique<SetupSession>(options, wxString::FromUTF8(program));
        if (options.updateMode)
            session->SetApplicationName(wxT("VQSetup"));
        frame = new SetupFrame(*session, wxT("VQSetup"));
        frame->Start();
        // The weak reference is looked at again after Start, because the frame may be gone by
        // then. Quiet mode leaves the window hidden.
        if (!options.quiet && frame)
            frame->Show();
        return frame;
    }

    // The options of an update check as version 1.6.79 in English would request it; process id "0"
    // stands for no caller to be ended.
    static SetupOptions UpdateMode(const std::string& pid = "0")
    {
        SetupOptions options;
        options.updateMode = true;
        options.callerProcessId = wxString::FromUTF8(pid);
        options.version = wxT("1.6.79");
        options.localeName = wxT("en_US");
        return options;
    }

    std::string SignedInstaller(const TestKeyPair& key) { return Signed(StandInInstallerScript(), key, folder); }

    // The marker is not removed between two windows of the same test. Once an installer has run,
    // this stays true, so a table must put the row that runs one last.
    bool InstallerRan() const { return access(marker.c_str(), F_OK) == 0; }
    bool Closed() const { return !frame; }

    std::string folder;
    std::string program;
    std::string caFile;
    std::string marker;
    std::string installDir;
    TestKeyPair productKey;
    TestKeyPair otherKey;
    std::map<std::string, std::string> replies;
    std::vector<std::string> requests;
    std::mutex repliesLock;
    std::unique_ptr<LoopbackHttpsServer> server;
    wxFileConfig* config = nullptr;
    wxConfigBase* previousConfig = nullptr;
    AppResources resources;
    std::unique_ptr<SetupSession> session;
    // The toolkit deletes the window, not the fixture; the weak reference turns null when that
    // happens, and Closed relies on it.
    wxWeakRef<SetupFrame> frame;
    std::vector<pid_t> children;
};

TEST_F(SetupFrameTest, UpdateCheckRepliesEndWithTheirMessage)
{
    // The answer must be exactly "nothing". A trailing line feed, a capital letter or an empty
    // reply all end in the contact message, so a damaged answer is not taken for good news.
    const struct {
        const char* reply;
        const char* message;
    } cases[] = {
        {"nothing", "Your product is currently up to date with the latest available version."},
        {"nothing\n", "Could not contact the update service.  Try again later."},
        {"", "Could not contact the update service.  Try again later."},
        {"Nothing", "Could not contact the update service.  Try again later."},
    };
    for (const auto& c : cases) {
        replies["/check"] = c.reply;
        // Cleared for each row because two requests are expected per window: first the probe that
        // tells whether the network is there, then the check itself.
        requests.clear();
        BoxAnswers answers(true);
        Open(UpdateMode());
        ASSERT_TRUE(PumpUntil([this] { return Closed(); }, "the setup window to close")) << c.reply;
        ASSERT_EQ(answers.boxes.size(), 1u) << c.reply;
        EXPECT_TRUE(answers.boxes[0].text.StartsWith(c.message)) << answers.boxes[0].text;
        EXPECT_EQ(answers.boxes[0].title, "VQSetup");
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1], "/check?locale=en_US&os=Unix&ver=1.6.79");
    }

    // Quiet: the same end without a box; offline: the contact message.
    replies["/check"] = "nothing";
    {
        BoxAnswers answers(true);
        SetupOptions quiet = UpdateMode();
        quiet.quiet = true;
        Open(quiet);
        ASSERT_TRUE(PumpUntil([this] { return Closed(); }, "the setup window to close"));
        EXPECT_TRUE(answers.boxes.empty());
    }
    {
        // Only the probe is misdirected; /check would still answer "nothing". Getting the contact
        // message therefore shows that the failed probe alone ends the check.
        config->Write(wxT("/Network/ProbeAddress"), wxT("https://127.0.0.1:1/"));
        BoxAnswers answers(true);
        Open(UpdateMode());
        ASSERT_TRUE(PumpUntil([this] { return Closed(); }, "the setup window to close"));
        ASSERT_EQ(answers.boxes.size(), 1u);
        EXPECT_TRUE(answers.boxes[0].text.StartsWith("Could not contact the update service."));
    }
}

TEST_F(SetupFrameTest, NewerVersionIsDownloadedAskedForAndInstalled)
{
    replies["/dl/Setup.run"] = SignedInstaller(productKey);
    replies["/check"] = "do:inst:" + server->Url("/dl/Setup.run") + "&locale=de_DE&CameraModel=QN7&Flag";
    const std::string record = folder + "/sigterm";
    // A real process plays the running VynManager: its id is handed to the updater, and it writes
    // the signal it receives into the record file.
    const pid_t vyn = SpawnProgram(VynManagerStandIn(), {record});
    ASSERT_GT(vyn, 0);
    children.push_back(vyn);

    BoxAnswers answers(true);
    Open(UpdateMode(std::to_string(vyn)));
    ASSERT_TRUE(PumpUntil([this] { return Closed(); }, "the setup window to close"));
    ASSERT_TRUE(InstallerRan());
    // The marker holds one argument per line, so this also proves that the locale is the sole
    // argument. The other items do not reach the installer's command line.
    EXPECT_EQ(ReadWholeFile(marker), "/Lde_DE\n");
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_TRUE(answers.boxes[0].text.StartsWith("A newer version is ready to install."));
    int code = -1;
    // Waiting for the process itself comes before reading its record, so the record is complete by
    // then.
    EXPECT_EQ(WaitForProgram(vyn, kProgramEndMs, &code), ProgramWait::Ended);
    EXPECT_EQ(ReadWholeFile(record), "SIGTERM\n");

    wxFileConfig log(wxEmptyString, wxEmptyString, InstallLogPath(wxT("/Setup")), wxEmptyString,
                     wxCONFIG_USE_LOCAL_FILE);
    EXPECT_EQ(log.Read(wxT("/CameraModel"), wxString()), "QN7");
    EXPECT_EQ(log.Read(wxT("/locale"), wxString()), "de_DE");
    // An item without "=" is logged with its own text as the value.
    EXPECT_EQ(log.Read(wxT("/Flag"), wxString()), "Flag");
    wxString installed;
    // The registry entry was written by the installer script in its own process, so finding it
    // shows the whole way from the environment to the registered program.
    ASSERT_TRUE(GetInstalledProgram(wxT("VynManagerTest"), installed));
    EXPECT_EQ(installed, wxString::FromUTF8(installDir + "/VynManager"));
}

TEST_F(SetupFrameTest, InstallersThatDoNotVerifyNeverStart)
{
    const std::string good = SignedInstaller(productKey);
    std::string tampered = good;
    // One letter changes and the length stays the same, so signature, size and magic still sit
    // where they belong. Just the signed content no longer matches.
    tampered[good.find("exit")] = 'E';
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"unsigned", StandInInstallerScript()},
        {"foreign", SignedInstaller(otherKey)},
        {"tampered", tampered},
    };
    for (const auto& c : cases) {
        // All the rows use the same address; what differs is the content served there.
        replies["/dl/Setup.run"] = c.content;
        replies["/check"] = "do:inst:" + server->Url("/dl/Setup.run");
        BoxAnswers answers(true);
        Open(UpdateMode());
        ASSERT_TRUE(PumpUntil([this] { return Closed(); }, "the setup window to close")) << c.name;
        EXPECT_FALSE(InstallerRan()) << c.name;
        ASSERT_EQ(answers.boxes.size(), 1u) << c.name;
        EXPECT_EQ(answers.boxes[0].text, "The update cannot be verified, so it was not installed.");
        EXPECT_EQ(answers.boxes[0].title, wxString::FromUTF8(server->Url("/dl/Setup.run")));
        // The log describes what was installed, so a refused installer must leave none.
        EXPECT_FALSE(wxFileName::FileExists(InstallLogPath(wxT("/Setup"))));
    }
}

TEST_F(SetupFrameTest, WithoutTheProductKeyTheUpdateCannotBeVerified)
{
    replies["/dl/Setup.run"] = SignedInstaller(productKey);
    replies["/check"] = "do:inst:" + server->Url("/dl/Setup.run");
    // The installer served here is signed correctly. Only the key to check it with is gone, and
    // the message has to say so instead of blaming the update.
    ASSERT_EQ(0, unlink((program + "product-key.pem").c_str()));
    BoxAnswers answers(true);
    Open(UpdateMode());
    ASSERT_TRUE(PumpUntil([this] { return Closed(); }, "the setup window to close"));
    EXPECT_FALSE(InstallerRan());
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].text, "The update cannot be verified: the product key is missing beside the program.");
}

// VynManager running in German starts the update check in German: its messages come from the German catalogue
// the program ships.
TEST_F(SetupFrameTest, AnUpdateCheckInGermanSaysSoInGerman)
{
    GermanMonths german;  // makes the German locale available, compiled for the test when the system has none
    if (!german.ok)
        GTEST_SKIP() << "no German locale on this machine";
    wxFileName catalogues = wxFileName::DirName(wxT(VYN_PROGRAM_DIR "/locale"));
    // The language folder is configured relative to the program folder of this test, which leads
    // out to the catalogues that were built with the program.
    catalogues.MakeRelativeTo(wxString::FromUTF8(program));
    config->Write(wxT("/Paths/Languages"), catalogues.GetPath());

    replies["/dl/Setup.run"] = SignedInstaller(productKey);
    replies["/check"] = "do:inst:" + server->Url("/dl/Setup.run");
    // The missing key is a quick way to a message whose German wording is known, with no installer
    // being started.
    ASSERT_EQ(0, unlink((program + "product-key.pem").c_str()));
    {
        BoxAnswers answers(true);
        SetupOptions options = UpdateMode();
        options.localeName = wxT("de_DE");
        Open(options);
        EXPECT_TRUE(PumpUntil([this] { return Closed(); }, "the setup window to close"));
        ASSERT_EQ(answers.boxes.size(), 1u);
        EXPECT_EQ(answers.boxes[0].text, wxString::FromUTF8("Die Aktualisierung kann nicht geprüft werden: der "
                                                            "Produktschlüssel fehlt neben dem Programm."));
    }
    // The fixture would otherwise hold the session until after german, a local of this test, has
    // been destroyed. Letting it go here ends its use of the locale first.
    session.reset();
}

TEST_F(SetupFrameTest, StartingAProgramThatIsNotInstalledSaysSo)
{
    BoxAnswers answers(true);
    Open(SetupOptions());
    // An exec command with nothing behind it means the installed product, and SetUp has emptied
    // the registry, so there is none to find.
    frame->PostStep(EVT_SETUP_COMMAND_LIST, wxT("exec:"));
    ASSERT_TRUE(PumpUntil([&] { return !answers.boxes.empty(); }, "the start button's answer"));
    EXPECT_EQ(answers.boxes[0].text,
              "VynManager cannot be started: no installation of it is registered on this computer.");
}

TEST_F(SetupFrameTest, NoToTheQuestionInstallsNothing)
{
    replies["/dl/Setup.run"] = SignedInstaller(productKey);
    replies["/check"] = "do:inst:" + server->Url("/dl/Setup.run");
    // Here the hook answers No. The single recorded box shows that the question really came up, so
    // the installer was held back by the answer and not by an earlier failure.
    BoxAnswers answers(false);
    SetupOptions quiet = UpdateMode();
    quiet.quiet = true;  // the question is asked all the same
    Open(quiet);
    ASSERT_TRUE(PumpUntil([this] { return Closed(); }, "the setup window to close"));
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_TRUE(answers.boxes[0].text.StartsWith("A newer version is ready to install."));
    EXPECT_FALSE(InstallerRan());
}

TEST_F(SetupFrameTest, LocalInstallersStayInTheProgramFolderAndAreChecked)
{
    mkdir((program + "setup").c_str(), 0755);
    WriteWholeFile(program + "setup/Setup.run", SignedInstaller(productKey), 0755);
    WriteWholeFile(program + "setup/Unsigned.run", StandInInstallerScript(), 0755);
    WriteWholeFile(folder + "/elsewhere/Setup.run", SignedInstaller(productKey), 0755);
    // The installer in the elsewhere folder carries a valid signature, so its location is the sole
    // reason to refuse it. In the third row the path starts inside setup, but two steps up lead
    // from program/setup to the test folder and on into elsewhere. The row that runs stands last
    // because the marker stays once written.
    const struct {
        const char* location;
        bool runs;
    } cases[] = {
        {"file://setup/Unsigned.run", false},
        {"file://../elsewhere/Setup.run", false},
        {"file://setup/../../elsewhere/Setup.run", false},
        {"file://setup/Setup.run", true},
    };
    for (const auto& c : cases) {
        // The extra item would give the log something to record, so its absence below says
        // something.
        replies["/check"] = std::string("do:inst:") + c.location + "&Item=1";
        BoxAnswers answers(true);
        Open(UpdateMode());
        ASSERT_TRUE(PumpUntil([this] { return Closed(); }, "the setup window to close")) << c.location;
        EXPECT_EQ(InstallerRan(), c.runs) << c.location;
        if (!c.runs) {
            ASSERT_EQ(answers.boxes.size(), 1u) << c.location;
            EXPECT_TRUE(answers.boxes[0].text.StartsWith("Failed to launch:\n")) << answers.boxes[0].text;
            EXPECT_EQ(answers.boxes[0].title, "Notice");
        } else {
            EXPECT_TRUE(answers.boxes.empty()) << "a local installer is not asked for";
        }
        // Only a downloaded installer tells VynManager what it installed.
        EXPECT_FALSE(wxFileName::FileExists(InstallLogPath(wxT("/Setup")))) << c.location;
    }
}

TEST_F(SetupFrameTest, FailedInstallerWritesNoInstallLog)
{
    replies["/dl/Setup.run"] = SignedInstaller(productKey);
    replies["/check"] = "do:inst:" + server->Url("/dl/Setup.run") + "&CameraModel=QN7";
    // The script writes its marker and the registry entry first and then ends with 5, so the
    // installer has run and yet counts as failed.
    setenv("STANDIN_EXIT", "5", 1);
    BoxAnswers answers(true);
    Open(UpdateMode());
    ASSERT_TRUE(PumpUntil([this] { return Closed(); }, "the setup window to close"));
    EXPECT_TRUE(InstallerRan());
    EXPECT_FALSE(wxFileName::FileExists(InstallLogPath(wxT("/Setup"))));
}

TEST_F(SetupFrameTest, CommandListsComeOnlyFromProgramPages)
{
    BoxAnswers answers(true);
    Open(SetupOptions());
    WebBrowser* browser = frame->GetBrowser();
    ASSERT_NE(browser->GetWebView(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return browser->GetWebView()->GetCurrentTitle() == "start"; }, "the start page"));
    EXPECT_TRUE(frame->IsProgramPage(browser->GetCurrentAddress()));

    // A page outside the program folder: its command link goes nowhere.
    browser->Navigate(wxFileSystem::FileNameToURL(wxFileName(wxString::FromUTF8(folder + "/elsewhere/page.html"))));
    ASSERT_TRUE(PumpUntil([&] { return browser->GetWebView()->GetCurrentTitle() == "elsewhere"; },
        "the page outside the program folder"));
    EXPECT_FALSE(frame->IsProgramPage(browser->GetCurrentAddress()));
    browser->GetWebView()->RunScript(wxT("document.getElementById('go').click();"));
    // That nothing happens cannot be waited for as an event, so a wrongly accepted command gets a
    // full second to show itself. It would do so with a box, because exec without an installed
    // product reports that.
    PumpFor(std::chrono::seconds(1));
    EXPECT_FALSE(Closed());
    EXPECT_TRUE(answers.boxes.empty());

    // The program's own page: "do:quit" closes the window.
    browser->Navigate(wxFileSystem::FileNameToURL(wxFileName(wxString::FromUTF8(program + "pages/start_en.html"))));
    ASSERT_TRUE(PumpUntil([&] { return browser->GetWebView()->GetCurrentTitle() == "start"; }, "the start page"));
    browser->GetWebView()->RunScript(wxT("document.getElementById('go').click();"));
    // The script call yields until its result comes; the window it runs in must outlive that wait.
    EXPECT_FALSE(Closed());
    EXPECT_TRUE(PumpUntil([this] { return Closed(); }, "the setup window to close"));
}

TEST_F(SetupFrameTest, WebAddressesGetTheQueryOnceUntilAFilePage)
{
    Open(SetupOptions());
    std::vector<wxString> shown;
    // A handler bound later is asked before the frame's own. As the event is not skipped, it ends
    // here: the addresses are recorded and no page is loaded.
    frame->Bind(EVT_SETUP_SHOW_PAGE, [&](wxCommandEvent& event) {
        shown.push_back(event.GetString());
        event.Skip(false);
    });
    const std::string web = server->Url("/page");
    // Eight commands, six pages. The first web address gets the query and the second does not; the
    // file page resets this, so the third gets it again. The popup page resets nothing, so the
    // last web address stays bare. The javascript text and the file outside the program folder
    // must not be shown.
    frame->PostStep(EVT_SETUP_COMMAND_LIST, wxString::FromUTF8(web + "&&" + web + "&&file://pages/second.html&&" +
                                                                web + "&&popup://pages/second.html&&" + web +
                                                                "&&javascript:alert(1)&&file://../elsewhere/page.html"));
    ASSERT_TRUE(PumpUntil([&] { return shown.size() >= 6; }, "six pages to be shown"));
    // Six pages are there already; this second gives the last two commands time to appear wrongly,
    // which the exact count below would catch.
    PumpFor(std::chrono::seconds(1));
    const wxString query = frame->GetQueryString();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0], wxString::FromUTF8(web) + query);
    EXPECT_EQ(shown[1], wxString::FromUTF8(web));
    EXPECT_TRUE(shown[2].EndsWith("pages/second.html"));
    EXPECT_EQ(shown[3], wxString::FromUTF8(web) + query);
    EXPECT_TRUE(shown[4].EndsWith("pages/second.html"));
    EXPECT_EQ(shown[5], wxString::FromUTF8(web));
    EXPECT_TRUE(query.StartsWith("?locale="));
}

TEST_F(SetupFrameTest, WaitPausesOnATimerAndQuitStopsDownloads)
{
    Open(SetupOptions());
    bool reachedQuit = false;
    bool stopped = false;
    // The handler looks at the frame at the moment of closing and then skips the event, so that
    // the frame's own handler still closes the window.
    frame->Bind(EVT_SETUP_CLOSE, [&](wxCommandEvent& event) {
        reachedQuit = true;
        stopped = frame->IsStopped();
        event.Skip();
    });
    const auto start = std::chrono::steady_clock::now();
    // "wait:abc" counts as zero seconds and "wait:1" as one, so about a second should pass before
    // quit. The installer behind quit must not be reached.
    frame->PostStep(EVT_SETUP_COMMAND_LIST, wxT("wait:abc&&wait:1&&quit&&inst:") +
                                                wxString::FromUTF8(server->Url("/dl/Setup.run")));
    ASSERT_TRUE(PumpUntil([&] { return reachedQuit; }, "the command list to reach its quit"));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The lower limit stays a little under the full second to allow for the timer's precision.
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_TRUE(stopped);
    ASSERT_TRUE(PumpUntil([this] { return Closed(); }, "the setup window to close"));
    EXPECT_FALSE(InstallerRan());
}

TEST_F(SetupFrameTest, ExecStartsOnlyCheckedProgramsOrTheInstalledOne)
{
    mkdir(installDir.c_str(), 0755);
    const std::string installedMarker = folder + "/installed-ran";
    // This script stands for the installed product and leaves a marker of its own, so the two exec
    // commands can be told apart by which file appears.
    WriteWholeFile(installDir + "/VynManager", "#!/bin/sh\necho \"$@\" > '" + installedMarker + "'\n", 0755);
    RunTool({RegistrySetTool(), Narrow(ProductRegistryKey(wxT("VynManagerTest"))), "InstallDir", installDir,
             "ProgramName", "VynManager"});
    WriteWholeFile(program + "Unsigned.run", StandInInstallerScript(), 0755);

    BoxAnswers answers(true);
    Open(SetupOptions());
    // The first command names an unsigned program and is refused with a box; the list still goes
    // on to the second, whose rest is only blanks and therefore means the installed product.
    frame->PostStep(EVT_SETUP_COMMAND_LIST, wxT("exec:Unsigned.run&&exec:  &&wait:0"));
    ASSERT_TRUE(PumpUntil([&] { return access(installedMarker.c_str(), F_OK) == 0; }, "the installer's marker file"));
    EXPECT_FALSE(InstallerRan());
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_TRUE(answers.boxes[0].text.StartsWith("Failed to launch:\n"));
}

TEST_F(SetupFrameTest, ProgressPanelAndBoxes)
{
    Open(SetupOptions());
    DownloadStatus* panel = frame->GetProgressPanel();
    ASSERT_TRUE(panel->HasBackground());
    ASSERT_NE(panel->GetStopButton(), nullptr);
    const int h = panel->GetStopButton()->GetBestSize().GetHeight();
    // The gauge is 200 wide and half as high as the stop button, so it follows the button's
    // picture.
    EXPECT_EQ(panel->GetGauge()->GetSize(), wxSize(200, h / 2));
    EXPECT_EQ(panel->GetBestSize(), wxSize(2048, 56));
    EXPECT_FALSE(panel->IsShown());
    frame->PostStep(EVT_SETUP_STATUS, wxT("Installing..."));
    ASSERT_TRUE(PumpUntil([&] { return panel->IsShown(); }, "the panel to be shown"));
    // NOSHOW is a command to hide the panel, not a text to display in it.
    frame->PostStep(EVT_SETUP_STATUS, wxT("NOSHOW"));
    ASSERT_TRUE(PumpUntil([&] { return !panel->IsShown(); }, "the panel to be hidden"));

    // The first panel already has its picture, so the file can go; the panel made next has to look
    // for it again, and its height falls from 56 to the fallback of 50.
    unlink((program + "installer_bot.png").c_str());
    BoxAnswers answers(true);
    auto* bare = new DownloadStatus(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxT("DownloadStatus"));
    EXPECT_EQ(bare->GetBestSize(), wxSize(2048, 50));
    bare->Destroy();
    ASSERT_EQ(answers.boxes.size(), 1u);  // the graphics finder reports the missing picture
    EXPECT_TRUE(answers.boxes[0].text.StartsWith("Graphics file not found:"));

    // The stop button asks; No leaves the setup running, Yes ends it.
    {
        BoxAnswers no(false);
        wxCommandEvent click(wxEVT_BUTTON, DownloadStatus::kStopButtonId);
        // ProcessEvent runs the handler before it returns, so the box and the stopped state can be
        // checked straight afterwards, without pumping events.
        panel->GetEventHandler()->ProcessEvent(click);
        ASSERT_EQ(no.boxes.size(), 1u);
        EXPECT_EQ(no.boxes[0].text, "Are you sure you want to cancel the install?");
        EXPECT_FALSE(frame->IsStopped());
    }
    BoxAnswers yes(true);
    wxCommandEvent click(wxEVT_BUTTON, DownloadStatus::kStopButtonId);
    panel->GetEventHandler()->ProcessEvent(click);
    // The frame counts as stopped at once, but the window itself disappears only when further
    // events are handled.
    EXPECT_TRUE(frame->IsStopped());
    EXPECT_TRUE(PumpUntil([this] { return Closed(); }, "the setup window to close"));
}

// The whole road with the real VynManager: it is asked to quit and writes its settings, the installer runs,
// and at its next start VynManager takes install.log in and deletes it.
TEST_F(SetupFrameTest, RealVynManagerQuitsAndTakesInTheInstallLog)
{
    const std::string home = Narrow(GuiTestRoot());
    const std::string userFolder = home + "/.local/share/VynManager";
    RunTool({"/bin/mkdir", "-p", userFolder});
    // Camera settings from an earlier run would satisfy the check at the end, so they are removed
    // first.
    RunTool({"/bin/rm", "-rf", home + "/config/VynManager"});
    // The file is written without a [FramePosition] section; its presence later shows that
    // VynManager saved its settings on the way out.
    WriteWholeFile(userFolder + "/Config.txt",
                   "Version=1.6.79\nLogToFile=1\nAppDataFolder=Setup\n[Updates]\nPeriodId=-1\n[Paths]\nLanguages=locale\n");
    // Without this variable the data folder falls back to .local/share under HOME, which is where
    // the configuration was just written.
    unsetenv("XDG_DATA_HOME");
    auto startVynManager = [&] {
        // The log of the previous start also contains the version, so it is deleted first;
        // otherwise the wait would be over before the new process had written a line.
        unlink((userFolder + "/Logfile.txt").c_str());
        const pid_t pid = SpawnProgram(VYN_PROGRAM_DIR "/VynManager", {});
        children.push_back(pid);
        PumpUntil([&] { return ReadWholeFile(userFolder + "/Logfile.txt").find(" 1.6.79 ") != std::string::npos; },
            "VynManager's start in its log");
        return pid;
    };
    const pid_t vyn = startVynManager();
    // The start function does not report whether its wait succeeded, so the log is looked at once
    // more before the test goes on.
    ASSERT_NE(ReadWholeFile(userFolder + "/Logfile.txt").find(" 1.6.79 "), std::string::npos);

    replies["/dl/Setup.run"] = SignedInstaller(productKey);
    replies["/check"] = "do:inst:" + server->Url("/dl/Setup.run") + "&CameraModel=QN7310&CameraDisplayName=Orvelle" +
                        "&CameraManualURL=https://example.com/m&CameraDriver=qn7310c";
    BoxAnswers answers(true);
    Open(UpdateMode(std::to_string(vyn)));
    ASSERT_TRUE(PumpUntil([this] { return Closed(); }, "the setup window to close"));
    int code = -1;
    EXPECT_EQ(WaitForProgram(vyn, kProgramEndMs, &code), ProgramWait::Ended);
    // Code 0 together with the saved section means that VynManager quit by itself on request and
    // was not killed.
    EXPECT_EQ(code, 0);
    EXPECT_NE(ReadWholeFile(userFolder + "/Config.txt").find("[FramePosition]"), std::string::npos)
        << "VynManager ended the normal way, writing its settings";
    EXPECT_TRUE(InstallerRan());
    const std::string installLog = Narrow(InstallLogPath(wxT("/Setup")));
    ASSERT_NE(ReadWholeFile(installLog).find("CameraModel=QN7310"), std::string::npos);

    // The second start is the step that consumes the log: afterwards the file must be gone and the
    // camera must stand in VynManager's own settings.
    const pid_t next = startVynManager();
    EXPECT_FALSE(wxFileName::FileExists(wxString::FromUTF8(installLog))) << "taken in and deleted";
    EXPECT_NE(ReadWholeFile(home + "/config/VynManager/VynManager/camera.txt").find("QN7310"), std::string::npos);
    // The second VynManager has no updater to end it, so the test does so and waits for it before
    // its folders are used again.
    kill(next, SIGTERM);
    EXPECT_EQ(WaitForProgram(next, kProgramEndMs, &code), ProgramWait::Ended);
}

TEST(SetupMessageBox, AnswersAndClosing)
{
    MyFrame question(wxT("Notice"), wxT("Go on?"), wxYES | wxNO);
    EXPECT_TRUE(question.IsQuestion());
    // No BoxAnswers is active here, so ShowModal really runs its loop. CallAfter queues the action
    // beforehand and the loop carries it out; called directly, Close would come before the dialog
    // is modal. The captured reference holds because ShowModal returns before the dialog leaves
    // its scope.
    question.CallAfter([&] { question.Close(); });
    EXPECT_EQ(question.ShowModal(), 0) << "closing a question is No";
    MyFrame yes(wxT("Notice"), wxT("Go on?"), wxYES | wxNO);
    yes.CallAfter([&] {
        wxCommandEvent click(wxEVT_BUTTON, wxID_YES);
        yes.ProcessWindowEvent(click);
    });
    EXPECT_EQ(yes.ShowModal(), 1);
    MyFrame ok(wxT("Notice"), wxT("Done"), wxOK);
    ok.CallAfter([&] {
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        ok.ProcessWindowEvent(click);
    });
    // For a plain notice just a result other than 0 is required, as 0 is the answer No of a
    // question.
    EXPECT_NE(ok.ShowModal(), 0);
}

} // namespace
