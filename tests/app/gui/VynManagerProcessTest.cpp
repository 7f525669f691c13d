// Starts the built VynManager as a child process with its own HOME and XDG folders, under the display
// the test run provides, and checks its start-up and exit from the outside.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <sqlite3.h>

#include "tests/support/TestMedia.h"
#include "VynTestPaths.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// With the suite's other programs on every core a start has taken over 20 s. The waits end as soon as
// the program answers.
constexpr std::chrono::milliseconds kProgramLimit = 60s;

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

// A private home for one test: HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR below it.
class Home {
public:
    // The user data folder is named after "/AppName" of the default configuration.
    explicit Home(std::string appName = "VynManager") : appName(std::move(appName))
    {
        std::string pattern = "/tmp/vyn-manager-test-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        root = mkdtemp(buffer.data());
        for (const char* sub : {"/data", "/config", "/run"})
            mkdir((root + sub).c_str(), 0700);
    }
    ~Home() { Shell("rm -rf '" + root + "'"); }
    std::string UserFolder() const { return root + "/data/" + appName; }
    std::string UserConfig() const { return UserFolder() + "/Config.txt"; }
    std::string LogFile() const { return UserFolder() + "/Logfile.txt"; }
    void WriteUserConfig(const std::string& text) const
    {
        mkdir(UserFolder().c_str(), 0700);
        Write(UserConfig(), text);
    }

    std::string root;
    std::string appName;
};

// One running VynManager.
class Program {
public:
    Program(const Home& home, const std::string& executable = std::string(VYN_PROGRAM_DIR) + "/VynManager")
        : stderrPath(home.root + "/stderr-" + std::to_string(++count) + ".txt")
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("HOME=", 0) && entry.rfind("XDG_", 0))
                env.push_back(entry);
        }
        env.push_back("HOME=" + home.root);
        env.push_back("XDG_DATA_HOME=" + home.root + "/data");
        env.push_back("XDG_CONFIG_HOME=" + home.root + "/config");
        env.push_back("XDG_RUNTIME_DIR=" + home.root + "/run");
        env.push_back("NO_AT_BRIDGE=1");
        // The media plugins' registry is the system's, not the program's state: a fresh home would scan
        // every plugin again, about 1.5 s of processor at each start.
        if (!getenv("GST_REGISTRY"))
            env.push_back("GST_REGISTRY=" VYN_BUILD_DIR "/tests/gstreamer-registry.bin");
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = executable;
        char* argv[] = {program.data(), nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program()
    {
        if (spawned && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // The exit code, or -1 when it has not ended within the time (or died by a signal).
    int WaitForExit(std::chrono::milliseconds limit = kProgramLimit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    bool Running()
    {
        int status = 0;
        if (ended || waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            return false;
        }
        return true;
    }
    int Terminate(int signal = SIGTERM)
    {
        kill(pid, signal);
        return WaitForExit();
    }
    std::string Stderr() const { return Read(stderrPath); }
    // Holds the program still (SIGSTOP) or lets it go on (SIGCONT).
    void Pause(bool pause) { kill(pid, pause ? SIGSTOP : SIGCONT); }
    pid_t Pid() const { return pid; }

    bool spawned = false;

private:
    static inline int count = 0;
    std::string stderrPath;
    pid_t pid = 0;
    bool ended = false;
};

// Looks every `step` until `done` holds; false once the program has ended or the time is up.
template <class Done>
bool WaitWhileRunning(Program& program, Done done, std::chrono::milliseconds limit, std::chrono::milliseconds step)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done())
            return true;
        if (!program.Running())
            return false;
        std::this_thread::sleep_for(step);
    }
    return false;
}

// Waits until the file holds the text (the program writes its log line by line).
bool WaitForText(const std::string& path, const std::string& text, Program& program,
                 std::chrono::milliseconds limit = kProgramLimit)
{
    return WaitWhileRunning(program, [&] { return Read(path).find(text) != std::string::npos; }, limit, 50ms);
}

const std::string currentVersion = "Version=1.6.79\n";
const std::string logging = "LogToFile=1\n";
// Must come last: it opens a group.
const std::string catalogues = "[Paths]\nLanguages=locale\n";

// Waits until the program has shown its main window (it logs that when its log file is on).
bool WaitUntilStarted(const Home& home, Program& program)
{
    return WaitForText(home.LogFile(), " 1.6.79 ", program);
}

