// The private-profile readers keep parsed files between calls; whatever changes the file, the
// next call reads what is on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile/PrivateProfile.h"
#include "platform/profile/ProfileCache.h"
#include "platform/profile/ProfileSectionReader.h"
#include "tests/platform/TempFolder.h"
#include "tests/platform/WaitForSettledTimes.h"

namespace {

std::string Read(const std::string& path, const char* key = "k") {
  char buffer[64];
  GetPrivateProfileStringA("s", key, "default", buffer, sizeof buffer, path.c_str());
  return buffer;
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

// Until the file just written is old enough to be kept between calls.
void LetItAge(const std::string& path) { WaitForSettledTimes(path); }

timespec ModifiedTime(const std::string& path) {
  struct stat st;
  stat(path.c_str(), &st);
  return st.st_mtim;
}

void SetModifiedTime(const std::string& path, const timespec& t) {
  const timespec times[2] = {t, t};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace

// Rewrites that keep the size and even the modification time must still be seen.
TEST(ProfileCache, RewritesByOthersAreSeen) {
  struct Case {
    const char* name;
    void (*rewrite)(const std::string& path);
    const char* expected;
  } cases[] = {
      {"in place, same size", [](const std::string& p) { Write(p, "[s]\nk=2\n"); }, "2"},
      {"in place, longer", [](const std::string& p) { Write(p, "[s]\nk=22\n"); }, "22"},
      {"in place, same size and modification time",
       [](const std::string& p) {
         const timespec before = ModifiedTime(p);
         Write(p, "[s]\nk=3\n");
         SetModifiedTime(p, before);
       },
       "3"},
      {"renamed over, same size and modification time",
       [](const std::string& p) {
         const timespec before = ModifiedTime(p);
         Write(p + ".new", "[s]\nk=4\n");
         SetModifiedTime(p + ".new", before);
         std::rename((p + ".new").c_str(), p.c_str());
       },
       "4"},
  };
  TempFolder dir;
  const std::string path = dir.file("cache.ini");
  // Each read on its own, or each in a read scope of its own, as a stage call reads: a scope
  // after the one that read the file last checks the disk again.
  for (bool scoped : {false, true}) {
    auto read = [&](const std::string& p) {
      if (!scoped) return Read(p);
      qn::ProfileReadScope scope;
      return Read(p);
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(scoped ? "in read scopes" : "without a scope");
      Write(path, "[s]\nk=1\n");
      LetItAge(path);
      ASSERT_EQ(read(path), "1") << c.name;
      ASSERT_EQ(read(path), "1") << c.name;
      c.rewrite(path);
      EXPECT_EQ(read(path), c.expected) << c.name;
      LetItAge(path);
      EXPECT_EQ(read(path), c.expected) << c.name << ", once aged";
    }
  }
}

// A file known unchanged between calls stays so only while nothing on its path changes: each
// change below comes between two calls within the same second, most keeping the file's size, and
// the call after it must read the new text. Every case runs twice in a row, so that the second
// time the file is one that replaced the first.
TEST(ProfileCache, ChangesAlongThePathAreSeen) {
  struct Case {
    const char* name;
    void (*change)(const std::string& folder, const std::string& path, const std::string& text);
  } cases[] = {
      {"written through a kept descriptor",
       [](const std::string&, const std::string& p, const std::string& text) {
         const int fd = open(p.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0), ssize_t(text.size()));
         close(fd);
       }},
      {"written through a second name",
       [](const std::string& folder, const std::string& p, const std::string& text) {
         const std::string other = folder + "/../alias.ini";
         unlink(other.c_str());
         ASSERT_EQ(link(p.c_str(), other.c_str()), 0);
         Write(other, text);
         unlink(other.c_str());
       }},
      {"the folder swapped for another",
       [](const std::string& folder, const std::string& p, const std::string& text) {
         const std::string spare = folder + ".spare";
         ASSERT_EQ(mkdir(spare.c_str(), 0700), 0);
         Write(spare + "/" + p.substr(folder.size() + 1), text);
         // The old folder is kept, file and all: only the move tells.
         ASSERT_EQ(std::rename(folder.c_str(), (folder + ".old" + text.substr(6, 2)).c_str()), 0);
         ASSERT_EQ(std::rename(spare.c_str(), folder.c_str()), 0);
       }},
      {"a folder above swapped for another",
       [](const std::string& folder, const std::string& p, const std::string& text) {
         const std::string above = folder.substr(0, folder.find_last_of('/'));
         const std::string spare = above + ".spare";
         std::filesystem::create_directories(spare + folder.substr(above.size()));
         Write(spare + p.substr(above.size()), text);
         ASSERT_EQ(std::rename(above.c_str(), (above + ".old" + text.substr(6, 2)).c_str()), 0);
         ASSERT_EQ(std::rename(spare.c_str(), above.c_str()), 0);
       }},
  };
  TempFolder dir;
  const std::string folder = dir.file("above/settings");
  const std::string path = folder + "/deep.ini";
  int value = 10;
  for (const Case& c : cases)
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(std::string(c.name) + (round ? ", the replaced file" : ""));
      std::filesystem::create_directories(folder);
      Write(path, "[s]\nk=" + std::to_string(value) + "\n");
      LetItAge(path);
      for (int call = 0; call < 2; ++call) {
        qn::ProfileReadScope scope;
        ASSERT_EQ(Read(path), std::to_string(value));
      }
      ++value;
      c.change(folder, path, "[s]\nk=" + std::to_string(value) + "\n");
      {
        qn::ProfileReadScope scope;
        EXPECT_EQ(Read(path), std::to_string(value));
      }
      ++value;
      Write(path, "[s]\nk=" + std::to_string(value) + "\n");  // and the file that took its place
      {
        qn::ProfileReadScope scope;
        EXPECT_EQ(Read(path), std::to_string(value));
      }
      LetItAge(path);
      {
        qn::ProfileReadScope scope;
        EXPECT_EQ(Read(path), std::to_string(value));
      }
      ++value;
    }
}

// A thread that has looked at the notices a few times knows its files unchanged without a call
// into the kernel; a change that another thread or another process makes between two of its calls
// (keeping the size and the modification time, or renaming a new file over it) is still seen by
// the next call. Each way many times over, so that a notice that lands late is caught.
TEST(ProfileCache, ChangesByOtherThreadsAndProcessesAreSeen) {
  struct Way {
    const char* name;
    void (*change)(const std::string& path, const std::string& text);
  } ways[] = {
      {"rewritten in place by another thread",
       [](const std::string& p, const std::string& text) {
         std::thread([&] {
           const timespec t = ModifiedTime(p);
           Write(p, text);
           SetModifiedTime(p, t);
         }).join();
       }},
      {"rewritten in place by another process",
       [](const std::string& p, const std::string& text) {
         const pid_t child = fork();
         ASSERT_GE(child, 0);
         if (child == 0) {
           const timespec t = ModifiedTime(p);
           Write(p, text);
           SetModifiedTime(p, t);
           _exit(0);
         }
         int status = 0;
         ASSERT_EQ(waitpid(child, &status, 0), child);
       }},
      {"renamed over by another process",
       [](const std::string& p, const std::string& text) {
         const pid_t child = fork();
         ASSERT_GE(child, 0);
         if (child == 0) {
           Write(p + ".new", text);
           std::rename((p + ".new").c_str(), p.c_str());
           _exit(0);
         }
         int status = 0;
         ASSERT_EQ(waitpid(child, &status, 0), child);
       }},
  };
  TempFolder dir;
  const std::string path = dir.file("shared.ini");
  int value = 100;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Write(path, "[s]\nk=" + std::to_string(value) + "\n");
    WaitForSettledTimes(path);
    for (int round = 0; round < 20; ++round) {
      for (int call = 0; call < 3; ++call) {
        qn::ProfileReadScope scope;
        ASSERT_EQ(Read(path), std::to_string(value)) << "round " << round;
      }
      ++value;
      way.change(path, "[s]\nk=" + std::to_string(value) + "\n");
      qn::ProfileReadScope scope;
      ASSERT_EQ(Read(path), std::to_string(value)) << "round " << round;
    }
    ++value;
  }
}

