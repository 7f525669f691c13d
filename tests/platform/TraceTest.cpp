/*
 * Checks the trace functions by running them in forked children and reading the file they leave
 * behind. The child sets or clears QN_TRACE before its first trace call and reports through its
 * exit code.
 */
#include "platform/win/Trace.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/platform/TempFolder.h"

namespace {

// The trace target is read once per process, so each case runs in a child of its own.
int runChild(const char* traceSetting, void (*body)()) {
  pid_t pid = fork();
  if (pid == 0) {
    if (traceSetting)
      setenv("QN_TRACE", traceSetting, 1);
    else
      unsetenv("QN_TRACE");
    // A failed expectation in here would be recorded only in the child's memory, so a body signals
    // trouble by its exit code. _exit skips the exit handlers and buffers copied from the parent.
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal gives -1, so a crash cannot pass for 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Trace, WritesToAFileByAppendingTextsAsGiven) {
  TempFolder dir;
  const std::string log = dir.file("trace.log");
  WriteTextFile(log, "before\n");
  ASSERT_EQ(runChild(log.c_str(),
                     [] {
                       if (!QnTraceEnabled()) _exit(3);
                       // The %s has to arrive as it stands: this text is no format string.
                       OutputDebugStringA("QN7310_IP: 100%s\n");
                       QnTrace("level %d of %s", 5, "x");
                       OutputDebugStringA(nullptr);
                     }),
            0);
  EXPECT_EQ(ReadTextFile(log), "before\nQN7310_IP: 100%s\nlevel 5 of x");
}

TEST(Trace, SilentWhenUnsetOrEmpty) {
  for (const char* setting : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_EQ(runChild(setting,
                       [] {
                         OutputDebugStringA("nothing");
                         _exit(QnTraceEnabled() ? 3 : 0);
                       }),
              0);
  }
}

TEST(Trace, LongFormattedTextIsNotCut) {
  TempFolder dir;
  const std::string log = dir.file("long.log");
  // Static, because a lambda turned into a plain function pointer cannot capture. The child gets
  // its copy through fork.
  static std::string longText;
  longText.assign(5000, 'a');
  ASSERT_EQ(runChild(log.c_str(), [] { QnTrace("<%s>", longText.c_str()); }), 0);
  EXPECT_EQ(ReadTextFile(log), "<" + longText + ">");
}
