// The manager against copies of the test data source, each with its own script.
#include "platform/twain/DataSourceManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/twain/WindowMessages.h"
#include "platform/win/GlobalMemory.h"
#include "VynTestPaths.h"

using twain::DataSourceManager;

namespace {

// The window only has to exist as a parent, so no message needs a real answer.
LRESULT QuietProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Builds a temporary folder with two copies of one source library, told apart by the script beside
// each: Alpha Camera has one image line, Beta Scanner two. The manager under test is a local of
// the test body, so it is gone before TearDown deletes the folder.
class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/h7dsm-XXXXXX";
    dir_ = mkdtemp(pattern);
    const std::string ds = std::string(VYN_PROGRAM_DIR) + "/twain_32/QnTestSource.ds";
    for (const char* name : {"a.ds", "b.ds"}) std::filesystem::copy_file(ds, dir_ + "/" + name);
    // Each stream is a temporary that closes at the end of its statement, so the script is
    // complete before a manager looks for it.
    std::ofstream(dir_ + "/a.ds.script") << "name Alpha Camera\nimage 4 4\n";
    std::ofstream(dir_ + "/b.ds.script") << "name Beta Scanner\nimage 4 4\nimage 4 4\n";
    WNDCLASSA wc{0, QuietProc, "DSMTESTWND"};
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "DSMTESTWND", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    app_.ProtocolMajor = 1;
  }
  void TearDown() override {
    // The window goes before its class, because Windows does not unregister a class that still has
    // windows.
    DestroyWindow(window_);
    UnregisterClassA("DSMTESTWND");
    std::filesystem::remove_all(dir_);
  }
  // A null dest addresses the manager itself; a source's identity addresses that source.
  TW_UINT16 Call(DataSourceManager& m, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return m.Entry(&app_, dest, dg, dat, msg, data);
  }
  std::string dir_;
  HWND window_ = nullptr;
  TW_IDENTITY app_{};
};

}  // namespace