// A missing file is known missing between calls only until one comes, however it comes.
TEST(ProfileCache, AFileThatComesIsSeen) {
  TempFolder dir;
  const std::string folder = dir.file("conf"), path = folder + "/late.ini", elsewhere = dir.file("made.ini");
  std::filesystem::create_directories(folder);
  auto call = [&] {
    qn::ProfileReadScope scope;
    return Read(path);
  };
  const struct {
    const char* name;
    void (*arrive)(const std::string& from, const std::string& to);
  } ways[] = {
      {"renamed in", [](const std::string& from, const std::string& to) { std::rename(from.c_str(), to.c_str()); }},
      {"linked in", [](const std::string& from, const std::string& to) { link(from.c_str(), to.c_str()); }},
      {"written", [](const std::string&, const std::string& to) { Write(to, "[s]\nk=here\n"); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    LetItAge(folder);  // nothing on the path fresh: what is known missing is the cache's doing alone
    ASSERT_EQ(call(), "default");
    ASSERT_EQ(call(), "default");
    Write(elsewhere, "[s]\nk=here\n");
    way.arrive(elsewhere, path);
    EXPECT_EQ(call(), "here");
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_EQ(call(), "default");
    unlink(elsewhere.c_str());
  }
}

// A thread that reads more files in its scopes than the cache keeps still sees each file's
// changes in its next scope.
TEST(ProfileCache, ScopesOverManyFilesSeeChanges) {
  TempFolder dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 70; ++i) {
    paths.push_back(dir.file("many" + std::to_string(i) + ".ini"));
    Write(paths.back(), "[s]\nk=" + std::to_string(i) + "\n");
  }
  for (const std::string& p : paths) LetItAge(p);
  for (int round = 0; round < 3; ++round) {
    {
      qn::ProfileReadScope scope;
      for (size_t i = 0; i < paths.size(); ++i)
        ASSERT_EQ(Read(paths[i]), std::to_string(round * 100 + int(i))) << "round " << round << " file " << i;
    }
    for (size_t i = 0; i < paths.size(); ++i) Write(paths[i], "[s]\nk=" + std::to_string((round + 1) * 100 + int(i)) + "\n");
  }
}

TEST(ProfileCache, OwnWritesAndRemovalAreSeen) {
  TempFolder dir;
  const std::string path = dir.file("own.ini");
  Write(path, "[s]\nk=1\nother=x\n");
  LetItAge(path);
  ASSERT_EQ(Read(path), "1");
  ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "5", path.c_str()));
  EXPECT_EQ(Read(path), "5");
  EXPECT_EQ(GetPrivateProfileIntA("s", "k", 0, path.c_str()), 5u);
  ASSERT_TRUE(WritePrivateProfileStringA("s", "k", nullptr, path.c_str()));
  EXPECT_EQ(Read(path), "default");
  EXPECT_EQ(Read(path, "other"), "x");

  LetItAge(path);
  ASSERT_EQ(Read(path, "other"), "x");
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_EQ(Read(path, "other"), "default");
  EXPECT_EQ(GetPrivateProfileIntA("s", "k", 9, path.c_str()), 9u);
  char names[16] = {1, 1, 1};
  EXPECT_EQ(GetPrivateProfileSectionNamesA(names, sizeof names, path.c_str()), 0u);
  EXPECT_EQ(names[0], '\0');
}

