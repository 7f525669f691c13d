/*
 * Checks which paths AppResources returns for the graphics folder, the language folder and single
 * files. The fixture builds a temporary skin tree and installs a file-based configuration as the
 * global one, because the code under test finds the graphics folder through the "/Paths/Graphics"
 * entry. Tests of file lookups create the folders and files they need, choose a language with
 * SetLanguage and compare the results, including the fallback paths for files that do not exist.
 */
#include "app/common/AppResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>

#include "app/common/FileOperations.h"

namespace {

// A graphics folder of its own, named by "/Paths/Graphics" relative to the program folder.
class AppResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/graphics-XXXXXX";
        root = mkdtemp(pattern);
        graphics = root + "/Skin";
        Folder("Skin");
        config = new wxFileConfig(wxT("test"), wxEmptyString, wxString::FromUTF8(root + "/Config.txt"),
                                  wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        // Set returns the configuration it replaces, which TearDown puts back.
        previous = wxConfigBase::Set(config);
        config->Write(wxT("/Paths/Graphics"), RelativeToProgram(graphics));
    }
    void TearDown() override
    {
        // The global pointer is restored before the object is deleted, so it never refers to freed
        // memory. The folder goes last because deleting a wxFileConfig can still write its file.
        wxConfigBase::Set(previous);
        delete config;
        std::system(("rm -rf " + root).c_str());
    }

    static wxString RelativeToProgram(const std::string& folder)
    {
        // DirName treats the whole path as a folder, so its last part is not taken for a file
        // name.
        wxFileName relative = wxFileName::DirName(wxString::FromUTF8(folder));
        relative.MakeRelativeTo(wxFileName(GetProgramFilePath(wxString())).GetPath());
        return relative.GetFullPath();
    }
    void Folder(const std::string& relative) const
    {
        std::system(("mkdir -p '" + root + "/" + relative + "'").c_str());
    }
    void File(const std::string& relative) const
    {
        std::ofstream((root + "/" + relative).c_str()) << "x";
    }
    wxString G(const std::string& relative) const
    {
        return wxString::FromUTF8(graphics + "/" + relative);
    }

    std::string root;
    std::string graphics;
    wxFileConfig* config = nullptr;
    wxConfigBase* previous = nullptr;
    AppResources resources;
};

TEST_F(AppResourcesTest, GraphicsFolderIsNormalisedBelowTheProgramFolder)
{
    // The entry was stored relative to the program; it comes back absolute and with a trailing
    // slash.
    EXPECT_EQ(resources.GetGraphicsFolder(), wxString::FromUTF8(graphics + "/"));

    // A path climbing one level: Skin beside the program's folder, normalised.
    config->Write(wxT("/Paths/Graphics"), wxT("../Skin"));
    wxFileName expected = wxFileName::DirName(GetProgramFilePath(wxT("../Skin")));
    expected.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    EXPECT_EQ(resources.GetGraphicsFolder(), expected.GetPathWithSep());
    EXPECT_EQ(resources.GetGraphicsFolder().Find(wxT("..")), wxNOT_FOUND);

    config->DeleteEntry(wxT("/Paths/Graphics"));
    EXPECT_EQ(resources.GetGraphicsFolder(), wxFileName(GetProgramFilePath(wxString())).GetPathWithSep());
}

TEST_F(AppResourcesTest, LanguageFolderIsChosenFromWhatExistsDirectlyBelowGraphics)
{
    Folder("Skin/html/fr");  // below html only: never chosen
    const struct
    {
        const char* folder;
        const char* locale;
        const char* expected;
    } cases[] = {
        {nullptr, "pt_BR", ""},
        {"Skin/pt", "pt_BR", "pt"},
        {"Skin/pt_BR", "pt_BR", "pt_BR"},
        {nullptr, "fr_FR", ""},
        {nullptr, "p", ""},
        {nullptr, "", ""},
    };
    // The tree grows from case to case, so order matters: pt_BR first finds nothing, then pt once
    // Skin/pt exists, then pt_BR once the exact folder exists beside it.
    for (const auto& c : cases) {
        if (c.folder)
            Folder(c.folder);
        resources.SetLanguage(c.locale);
        EXPECT_EQ(resources.GetLanguageFolder(), wxString(c.expected)) << c.locale;
    }
}

