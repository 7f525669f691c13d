// The Facebook reply readers, which stream a reply through the parser, against the same readers over a
// whole document tree: every reader agrees with the tree on well-formed, malformed and truncated replies,
// entities, CDATA, comments, unknown and nested elements and long listings. Where the two differ on
// purpose (declared encodings, blanks cut at the tree parser's 1 KB pieces) the streaming
// result is checked on its own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "sharing/facebook/FacebookReply.h"
#include "sharing/facebook/XmlReplyStream.h"
#include "tests/sharing/FacebookTreeReply.h"

using namespace std::string_literals;

namespace {

// Builds Facebook replies as text and reads them with the streaming readers, mostly beside the
// tree readers. StreamedFacebookReadings and TreeFacebookReadings each turn one reply into a
// string, so a single comparison covers whatever they report about it; ReadFacebookPhotos is
// called where single fields, the return value or the caller's list matter. The small builders
// supply photos, whole listings, nested replies and bare roots, which the tests join with
// declarations, DOCTYPEs or odd bytes. No state passes from one test to the next.
std::string Photo(const std::string& n)
{
    // The fields are derived from n, so that a mixed-up photo or field shows in a test: n = 12
    // gives pid 12, aid 7012 and, with two digits, a creation time of 1199145602. The caption
    // holds an escaped ampersand, which has to read back as a plain one.
    return "<photo><pid>" + n + "</pid><aid>70" + n + "</aid><owner>42</owner><src>https://p.example/s" + n +
           ".jpg</src><src_big>https://p.example/n" + n + ".jpg</src_big><link>https://p.example/?pid=" + n +
           "</link><caption>Photo &amp; caption " + n + "</caption><created>" + std::to_string(1199145600 + n.size()) +
           "</created></photo>";
}

// Numbers the photos from 0 to photos - 1. Nothing follows the closing root tag, so dropping the
// last character of the result leaves a malformed reply.
std::string Listing(int photos)
{
    std::string reply = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<photos_get_response xmlns=\"http://api.facebook.com/1.0/\" list=\"true\">\n";
    for (int i = 0; i < photos; ++i)
        reply += "  " + Photo(std::to_string(i)) + "\n";
    return reply + "</photos_get_response>";
}

// depth counts the root: Nested(2, ...) is the root, one x element and then inside, and Nested(1,
// ...) puts inside directly under the root. What inside holds comes on top of depth.
std::string Nested(int depth, const std::string& inside)
{
    std::string reply = "<photos_get_response>";
    for (int i = 1; i < depth; ++i)
        reply += "<x>";
    reply += inside;
    for (int i = 1; i < depth; ++i)
        reply += "</x>";
    return reply + "</photos_get_response>";
}

std::string PhotosReply(const std::string& photos)
{
    return "<photos_get_response>" + photos + "</photos_get_response>";
}

std::string UploadReply(const std::string& fields)
{
    return "<photos_upload_response>" + fields + "</photos_upload_response>";
}

}  // namespace

