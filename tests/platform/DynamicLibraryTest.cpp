/*
 * Checks how Windows library names lead to shared objects on Linux, from the bare name to a loaded
 * handle. The name is mapped, looked up in a folder without regard to case, and loaded from the
 * folder of the module that holds a given anchor address. The last two tests open a test module
 * with dlopen and use it as that anchor, so they also depend on the folder search working.
 */
#include "platform/module/DynamicLibrary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/TempFolder.h"
#include "platform/win/GlobalMemory.h"
#include "VynTestPaths.h"

namespace {

// Resolves symbolic links and adds the trailing slash, the form in which QnModuleFolder reports a
// folder. The path must exist, or canonical throws. The function's own address also serves as an
// address inside the test program.
std::string canonicalFolder(const std::string& path) {
  return std::filesystem::canonical(path).string() + "/";
}

}  // namespace

// The .dll ending is dropped in any case, the rest keeps its case, and lib and .so go around it,
// so QNISP.Dll becomes libQNISP.so. Inner single dots survive. An empty result means refusal:
// nothing left before the ending, two dots in a row, a slash, a backslash or a drive.
TEST(DynamicLibrary, MapsWindowsNamesAndRefusesPaths) {
  struct Case {
    const char* name;
    const char* mapped;
  } cases[] = {
      {"QN7310_IP.DLL", "libQN7310_IP.so"}, {"x.dll", "libx.so"},       {"x", "libx.so"},
      {"QNISP.Dll", "libQNISP.so"},         {"a.b.dll", "liba.b.so"},   {"dec_QN6.DLL", "libdec_QN6.so"},
      {"", ""},                             {".dll", ""},               {"..", ""},
      {"../x.dll", ""},                     {"x..dll", ""},             {"sub/x.dll", ""},
      {"/abs/x.dll", ""},                   {"C:\\x.dll", ""},          {"sub\\x.dll", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(QnMapLibraryName(c.name), c.mapped) << c.name;
  // The length of 7 carries the embedded NUL into the string; without it the string would be just
  // x, which maps to libx.so.
  EXPECT_EQ(QnMapLibraryName(std::string("x\0y.dll", 7)), "");
}

// The files are empty because they are only looked up, never loaded. The file system must be
// case-sensitive, or LIBBAR.SO and libbar.so would be one file.
TEST(DynamicLibrary, FindsTheFileWithoutRegardToCase) {
  TempFolder dir;
  WriteTextFile(dir.file("libQnFoo.so"), "");
  WriteTextFile(dir.file("LIBBAR.SO"), "");
  WriteTextFile(dir.file("libbar.so"), "");
  std::filesystem::create_directory(dir.file("libdir.so"));
  // BAR.dll is looked up as libBAR.so, which neither file spells exactly, so the search without
  // regard to case decides and LIBBAR.SO is expected.
  struct Case {
    const char* name;
    std::string expected;
  } cases[] = {
      {"qnfoo.dll", dir.file("libQnFoo.so")},
      {"QNFOO", dir.file("libQnFoo.so")},
      {"bar.DLL", dir.file("libbar.so")},  // the exact spelling wins over another case
      {"BAR.dll", dir.file("LIBBAR.SO")},
      {"dir.dll", ""},  // a folder is no library
      {"missing.dll", ""},
      {"../QnFoo.dll", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QnFindLibraryInFolder(dir.path() + "/", c.name), c.expected) << c.name;
    EXPECT_EQ(QnFindLibraryInFolder(dir.path(), c.name), c.expected) << c.name << " (no trailing slash)";
  }
  EXPECT_EQ(QnFindLibraryInFolder(dir.file("nosuch"), "qnfoo.dll"), "");
}

TEST(DynamicLibrary, ModuleFolderOfProgramAndLibrary) {
  // Any address inside a module identifies it; here that is a function of the test program, whose
  // location Linux gives through /proc/self/exe.
  EXPECT_EQ(QnModuleFolder(reinterpret_cast<const void*>(&canonicalFolder)),
            canonicalFolder(std::filesystem::canonical("/proc/self/exe").parent_path().string()));
  EXPECT_EQ(QnModuleFolder(reinterpret_cast<const void*>(&GlobalAlloc)), canonicalFolder(VYN_PROGRAM_DIR));
  EXPECT_EQ(QnModuleFolder(nullptr), "");
}

TEST(DynamicLibrary, LoadsOnlyFromTheAnchorsFolder) {
  // The test program's own folder does not hold the test libraries.
  EXPECT_EQ(QnLoadLibrary("QnTestPeer.dll", reinterpret_cast<const void*>(&canonicalFolder)), nullptr);

  const std::string modulePath = QnFindLibraryInFolder(QN_TEST_MODULE_DIR, "QNTESTMODULE.DLL");
  ASSERT_FALSE(modulePath.empty());
  void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto callPeer = reinterpret_cast<int (*)(const char*)>(dlsym(module, "QnTestModuleCallPeer"));
  ASSERT_NE(callPeer, nullptr);
  // 42 is the value of the peer's QnTestPeerValue, so getting it proves the peer was found from
  // the module's own folder; -1 is the expected answer when the name is a path or no such library
  // exists.
  EXPECT_EQ(callPeer("QNTESTPEER.DLL"), 42);
  EXPECT_EQ(callPeer("qntestpeer"), 42);
  EXPECT_EQ(callPeer("../platform-modules/QnTestPeer.dll"), -1);
  EXPECT_EQ(callPeer("NoSuchPeer.dll"), -1);
  dlclose(module);
}

TEST(DynamicLibrary, SymbolsAndHandleChecks) {
  // Anchored at an address inside the test module, so the module's folder is searched.
  const std::string modulePath = QnFindLibraryInFolder(QN_TEST_MODULE_DIR, "QnTestModule.dll");
  void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr);
  const void* anchor = dlsym(module, "QnTestModuleCallPeer");
  HMODULE peer = QnLoadLibrary("QnTestPeer.DLL", anchor);
  ASSERT_NE(peer, nullptr);
  // Another spelling of a loaded library gives the same handle but counts as a second load, which
  // is why two frees succeed below and the third is refused.
  HMODULE again = QnLoadLibrary("qntestpeer.dll", anchor);
  EXPECT_EQ(again, peer);
  auto value = reinterpret_cast<int (*)()>(GetProcAddress(peer, "QnTestPeerValue"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value(), 42);
  EXPECT_EQ(GetProcAddress(peer, "QnTestPeerHidden"), nullptr) << "hidden symbols stay hidden";
  EXPECT_EQ(GetProcAddress(peer, "NoSuchSymbol"), nullptr);
  // The address of a local variable is not null yet was never returned by a load, so both lookup
  // and free must turn it down.
  int onStack = 0;
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&onStack), "QnTestPeerValue"), nullptr);
  EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&onStack)));
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_TRUE(FreeLibrary(peer));
  EXPECT_FALSE(FreeLibrary(peer)) << "more frees than loads";
  EXPECT_EQ(GetProcAddress(peer, "QnTestPeerValue"), nullptr);
  EXPECT_EQ(QnLoadLibrary(nullptr, anchor), nullptr);
  // Closed last, since the anchor points into this module and is still passed to QnLoadLibrary
  // just above.
  dlclose(module);
}
