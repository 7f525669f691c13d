// The controller's half of the device import: running a camera's acquisition program, starting the
// worker and telling the user how the import ended.
#include "app/AppController.h"

#include <memory>
#include <wx/intl.h>

#include "library/AcquisitionProgram.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/DeviceImportJob.h"
#include "library/GetMediaFromDeviceThread.h"
#include "library/ImportProgress.h"
#include "library/NodeTree.h"
#include "library/VynNode.h"
#include "ui/content/EnvelopeBase.h"


// With a driver program, the camera's files are fetched first and only then does the worker start.
// One device import runs at a time; a second request is ignored.
void AppController::StartDeviceImport(const DeviceImportJob& request)
{
    if (deviceThread)
        return;
    // A copy, so the job stays intact even if the caller's object changes while the acquisition
    // program runs.
    const DeviceImportJob job = request;
    if (!job.driverProgram.empty()) {
        const wxString targetFolder = job.GetTargetFolder(DeviceImportJob::KIND_PHOTOS, wxString());
        wxString reason;
        switch (AcquisitionProgram::Run(job.driverProgram, targetFolder, job.removeFromDevice, nullptr, &reason)) {
        case AcquisitionProgram::Result::NoPhotos:
            ShowDeviceImportBox(_("No Photos were found in the Camera."), _("No Photos"));
            return;
        case AcquisitionProgram::Result::NoCamera:
            ShowDeviceImportBox(_("No Camera found plugged into the USB drive of your Computer.\n\n"
                                  "Please plug in Camera and try again."),
                                _("No Camera Found"));
            return;
        case AcquisitionProgram::Result::NotStarted:
            // Not "no camera": nothing was asked of the camera at all.
            ShowDeviceImportBox(_("The camera's acquisition program could not be started:") + wxT("\n") + reason,
                                _("Get Images Failed"));
            return;
        // Ends without a message from here, unlike the other unsuccessful results.
        case AcquisitionProgram::Result::Failed:
            return;
        // The only result that goes on to the worker.
        case AcquisitionProgram::Result::FilesSaved:
            break;
        }
    }
    auto* thread = new GetMediaFromDeviceThread();
    thread->SetJob(job);
    ImportProgress* panel = tree ? tree->GetImportProgress() : nullptr;
    thread->SetProgressTarget(panel);
    // Shared with the worker, so the result can still be read once the worker is gone.
    auto outcome = std::make_shared<DeviceImportOutcome>();
    thread->SetOutcome(outcome);
    if (!thread->Start()) {
        // The worker never ran, so it is deleted here. The members are set only after a successful
        // start, which leaves a failed one free to be tried again.
        delete thread;
        ShowDeviceImportBox(_("Getting images from device could not be started."), _("Get Images Failed"));
        return;
    }
    deviceOutcome = outcome;
    deviceThread = thread;
    deviceSource = job.sourceNode;
    if (tree)
        tree->ShowImportProgress(true, thread);
}

// Moves the source and the outcome into locals and clears the members first, so the controller is
// ready for another import before the closing message appears.
void AppController::OnGetMediaFinished()
{
    deviceThread = nullptr;
    if (tree)
        tree->ShowImportProgress(false, nullptr);
    VynNode* source = deviceSource;
    deviceSource = nullptr;
    const std::shared_ptr<DeviceImportOutcome> outcome = std::move(deviceOutcome);
    deviceOutcome.reset();
    // The source is null for a camera, and also when RemoveDriveNode dropped the drive during the
    // import; then there are no lists to correct.
    if (source && outcome && !outcome->removedFiles.empty())
        ForgetRemovedDeviceFiles(source, outcome->removedFiles);
    wxString title;
    // Fills in the title as well, so it has to run before the box is shown.
    const wxString text = DeviceImportCompletionMessage(outcome.get(), title);
    ShowDeviceImportBox(text, title);
}

void AppController::ForgetRemovedDeviceFiles(VynNode* node, const std::vector<wxString>& removed)
{
    // A page showing the drive (or a search in it) lets go of the items before they are deleted.
    std::vector<AppMode*> showing;
    // Remembers which pages were emptied, so that only those get a list back at the end.
    for (auto& mode : modes) {
        if (!mode->page)
            continue;
        auto belongs = [&](ContentItemList* list) { return list && list->GetOwnerNode() == node; };
        if (belongs(mode->page->GetShownList()) || belongs(mode->page->GetUnfilteredList())) {
            mode->page->ShowNodeContent(nullptr);
            showing.push_back(mode.get());
        }
    }
    for (uint32_t type : {uint32_t(MEDIA_PHOTO), uint32_t(MEDIA_VIDEO)}) {
        ContentItemList* list = node->GetItemList(type);
        if (!list)
            continue;
        // Each path is looked up in both lists and skipped where it is missing: with two photos
        // and one video deleted, the photo list loses two items and the video list one.
        for (const wxString& path : removed)
            if (ContentItem* item = list->FindByPath(path))
                list->Remove(item);
        list->ResumeLoading();
    }
    // Each page gets the drive's whole list for its own mode; an album or search shown before is
    // not restored.
    for (AppMode* mode : showing)
        mode->page->ShowNodeContent(node->GetItemList(static_cast<uint32_t>(mode->id)));
}
