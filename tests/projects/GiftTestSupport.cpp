/*
 * Gives the gift tests text files in the program or shared gift folder, and encoded pictures held
 * in memory. The write methods take their paths from Program and Shared, so a test can compare a
 * result with the very path it wrote to. The destructor removes the files noted in sharedFiles;
 * those in the program folder are not removed here.
 */
#include "tests/projects/GiftTestSupport.h"

#include <gtest/gtest.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/mstream.h>

#include "app/common/FileOperations.h"
#include "projects/GiftCatalog.h"
#include "tests/projects/ProjectsTestSupport.h"
#include "tests/support/TestMedia.h"

void PrintTo(const wxString& text, std::ostream* out) { *out << '"' << text.utf8_str() << '"'; }

void WriteText(const wxString& path, const wxString& text)
{
    wxFile file(path, wxFile::write);
    // A failed ASSERT leaves only this function; the calling test runs on with the failure
    // recorded.
    ASSERT_TRUE(file.IsOpened()) << path;
    file.Write(text, wxConvUTF8);
}

std::string PictureBytes(const wxImage& image, wxBitmapType type)
{
    wxMemoryOutputStream out;
    EXPECT_TRUE(wxImage(image).SaveFile(out, type));
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

std::string PngBytes(int width, int height)
{
    return PictureBytes(SolidImage(width, height, wxColour(200, 60, 40)), wxBITMAP_TYPE_PNG);
}

GiftFolders::GiftFolders(const wxString& programFolder)
    : program(programFolder.empty() ? MakeTempFolder(wxT("gifts")) : programFolder)
{
    // The setting holds a path relative to the program's folder, so the absolute one is rewritten
    // first.
    wxFileName relative = wxFileName::DirName(program);
    relative.MakeRelativeTo(GetProgramFilePath(wxString()));
    const wxString value = relative.GetPathWithSep();
    settings = std::make_unique<MakerPaths>(
        std::initializer_list<std::pair<const wxChar*, const wxChar*>>{{wxT("GiftGenerator"), value.wc_str()}});
}

GiftFolders::~GiftFolders()
{
    for (const wxString& path : sharedFiles)
        wxRemoveFile(path);
}

wxString GiftFolders::Program(const wxString& name) const
{
    wxFileName path(program, name);
    path.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return path.GetFullPath();
}

wxString GiftFolders::Shared(const wxString& name) const { return JoinPath(GiftCatalog::GetSharedGiftFolder(), name); }

void GiftFolders::WriteProgram(const wxString& name, const wxString& text) const { WriteText(Program(name), text); }

void GiftFolders::WriteShared(const wxString& name, const wxString& text)
{
    // Noted before writing, so that a file left half-written is removed as well.
    sharedFiles.push_back(Shared(name));
    WriteText(Shared(name), text);
}
