// The web services' reply readers over a parsed document refuse a reply nested too deep as they refuse
// a malformed one (a tree that deep used to overflow the stack when it was freed), and still read the
// same reply with ordinary nesting.
#include <gtest/gtest.h>
#include <wx/xml/xml.h>

#include <functional>
#include <string>
#include <vector>

#include "sharing/XmlReply.h"
#include "sharing/flickr/FlickrReply.h"
#include "sharing/google/PicasaReply.h"
#include "sharing/google/YouTubeReply.h"
#include "sharing/myspace/MySpaceReply.h"
#include "sharing/photobucket/PhotoBucketReply.h"
#include "sharing/shutterfly/ShutterflyProtocol.h"

namespace {

// The reply with `depth` levels of <x> around the end of its root's content.
std::string NestedInside(const std::string& reply, int depth)
{
    std::string nest;
    // Each level costs 7 characters, three for "<x>" and four for "</x>". Reserving them at once
    // avoids repeated regrowth at a million levels.
    nest.reserve(static_cast<size_t>(depth) * 7);
    for (int i = 0; i < depth; ++i)
        nest += "<x>";
    for (int i = 0; i < depth; ++i)
        nest += "</x>";
    std::string nested = reply;
    // The last "</" starts the root's closing tag, so the nest becomes the root's last content:
    // "<b></b>" at depth 2 gives "<b><x><x></x></x></b>". The reply must contain a closing tag,
    // since insert throws when rfind finds nothing.
    nested.insert(reply.rfind("</"), nest);
    return nested;
}

// Parsed and read as the service's node does it.
template <typename Reader> std::function<bool(const std::string&)> Parsed(Reader read)
{
    // The reader is captured by value, so the returned function can outlive this call. The &&
    // keeps the reader away from a document that failed to parse, so for these services the depth
    // refusal comes from ParseXmlReply.
    return [read](const std::string& reply) {
        wxXmlDocument document;
        return ParseXmlReply(reply, document) && read(document);
    };
}

// One row of the test. read takes the raw reply text and returns true only if the service's reader
// succeeds and finds the expected single item.
struct ServiceReply {
    const char* service;
    std::string reply;
    std::function<bool(const std::string&)> read;
};

// Each reply holds exactly one item, and the count is checked along with the reader's result, so a
// reader that reports success but lists nothing fails too. The MySpace and Photobucket readers
// take the text themselves and are not wrapped in Parsed.
std::vector<ServiceReply> ServiceReplies()
{
    return {
        {"Flickr", "<rsp stat=\"ok\"><photosets><photoset id=\"7\"><title>Trip</title></photoset></photosets></rsp>",
            Parsed([](const wxXmlDocument& reply) {
                std::vector<FlickrPhotoSet> sets;
                return ReadPhotoSets(reply, sets) && sets.size() == 1;
            })},
        {"Picasa",
            "<feed><openSearch:totalResults>1</openSearch:totalResults>"
            "<entry><title>Trip</title><gphoto:id>501</gphoto:id></entry></feed>",
            Parsed([](const wxXmlDocument& feed) {
                // The openSearch and gphoto prefixes are used without being declared, so this row
                // passes only while parsing does not insist on namespace declarations.
                std::vector<PicasaAlbum> albums;
                return ReadPicasaAlbums(feed, albums) && albums.size() == 1 && albums[0].id == wxT("501");
            })},
        {"YouTube",
            "<feed><openSearch:totalResults>1</openSearch:totalResults>"
            "<entry><title>Clip</title><media:group><media:content url=\"http://v/1\"/></media:group></entry></feed>",
            Parsed([](const wxXmlDocument& feed) {
                YouTubePage page;
                return ReadYouTubePage(feed, page) && page.total == 1 && page.videos.size() == 1;
            })},
        {"MySpace",
            "<response><user>1</user><albums "
            "count=\"1\"><album><albumid>11</albumid><title>Trip</title></album></albums></response>",
            [](const std::string& reply) {
                std::vector<MySpaceAlbum> albums;
                std::string next;
                // This reader answers with an enum value instead of a bool, so only Listed counts
                // as success.
                return ReadAlbumPage(reply, albums, next) == AlbumPage::Listed && albums.size() == 1;
            }},
        {"Photobucket",
            "<response><content><album name=\"u42\"><media type=\"image\"><url>https://m/1.jpg</url></media>"
            "</album></content></response>",
            [](const std::string& reply) {
                PhotoBucketListing listing;
                return ReadPhotoBucketListing(reply, wxT("u42"), 1, listing) && listing.media.size() == 1;
            }},
        {"Shutterfly", "<feed><entry><title>Trip</title><id>http://ws/user/u42/album/7</id></entry></feed>",
            Parsed([](const wxXmlDocument& reply) {
                std::vector<ShutterflyAlbum> albums;
                return ReadShutterflyAlbums(reply, albums) && albums.size() == 1;
            })},
    };
}

}  // namespace

