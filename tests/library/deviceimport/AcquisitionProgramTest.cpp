/*
 * Checks how an external program that fetches photos is found, started and understood. A name is
 * first resolved to a program file, then run with the target folder as an argument, and its exit
 * status is turned into a signed code that decides the result. A script written by the fixture
 * plays the program and records its arguments, so the tests can compare what really reached it.
 */
#include <gtest/gtest.h>
#include <wx/filename.h>

#include "DeviceImportFixture.h"
#include "tests/support/TestMedia.h"
#include "library/AcquisitionProgram.h"

using Result = AcquisitionProgram::Result;

TEST(AcquisitionProgram, CommandLineAsDocumented)
{
    EXPECT_EQ(wxT("/opt/acq \"/home/u/My Pictures\" "),
              AcquisitionProgram::CommandLine(wxT("/opt/acq"), wxT("/home/u/My Pictures"), false));
    // The text is compared exactly, including two spaces before -d: one ends the folder part and
    // one belongs to the flag.
    EXPECT_EQ(wxT("/opt/acq \"/home/u/My Pictures\"  -d"),
              AcquisitionProgram::CommandLine(wxT("/opt/acq"), wxT("/home/u/My Pictures"), true));
    // The vector form keeps the quotes inside the folder name as they are, since each element is
    // already one argument. The program itself is element 0.
    const std::vector<wxString> args = AcquisitionProgram::Arguments(wxT("/opt/acq"), wxT("/a \"b\""), true);
    ASSERT_EQ(3u, args.size());
    EXPECT_EQ(wxT("/a \"b\""), args[1]);
    EXPECT_EQ(wxT("-d"), args[2]);
}

TEST(AcquisitionProgram, ExitCodesReadAsSignedBytes)
{
    struct Case {
        int status;
        int code;
        Result result;
    } cases[] = {
        {0, 0, Result::NoPhotos},     {255, -1, Result::NoCamera}, {1, 1, Result::FilesSaved},
        {3, 3, Result::FilesSaved},   {127, 127, Result::FilesSaved}, {254, -2, Result::Failed},
        {128, -128, Result::Failed},  {-9, -9, Result::Failed},
    };
    // Statuses from 128 to 255 have 256 taken off: 255 becomes -1 and 128 becomes -128, while 127
    // stays positive and counts as saved files. A negative status such as -9 passes through
    // unchanged.
    for (const Case& c : cases) {
        EXPECT_EQ(c.code, AcquisitionProgram::SignedExitCode(c.status)) << c.status;
        EXPECT_EQ(c.result, AcquisitionProgram::Classify(AcquisitionProgram::SignedExitCode(c.status))) << c.status;
    }
    // A raw 255 that was not converted first is still read as no camera.
    EXPECT_EQ(Result::NoCamera, AcquisitionProgram::Classify(255));
}

TEST(AcquisitionProgram, OnlyNamedOrProgramFolderPrograms)
{
    const wxString folder = MakeTempFolder(wxT("resolve"));
    const wxString script = WriteAcquisitionScript(folder, folder + wxT("/args"), folder, 1);
    EXPECT_EQ(script, AcquisitionProgram::ResolveProgram(script));

    wxString reason;
    // A bare name is looked for beside the program only, never on the search path.
    EXPECT_EQ(wxString(), AcquisitionProgram::ResolveProgram(wxT("sh"), &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(wxString(), AcquisitionProgram::ResolveProgram(wxT("../../bin/sh"), &reason));
    EXPECT_EQ(wxString(), AcquisitionProgram::ResolveProgram(folder + wxT("/missing"), &reason));
    // Existing is not enough: a plain data file, a folder and an empty name all resolve to an
    // empty string.
    WriteBytes(folder + wxT("/plain"), 10);
    EXPECT_EQ(wxString(), AcquisitionProgram::ResolveProgram(folder + wxT("/plain"), &reason));
    EXPECT_EQ(wxString(), AcquisitionProgram::ResolveProgram(folder, &reason));
    EXPECT_EQ(wxString(), AcquisitionProgram::ResolveProgram(wxString(), &reason));
}

// The stand-in program gets the target folder as one argument whatever it holds, -d only when asked,
// and its exit code decides what follows.
TEST(AcquisitionProgram, RunsStandInWithArgumentVector)
{
    struct Case {
        int exitStatus;
        bool remove;
        Result result;
    } cases[] = {
        {0, false, Result::NoPhotos}, {255, false, Result::NoCamera}, {3, true, Result::FilesSaved},
        {3, false, Result::FilesSaved}, {254, false, Result::Failed},
    };
    for (const Case& c : cases) {
        const wxString folder = MakeTempFolder(wxT("run"));
        const wxString camera = folder + wxT("/camera");
        // Quotes, a dollar sign, a semicolon and spaces would be split or expanded by a shell; the
        // recorded argument must match this name exactly.
        const wxString target = folder + wxT("/My \"Pictures\" $HOME; x");
        wxFileName::Mkdir(camera, 0700);
        wxFileName::Mkdir(target, 0700);
        WriteBytes(camera + wxT("/IMG_0001.JPG"), 3000);
        const wxString program = WriteAcquisitionScript(folder, folder + wxT("/args"), camera, c.exitStatus);
        // No exit code can be 12345, so a Run that left the code unset would be noticed.
        int code = 12345;
        EXPECT_EQ(c.result, AcquisitionProgram::Run(program, target, c.remove, &code)) << c.exitStatus;
        EXPECT_EQ(AcquisitionProgram::SignedExitCode(c.exitStatus), code);
        std::vector<std::string> expected{target.ToStdString()};
        if (c.remove)
            expected.push_back("-d");
        EXPECT_EQ(expected, ReadLines(folder + wxT("/args")));
        // The photo arrives in every case, even those reported as NoPhotos or NoCamera: the result
        // follows the exit code, not the folder's content.
        EXPECT_TRUE(wxFileName::FileExists(target + wxT("/IMG_0001.JPG")));
        EXPECT_EQ(!c.remove, wxFileName::FileExists(camera + wxT("/IMG_0001.JPG")));
    }
}

TEST(AcquisitionProgram, MissingProgramIsNotTakenForNoCamera)
{
    const wxString folder = MakeTempFolder(wxT("missing"));
    wxString reason;
    int code = 12345;
    EXPECT_EQ(Result::NotStarted,
              AcquisitionProgram::Run(folder + wxT("/acquire.sh"), folder, false, &code, &reason));
    // A program that did not start has no exit code, so the caller's value is left alone.
    EXPECT_EQ(12345, code);
    EXPECT_FALSE(reason.empty());
    // Nor one without a folder to fill.
    const wxString program = WriteAcquisitionScript(folder, folder + wxT("/args"), folder, 3);
    // The script would exit with 3 and count as FilesSaved; the missing record of its arguments
    // proves it was not started.
    EXPECT_EQ(Result::NotStarted, AcquisitionProgram::Run(program, folder + wxT("/none"), false));
    EXPECT_FALSE(wxFileName::FileExists(folder + wxT("/args")));
}