TEST(FacebookReply, StreamingAndTreeReadersAgree)
{
    const std::string external = "/tmp/vyn-facebook-entity-" + std::to_string(getpid());
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // reader could follow the entity that names the file. The process id in the name keeps runs
    // side by side apart.
    std::ofstream(external) << "outside-text";
    // Literals with a NUL inside carry the s suffix; without it std::string would stop at the
    // first NUL and the case would shrink unnoticed. Two numbers are worth knowing: 4294967297 is
    // 2^32 + 1 and would pass for 1 if cut to 32 bits, and the chained entities a to d grow
    // tenfold each, from 10 characters to 10000, so five uses of d would come to 50000 characters
    // if expanded.
    const std::string cases[] = {
        // Each method's own reply, and its root in another letter case.
        "<auth_createToken_response xmlns=\"http://api.facebook.com/1.0/\">tok1</auth_createToken_response>",
        "<AUTH_CREATETOKEN_RESPONSE>\n  tok2\n</AUTH_CREATETOKEN_RESPONSE>",
        "<auth_createToken_response/>",
        "<auth_getSession_response><session_key>k</session_key><uid>42</uid><expires>0</expires>"
        "<secret>s</secret></auth_getSession_response>",
        "<auth_getSession_response><session_key>k</session_key><uid>42</uid></auth_getSession_response>",
        "<auth_getSession_response><session_key> </session_key><secret>s</secret><uid/></auth_getSession_response>",
        "<auth_getSession_response><session_key><![CDATA[]]></session_key><secret/><uid/></auth_getSession_response>",
        "<auth_getSession_response><session_key><![CDATA[k&<]]></session_key><secret>a<!--c-->b</secret>"
        "<uid>1</uid><session_key>second</session_key></auth_getSession_response>",
        "<users_hasAppPermission_response>1</users_hasAppPermission_response>",
        "<users_hasAppPermission_response>0</users_hasAppPermission_response>",
        "<users_hasAppPermission_response> 1<x/>0</users_hasAppPermission_response>",
        "<users_hasAppPermission_response><x/>1</users_hasAppPermission_response>",
        "<users_hasAppPermission_response>4294967297</users_hasAppPermission_response>",
        "<users_hasAppPermission_response>01x</users_hasAppPermission_response>",
        "<photos_getAlbums_response><album><aid>1</aid><name>Holiday &amp; more</name></album>"
        "<album><aid>2</aid></album><album><name>no id</name></album><album><name/><aid/></album>"
        "<albums><album><aid>3</aid><name>nested</name></album></albums><Album><aid>4</aid><name>case</name></Album>"
        "</photos_getAlbums_response>",
        "<PHOTOS_GETALBUMS_RESPONSE/>",
        "<photos_createAlbum_response><aid>77</aid><name>x</name></photos_createAlbum_response>",
        "<photos_createAlbum_response><name>x</name></photos_createAlbum_response>",
        "<photos_createAlbum_response><aid>\n</aid><aid>78</aid></photos_createAlbum_response>",
        UploadReply("<pid>1</pid><aid>a1</aid><src>s</src><src_big>n</src_big><caption>c</caption>"
                    "<created>5</created>"),
        UploadReply("<aid>a1</aid>"),
        "<PHOTOS_UPLOAD_RESPONSE><src_big>n</src_big></PHOTOS_UPLOAD_RESPONSE>",
        Listing(3),
        Listing(20000),
        "<PHOTOS_GET_RESPONSE>" + Photo("1") + "</PHOTOS_GET_RESPONSE>",
        // Errors and wrong roots.
        "<error_response><error_code>1</error_code><error_msg>x</error_msg></error_response>",
        "<photos_get_response_x>" + Photo("1") + "</photos_get_response_x>",
        "<fb:photos_get_response xmlns:fb=\"u\">" + Photo("1") + "</fb:photos_get_response>",
        // Malformed and truncated.
        "", "not xml", "<?xml version=\"1.0\"?>", "<photos_get_response>", "<photos_get_response><photo>",
        "<photos_get_response></photo></photos_get_response>", "<photos_get_response/><photos_get_response/>",
        "<photos_get_response/>trailing", "<photos_get_response><photo><src_big>n</src_big></photo",
        "<photos_get_response><photo a=\"1\" a=\"2\"/></photos_get_response>",
        "<photos_get_response><photo><src_big>n\0</src_big></photo></photos_get_response>"s,
        "<photos_get_response><photo><src_big>\xc3</src_big></photo></photos_get_response>",
        "<photos_get_response><photo><src_big>\xed\xa0\x80</src_big></photo></photos_get_response>",
        "<photos_get_response><photo><src_big>\xc0\xaf</src_big></photo></photos_get_response>",
        "<photos_get_response><photo><src_big>\xef\xbf\xbe</src_big></photo></photos_get_response>",
        "<photos_get_response><photo><src_big>\xf4\x90\x80\x80</src_big></photo></photos_get_response>",
        "<photos_get_response><photo><src_big>\xf0\x9f\x98\x80 \xc3\xa9</src_big></photo></photos_get_response>",
        // A reply ends at its first NUL; what follows, UTF-8 or not, is never read.
        "<photos_getAlbums_response><album><aid>1</aid><name>n</name></album></photos_getAlbums_response>\0junk"s,
        "<photos_getAlbums_response><album><aid>1</aid><name>n</name></album></photos_getAlbums_response>\0\xf5"s,
        "<photos_getAlbums_response><album><aid>1</aid><name>n</name></album></photos_getAlbums_response>\0\xed\xa0\x80"s,
        "\0<photos_getAlbums_response/>"s,
        "\xef\xbb\xbf<photos_get_response><photo><src_big>bom</src_big></photo></photos_get_response>",
        "\xff\xfe<\0p\0/\0>\0"s,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><photos_get_response><photo><src_big>n</src_big></photo>"
        "</photos_get_response>",
        "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><photos_get_response><photo><src_big>n</src_big>"
        "</photo></photos_get_response>",
        // Entities: predefined and numeric ones are text; declared ones are dropped, never expanded or
        // loaded; undeclared ones are an error unless an outside DTD might declare them.
        PhotosReply("<photo><src_big>&lt;&#233;&#x1F600;&amp;&quot;&apos;&gt;</src_big></photo>"),
        "<!DOCTYPE photos_get_response [<!ENTITY e \"inside\">]>" +
            PhotosReply("<photo><src_big>&e;</src_big><caption>a&e;b</caption><src> &e;x</src></photo>"),
        "<!DOCTYPE photos_get_response [<!ENTITY x SYSTEM \"file://" + external + "\">]>" +
            PhotosReply("<photo><src_big>&x;</src_big></photo>"),
        "<!DOCTYPE photos_get_response SYSTEM \"http://127.0.0.1:9/x.dtd\">" +
            PhotosReply("<photo><src_big>&undeclared;</src_big></photo>"),
        "<!DOCTYPE photos_get_response [<!ENTITY % p SYSTEM \"http://127.0.0.1:9/p\"> %p;]>" +
            PhotosReply("<photo><src_big>n</src_big></photo>"),
        PhotosReply("<photo><src_big>&undeclared;</src_big></photo>"),
        "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
        "<photos_get_response><photo><src_big>&d;&d;&d;&d;&d;</src_big></photo></photos_get_response>",
        // CDATA, comments, processing instructions and blanks around the first text.
        PhotosReply("<photo><src_big><![CDATA[]]>after</src_big><src><![CDATA[<a>&amp;]]>tail</src>"
                    "<caption>  <![CDATA[  in ]]></caption><aid>x<![CDATA[y]]></aid></photo>"),
        PhotosReply("<photo><src_big>a<!--c-->b</src_big><src>a<?pi x?>b</src><caption><!--c-->\n x</caption>"
                    "</photo>"),
        PhotosReply("<photo><src_big>\n  indented</src_big><src> \t\r\n</src><caption>  &amp; x</caption>"
                    "<aid>&#32;x</aid><created>&#9;12</created></photo>"),
        PhotosReply("<photo><src_big>a\r\nb\rc</src_big></photo>"),
        // Unknown, nested and repeated elements.
        PhotosReply("<photo><extra><src_big>deep</src_big></extra><src_big>top<b>x</b>tail</src_big>"
                    "<src_big>second</src_big><aid><b>x</b>after</aid></photo>"),
        PhotosReply("<photo><extra><src_big>deep only</src_big></extra></photo><photos><photo><src_big>n"
                    "</src_big></photo></photos><Photo><src_big>case</src_big></Photo>text<!--c--><?pi?>"),
        PhotosReply("<photo>own text<src_big>n</src_big>more</photo><photo><src_big/></photo>"),
        Nested(200, "<photo><src_big>deep</src_big></photo>"),
        Nested(2, "<photo><src_big>one down</src_big></photo>"),
        // Creation times.
        PhotosReply("<photo><src_big>a</src_big><created>-1</created></photo><photo><src_big>b</src_big>"
                    "<created>253402300799</created></photo><photo><src_big>c</src_big><created>253402300800"
                    "</created></photo><photo><src_big>d</src_big><created>99999999999999999999</created>"
                    "</photo><photo><src_big>e</src_big><created>12abc</created></photo><photo><src_big>f"
                    "</src_big><created/></photo><photo><src_big>g</src_big><created>x</created></photo>"),
    };
    for (const std::string& reply : cases) {
        SCOPED_TRACE(reply.substr(0, 300));
        const std::string streamed = StreamedFacebookReadings(reply);
        EXPECT_EQ(streamed, TreeFacebookReadings(reply));
        // Agreement alone would not show it if both readers loaded the outside file, so its text
        // is looked for as well.
        EXPECT_EQ(streamed.find("outside-text"), std::string::npos);
        // This is the text of the declared entity e. A new case must keep this word, and
        // outside-text, out of the fields that are read, or these checks fail.
        EXPECT_EQ(streamed.find("inside"), std::string::npos);
    }
    unlink(external.c_str());
}