// Without a log file: waits until the program's main window is on the display. Until then a signal may
// come before the program handles it, and what start-up writes may not have been written yet.
bool WaitUntilShown(Program& program, std::chrono::milliseconds limit = kProgramLimit)
{
    const std::string search = "xdotool search --all --onlyvisible --pid " + std::to_string(program.Pid()) +
                               " --name '^VynManager$' >/dev/null 2>&1";
    return WaitWhileRunning(program, [&] { return Shell(search) == 0; }, limit, 100ms);
}

} // namespace

TEST(VynManagerProgram, FirstStartCopiesTheDefaultAndExitWritesTheConfiguration)
{
    Home home;
    Program program(home);
    ASSERT_TRUE(program.spawned);
    // Without a log file the only outside sign of a running program is its instance lock.
    ASSERT_TRUE(WaitWhileRunning(
        program, [&] { return Exists(home.UserConfig()); }, kProgramLimit, 50ms))
        << program.Stderr();
    // Until its window is up a signal may come before the program handles it.
    ASSERT_TRUE(WaitUntilShown(program)) << program.Stderr();
    // Nothing is written before exit.
    EXPECT_EQ(Read(home.UserConfig()).find("[FramePosition]"), std::string::npos);
    EXPECT_EQ(program.Terminate(), 0);

    const std::string config = Read(home.UserConfig());
    EXPECT_NE(config.find("Version=1.6.79"), std::string::npos);
    EXPECT_NE(config.find("[FramePosition]"), std::string::npos);
    EXPECT_NE(config.find("Locale=en_US"), std::string::npos);
    EXPECT_NE(config.find("[APIKeys]"), std::string::npos);
    EXPECT_FALSE(Exists(home.LogFile()));
}

TEST(VynManagerProgram, SecondStartOfTheSameUserEndsQuietly)
{
    Home home;
    home.WriteUserConfig(currentVersion + logging);
    Program first(home);
    ASSERT_TRUE(WaitUntilStarted(home, first));
    Program second(home);
    EXPECT_EQ(second.WaitForExit(), 0);
    EXPECT_EQ(second.Stderr(), "");
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(first.Terminate(SIGINT), 0);

    // The name is free again once the first has ended.
    unlink(home.LogFile().c_str());
    Program third(home);
    EXPECT_TRUE(WaitUntilStarted(home, third));
    EXPECT_EQ(third.Terminate(), 0);
}

TEST(VynManagerProgram, VersionChangeMigratesListedUserEntries)
{
    Home home;
    home.WriteUserConfig("Version=1.5.2\nLocale=de_DE\nObsolete=1\nLogToFile=1\n"
                         "[Updates]\nPeriodId=-1\n[UserEntries]\n1=/Locale\n2=/Updates/PeriodId\n3=/LogToFile\n");
    Program program(home);
    ASSERT_TRUE(WaitUntilStarted(home, program));
    EXPECT_EQ(program.Terminate(), 0);
    const std::string config = Read(home.UserConfig());
    EXPECT_NE(config.find("Version=1.6.79"), std::string::npos);
    EXPECT_NE(config.find("Locale=de_DE"), std::string::npos);
    EXPECT_NE(config.find("PeriodId=-1"), std::string::npos);
    EXPECT_EQ(config.find("Obsolete"), std::string::npos);
    EXPECT_NE(config.find("Setup=VQSetup"), std::string::npos);
}

TEST(VynManagerProgram, LogToFileMustBeANonZeroWholeNumber)
{
    const struct { const char* value; bool logs; } cases[] = {{"1", true}, {"true", false}, {"0", false}};
    for (const auto& c : cases) {
        Home home;
        home.WriteUserConfig(currentVersion + "LogToFile=" + c.value + "\n");
        Write(home.UserFolder() + "/Logfile.txt", "old run\n");
        Program program(home);
        if (c.logs)
            EXPECT_TRUE(WaitUntilStarted(home, program)) << c.value;
        else
            EXPECT_TRUE(WaitUntilShown(program)) << c.value;
        ASSERT_TRUE(program.Running()) << c.value;
        EXPECT_EQ(program.Terminate(), 0) << c.value;
        const std::string log = Read(home.LogFile());
        EXPECT_EQ(log.find("old run") == std::string::npos, c.logs) << c.value;
        EXPECT_EQ(log.find("started") != std::string::npos, c.logs) << c.value;
    }
}

