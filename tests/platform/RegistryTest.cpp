/*
 * Drives a Windows-style registry, kept as text hive files such as HKLM.reg under a root folder,
 * through its Reg* calls and checks statuses, returned bytes and at times the hive text itself.
 * The fixture points the root at a temporary folder through the environment and drops the tree
 * held in memory before a test body runs. Tests then either write through the API and reload, so
 * that the next read must come from disk, or plant a hive by hand and read it through the API.
 * Later ones add other processes, threads, file owners and outside edits, where the shared state
 * is the hive on disk and the copy this process holds of it.
 */
#include "platform/registry/Registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile/ProfileCache.h"
#include "tests/platform/TempFolder.h"
#include "tests/platform/WaitForSettledTimes.h"

namespace {

// Members are built in the order they are declared, so `home` must stay first: the three
// environment overrides take their paths from it. They are also destroyed in reverse, which ends
// the overrides before the folder object goes.
class Registry : public ::testing::Test {
 protected:
  TempFolder home;
  ScopedEnv root{"QN_REGISTRY_ROOT", home.file("registry").c_str()};
  ScopedEnv homeEnv{"HOME", home.path().c_str()};
  ScopedEnv config{"XDG_CONFIG_HOME", home.file("config").c_str()};

  // Runs once the members exist, so the reload happens with the environment already pointing at
  // this test's folder. Without it, a tree held since an earlier test in the same process could
  // answer here.
  void SetUp() override { QnRegistryReload(); }

  // Uses EXPECT because an ASSERT cannot return from a function that yields a value. A failure is
  // therefore recorded, with the path, and the test goes on with whatever handle came back, null
  // if none was set. The caller closes the handle.
  HKEY create(HKEY parent, const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS)
        << path;
    return key;
  }
  // A failing ASSERT leaves this helper but not the test that called it; the test carries on with
  // the failure recorded. The same holds for setString.
  static void setDword(HKEY key, const char* name, DWORD value) {
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
  }
  // The length includes the terminator, so "abc" is passed as 4 bytes, the size the query test
  // expects back. A null name addresses the key's default value.
  static void setString(HKEY key, const char* name, const std::string& value) {
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
  }
  // Opens root\path, reads one DWORD and closes; the status of the first failing step otherwise.
  static LSTATUS readDword(HKEY rootKey, const char* path, const char* name, DWORD* value) {
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExA(rootKey, path, 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS) return status;
    // `size` goes in as the room available and comes back as the value's length, so it must be set
    // before the query.
    DWORD type = 0, size = sizeof(DWORD);
    status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    // Closed before the status is looked at, so a failed query does not leave the key open.
    RegCloseKey(key);
    // A value that was read but is not a four-byte REG_DWORD becomes an error, so ERROR_SUCCESS
    // tells the caller that `value` holds a whole DWORD. Four bytes of REG_BINARY, for example,
    // are refused.
    if (status == ERROR_SUCCESS && (type != REG_DWORD || size != 4)) return ERROR_INVALID_PARAMETER;
    return status;
  }
};

}  // namespace

