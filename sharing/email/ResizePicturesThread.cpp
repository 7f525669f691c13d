/*
 * Resizes the chosen photos on a detached worker thread and hands the resulting paths back to a
 * wizard page. PictureResizeRun::Start clones the items, makes a run folder and starts the worker;
 * Entry writes one copy after another into the shared ResizeOutput, and OnExit posts the closing
 * event, on which the page calls Finish. The page side should touch the output only after that
 * event or after Stop has returned, since no lock guards it. A run number in each event tells
 * current runs from old ones.
 */
#include "sharing/email/ResizePicturesThread.h"

#include <stdlib.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "app/common/FileOperations.h"
#include "app/common/ImageUtils.h"
#include "app/common/MarkedJpegImage.h"
#include "app/common/ProgramEvents.h"
#include "app/common/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "sharing/email/MailCopiesFolder.h"
#include "sharing/email/MailSettings.h"

namespace {

// A folder of its own for every run, so that no copy of an earlier run is ever picked up. It outlives
// the process: the mail client may still be reading it.
wxString MakeRunFolder()
{
    const wxString base = GetMailCopiesFolder();
    if (base.empty())
        return wxString();
    // The "mail-" prefix must match the one RemoveOldMailCopies looks for, or old runs would never
    // be cleared. mkdtemp replaces the X characters in place and creates the folder with mode
    // 0700.
    std::string pattern = std::string((base + wxT("mail-XXXXXX")).fn_str());
    if (!mkdtemp(pattern.data()))
        return wxString();
    return wxString(pattern.c_str(), wxConvFile) + wxT("/");
}

// The returned image is borrowed: it belongs either to the photo's fullImage or to own, so it is
// valid only until that is released. Items without an ownerNode are read straight from their path.
wxImage* LoadPhoto(ContentItem* item, std::unique_ptr<MarkedJpegImage>& own)
{
    auto* photo = dynamic_cast<CIPhoto*>(item);
    if (photo && photo->ownerNode) {
        if (photo->LoadFullImage() && photo->fullImage)
            return photo->fullImage->GetImage();
        return nullptr;
    }
    own = std::make_unique<MarkedJpegImage>();
    if (!wxFileName::FileExists(item->path) || !own->LoadFile(item->path))
        return nullptr;
    return own->GetImage();
}

}  // namespace

ResizePicturesThread::ResizePicturesThread(std::vector<ContentItem*> photos, wxEvtHandler* page,
                                           std::shared_ptr<ResizeOutput> output, int sizeNumber,
                                           const wxString& folder, int runId)
    : wxThread(wxTHREAD_DETACHED), photos(std::move(photos)), page(page), output(std::move(output)),
      sizeNumber(sizeNumber), folder(folder), runId(runId)
{
}

ResizePicturesThread::~ResizePicturesThread()
{
    // The clones are owned here, also when the thread was never started and Start of
    // PictureResizeRun deletes it.
    for (ContentItem* item : photos)
        delete item;
}

bool ResizePicturesThread::Start()
{
    if (photos.empty())
        return false;
    return RunRegisteredThread(this);
}

void ResizePicturesThread::Stop()
{
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->DeleteThread(this);
}

wxString ResizePicturesThread::UniquePath(const wxString& fileName) const
{
    wxFileName name(fileName);
    wxString path = folder + name.GetFullName();
    // Photos from different folders may share a name: a second "a.jpg" becomes "a (2).jpg", a
    // third "a (3).jpg".
    for (int n = 2; wxFileName::Exists(path); ++n)
        path = folder + wxString::Format(wxT("%s (%d)"), name.GetName(), n) +
               (name.HasExt() ? wxT(".") + name.GetExt() : wxString());
    return path;
}

