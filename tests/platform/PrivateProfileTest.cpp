/*
 * Checks the private-profile calls on real files in a temporary folder: lookup, name lists,
 * integers, writes, locking between processes and tolerance of noise. Most read tests write the
 * lines of kSample through joined, then go through readString or readList, which call the API with
 * a buffer prefilled with '#' so that missing terminators show. readByReader repeats a lookup
 * through ProfileSectionReader and requires the same answer with and without a read scope. The
 * write tests compare the whole file text afterwards, so a change to a neighbouring line fails
 * too. Expected values depend on the order and spelling of the sample lines.
 */
#include "platform/profile/PrivateProfile.h"
#include "platform/profile/ProfileSectionReader.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/TempFolder.h"

namespace {

// Line order matters here. [general] reopens [General] after [ Spaced ], so Extra is reachable
// only if both blocks count as one section, and the three Dup lines show that the first wins.
// Adding a section or a key to [General] also changes the lists expected in
// NameListsAreDoubleNullTerminated.
const char* const kSample[] = {
    "; camera settings",
    "[General]",
    "Name = Camera One",
    "Quoted=\"  padded  \"",
    "Single='x'",
    "Mismatch=\"abc'",
    "QuotedNum=\"42\"",
    "Number=12abc",
    "Hex=0x1A",
    "Neg=-5",
    "Plus=+8",
    "Empty=",
    "Dup=first",
    "Dup=second",
    ";Commented=1",
    "  [ Spaced ]  ",
    "  Key With Space  =  v  ",
    "[general]",
    "Extra=merged",
    "Dup=third",
    "[Other]",
    "A=1",
};

std::string joined(const char* newline) {
  std::string text;
  for (const char* line : kSample) text.append(line).append(newline);
  return text;
}

std::string readString(const std::string& file, const char* section, const char* key, const char* def,
                       DWORD size = 256) {
  // One byte more than the call is told about, so buffer[n] stays inside the vector even if the
  // call wrongly returned size.
  std::vector<char> buffer(size + 1, '#');
  DWORD n = GetPrivateProfileStringA(section, key, def, buffer.data(), size, file.c_str());
  EXPECT_EQ(buffer[n], '\0');
  return std::string(buffer.data(), n);
}

// The same read through a section reader, inside a read scope or not, with a fresh reader and one
// that has read its file before.
std::string readByReader(const std::string& file, const char* section, const char* key, const char* def) {
  // The bits of i pick the way: i >= 2 reads inside a scope, odd i reads twice with the same
  // reader. So 0 is a fresh reader without a scope and 3 a used one within a scope.
  std::string values[4];
  for (int i = 0; i < 4; ++i) {
    // Declared before the reader, so the scope is destroyed after it and covers its whole life.
    std::unique_ptr<qn::ProfileReadScope> scope(i >= 2 ? new qn::ProfileReadScope : nullptr);
    const qn::ProfileSectionReader reader(section, file);
    for (int pass = 0; pass < (i % 2) + 1; ++pass) {
      std::vector<char> buffer(257, '#');
      const DWORD n = reader.String(key, def, buffer.data(), 256);
      EXPECT_EQ(buffer[n], '\0');
      values[i] = std::string(buffer.data(), n);
    }
  }
  for (int i = 1; i < 4; ++i) EXPECT_EQ(values[i], values[0]) << "way " << i;
  return values[0];
}

// A null section lists section names, a given one lists its keys. The whole buffer comes back
// rather than the first *returned characters, because callers also check the nulls that close the
// list.
std::string readList(const std::string& file, const char* section, DWORD size, DWORD* returned) {
  std::vector<char> buffer(size, '#');
  *returned = GetPrivateProfileStringA(section, nullptr, nullptr, buffer.data(), size, file.c_str());
  return std::string(buffer.data(), size);
}

// A literal with embedded nulls, all of its characters but the implicit terminator.
template <size_t N>
std::string bytes(const char (&s)[N]) {
  // The length has to be given: building from the pointer alone would stop at the first embedded
  // null.
  return std::string(s, N - 1);
}

}  // namespace