// Follows one session through the TWAIN states: 3 manager open, 4 source open, 5 enabled, 6
// transfer ready, 7 transferred, then back to 5 and finally 2. The refused calls in between must
// leave the state alone, since the next steps carry on from it.
TEST_F(ManagerTest, ListsOpensAndWalksTheStates) {
  DataSourceManager m(dir_);
  TW_IDENTITY id{};
  EXPECT_EQ(Call(m, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id), TWRC_FAILURE);  // not open yet
  EXPECT_EQ(m.ConditionCode(), TWCC_SEQERROR);
  EXPECT_EQ(Call(m, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window_), TWRC_SUCCESS);
  EXPECT_EQ(Call(m, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window_), TWRC_FAILURE);
  EXPECT_EQ(m.State(), 3);

  std::vector<std::string> names;
  // The same id is overwritten on each round, so the name is copied out at once. Order matters, as
  // the first entry is also the default source opened below.
  for (TW_UINT16 msg = MSG_GETFIRST; Call(m, nullptr, DG_CONTROL, DAT_IDENTITY, msg, &id) == TWRC_SUCCESS; msg = MSG_GETNEXT)
    names.push_back(id.ProductName);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha Camera", "Beta Scanner"}));
  EXPECT_EQ(Call(m, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id), TWRC_ENDOFLIST);

  // Id 0 and an empty name open the default (first) source; a name opens that source.
  TW_IDENTITY src{};
  EXPECT_EQ(Call(m, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &src), TWRC_SUCCESS);
  // Opening fills in the blank identity, and src is then the address for calls to this source.
  EXPECT_STREQ(src.ProductName, "Alpha Camera");
  EXPECT_EQ(m.State(), 4);

  // Out of order: close the manager with a source open, disable before enabling, transfer early.
  EXPECT_EQ(Call(m, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window_), TWRC_FAILURE);
  EXPECT_EQ(m.ConditionCode(), TWCC_SEQERROR);
  TW_USERINTERFACE ui{1, 0, window_};
  EXPECT_EQ(Call(m, &src, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_FAILURE);
  TW_HANDLE h = nullptr;
  EXPECT_EQ(Call(m, &src, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &h), TWRC_FAILURE);
  EXPECT_EQ(m.ConditionCode(), TWCC_SEQERROR);

  // A capability addressed to the manager is refused; to the source it is served.
  HGLOBAL block = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
  // GHND memory starts zeroed, so the item's value stays 0 and only its type needs setting. The
  // block is movable and has to be locked to obtain a pointer.
  static_cast<pTW_ONEVALUE>(GlobalLock(block))->ItemType = TWTY_UINT16;
  GlobalUnlock(block);
  TW_CAPABILITY cap{CAP_XFERCOUNT, TWON_ONEVALUE, block};
  EXPECT_EQ(Call(m, nullptr, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap), TWRC_FAILURE);
  EXPECT_EQ(Call(m, &src, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap), TWRC_SUCCESS);
  // The block remains the caller's, and is freed once both calls are done with it.
  GlobalFree(block);

  EXPECT_EQ(Call(m, &src, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(m.State(), 5);
  EXPECT_EQ(Call(m, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &src), TWRC_FAILURE);  // still enabled
  // The source raised its event through our queue.
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  // The window message goes in and the TWAIN message comes out. Starting from MSG_NULL shows that
  // the transfer-ready notice was set by the call.
  TW_EVENT ev{&msg, MSG_NULL};
  EXPECT_EQ(Call(m, &src, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev), TWRC_DSEVENT);
  EXPECT_EQ(ev.TWMessage, MSG_XFERREADY);
  EXPECT_EQ(m.State(), 6);
  EXPECT_EQ(Call(m, &src, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &h), TWRC_XFERDONE);
  EXPECT_EQ(m.State(), 7);
  // The application owns the image handed over by a native transfer and must free it.
  GlobalFree(static_cast<HGLOBAL>(h));
  TW_PENDINGXFERS pending{};
  // Alpha's single image leaves nothing pending, so the state drops from 7 straight to 5. With
  // more images waiting, TWAIN returns to 6.
  EXPECT_EQ(Call(m, &src, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 0);
  EXPECT_EQ(m.State(), 5);
  EXPECT_EQ(Call(m, &src, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(Call(m, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &src), TWRC_SUCCESS);
  EXPECT_EQ(Call(m, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window_), TWRC_SUCCESS);
  EXPECT_EQ(m.State(), 2);

  // Opening by name, and a name nobody has.
  EXPECT_EQ(Call(m, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window_), TWRC_SUCCESS);
  TW_IDENTITY byName{};
  // Lower case on purpose: the match ignores case, and the identity comes back with the source's
  // own spelling.
  std::strcpy(byName.ProductName, "beta scanner");
  EXPECT_EQ(Call(m, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &byName), TWRC_SUCCESS);
  EXPECT_STREQ(byName.ProductName, "Beta Scanner");
  EXPECT_EQ(Call(m, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &byName), TWRC_SUCCESS);
  TW_IDENTITY none{};
  std::strcpy(none.ProductName, "Gamma");
  // An unknown name must fail instead of falling back to the default source, and the manager must
  // still close normally afterwards.
  EXPECT_EQ(Call(m, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &none), TWRC_FAILURE);
  EXPECT_EQ(m.ConditionCode(), TWCC_NODS);
  EXPECT_EQ(Call(m, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window_), TWRC_SUCCESS);
}

TEST(WindowMessages, QueueOrderSendAcrossThreadsAndQuit) {
  // The window procedure is a lambda without captures, as a plain function pointer requires, so it
  // can reach this list only because it is static. Being static it also survives a repeated run,
  // hence the clear.
  static std::vector<UINT> seen;
  seen.clear();
  WNDCLASSA wc{0, [](HWND, UINT m, WPARAM, LPARAM l) -> LRESULT {
                 // Leaves out system messages, such as those for creating and destroying the
                 // window.
                 if (m >= WM_USER) seen.push_back(m);
                 return l * 2;
               },
               "ORDERWND"};
  ASSERT_TRUE(RegisterClassA(&wc));
  EXPECT_FALSE(RegisterClassA(&wc));
  // The class was registered in capitals, so this also checks that class names ignore case.
  HWND w = CreateWindowExA(0, "orderwnd", "title", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(FindWindowA("ORDERWND", nullptr), w);
  LRESULT fromThread = 0;
  std::thread other([&] {
    // Blocks until the window's own thread has run the procedure, so WM_USER + 3 is handled before
    // WM_USER + 5 is even posted. The answer 21 * 2 = 42 shows that the result crosses back.
    fromThread = SendMessageA(w, WM_USER + 3, 0, 21);
    PostMessageA(w, WM_USER + 5, 0, 0);
  });
  MSG msg;
  // The sent message is handled inside GetMessage, which then returns the posted one.
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_USER + 5);
  DispatchMessageA(&msg);
  // Joining first makes it sound to read fromThread, which the other thread writes.
  other.join();
  EXPECT_EQ(fromThread, 42);
  PostMessageA(w, WM_USER + 1, 0, 0);
  PostMessageA(w, WM_USER + 2, 0, 0);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    DispatchMessageA(&msg);
  }
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 3, WM_USER + 5, WM_USER + 1, WM_USER + 2}));
  PostMessageA(w, WM_USER + 4, 0, 0);
  DestroyWindow(w);  // drops what was queued for it
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
  PostQuitMessage(3);
  // GetMessage returns 0 for WM_QUIT and puts the exit code in wParam. Had WM_USER + 4 survived
  // its window, it would have come out here first.
  EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  // The quit message is delivered once and leaves the queue empty.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  UnregisterClassA("ORDERWND");
}
