/*
 * Exercises SkinDocument against real files: a Controls.xml is loaded and its grid flags, fonts,
 * colours, bitmaps and minimum window size are compared with what the XML says. Each test first
 * makes a GraphicsFolder, which creates a temporary folder and installs a global config pointing
 * at it, then writes the skin text and images there, and only then calls Load. That order matters
 * because the graphics folder is looked up through the installed config. The SkinDocument is
 * declared after the GraphicsFolder, so it is destroyed before the old config returns and the
 * folder is deleted.
 */
#include "ui/SkinDocument.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <wx/bitmap.h>
#include <wx/config.h>
#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/stdpaths.h>

#include "app/common/AppResources.h"
#include "app/common/FileOperations.h"

namespace {

// A graphics folder of its own, reached through "/Paths/Graphics" relative to the
// program folder as the program reaches its own.
class GraphicsFolder
{
public:
    GraphicsFolder()
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/skingui-XXXXXX";
        folder = wxString::FromUTF8(mkdtemp(pattern));
        config = new wxFileConfig(wxT("test"), wxEmptyString, folder + wxT("/Config.txt"),
                                  wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        // Set hands back the config that was installed before and does not delete it, so the
        // pointer is kept for the destructor to restore.
        previous = wxConfigBase::Set(config);
        wxFileName relative = wxFileName::DirName(folder);
        // The stored path is relative to the program's folder: with the program in /build/bin, a
        // folder /tmp/skingui-abc123 becomes ../../tmp/skingui-abc123/.
        relative.MakeRelativeTo(wxFileName(GetProgramFilePath(wxString())).GetPath());
        config->Write(wxT("/Paths/Graphics"), relative.GetFullPath());
    }
    ~GraphicsFolder()
    {
        // The old config goes back first, so the global pointer never refers to a deleted object.
        // Deleting a wxFileConfig writes its unsaved entries to Config.txt inside the folder, so
        // the folder is removed last.
        wxConfigBase::Set(previous);
        delete config;
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    }
    void Write(const wxString& name, const std::string& text) const
    {
        std::ofstream out((folder + wxT("/") + name).utf8_string(), std::ios::binary);
        out << text;
    }
    void WriteImage(const wxString& name, int width, int height, unsigned char grey) const
    {
        wxImage image(width, height);
        image.SetRGB(wxRect(0, 0, width, height), grey, grey, grey);
        // A failed ASSERT returns from this helper only; the calling test carries on and then
        // fails on the bitmap it lacks.
        ASSERT_TRUE(image.SaveFile(folder + wxT("/") + name, wxBITMAP_TYPE_PNG));
    }

    wxString folder;
    wxFileConfig* config;
    wxConfigBase* previous;
};

// List sets nearly everything, though no test writes missing.png; Bare has a grid with no
// attributes or fonts, which brings out the defaults.
const char* const kGridSkin = R"(<Skin>
  <List>
    <grid AlignTitle="CENTER" AlignCell="RIGHT" ColumnWidth="80" BackGraphics="row.png"
          SelBackGraphics="sel.png" TitleBackGraphics="missing.png">
      <TitleFont Face="Tahoma" Size="10" Weight="BOLD"><TextColor1 Red="10" Green="20" Blue="30"/></TitleFont>
      <CellFont Size="8"><TextColor1 Red="1" Green="1" Blue="1"/><TextColor2 Red="2" Green="2" Blue="2"/></CellFont>
    </grid>
    <BackgroundColor Red="200" Green="201" Blue="202"/>
    <Panel><MinSize Width="150" Height="90"/></Panel>
  </List>
  <Bare><grid/></Bare>
</Skin>)";

TEST(SkinDocumentGui, LoadFindsControlsXmlInTheGraphicsFolder)
{
    GraphicsFolder graphics;
    graphics.Write(wxT("Controls.xml"), kGridSkin);
    SkinDocument skin;
    EXPECT_TRUE(skin.Load());
    EXPECT_TRUE(skin.IsLoaded());
}

