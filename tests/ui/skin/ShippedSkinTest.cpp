// The shipped look: every section the windows read is there, and every bitmap it names exists at
// 1x and 2x with the geometry its reader expects.
#include <gtest/gtest.h>

#include <set>
#include <vector>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/xml/xml.h>

#include "ui/SkinDocument.h"
#include "VynTestPaths.h"

namespace {

// The trailing slash matters: file names are appended to this directly.
const wxString kResources = wxT(VYN_SOURCE_DIR "/resources/");

// Looks at the shipped resources from two sides: the skin file through SkinDocument, and the image
// files straight from the folder. The helpers collect names and ids from the XML and measure
// images, and the tests compare the two.
class ShippedSkin : public ::testing::Test
{
protected:
    // Without the PNG handler every image load would fail. The check avoids adding a second
    // handler when something else in the process has already registered one.
    static void SetUpTestSuite()
    {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
    }

    void SetUp() override { ASSERT_TRUE(skin.LoadFrom(kResources + wxT("Controls.xml"))); }

    // Every attribute value in the file that names a PNG.
    std::set<wxString> NamedGraphics() const
    {
        std::set<wxString> names;
        // Walks the whole tree with an explicit stack instead of recursion. The visiting order
        // does not matter, because the names end up in a set.
        std::vector<const wxXmlNode*> pending{skin.GetRoot()};
        while (!pending.empty()) {
            const wxXmlNode* node = pending.back();
            pending.pop_back();
            for (const wxXmlAttribute* a = node->GetAttributes(); a; a = a->GetNext()) {
                // Lower() is used only for the comparison. The name is stored as spelled in the
                // skin, since the file lookup may be case sensitive.
                if (a->GetValue().Lower().EndsWith(wxT(".png")))
                    names.insert(a->GetValue());
            }
            for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext())
                if (child->GetType() == wxXML_ELEMENT_NODE)
                    pending.push_back(child);
        }
        return names;
    }

    // Skin IDs of the Item children of an element.
    static std::set<long> ItemIds(const wxXmlNode* parent)
    {
        // A null parent gives an empty set, so the result of a failed FindElement can be passed in
        // directly. Items whose ID is absent or not entirely a number are skipped; negative ids
        // are kept.
        std::set<long> ids;
        for (const wxXmlNode* item = parent ? parent->GetChildren() : nullptr; item; item = item->GetNext()) {
            long id = 0;
            if (item->GetName() == wxT("Item") && item->GetAttribute(wxT("ID"), wxT("")).ToLong(&id))
                ids.insert(id);
        }
        return ids;
    }

    // Returns (0, 0) for a file that is missing or cannot be read as a PNG. Testing for existence
    // first avoids the load error wxWidgets would otherwise log.
    static wxSize ImageSize(const wxString& name)
    {
        wxImage image;
        if (!wxFileName::FileExists(kResources + name) || !image.LoadFile(kResources + name, wxBITMAP_TYPE_PNG))
            return wxSize(0, 0);
        return image.GetSize();
    }

    static wxString Double(const wxString& name) { return name.BeforeLast(wxT('.')) + wxT("@2x.png"); }

    SkinDocument skin;
};

