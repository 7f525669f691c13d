// A Facebook photo listing of 10 000 photos (one photos.get reply, as the service sends it) read into the
// source's items, beside xmllint --stream reading the same reply bytes from a file.
//
// What the two sides do differs, and the counters say by how much:
// - xmllint --stream --noout only parses: it checks the reply is well-formed and keeps nothing. Its time
//   includes starting the process and reading the file (anchor_start_us: the same run on a one-element
//   reply).
// - ours starts from the reply in memory, as it arrives from the service. read_us is the parse with the
//   five fields of every photo copied out and the date checked; the rest of ours_us makes the 10 000
//   photo items (texts widened from UTF-8) and indexes them by address, as the source's listing does.
//   The items are freed outside the timing.
// ratio is the whole of ours over xmllint; read_ratio the read alone over xmllint.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench/AlternatingRatio.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "sharing/facebook/NodeFacebook.h"

namespace {

constexpr int kPhotos = 10000;

std::string ListingReply()
{
    std::string reply = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<photos_get_response xmlns=\"http://api.facebook.com/1.0/\" list=\"true\">";
    for (int i = 0; i < kPhotos; ++i) {
        const std::string n = std::to_string(i);
        reply += "<photo><pid>" + n + "</pid><aid>70" + std::to_string(i % 40) + "</aid><owner>42</owner><src>"
                 "https://photos.example/s" + n + ".jpg</src><src_big>https://photos.example/n" + n +
                 ".jpg</src_big><src_small>https://photos.example/t" + n + ".jpg</src_small><link>"
                 "https://www.example.com/photo.php?pid=" + n + "</link><caption>Photo &amp; caption " + n +
                 "</caption><created>" + std::to_string(1199145600 + i) + "</created></photo>";
    }
    return reply + "</photos_get_response>";
}

double BestXmllintMicroseconds(const std::string& command, int runs)
{
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (system(command.c_str()) != 0)
            fprintf(stderr, "failed: %s\n", command.c_str());
        best = std::min(best,
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_ListTenThousandPhotos(benchmark::State& state)
{
    wxInitializer toolkit;
    const std::string reply = ListingReply();
    char pattern[] = "/tmp/vyn-facebook-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string path = folder + "/photos_get.xml";
    const std::string tiny = folder + "/tiny.xml";
    std::ofstream(path, std::ios::binary) << reply;
    std::ofstream(tiny, std::ios::binary) << "<photos_get_response/>";
    const std::string xmllint = "xmllint --stream --noout '" + path + "'";
    size_t listed = 0;
    double bestRead = std::numeric_limits<double>::infinity();
    std::unique_ptr<ContentItemList> items;
    RunAlternating(
        state,
        [&] { items = std::make_unique<ContentItemList>(); },  // the last listing is freed untimed
        [&] {
            const auto start = std::chrono::steady_clock::now();
            std::vector<FacebookPhoto> photos;
            ReadFacebookPhotos(reply, photos);
            bestRead = std::min(bestRead,
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            for (const FacebookPhoto& entry : photos) {
                CIPhoto* photo = NodeFacebook::NewListedPhoto(entry);
                if (!items->AddUnique(photo, true))
                    delete photo;
            }
            listed = items->GetCount();
        },
        [&] {
            if (system(xmllint.c_str()) != 0)
                fprintf(stderr, "failed: %s\n", xmllint.c_str());
        });
    if (listed != static_cast<size_t>(kPhotos))
        state.SkipWithError("the listing lost photos");
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
    state.counters["read_us"] = bestRead;
    state.counters["read_ratio"] = state.counters["anchor_us"] > 0 ? bestRead / state.counters["anchor_us"] : 0;
    state.counters["anchor_start_us"] = BestXmllintMicroseconds("xmllint --stream --noout '" + tiny + "'", 10);
    unlink(path.c_str());
    unlink(tiny.c_str());
    rmdir(folder.c_str());
}
BENCHMARK(BM_ListTenThousandPhotos)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