bool WriteEmailCopy(ContentItem* item, const wxSize& box, const wxString& target)
{
    std::unique_ptr<MarkedJpegImage> own;
    wxImage* image = LoadPhoto(item, own);
    if (!image)
        return false;
    std::unique_ptr<wxImage> copy(ScaleImageCopy(*image, box.GetWidth(), box.GetHeight()));
    // The scaled copy is independent by now, so the full-size source is released before saving to
    // keep memory low. The image pointer must not be used after this.
    item->UnloadFullImage();
    own.reset();
    MarkedJpegImage saver;
    saver.SetImage(copy.release());
    if (saver.SaveFile(target))
        return true;
    // A failed save may leave a partial file behind.
    wxRemoveFile(target);
    return false;
}

wxThread::ExitCode ResizePicturesThread::Entry()
{
    const wxSize box = GetPictureScalingBox(sizeNumber);
    for (ContentItem* item : photos) {
        if (TestDestroy())
            return nullptr;
        const wxString path = UniquePath(wxFileName(item->path).GetFullName());
        if (!WriteEmailCopy(item, box, path)) {
            output->failedPhoto = wxFileName(item->path).GetFullName();
            return nullptr;
        }
        // A stop request may arrive during the write. This copy is not yet in attachments, so
        // DeleteResizedCopies would miss it and it has to be removed here.
        if (TestDestroy()) {
            wxRemoveFile(path);
            return nullptr;
        }
        output->attachments.push_back(path);
        ReportProgress();
    }
    return nullptr;
}

void ResizePicturesThread::ReportProgress()
{
    auto* event = new wxCommandEvent(EVT_RESIZE_PROGRESS, -1);
    event->SetInt(runId);
    wxQueueEvent(page, event);
}

// Runs however Entry ended, so the page gets its closing event after success, failure and
// cancellation alike.
void ResizePicturesThread::OnExit()
{
    if (page) {
        auto* event = new wxCommandEvent(EVT_RESIZE_DONE, -1);
        event->SetInt(runId);
        wxQueueEvent(page, event);
    }
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->Remove(this);
}

bool PictureResizeRun::Start(ContentItemList* list, wxEvtHandler* page, int sizeNumber)
{
    if (worker || !list || list->GetCount() == 0)
        return false;
    const wxString folder = MakeRunFolder();
    if (folder.empty())
        return false;
    std::vector<ContentItem*> copies;
    // Cloning happens on the calling thread, before the worker exists, so the list is never read
    // from two threads.
    for (size_t i = 0; i < list->GetCount(); ++i)
        if (ContentItem* item = list->GetItem(static_cast<long>(i)))
            copies.push_back(item->Clone());
    output = std::make_shared<ResizeOutput>();
    photoCount = static_cast<int>(copies.size());
    auto* thread = new ResizePicturesThread(std::move(copies), page, output, sizeNumber, folder, ++runId);
    if (!thread->Start()) {
        // A thread that never ran does not delete itself, so it is freed here along with its
        // clones.
        delete thread;
        output.reset();
        return false;
    }
    worker = thread;
    return true;
}

void PictureResizeRun::Cancel()
{
    if (!worker)
        return;
    // Stop has to return before the output is touched: only then has the worker written its last
    // path.
    worker->Stop();
    worker = nullptr;
    if (output) {
        output->cancelled = true;
        DeleteResizedCopies(output->attachments);
    }
    output.reset();
}

bool PictureResizeRun::Finish(const wxCommandEvent& done, ResizeOutput& result)
{
    // The closing event of a cancelled run can still be queued. If another run has started, the
    // number differs; if none has, the number matches but output is empty.
    if (done.GetInt() != runId || !output) {
        result = ResizeOutput();
        result.cancelled = true;
        return false;
    }
    result = *output;
    output.reset();
    // The detached thread frees itself, so the pointer is only dropped, not deleted.
    worker = nullptr;
    return true;
}

void DeleteResizedCopies(const std::vector<wxString>& paths)
{
    for (const wxString& path : paths) {
        ::unlink(path.fn_str());
        ::rmdir(wxFileName(path).GetPath().fn_str());  // goes only once the folder is empty
    }
}
