/*
 * Checks how .ini text becomes registry values, first by calling the item parser and the key
 * filter directly, then by running whole .ini files. The fixture gives a test its own temporary
 * folder, with the .ini files under prog and the registry root under reg, named by
 * QN_REGISTRY_ROOT. A run goes through the tool class in this process or through the built program
 * in a child, which inherits that variable. The order matters: write the file, run, reload the
 * registry, then read keys and values back.
 */
#include "tools/initoregistry/IniToRegistry.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/registry/Registry.h"
#include "tools/initoregistry/IniItem.h"
#include "VynTestPaths.h"

using namespace initoregistry;
// Handed to posix_spawn, so the child sees the QN_REGISTRY_ROOT set here and works on the test's
// registry.
extern char** environ;

// An item splits at its first comma: the name keeps its spaces, the text loses its leading ones. A
// bare "0x" is decimal 0, while "0xZZ" already counts as hex. 4294967297 is 2^32 + 1 and comes out
// as 1, so decimals wrap at 32 bits. The minus of "-5" is dropped from both text and number.
TEST(IniItem, ValueRules) {
  const struct {
    const char* item;
    IniItem::Kind kind;
    const char* name;
    const char* text;
    uint32_t number;
  } cases[] = {
      {"Brightness, 60", IniItem::kDecimal, "Brightness", "60", 60},
      {"Caption,  My Camera", IniItem::kString, "Caption", "My Camera", 0},
      {"Mask,0x1F", IniItem::kHex, "Mask", "0x1F", 31},
      {"Mask,0X1f", IniItem::kHex, "Mask", "0X1f", 31},
      {"Mask,0x", IniItem::kDecimal, "Mask", "0x", 0},
      {"Mask,0xZZ", IniItem::kHex, "Mask", "0xZZ", 0},
      {"Level,12abc", IniItem::kDecimal, "Level", "12abc", 12},
      {"Level,-5", IniItem::kDecimal, "Level", "5", 5},
      {"Big,4294967297", IniItem::kDecimal, "Big", "4294967297", 1},
      {"Hex,0x1FFFFFFFF", IniItem::kHex, "Hex", "0x1FFFFFFFF", 0xFFFFFFFFu},
      {" Spaced name ,a,b", IniItem::kString, " Spaced name ", "a,b", 0},
      {",7", IniItem::kDecimal, "", "7", 7},
      {"Name,--", IniItem::kFailed, "Name", "", 0},
      {"NoComma", IniItem::kSkipped, "", "", 0},
      {"", IniItem::kSkipped, "", "", 0},
  };
  for (const auto& c : cases) {
    const IniItem r = ParseIniItem(c.item);
    EXPECT_EQ(r.kind, c.kind) << c.item;
    // For a skipped item only the kind is part of the contract; its other fields are not compared.
    if (c.kind == IniItem::kSkipped) continue;
    EXPECT_EQ(r.name, c.name) << c.item;
    EXPECT_EQ(r.text, c.text) << c.item;
    // The 0 in the string and failed rows is a filler that is not compared.
    if (c.kind == IniItem::kDecimal || c.kind == IniItem::kHex) {
      EXPECT_EQ(r.number, c.number) << c.item;
    }
  }
}

// Case does not matter, and the part after SOFTWARE may continue past QN7310, as in QN7310C_3.
TEST(IniToRegistry, OnlyTheCamerasKeysMayBeWritten) {
  for (const char* ok : {"SOFTWARE\\QN7310C", "Software\\qn7310\\AWB", "SOFTWARE\\QN7310C_3\\DEFAULT"})
    EXPECT_TRUE(IsAllowedKeyPath(ok)) << ok;
  // A matching start is not enough: ".." parts and an empty part between two backslashes are
  // refused too, and so is the shortened QN73.
  for (const char* bad : {"\\Section", "SOFTWARE\\Microsoft\\Run", "SOFTWARE\\QN7310\\..\\..\\SYSTEM",
                          "SOFTWARE\\QN7310\\\\x", "SYSTEM\\QN7310", "SOFTWARE\\QN73"})
    EXPECT_FALSE(IsAllowedKeyPath(bad)) << bad;
}