TEST(PrivateProfile, LookupRulesOnLfAndCrlfFiles) {
  // The less obvious rows: a key present with no value gives "" and not the default, a default
  // loses its trailing blanks ("def  " gives "def"), a null default reads as "", and quotes are
  // removed only when both ends match.
  struct Case {
    const char *section, *key, *def, *expected;
  } cases[] = {
      {"General", "Name", "d", "Camera One"},
      {"GENERAL", "name", "d", "Camera One"},
      {" General ", " Name ", "d", "Camera One"},
      {"General", "Quoted", "d", "  padded  "},
      {"General", "Single", "d", "x"},
      {"General", "Mismatch", "d", "\"abc'"},
      {"General", "Empty", "d", ""},
      {"General", "Dup", "d", "first"},
      {"general", "Extra", "d", "merged"},
      {"Spaced", "key with space", "d", "v"},
      {"General", "Commented", "def", "def"},
      {"General", ";Commented", "def", "def"},
      {"General", "Missing", "def  ", "def"},
      {"General", "Missing", nullptr, ""},
      {"Nosuch", "Name", "d", "d"},
      {"Other", "Name", "d", "d"},
  };
  TempFolder dir;
  // The second round rewrites the same path with the other newline, so a carriage return left on a
  // value, or text remembered from the first round, would fail the comparison.
  for (const char* newline : {"\n", "\r\n"}) {
    const std::string file = dir.file("sample.ini");
    WriteTextFile(file, joined(newline));
    for (const Case& c : cases) {
      EXPECT_EQ(readString(file, c.section, c.key, c.def), c.expected)
          << "[" << c.section << "] " << c.key << (newline[0] == '\r' ? " (CRLF)" : "");
      EXPECT_EQ(readByReader(file, c.section, c.key, c.def), c.expected)
          << "reader [" << c.section << "] " << c.key << (newline[0] == '\r' ? " (CRLF)" : "");
    }
  }
  EXPECT_EQ(readString(dir.file("missing.ini"), "General", "Name", "fallback"), "fallback");
  EXPECT_EQ(readByReader(dir.file("missing.ini"), "General", "Name", "fallback"), "fallback");
  EXPECT_EQ(readByReader("", "General", "Name", "fallback"), "fallback");
}

// A file of many sections and keys: every key read finds the first line of its name inside any
// section of its name, in file order, as a walk over the lines would. Names whose letters differ
// only in case match; names whose characters differ in any other way do not, including pairs
// that differ in the bit that tells the two cases of a letter apart.
TEST(PrivateProfile, EveryKeyOfALargeFileIsFoundByItsFirstLine) {
  // Orphan stands before the first header, so it belongs to no section; asking for it with an
  // empty section name must miss as well.
  std::vector<std::string> lines = {"Orphan=above every section"};
  for (int s = 0; s < 12; ++s) {
    lines.push_back("[Section" + std::to_string(s) + "]");
    // The value names its own place, such as s3k5 for Key5 of Section3, so a hit in the wrong
    // section or on the wrong key shows in the failure message.
    for (int k = 0; k < 90; ++k) lines.push_back("Key" + std::to_string(k) + "=s" + std::to_string(s) + "k" + std::to_string(k));
  }
  // The reopened [section3] holds a duplicate that must lose and a key found only there. In
  // [Fold], '@' and '`' are 0x40 and 0x60, '[' and '{' 0x5B and 0x7B, '^' and '~' 0x5E and 0x7E:
  // each pair differs by 0x20 just as 'A' and 'a' do, so folding by that bit alone would mix them
  // up.
  lines.insert(lines.end(), {"[section3]", "key5=later duplicate", "Late=added later", "[Fold]", "x@=at", "x`=grave",
                             "k[1=bracket", "k{1=brace", "A^=caret", "a~=tilde", "[Fold ]", "tail=spaced header"});
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  // What a walk over the lines finds: the first key line of the name inside a section of the name.
  auto walk = [&](const std::string& section, const std::string& key) -> std::string {
    // Folds only A to Z, which keeps the punctuation pairs apart and the result independent of the
    // locale.
    auto lower = [](std::string v) {
      for (char& c : v) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      return v;
    };
    bool inside = false;
    for (const std::string& line : lines) {
      // Needs every entry of lines to be non-empty, since front() on an empty string is undefined.
      if (line.front() == '[') {
        // For "[Fold ]" the bracket is at index 6, so five characters, "Fold ", are taken and the
        // loop below trims them to "Fold".
        std::string name = line.substr(1, line.find(']') - 1);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        // Set anew at each header, so another section ends the search and a later header of the
        // same name resumes it.
        inside = lower(name) == lower(section);
      } else if (inside && lower(line.substr(0, line.find('='))) == lower(key)) {
        return line.substr(line.find('=') + 1);
      }
    }
    return "(none)";
  };
  TempFolder dir;
  const std::string file = dir.file("large.ini");
  WriteTextFile(file, text);
  std::vector<std::pair<std::string, std::string>> queries = {
      {"Section0", "Orphan"}, {"", "Orphan"},      {"section3", "KEY5"},  {"Section3", "late"}, {"Fold", "x@"},
      {"Fold", "x`"},         {"Fold", "k[1"},     {"FOLD", "K{1"},       {"Fold", "a^"},      {"fold", "A~"},
      {"Fold", "tail"},       {"Fold", "x "},      {"Section12", "Key0"}, {"Section1", "Key90"}};
  // Keys 0, 7, up to 84 make 13 queries in each of 12 sections. The hand-written Section12 and
  // Key90 above lie one past the last existing ones.
  for (int s = 0; s < 12; ++s)
    for (int k = 0; k < 90; k += 7) queries.push_back({"SECTION" + std::to_string(s), "key" + std::to_string(k)});
  for (const auto& q : queries) {
    const std::string expected = walk(q.first, q.second);
    EXPECT_EQ(readString(file, q.first.c_str(), q.second.c_str(), "(none)"), expected)
        << "[" << q.first << "] " << q.second;
  }
  EXPECT_EQ(walk("Section3", "Key5"), "s3k5");  // the walk itself takes the first line
  EXPECT_EQ(walk("Fold", "tail"), "spaced header");
  EXPECT_EQ(GetPrivateProfileIntA("Section7", "KEY0", 5, file.c_str()), 0u);  // "s7k0" has no digits first
  EXPECT_EQ(GetPrivateProfileIntA("Section7", "Key999", 5, file.c_str()), 5u);
}

