// A 500 MB video uploaded to the loopback Google peer over HTTPS (the Atom entry and the file streamed
// as one multipart body), beside curl streaming (-T) and posting the same file with the same headers to the
// same peer. The peer counts each body without keeping it, so what is timed is the client sending.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/fileconf.h>
#include <wx/init.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/common/NetworkUtils.h"
#include "bench/AlternatingRatio.h"
#include "bench/NoiseFile.h"
#include "bench/UploadBenchSupport.h"
#include "library/ContentItem.h"
#include "library/NodeDisk.h"
#include "sharing/google/NodeYouTube.h"
#include "tests/peers/GooglePeer.h"

namespace {

const char kUser[] = "ann@example.com";
const char kPassword[] = "bench-pass";
constexpr size_t kUploadBytes = 500u << 20;

void BM_Upload500Megabytes(benchmark::State& state)
{
    wxInitializer toolkit;
    UploadBenchFolder bench("youtube-bench");
    const std::string& folder = bench.path;

    GooglePeer peer;
    peer.Server().SetBodyLimit(1 << 20);
    peer.AddAccount(kUser, kPassword);
    wxConfigBase* config = wxConfigBase::Get();
    for (const wxChar* name : {wxT("GoogleAccounts"), wxT("YouTubeData"), wxT("YouTubeUpload")})
        config->Write(wxString(wxT("/ServiceAddresses/")) + name, wxString::FromUTF8(peer.Base()));
    config->Write(wxT("/APIKeys/YouTubeDeveloperKey"), wxT("AI39si-devkey"));
    config->Write(wxT("/APIKeys/YouTubeClientID"), wxT("ytapi-client"));
    NodeInternet::SetLoginAsker([](NodeInternet*, const LoginPrompt&) {
        LoginAnswer answer;
        answer.confirmed = true;
        answer.login = wxString::FromUTF8(kUser);
        answer.password = wxString::FromUTF8(kPassword);
        return answer;
    });
    NodeYouTube youtube;
    if (!youtube.Login()) {
        state.SkipWithError("the peer refused the sign-in");
        return;
    }

    const std::string path = folder + "/clip.mp4";
    WriteNoiseFile(path, kUploadBytes);
    NodeDisk disk;
    CIVideo video{wxString::FromUTF8(path)};
    video.ownerNode = &disk;

    const std::string curl = "curl -s -o /dev/null --cacert '" + LoopbackHttpsServer::CaFile() +
                             "' -H 'Authorization: GoogleLogin auth=" + GooglePeer::Token() +
                             "' -H 'Content-Type: multipart/related; boundary=\"DATA--BOUNDARY\"'"
                             " -H 'Slug: clip.mp4' -H 'X-GData-Key: key=AI39si-devkey'"
                             " -H 'X-GData-Client: ytapi-client' -X POST -T '" + path + "' " + peer.Base() +
                             "/feeds/api/users/default/uploads";
    RunAlternating(
        state, [&] { youtube.TransferItem(&video); },
        [&] {
            if (system(curl.c_str()) != 0)
                fprintf(stderr, "failed: %s\n", curl.c_str());
        });
    // Every upload of either side must have carried the whole file.
    size_t uploads = 0, shortBodies = 0;
    for (const GooglePeer::Upload& upload : peer.Uploads()) {
        ++uploads;
        if (upload.bodyLength < kUploadBytes)
            ++shortBodies;
    }
    if (shortBodies || uploads != 2 * static_cast<size_t>(state.iterations()))
        state.SkipWithError("an upload did not carry the whole file");
    NodeInternet::SetLoginAsker(nullptr);
}
BENCHMARK(BM_Upload500Megabytes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
