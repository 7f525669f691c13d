/*
 * Exercises path joining, copying and removal of folder trees, the private temporary folder, the
 * trash and the XDG folder lookups, using real files below a ScratchDir. Results are checked on
 * disk as well as through the return value, because a call that returns false may still have
 * changed something. The environment is state shared by the whole process, so a variable set in
 * one test stays set until it is cleared. The last two tests work as a pair: one starts this same
 * executable with a different HOME, the other runs in that child and hands its answer back through
 * a file.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>

#include "AppTestSupport.h"
#include "app/common/FileOperations.h"
#include "app/common/SpecialFolders.h"

TEST(FileOperations, JoinPathUsesExactlyOneSeparator)
{
    // Surplus separators on both sides collapse: "/a/b//" and "/c.txt" give "/a/b/c.txt". The root
    // keeps its single slash, and an empty folder adds none, so "c" stays a relative path.
    const struct { const char* folder; const char* name; const char* joined; } cases[] = {
        {"/a/b", "c.txt", "/a/b/c.txt"}, {"/a/b/", "c.txt", "/a/b/c.txt"}, {"/a/b//", "/c.txt", "/a/b/c.txt"},
        {"/", "c", "/c"},                {"", "c", "c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinPath(c.folder, c.name), wxString(c.joined)) << c.folder << " + " << c.name;
    EXPECT_TRUE(GetProgramFilePath("Config.txt").EndsWith("/Config.txt"));
    EXPECT_EQ(MakeProgramPath("x"), GetProgramFilePath("x"));
}

TEST(FileOperations, RemoveFolderTreeLeavesHiddenFilesAndNeverFollowsLinks)
{
    ScratchDir dir;
    // The link's target lies beside the tree, not in it, so the file there can only vanish if the
    // removal goes through the link.
    const std::string outside = dir.File("outside");
    mkdir(outside.c_str(), 0700);
    WriteFile(outside + "/precious.jpg", "keep");

    const std::string tree = dir.File("tree");
    mkdir(tree.c_str(), 0700);
    mkdir((tree + "/sub").c_str(), 0700);
    WriteFile(tree + "/a.jpg", "a");
    WriteFile(tree + "/sub/b.jpg", "b");
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/sub/link-to-outside").c_str()), 0);
    // Success with the link inside "sub" means the link itself was deleted; left in place, it
    // would have kept "sub" from being removed.
    EXPECT_TRUE(RemoveFolderTree(wxString::FromUTF8(tree)));
    EXPECT_FALSE(Exists(tree));
    EXPECT_EQ(ReadFile(outside + "/precious.jpg"), "keep");

    const std::string hidden = dir.File("hidden");
    mkdir(hidden.c_str(), 0700);
    WriteFile(hidden + "/.secret", "s");
    WriteFile(hidden + "/visible", "v");
    // The hidden file keeps the folder from becoming empty, hence false, yet the visible file is
    // already gone: a failed removal is not rolled back.
    EXPECT_FALSE(RemoveFolderTree(wxString::FromUTF8(hidden)));
    EXPECT_TRUE(Exists(hidden + "/.secret"));
    EXPECT_FALSE(Exists(hidden + "/visible"));

    EXPECT_FALSE(RemoveFolderTree(dir.WxFile("missing")));
    // A plain file is refused as well, and this one must outlive the call.
    EXPECT_FALSE(RemoveFolderTree(wxString::FromUTF8(outside + "/precious.jpg")));
}

TEST(FileOperations, CopyFolderTreeCopiesVisibleEntriesAndKeepsLinksAsLinks)
{
    ScratchDir dir;
    const std::string source = dir.File("source");
    mkdir(source.c_str(), 0700);
    mkdir((source + "/sub").c_str(), 0700);
    mkdir((source + "/.hiddendir").c_str(), 0700);
    WriteFile(source + "/a.jpg", "a");
    WriteFile(source + "/.hidden", "h");
    WriteFile(source + "/sub/b.jpg", "b");
    // A link back up would make a walker that follows links loop forever.
    ASSERT_EQ(symlink("..", (source + "/sub/loop").c_str()), 0);

    const std::string target = dir.File("target");
    // Hidden entries are left out without counting as a failure, and the target folder is created
    // by the call.
    EXPECT_TRUE(CopyFolderTree(wxString::FromUTF8(source), wxString::FromUTF8(target)));
    EXPECT_EQ(ReadFile(target + "/a.jpg"), "a");
    EXPECT_EQ(ReadFile(target + "/sub/b.jpg"), "b");
    EXPECT_FALSE(Exists(target + "/.hidden"));
    EXPECT_FALSE(Exists(target + "/.hiddendir"));
    // readlink writes no terminating NUL; the zeroed buffer and the byte held back supply it.
    char link[64] = {};
    ASSERT_GT(readlink((target + "/sub/loop").c_str(), link, sizeof link - 1), 0);
    EXPECT_STREQ(link, "..");

    WriteFile(source + "/a.jpg", "changed");
    // Copying onto an existing target replaces the file, and the link already there from the first
    // run must not turn the result into false.
    EXPECT_TRUE(CopyFolderTree(wxString::FromUTF8(source), wxString::FromUTF8(target)));
    EXPECT_EQ(ReadFile(target + "/a.jpg"), "changed");
    EXPECT_FALSE(CopyFolderTree(dir.WxFile("missing"), wxString::FromUTF8(target)));
    // Only the last folder of the target path is created, so a missing parent is an error.
    EXPECT_FALSE(CopyFolderTree(wxString::FromUTF8(source), dir.WxFile("no/such/parent")));
}

TEST(FileOperations, RemoveFileAndPrivateTemporaryFolder)
{
    ScratchDir dir;
    WriteFile(dir.File("f"), "x");
    EXPECT_TRUE(RemoveFile(dir.WxFile("f")));
    EXPECT_FALSE(RemoveFile(dir.WxFile("f")));

    // Only the file name is taken over, with its case; the folder it came from need not exist.
    const wxString temp = GetTempFilePath("/some/where/Photo.JPG");
    ASSERT_FALSE(temp.empty());
    EXPECT_TRUE(temp.EndsWith("/Photo.JPG"));
    const std::string folder = std::string(GetPrivateTempFolder().utf8_str());
    EXPECT_TRUE(temp.StartsWith(wxString::FromUTF8(folder)));
    EXPECT_NE(folder, "/tmp/");
    struct stat st;
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask drops the file type bits, leaving the permissions: nobody but the owner may list or
    // enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
}

TEST(FileOperations, DeleteToRecycleBinMovesIntoTheUsersTrash)
{
    ScratchDir dir;
    // GIO reads the data folder once per process; this program sets it before its first use.
    setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    mkdir(dir.File("data").c_str(), 0700);
    WriteFile(dir.File("photo.jpg"), "jpeg");
    ASSERT_TRUE(DeleteToRecycleBin(dir.WxFile("photo.jpg")));
    EXPECT_FALSE(Exists(dir.File("photo.jpg")));
    // The trash keeps the file's content under "files" by its original name, which is free here
    // because the trash starts out empty.
    EXPECT_EQ(ReadFile(dir.File("data/Trash/files/photo.jpg")), "jpeg");
    EXPECT_FALSE(DeleteToRecycleBin(dir.WxFile("missing.jpg")));
}

TEST(SpecialFolders, UserAndSharedDataFoldersFollowTheXdgFolders)
{
    ScratchDir dir;
    setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    const std::string name = std::string(GetApplicationName().utf8_str());

    EXPECT_EQ(GetUserDataFolder(), wxString::FromUTF8(dir.File("data/" + name)));
    EXPECT_TRUE(Exists(dir.File("data/" + name)));

    // The flag separates a call without an argument, which repeats the application name as the
    // last folder, from a call with "", which stops one level higher. A leading slash in the
    // argument is not doubled.
    const struct { bool withSubFolder; const char* subFolder; std::string expected; } cases[] = {
        {false, "", dir.File("config/" + name + "/" + name)},
        {true, "Extra", dir.File("config/" + name + "/Extra")},
        {true, "/Setup", dir.File("config/" + name + "/Setup")},
        {true, "", dir.File("config/" + name)},
    };
    for (const auto& c : cases) {
        const wxString folder = c.withSubFolder ? GetSharedDataFolder(c.subFolder) : GetSharedDataFolder();
        EXPECT_EQ(folder, wxString::FromUTF8(c.expected)) << c.subFolder;
        // Asking for the folder also creates it, parents included.
        EXPECT_TRUE(Exists(c.expected)) << c.expected;
    }
    unsetenv("XDG_CONFIG_HOME");
}

// The desktop's folders are read once per process: each case asks a fresh copy of this program, started
// with the case's HOME, which writes the two folders it was given into a file.
TEST(SpecialFoldersChild, WritesTheDocumentsAndPicturesFolders)
{
    const char* out = getenv("VYN_FOLDERS_OUT");
    if (!out)
        GTEST_SKIP() << "run by DocumentsAndPicturesFoldersAreNeverEmpty";
    // Documents first, then pictures, with no newline at the end: the parent compares the whole
    // text.
    WriteFile(out, std::string(GetDocumentsFolder().utf8_str()) + "\n" + std::string(GetPicturesFolder().utf8_str()));
}

TEST(SpecialFolders, DocumentsAndPicturesFoldersAreNeverEmpty)
{
    ScratchDir dir;
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string home = dir.File("home"), config = home + "/.config";
    // The full flag creates "home" along with ".config".
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(config), 0700, wxPATH_MKDIR_FULL));

    const struct {
        const char* userDirs;
        const char* existing;
        std::string documents, pictures;
    } cases[] = {
        // A fresh account: no entries and no folders yet.
        {"", "", home + "/Documents", home + "/Pictures"},
        // The folder the desktop names is taken where it exists; a missing one gives way to the default.
        {"XDG_PICTURES_DIR=\"$HOME/Photos\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "/Photos", home + "/Documents",
         home + "/Photos"},
    };
    // The cases share one home, so the second finds the Pictures folder left by the first and must
    // still prefer Photos.
    for (const auto& c : cases) {
        WriteFile(config + "/user-dirs.dirs", c.userDirs);
        if (*c.existing) {
            ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(home + c.existing), 0700, wxPATH_MKDIR_FULL));
        }
        const std::string out = dir.File("folders.txt");
        // Emptied first, because a skipped child also exits with 0 and the previous case's answer
        // would then be compared.
        WriteFile(out, "");
        // The filter limits the child to the writing test, so it starts no further copies. The
        // single quotes hold as long as no path contains one.
        const std::string command = "HOME='" + home + "' XDG_CONFIG_HOME='" + config + "' VYN_FOLDERS_OUT='" + out
                                    + "' '" + self + "' --gtest_filter=SpecialFoldersChild.* >/dev/null 2>&1";
        ASSERT_EQ(0, std::system(command.c_str())) << c.userDirs;
        EXPECT_EQ(c.documents + "\n" + c.pictures, ReadFile(out)) << c.userDirs;
        EXPECT_TRUE(Exists(c.documents)) << c.userDirs;
        EXPECT_TRUE(Exists(c.pictures)) << c.userDirs;
    }
}