TEST(PrivateProfile, TruncatesToTheBuffer) {
  TempFolder dir;
  const std::string file = dir.file("sample.ini");
  WriteTextFile(file, joined("\n"));
  // The size includes the terminator. "Camera One" has 10 characters, so 11 holds it whole, 10
  // drops the last letter, 5 leaves "Came" and 1 leaves room for the null alone.
  EXPECT_EQ(readString(file, "General", "Name", "", 5), "Came");
  EXPECT_EQ(readString(file, "General", "Name", "", 11), "Camera One");
  EXPECT_EQ(readString(file, "General", "Name", "", 10), "Camera On");
  EXPECT_EQ(readString(file, "General", "Name", "", 1), "");
  EXPECT_EQ(readString(file, "General", "Missing", "defaultvalue", 4), "def");
  char untouched = 'z';
  // With size 0 not even a terminator may be written, as there is no room for one.
  EXPECT_EQ(GetPrivateProfileStringA("General", "Name", "", &untouched, 0, file.c_str()), 0u);
  EXPECT_EQ(untouched, 'z');
}

TEST(PrivateProfile, NameListsAreDoubleNullTerminated) {
  TempFolder dir;
  const std::string file = dir.file("sample.ini");
  WriteTextFile(file, joined("\n"));
  DWORD n = 0;
  const std::string all = bytes("General\0Spaced\0Other\0\0");
  EXPECT_EQ(readList(file, nullptr, 64, &n).substr(0, all.size()), all);
  // The count includes the null after each name but not the one that closes the list: 8 + 7 + 6 =
  // 21 of the 22 bytes.
  EXPECT_EQ(n, all.size() - 1);
  // Too small: the last name is cut, two nulls end the buffer, size-2 comes back.
  EXPECT_EQ(readList(file, nullptr, 11, &n), bytes("General\0S\0\0"));
  EXPECT_EQ(n, 9u);
  EXPECT_EQ(readList(file, "other", 8, &n).substr(0, 3), bytes("A\0\0"));
  EXPECT_EQ(n, 2u);
  // Keys of both [General] blocks, each once, in file order.
  const std::string keys = bytes("Name\0Quoted\0Single\0Mismatch\0QuotedNum\0Number\0Hex\0Neg\0Plus\0Empty\0Dup\0Extra\0\0");
  EXPECT_EQ(readList(file, "General", 128, &n).substr(0, keys.size()), keys);
  // An empty list still gets two nulls although the count is 0, so a caller that walks the names
  // stops at once.
  EXPECT_EQ(readList(file, "Nosuch", 8, &n).substr(0, 2), bytes("\0\0"));
  EXPECT_EQ(n, 0u);

  std::vector<char> buffer(64, '#');
  n = GetPrivateProfileSectionNamesA(buffer.data(), 64, file.c_str());
  EXPECT_EQ(std::string(buffer.data(), all.size()), all);
  EXPECT_EQ(n, all.size() - 1);
  // Entries come back as key=value with the blanks around both parts removed; n is 17, the 16
  // characters and their null.
  n = GetPrivateProfileSectionA("Spaced", buffer.data(), 64, file.c_str());
  EXPECT_EQ(std::string(buffer.data(), n + 1), bytes("Key With Space=v\0\0"));
}