// The two hives hold different numbers, 10 and 20, so a path that resolves to the wrong root shows
// up as a wrong value and not just as a missing key.
TEST_F(Registry, PathFormsReachTheSameKey) {
  HKEY key = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\QN7310C\\Sensor");
  setDword(key, "Gain", 10);
  RegCloseKey(key);
  HKEY user = create(HKEY_CURRENT_USER, "Software\\Orvelle");
  setDword(user, "Gain", 20);
  RegCloseKey(user);

  // Opened by a lower-case path and used as the root of the relative case "Sensor", so a handle
  // from one spelling must lead to a key created with another.
  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\qn7310c", 0, KEY_READ, &parent), ERROR_SUCCESS);
  struct Case {
    HKEY root;
    const char* path;
    DWORD expected;
  } cases[] = {
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\QN7310C\\Sensor", 10},
      {HKEY_LOCAL_MACHINE, "Software\\qn7310c\\SENSOR", 10},
      {HKEY_LOCAL_MACHINE, "\\SOFTWARE\\QN7310C\\Sensor\\", 10},
      {nullptr, "HKEY_LOCAL_MACHINE\\SOFTWARE\\QN7310C\\Sensor", 10},
      {nullptr, "HKLM\\SOFTWARE\\QN7310C\\Sensor", 10},
      {nullptr, "\\Registry\\MACHINE\\SOFTWARE\\QN7310C\\Sensor", 10},
      {nullptr, "\\REGISTRY\\Machine\\software\\QN7310C\\Sensor", 10},
      {parent, "Sensor", 10},
      {HKEY_CURRENT_USER, "Software\\Orvelle", 20},
      {nullptr, "HKEY_CURRENT_USER\\Software\\Orvelle", 20},
      {nullptr, "\\Registry\\USER\\Software\\Orvelle", 20},
  };
  for (const Case& c : cases) {
    // Reset for each case, so that a read which fails cannot pass on the number left by the case
    // before.
    DWORD value = 0;
    // Asks for "gain" although "Gain" was stored: value names are matched without regard to case,
    // like key names.
    EXPECT_EQ(readDword(c.root, c.path, "gain", &value), ERROR_SUCCESS) << c.path;
    EXPECT_EQ(value, c.expected) << c.path;
  }
  DWORD value = 0;
  // Two kinds of failure are kept apart. A well-formed path to a key that does not exist gives
  // ERROR_FILE_NOT_FOUND, also when the same path exists under the other root. A null root whose
  // path names no known root gives ERROR_INVALID_HANDLE.
  EXPECT_EQ(readDword(HKEY_CURRENT_USER, "SOFTWARE\\QN7310C\\Sensor", "Gain", &value), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(readDword(nullptr, "SOFTWARE\\QN7310C\\Sensor", "Gain", &value), ERROR_INVALID_HANDLE);
  EXPECT_EQ(readDword(nullptr, "\\Registry\\NOWHERE\\SOFTWARE", "Gain", &value), ERROR_INVALID_HANDLE);
  EXPECT_EQ(readDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing", "Gain", &value), ERROR_FILE_NOT_FOUND);
  RegCloseKey(parent);
}

// A key or value is identified without regard to case but keeps the spelling it was first created
// with. Later writes change the data and leave the name alone.
TEST_F(Registry, CreateReportsDispositionAndKeepsFirstSpelling) {
  DWORD disposition = 0;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\MixedCase", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  RegCloseKey(key);
  // Reaches the key through another root form and other letter case, so the disposition must say
  // it was opened. Had a second key been made, the disposition would say created.
  ASSERT_EQ(RegCreateKeyExA(nullptr, "\\Registry\\MACHINE\\software\\MIXEDCASE", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  setDword(key, "ValueName", 1);
  setDword(key, "VALUENAME", 2);  // same value, not a second one
  char name[64];
  DWORD nameSize = sizeof name;
  DWORD type = 0, data = 0, dataSize = sizeof data;
  ASSERT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(&data), &dataSize),
            ERROR_SUCCESS);
  // The name comes from the first write and the data from the second, 2. The returned length, 9,
  // leaves out the terminator, while the length passed in is the whole buffer.
  EXPECT_STREQ(name, "ValueName");
  EXPECT_EQ(nameSize, 9u);
  EXPECT_EQ(data, 2u);
  // The previous call overwrote this with 9, so the full capacity has to be given again. Index 1
  // then has nothing to return, which proves the two writes made one value.
  nameSize = sizeof name;
  EXPECT_EQ(RegEnumValueA(key, 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);

  HKEY software = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &software), ERROR_SUCCESS);
  nameSize = sizeof name;
  ASSERT_EQ(RegEnumKeyExA(software, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "MixedCase");
  RegCloseKey(software);
}

// Checks what a query reports when the buffer is too small, just large enough, roomy or absent,
// and when the value does not exist.
TEST_F(Registry, QuerySizesTypesAndMoreData) {
  HKEY key = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Sizes");
  setString(key, "Text", "abc");
  // Stored without a terminator: reading still yields a terminated string.
  ASSERT_EQ(RegSetValueExA(key, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("xyz"), 3), ERROR_SUCCESS);
  setDword(key, "Number", 0x0a);

  // `size` is what the call must leave behind: the bytes needed, both on success and on
  // ERROR_MORE_DATA, but the untouched input (16) when the value is missing. The three bytes
  // written out for "Number" and the literal's own terminator make up the four little-endian bytes
  // of 0x0a.
  struct Case {
    const char* name;
    DWORD bufferSize;
    LSTATUS status;
    DWORD type, size;
    const char* bytes;
  } cases[] = {
      {"Text", 0, ERROR_MORE_DATA, REG_SZ, 4, nullptr},
      {"Text", 3, ERROR_MORE_DATA, REG_SZ, 4, nullptr},
      {"Text", 4, ERROR_SUCCESS, REG_SZ, 4, "abc"},
      {"text", 16, ERROR_SUCCESS, REG_SZ, 4, "abc"},
      {"Bare", 16, ERROR_SUCCESS, REG_SZ, 4, "xyz"},
      {"Number", 3, ERROR_MORE_DATA, REG_DWORD, 4, nullptr},
      {"Number", 4, ERROR_SUCCESS, REG_DWORD, 4, "\x0a\0\0"},
      {"Missing", 16, ERROR_FILE_NOT_FOUND, 0, 16, nullptr},
      {nullptr, 16, ERROR_FILE_NOT_FOUND, 0, 16, nullptr},  // no default value yet
  };
  for (const Case& c : cases) {
    BYTE buffer[16];
    // A non-zero fill makes the terminator check real. "Bare" was stored as 3 bytes and is
    // compared over 4, so the fourth byte must have been set to zero by the query.
    std::memset(buffer, 0x55, sizeof buffer);
    DWORD type = 0, size = c.bufferSize;
    EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, buffer, &size), c.status) << c.name;
    EXPECT_EQ(size, c.size) << (c.name ? c.name : "(default)");
    if (c.status != ERROR_FILE_NOT_FOUND) {
      EXPECT_EQ(type, c.type) << c.name;
    }
    if (c.bytes) {
      EXPECT_EQ(std::memcmp(buffer, c.bytes, c.size), 0) << c.name;
    }
  }
  // Only type and size asked for.
  DWORD type = 0, size = 0;
  // A null buffer with a size is a question about length and succeeds, unlike a real buffer of
  // size 0, which gave ERROR_MORE_DATA above.
  EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  // A buffer without a size is refused, since the call could not know how much room there is.
  EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(&size), nullptr),
            ERROR_INVALID_PARAMETER);

  // The default value, named "" or null.
  setString(key, nullptr, "default");
  char text[16];
  size = sizeof text;
  // Stored through a null name and read back through "", so both must address the same value.
  EXPECT_EQ(RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "default");
  RegCloseKey(key);
}

