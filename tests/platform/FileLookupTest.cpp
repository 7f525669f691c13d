/*
 * Checks the file lookup by name: splitting off a path's folder, deciding whether a name is plain,
 * and finding a regular file in a folder whatever the case of its name. The search refuses names
 * that are not plain, so a name cannot lead out of the folder.
 */
#include "platform/module/FileLookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/platform/TempFolder.h"

// The folder keeps its last slash, so folder plus file name gives the path back; without a slash
// it is empty.
TEST(FileLookup, FolderOfAPath) {
  const struct { const char* path; const char* folder; } cases[] = {
      {"/a/b/QN7310.INI", "/a/b/"}, {"QN7310.INI", ""}, {"/QN.TXT", "/"}, {"a/", "a/"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(QnFolderOf(c.path), c.folder) << c.path;
}

// One leading dot is fine, but two dots in a row are refused anywhere, even in x..ini.
TEST(FileLookup, PlainFileNames) {
  const struct { const char* name; bool plain; } cases[] = {
      {"Sensor.ini", true}, {"a.b.ini", true}, {".hidden", true}, {"", false}, {"..", false},
      {"x..ini", false}, {"../x.ini", false}, {"sub/x.ini", false}, {"/x.ini", false}, {"C:\\x.ini", false},
  };
  for (const auto& c : cases) EXPECT_EQ(QnIsPlainFileName(c.name), c.plain) << c.name;
  EXPECT_FALSE(QnIsPlainFileName(std::string("x\0y", 3)));
}

// Capitals sort before small letters in byte order, so b.ini finds B.ini rather than b.INI.
// Mixed.ini is spelled exactly like a folder, which must be passed over for the file MIXED.INI.
// This needs a case-sensitive file system.
TEST(FileLookup, FindsARegularFileByAnySpelling) {
  TempFolder dir;
  WriteTextFile(dir.file("Sensor.ini"), "");
  WriteTextFile(dir.file("TWO.INI"), "");
  WriteTextFile(dir.file("two.ini"), "");
  WriteTextFile(dir.file("b.INI"), "");
  WriteTextFile(dir.file("B.ini"), "");
  std::filesystem::create_directory(dir.file("Folder.ini"));
  std::filesystem::create_directory(dir.file("Mixed.ini"));
  WriteTextFile(dir.file("MIXED.INI"), "");
  const struct { const char* name; std::string expected; } cases[] = {
      {"Sensor.ini", dir.file("Sensor.ini")},
      {"SENSOR.INI", dir.file("Sensor.ini")},
      {"two.ini", dir.file("two.ini")},  // the exact spelling wins
      {"Two.Ini", dir.file("TWO.INI")},  // else the first spelling in byte order
      {"b.ini", dir.file("B.ini")},
      {"Folder.ini", ""},                // a folder is no file
      {"mixed.ini", dir.file("MIXED.INI")},
      {"Mixed.ini", dir.file("MIXED.INI")},
      {"missing.ini", ""},
      {"../Sensor.ini", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QnFindFileInFolder(dir.path() + "/", c.name), c.expected) << c.name;
    EXPECT_EQ(QnFindFileInFolder(dir.path(), c.name), c.expected) << c.name << " (no trailing slash)";
  }
  EXPECT_EQ(QnFindFileInFolder(dir.file("nosuch"), "Sensor.ini"), "");
}

TEST(FileLookup, EmptyFolderIsTheWorkingFolder) {
  TempFolder dir;
  WriteTextFile(dir.file("Here.ini"), "");
  const std::string previous = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // With no folder given, the result is the bare name as spelled on disk, with no ./ before it.
  EXPECT_EQ(QnFindFileInFolder("", "here.INI"), "Here.ini");
  EXPECT_EQ(QnFindFileInFolder("", "gone.ini"), "");
  // The working folder belongs to the whole process, so it is put back for later tests. The checks
  // above are EXPECT, not ASSERT, so a failure there still reaches this line.
  ASSERT_EQ(chdir(previous.c_str()), 0);
}
