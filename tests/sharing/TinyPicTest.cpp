// The TinyPic source against the partner peer: the signed sign-in, uploads by the partner-upload
// protocol with their message checked by Python's XML reader, and refused or odd upload replies.
#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/datetime.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "sharing/tinypic/NodeTinyPic.h"
#include "tests/peers/PartnerPeer.h"
#include "tests/sharing/ServiceTestSupport.h"
#include "tests/sharing/SharingTestEnvironment.h"

namespace {

const char kId[] = "0123456789abcdef";
const char kSecret[] = "00112233445566778899aabbccddeeff";
const char kUser[] = "ann_b-c.d@example.com";
// Each odd character would upset a query sent unencoded: & and = would make new fields, # would
// end the query, + can be read as a space and % begins an escape.
const char kPassword[] = "p&ss#word=1 +%";

// Members are built in this order and destroyed in reverse, so the peer is up before the
// constructor body asks for its addresses and outlasts the other members. Tests make their
// NodeTinyPic in the body, after the settings are written.
struct TinyPicFixture : ::testing::Test {
    PartnerPeer peer{kId, kSecret};
    ScriptedLogin login;
    ShownMessages messages;
    NodeDisk disk;
    TinyPicFixture()
    {
        peer.AddAccount(kUser, kPassword);
        // With false, Get() makes no config object of its own and returns null if none is set, so
        // the test environment must have installed one before this fixture is built.
        wxConfigBase* config = wxConfigBase::Get(false);
        config->Write(wxT("/APIKeys/TinyPicID"), kId);
        config->Write(wxT("/APIKeys/TinyPicSecret"), kSecret);
        config->Write(wxT("/APIKeys/KGUploadServer"), wxString::FromUTF8(peer.UploadAddress()));
        config->Write(wxT("/APIKeys/KGUploadSource"), wxT("VynManager"));
        config->Write(wxT("/ServiceAddresses/TinyPicApi"), wxString::FromUTF8(peer.Base()));
    }
    // Runs before the members are destroyed, so events still pending are handled while the
    // scripted login and the message recorder exist.
    ~TinyPicFixture() override { DrainEvents(); }

    std::unique_ptr<CIPhoto> Photo(const std::string& name, const char* title, const char* album)
    {
        // The content comes from MakeJpeg whatever the name says, so pic.png below also holds it;
        // its expected image/png therefore follows the file name and not the bytes.
        auto photo = std::make_unique<CIPhoto>(wxString::FromUTF8(WriteTestFile(name, MakeJpeg(40, 30))));
        // The disk as owner marks the photo as coming from another source; a photo owned by the
        // target itself is refused, as the last test shows.
        photo->ownerNode = &disk;
        photo->title = wxString::FromUTF8(title);
        photo->targetAlbum = wxString::FromUTF8(album);
        return photo;
    }
};

}  // namespace

TEST_F(TinyPicFixture, SignInIsSignedAndEncoded)
{
    login.Answer(kUser, kPassword);
    NodeTinyPic tinypic;
    ASSERT_TRUE(tinypic.Login());
    EXPECT_EQ(tinypic.GetSessionId(), PartnerPeer::SessionId());
    EXPECT_EQ(peer.BadSignatures(), 0);
    // The signed text is the action, the id and the secret joined in that order with no separator.
    EXPECT_EQ(tinypic.MakeSignature("userauth"), PeerMd5(std::string("userauth") + kId + kSecret));
    auto queries = peer.SignInQueries();
    // Fatal on purpose, since queries[0] is read next and must exist.
    ASSERT_EQ(queries.size(), 1u);
    // The order of the fields as the script expects them; the password cannot add fields.
    EXPECT_EQ(queries[0].rfind("responsetype=xml&action=userauth&tpid=0123456789abcdef&sig=", 0), 0u) << queries[0];
    // The @ becomes %40 and the space %20 rather than a plus sign, while the underscore, hyphen
    // and dots stay as they are.
    EXPECT_NE(queries[0].find("&email=ann_b-c.d%40example.com&pass=p%26ss%23word%3D1%20%2B%25"), std::string::npos)
        << queries[0];
    EXPECT_EQ(login.Prompts()[0].firstGroup, wxT("TinyPic"));

    // A second sign-in succeeds from the session already held: the counts of queries and prompts
    // both stay at 1.
    EXPECT_TRUE(tinypic.Login());
    EXPECT_EQ(peer.SignInQueries().size(), 1u);
    EXPECT_EQ(login.Prompts().size(), 1u);
}

TEST_F(TinyPicFixture, RefusedSignInLeavesTheSourceSignedOut)
{
    login.Answer(kUser, "wrong");
    NodeTinyPic tinypic;
    EXPECT_FALSE(tinypic.Login());
    EXPECT_FALSE(tinypic.IsLoggedIn());
    EXPECT_TRUE(tinypic.GetSessionId().empty());
    // A cancelled prompt ends the attempt before any request, so the count below is still the 1
    // left by the refused password.
    login.Cancel();
    EXPECT_FALSE(tinypic.Login());
    EXPECT_EQ(peer.SignInQueries().size(), 1u);
    // A plain-HTTP script address is never sent the password.
    wxConfigBase::Get()->Write(wxT("/ServiceAddresses/TinyPicApi"), wxT("http://127.0.0.1:1"));
    // The account is the right one here, so wrong credentials cannot explain the refusal below.
    login.Answer(kUser, kPassword);
    NodeTinyPic plain;
    EXPECT_FALSE(plain.Login());
}

