/*
 * Checks DeviceImportJob on its own, without a worker or window: the replacement of the program
 * folder token, assignment of a whole job, and the choice of target folder. The folder test first
 * points the user's pictures and videos folders at temporary ones, because GetTargetFolder takes
 * its base folders from there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>
#include <wx/filename.h>

#include "DeviceImportFixture.h"
#include "tests/support/TestMedia.h"
#include "app/common/SpecialFolders.h"
#include "library/DeviceImportJob.h"
#include "library/FileTimes.h"

TEST(DeviceImportJob, ProgramFilesTokenIsReplacedLiterallyEverywhere)
{
    const wxString programs = GetProgramFilesFolder();
    // The token counts only with doubled percent signs and in this exact case, and each occurrence
    // is replaced; the other spellings have to come through unchanged.
    struct Case {
        const char* given;
        wxString expected;
    } cases[] = {
        {"%%ProgramFiles%%/Orvelle/acquire", programs + wxT("/Orvelle/acquire")},
        {"%%ProgramFiles%%/a/%%ProgramFiles%%", programs + wxT("/a/") + programs},
        {"%ProgramFiles%/acquire", wxT("%ProgramFiles%/acquire")},
        {"%%programfiles%%/acquire", wxT("%%programfiles%%/acquire")},
        {"/opt/acquire", wxT("/opt/acquire")},
    };
    for (const Case& c : cases) {
        DeviceImportJob job;
        job.SetDriverProgram(c.given);
        EXPECT_EQ(c.expected, job.GetDriverProgram()) << c.given;
    }
}

TEST(DeviceImportJob, CopiesWholeAndSetsAlbums)
{
    DeviceImportJob job;
    job.SetAlbum(DeviceImportJob::ALBUM_EXISTING, wxT("Trips"), wxT("Clips"));
    job.photosImported = 4;
    DeviceImportJob copy;
    // Assigns to an existing job on purpose, so that the assignment operator is used and not the
    // copy constructor.
    copy = job;
    EXPECT_EQ(DeviceImportJob::ALBUM_EXISTING, copy.albumMode);
    EXPECT_EQ(wxT("Trips"), copy.photoAlbumName);
    EXPECT_EQ(wxT("Clips"), copy.videoAlbumName);
    EXPECT_EQ(4, copy.photosImported);
}

TEST(DeviceImportJob, TargetFolderByModeAndKind)
{
    const wxString root = MakeTempFolder(wxT("target"));
    const wxString pictures = root + wxT("/Pictures");
    const wxString videos = root + wxT("/Videos");
    SetUserMediaFolders(pictures, videos);
    const wxString source = root + wxT("/IMG_0001.JPG");
    WriteBytes(source, 100);
    // The expected folder name is taken from the file's own time, not from a fixed date, since the
    // file has just been created.
    const wxString day = GetFileCreationTime(source).Format(wxT("%Y-%m-%d"));

    // Mode 0 picks the user's folder by kind, 1 takes otherFolder for either kind, and 2 adds a
    // day folder to the folder of the kind. Kind 3 means both kinds and so has no single folder,
    // and 7 is no known mode; both give an empty string.
    struct Case {
        int32_t folderMode;
        int32_t kind;
        wxString expected;
    } cases[] = {
        {0, 1, pictures},
        {0, 2, videos},
        {0, 3, wxString()},
        {1, 1, wxT("/somewhere/else")},
        {1, 2, wxT("/somewhere/else")},
        {2, 1, pictures + wxT("/") + day},
        {2, 2, videos + wxT("/") + day},
        {7, 1, wxString()},
    };
    for (const Case& c : cases) {
        DeviceImportJob job;
        job.folderMode = c.folderMode;
        // Set in each case, so the rows with modes 0, 2 and 7 also show that it is ignored there.
        job.otherFolder = wxT("/somewhere/else");
        EXPECT_EQ(c.expected, job.GetTargetFolder(c.kind, source)) << c.folderMode << "/" << c.kind;
    }
    // The date folders were made on the way.
    EXPECT_TRUE(wxFileName::DirExists(pictures + wxT("/") + day));
    EXPECT_TRUE(wxFileName::DirExists(videos + wxT("/") + day));

    // A source that cannot be examined has no date: no folder rather than a folder named after nothing.
    DeviceImportJob job;
    job.folderMode = DeviceImportJob::FOLDER_PER_DATE;
    EXPECT_EQ(wxString(), job.GetTargetFolder(1, root + wxT("/gone.jpg")));
}
