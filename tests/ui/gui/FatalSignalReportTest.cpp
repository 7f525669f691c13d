// The GUI test programs' report of a fatal signal: what a crash log must hold to be read later.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <thread>

namespace {

[[noreturn]] void DieOnAThreadNamed(const char* name, int signal)
{
    std::thread dying([=] {
        pthread_setname_np(pthread_self(), name);
        ::raise(signal);
    });
    dying.join();
    std::abort();
}

}  // namespace

TEST(FatalSignalReportDeathTest, NamesTheSignalAndThreadGivesTheStackAndStillDiesOfIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        int signal;
        const char* thread;
        const char* heading;
    } cases[] = {
        {SIGSEGV, "segv-thread", "fatal signal 11 \\(Segmentation fault\\) in thread \"segv-thread\""},
        {SIGBUS, "bus-thread", "fatal signal 7 \\(Bus error\\) in thread \"bus-thread\""},
        {SIGABRT, "abrt-thread", "fatal signal 6 \\(Aborted\\) in thread \"abrt-thread\""},
    };
    for (const auto& c : cases) {
        // The dying thread's stack lies between the heading and its end, the raise (glibc names it gsignal
        // too) among its frames; then every thread's, the dying one's with this file and line.
        const std::string report = std::string(c.heading) + ".*(raise|gsignal).*\\*\\*\\* end of stack\n" +
                                   "\\*\\*\\* every thread:.*\"" + c.thread +
                                   "\"\\):.*FatalSignalReportTest\\.cpp:[0-9]+.*\\*\\*\\* end of every thread";
        EXPECT_EXIT(DieOnAThreadNamed(c.thread, c.signal), ::testing::KilledBySignal(c.signal), report) << c.thread;
    }
}
