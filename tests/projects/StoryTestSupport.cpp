/*
 * Keeps the story tests' data in one StoryMaker folder below the user data folder and moves whole
 * files in and out as raw bytes. WriteStories does not create that folder, so it has to exist by
 * then, as it does after FreshStoryMaker.
 */
#include "tests/projects/StoryTestSupport.h"

#include <wx/ffile.h>
#include <wx/filename.h>

#include "app/common/FileOperations.h"
#include "app/common/SpecialFolders.h"


wxString StoryMakerFolder()
{
    return JoinPath(GetUserDataFolder(), wxT("StoryMaker"));
}

wxString FreshStoryMaker()
{
    const wxString folder = StoryMakerFolder();
    RemoveFolderTree(folder);
    wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    return folder;
}

// A file that can't be opened gives an empty string, just as an empty file does.
std::string FileBytes(const wxString& path)
{
    wxFFile file(path, wxT("rb"));
    std::string bytes;
    if (file.IsOpened())
    {
        bytes.resize(static_cast<size_t>(file.Length()));
        if (!bytes.empty())
            file.Read(&bytes[0], bytes.size());
    }
    return bytes;
}

void WriteFileBytes(const wxString& path, const std::string& bytes)
{
    wxFFile file(path, wxT("wb"));
    file.Write(bytes.data(), bytes.size());
}

void WriteStories(const std::string& projects)
{
    WriteFileBytes(JoinPath(StoryMakerFolder(), wxT("Stories.xml")),
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<projects>" + projects + "</projects>\n");
}
