// "Save Movie to PC": the project saved first, the movie written on a worker behind a progress window
// whose Cancel leaves no file, and the finished movie added to the library.
#include "movie/MovieMaker.h"

#include <algorithm>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "app/common/FileTypes.h"
#include "app/common/ThreadRegistry.h"
#include "library/NodeDB.h"
#include "library/NodeRegistry.h"
#include "movie/MMProject.h"
#include "movie/MMProjectRenderer.h"
#include "movie/MovieRenderThread.h"
#include "ui/ProgressDialog.h"

namespace {

constexpr int kProgressWidth = 320;

wxString RenderProgressText(int percent)
{
    wxString text = _("Writing the movie... %d %");
    text.Replace(wxT("%d"), wxString::Format(wxT("%d"), percent));
    return text;
}

}  // namespace

wxString MovieMaker::MovieFilePath(const wxString& chosen)
{
    wxFileName name(chosen);
    const wxString extension = name.GetExt().Lower();
    if (extension == wxT("avi"))
        return chosen;
    if (!extension.empty() && GetVideoTypeFromExtension(chosen) != -1) {
        name.SetExt(wxT("avi"));
        return name.GetFullPath();
    }
    return chosen.EndsWith(wxT(".")) ? chosen + wxT("avi") : chosen + wxT(".avi");
}

bool MovieMaker::SaveMovieTo(const wxString& chosen)
{
    if (!project || renderThread)
        return false;
    // A window killed while the movie is written keeps its edits; a failed save has said so itself.
    SaveProject();
    const wxString path = MovieFilePath(chosen);
    // The chooser asked about the name typed, not about the one the movie gets.
    if (path != chosen && wxFileName::FileExists(path)) {
        wxString question = _("The file \"%s\" already exists. Replace it?");
        question.Replace(wxT("%s"), wxFileName(path).GetFullName());
        if (wxMessageBox(question, _("Confirm"), wxYES_NO | wxICON_QUESTION, this) != wxYES)
            return false;
    }
    std::unique_ptr<MMRenderJob> job;
    try {
        job = renderer->PrepareRender(project);
    } catch (const MMProjectRenderer::MMProjectRendererException& error) {
        wxMessageBox(error.GetMessage(), wxT("Error"), wxOK | wxCENTRE, this);
        return false;
    }
    if (!job)
        return false;
    auto outcome = std::make_shared<MovieRenderOutcome>(this);
    auto* thread = new MovieRenderThread(std::move(job), path, outcome);
    if (!thread->Start()) {
        delete thread;
        wxMessageBox(wxT("Can't create the thread."), wxT("Error"), wxOK | wxCENTRE, this);
        return false;
    }
    renderThread = thread;
    renderOutcome = outcome;
    moviePath = path;
    // Above the window it belongs to, which it disables while it is up: a window manager that keeps a new
    // window under the active one would otherwise hide it behind a window that no longer answers.
    renderProgress = new ProgressDialog(this, _("Save Movie to PC"), wxDefaultPosition, wxSize(400, 200),
                                        wxCAPTION | wxCLOSE_BOX | wxFRAME_FLOAT_ON_PARENT | wxSTAY_ON_TOP);
    renderProgress->SetMessage(RenderProgressText(0));
    // Closing the progress window is its Cancel.
    renderProgress->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (event.CanVeto())
            event.Veto();
        CancelMovieRender();
    });
    // Wide enough for its title, over the window whose movie it writes.
    renderProgress->SetSize(wxSize(std::max(renderProgress->GetSize().x, kProgressWidth), -1));
    renderProgress->CentreOnParent();
    renderProgress->Show();
    renderProgress->Raise();
    renderDisabler = std::make_unique<wxWindowDisabler>(renderProgress);
    return true;
}

void MovieMaker::CancelMovieRender()
{
    if (!renderOutcome || !renderThread)
        return;
    renderOutcome->cancel = true;
    if (renderProgress)
        renderProgress->SetMessage(_("Stopping..."));
}

void MovieMaker::StopMovieRender()
{
    if (!renderOutcome)
        return;
    renderOutcome->cancel = true;
    // The registry knows whether the worker still runs: a pointer it no longer holds is never used.
    if (renderThread)
        StopRegisteredThread(renderThread);
    EndMovieRender();
}

void MovieMaker::EndMovieRender()
{
    if (renderOutcome)
        renderOutcome->Detach();
    renderThread = nullptr;
    renderOutcome.reset();
    renderDisabler.reset();
    if (renderProgress) {
        renderProgress->Destroy();
        renderProgress = nullptr;
    }
}

void MovieMaker::OnRenderProgress(wxCommandEvent& event)
{
    if (renderProgress && renderOutcome && !renderOutcome->cancel)
        renderProgress->SetMessage(RenderProgressText(event.GetInt()));
}

void MovieMaker::OnRenderDone(wxCommandEvent&)
{
    if (!renderOutcome)
        return;
    const std::shared_ptr<MovieRenderOutcome> outcome = renderOutcome;
    EndMovieRender();
    if (!outcome->error.empty()) {
        wxMessageBox(outcome->error, wxT("Error"), wxOK | wxCENTRE, this);
        return;
    }
    if (!outcome->complete)
        return;
    NodeRegistry* registry = NodeRegistry::Current();
    auto* database = registry ? dynamic_cast<NodeDB*>(registry->FindDatabaseNode()) : nullptr;
    if (database && !database->HasVideoFile(moviePath))
        database->ImportVideoFile(moviePath);
}

void MovieMaker::OnSaveMovie()
{
    if (!project)
        return;
    if (project->frames->GetCount() == 0) {
        wxMessageBox(wxT("The current project is empty"), wxT("Message"), wxOK | wxCENTRE, this);
        return;
    }
    // An existing file is replaced only when the user says so.
    wxFileDialog dialog(this, wxT("Choose a movie file to save"), wxEmptyString, wxEmptyString, wxT("All files | *.*"),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    SaveMovieTo(dialog.GetPath());
}