TEST(VynManagerProgram, LocaleSwitchesTheInterfaceLanguage)
{
    const struct { const char* locale; const char* text; } cases[] = {
        {"de_DE", "Oberfl\xc3\xa4" "chensprache: de_DE"},
        {"en_US", "Interface language: en_US"},
    };
    for (const auto& c : cases) {
        Home home;
        home.WriteUserConfig(currentVersion + logging + "Locale=" + c.locale + "\n" + catalogues);
        Program program(home);
        EXPECT_TRUE(WaitForText(home.LogFile(), c.text, program)) << Read(home.LogFile());
        EXPECT_EQ(program.Terminate(), 0);
        EXPECT_NE(Read(home.UserConfig()).find(std::string("Locale=") + c.locale), std::string::npos);
    }
}

TEST(VynManagerProgram, DamagedUserConfigurationGivesDefaults)
{
    Home home;
    std::string binary = "Version=1.6.79\n";
    for (int i = 0; i < 4000; ++i)
        binary += static_cast<char>((i * 7919) & 0xff);
    home.WriteUserConfig(binary);
    Program program(home);
    ASSERT_TRUE(WaitUntilShown(program)) << program.Stderr();
    EXPECT_EQ(program.Terminate(), 0);
    EXPECT_NE(program.Stderr().find("not a text file"), std::string::npos) << program.Stderr();
    const std::string config = Read(home.UserConfig());
    EXPECT_NE(config.find("Setup=VQSetup"), std::string::npos);
    EXPECT_EQ(config.find('\0'), std::string::npos);
}

// Start-up goes on without the splash, the skin, the graphics or the catalogues.
TEST(VynManagerProgram, MissingResourceFilesDoNotStopStartUp)
{
    const std::string bin = VYN_PROGRAM_DIR;
    for (const char* missing : {"splash.jpg", "Controls.xml", "locale", "Config.txt"}) {
        // Without the default configuration the application name is the built-in one.
        Home home(std::string(missing) == "Config.txt" ? "Content Vyn" : "VynManager");
        home.WriteUserConfig(currentVersion + logging);
        const std::string copy = home.root + "/program";
        mkdir(copy.c_str(), 0700);
        Shell("cp -a '" + bin + "/VynManager' '" + bin + "/Config.txt' '" + copy + "/'");
        for (const char* optional : {"/splash.jpg", "/Controls.xml", "/locale", "/html", "/ORVELLE.png"})
            Shell("cp -a '" + bin + optional + "' '" + copy + "/' 2>/dev/null");
        Shell("rm -rf '" + copy + "/" + missing + "'");
        // A corrupt splash must not stop start-up either.
        if (std::string(missing) == "Controls.xml")
            Write(copy + "/splash.jpg", "not a jpeg");
        Program program(home, copy + "/VynManager");
        EXPECT_TRUE(WaitUntilStarted(home, program)) << missing << ": " << program.Stderr();
        EXPECT_EQ(program.Terminate(), 0) << missing;
    }
}

TEST(VynManagerProgram, DamagedSkinStillGivesAWindow)
{
    const std::string bin = VYN_PROGRAM_DIR;
    Home home;
    home.WriteUserConfig(currentVersion + logging);
    const std::string copy = home.root + "/program";
    mkdir(copy.c_str(), 0700);
    Shell("cp -a '" + bin + "/VynManager' '" + bin + "/Config.txt' '" + bin + "/Glimmerdex.db' '" + bin + "/html' '" + copy
          + "/'");
    // Sections missing (no Frame rows, no tree strips), numbers that are not numbers, a font nobody has,
    // bitmaps that are not there.
    Write(copy + "/Controls.xml",
          "<?xml version=\"1.0\"?>\n<Controls>\n"
          "<Frame><BackgroundColor Red=\"lots\" Green=\"-3\" Blue=\"999\"/><MinSize Width=\"12px\" Height=\"x\"/>"
          "<Frills Logo=\"no-such-logo.png\"/>"
          "<ModeTool><Item Type=\"BUTTON\" ID=\"136\" Graphic=\"missing.png\" Toolbar=\"TOP\"/></ModeTool></Frame>\n"
          "<TreeCtl><SourceFont Face=\"No Such Face\" Size=\"huge\" Weight=\"heavy\"/></TreeCtl>\n"
          "<PhotoEnvelope><Tools><Item Type=\"WHATEVER\" ID=\"abc\"/></Tools></PhotoEnvelope>\n"
          "</Controls>\n");
    Program program(home, copy + "/VynManager");
    EXPECT_TRUE(WaitUntilStarted(home, program)) << program.Stderr();
    // The log's first line comes before the frame reads the skin: the window on the display is the end.
    EXPECT_TRUE(WaitUntilShown(program)) << program.Stderr();
    EXPECT_TRUE(program.Running()) << program.Stderr();
    EXPECT_EQ(program.Terminate(), 0) << program.Stderr();
    EXPECT_NE(Read(home.UserConfig()).find("[FramePosition]"), std::string::npos);
}

