/*
 * Emulates window messaging inside one process, with one global state guarded by one mutex. A
 * window belongs to the thread that created it, and messages for it go to that thread's queue:
 * posted ones wait for GetMessageA or PeekMessageA, while ones sent from another thread run inside
 * those calls and hand their result back to the blocked sender. Window procedures are called with
 * the mutex released, because they may call back into these functions and the mutex is not
 * recursive. A thread that owns windows must therefore keep fetching messages, or senders on other
 * threads stay blocked.
 */
#include "platform/twain/WindowMessages.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// One cross-thread SendMessageA call. Sender and receiving thread share ownership, so it outlives
// its removal from the queue until the sender has read `result`; `result` and `done` change only
// under the global lock.
struct SentMessage {
  MSG msg;
  LRESULT result = 0;
  bool done = false;
};

// `quit` is a flag and not an entry in `posted`, so it is reported only when no posted message
// matches. `wake` signals new work for the owning thread as well as finished sent messages to
// their senders.
struct Queue {
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int exitCode = 0;
  std::condition_variable wake;
};

struct WindowRecord {
  std::string className;
  std::string title;
  WNDPROC proc = nullptr;
  std::thread::id thread;
  intptr_t userData = 0;
};

struct State {
  std::mutex lock;
  std::map<std::string, WNDPROC> classes;  // lower-case names
  std::map<uintptr_t, WindowRecord> windows;
  std::map<std::thread::id, Queue> queues;
  // Only ever counts up, so a stale handle does not come to mean a newer window.
  uintptr_t nextId = 0x10000;
};

State& Global() {
  static State* state = new State;  // outlives every static destructor that might post
  return *state;
}

std::string Lower(const char* s) {
  std::string r = s ? s : "";
  for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

uintptr_t IdOf(HWND w) { return reinterpret_cast<uintptr_t>(w); }
HWND HandleOf(uintptr_t id) { return reinterpret_cast<HWND>(id); }

// A null window accepts messages of any window. The range is inclusive and is ignored only when
// both ends are 0.
bool Matches(const MSG& m, HWND window, UINT lo, UINT hi) {
  if (window && m.hwnd != window) return false;
  if ((lo != 0 || hi != 0) && (m.message < lo || m.message > hi)) return false;
  return true;
}

// Runs the sent messages waiting for this thread; called with the lock held, returns with it held.
void RunSentMessages(std::unique_lock<std::mutex>& held, Queue& q) {
  while (!q.sent.empty()) {
    std::shared_ptr<SentMessage> s = q.sent.front();
    q.sent.pop_front();
    WNDPROC proc = nullptr;
    auto it = Global().windows.find(IdOf(s->msg.hwnd));
    // The window may have been destroyed since the message was sent; the sender then gets 0
    // instead of waiting for good.
    if (it != Global().windows.end()) proc = it->second.proc;
    held.unlock();
    LRESULT r = proc ? proc(s->msg.hwnd, s->msg.message, s->msg.wParam, s->msg.lParam) : 0;
    held.lock();
    s->result = r;
    s->done = true;
    q.wake.notify_all();
  }
}

// Takes a matching message from this thread's queue; with the lock held.
bool TakeMessage(std::unique_lock<std::mutex>& held, MSG* msg, HWND window, UINT lo, UINT hi, bool wait,
                 bool remove) {
  State& g = Global();
  // Map references stay valid while other threads add queues, so `q` can be used across the
  // unlocked stretches below.
  Queue& q = g.queues[std::this_thread::get_id()];
  for (;;) {
    RunSentMessages(held, q);
    auto it = std::find_if(q.posted.begin(), q.posted.end(),
                           [&](const MSG& m) { return Matches(m, window, lo, hi); });
    if (it != q.posted.end()) {
      *msg = *it;
      if (remove) q.posted.erase(it);
      return true;
    }
    // Quit ignores the window and range filters. A peek without removal leaves the flag set, so
    // the next call reports it again.
    if (q.quit) {
      *msg = MSG{nullptr, WM_QUIT, WPARAM(q.exitCode), 0};
      if (remove) q.quit = false;
      return true;
    }
    if (!wait) return false;
    q.wake.wait(held);
  }
}

}  // namespace

BOOL RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) return FALSE;
  State& g = Global();
  std::lock_guard<std::mutex> l(g.lock);
  // emplace leaves an existing entry alone, so a second registration of "Main" as "MAIN" returns
  // FALSE and the first procedure stays.
  return g.classes.emplace(Lower(wc->lpszClassName), wc->lpfnWndProc).second ? TRUE : FALSE;
}

BOOL UnregisterClassA(LPCSTR className) {
  State& g = Global();
  std::lock_guard<std::mutex> l(g.lock);
  return g.classes.erase(Lower(className)) ? TRUE : FALSE;
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR title, DWORD, int, int, int, int, HWND, void*, void*,
                     void* param) {
  State& g = Global();
  uintptr_t id;
  {
    std::lock_guard<std::mutex> l(g.lock);
    auto cls = g.classes.find(Lower(className));
    if (cls == g.classes.end()) return nullptr;
    id = g.nextId++;
    WindowRecord rec;
    rec.className = className;
    rec.title = title ? title : "";
    // The procedure is copied, so unregistering the class later does not affect this window.
    rec.proc = cls->second;
    rec.thread = std::this_thread::get_id();
    g.windows.emplace(id, rec);
    g.queues[rec.thread];
  }
  HWND w = HandleOf(id);
  // The window is already registered and the lock released here, so the procedure can use its own
  // handle during WM_CREATE. On refusal, DestroyWindow also sends it WM_DESTROY.
  if (SendMessageA(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(param)) == -1) {
    DestroyWindow(w);
    return nullptr;
  }
  return w;
}

