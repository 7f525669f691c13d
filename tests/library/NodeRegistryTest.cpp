/*
 * Checks which source nodes a NodeRegistry builds, in what order they stand, and how they are
 * found again by type or id. Two tests write a small skin file and load it before CreateNodes,
 * which then follows the skin's "Nodes" section; without one, the default set appears. The last
 * test skips CreateNodes and adds nodes by hand to check sorting and ids.
 */
#include <gtest/gtest.h>
#include <wx/ffile.h>

#include "LibraryTestEnvironment.h"
#include "tests/support/TestMedia.h"
#include "library/NodeDB.h"
#include "library/NodeRegistry.h"
#include "sharing/NodeInternet.h"
#include "sharing/flickr/NodeFlickr.h"
#include "ui/SkinDocument.h"

namespace {

class NodeRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { RemoveUserDatabase(); }
    void TearDown() override { TakeDatabaseMessages(); }

    // A skin whose "Nodes" section holds the given children.
    std::unique_ptr<SkinDocument> Skin(const wxString& nodes)
    {
        const wxString path = MakeTempFolder(wxT("skin")) + wxT("/Controls.xml");
        wxFFile file(path, wxT("w"));
        // Written text may still be buffered until Close, so the file is closed before the skin
        // loads it.
        file.Write(wxT("<?xml version=\"1.0\"?><Skin><Nodes>") + nodes + wxT("</Nodes></Skin>"));
        file.Close();
        auto skin = std::make_unique<SkinDocument>();
        EXPECT_TRUE(skin->LoadFrom(path));
        return skin;
    }
};

}  // namespace

TEST_F(NodeRegistryTest, DefaultSetWithoutNodesSection)
{
    NodeRegistry registry;
    EXPECT_EQ(&registry, NodeRegistry::Current());
    registry.CreateNodes();
    ASSERT_EQ(9u, registry.GetCount());
    EXPECT_TRUE(registry.GetNode(0)->GetTypeFlags() & NODE_DATABASE);
    EXPECT_EQ(wxT("My Computer"), registry.GetNode(0)->GetName());
    EXPECT_EQ(nullptr, registry.FindNodeByType(NODE_TINYPIC));
    EXPECT_EQ(wxT("Kodak Gallery"), registry.GetNode(8)->GetName());
    // Ids count up from 0 in each new registry, so here they match the positions 0 to 8.
    for (size_t i = 0; i < registry.GetCount(); ++i)
        EXPECT_EQ(static_cast<int32_t>(i), registry.GetNode(i)->GetNodeId());
}

TEST_F(NodeRegistryTest, NodesSectionWordsAndLabels)
{
    // The skin is not passed to the registry, only kept alive here while CreateNodes runs.
    // "Online" replaces "Web" as the label for tinypic, the unknown item uses up "Lost", and the
    // "Other" element adds nothing.
    auto skin = Skin(wxT("<Static Name=\"Web\"/><Static Name=\"Online\"/><Item Name=\"tinypic\"/>"
                         "<Static Name=\"Lost\"/><Item Name=\"NOSUCHSOURCE\"/><Item Name=\"Flickr\"/>"
                         "<Other Name=\"DATABASE\"/>"));
    NodeRegistry registry;
    registry.CreateNodes();
    ASSERT_EQ(2u, registry.GetCount());
    VynNode* tiny = registry.FindNodeByType(NODE_TINYPIC);
    ASSERT_NE(nullptr, tiny);
    EXPECT_EQ(wxT("TinyPic"), tiny->GetName());
    wxString label;
    EXPECT_TRUE(registry.GetGroupLabel(tiny, label));
    EXPECT_EQ(wxT("Online"), label);
    // label still holds "Online" here, so the next check shows that a failed lookup empties it.
    EXPECT_FALSE(registry.GetGroupLabel(registry.FindNodeByType(NODE_FLICKR), label));
    EXPECT_TRUE(label.empty());
}

TEST_F(NodeRegistryTest, EmptySectionGivesNoSources)
{
    // A present but empty section gives 0 nodes, not the default nine.
    auto skin = Skin(wxString());
    NodeRegistry registry;
    registry.CreateNodes();
    EXPECT_EQ(0u, registry.GetCount());
}

TEST_F(NodeRegistryTest, DrivesGoAfterTheDatabaseAndBeforeCdsAndWebSources)
{
    NodeRegistry registry;
    // AddNode returns the position taken, not the id.
    EXPECT_EQ(0, registry.AddNode(new NodeFlickr()));
    EXPECT_EQ(0, registry.AddNode(new NodeDataCD()));
    NodeDisk* first = new NodeDisk();
    NodeDisk* second = new NodeDisk();
    EXPECT_EQ(0, registry.AddNode(first));
    EXPECT_EQ(1, registry.AddNode(second));
    EXPECT_EQ(0, registry.AddNode(new NodeDB()));
    EXPECT_EQ(registry.GetNode(1), first);
    EXPECT_EQ(registry.GetNode(2), second);
    EXPECT_TRUE(registry.GetNode(3)->GetTypeFlags() & NODE_CD);
    EXPECT_EQ(0x6u, registry.GetNode(3)->GetTypeFlags());
    // Ids follow the order of adding: Flickr 0, CD 1, first 2, second 3, database 4. The positions
    // end as database, first, second, CD, Flickr.
    EXPECT_EQ(second, registry.FindNodeById(3));
    registry.RemoveNode(first);
    EXPECT_FALSE(registry.Contains(first));
    EXPECT_EQ(nullptr, registry.FindNodeById(2));
    NodeDisk* third = new NodeDisk();
    registry.AddNode(third);
    EXPECT_EQ(5, third->GetNodeId());  // ids are never reused
}
