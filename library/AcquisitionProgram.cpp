/*
 * Resolves, starts and interprets an external program that fetches photos into a folder. Run
 * checks the program and the folder, waits for the program to end, and turns its status into a
 * signed code that Classify maps to a result. Problems found before the start give NotStarted with
 * a reason text and leave exitCode untouched. No state is kept between calls.
 */
#include "library/AcquisitionProgram.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include "app/common/FileOperations.h"

namespace {

// Compares whole steps between slashes, so "raw..old" passes while "tools/../other" is refused.
bool HasParentStep(const wxString& path)
{
    wxStringTokenizer steps(path, wxT("/"));
    while (steps.HasMoreTokens())
        if (steps.GetNextToken() == wxT(".."))
            return true;
    return false;
}

}  // namespace

wxString AcquisitionProgram::ResolveProgram(const wxString& program, wxString* reason)
{
    // The reason is optional and is written only on a refusal; the empty string returned here is
    // what Run tests for.
    auto refuse = [reason](const wxString& why) {
        if (reason)
            *reason = why;
        return wxString();
    };
    if (program.empty())
        return refuse(wxT("no acquisition program is named"));
    wxString path = program;
    if (!path.StartsWith(wxT("/"))) {
        if (HasParentStep(path))
            return refuse(wxT("a relative program name may not leave the program folder"));
        path = GetProgramFilePath(path);
        // Without an absolute result, the checks below would look the name up in the current
        // directory instead of the program folder.
        if (!path.StartsWith(wxT("/")))
            return refuse(wxT("the program folder is unknown"));
    }
    // Directories usually carry the execute bit too and would pass the X_OK test below, so a
    // regular file is required first. stat follows links, so a link to a regular file is accepted.
    struct stat info;
    if (stat(path.fn_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return refuse(wxT("the program file does not exist"));
    if (access(path.fn_str(), X_OK) != 0)
        return refuse(wxT("the program file is not executable"));
    return path;
}

wxString AcquisitionProgram::CommandLine(const wxString& program, const wxString& targetFolder,
                                         bool removeFromDevice)
{
    return program + wxT(" \"") + targetFolder + wxT("\" ") + (removeFromDevice ? wxT(" -d") : wxT(""));
}

std::vector<wxString> AcquisitionProgram::Arguments(const wxString& program, const wxString& targetFolder,
                                                    bool removeFromDevice)
{
    std::vector<wxString> arguments{program, targetFolder};
    if (removeFromDevice)
        arguments.push_back(wxT("-d"));
    return arguments;
}

int AcquisitionProgram::SignedExitCode(int status)
{
    // Values outside 0 to 255 pass unchanged, so a -1 from wxExecute stays -1. Within the range,
    // 127 stays 127, 128 becomes -128 and 254 becomes -2.
    if (status < 0 || status > 255)
        return status;
    return status > 127 ? status - 256 : status;
}

AcquisitionProgram::Result AcquisitionProgram::Classify(int exitCode)
{
    if (exitCode == 0)
        return Result::NoPhotos;
    // Accepts the code in signed and in raw form; 255 has to be caught here because the test below
    // would take it for saved files.
    if (exitCode == -1 || exitCode == 255)
        return Result::NoCamera;
    return exitCode > 0 ? Result::FilesSaved : Result::Failed;
}

AcquisitionProgram::Result AcquisitionProgram::Run(const wxString& program, const wxString& targetFolder,
                                                   bool removeFromDevice, int* exitCode, wxString* reason)
{
    // wxExecute reports a program that cannot be run the same way as one that exits with -1 (no
    // camera), so everything that would keep it from starting is checked first.
    const wxString resolved = ResolveProgram(program, reason);
    if (resolved.empty())
        return Result::NotStarted;
    if (targetFolder.empty() || !wxFileName::DirExists(targetFolder)) {
        if (reason)
            *reason = wxT("the target folder does not exist");
        return Result::NotStarted;
    }
    const std::vector<wxString> arguments = Arguments(resolved, targetFolder, removeFromDevice);
    // The buffers own the converted bytes and argv only points into them, so they must live until
    // wxExecute returns. The closing null pointer marks the end of the vector.
    std::vector<wxCharBuffer> buffers;
    std::vector<const char*> argv;
    for (const wxString& argument : arguments)
        buffers.push_back(argument.fn_str());
    for (const wxCharBuffer& buffer : buffers)
        argv.push_back(buffer.data());
    argv.push_back(nullptr);
    const long status = wxExecute(argv.data(), wxEXEC_SYNC);
    // A status of 254 becomes -2 and ends as Failed, while 3 stays 3 and ends as FilesSaved.
    const int code = SignedExitCode(static_cast<int>(status));
    if (exitCode)
        *exitCode = code;
    return Classify(code);
}