// A listing with bytes that are no UTF-8 is read, each ill-formed sequence as U+FFFD (EF BF BD, one per
// maximal subpart), as the tree reader reads it, rather than refused as a whole.
TEST(FacebookReply, BytesThatAreNoUtf8ReadAsReplacementCharacters)
{
    const std::string fffd = "\xEF\xBF\xBD";
    // U+FFFD stands for each longest piece that could still have begun a valid sequence. F4 allows
    // only 80 to 8F next, so F4 9D 9D 9D falls into four pieces; E2 82 is a proper beginning, so
    // it counts as one. The literal before b is split because b is a hex digit and would otherwise
    // join the escape.
    const struct {
        const char* what;
        std::string sent, read;
    } cases[] = {
        {"past U+10FFFF", "Sea \xF4\x9D\x9D\x9D", "Sea " + fffd + fffd + fffd + fffd},
        {"a surrogate", "Sea \xED\xA0\x80.", "Sea " + fffd + fffd + fffd + "."},
        {"an overlong slash", "a\xE0\x80\xAF" "b", "a" + fffd + fffd + fffd + "b"},
        {"a stray continuation byte", "\x80Sea", fffd + "Sea"},
        {"a cut sequence", "Sea \xE2\x82", "Sea " + fffd},
        {"valid UTF-8", "Caf\xC3\xA9 \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        const std::string reply
            = PhotosReply("<photo><src_big>https://p.example/n.jpg</src_big><caption>" + c.sent + "</caption></photo>");
        std::vector<FacebookPhoto> photos;
        ASSERT_TRUE(ReadFacebookPhotos(reply, photos)) << c.what;
        ASSERT_EQ(photos.size(), 1u) << c.what;
        EXPECT_EQ(photos[0].caption, c.read) << c.what;
        EXPECT_EQ(photos[0].address, "https://p.example/n.jpg") << c.what;
        EXPECT_EQ(StreamedFacebookReadings(reply), TreeFacebookReadings(reply)) << c.what;
    }
}

// A reply that points at an outside DTD or entity makes no connection: a listener on the loopback
// address named in it sees nobody knock.
TEST(FacebookReply, NothingTheReplyPointsAtIsFetched)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // With listen in force the kernel completes connections by itself, so an attempt is queued and
    // found later although nobody calls accept.
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    // Four ways to point outside: an external DTD, an external entity used in a text, a parameter
    // entity expanded inside the DTD, and a stylesheet instruction.
    const std::string replies[] = {
        "<!DOCTYPE photos_get_response SYSTEM \"" + base + "/x.dtd\">" +
            PhotosReply("<photo><src_big>&outside;</src_big></photo>"),
        "<!DOCTYPE photos_get_response [<!ENTITY outside SYSTEM \"" + base + "/e\">]>" +
            PhotosReply("<photo><src_big>a&outside;b</src_big></photo>"),
        "<!DOCTYPE photos_get_response [<!ENTITY % p SYSTEM \"" + base + "/p\"> %p;]>" +
            PhotosReply("<photo><src_big>n</src_big></photo>"),
        "<?xml-stylesheet href=\"" + base + "/s.xsl\"?>" + PhotosReply("<photo><src_big>n</src_big></photo>"),
    };
    for (const std::string& reply : replies) {
        SCOPED_TRACE(reply);
        std::vector<FacebookPhoto> photos;
        // The replies must still count as readable, so the references are passed over and the
        // parse does not simply end before them.
        EXPECT_TRUE(ReadFacebookPhotos(reply, photos));
        StreamedFacebookReadings(reply);
    }
    // A waiting connection makes a listening socket readable, and poll would then return 1. Zero
    // means that 100 ms passed without one; an error gives -1 and fails the check too.
    pollfd knock{listener, POLLIN, 0};
    EXPECT_EQ(poll(&knock, 1, 100), 0);
    close(listener);
}

