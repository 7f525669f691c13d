// A 200 MB photo uploaded to the loopback Flickr peer over HTTPS, beside curl -F sending the same form
// (the same signed fields and the same file) to the same peer. The peer counts each body without
// keeping it, so what is timed is the client streaming the file out.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/xml/xml.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/common/NetworkUtils.h"
#include "bench/AlternatingRatio.h"
#include "bench/NoiseFile.h"
#include "bench/UploadBenchSupport.h"
#include "library/ContentItem.h"
#include "library/NodeDisk.h"
#include "sharing/WebSession.h"
#include "sharing/flickr/NodeFlickr.h"
#include "tests/peers/FlickrPeer.h"
#include "tests/sharing/FlickrSettings.h"

namespace {

const char kKey[] = "0123456789abcdef0123456789abcdef";
const char kSecret[] = "fedcba9876543210";
constexpr size_t kUploadBytes = 200u << 20;

void BM_Upload200Megabytes(benchmark::State& state)
{
    wxInitializer toolkit;
    UploadBenchFolder bench("upload-bench");
    const std::string& folder = bench.path;

    FlickrPeer peer(kKey, kSecret);
    peer.Server().SetBodyLimit(1 << 20);
    ConfigureFlickr(peer, kKey, kSecret);
    NodeInternet::SetLoginPageShower(
        [](NodeInternet*, const wxString& address) { FetchUrl(address.utf8_string(), 1 << 20); });
    NodeFlickr flickr;
    if (!flickr.Login()) {
        state.SkipWithError("the peer refused the sign-in");
        return;
    }

    const std::string path = folder + "/IMG_0001.JPG";
    WriteNoiseFile(path, kUploadBytes);
    NodeDisk disk;
    CIPhoto photo{wxString::FromUTF8(path)};
    photo.ownerNode = &disk;

    const std::string signature = FlickrPeer::Signature(kSecret, {{"api_key", kKey}, {"auth_token", peer.Token()}});
    const std::string curl = "curl -s -o /dev/null --cacert '" + LoopbackHttpsServer::CaFile() + "' -F api_key=" +
                             kKey + " -F auth_token=" + peer.Token() + " -F api_sig=" + signature + " -F 'photo=@" +
                             path + ";type=image/jpg' " + peer.Base() + "/services/upload/";
    RunAlternating(
        state,
        [&] {
            wxXmlDocument reply;
            flickr.UploadItem(&photo, reply);
        },
        [&] {
            if (system(curl.c_str()) != 0)
                fprintf(stderr, "failed: %s\n", curl.c_str());
        });
    // Every upload of either side must have carried the whole file.
    size_t short_bodies = 0;
    for (const PeerRequest& request : peer.Server().Requests())
        if (request.path == "/services/upload/" && request.bodyLength < kUploadBytes)
            ++short_bodies;
    if (short_bodies)
        state.SkipWithError("an upload did not carry the whole file");
    NodeInternet::SetLoginPageShower(nullptr);
}
BENCHMARK(BM_Upload200Megabytes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