BOOL DestroyWindow(HWND window) {
  if (!IsWindow(window)) return FALSE;
  SendMessageA(window, WM_DESTROY, 0, 0);
  State& g = Global();
  std::lock_guard<std::mutex> l(g.lock);
  // Looked up again because the lock was free while WM_DESTROY ran, and the window may be gone by
  // now.
  auto it = g.windows.find(IdOf(window));
  if (it == g.windows.end()) return FALSE;
  Queue& q = g.queues[it->second.thread];
  // Only posted messages are dropped; ones still waiting in `sent` are answered with 0 by
  // RunSentMessages.
  q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [&](const MSG& m) { return m.hwnd == window; }),
                 q.posted.end());
  g.windows.erase(it);
  return TRUE;
}

BOOL IsWindow(HWND window) {
  State& g = Global();
  std::lock_guard<std::mutex> l(g.lock);
  return g.windows.count(IdOf(window)) ? TRUE : FALSE;
}

// A null class or title matches anything. Class names compare without case, titles exactly; of
// several matches the oldest window wins, as the map is ordered by rising id.
HWND FindWindowA(LPCSTR className, LPCSTR title) {
  State& g = Global();
  std::lock_guard<std::mutex> l(g.lock);
  const std::string cls = Lower(className);
  for (const auto& [id, rec] : g.windows) {
    if (className && Lower(rec.className.c_str()) != cls) continue;
    if (title && rec.title != title) continue;
    return HandleOf(id);
  }
  return nullptr;
}

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  State& g = Global();
  std::lock_guard<std::mutex> l(g.lock);
  auto it = g.windows.find(IdOf(window));
  buffer[0] = 0;
  if (it == g.windows.end()) return 0;
  // Leaves room for the terminator: the title "Scanner" with size 4 gives "Sca" and returns 3.
  const size_t n = std::min(it->second.title.size(), size_t(size - 1));
  std::memcpy(buffer, it->second.title.data(), n);
  buffer[n] = 0;
  return int(n);
}

intptr_t SetWindowLongPtrA(HWND window, int index, intptr_t value) {
  State& g = Global();
  std::lock_guard<std::mutex> l(g.lock);
  auto it = g.windows.find(IdOf(window));
  // Only the user data slot exists. The 0 returned for a bad handle or index looks the same as a
  // stored value of 0.
  if (it == g.windows.end() || index != GWLP_USERDATA) return 0;
  intptr_t old = it->second.userData;
  it->second.userData = value;
  return old;
}

intptr_t GetWindowLongPtrA(HWND window, int index) {
  State& g = Global();
  std::lock_guard<std::mutex> l(g.lock);
  auto it = g.windows.find(IdOf(window));
  if (it == g.windows.end() || index != GWLP_USERDATA) return 0;
  return it->second.userData;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  State& g = Global();
  std::lock_guard<std::mutex> l(g.lock);
  auto it = g.windows.find(IdOf(window));
  if (it == g.windows.end()) return FALSE;
  Queue& q = g.queues[it->second.thread];
  q.posted.push_back(MSG{window, message, wParam, lParam});
  q.wake.notify_all();
  return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  State& g = Global();
  std::unique_lock<std::mutex> l(g.lock);
  auto it = g.windows.find(IdOf(window));
  if (it == g.windows.end()) return 0;
  if (it->second.thread == std::this_thread::get_id()) {
    WNDPROC proc = it->second.proc;
    l.unlock();
    return proc(window, message, wParam, lParam);
  }
  auto s = std::make_shared<SentMessage>();
  s->msg = MSG{window, message, wParam, lParam};
  Queue& target = g.queues[it->second.thread];
  target.sent.push_back(s);
  target.wake.notify_all();
  // The condition variable is shared with posts and other senders, so a wake-up alone does not
  // mean this message is done.
  target.wake.wait(l, [&] { return s->done; });
  return s->result;
}

void PostQuitMessage(int exitCode) {
  State& g = Global();
  std::lock_guard<std::mutex> l(g.lock);
  Queue& q = g.queues[std::this_thread::get_id()];
  q.quit = true;
  q.exitCode = exitCode;
  q.wake.notify_all();
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
  if (!msg) return FALSE;
  std::unique_lock<std::mutex> l(Global().lock);
  TakeMessage(l, msg, window, filterMin, filterMax, true, true);
  // Tests the message number, so a WM_QUIT posted to a window ends a message loop just as
  // PostQuitMessage does.
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
  if (!msg) return FALSE;
  std::unique_lock<std::mutex> l(Global().lock);
  return TakeMessage(l, msg, window, filterMin, filterMax, false, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }  // no keyboard input reaches a hidden window

LRESULT DispatchMessageA(const MSG* msg) {
  // The WM_QUIT made from the quit flag has no window and ends here.
  if (!msg || !msg->hwnd) return 0;
  WNDPROC proc = nullptr;
  {
    State& g = Global();
    std::lock_guard<std::mutex> l(g.lock);
    auto it = g.windows.find(IdOf(msg->hwnd));
    if (it == g.windows.end()) return 0;
    proc = it->second.proc;
  }
  return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) DestroyWindow(window);
  return 0;
}