// Tries every prefix of each reply, from the empty one to the whole, so the end also falls inside
// tags, character references, the CDATA section and the comment. The work grows with the square of
// the length, so replies added here should stay short.
TEST(FacebookReply, EveryCutOfAReplyReadsAsTheTreeReadsIt)
{
    const std::string replies[] = {
        "<?xml version=\"1.0\"?>\n<photos_get_response list=\"true\">\n" + Photo("1") +
            "<photo><src_big><![CDATA[c&d]]></src_big><caption>a<!--x-->b &#233;</caption></photo>\n"
            "</photos_get_response>",
        "<auth_getSession_response><session_key>k</session_key><secret>s</secret><uid>4</uid>"
        "</auth_getSession_response>",
    };
    for (const std::string& reply : replies)
        for (size_t length = 0; length <= reply.size(); ++length) {
            const std::string cut = reply.substr(0, length);
            ASSERT_EQ(StreamedFacebookReadings(cut), TreeFacebookReadings(cut)) << cut;
        }
}

TEST(FacebookReply, ListingFieldsAndLongListings)
{
    std::vector<FacebookPhoto> photos;
    ASSERT_TRUE(ReadFacebookPhotos(Listing(100000), photos));
    ASSERT_EQ(photos.size(), 100000u);
    // The last of 100000 photos has the number 99999, so its fields follow from Photo: address
    // comes from src_big, thumbnail from src and album from aid, 70 followed by the number.
    const FacebookPhoto& last = photos.back();
    EXPECT_EQ(last.address, "https://p.example/n99999.jpg");
    EXPECT_EQ(last.thumbnail, "https://p.example/s99999.jpg");
    EXPECT_EQ(last.album, "7099999");
    EXPECT_EQ(last.caption, "Photo & caption 99999");
    // Photo adds the number of digits to 1199145600, five for 99999.
    EXPECT_EQ(last.createdSeconds, 1199145605);

    // A listing that breaks off gives nothing, and what the caller had stays.
    std::vector<FacebookPhoto> kept(2);
    const std::string whole = Listing(1000);
    // Only the final bracket of the root's closing tag is missing and 1000 complete photos stand
    // before it, so the reader cannot hand photos over as it meets them; it has to wait for a good
    // end.
    EXPECT_FALSE(ReadFacebookPhotos(whole.substr(0, whole.size() - 1), kept));
    EXPECT_EQ(kept.size(), 2u);
}

