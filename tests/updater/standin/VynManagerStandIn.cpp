// Stands where VynManager runs when the updater asks it to quit: it waits, and on SIGTERM writes
// "SIGTERM" into the file named by its first argument and ends. Without one it gives up after a minute,
// so that a failed test leaves nothing running.
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    // Held for sigtimedwait from before the ready file says the signal may come; an ignored signal would
    // be dropped instead.
    std::signal(SIGTERM, SIG_DFL);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);
    if (FILE* ready = std::fopen((std::string(argv[1]) + ".ready").c_str(), "w"))
        std::fclose(ready);
    const timespec limit {60, 0};
    if (sigtimedwait(&term, nullptr, &limit) != SIGTERM)
        return 1;
    if (FILE* out = std::fopen(argv[1], "w")) {
        std::fputs("SIGTERM\n", out);
        std::fclose(out);
    }
    return 0;
}
