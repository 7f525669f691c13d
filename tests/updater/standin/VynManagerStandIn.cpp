// Stands where VynManager runs when the updater asks it to quit: it waits, and on SIGTERM writes
// "SIGTERM" into the file named by its first argument and ends.
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t terminated = 0;
void OnTerm(int) { terminated = 1; }
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::signal(SIGTERM, OnTerm);
    if (FILE* ready = std::fopen((std::string(argv[1]) + ".ready").c_str(), "w"))
        std::fclose(ready);
    for (int i = 0; i < 3000 && !terminated; ++i)
        usleep(10000);
    if (!terminated)
        return 1;
    if (FILE* out = std::fopen(argv[1], "w")) {
        std::fputs("SIGTERM\n", out);
        std::fclose(out);
    }
    return 0;
}