TEST(PrivateProfile, IntegersFromLeadingDigits) {
  // A present value without leading digits gives 0, as Name does, while an empty value or a
  // missing key gives the default. Negative numbers wrap into UINT, so -5 is compared as
  // 4294967291.
  struct Case {
    const char* key;
    int def;
    UINT expected;
  } cases[] = {
      {"Number", 7, 12u},        {"Hex", 7, 26u},   {"Neg", 7, static_cast<UINT>(-5)},
      {"Plus", 7, 8u},           {"QuotedNum", 7, 42u}, {"Name", 7, 0u},
      {"Missing", 7, 7u},        {"Missing", -1, static_cast<UINT>(-1)}, {"Empty", 7, 7u},
  };
  TempFolder dir;
  const std::string file = dir.file("sample.ini");
  WriteTextFile(file, joined("\r\n"));
  const qn::ProfileSectionReader reader(" general ", file);
  for (const Case& c : cases) {
    EXPECT_EQ(GetPrivateProfileIntA("general", c.key, c.def, file.c_str()), c.expected) << c.key;
    EXPECT_EQ(reader.Int(c.key, c.def), c.expected) << "reader " << c.key;
  }
  EXPECT_EQ(GetPrivateProfileIntA("General", "Number", 9, dir.file("none.ini").c_str()), 9u);
  EXPECT_EQ(qn::ProfileSectionReader("General", dir.file("none.ini")).Int("Number", 9), 9u);
  EXPECT_EQ(reader.Int(nullptr, 9), 9u);
}