TEST(XmlReplyDepth, EveryServiceRefusesAReplyNestedTooDeepAndStillReadsAnOrdinaryOne)
{
    const int veryDeep = 1000000;
    for (const ServiceReply& row : ServiceReplies()) {
        SCOPED_TRACE(row.service);
        // Checked first: a reader that refused everything would make the two refusals below
        // meaningless.
        EXPECT_TRUE(row.read(row.reply));
        EXPECT_FALSE(row.read(NestedInside(row.reply, veryDeep)));
        // Unclosed, as a reply cut off in transfer would be.
        const std::string deep = NestedInside(row.reply, veryDeep);
        // The nest has 3,000,000 characters of opening tags and 4,000,000 of closing ones. Half
        // the text thus ends about 125,000 closing tags in, after the full depth was reached and
        // with some 875,000 levels still open.
        EXPECT_FALSE(row.read(deep.substr(0, deep.size() / 2)));
    }
}

TEST(XmlReplyDepth, TheBoundCountsTheRootAndOnlyElementsInTheReplyItself)
{
    // The two results are separate because parses is not simply the opposite of tooDeep: a reply
    // can fail to parse without being too deep.
    struct Case {
        const char* what;
        std::string reply;
        bool tooDeep;
        bool parses;
    };
    // "<r/>" is level 1 and the loop adds kMaxXmlReplyDepth - 1 more, which makes exactly the
    // bound. With a bound of 3 it would be "<a><a><r/></a></a>".
    std::string atBound = "<r/>";
    for (int i = 1; i < kMaxXmlReplyDepth; ++i)
        atBound = "<a>" + atBound + "</a>";
    const std::string pastBound = "<a>" + atBound + "</a>";
    // The entity's text nests one level deeper than the bound, "<b>" plus kMaxXmlReplyDepth times
    // "<x>", but it sits inside a quoted declaration. The reply's own elements are just "<a>".
    const std::string deepEntity = "<!DOCTYPE a [<!ENTITY e \"" + NestedInside("<b></b>", kMaxXmlReplyDepth) + "\">]>";
    // The order of events decides the malformed rows. Cutting three characters and adding "<"
    // breaks the text at its end, after the bound was passed, so it counts as too deep. In
    // "<a><b></a>" the mismatched tag stops the scan at level 2, before the deep part. An empty
    // reply has no depth, but it has no document either.
    const std::vector<Case> cases = {
        {"exactly at the bound", atBound, false, true},
        {"one level past it", pastBound, true, false},
        {"past it, then malformed", pastBound.substr(0, pastBound.size() - 3) + "<", true, false},
        {"malformed before reaching it", "<a><b></a>" + pastBound, false, false},
        {"an entity declared deep, never expanded", deepEntity + "<a>&e;</a>", false, true},
        {"empty", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(XmlReplyNestsTooDeep(c.reply), c.tooDeep);
        wxXmlDocument document;
        EXPECT_EQ(ParseXmlReply(c.reply, document), c.parses);
    }
}