TEST_F(ShippedSkin, HasEverySectionAndKeyTheWindowsRead)
{
    const struct { const wxChar* section; const wxChar* key; } needed[] = {
        {wxT("Frame"), wxT("BackgroundColor")}, {wxT("Frame"), wxT("MinSize")},
        {wxT("Frame"), wxT("Frills")}, {wxT("Frame"), wxT("MediaTypeTool")},
        {wxT("Frame"), wxT("ModeTool")}, {wxT("Frame"), wxT("BitmapFrame")},
        {wxT("TreeCtl"), wxT("L1Font")}, {wxT("TreeCtl"), wxT("L2Font")},
        {wxT("TreeCtl"), wxT("StaticFont")}, {wxT("TreeCtl"), wxT("L2FocusColor")},
        {wxT("TreeCtl"), wxT("VerticalMargin")}, {wxT("TreeCtl"), wxT("StaticMargin")},
        {wxT("TreeCtl"), wxT("StaticBitmaps")}, {wxT("TreeCtl"), wxT("Tools")},
        {wxT("TreeCtl"), wxT("BitmapFrame")}, {wxT("Nodes"), wxT("Item")},
        {wxT("Dialogs"), wxT("ButtonFont")}, {wxT("Dialogs"), wxT("TextFont")},
        {wxT("DialogsTitle"), wxT("TextFont")}, {wxT("PhotoWizard"), wxT("BitmapFrame")},
        {wxT("ProgressWindow"), wxT("BitmapFrame")}, {wxT("SiteBrowser"), wxT("Tools")},
        {wxT("SiteBrowser"), wxT("TopToolbarBkgdBitmaps")}, {wxT("SearchBox"), wxT("BitmapFrame")},
        {wxT("PhotoEnvelope"), wxT("Tools")}, {wxT("PhotoEnvelope"), wxT("StatusBar")},
        {wxT("PhotoEnvelope"), wxT("TopToolbarBkgdBitmaps")},
        {wxT("PhotoEnvelope"), wxT("BottomToolbarBkgdBitmaps")}, {wxT("PhotoEnvelope"), wxT("MinSize")},
        {wxT("VideoEnvelope"), wxT("Tools")}, {wxT("VideoEnvelope"), wxT("StatusBar")},
        {wxT("ThumbnailControl"), wxT("Tools")}, {wxT("PhotoDetailsControl"), wxT("grid")},
        {wxT("DetailsVideoControl"), wxT("grid")}, {wxT("ThumbnailStrip"), wxT("Tools")},
        {wxT("EditEffects"), wxT("Effect")},
    };
    // A failed expectation does not stop the loop, so one run reports every section and key that
    // is absent.
    for (const auto& entry : needed)
        EXPECT_NE(skin.FindElement(entry.section, entry.key), nullptr) << entry.section << "/" << entry.key;
    // The frame's minimum size is asked for in two ways, with an empty key and with MinSize, and
    // both must give a usable width.
    EXPECT_GT(skin.GetMinSize(wxT("Frame"), wxString()).x, 0);
    EXPECT_GT(skin.GetMinSize(wxT("Frame"), wxT("MinSize")).x, 0);
}

TEST_F(ShippedSkin, FramedSectionsGiveTheSizerAllEightPieces)
{
    // The dialog frame once sat under a key the sizer does not read, leaving dialogs unframed.
    for (const wxChar* section : {wxT("Dialogs"), wxT("TreeCtl"), wxT("ProgressWindow"),
                                  wxT("PhotoWizard"), wxT("PhotoEnvelope"), wxT("VideoEnvelope")}) {
        wxString names[GRAPHIC_SET_SIZE];
        GraphicSetMargins margins;
        // Stops at the first section whose set cannot be read, since its slots would then have
        // nothing worth checking.
        ASSERT_TRUE(skin.ReadGraphicSet(section, wxT("BitmapFrame"), names, &margins, GS_BACKGROUND + 1))
            << section;
        for (int slot = GS_LEFT; slot <= GS_RIGHTBOTTOM; ++slot)
            EXPECT_FALSE(names[slot].empty()) << section << " slot " << slot;
        EXPECT_TRUE(skin.GetColour(section, wxT("BackgroundColor")).IsOk()) << section;
    }
}

TEST_F(ShippedSkin, EveryNamedBitmapExistsAtBothSizes)
{
    const std::set<wxString> names = NamedGraphics();
    // Guards the loop below: if the walk found few names or none, the loop would pass without
    // having checked much.
    ASSERT_GT(names.size(), 40u);
    for (const wxString& name : names) {
        const wxSize single = ImageSize(name);
        ASSERT_GT(single.x, 0) << name << " is missing or not a PNG";
        // A missing 2x file measures (0, 0) and so cannot equal twice a positive size. A 16 by 16
        // bitmap, for instance, needs a 32 by 32 partner.
        EXPECT_EQ(ImageSize(Double(name)), single * 2) << Double(name);
    }
    // Named by the program itself rather than by the skin.
    for (const wxChar* name :
         {wxT("tree_node_left.png"), wxT("icon_pc.png"), wxT("icon_usb.png"), wxT("icon_cd.png"),
          wxT("icon_facebook.png"), wxT("icon_tinypic.png"), wxT("wiz_btn_body_full.png"),
          wxT("treeprogr_barberbar_16.png"), wxT("treeprogr_btn_stop.png"), wxT("wiz_logo_youtube.png"),
          wxT("wiz_logo_kodakgallery.png"), wxT("wiz_logo_ordershtfly.png"), wxT("sort_up.png"),
          wxT("labelbar_separator.png"), wxT("icon_photo.png"), wxT("icon_video.png")})
        EXPECT_EQ(ImageSize(Double(name)), ImageSize(name) * 2) << name;
}

