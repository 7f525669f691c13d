/*
 * Checks how installers are verified and started, how child processes are waited for, and how a
 * running program is asked to quit. Real files are signed with freshly made keys and real
 * processes are spawned. A marker file shows whether an installer script ran and with which
 * arguments. Every test has its own folder and keys, and processes that outlast their purpose are
 * killed by the test that spawned them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/updater/SignedInstallers.h"
#include "updater/InstallerSignature.h"
#include "updater/ProgramStart.h"

namespace {

class ProgramStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
        char name[] = "/tmp/updater-start-XXXXXX";
        folder = mkdtemp(name);
        productKey = MakeTestKeyPair(folder, "product");
        otherKey = MakeTestKeyPair(folder, "other");
        marker = folder + "/marker";
        // The script learns from the environment where to leave its marker, so this must be set
        // before anything is started.
        setenv("STANDIN_MARKER", marker.c_str(), 1);
        unsetenv("STANDIN_KEY");
    }
    void TearDown() override { RunTool({"/bin/rm", "-rf", folder}); }

    std::string Installer(const std::string& name, const std::string& content, int mode = 0700)
    {
        const std::string path = folder + "/" + name;
        WriteWholeFile(path, content, mode);
        return path;
    }

    // Tests the signature alone, on an open descriptor and without starting anything, so its
    // verdict can be compared with the one StartVerifiedProgram reports.
    SignatureCheck Check(const std::string& path)
    {
        const int fd = open(path.c_str(), O_RDONLY);
        const SignatureCheck check = VerifyInstallerSignature(fd, productKey.publicKey);
        close(fd);
        return check;
    }

    std::string folder;
    TestKeyPair productKey;
    TestKeyPair otherKey;
    std::string marker;
};

TEST_F(ProgramStartTest, OnlyFilesSignedByTheProductKeyStart)
{
    const std::string script = StandInInstallerScript();
    const std::string good = Signed(script, productKey, folder);
    std::string tampered = good;
    // Changes one letter and keeps the length, so only the signed content differs and the
    // signature itself is intact.
    tampered[script.find("exit")] = 'X';
    std::string truncatedSignature = good;
    // Removes the fourth byte after the script, which leaves the script whole and damages only
    // what follows it.
    truncatedSignature.erase(script.size() + 3, 1);

    // A file without any signature counts as Unsigned, the empty one included. As soon as the
    // magic is present, whatever fails to verify is Invalid.
    const struct {
        const char* name;
        std::string content;
        SignatureCheck check;
    } cases[] = {
        {"unsigned.run", script, SignatureCheck::Unsigned},
        {"foreign.run", Signed(script, otherKey, folder), SignatureCheck::Invalid},
        {"tampered.run", tampered, SignatureCheck::Invalid},
        {"broken-signature.run", truncatedSignature, SignatureCheck::Invalid},
        {"empty.run", "", SignatureCheck::Unsigned},
        {"magic-only.run", std::string("\xff\xff\xff\x7f") + kSignatureMagic, SignatureCheck::Invalid},
    };
    for (const auto& c : cases) {
        const std::string path = Installer(c.name, c.content);
        EXPECT_EQ(Check(path), c.check) << c.name;
        // Starts from the opposite of what is expected, so a call that never sets the result is
        // noticed.
        SignatureCheck check = SignatureCheck::Valid;
        EXPECT_EQ(StartVerifiedProgram(path, {"/Len_US"}, productKey.publicKey, &check), -1) << c.name;
        EXPECT_EQ(check, c.check) << c.name;
        // The marker must not exist yet, which is why all refused files come before the good one:
        // that one creates it.
        EXPECT_NE(access(marker.c_str(), F_OK), 0) << c.name << " ran";
    }

    const std::string path = Installer("good.run", good);
    EXPECT_EQ(Check(path), SignatureCheck::Valid);
    SignatureCheck check = SignatureCheck::Invalid;
    EXPECT_EQ(StartVerifiedProgram(path, {}, folder + "/no-such-key.pub", &check), -1);
    EXPECT_EQ(check, SignatureCheck::NoKey);

    // The second argument contains a space and must arrive as one, so the marker holds two lines
    // rather than three.
    const pid_t pid = StartVerifiedProgram(path, {"/Lde_DE", "two words"}, productKey.publicKey, &check);
    ASSERT_GT(pid, 0);
    int code = -1;
    EXPECT_EQ(WaitForProgram(pid, kProgramEndMs, &code), ProgramWait::Ended);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadWholeFile(marker), "/Lde_DE\ntwo words\n");
}

TEST_F(ProgramStartTest, LinksAndNonExecutablesAreRefused)
{
    // The link, the non-executable copy and the folder are each refused although the file behind
    // the first two is properly signed, so a good signature is not enough by itself.
    const std::string good = Installer("good.run", Signed(StandInInstallerScript(), productKey, folder));
    const std::string link = folder + "/link.run";
    ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
    EXPECT_EQ(StartVerifiedProgram(link, {}, productKey.publicKey, nullptr), -1);
    const std::string plainFile = Installer("plain.run", ReadWholeFile(good), 0600);
    EXPECT_EQ(StartVerifiedProgram(plainFile, {}, productKey.publicKey, nullptr), -1);
    EXPECT_EQ(StartVerifiedProgram(folder, {}, productKey.publicKey, nullptr), -1);
    EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

TEST_F(ProgramStartTest, WaitingHonoursItsTimeout)
{
    // The child sleeps longer than both timed waits, so each has to return while it is still
    // running. A timeout of 0 only polls, and the limit of two seconds shows that the 200 ms wait
    // did not last until the child's end.
    const pid_t pid = SpawnProgram("/bin/sleep", {"5"});
    ASSERT_GT(pid, 0);
    int code = 0;
    EXPECT_EQ(WaitForProgram(pid, 0, &code), ProgramWait::Running);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForProgram(pid, 200, &code), ProgramWait::Running);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    kill(pid, SIGKILL);
    // A timeout of -1 waits until the child ends. A child killed by a signal has no exit code and
    // is reported as -1; code held 0 before, so the change is visible.
    EXPECT_EQ(WaitForProgram(pid, -1, &code), ProgramWait::Ended);
    EXPECT_EQ(code, -1);
    // A program that cannot be executed is reported to the caller as -1, not as a child that fails
    // later.
    EXPECT_EQ(SpawnProgram(folder + "/missing", {}), -1);
}

TEST_F(ProgramStartTest, QuitRequestReachesOnlyVynManagerOfThisUser)
{
    const std::string record = folder + "/sigterm";
    const pid_t vyn = SpawnProgram(VynManagerStandIn(), {record});
    ASSERT_GT(vyn, 0);
    // A signal sent before the child is ready could end it before it can record anything, so the
    // test waits for its ready file.
    ASSERT_TRUE(WaitUntil([&] { return access((record + ".ready").c_str(), F_OK) == 0; }, "the stand-in to be ready"));
    const pid_t other = SpawnProgram("/bin/sleep", {"5"});
    ASSERT_GT(other, 0);

    // The two flags separate reading the id from acting on it: 99999999999 is a decimal number but
    // reaches no process, and the sleep child is a real process of this user but not the right
    // program. The matching process comes last because that request ends it.
    const struct {
        std::string id;
        bool decimal;
        bool sent;
    } cases[] = {
        {"abc", false, false},       {"-1", false, false},          {"", false, false},
        {"0", true, false},          {"99999999999", true, false},  {std::to_string(other), true, false},
        {"1", true, false},          {std::to_string(vyn), true, true},
    };
    for (const auto& c : cases) {
        const QuitRequest request = RequestCallerQuit(c.id);
        EXPECT_EQ(request.decimal, c.decimal) << c.id;
        EXPECT_EQ(request.sent, c.sent) << c.id;
    }
    int code = -1;
    EXPECT_EQ(WaitForProgram(vyn, kProgramEndMs, &code), ProgramWait::Ended);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadWholeFile(record), "SIGTERM\n");
    // The sleep child must have survived its own row in the table. It is then killed and waited
    // for, so no process is left behind.
    EXPECT_EQ(WaitForProgram(other, 0, &code), ProgramWait::Running);
    kill(other, SIGKILL);
    WaitForProgram(other, -1, &code);
}

} // namespace