// Names and data holding the characters the hive format itself uses must come back byte for byte
// after being written out and parsed again.
TEST_F(Registry, AnyBytesRoundTripThroughTheHiveFile) {
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<char>(i));
  std::string text;  // every byte but null, and the format's own delimiters
  for (int i = 1; i < 256; ++i) text.push_back(static_cast<char>(i));
  text += "\"\\]=[@";
  // Quote, backslash, equals sign, brackets and a newline would each end or split a line of the
  // hive if written as they are.
  const std::string weirdName = "we\"ird\\name=\n[x]";
  // The "%41" must stay three characters. Key names in a hive use percent escapes, so a percent
  // sign written out bare would come back as "A".
  const std::string weirdKey = "Key [with] %41 \x01\xff";

  HKEY key = create(HKEY_LOCAL_MACHINE, ("SOFTWARE\\" + weirdKey).c_str());
  ASSERT_EQ(RegSetValueExA(key, "Bin", 0, REG_BINARY, reinterpret_cast<const BYTE*>(allBytes.data()), 256),
            ERROR_SUCCESS);
  setString(key, weirdName.c_str(), text);
  // A type passed as a bare number must be kept as it is, along with all 5 bytes: the null in the
  // middle and the two at the end must neither cut the data short nor be trimmed.
  ASSERT_EQ(RegSetValueExA(key, "Odd", 0, 7, reinterpret_cast<const BYTE*>("a\0b\0\0"), 5), ERROR_SUCCESS);
  // Null data is accepted here because the length is 0; with a length of 4 it is an error, as
  // ForeignHandlesAreRefused checks.
  ASSERT_EQ(RegSetValueExA(key, "Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  RegCloseKey(key);

  // Drops the tree in memory, so the reads below have to parse the hive file. Without this they
  // could be answered by the very data just stored.
  QnRegistryReload();
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, ("software\\" + weirdKey).c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  std::vector<BYTE> buffer(1024);
  DWORD type = 0, size = 1024;
  ASSERT_EQ(RegQueryValueExA(key, "Bin", nullptr, &type, buffer.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + size), allBytes);
  // Must be set again for each query. The one before left 256 here, while this value needs 262:
  // 255 byte values, 6 delimiters and the terminator.
  size = 1024;
  ASSERT_EQ(RegQueryValueExA(key, weirdName.c_str(), nullptr, &type, buffer.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + size), text + '\0');
  size = 1024;
  ASSERT_EQ(RegQueryValueExA(key, "odd", nullptr, &type, buffer.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, 7u);
  // The explicit length 5 matters: a string built from the literal alone would stop at its first
  // null and hold just "a".
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + size), std::string("a\0b\0\0", 5));
  size = 1024;
  ASSERT_EQ(RegQueryValueExA(key, "Empty", nullptr, &type, buffer.data(), &size), ERROR_SUCCESS);
  // An empty value still exists: it is found and has length 0, unlike a missing one, which gives
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(size, 0u);
  RegCloseKey(key);
}