// The toolkit's platform record runs lsb_release four times when it is first asked for, about a
// second and a half of start-up; a stand-in first on the path tells whether anything asks.
TEST(VynManagerProgram, StartUpRunsNoDistributionQuery)
{
    Home home;
    const std::string tools = home.root + "/tools";
    const std::string marker = home.root + "/lsb_release-ran";
    mkdir(tools.c_str(), 0700);
    Write(tools + "/lsb_release", "#!/bin/sh\necho \"$@\" >> '" + marker + "'\n");
    chmod((tools + "/lsb_release").c_str(), 0700);
    const std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (tools + ":" + path).c_str(), 1);
    Program program(home);
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(WaitUntilShown(program)) << program.Stderr();
    EXPECT_EQ(program.Terminate(), 0);
    EXPECT_FALSE(Exists(marker)) << "asked: " << Read(marker);
}

TEST(VynManagerProgram, WindowGeometryIsRestoredAndUnusableValuesGiveDefaults)
{
    struct Case {
        const char* saved;
        const char* expectedSize;  // null: whatever the default is, but not the saved one
    } cases[] = {
        {"x=60\ny=40\nw=900\nh=650\nMaximized=0\n", "w=900\nh=650\n"},
        {"x=-32000\ny=-32000\nw=200\nh=150\nMaximized=0\n", nullptr},
        // Maximised, but no window manager to do it: the size the window really had is kept.
        {"x=60\ny=40\nw=900\nh=650\nMaximized=1\n", "w=1000\nh=700\n"},
    };
    for (const Case& c : cases) {
        Home home;
        home.WriteUserConfig(currentVersion + logging + "[FramePosition]\n" + c.saved + catalogues);
        Program program(home);
        ASSERT_TRUE(WaitUntilStarted(home, program)) << program.Stderr();
        EXPECT_EQ(program.Terminate(), 0);
        const std::string config = Read(home.UserConfig());
        EXPECT_NE(config.find("Maximized=0"), std::string::npos) << config;
        if (c.expectedSize)
            EXPECT_NE(config.find(c.expectedSize), std::string::npos) << config;
        else
            EXPECT_EQ(config.find("w=200\nh=150\n"), std::string::npos) << config;
    }
}