TEST_F(ShippedSkin, StripsDivideIntoTheirFrames)
{
    // Gives the number of frames side by side and stacked. The counts hold at both scales, because
    // the 2x file has larger frames, not more of them.
    const struct { const wxChar* name; int across; int down; } strips[] = {
        {wxT("tree_node_left.png"), 6, 1}, {wxT("tree_node_mid.png"), 2, 1},
        {wxT("tree_node_right.png"), 8, 1}, {wxT("treeprogr_barberbar_16.png"), 1, 16},
        {wxT("treeprogr_btn_stop.png"), 5, 1}, {wxT("wiz_btn_body_full.png"), 5, 1},
    };
    for (const auto& strip : strips) {
        for (const wxString& name : {wxString(strip.name), Double(strip.name)}) {
            const wxSize size = ImageSize(name);
            // A remainder would make the frames uneven: six frames fit a width of 30 at 5 pixels
            // each, but a width of 32 would leave 2 pixels over.
            EXPECT_EQ(size.x % strip.across, 0) << name;
            EXPECT_EQ(size.y % strip.down, 0) << name;
        }
    }
    // The left, middle and right pieces must have the same height to join into one tree row.
    const int rowHeight = ImageSize(wxT("tree_node_mid.png")).y;
    EXPECT_EQ(ImageSize(wxT("tree_node_left.png")).y, rowHeight);
    EXPECT_EQ(ImageSize(wxT("tree_node_right.png")).y, rowHeight);

    // Every button of a tool row holds five looks side by side.
    std::vector<const wxXmlNode*> pending{skin.GetRoot()};
    while (!pending.empty()) {
        const wxXmlNode* node = pending.back();
        pending.pop_back();
        // The type is compared in upper case, so its spelling in the skin may vary. Buttons are
        // found at any depth, not only inside known tool sections.
        if (node->GetAttribute(wxT("Type"), wxT("")).Upper() == wxT("BITMAPBUTTON")) {
            const wxString graphic = node->GetAttribute(wxT("Graphic"), wxT(""));
            EXPECT_EQ(ImageSize(graphic).x % 5, 0) << graphic;
            // At 2x each of the five looks is twice as wide, so the whole strip is a multiple of
            // 10. A 1x strip 100 pixels wide has looks of 20, and its 2x partner 200 pixels with
            // looks of 40.
            EXPECT_EQ(ImageSize(Double(graphic)).x % 10, 0) << graphic;
        }
        for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext())
            if (child->GetType() == wxXML_ELEMENT_NODE)
                pending.push_back(child);
    }
}

TEST_F(ShippedSkin, FrameRowsAndMenusCarryTheFrameCommands)
{
    // The tool rows are compared as exact sets, so an added button fails here as well as a lost
    // one. The menus further down only have to contain the listed ids and may hold more.
    EXPECT_EQ(ItemIds(skin.FindElement(wxT("Frame"), wxT("MediaTypeTool"))), (std::set<long>{109, 110}));
    EXPECT_EQ(ItemIds(skin.FindElement(wxT("Frame"), wxT("ModeTool"))),
              (std::set<long>{136, 137, 138, 139, 161}));
    EXPECT_EQ(ItemIds(skin.FindElement(wxT("TreeCtl"), wxT("Tools"))), (std::set<long>{124, 125}));

    std::set<long> menuIds;
    // Merges the items of all menus directly under Frame. Only direct Item children are read, and
    // since the ids go into a set, one that appears in two menus still counts once.
    for (const wxXmlNode* node = skin.FindElement(wxT("Frame"))->GetChildren(); node; node = node->GetNext()) {
        if (node->GetName() == wxT("Menu")) {
            const std::set<long> ids = ItemIds(node);
            menuIds.insert(ids.begin(), ids.end());
        }
    }
    // Skin IDs are window ids minus 5999; -4 is the camera manuals sub-menu.
    for (long id : {111L, 120L, 121L, 122L, 123L, 124L, 125L, 126L, 133L, 145L, 151L, 152L, 153L, 157L, -4L})
        EXPECT_EQ(menuIds.count(id), 1u) << id;
}

}  // namespace
