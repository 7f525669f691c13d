// The makers' folder rules over real folders: graphics-relative and localized folders, the listing of a
// resource folder, the language copies of the placeholder images and the creation of user folders.
#include <algorithm>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/filename.h>

#include "projects/MakerFolders.h"
#include "tests/projects/ProjectsTestSupport.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"

namespace {

wxString WithSep(const wxString& path)
{
    return wxFileName::DirName(path).GetPathWithSep();
}

wxArrayString Sorted(wxArrayString names)
{
    names.Sort();
    return names;
}

wxArrayString Names(std::initializer_list<const wxChar*> names)
{
    wxArrayString list;
    for (const wxChar* name : names)
        list.Add(name);
    return list;
}

}  // namespace

TEST(MakerFolders, GraphicsRelativeFolderTakesOneComponentOnly)
{
    MakerGraphics graphics;
    const wxString root = WithSep(graphics.root);
    const struct {
        const wxChar* value;
        wxString expected;
    } cases[] = {
        {wxT("Clipart"), root + wxT("Clipart/")},
        {wxT(""), root},
        {wxT("Art/Clipart"), root},
        {wxT("Art\\Clipart"), root},
        {wxT("C:Clipart"), root},
        {wxT("./Clipart"), root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        graphics.SetPath(wxT("Clipart"), c.value);
        EXPECT_EQ(c.expected, GetMakerGraphicsFolder(wxT("Clipart")));
    }
    // A missing key reads as empty.
    EXPECT_EQ(root, GetMakerGraphicsFolder(wxT("NoSuchMakerKey")));
}

TEST(MakerFolders, ListingTakesNamesWithoutExtensionFromTheLocalizedFolder)
{
    MakerGraphics graphics;
    const wxString clipart = graphics.MakeFolder(wxT("Clipart"));
    graphics.MakeFolder(wxT("Clipart/Animals"));
    WriteBytes(clipart + wxT("/Flowers.png"), 4);
    WriteBytes(clipart + wxT("/Flowers.jpg"), 4);
    WriteBytes(clipart + wxT("/a.b.c"), 4);
    graphics.SetPath(wxT("Clipart"), wxT("Clipart"));

    wxArrayString list;
    list.Add(wxT("kept"));
    ListMakerFolder(list, wxT("Clipart"));
    ASSERT_EQ(5u, list.size());
    EXPECT_EQ(wxT("kept"), list[0]);
    list.RemoveAt(0);
    EXPECT_EQ(Names({wxT("Animals"), wxT("Flowers"), wxT("Flowers"), wxT("a.b")}), Sorted(list));

    // A language folder with its own clip art changes the categories, not the clip-art root.
    graphics.MakeFolder(wxT("de/Clipart/Tiere"));
    graphics.SetLanguage(wxT("de"));
    wxArrayString german;
    ListMakerFolder(german, wxT("Clipart"));
    EXPECT_EQ(Names({wxT("Tiere")}), german);
    EXPECT_EQ(WithSep(clipart), GetMakerGraphicsFolder(wxT("Clipart")));

    // Two components: the graphics-relative root stays the graphics folder, the listing goes down.
    graphics.SetLanguage(wxString());
    graphics.SetPath(wxT("Clipart"), wxT("Clipart/Animals"));
    WriteBytes(clipart + wxT("/Animals/Cat.png"), 4);
    wxArrayString nested;
    ListMakerFolder(nested, wxT("Clipart"));
    EXPECT_EQ(Names({wxT("Cat")}), nested);
    EXPECT_EQ(WithSep(graphics.root), GetMakerGraphicsFolder(wxT("Clipart")));

    // A folder that is not there adds nothing.
    graphics.SetPath(wxT("Clipart"), wxT("Missing"));
    wxArrayString none;
    ListMakerFolder(none, wxT("Clipart"));
    EXPECT_TRUE(none.empty());
}

TEST(MakerFolders, LanguageVariantReplacesThePlaceholderOnlyWhenItExists)
{
    const wxString folder = MakeTempFolder(wxT("frames"));
    WriteBytes(folder + wxT("/A_noframe.png"), 3, 'o');
    wxFileName::Mkdir(folder + wxT("/Default"));

    CopyLanguageVariant(folder, wxT("A_noframe.png"), wxT("Default"));  // no copy there yet
    EXPECT_EQ("ooo", ReadAll(folder + wxT("/A_noframe.png")));
    CopyLanguageVariant(folder, wxT("A_noframe.png"), wxT("fr"));  // no such language folder
    EXPECT_EQ("ooo", ReadAll(folder + wxT("/A_noframe.png")));

    WriteBytes(folder + wxT("/Default/A_noframe.png"), 5, 'd');
    CopyLanguageVariant(folder, wxT("A_noframe.png"), wxT("Default"));
    EXPECT_EQ("ddddd", ReadAll(folder + wxT("/A_noframe.png")));

    EXPECT_EQ(wxT("Default"), GetMakerLanguageFolder());
}

TEST(MakerFolders, UserFoldersAreMadeStepByStepWithoutWorldWrite)
{
    const wxString base = MakeTempFolder(wxT("documents"));
    const mode_t previous = umask(0);
    const wxString stickers = MakeMakerFolder(base, {wxT("Stickers"), wxT("Images")}, false);
    const wxString story = MakeMakerFolder(base, {wxT("StoryMaker")}, true);
    umask(previous);
    EXPECT_EQ(base + wxT("/Stickers/Images"), stickers);
    const struct {
        wxString path;
        mode_t mode;
    } cases[] = {{base + wxT("/Stickers"), 0755}, {stickers, 0755}, {story, 0700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        struct stat info {};
        ASSERT_EQ(0, stat(c.path.fn_str(), &info));
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(c.mode, info.st_mode & 0777);
    }
    // An existing folder is used as it is; a folder that cannot be made is returned as computed.
    EXPECT_EQ(stickers, MakeMakerFolder(base, {wxT("Stickers"), wxT("Images")}, true));
    EXPECT_EQ(wxT("/proc/none/x"), MakeMakerFolder(wxT("/proc/none"), {wxT("x")}, false));
}