// Shared ground for the runs. The variable set in SetUp outlives the test, so the next SetUp must
// point it at a new folder before the registry is used.
class IniToRegistryRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/h7ini-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::filesystem::create_directories(dir_ + "/prog");
    std::filesystem::create_directories(dir_ + "/reg");
    setenv("QN_REGISTRY_ROOT", (dir_ + "/reg").c_str(), 1);
    // Comes after setenv, so that the reload meets the new root and not the one of the test
    // before.
    QnRegistryReload();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The temporary stream closes at the end of the statement, so the file is complete before a run
  // reads it. Zero bytes inside the text are written as well.
  void Ini(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/prog/" + name) << text; }
  // Uses a new tool for each run, so no result carries over from an earlier one. The reload comes
  // before returning, so HasKey and Value look at what the run left behind.
  RunResult Run(const std::string& commandLine) {
    IniToRegistry tool(dir_ + "/prog/");
    const RunResult r = tool.Run(commandLine);
    QnRegistryReload();
    return r;
  }
  // Any failure to open counts as a missing key, so a false alone does not tell why.
  bool HasKey(const std::string& path) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  // "sz:<text>", "dword:<n>" or "" when missing.
  std::string Value(const std::string& path, const std::string& name) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
    // Zero-filled, so a text shorter than the buffer ends in a zero byte even if it was stored
    // without one.
    BYTE data[512] = {};
    DWORD type = 0, size = sizeof data;
    const LSTATUS st = RegQueryValueExA(key, name.c_str(), nullptr, &type, data, &size);
    RegCloseKey(key);
    if (st != ERROR_SUCCESS) return "";
    if (type == REG_DWORD) {
      DWORD v;
      // Copied out because a byte buffer need not be aligned for a DWORD.
      std::memcpy(&v, data, 4);
      return "dword:" + std::to_string(v);
    }
    return "sz:" + std::string(reinterpret_cast<char*>(data));
  }
  // The program itself with one argument (none when empty): its exit code and what it wrote to stderr.
  struct ProgramRun {
    // Stays -1 when the program did not start or was ended by a signal; a real exit code lies
    // between 0 and 255.
    int exitCode = -1;
    std::string errors;
  };
  // Starts the program, waits for its end and then reads its standard error from a file. With a
  // file instead of a pipe, nothing has to be drained while the child runs.
  ProgramRun RunProgram(const std::string& argument) {
    const std::string program = std::string(VYN_PROGRAM_DIR) + "/IniToRegistry";
    const std::string err = dir_ + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened in the child as descriptor 2. O_TRUNC keeps a second call in the same test from
    // showing the first call's messages.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    // Ends the list early, so the program gets no argument at all instead of an empty one.
    if (argument.empty()) argv[1] = nullptr;
    ProgramRun run;
    pid_t pid;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    // Released before the early return below, so a failed start does not leak it.
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    if (spawned != 0) return run;
    int status = 0;
    // Waiting first makes sure the child has finished writing before its messages are read.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.errors = ReadAll(err);
    return run;
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string dir_;
};

