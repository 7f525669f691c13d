// A 50 MB photo uploaded to the loopback MySpace peer over HTTPS, beside curl streaming (-T) the
// same signed request (the same query, header and file) to the same peer. The peer counts each body
// without keeping it, so what is timed is the client streaming the file out.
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
#include "library/ContentItem.h"
#include "library/NodeDisk.h"
#include "sharing/OAuthSigner.h"
#include "sharing/WebSession.h"
#include "sharing/myspace/NodeMySpace.h"
#include "tests/peers/MySpacePeer.h"

namespace {

// Prepares a signed-in MySpace client against a local peer, then has RunAlternating switch between
// the client's own upload and a curl process sending the same photo. The configuration, the
// certificate bundle and the login page handler are process-wide, so they are set before the node
// signs in and the configuration and handler are cleared at the end. The peer's record of uploads
// decides whether the measurement counts.
const char kKey[] = "bench-key";
const char kSecret[] = "bench-secret";
constexpr size_t kUploadBytes = 50u << 20;

void BM_Upload50Megabytes(benchmark::State& state)
{
    wxInitializer toolkit;
    // mkdtemp writes the folder's real name over the X characters, so this has to be a writable
    // array.
    char pattern[] = "/tmp/vyn-myspace-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    wxConfigBase* config = new wxFileConfig(wxEmptyString, wxEmptyString, wxString(folder + "/Config.txt"),
        wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    // The global slot now holds the object; the later Set(nullptr) hands it back for deletion.
    wxConfigBase::Set(config);
    NetworkSettings settings;
    settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
    SetNetworkSettings(settings);

    MySpacePeer peer(kKey, kSecret);
    peer.Server().SetBodyLimit(1 << 20);
    // The photo names this album by its title, while the curl address ends in its id, 11.
    peer.AddAlbum({"11", "Trip A"});
    config->Write(wxT("/APIKeys/MySpaceConsumerKey"), kKey);
    config->Write(wxT("/APIKeys/MySpaceConsumerSecret"), kSecret);
    config->Write(wxT("/ServiceAddresses/MySpaceApi"), wxString::FromUTF8(peer.ApiBase()));
    config->Write(wxT("/ServiceAddresses/MySpaceOpenSocial"), wxString::FromUTF8(peer.OpenSocialBase()));
    // Takes the place of a browser: the sign-in address is fetched directly, so Login needs no
    // person. It must be set before Login is called.
    NodeInternet::SetLoginPageShower(
        [](NodeInternet*, const wxString& address) { FetchUrl(address.utf8_string(), 1 << 20); });
    NodeMySpace myspace;
    if (!myspace.Login() || !myspace.LoadPhotoAlbums()) {
        state.SkipWithError("the peer refused the sign-in");
        return;
    }

    const std::string path = folder + "/IMG_0001.JPG";
    WriteNoiseFile(path, kUploadBytes);
    NodeDisk disk;
    CIPhoto photo{wxString::FromUTF8(path)};
    photo.ownerNode = &disk;
    photo.targetAlbum = wxT("Trip A");

    OAuthSigner signer;
    signer.consumerKey = kKey;
    signer.consumerSecret = kSecret;
    signer.token = MySpacePeer::AccessToken();
    signer.tokenSecret = MySpacePeer::AccessSecret();
    const std::string url = peer.OpenSocialBase() + "/roa/09/mediaitems/" + MySpacePeer::UserId() + "/@self/11";
    RunAlternating(
        state,
        [&] {
            std::string reply;
            myspace.UploadPhoto(&photo, reply);
        },
        [&] {
            // Signing happens inside the lambda, so each curl upload carries a signature made for
            // it. The parameters travel in the query because the body is the bare file.
            const std::string address
                = url + "?" + signer.SignRequestParameters("POST", url, {"caption=Uploaded%20photo", "type=image"});
            // With -T curl would send a PUT, hence -X POST. The single quotes keep the shell from
            // acting on the & signs in the address.
            const std::string curl = "curl -s -o /dev/null --cacert '" + LoopbackHttpsServer::CaFile()
                + "' -H 'Content-Type: image/jpeg' -X POST -T '" + path + "' '" + address + "'";
            // Without --fail curl exits with 0 even when the server answers with an HTTP error, so
            // a refused upload shows up only in the peer's counts below.
            if (system(curl.c_str()) != 0)
                fprintf(stderr, "failed: %s\n", curl.c_str());
        });
    // Every upload of either side must have carried the whole file, signed.
    size_t short_bodies = 0;
    for (const auto& upload : peer.Uploads())
        short_bodies += upload.length < kUploadBytes;
    // Each iteration is one upload per side, so 5 iterations must leave 10 records.
    if (short_bodies || peer.Uploads().size() != 2 * size_t(state.iterations()) || peer.BadSignatures() != 0)
        state.SkipWithError("an upload did not carry the whole file or was refused");
    NodeInternet::SetLoginPageShower(nullptr);
    // Deleting a wxFileConfig flushes it to its file, so this comes before the folder is removed.
    delete wxConfigBase::Set(nullptr);
    system(("rm -rf '" + folder + "'").c_str());
}
BENCHMARK(BM_Upload50Megabytes)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