// Inside a read scope a file is one version for the whole scope, whatever others do to it
// (fresh or aged, present or missing); the thread's own writes show at once, and the next scope
// sees the disk again.
TEST(ProfileCache, ReadScopeHoldsOneVersion) {
  TempFolder dir;
  const std::string path = dir.file("scoped.ini"), missing = dir.file("missing.ini");
  for (bool aged : {false, true}) {
    SCOPED_TRACE(aged ? "aged" : "fresh");
    Write(path, "[s]\nk=1\n");
    if (aged) LetItAge(path);
    {
      qn::ProfileReadScope scope;
      EXPECT_EQ(Read(path), "1");
      EXPECT_EQ(Read(missing), "default");
      Write(path, "[s]\nk=22\n");
      Write(missing, "[s]\nk=3\n");
      EXPECT_EQ(Read(path), "1");
      EXPECT_EQ(Read(missing), "default");
      {
        qn::ProfileReadScope inner;
        EXPECT_EQ(Read(path), "1");
      }
      EXPECT_EQ(Read(path), "1");  // the outer scope still holds its version
      ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "5", path.c_str()));
      EXPECT_EQ(Read(path), "5");
    }
    EXPECT_EQ(Read(path), "5");
    EXPECT_EQ(Read(missing), "3");
    ASSERT_EQ(unlink(missing.c_str()), 0);
  }
  // Another thread's scope is its own: this thread outside any scope sees the disk.
  Write(path, "[s]\nk=7\n");
  std::string inside;
  std::thread reader([&] {
    qn::ProfileReadScope scope;
    inside = Read(path);
  });
  reader.join();
  EXPECT_EQ(inside, "7");
  Write(path, "[s]\nk=8\n");
  EXPECT_EQ(Read(path), "8");
}