TEST_F(IniToRegistryRun, CopiesTheDescribedSectionsIntoTheRegistry) {
  Ini("camera.ini",
      "; sample\n[Settings]\nRoot=SOFTWARE\\QN7310C\nmax_items=3\nSection1=Video\nSection3=AWB\n"
      "[Video]\nItem0=Brightness, 60\nItem1=Caption,  My Camera\nItem2=Mask,0x1F\nItem3=Skipped,1\n"
      "[AWB]\nItem0=Name,--\nItem1=NoComma\nItem2=WB_R_MAX,0X1f\n");
  // Section0 and Section2 are absent, yet Section3 is still reached: a gap in the numbers does not
  // end the search. With max_items=3 the items 0 to 2 are read, which leaves out Item3.
  const RunResult r = Run("camera.ini");
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.keys, (std::vector<std::string>{"SOFTWARE\\QN7310C\\Video", "SOFTWARE\\QN7310C\\AWB"}));
  // Three from Video plus WB_R_MAX. "Name,--" fails to parse and "NoComma" is skipped, and neither
  // is counted.
  EXPECT_EQ(r.valuesWritten, 4);
  EXPECT_EQ(Value("SOFTWARE\\QN7310C\\Video", "Brightness"), "dword:60");
  EXPECT_EQ(Value("SOFTWARE\\QN7310C\\Video", "Caption"), "sz:My Camera");
  EXPECT_EQ(Value("SOFTWARE\\QN7310C\\Video", "Mask"), "dword:31");
  EXPECT_EQ(Value("SOFTWARE\\QN7310C\\Video", "Skipped"), "");  // beyond max_items
  EXPECT_EQ(Value("SOFTWARE\\QN7310C\\AWB", "WB_R_MAX"), "dword:31");
  EXPECT_EQ(Value("SOFTWARE\\QN7310C\\AWB", "Name"), "");
}

TEST_F(IniToRegistryRun, KeysOutsideTheCamerasAreRefused) {
  // Every key refused: said on standard error, and the run ends with 0 as every run of the tool does.
  Ini("evil.ini", "[Settings]\nRoot=SOFTWARE\\Microsoft\nSection0=Run\nRoot2=x\n[Run]\nItem0=Start,evil\n");
  const RunResult r = Run("evil.ini");
  EXPECT_EQ(r.refusedKeys, std::vector<std::string>{"SOFTWARE\\Microsoft\\Run"});
  EXPECT_TRUE(r.keys.empty());
  EXPECT_EQ(r.valuesWritten, 0);
  EXPECT_FALSE(HasKey("SOFTWARE\\Microsoft\\Run"));
  // The program puts its own folder in front of its argument, as the message expected below shows,
  // so the temporary file must be named relative to that folder.
  const std::string ini = std::filesystem::relative(dir_ + "/prog/evil.ini", VYN_PROGRAM_DIR).string();
  const ProgramRun run = RunProgram(ini);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "Warning: The key SOFTWARE\\Microsoft\\Run lies outside SOFTWARE\\QN7310: refused.\n"
                        "Error: Every key that " + std::string(VYN_PROGRAM_DIR) + "/" + ini +
                        " names lies outside SOFTWARE\\QN7310; nothing was written.\n");
  // The program wrote from another process, so this one has to reload before its look at the key
  // means anything.
  QnRegistryReload();
  EXPECT_FALSE(HasKey("SOFTWARE\\Microsoft\\Run"));

  // One key of two refused: the other is copied, the refusal is a warning.
  Ini("mixed.ini", "[Settings]\nRoot=SOFTWARE\nSection0=Microsoft\\Run\nSection1=QN7310C\\Video\n"
                   "[Microsoft\\Run]\nItem0=Start,evil\n[QN7310C\\Video]\nItem0=Gain,3\n");
  // Root and section name join to the full key, and the section name may itself hold a backslash:
  // SOFTWARE plus QN7310C\Video is allowed, SOFTWARE plus Microsoft\Run is not.
  const RunResult mixed = Run("mixed.ini");
  EXPECT_EQ(mixed.error, "");
  EXPECT_EQ(mixed.refusedKeys, std::vector<std::string>{"SOFTWARE\\Microsoft\\Run"});
  EXPECT_EQ(mixed.warnings.size(), 1u);
  EXPECT_EQ(Value("SOFTWARE\\QN7310C\\Video", "Gain"), "dword:3");
  EXPECT_FALSE(HasKey("SOFTWARE\\Microsoft\\Run"));
}