// The streaming readers refuse nesting past the bound as the tree reader does (a tree that deep crashes
// when it is freed), read the bytes as UTF-8 whatever the reply declares (they always were UTF-8: the tree reader turned
// them into mojibake), and keep the leading blanks of a text wherever it falls in the reply.
TEST(FacebookReply, WhereTheStreamingReadersDifferFromTheTree)
{
    // The root and the x elements alone reach one level past the bound, before the photo adds its
    // own.
    const std::string deep = Nested(kMaxXmlReplyDepth + 1, "<photo><src_big>deep</src_big></photo>");
    std::vector<FacebookPhoto> photos;
    EXPECT_FALSE(TreeReadFacebookPhotos(deep, photos));
    EXPECT_FALSE(ReadFacebookPhotos(deep, photos));
    // Exactly at the bound is still accepted, hence the empty inside, which adds no level. A
    // listing without photos is a success too, not a failure.
    EXPECT_TRUE(ReadFacebookPhotos(Nested(kMaxXmlReplyDepth, ""), photos));
    // The root is photo and no tag is closed, so this reply would be refused however shallow. The
    // point is that the readers return from a million levels, with the same readings as for text
    // that is no XML.
    std::string veryDeep;
    for (int i = 0; i < 1000000; ++i)
        veryDeep += "<photo>";
    EXPECT_FALSE(ReadFacebookPhotos(veryDeep, photos));
    EXPECT_EQ(StreamedFacebookReadings(veryDeep), StreamedFacebookReadings("not xml"));

    // The two bytes C3 A9 are one character in UTF-8 and two in ISO-8859-1. Following the
    // declaration would turn them into four bytes, so the check below on equal bytes shows that it
    // is ignored.
    const std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><photos_get_response><photo>"
                              "<src_big>n</src_big><caption>caf\xc3\xa9</caption></photo></photos_get_response>";
    photos.clear();
    ASSERT_TRUE(ReadFacebookPhotos(latin, photos));
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0].caption, "caf\xc3\xa9");
    // A Latin-1 byte is no UTF-8 either: it reads as U+FFFD.
    photos.clear();
    ASSERT_TRUE(ReadFacebookPhotos("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><photos_get_response>"
                                   "<photo><src_big>caf\xe9</src_big></photo></photos_get_response>",
                    photos));
    ASSERT_EQ(photos.size(), 1u);
    // E9 opens a three-byte sequence in UTF-8, but the next byte is the opening bracket of the
    // closing tag. The lone byte becomes one U+FFFD and the bracket still counts as markup.
    EXPECT_EQ(photos[0].address, "caf\xEF\xBF\xBD");

    for (size_t pad = 1000; pad < 1040; ++pad) {
        // The root tag takes 21 bytes and the photo and src_big tags 16, so the 24 blanks start at
        // byte 37 + pad. The loop moves that start one byte at a time from 1037 to 1076, and the
        // address must keep all the blanks at each place.
        const std::string reply =
            PhotosReply(std::string(pad, ' ') + "<photo><src_big>" + std::string(24, ' ') + "n</src_big></photo>");
        photos.clear();
        ASSERT_TRUE(ReadFacebookPhotos(reply, photos));
        EXPECT_EQ(photos.at(0).address, std::string(24, ' ') + "n");
        EXPECT_EQ(StreamedFacebookReadings(reply, true), TreeFacebookReadings(reply, true));
    }
}