// A section reader holds its file from key to key only while the scope's version stands: it sees
// the thread's own writes at once, the disk again in the next scope, and the disk on every read
// outside a scope.
TEST(ProfileCache, SectionReaderHoldsTheScopesVersionOnly) {
  TempFolder dir;
  const std::string path = dir.file("reader.ini");
  auto value = [](const qn::ProfileSectionReader& r, const char* key = "k") {
    char buffer[64];
    r.String(key, "default", buffer, sizeof buffer);
    return std::string(buffer);
  };
  Write(path, "[s]\nk=1\nn=4\n");
  LetItAge(path);
  const qn::ProfileSectionReader reader("s", path);
  {
    qn::ProfileReadScope scope;
    EXPECT_EQ(value(reader), "1");
    Write(path, "[s]\nk=22\nn=44\n");
    EXPECT_EQ(value(reader), "1");
    EXPECT_EQ(reader.Int("n", 0), 4u);
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "5", path.c_str()));  // own write: n is 44 now
    EXPECT_EQ(value(reader), "5");
    EXPECT_EQ(reader.Int("n", 0), 44u);
    {
      qn::ProfileReadScope inner;
      EXPECT_EQ(value(reader), "5");
    }
    EXPECT_EQ(value(reader), "5");
  }
  Write(path, "[s]\nk=6\n");  // fresh: outside a scope each read looks at the disk
  EXPECT_EQ(value(reader), "6");
  Write(path, "[s]\nk=77\n");
  EXPECT_EQ(value(reader), "77");
  {
    qn::ProfileReadScope scope;
    EXPECT_EQ(value(reader), "77");
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_EQ(value(reader), "77");
  }
  {
    qn::ProfileReadScope scope;  // a new scope: the file is gone
    EXPECT_EQ(value(reader), "default");
    Write(path, "[s]\nk=8\n");
    EXPECT_EQ(value(reader), "default");
  }
  EXPECT_EQ(value(reader), "8");
}

// Readers on several threads while one thread rewrites the file: every read is one whole version.
TEST(ProfileCache, ConcurrentReadersSeeWholeVersions) {
  TempFolder dir;
  const std::string path = dir.file("busy.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "0", path.c_str()));
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      while (!stop) {
        const std::string v = Read(path);
        if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) ++bad;
      }
    });
  for (int i = 1; i <= 100; ++i) WritePrivateProfileStringA("s", "k", std::to_string(i).c_str(), path.c_str());
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(Read(path), "100");
}