TEST_F(IniToRegistryRun, LinesThatAreNoIniLinesAreSkippedWithAWarning) {
  // The INI reader passes over such lines; the rest of the file is copied.
  Ini("hand.ini",
      "[Settings]\nRoot=SOFTWARE\\QN7310C\nthis is not ini\nSection0=Video\n"  // line 3
      "# a comment\n; another\n\n   \n=no name\n"                                    // line 9
      "[Video]\nItem0=Brightness,60\n  stray words  \nItem1=Caption, My Camera\n"     // line 12
      "[AWB\nItem0=Gain,2\n");                                                        // "[AWB" opens a section
  const RunResult r = Run("hand.ini");
  EXPECT_EQ(r.error, "");
  const std::string file = dir_ + "/prog/hand.ini";
  std::vector<std::string> want;
  for (int line : {3, 9, 12})
    want.push_back("Line " + std::to_string(line) + " of " + file +
                   " is neither a comment, a [section] nor key=value: skipped.\n");
  // Compares the whole list in order, so it also shows that blank lines, both comment styles and
  // the unclosed "[AWB" draw no warning. Blank and comment lines still count towards the line
  // numbers.
  EXPECT_EQ(r.warnings, want);
  EXPECT_EQ(r.valuesWritten, 2);
  EXPECT_EQ(Value("SOFTWARE\\QN7310C\\Video", "Brightness"), "dword:60");
  EXPECT_EQ(Value("SOFTWARE\\QN7310C\\Video", "Caption"), "sz:My Camera");

  const std::string ini = std::filesystem::relative(dir_ + "/prog/hand.ini", VYN_PROGRAM_DIR).string();
  const ProgramRun run = RunProgram(ini);
  EXPECT_EQ(run.exitCode, 0);
  // The path is shown as joined, with its ".." parts left in, so it must not be normalised here.
  const std::string shown = std::string(VYN_PROGRAM_DIR) + "/" + ini;
  EXPECT_EQ(run.errors, "Warning: Line 3 of " + shown + " is neither a comment, a [section] nor key=value: skipped.\n"
                        "Warning: Line 9 of " + shown + " is neither a comment, a [section] nor key=value: skipped.\n"
                        "Warning: Line 12 of " + shown + " is neither a comment, a [section] nor key=value: skipped.\n");
}

TEST_F(IniToRegistryRun, BadInputGivesAClearMessageAndWritesNothing) {
  // The length is given because the text ends in zero bytes: 76 bytes of valid .ini lines and 10
  // binary ones. The literal is split after \x7f because the E would otherwise be read as another
  // hex digit.
  Ini("binary.ini", std::string("[Settings]\nRoot=SOFTWARE\\QN7310C\nSection0=Video\n[Video]\nItem0=Brightness,60\n"
                                "\x7f" "ELF\x02\x01\x01\0\0\0", 86));
  const struct {
    const char* commandLine;
    const char* messageStart;
  } cases[] = {{"", "No .ini file is specified.\n"},
               {"missing.ini", "Cannot read the .ini file "},
               {"binary.ini", "The .ini file "}};
  for (const auto& c : cases) {
    const RunResult r = Run(c.commandLine);
    // rfind from position 0 matches only at the start, which makes this a prefix test; the rest of
    // the message may hold a path.
    EXPECT_EQ(r.error.rfind(c.messageStart, 0), 0u) << r.error;
    EXPECT_EQ(r.valuesWritten, 0);
  }
  // The lines before the binary bytes are valid, so this shows that the file is judged as a whole
  // before a value is written.
  EXPECT_NE(Run("binary.ini").error.find("is not a text file; nothing was written"), std::string::npos);
  EXPECT_FALSE(HasKey("SOFTWARE\\QN7310C\\Video"));
}