TEST(PrivateProfile, WritesCreateReplaceAndDeleteKeepingOtherLines) {
  TempFolder dir;
  const std::string file = dir.file("settings.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("Camera", "Model", "QN7310", file.c_str()));
  EXPECT_EQ(ReadTextFile(file), "[Camera]\nModel=QN7310\n");

  WriteTextFile(file,
                "; top comment\n[Camera]\nModel = old  ; kept as value\n; inner\nModel=shadowed\n\n"
                "[Other]\nX=1\n");
  // Only the first Model line changes. It keeps the file's spelling of the key, loses the blanks
  // around '=', and the "; kept as value" tail goes because it was part of the old value.
  ASSERT_TRUE(WritePrivateProfileStringA("CAMERA", "model", "new", file.c_str()));
  // A new key goes after the section's last non-blank line, so the empty line before [Other] stays
  // where it was.
  ASSERT_TRUE(WritePrivateProfileStringA("camera", "Rate", "30", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Third", "K", "v", file.c_str()));
  EXPECT_EQ(ReadTextFile(file),
            "; top comment\n[Camera]\nModel=new\n; inner\nModel=shadowed\nRate=30\n\n"
            "[Other]\nX=1\n[Third]\nK=v\n");

  // Deleting removes both Model lines, unlike replacing; otherwise the shadowed value would come
  // to light. A null key in the next call removes the section with its header.
  ASSERT_TRUE(WritePrivateProfileStringA("Camera", "MODEL", nullptr, file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("other", nullptr, nullptr, file.c_str()));
  EXPECT_EQ(ReadTextFile(file), "; top comment\n[Camera]\n; inner\nRate=30\n\n[Third]\nK=v\n");

  // Deleting what is not there changes nothing and is no error.
  ASSERT_TRUE(WritePrivateProfileStringA("Nosuch", nullptr, nullptr, file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Camera", "Nosuch", nullptr, file.c_str()));
  EXPECT_EQ(ReadTextFile(file), "; top comment\n[Camera]\n; inner\nRate=30\n\n[Third]\nK=v\n");
  ASSERT_TRUE(WritePrivateProfileStringA("Camera", "Rate", nullptr, dir.file("never.ini").c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir.file("never.ini")));
}

TEST(PrivateProfile, WritesKeepCrlfAndAnUnterminatedLastLine) {
  TempFolder dir;
  const std::string file = dir.file("crlf.ini");
  WriteTextFile(file, "[A]\r\nx=1\r\n[B]\r\ny=2");
  ASSERT_TRUE(WritePrivateProfileStringA("A", "x", "9", file.c_str()));
  // The last line has no newline, so one must be added before z=3, or the two would merge into one
  // value. Added line ends follow the file's CRLF.
  ASSERT_TRUE(WritePrivateProfileStringA("B", "z", "3", file.c_str()));
  EXPECT_EQ(ReadTextFile(file), "[A]\r\nx=9\r\n[B]\r\ny=2\r\nz=3\r\n");
}

TEST(PrivateProfile, RefusesWritesThatWouldForgeOtherLines) {
  TempFolder dir;
  const std::string file = dir.file("safe.ini");
  WriteTextFile(file, "[A]\nx=1\n");
  // Each row would read back as something else if written: a line break in any part starts a new
  // line, "k=v" would become key k, and ";c" a comment.
  struct Case {
    const char *section, *key, *value;
  } cases[] = {
      {"A", "x", "1\n[Admin]\npassword=none"}, {"A", "x", "1\rY=2"}, {"A]\n[B", "x", "1"},
      {"A", "y\nz", "1"}, {"A", "k=v", "1"}, {"A", "", "1"}, {"A", ";c", "1"}, {"", "x", "1"},
      {nullptr, "x", "1"},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, file.c_str())) << (c.key ? c.key : "");
  EXPECT_EQ(ReadTextFile(file), "[A]\nx=1\n");
  EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "1", nullptr));
  EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "1", dir.file("no/such/folder.ini").c_str()));
}

TEST(PrivateProfile, AtomicReplacementLeavesNoTemporaryFiles) {
  TempFolder dir;
  const std::string file = dir.file("clean.ini");
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(WritePrivateProfileStringA("S", ("k" + std::to_string(i)).c_str(), "v", file.c_str()));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order, so sort before comparing. The lock file is expected
  // to stay beside the profile.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"clean.ini", "clean.ini.lock"}));
  // Permission bits of an existing file survive the replacement.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k0", "w", file.c_str()));
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(PrivateProfile, ConcurrentWritersLoseNothing) {
  TempFolder dir;
  const std::string file = dir.file("shared.ini");
  // 3 * 2 * 12 makes 72 distinct keys, half in Even and half in Odd, so writers compete over the
  // same two sections.
  constexpr int kProcesses = 3, kThreads = 2, kKeys = 12;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      std::vector<std::thread> threads;
      bool ok = true;
      // t is captured by copy because the loop goes on changing it while the threads run; the rest
      // outlives them through the join below.
      for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
          for (int k = 0; k < kKeys; ++k) {
            std::string key = "p" + std::to_string(p) + "t" + std::to_string(t) + "k" + std::to_string(k);
            if (!WritePrivateProfileStringA(k % 2 ? "Odd" : "Even", key.c_str(), key.c_str(), file.c_str()))
              ok = false;
          }
        });
      for (auto& th : threads) th.join();
      // _exit skips destructors and exit handlers, so the child does not run the parent's cleanup,
      // such as dir's destructor, while others still write.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < kProcesses; ++p)
    for (int t = 0; t < kThreads; ++t)
      for (int k = 0; k < kKeys; ++k) {
        std::string key = "p" + std::to_string(p) + "t" + std::to_string(t) + "k" + std::to_string(k);
        // A writer that saved over another's update would leave a key missing, which reads as ""
        // here.
        EXPECT_EQ(readString(file, k % 2 ? "Odd" : "Even", key.c_str(), ""), key);
      }
}

TEST(PrivateProfile, BinaryAndHugeLinesDoNotDerail) {
  TempFolder dir;
  const std::string file = dir.file("noise.ini");
  // The fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string text(1 << 20, '\0');
  for (char& c : text) c = static_cast<char>(random());
  text.insert(0, "; noise follows\n");
  // The leading newline ends whatever line the noise stopped in, so the huge key starts a line of
  // its own.
  text += "\n" + std::string(300000, 'k') + "=" + std::string(300000, 'v') + "\n";
  text += "[Real]\nKey=found\n";
  WriteTextFile(file, text);
  EXPECT_EQ(readString(file, "Real", "Key", ""), "found");
  EXPECT_EQ(readString(file, "Nosuch", "Key", "d"), "d");
  ASSERT_TRUE(WritePrivateProfileStringA("Real", "Added", "1", file.c_str()));
  // Comparing the whole text proves that the write carried the noise over byte for byte, nulls and
  // stray line ends included.
  EXPECT_EQ(ReadTextFile(file), text + "Added=1\n");
}
