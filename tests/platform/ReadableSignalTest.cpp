// The signal that tells a thread, without a call into the kernel, that a descriptor has not become
// readable: whoever makes it readable, and however, the thread's very next look must say so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "platform/profile/ReadableSignal.h"
#include "tests/platform/TempFolder.h"

namespace {

// Reads the descriptor empty (it is non-blocking); the number of bytes taken.
size_t Drain(int fd) {
  char buffer[4096];
  size_t total = 0;
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) total += static_cast<size_t>(n);
  return total;
}

void WriteByte(int fd) { ASSERT_EQ(write(fd, "x", 1), 1); }

// Runs `what` in a child process and waits for it to end.
template <class What>
void InChild(What what) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    what();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

// A pipe made readable by this thread, by another thread and by another process, and a change
// notice made by a file written in a watched folder: the look right after it is not quiet, and
// after taking what came and reading the descriptor empty the next look is quiet again. Each way
// many times over, so that a notice that lands late is caught.
TEST(ReadableSignal, EveryWayOfBecomingReadableIsSeenAtOnce) {
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC), 0);
  const int notices = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(notices, 0);
  TempFolder dir;
  ASSERT_GE(inotify_add_watch(notices, dir.path().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE), 0);
  const std::string file = dir.file("watched.ini");

  struct Case {
    const char* name;
    bool notice;  // the change notices, else the pipe
    void (*make)(int writeEnd, const std::string& file);
  } cases[] = {
      {"a write by this thread", false, [](int w, const std::string&) { WriteByte(w); }},
      {"a write by another thread", false, [](int w, const std::string&) { std::thread([w] { WriteByte(w); }).join(); }},
      {"a write by another process", false, [](int w, const std::string&) { InChild([w] { WriteByte(w); }); }},
      {"a file written by another process", true,
       [](int, const std::string& f) { InChild([&f] { std::ofstream(f, std::ios::trunc) << "[s]\nk=1\n"; }); }},
      {"a file renamed over by another thread", true,
       [](int, const std::string& f) {
         std::thread([&f] {
           std::ofstream(f + ".new") << "[s]\nk=2\n";
           std::rename((f + ".new").c_str(), f.c_str());
         }).join();
       }},
      {"a file removed", true, [](int, const std::string& f) { std::remove(f.c_str()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = c.notice ? notices : pipeEnds[0];
    qn::ReadableSignal signal(fd);
    if (!signal.Watching()) GTEST_SKIP() << "the kernel offers no io_uring here: every look is a call";
    for (int round = 0; round < 50; ++round) {
      if (c.notice) std::ofstream(file, std::ios::trunc) << "[s]\nk=0\n";  // a file there to change
      signal.Rearm();
      Drain(fd);
      ASSERT_TRUE(signal.Quiet()) << "nothing came since the descriptor was read empty, round " << round;
      c.make(pipeEnds[1], file);
      ASSERT_FALSE(signal.Quiet()) << "round " << round;
      signal.Rearm();
      ASSERT_GT(Drain(fd), 0u);
      ASSERT_TRUE(signal.Quiet()) << "round " << round;
    }
  }
  close(notices);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

// Only the thread that made the signal may take it as an answer; any other thread hears "maybe",
// and so does a look at a descriptor that is readable before the signal was made.
TEST(ReadableSignal, OtherThreadsAndEarlierDataGetMaybe) {
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC), 0);
  WriteByte(pipeEnds[1]);
  qn::ReadableSignal signal(pipeEnds[0]);
  if (!signal.Watching()) GTEST_SKIP() << "the kernel offers no io_uring here: every look is a call";
  EXPECT_FALSE(signal.Quiet()) << "a byte was waiting before the signal was made";
  signal.Rearm();
  ASSERT_EQ(Drain(pipeEnds[0]), 1u);
  ASSERT_TRUE(signal.Quiet());
  bool quietThere = true;
  std::thread([&] { quietThere = signal.Quiet(); }).join();
  EXPECT_FALSE(quietThere);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}