namespace {

// Rows of a table (photos by default) in the user's library database; -1 while it cannot be read.
int LibraryRowCount(const Home& home, const char* table = "PICTURES", int busyMilliseconds = 2000)
{
    sqlite3* db = nullptr;
    const std::string path = home.UserFolder() + "/Glimmerdex.db";
    if (!Exists(path) || sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_busy_timeout(db, busyMilliseconds);
    int count = -1;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, (std::string("SELECT COUNT(*) FROM ") + table).c_str(), -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

bool WaitForRowCount(const Home& home, Program& program, int atLeast, std::chrono::seconds limit,
                       const char* table = "PICTURES")
{
    return WaitWhileRunning(program, [&] { return LibraryRowCount(home, table) >= atLeast; }, limit, 20ms);
}

// Looks at the library only while the program is held still, so a loaded machine cannot let the import run
// to its end between two looks; kills the program (still held) once it has entered at least atLeast rows.
bool KillOnceRowCountReached(const Home& home, Program& program, int atLeast, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        program.Pause(true);
        // Held inside a commit, the program keeps the database locked: look again after it has gone on.
        if (LibraryRowCount(home, "PICTURES", 20) >= atLeast) {
            program.Terminate(SIGKILL);
            return true;
        }
        program.Pause(false);
        if (!program.Running())
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

} // namespace

// The first start's import of the picture folder is killed half way; the next start resumes it.
TEST(VynManagerProgram, FirstImportKilledHalfWayIsResumedAtTheNextStart)
{
    // Enough that the first start cannot finish between two looks at the library, even on a fast machine.
    constexpr int photos = 1200;
    Home home;
    // No update check: an updater starting beside the import would change how far it gets.
    home.WriteUserConfig(currentVersion + logging + catalogues + "[Updates]\nPeriodId=-1\n");
    const std::string folder = home.root + "/Pictures/Trip";
    ASSERT_EQ(Shell("mkdir -p '" + folder + "'"), 0);
    // Noise keeps it above the import's minimum file size; the other names are links to it.
    WriteJpeg(wxString::FromUTF8(folder + "/photo-000.jpg"), 640, 480, 1, 60);
    for (int i = 1; i < photos; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/photo-%03d.jpg", i);
        ASSERT_EQ(link((folder + "/photo-000.jpg").c_str(), (folder + name).c_str()), 0);
    }

    {
        Program first(home);
        ASSERT_TRUE(KillOnceRowCountReached(home, first, 40, 120s)) << first.Stderr();
    }
    const int afterKill = LibraryRowCount(home);
    ASSERT_GT(afterKill, 0);
    ASSERT_LT(afterKill, photos) << "the import ended before it could be interrupted";
    EXPECT_NE(Read(home.UserConfig()).find("FirstImportPending=1"), std::string::npos);

    Program second(home);
    ASSERT_TRUE(WaitForRowCount(home, second, photos, 180s)) << second.Stderr();
    // The end of the import is recorded once its last rows are stored; give it that moment.
    EXPECT_TRUE(WaitWhileRunning(
        second, [&] { return Read(home.UserConfig()).find("FirstImportPending=1") == std::string::npos; },
        kProgramLimit, 50ms));
    EXPECT_EQ(second.Terminate(), 0);
    EXPECT_EQ(LibraryRowCount(home), photos);
    EXPECT_EQ(Read(home.UserConfig()).find("FirstImportPending"), std::string::npos);

    // Done once: a later start imports nothing again, even a photo added since.
    WriteJpeg(wxString::FromUTF8(home.root + "/Pictures/late.jpg"), 640, 480, 2, 60);
    unlink(home.LogFile().c_str());
    Program third(home);
    ASSERT_TRUE(WaitUntilStarted(home, third));
    ASSERT_TRUE(WaitUntilShown(third)) << third.Stderr();
    // Long enough for an import started with the window to reach the new photo at the top of the picture
    // folder; ended early by a new row.
    constexpr std::chrono::milliseconds kUnwantedImportWindow = 1500ms;
    WaitWhileRunning(third, [&] { return LibraryRowCount(home) != photos; }, kUnwantedImportWindow, 50ms);
    EXPECT_EQ(third.Terminate(), 0);
    EXPECT_EQ(LibraryRowCount(home), photos);
}

// A camera's clip (motion JPEG, full-range pixels) imported at the first start: FFmpeg's warnings about it
// stay off the program's error output.
TEST(VynManagerProgram, VideoImportLeavesNoDecoderWarnings)
{
    Home home;
    home.WriteUserConfig(currentVersion + logging + catalogues + "[Updates]\nPeriodId=-1\n");
    ASSERT_EQ(Shell("mkdir -p '" + home.root + "/Videos'"), 0);
    ASSERT_TRUE(WriteVideoClip(wxString::FromUTF8(home.root + "/Videos/MOV_0001.avi"), 320, 240, 10, 10, "mjpeg"));
    Program program(home);
    ASSERT_TRUE(WaitForRowCount(home, program, 1, 60s, "VIDEOS")) << program.Stderr();
    // Every decode of the import is over once its end is recorded.
    EXPECT_TRUE(WaitWhileRunning(
        program, [&] { return Read(home.UserConfig()).find("FirstImportPending=1") == std::string::npos; },
        kProgramLimit, 50ms)) << "waited 60 s for the import to record its end";
    EXPECT_EQ(program.Terminate(), 0);
    EXPECT_EQ(program.Stderr().find("swscaler"), std::string::npos) << program.Stderr();
    EXPECT_EQ(program.Stderr().find("deprecated pixel format"), std::string::npos) << program.Stderr();
}