TEST_F(TinyPicFixture, UploadsGoByThePartnerProtocol)
{
    login.Answer(kUser, kPassword);
    NodeTinyPic tinypic;
    // Loading signs in by itself and gives an empty list. The same list grows with each accepted
    // upload, so the pointer is kept for the checks at the end.
    ContentItemList* photos = tinypic.LoadPhotos(nullptr);
    ASSERT_NE(photos, nullptr);
    EXPECT_EQ(photos->GetCount(), 0u);
    wxString name;
    EXPECT_FALSE(tinypic.GetPhotoAlbumNames(name));
    EXPECT_TRUE(tinypic.CreatePhotoAlbum(wxT("Trip")));
    EXPECT_EQ(peer.Server().RequestCount(), 1u);  // the sign-in only

    // The rows cover XML escaping in caption and album, empty texts, and the file type for upper
    // and lower case extensions.
    struct Case {
        const char* file;
        const char* title;
        const char* album;
        const char* type;
    } cases[] = {
        {"IMG_1.JPG", "Tom & Jerry <3>", "Trip \"2026\"", "image/jpeg"},
        {"pic.png", "", "", "image/png"},
        {"IMG_3.jpg", "Beach", "Trip \"2026\"", "image/jpeg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto photo = Photo(c.file, c.title, c.album);
        ASSERT_TRUE(tinypic.TransferItem(photo.get()));
        const PartnerPeer::Upload upload = peer.Uploads().back();
        EXPECT_TRUE(PythonParsesXml(upload.message)) << upload.message;
        EXPECT_EQ(PeerElementText(upload.message, "caption"), c.title);
        EXPECT_EQ(PeerElementText(upload.message, "collection_name"), c.album);
        // Looked up as literal text because the element has to be present though empty; the album
        // is given by name in collection_name alone.
        EXPECT_NE(upload.message.find("<collectionid></collectionid>"), std::string::npos);
        EXPECT_EQ(PeerElementText(upload.message, "upload_source"), "VynManager");
        EXPECT_EQ(PeerElementText(upload.message, "filetype"), c.type);
        EXPECT_EQ(upload.contentType, c.type);
        EXPECT_EQ(upload.fileName, c.file);
        const wxDateTime today = wxDateTime::Now();
        // wxDateTime counts months from 0 and days from 1, so only the month needs the 1 added:
        // March is 2 and is sent as "3". Neither number is padded with a zero.
        EXPECT_EQ(PeerElementText(upload.message, "month"), std::to_string(today.GetMonth() + 1));
        EXPECT_EQ(PeerElementText(upload.message, "day"), std::to_string(today.GetDay()));
    }
    // The photos of this run, with the host's addresses; the album view finds them by name.
    ASSERT_EQ(photos->GetCount(), 3u);
    EXPECT_EQ(photos->GetItem(0)->path.utf8_string(), peer.Server().Url("/i/1.jpg"));
    EXPECT_EQ(photos->GetItem(0)->localCopyPath.utf8_string(), peer.Server().Url("/t/1.jpg"));
    ContentItemList* trip = tinypic.GetPhotoAlbumItems(wxT("Trip \"2026\""));
    ASSERT_NE(trip, nullptr);
    // The first and third cases name this album and the second names none, which gives 2 of the 3
    // photos.
    EXPECT_EQ(trip->GetCount(), 2u);
    EXPECT_EQ(trip->name, wxT("Trip \"2026\""));
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(TinyPicFixture, RefusedAndOddUploadsFail)
{
    login.Answer(kUser, kPassword);
    NodeTinyPic tinypic;
    ASSERT_TRUE(tinypic.Login());
    auto photo = Photo("IMG_9.JPG", "x", "");

    peer.FailNextUpload("File too large");
    EXPECT_FALSE(tinypic.TransferItem(photo.get()));
    EXPECT_EQ(messages.Shown(), (std::vector<std::string>{"Message: File too large"}));

    const char* replies[] = {
        "<response><status>success</status><msg/></response>",  // fewer than three children
        "<response><status>success</status><msg/><other/></response>",  // no content
        "<response><status>success</status><msg/><content><thumb>t</thumb></content></response>",
        "not xml",
    };
    // The same photo can be offered again each time, because a failed transfer leaves its owner
    // and file as they were.
    for (const char* body : replies) {
        SCOPED_TRACE(body);
        peer.ReplyNextUpload(body);
        EXPECT_FALSE(tinypic.TransferItem(photo.get()));
    }
    // Still the one message from the refusal above: a malformed reply makes the transfer fail
    // without telling the user.
    EXPECT_EQ(messages.Shown().size(), 1u);

    // A web item has no local file to send; an item of this source is not sent again.
    NodeTinyPic other;
    CIPhoto remote(wxT("https://example.invalid/a.jpg"));
    remote.ownerNode = &other;
    // Compared with a count taken here, so the check does not depend on whether the peer recorded
    // the failed uploads above.
    const size_t before = peer.Uploads().size();
    EXPECT_FALSE(tinypic.TransferItem(&remote));
    photo->ownerNode = &tinypic;
    EXPECT_FALSE(tinypic.TransferItem(photo.get()));
    EXPECT_EQ(peer.Uploads().size(), before);
    ASSERT_NE(tinypic.GetItemList(MEDIA_PHOTO), nullptr);
    EXPECT_EQ(tinypic.GetItemList(MEDIA_PHOTO)->GetCount(), 0u);

    // A plain-HTTP upload server is never sent the session.
    wxConfigBase::Get()->Write(wxT("/APIKeys/KGUploadServer"), wxT("http://127.0.0.1:1/upload"));
    NodeTinyPic plain;
    // Marks the source as signed in without a sign-in, so that the transfer gets past that step
    // and the server address is what decides.
    plain.SetLoggedIn(true);
    photo->ownerNode = &disk;
    EXPECT_FALSE(plain.TransferItem(photo.get()));
}