// A damaged line costs itself and not the rest of the hive, and lines may end in CR LF.
TEST_F(Registry, ReadsAHandWrittenHiveAndSkipsDamagedLines) {
  std::filesystem::create_directories(home.file("registry"));
  // Good lines follow the bad ones on purpose: "Path" stands after a malformed number and a
  // garbage line, so reading must go on past both.
  WriteTextFile(home.file("registry/HKLM.reg"),
                "; qnregistry hive\r\n[SOFTWARE\\Vendor]\r\n\"Mode\"=dword:0000002a\r\n"
                "\"Broken\"=dword:xyz\r\ngarbage line\r\n\"Path\"=sz:\"C:\\\\x\\x41\"\r\n"
                "[SOFTWARE\\Vendor\\Sub]\r\n@=hex:01,02\r\n[unterminated\r\n\"Lost\"=dword:00000001\r\n");
  DWORD value = 0;
  EXPECT_EQ(readDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", "Mode", &value), ERROR_SUCCESS);
  // dword digits are hexadecimal: 2a is 2 * 16 + 10 = 42.
  EXPECT_EQ(value, 42u);
  EXPECT_EQ(readDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", "Broken", &value), ERROR_FILE_NOT_FOUND);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", 0, KEY_READ, &key), ERROR_SUCCESS);
  char text[32];
  DWORD size = sizeof text;
  ASSERT_EQ(RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  // In the hive the text reads C:\\x\x41. The doubled backslash becomes one, the x after it is a
  // plain letter, and \x41 becomes "A".
  EXPECT_STREQ(text, "C:\\xA");
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Sub", 0, KEY_READ, &key), ERROR_SUCCESS);
  BYTE bytes[4];
  size = sizeof bytes;
  // A null name reads the value written as "@" in the hive.
  ASSERT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, bytes, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(bytes[1], 2);
  size = sizeof bytes;
  // "Lost" stands under a header with no closing bracket. It must not fall into Sub, the last good
  // section before it.
  EXPECT_EQ(RegQueryValueExA(key, "Lost", nullptr, nullptr, bytes, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

// Subkeys come back sorted by name, whatever order they were made in, while values keep the order
// of creation.
TEST_F(Registry, EnumerationOrderAndBufferRules) {
  HKEY key = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Enum");
  for (const char* sub : {"charlie", "Alpha", "bravo"}) RegCloseKey(create(key, sub));
  for (const char* name : {"z", "a", "m"}) setDword(key, name, 1);

  std::vector<std::string> keys, values;
  char name[32];
  for (DWORD i = 0;; ++i) {
    // Set afresh on each turn, because the call replaces it with the length of the name. After
    // "Alpha" it would be 5, too small for "bravo" and its terminator.
    DWORD nameSize = sizeof name;
    LSTATUS status = RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    // Leaves the test on an unexpected status; with no upper bound on the index, the loop could
    // otherwise run on without end.
    ASSERT_EQ(status, ERROR_SUCCESS);
    keys.push_back(name);
  }
  for (DWORD i = 0;; ++i) {
    DWORD nameSize = sizeof name;
    LSTATUS status = RegEnumValueA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_SUCCESS);
    values.push_back(name);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "bravo", "charlie"}));
  EXPECT_EQ(values, (std::vector<std::string>{"z", "a", "m"}));  // creation order, as Windows keeps it
  DWORD nameSize = 7;  // "charlie" needs 8 with its terminator
  EXPECT_EQ(RegEnumKeyExA(key, 2, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  RegCloseKey(key);
}

// The steps build on each other: the leaf has to go before its parent can, and the handle to the
// leaf stays open while it is deleted.
TEST_F(Registry, DeletionRules) {
  HKEY key = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Del\\Leaf");
  setDword(key, "v", 1);
  EXPECT_EQ(RegDeleteValueA(key, "V"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "V"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Del"), ERROR_ACCESS_DENIED) << "has a subkey";
  // Succeeds although `key` is still open on this leaf; an open handle does not hold back the
  // deletion.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "software\\del\\LEAF"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Del\\Leaf"), ERROR_FILE_NOT_FOUND);
  DWORD value = 1;
  // The open handle now names a key that is gone.
  EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_FILE_NOT_FOUND);
  // The handle outlives its key and still has to be closed. Closing it a second time is reported
  // as an invalid handle.
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  // The same call was refused above while Leaf existed and succeeds now that it is gone.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Del"), ERROR_SUCCESS);
  // An empty path means the root itself, which may not be deleted.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Del", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, ForeignHandlesAreRefused) {
  int onStack = 0;
  // A non-null pointer the registry did not hand out. The calls must turn it down as a handle and
  // not use what it points to as a key.
  HKEY bogus = reinterpret_cast<HKEY>(&onStack);
  DWORD size = 4;
  BYTE data[4];
  EXPECT_EQ(RegQueryValueExA(bogus, "x", nullptr, nullptr, data, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegSetValueExA(bogus, "x", 0, REG_BINARY, data, 4), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExA(nullptr, "x", nullptr, nullptr, data, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  HKEY out = nullptr;
  EXPECT_EQ(RegOpenKeyExA(bogus, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
  // The handle is a valid root this time, so what is refused is the null data with a length of 4.
  EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "x", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
}

// A write rewrites the hive, so a writer working from an outdated copy would wipe out what others
// stored in the meantime. Three processes and two threads write 10 values each, and the 50 must
// all be there at the end.
TEST_F(Registry, OtherProcessesSeeWritesAndConcurrentWritersLoseNothing) {
  HKEY key = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared");
  setDword(key, "Start", 1);
  DWORD value = 0;
  ASSERT_EQ(readDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared", "Start", &value), ERROR_SUCCESS);  // cached now

  constexpr int kProcesses = 3, kValues = 10;
  std::vector<pid_t> children;
  // The children are forked before this process starts its own writer threads. A fork taken while
  // those run could copy a lock held by a thread that does not exist in the child.
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      HKEY k = nullptr;
      // Exit code 2 means the open failed and 1 that a write did. _exit keeps the child from
      // returning into the test runner and from flushing output buffers copied from the parent.
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared", 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) _exit(2);
      for (int i = 0; i < kValues; ++i) {
        // The number tells who wrote it: process 2 stores 207 as "p2v7", while thread 1 stores
        // 1107 as "t1v7". A value filed under the wrong name cannot pass.
        DWORD v = static_cast<DWORD>(p * 100 + i);
        std::string name = "p" + std::to_string(p) + "v" + std::to_string(i);
        if (RegSetValueExA(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4) != ERROR_SUCCESS)
          _exit(1);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  // Threads of this process write at the same time.
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kValues; ++i) {
        DWORD v = static_cast<DWORD>(1000 + t * 100 + i);
        std::string name = "t" + std::to_string(t) + "v" + std::to_string(i);
        // Both threads share the one open handle. The status is not looked at here; a write that
        // got lost is caught by the read loop at the end.
        RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
      }
    });
  for (auto& th : threads) th.join();
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // No reload asked for: the changed hive file is noticed.
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kValues; ++i) {
      std::string name = "p" + std::to_string(p) + "v" + std::to_string(i);
      // Opens the key anew for each name, with the copy cached before the fork as the trap: a
      // registry that kept answering from it would find just "Start".
      ASSERT_EQ(readDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared", name.c_str(), &value), ERROR_SUCCESS) << name;
      EXPECT_EQ(value, static_cast<DWORD>(p * 100 + i));
    }
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < kValues; ++i) {
      std::string name = "t" + std::to_string(t) + "v" + std::to_string(i);
      ASSERT_EQ(readDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared", name.c_str(), &value), ERROR_SUCCESS) << name;
      EXPECT_EQ(value, static_cast<DWORD>(1000 + t * 100 + i));
    }
  RegCloseKey(key);
}

// With no root variable the folder is qnregistry under XDG_CONFIG_HOME, and without that one under
// .config in HOME. No reload is asked for between the steps, so a changed environment must be
// noticed by the next call.
TEST_F(Registry, RootFolderFallsBackToTheConfigFolder) {
  ScopedEnv noRoot("QN_REGISTRY_ROOT", nullptr);
  RegCloseKey(create(HKEY_CURRENT_USER, "Software\\Fallback"));
  EXPECT_TRUE(std::filesystem::exists(home.file("config/qnregistry/HKCU.reg")));
  ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
  RegCloseKey(create(HKEY_CURRENT_USER, "Software\\Fallback"));
  EXPECT_TRUE(std::filesystem::exists(home.file(".config/qnregistry/HKCU.reg")));
}

namespace {

// Joins `times` copies with backslashes, none at either end: "d" three times gives d\d\d, and zero
// times gives an empty string.
std::string Repeated(const std::string& part, size_t times) {
  std::string s;
  for (size_t i = 0; i < times; ++i) s += (i ? "\\" : "") + part;
  return s;
}

// Stops at the first status other than success, so an error looks like the end of the list. A name
// longer than 299 characters would not fit with its terminator and would cut the list short.
std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  char name[300];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

}  // namespace

// A hive may hold section paths far deeper than the registry keeps. They must be dropped on
// reading without harm to their neighbours, and refused when created through the API.
TEST_F(Registry, DeepKeyPathsAreBoundedOnReadAndWrite) {
  std::filesystem::create_directories(home.file("registry"));
  // SOFTWARE is one level and the repeated part adds 511, which makes 512.
  const std::string deepest = "SOFTWARE\\" + Repeated("d", 511);  // the deepest key a hive keeps
  WriteTextFile(home.file("registry/HKLM.reg"),
                "[" + Repeated("a", 100000) + "]\n\"v\"=dword:00000001\n" +         // 200 KB on one line
                "[" + deepest + "]\n\"Deep\"=dword:00000005\n" +                     // 512 levels
                "[" + deepest + "\\e]\n\"TooDeep\"=dword:00000006\n" +              // 513 levels
                "[SOFTWARE\\Keep]\n\"x\"=dword:00000002\n");
  DWORD value = 0;
  EXPECT_EQ(readDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keep", "x", &value), ERROR_SUCCESS);
  EXPECT_EQ(readDword(HKEY_LOCAL_MACHINE, deepest.c_str(), "Deep", &value), ERROR_SUCCESS);
  EXPECT_EQ(value, 5u);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, deepest.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  // The 513-level section must not have left a subkey behind on the deepest key that is kept.
  EXPECT_TRUE(SubkeyNames(key).empty());
  RegCloseKey(key);
  QnRegistryReload();  // the tree read so far goes away
  // The limit that reading applies by skipping is applied here by an error, one level past the
  // deepest path.
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (deepest + "\\e").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_INVALID_PARAMETER);

  // One ordinary write keeps the file small and the kept keys as they were.
  RegCloseKey(create(HKEY_LOCAL_MACHINE, "SOFTWARE\\New"));
  // Even with a header line for each nested level, the 511 "d" keys come to about 267 KB, well
  // below the limit. The same done for 100000 levels would take some 10 GB, so the bound shows
  // that the overlong path was not kept and expanded.
  EXPECT_LT(std::filesystem::file_size(home.file("registry/HKLM.reg")), 600000u);
  QnRegistryReload();
  EXPECT_EQ(readDword(HKEY_LOCAL_MACHINE, deepest.c_str(), "Deep", &value), ERROR_SUCCESS);
  EXPECT_EQ(readDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keep", "x", &value), ERROR_SUCCESS);
  EXPECT_EQ(value, 2u);
}

// %5c in a section header is a backslash inside one key name, not a separator. If it were written
// back as a plain backslash, the next read would split the name into the two levels AWB and 1.
TEST_F(Registry, AnEscapedBackslashInAKeyNameSurvivesRewrites) {
  std::filesystem::create_directories(home.file("registry"));
  WriteTextFile(home.file("registry/HKLM.reg"), "[SOFTWARE\\AWB%5c1]\n\"v\"=dword:00000007\n");
  RegCloseKey(create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other"));  // an unrelated write rewrites the hive
  QnRegistryReload();
  HKEY software = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &software), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(software), (std::vector<std::string>{"AWB\\1", "Other"}));
  RegCloseKey(software);
  // The listing proves the name was decoded; this proves it was encoded again on the way out, with
  // its value still under it.
  EXPECT_NE(ReadTextFile(home.file("registry/HKLM.reg")).find("[SOFTWARE\\AWB%5c1]\n\"v\"=dword:00000007\n"),
            std::string::npos);
}

// With no usable HOME, the folder comes from the password database entry of the effective user.
TEST_F(Registry, WithoutHomeTheRootIsInTheAccountsHome) {
  ScopedEnv noRoot("QN_REGISTRY_ROOT", nullptr);
  ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
  ScopedEnv noHome("HOME", nullptr);
  const struct passwd* account = getpwuid(geteuid());
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(QnRegistryRootFolder(), std::string(account->pw_dir) + "/.config/qnregistry");
  // An empty HOME must count as unset. Taken literally it would give /.config/qnregistry, at the
  // top of the file system.
  ScopedEnv emptyHome("HOME", "");
  EXPECT_EQ(QnRegistryRootFolder(), std::string(account->pw_dir) + "/.config/qnregistry");
}

// Another account's folder, file or link in the registry's place is never read or written; our own
// folder or hive that others may write is closed again and used.
TEST_F(Registry, OnlyOurOwnPrivateRootAndHivesAreUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another account";
  // An arbitrary id other than root's; chown takes the number without an account having to exist
  // for it.
  constexpr uid_t kOther = 4242;
  const std::string hive = "[SOFTWARE\\Planted]\n\"x\"=dword:00000001\n";
  const std::string victim = home.file("victim.txt");
  const std::string rootFolder = home.file("registry");
  const struct {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"a root another account owns",
       [&] {
         std::filesystem::create_directories(rootFolder);
         WriteTextFile(rootFolder + "/HKLM.reg", hive);
         // Just the folder changes hands and the hive inside stays ours, so the refusal must come
         // from the folder's owner. The next case is the reverse.
         ASSERT_EQ(chown(rootFolder.c_str(), kOther, kOther), 0);
       }},
      {"a hive another account owns",
       [&] {
         std::filesystem::create_directories(rootFolder);
         WriteTextFile(rootFolder + "/HKLM.reg", hive);
         ASSERT_EQ(chown((rootFolder + "/HKLM.reg").c_str(), kOther, kOther), 0);
       }},
      {"a hive that is another account's link",
       [&] {
         std::filesystem::create_directories(rootFolder);
         WriteTextFile(victim, hive);
         ASSERT_EQ(chown(victim.c_str(), kOther, kOther), 0);
         ASSERT_EQ(symlink(victim.c_str(), (rootFolder + "/HKLM.reg").c_str()), 0);
         // lchown changes the link itself, where chown would follow it to the target, which was
         // handed over two lines above.
         ASSERT_EQ(lchown((rootFolder + "/HKLM.reg").c_str(), kOther, kOther), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(rootFolder);
    // Needs its own removal: the file lies outside the root folder, and remove_all deletes a link
    // without following it.
    std::filesystem::remove(victim);
    c.plant();
    QnRegistryReload();
    DWORD value = 0;
    // A refused hive reads as if the key were not there, while the write below gets
    // ERROR_ACCESS_DENIED and does not start a hive of its own.
    EXPECT_EQ(readDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Planted", "x", &value), ERROR_FILE_NOT_FOUND);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Mine", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_ACCESS_DENIED);
    if (std::filesystem::exists(victim)) {
      EXPECT_EQ(ReadTextFile(victim), hive);
    }
    // is_regular_file follows links, so in the link case this looks at the target once more. In
    // the other two it is the planted hive, which must keep its bytes.
    if (std::filesystem::is_regular_file(rootFolder + "/HKLM.reg")) {
      EXPECT_EQ(ReadTextFile(rootFolder + "/HKLM.reg"), hive);
    }
  }

  // Ours, but others may write the folder and the hive: both are closed and then used.
  std::filesystem::remove_all(rootFolder);
  std::filesystem::create_directories(rootFolder);
  WriteTextFile(rootFolder + "/HKLM.reg", hive);
  // Set by chmod and not left to the umask, so that the folder and the hive really are writable by
  // others before the first read.
  chmod(rootFolder.c_str(), 0777);
  chmod((rootFolder + "/HKLM.reg").c_str(), 0666);
  QnRegistryReload();
  DWORD value = 0;
  EXPECT_EQ(readDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Planted", "x", &value), ERROR_SUCCESS);
  struct stat st {};
  ASSERT_EQ(stat(rootFolder.c_str(), &st), 0);
  // 022 covers the write bits of group and others: 0777 & 022 is 022, while a mode such as 0755
  // gives 0. Reading rights may stay, since just writing matters here.
  EXPECT_EQ(st.st_mode & 022, 0u);
  ASSERT_EQ(stat((rootFolder + "/HKLM.reg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 022, 0u);
  // A hive made under a permissive umask is made private too.
  const mode_t previous = umask(0);
  RegCloseKey(create(HKEY_CURRENT_USER, "Software\\Fresh"));
  // The umask belongs to the whole process, so it is put back as soon as the hive exists.
  umask(previous);
  ASSERT_EQ(stat((rootFolder + "/HKCU.reg").c_str(), &st), 0);
  // Stricter than for the hive that was already there: a new one gives group and others no rights
  // at all, reading included.
  EXPECT_EQ(st.st_mode & 077, 0u);
}

namespace {
// The number is padded to eight digits, so each value gives a text of the same 40 bytes. That
// keeps the file size from giving a change away.
std::string HiveWith(DWORD value) {
  char text[96];
  std::snprintf(text, sizeof text, "[SOFTWARE\\Vendor]\n\"Mode\"=dword:%08x\n", static_cast<unsigned>(value));
  return text;
}
}  // namespace

// A call reads its values in a read scope of its own, as the engines do, and between calls a hive
// held unchanged is not looked at again on disk: every change below, made by others between two
// calls and most keeping the file's size, must be seen by the next call all the same.
TEST_F(Registry, ChangesByOthersBetweenCallsAreSeenByTheNextCall) {
  // `change` makes the hive hold `value` by some way of its own; `removed` says that the key must
  // be gone afterwards instead.
  struct Case {
    const char* name;
    std::function<void(const std::string& rootFolder, const std::string& hive, DWORD value)> change;
    bool removed;
  };
  const Case cases[] = {
      {"rewritten in place, same size",
       [](const std::string&, const std::string& hive, DWORD v) { WriteTextFile(hive, HiveWith(v)); }, false},
      {"rewritten in place, same size, modification time put back",
       [](const std::string&, const std::string& hive, DWORD v) {
         struct stat st {};
         ASSERT_EQ(stat(hive.c_str(), &st), 0);
         WriteTextFile(hive, HiveWith(v));
         const timespec times[2] = {st.st_atim, st.st_mtim};
         // With size and modification time as before, neither tells of the edit. utimensat cannot
         // set the inode change time, which moves on by itself.
         ASSERT_EQ(utimensat(AT_FDCWD, hive.c_str(), times, 0), 0);
       },
       false},
      {"written through a kept descriptor",
       [](const std::string&, const std::string& hive, DWORD v) {
         const std::string text = HiveWith(v);
         // Opened without O_TRUNC, so the bytes are replaced in place: same file, same length, and
         // at no moment empty.
         const int fd = open(hive.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0), ssize_t(text.size()));
         close(fd);
       },
       false},
      {"renamed over, same size and modification time",
       [](const std::string&, const std::string& hive, DWORD v) {
         struct stat st {};
         ASSERT_EQ(stat(hive.c_str(), &st), 0);
         WriteTextFile(hive + ".new", HiveWith(v));
         const timespec times[2] = {st.st_atim, st.st_mtim};
         // The times are set before the rename, so the new file already carries the old
         // modification time when it appears under the hive's name. What differs then is which
         // file it is.
         ASSERT_EQ(utimensat(AT_FDCWD, (hive + ".new").c_str(), times, 0), 0);
         ASSERT_EQ(std::rename((hive + ".new").c_str(), hive.c_str()), 0);
       },
       false},
      {"the root folder swapped for another",
       [](const std::string& rootFolder, const std::string& hive, DWORD v) {
         const std::string spare = rootFolder + ".spare";
         ASSERT_TRUE(std::filesystem::create_directory(spare));
         chmod(spare.c_str(), 0700);
         // The substr keeps what follows the root folder, here "/HKLM.reg", so the hive has the
         // same name inside the spare folder.
         WriteTextFile(spare + hive.substr(rootFolder.size()), HiveWith(v));
         std::filesystem::remove_all(rootFolder + ".old");
         // The old folder is moved aside first because a rename cannot replace a folder that is
         // not empty. It lives on with its hive unchanged, so a registry that held on to that
         // folder instead of its path would miss the swap.
         ASSERT_EQ(std::rename(rootFolder.c_str(), (rootFolder + ".old").c_str()), 0);
         ASSERT_EQ(std::rename(spare.c_str(), rootFolder.c_str()), 0);
       },
       false},
      {"written by another process through the registry",
       [](const std::string&, const std::string&, DWORD v) {
         const pid_t pid = fork();
         if (pid == 0) {
           HKEY k = nullptr;
           if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) _exit(2);
           // The child leaves by _exit on both paths, with 0 for a stored value, and so does not
           // go on to run the rest of the cases itself.
           _exit(RegSetValueExA(k, "Mode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4) == ERROR_SUCCESS ? 0 : 1);
         }
         int status = 0;
         ASSERT_EQ(waitpid(pid, &status, 0), pid);
         ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
       },
       false},
      {"removed", [](const std::string&, const std::string& hive, DWORD) { ASSERT_EQ(unlink(hive.c_str()), 0); },
       true},
  };
  const std::string rootFolder = home.file("registry");
  const std::string hive = rootFolder + "/HKLM.reg";
  // The scope object lives until the read has returned its status and ends with the lambda, so two
  // calls in a row are two separate scopes.
  auto call = [](DWORD* value) {
    qn::ProfileReadScope scope;
    return readDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", "Mode", value);
  };
  DWORD value = 0x10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases before may have removed the hive or swapped the folder, so folder, hive and modes
    // are laid down again. Modes closed to others also give the registry no reason to tighten
    // them, which would touch the files during the test.
    std::filesystem::create_directories(rootFolder);
    chmod(rootFolder.c_str(), 0700);
    WriteTextFile(hive, HiveWith(value));
    chmod(hive.c_str(), 0600);
    // Has to come after the last write and chmod, since both change the file's times.
    WaitForSettledTimes(hive);
    QnRegistryReload();  // each case on its own, whatever the one before left held
    for (int i = 0; i < 3; ++i) {  // the first reads it, the later ones hold it
      DWORD seen = 0;
      ASSERT_EQ(call(&seen), ERROR_SUCCESS);
      ASSERT_EQ(seen, value);
    }
    // Raised before the change and again after the case, so an old number cannot pass for a new
    // one: the first case goes from 16 to 17 and the second starts at 18.
    ++value;
    c.change(rootFolder, hive, value);
    // One call straight after the change, with no wait, retry or reload: the first look has to be
    // right.
    DWORD seen = 0;
    if (c.removed) {
      EXPECT_EQ(call(&seen), ERROR_FILE_NOT_FOUND);
    } else {
      ASSERT_EQ(call(&seen), ERROR_SUCCESS);
      EXPECT_EQ(seen, value);
    }
    ++value;
  }
}
