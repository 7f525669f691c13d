// Runs a camera model's acquisition program: it saves the camera's photos and videos directly into the
// target folder, deletes them from the camera when given -d, and tells by its exit code what happened.
// The program gets its arguments as a vector (program, target folder, and "-d" when asked) and is never
// run through a shell, so a folder name with quotes or blanks stays one argument.
#pragma once
#include <vector>
#include <wx/string.h>

class AcquisitionProgram {
public:
    enum class Result {
        NoPhotos,    // exit code 0
        NoCamera,    // -1 (status 255)
        FilesSaved,  // any other positive code
        Failed,      // any other negative code: ends without a message
        NotStarted,  // the program is missing, not allowed or could not be run
    };

    // A program named by an absolute path runs from there; a bare or relative name only from the
    // program's own folder (no search path, no ".." steps). Empty, with the reason, when it cannot run.
    static wxString ResolveProgram(const wxString& program, wxString* reason = nullptr);

    // The command line as the acquisition programs document it: program, blank, quoted target folder,
    // blank, then " -d" or nothing. For traces and messages; Run never parses it.
    static wxString CommandLine(const wxString& program, const wxString& targetFolder, bool removeFromDevice);
    static std::vector<wxString> Arguments(const wxString& program, const wxString& targetFolder,
                                           bool removeFromDevice);

    // Exit statuses are 8 bits here: they are read as signed, so 255 is the documented -1 and 128 to
    // 254 are the other negative codes.
    static int SignedExitCode(int status);
    static Result Classify(int exitCode);

    // Runs the program and waits for it; on the GUI thread the windows are disabled meanwhile and the
    // event loop keeps dispatching. exitCode is set when the program ran.
    static Result Run(const wxString& program, const wxString& targetFolder, bool removeFromDevice,
                      int* exitCode = nullptr, wxString* reason = nullptr);
};