TEST_F(IniToRegistryRun, TheProgramPrintsItsMessageAndEndsWithZero) {
  const ProgramRun run = RunProgram("");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "Error: No .ini file is specified.\n");
}

TEST_F(IniToRegistryRun, LimitsAtTheIntegerMaximumReadOnlyTheNumbersPresent) {
  Ini("wide.ini",
      "[Settings]\nRoot=SOFTWARE\\QN7310C\nmax_items=2147483647\nmax_sections=2147483647\n"
      "Section2147483646=Far\nSECTION3=Near\n"
      "[Near]\nItem0=A,1\nITEM7=B,2\nItem100000=C,3\nItem01=Lost,4\nItem2147483647=Beyond,5\nItemX=Odd,6\n"
      "[Far]\nItem2147483646=Last,9\n");
  // Numbers run from 0 to the limit less one, so 2147483646 is the last one accepted and
  // 2147483647 is beyond. Counting up to such a limit would take billions of lookups. The tool has
  // to go by the numbers present in the file.
  const RunResult r = Run("wide.ini");
  EXPECT_EQ(r.error, "");
  // Ordered by section number, not by place in the file: SECTION3 comes before Section2147483646.
  // Upper-case key names are found as well.
  EXPECT_EQ(r.keys, (std::vector<std::string>{"SOFTWARE\\QN7310C\\Near", "SOFTWARE\\QN7310C\\Far"}));
  EXPECT_EQ(r.valuesWritten, 4);
  EXPECT_EQ(Value("SOFTWARE\\QN7310C\\Near", "A"), "dword:1");
  EXPECT_EQ(Value("SOFTWARE\\QN7310C\\Near", "B"), "dword:2");
  EXPECT_EQ(Value("SOFTWARE\\QN7310C\\Near", "C"), "dword:3");
  EXPECT_EQ(Value("SOFTWARE\\QN7310C\\Far", "Last"), "dword:9");
  // Item01 is not the spelling of number 1, Item2147483647 is past the limit and ItemX has no
  // number.
  for (const char* absent : {"Lost", "Beyond", "Odd"}) EXPECT_EQ(Value("SOFTWARE\\QN7310C\\Near", absent), "") << absent;
}

// A registry that refuses the writes fails the run with a message, in the tool and in the program.
TEST_F(IniToRegistryRun, AnUnwritableRegistryFailsTheRunWithAMessage) {
  Ini("camera.ini", "[Settings]\nRoot=SOFTWARE\\QN7310C\nSection0=Video\n[Video]\nItem0=Brightness,60\nItem1=Gain,2\n");
  const std::string ini = std::filesystem::relative(dir_ + "/prog/camera.ini", VYN_PROGRAM_DIR).string();
  const struct {
    const char* what;
    // Receives a path that does not exist yet and puts something there that the registry cannot
    // use.
    std::function<void(const std::string& root)> spoil;
  } cases[] = {
      {"the root is a file", [](const std::string& root) { std::ofstream(root) << "x"; }},
      {"the hive cannot be read", [](const std::string& root) {
         std::filesystem::create_directories(root + "/HKLM.reg");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = dir_ + "/" + c.what;
    c.spoil(root);
    // Replaces the root from SetUp for this process and for the program started below; the reload
    // must follow it.
    setenv("QN_REGISTRY_ROOT", root.c_str(), 1);
    QnRegistryReload();
    const RunResult r = Run("camera.ini");
    EXPECT_EQ(r.valuesWritten, 0);
    // Both items are tried and counted after the first failure, though the message names just the
    // first.
    EXPECT_EQ(r.valuesNotWritten, 2);
    EXPECT_EQ(r.error, "2 of 2 values could not be written to the registry, the first SOFTWARE\\QN7310C\\Video "
                       "(Brightness).\n");

    const ProgramRun run = RunProgram(ini);
    // Failed writes give exit code 1, unlike refused keys or a missing argument, which end with 0.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, "Error: " + r.error);
  }
}
