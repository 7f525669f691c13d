// A 200 MB installer over HTTPS from the loopback server: the updater's download (64 KiB chunks written to
// the file one read at a time, as the setup window's steps do) beside the curl program on the same server.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/AlternatingRatio.h"
#include "tests/peers/LoopbackHttpsServer.h"
#include "updater/ProgramStart.h"
#include "updater/UpdateService.h"

namespace {

// Serves one generated installer from a local HTTPS server and has RunAlternating fetch it in turn
// with the updater's download class and with a curl process, each into its own scratch file. Both
// paths throw on failure, so a broken or short transfer cannot pass for a fast one. The scratch
// files are overwritten in each round and removed at the end.
constexpr size_t kInstallerBytes = size_t(200) << 20;

const std::string& Installer()
{
    static const std::string bytes = [] {
        std::string data(kInstallerBytes, '\0');
        uint32_t state = 12345;
        for (size_t i = 0; i < data.size(); i += 4) {
            // The state wraps at 32 bits, and its top byte goes into the first of every four
            // bytes; the other three stay zero.
            state = state * 1664525u + 1013904223u;
            data[i] = char(state >> 24);
        }
        return data;
    }();
    return bytes;
}

void DownloadWithUpdater(const std::string& url, const std::string& path)
{
    NetworkSettings settings;
    settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
    UpdateLimits limits;
    InstallerDownload download(settings, limits);
    if (!download.Start(wxString::FromUTF8(url)))
        throw std::runtime_error("download did not start");
    // O_TRUNC empties the file left by the previous round, so each download starts from nothing.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<char> buffer(65536);
    size_t total = 0;
    while (true) {
        size_t received = 0;
        const InstallerDownload::Status status = download.Read(buffer.data(), buffer.size(), received);
        // Bytes are written before the status is looked at, so data arriving together with
        // Finished is still stored and counted.
        if (received > 0 && write(fd, buffer.data(), received) != ssize_t(received))
            throw std::runtime_error("write failed");
        total += received;
        if (status == InstallerDownload::Status::Failed)
            throw std::runtime_error("download failed");
        if (status == InstallerDownload::Status::Finished)
            break;
    }
    close(fd);
    // A finished status alone is not enough: the total must be exactly 209,715,200 bytes.
    if (total != kInstallerBytes)
        throw std::runtime_error("short download");
}

void DownloadWithCurl(const std::string& url, const std::string& path)
{
    // With --fail an HTTP error gives a non-zero exit code, which the check below turns into an
    // exception.
    const pid_t pid = SpawnProgram("/usr/bin/curl", {"--silent", "--fail", "--cacert", LoopbackHttpsServer::CaFile(),
                                                     "--output", path, url});
    // Starts as a failure value, so a code that was not filled in cannot read as success.
    int code = -1;
    if (pid <= 0 || WaitForProgram(pid, -1, &code) != ProgramWait::Ended || code != 0)
        throw std::runtime_error("curl failed");
}

void BM_InstallerDownload(benchmark::State& state)
{
    LoopbackHttpsServer server([](const PeerRequest&) { return PeerReply::Text(Installer(), "application/octet-stream"); });
    char folder[] = "/tmp/updater-bench-XXXXXX";
    const std::string scratch = mkdtemp(folder);
    const std::string url = server.Url("/Setup.run");
    RunAlternating(state, [&] { DownloadWithUpdater(url, scratch + "/ours.run"); },
                   [&] { DownloadWithCurl(url, scratch + "/curl.run"); });
    // Counts one installer per iteration, so 5 iterations make 1,048,576,000 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kInstallerBytes));
    unlink((scratch + "/ours.run").c_str());
    unlink((scratch + "/curl.run").c_str());
    // rmdir removes only an empty folder, so both downloads are unlinked first.
    rmdir(scratch.c_str());
}
// Wall time is used because curl works in another process, whose CPU time this one's clock would
// miss.
BENCHMARK(BM_InstallerDownload)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
