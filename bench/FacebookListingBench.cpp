// A Facebook photo listing of 10 000 photos (one photos.get reply, as the service sends it) parsed and
// read into the source's items, beside xmllint --stream reading the same reply from a file.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/init.h>
#include <wx/xml/xml.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/AlternatingRatio.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "sharing/XmlReply.h"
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

void BM_ListTenThousandPhotos(benchmark::State& state)
{
    wxInitializer toolkit;
    const std::string reply = ListingReply();
    char pattern[] = "/tmp/vyn-facebook-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string path = folder + "/photos_get.xml";
    std::ofstream(path, std::ios::binary) << reply;
    const std::string xmllint = "xmllint --stream --noout '" + path + "'";
    size_t listed = 0;
    RunAlternating(
        state,
        [&] {
            wxXmlDocument document;
            std::vector<FacebookPhoto> photos;
            if (ParseXmlReply(reply, document))
                ReadFacebookPhotos(document, photos);
            ContentItemList items;
            for (const FacebookPhoto& entry : photos) {
                CIPhoto* photo = NodeFacebook::NewListedPhoto(entry);
                if (!items.AddUnique(photo, true))
                    delete photo;
            }
            listed = items.GetCount();
        },
        [&] {
            if (system(xmllint.c_str()) != 0)
                fprintf(stderr, "failed: %s\n", xmllint.c_str());
        });
    if (listed != static_cast<size_t>(kPhotos))
        state.SkipWithError("the listing lost photos");
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
    unlink(path.c_str());
    rmdir(folder.c_str());
}
BENCHMARK(BM_ListTenThousandPhotos)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