TEST_F(AppResourcesTest, GraphicsFilesPreferTheLanguageCopy)
{
    Folder("Skin/html/de");
    // Without Skin/de the language would not be chosen, because html/de alone does not count.
    Folder("Skin/de");
    File("Skin/html/de/main_menu.html");
    File("Skin/html/main_menu.html");
    File("Skin/html/share_menu.html");
    File("Skin/button.png");
    resources.SetLanguage(wxT("de_DE"));
    ASSERT_EQ(resources.GetLanguageFolder(), wxT("de"));

    EXPECT_EQ(resources.FindGraphicsFile(wxT("main_menu.html"), wxT("html")), G("html/de/main_menu.html"));
    EXPECT_EQ(resources.FindGraphicsFile(wxT("share_menu.html"), wxT("html")), G("html/share_menu.html"));
    EXPECT_EQ(resources.FindGraphicsFile(wxT("button.png")), G("button.png"));
    // Missing and not reported: the untested path below the graphics folder.
    EXPECT_EQ(resources.FindGraphicsFile(wxT("absent.png")), G("absent.png"));
    EXPECT_EQ(resources.FindGraphicsFile(wxT("absent.html"), wxT("html")), G("html/absent.html"));
    // An empty name yields the graphics folder itself.
    EXPECT_EQ(resources.FindGraphicsFile(wxString()), wxString::FromUTF8(graphics + "/"));
}

TEST_F(AppResourcesTest, SkinNamesFindFilesThatDifferOnlyInCase)
{
    Folder("Skin/de");
    File("Skin/Toolbar_Left.PNG");
    File("Skin/de/Caption.png");
    resources.SetLanguage(wxT("de"));
    // The result carries the spelling on disk, not the one asked for.
    EXPECT_EQ(resources.FindGraphicsFile(wxT("toolbar_left.png")), G("Toolbar_Left.PNG"));
    EXPECT_EQ(resources.FindGraphicsFile(wxT("CAPTION.PNG")), G("de/Caption.png"));
    EXPECT_EQ(resources.FindGraphicsFile(wxT("toolbar_left.png"), wxString(), true), G("Toolbar_Left.PNG"));
}

TEST_F(AppResourcesTest, LocalizedFilesAndFolders)
{
    Folder("Skin/it/Stories");
    File("Skin/it/Frames");  // a file where a folder is asked for
    File("Skin/it/Scrapbook.xml");
    Folder("Skin/Frames");
    resources.SetLanguage(wxT("it_IT"));
    const wxString base = wxString::FromUTF8(graphics + "/");

    EXPECT_EQ(resources.FindLocalizedFile(wxT("Stories"), true), base + wxT("it/Stories"));
    EXPECT_EQ(resources.FindLocalizedFile(wxT("Scrapbook.xml"), false), base + wxT("it/Scrapbook.xml"));
    // The file it/Frames does not satisfy a request for a folder, so the common path is returned.
    // base already ends in a slash, which makes the expected string end in "Skin//Frames".
    EXPECT_EQ(resources.FindLocalizedFile(wxT("Frames"), true), base + wxT("/Frames"));
    // The fallback is returned without needing to exist.
    EXPECT_EQ(resources.FindLocalizedFile(wxT("Missing/x.xml"), false), base + wxT("/Missing/x.xml"));
    EXPECT_EQ(resources.FindLocalizedFile(wxT("stories"), true), base + wxT("it/Stories"));
}

TEST(AppResourcesPointer, IsTheOnePublished)
{
    AppResources resources;
    // The local object dies with this test, so the earlier pointer must be put back.
    AppResources* previous = GetAppResources();
    SetAppResources(&resources);
    EXPECT_EQ(GetAppResources(), &resources);
    SetAppResources(previous);
}

}  // namespace
