#include "tests/support/FatalSignalReport.h"

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 64;
// Room for the handler on the main thread when its own stack is what overflowed.
constexpr size_t kAltStackBytes = 64 * 1024;
alignas(16) char altStack[kAltStackBytes];
// Every thread's stack with file and line, when the debugger is there: a crash at the end of a program
// is often one thread's fault seen in another.
constexpr const char* kTimeout = "/usr/bin/timeout";
constexpr const char* kDebugger = "/usr/bin/gdb";
constexpr const char* kDebuggerSeconds = "60";
bool debuggerPresent = false;

void WriteText(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<size_t>(written);
  }
}

void ReportEveryThread() {
  char pid[24];
  std::snprintf(pid, sizeof pid, "%ld", static_cast<long>(::getpid()));
  // Where the kernel lets only a parent look at a process, this one lets the debugger in.
  ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    ::execl(kTimeout, kTimeout, kDebuggerSeconds, kDebugger, "-batch", "-nx", "-p", pid, "-ex",
            "thread apply all bt 40", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (child < 0) return;
  WriteText("*** every thread:\n");
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  WriteText("*** end of every thread\n");
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
  static std::atomic<bool> reporting{false};
  if (!reporting.exchange(true)) {
    char thread[32] = "?";
    pthread_getname_np(pthread_self(), thread, sizeof thread);
    char line[192];
    std::snprintf(line, sizeof line, "\n*** fatal signal %d (%s) in thread \"%s\" (%ld), address %p\n", signal,
                  strsignal(signal), thread, static_cast<long>(::gettid()), info ? info->si_addr : nullptr);
    WriteText(line);
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    WriteText("*** end of stack\n");
    if (debuggerPresent) ReportEveryThread();
  }
  // The handler was reset on entry: the signal now ends the process as it would have.
  ::raise(signal);
}

}  // namespace

void ReportFatalSignals() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  debuggerPresent = ::access(kDebugger, X_OK) == 0 && ::access(kTimeout, X_OK) == 0;
  // The first call loads the unwinder, which may allocate: not inside the handler.
  void* frame[1];
  backtrace(frame, 1);
  stack_t alternate{};
  alternate.ss_sp = altStack;
  alternate.ss_size = sizeof altStack;
  ::sigaltstack(&alternate, nullptr);
  struct sigaction action{};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
}