TEST(SkinDocumentGui, GridSkinLoadsBitmapsFontsAndColours)
{
    GraphicsFolder graphics;
    graphics.Write(wxT("Controls.xml"), kGridSkin);
    graphics.WriteImage(wxT("row.png"), 4, 20, 100);
    graphics.WriteImage(wxT("sel.png"), 4, 21, 200);
    SkinDocument skin;
    ASSERT_TRUE(skin.Load());

    int titleFlags = 0, cellFlags = 0, width = 0;
    wxFont titleFont, cellFont;
    wxColour titleColour, cellColour, cellColour2, background;
    wxBitmap title, row, selected, focused, thumb;
    ASSERT_TRUE(skin.ReadGridSkin(wxT("List"), titleFlags, cellFlags, width, &titleFont, &cellFont,
                                  titleColour, cellColour, cellColour2, background, &title, &row,
                                  &selected, &focused, &thumb));
    // CENTER means centred both ways in wxWidgets flags, 0x100 horizontally plus 0x800 vertically;
    // RIGHT is 0x200 alone.
    EXPECT_EQ(titleFlags, 0x900);
    EXPECT_EQ(cellFlags, 0x200);
    EXPECT_EQ(width, 80);
    ASSERT_TRUE(row.IsOk());
    // The two images differ by one pixel in height, so row and selection bitmaps given back in the
    // wrong order would be noticed.
    EXPECT_EQ(row.GetHeight(), 20);
    ASSERT_TRUE(selected.IsOk());
    EXPECT_EQ(selected.GetHeight(), 21);
    EXPECT_FALSE(title.IsOk());  // names a file that is not there
    EXPECT_FALSE(focused.IsOk());
    EXPECT_EQ(titleFont.GetPointSize(), 10);
    EXPECT_EQ(titleFont.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(titleColour, wxColour(10, 20, 30));
    EXPECT_EQ(cellFont.GetPointSize(), 8);
    EXPECT_EQ(cellColour, wxColour(1, 1, 1));
    EXPECT_EQ(cellColour2, wxColour(2, 2, 2));
    EXPECT_EQ(background, wxColour(200, 201, 202));
}

TEST(SkinDocumentGui, GridWithoutFontsStillGetsDefaultFontsAndLeavesCellColoursWhenNotAsked)
{
    GraphicsFolder graphics;
    graphics.Write(wxT("Controls.xml"), kGridSkin);
    SkinDocument skin;
    ASSERT_TRUE(skin.Load());
    // Starting from -1 shows that the zeros expected below were written by the call and not left
    // over.
    int titleFlags = -1, cellFlags = -1, width = -1;
    wxFont titleFont;
    wxColour titleColour(1, 2, 3), cellColour(4, 5, 6), cellColour2, background(7, 8, 9);
    ASSERT_TRUE(skin.ReadGridSkin(wxT("Bare"), titleFlags, cellFlags, width, &titleFont, nullptr,
                                  titleColour, cellColour, cellColour2, background));
    EXPECT_EQ(titleFlags, 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(titleFont.GetPointSize(), 9);
    EXPECT_FALSE(titleColour.IsOk());              // the default spec has no colour
    EXPECT_EQ(cellColour, wxColour(4, 5, 6));      // no cell font asked for
    // Bare has no BackgroundColor element, so the caller's colour must come back untouched.
    EXPECT_EQ(background, wxColour(7, 8, 9));
    EXPECT_FALSE(skin.ReadGridSkin(wxT("NoSection"), titleFlags, cellFlags, width, &titleFont,
                                   nullptr, titleColour, cellColour, cellColour2, background));
}

TEST(SkinDocumentGui, MinSizeIsGivenToTheWindow)
{
    GraphicsFolder graphics;
    graphics.Write(wxT("Controls.xml"), kGridSkin);
    SkinDocument skin;
    ASSERT_TRUE(skin.Load());
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("skin"));
    EXPECT_EQ(skin.GetMinSize(wxT("List"), wxT("Panel"), frame), wxSize(150, 90));
    EXPECT_EQ(frame->GetMinSize(), wxSize(150, 90));
    // An unlikely size is set first, so the next call, whose key is not in the skin, can be seen
    // to leave the window alone.
    frame->SetMinSize(wxSize(5, 5));
    skin.GetMinSize(wxT("List"), wxT("NoKey"), frame);
    EXPECT_EQ(frame->GetMinSize(), wxSize(5, 5));
    frame->Destroy();
}

}  // namespace
