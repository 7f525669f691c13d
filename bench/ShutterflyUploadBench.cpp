// A 50 MB photo uploaded to the loopback Shutterfly peer over HTTPS, beside curl streaming (-T) and sending
// the same signed headers and the same DATA--BOUNDARY body, written out beforehand, to the same peer.
// The peer counts each body without keeping it, so what is timed is the client streaming the file out.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/xml/xml.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/common/NetworkUtils.h"
#include "bench/AlternatingRatio.h"
#include "library/ContentItem.h"
#include "library/NodeDisk.h"
#include "sharing/shutterfly/NodeShutterFly.h"
#include "tests/peers/ShutterflyPeer.h"

namespace {

// Writes a photo and a ready-made multipart body holding the same photo, then has RunAlternating
// switch between the client, which builds its body from the photo, and curl, which sends the
// prepared one. A fixed clock gives both sides the same timestamp, so one signature and one
// command line serve the whole run. Album, file name and content type are spelled both in the
// prepared body and on the photo object, and must agree for the length check at the end to pass.
const char kAppId[] = "sfbench";
const char kSecret[] = "sf-bench-secret";
const time_t kMoment = 1235871000;
constexpr size_t kUploadBytes = 50u << 20;

void BM_Upload50Megabytes(benchmark::State& state)
{
    wxInitializer toolkit;
    char pattern[] = "/tmp/vyn-sfupload-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    wxConfigBase::Set(new wxFileConfig(
        wxEmptyString, wxEmptyString, wxString(folder + "/Config.txt"), wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
    NetworkSettings settings;
    settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
    SetNetworkSettings(settings);

    ShutterflyPeer peer(kAppId, kSecret);
    peer.Server().SetBodyLimit(1 << 20);
    // The false argument asks only for the configuration set above and does not create a default
    // one.
    wxConfigBase* config = wxConfigBase::Get(false);
    config->Write(wxT("/APIKeys/SFAppID"), kAppId);
    config->Write(wxT("/APIKeys/SFSecret"), kSecret);
    config->Write(wxT("/ServiceAddresses/ShutterflyUpload"), wxString::FromUTF8(peer.Url("/")));
    NodeShutterFly shutterfly;
    // The client signs with this moment instead of the current time, matching the stamp given to
    // curl.
    shutterfly.SetClock([] { return kMoment; });

    const std::string path = folder + "/IMG_0001.JPG";
    // The first field has an empty value: the blank line that ends its headers is followed at once
    // by the line break that belongs to the next boundary.
    const std::string opening
        = "--DATA--BOUNDARY\r\nContent-Disposition: form-data; name=\"AuthenticationID\"\r\n\r\n"
          "\r\n--DATA--BOUNDARY\r\nContent-Disposition: form-data; name=\"Image.AlbumName\"\r\n\r\n"
          "Trip\r\n--DATA--BOUNDARY\r\nContent-Disposition: form-data; name=\"Image.Data\"; "
          "filename=\"IMG_0001.JPG\"\r\nContent-Type: image/jpeg\r\n\r\n";
    const std::string bodyPath = folder + "/body";
    {
        // The inner scope closes both streams, so the files are flushed to their full length
        // before either side reads them.
        std::ofstream out(path, std::ios::binary);
        std::ofstream body(bodyPath, std::ios::binary);
        body << opening;
        std::string block(1 << 20, '\0');
        for (size_t k = 0; k < block.size(); ++k)
            block[k] = static_cast<char>((k * 2654435761u) >> 13);
        // Photo and body get the same 1 MiB block 50 times, 52,428,800 bytes. Within the block,
        // byte 1 is 2654435761 >> 13 = 324027, whose low eight bits are 187.
        for (size_t written = 0; written < kUploadBytes; written += block.size()) {
            out << block;
            body << block;
        }
        // These are the 20 bytes in the expected length below: a line break (2), two dashes, the
        // 14-character boundary and two dashes.
        body << "\r\n--DATA--BOUNDARY--";
    }
    NodeDisk disk;
    CIPhoto photo {wxString::FromUTF8(path)};
    photo.ownerNode = &disk;
    photo.targetAlbum = wxT("Trip");
    photo.mimeType = wxT("image/jpeg");

    const std::string stamp = ShutterflyTimestampAt(kMoment);
    // Single quotes around each header let the double quotes of the boundary reach curl unchanged.
    // The signature covers the path without its query, the application id and the stamp.
    const std::string curl = "curl -s -o /dev/null --cacert '" + LoopbackHttpsServer::CaFile()
        + "' -H 'Content-Type: multipart/form-data; boundary=\"DATA--BOUNDARY\"' -H 'oflyApiSig: "
        + ShutterflySignature(kSecret, "/images", kAppId, stamp) + "' -H 'oflyTimestamp: " + stamp
        + "' -H 'oflyHashMeth: SHA1' -X POST -T '" + bodyPath + "' '" + peer.Url("/images?oflyAppId=") + kAppId
        + "'";
    RunAlternating(
        state,
        [&] {
            wxXmlDocument reply;
            shutterfly.Upload(&photo, reply);
        },
        [&] {
            if (system(curl.c_str()) != 0)
                fprintf(stderr, "failed: %s\n", curl.c_str());
        });
    // Both sides sent the same body, whole.
    const size_t expected = opening.size() + kUploadBytes + 20;
    size_t odd = 0;
    // Other paths are passed over, so only image uploads are held to the expected length. One byte
    // more or less in either side's multipart framing counts as odd.
    for (const PeerRequest& request : peer.Server().Requests())
        if (request.path == "/images" && request.bodyLength != expected)
            ++odd;
    if (odd || peer.BadSignatures())
        state.SkipWithError("an upload was not the whole, signed body");
    // Set returns the configuration installed at the start, which is deleted while the toolkit is
    // still initialised.
    delete wxConfigBase::Set(nullptr);
    system(("rm -rf '" + folder + "'").c_str());
}
BENCHMARK(BM_Upload50Megabytes)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
