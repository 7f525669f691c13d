#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "LibraryTestEnvironment.h"
#include "tests/support/TestMedia.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "library/NodeRegistry.h"
#include "library/VynContentDataObject.h"

namespace {

// What a drag leaves behind: the bytes of the preferred (content) format, set into a fresh payload the way
// the toolkit fills a drop target's data object.
void Transport(VynContentDataObject& from, VynContentDataObject& to, const wxDataFormat& format)
{
    const size_t size = from.GetDataSize(format);
    std::vector<char> bytes(size);
    ASSERT_TRUE(from.GetDataHere(format, bytes.data()));
    ASSERT_TRUE(to.SetData(format, size, bytes.data()));
}

class PayloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drive = new NodeDisk();
        registry.AddNode(new NodeDisk());  // id 0: another drive
        registry.AddNode(drive);
        const wxChar* paths[] = {wxT("/media/card/a.jpg"), wxT("/media/card/odd;name\tx.jpg"),
                                 wxT("/media/card/clip.avi")};
        for (const wxChar* path : paths) {
            ContentItem* item = wxString(path).EndsWith(wxT(".avi")) ? static_cast<ContentItem*>(new CIVideo(path))
                                                                    : static_cast<ContentItem*>(new CIPhoto(path));
            item->databaseId = 40 + static_cast<int>(drive->GetItemList(item->MediaType())->GetCount());
            drive->AddItem(item);
        }
    }

    NodeRegistry registry;
    NodeDisk* drive = nullptr;
};

}  // namespace

TEST_F(PayloadTest, ContentListRoundTripKeepsPathsWithSeparators)
{
    VynContentDataObject drag;
    drag.AddItem(drive->GetItemList(1)->GetItem(0));
    drag.AddItem(drive->GetItemList(1)->GetItem(1));
    drag.AddItem(drive->GetItemList(2)->GetItem(0));
    const wxArrayString strings = drag.GetStrings();
    ASSERT_EQ(5u, strings.size());
    EXPECT_EQ(wxT("<ContentList>"), strings[0]);
    EXPECT_EQ(wxT("1"), strings[1]);
    EXPECT_EQ(wxT("/media/card/a.jpg;1;40;"), strings[2]);

    VynContentDataObject drop;
    Transport(drag, drop, VynContentDataObject::GetContentFormat());
    ContentItemList* existing = drop.GetItems(false, true);
    ASSERT_NE(nullptr, existing);
    ASSERT_EQ(3u, existing->GetCount());
    EXPECT_FALSE(existing->OwnsItems());
    EXPECT_EQ(drive->GetItemList(1)->GetItem(1), existing->GetItem(1));
    EXPECT_EQ(wxT("/media/card/odd;name\tx.jpg"), existing->GetItem(1)->path);

    ContentItemList* copies = drop.GetItems(true, true);
    ASSERT_EQ(3u, copies->GetCount());
    EXPECT_TRUE(copies->OwnsItems());
    EXPECT_NE(drive->GetItemList(1)->GetItem(1), copies->GetItem(1));
    EXPECT_EQ(41, copies->GetItem(1)->databaseId);
    EXPECT_EQ(2u, copies->GetItem(2)->MediaType());
    EXPECT_EQ(drive, copies->GetOwnerNode());
}

TEST_F(PayloadTest, RemovedSourceUnknownTypesAndRepeats)
{
    std::vector<ContentRecord> records = {{wxT("/a.jpg"), 1, 1, wxString()},
                                          {wxT("/a.jpg"), 1, 1, wxString()},
                                          {wxT("/doc.txt"), 3, -1, wxString()}};
    const std::string bytes = VynContentDataObject::Encode(drive->GetNodeId(), records).utf8_string();
    VynContentDataObject drop;
    ASSERT_TRUE(drop.SetData(VynContentDataObject::GetContentFormat(), bytes.size(), bytes.data()));
    ContentItemList* items = drop.GetItems(true, false);
    ASSERT_NE(nullptr, items);
    EXPECT_EQ(1u, items->GetCount());

    registry.RemoveNode(drive);
    EXPECT_EQ(0u, drop.GetItems(true, true)->GetCount());
}

// Bytes that decode to a code point past U+10FFFF (F4 AF B8 91, which the toolkit lets through) are no
// UTF-8: the content part is refused as a whole, as any other that is no UTF-8, and no item gets a path
// that would stop the program on an assertion when it is encoded for opening. So are a surrogate and
// overlong forms of "/" (E0 80 AF), which the toolkit decodes into a path that climbs out of the card.
TEST_F(PayloadTest, ContentListThatIsNoUtf8IsRefused)
{
    for (const std::string& path : {std::string("/media/card/\xF4\xAF\xB8\x91.jpg"), std::string("/media/\xFF.jpg"),
                                    std::string("/media/card/\xED\xA0\x80.jpg"),
                                    std::string("/media/card\xE0\x80\xAF..\xE0\x80\xAF..\xE0\x80\xAFhome/a.jpg")}) {
        const std::string bytes = "<ContentList>\n" + std::to_string(drive->GetNodeId()) + "\n" + path + "\t1\t-1\t\n";
        VynContentDataObject drop;
        ASSERT_TRUE(drop.SetData(VynContentDataObject::GetContentFormat(), bytes.size(), bytes.data()));
        EXPECT_EQ(nullptr, drop.GetItems(true, false));
        EXPECT_TRUE(drop.GetRecords().empty());
    }
}

TEST_F(PayloadTest, ShellFilesBecomeExternalItemsOfTheDatabaseSourceOnly)
{
    VynContentDataObject drop;
    wxFileDataObject shell;
    shell.AddFile(wxT("/home/me/holiday.jpg"));
    shell.AddFile(wxT("/home/me/notes.txt"));
    shell.AddFile(wxT("/home/me/movie.avi"));
    const wxDataFormat files(wxDF_FILENAME);
    std::vector<char> bytes(shell.GetDataSize(files));
    ASSERT_TRUE(shell.GetDataHere(files, bytes.data()));
    ASSERT_TRUE(drop.SetData(files, bytes.size(), bytes.data()));
    EXPECT_EQ(nullptr, drop.GetItems(true, false));
    EXPECT_EQ(0u, drop.GetItems(true, true)->GetCount());  // no media-database source registered

    RemoveUserDatabase();
    VynNode* database = NodeRegistry::CreateNodeForWord(wxT("DATABASE"));
    registry.AddNode(database);
    ContentItemList* items = drop.GetItems(true, true);
    ASSERT_EQ(2u, items->GetCount());
    EXPECT_TRUE(items->GetItem(0)->externalFile);
    EXPECT_EQ(database, items->GetItem(0)->ownerNode);
    EXPECT_EQ(2u, items->GetItem(1)->MediaType());
    TakeDatabaseMessages();
}
