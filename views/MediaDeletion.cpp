/*
 * Carries out the delete command for a set of chosen items and reports what could not go.
 * DeleteListItems picks one of three ways from the list and its owner node: album removal, the
 * library's own delete, or the drive's trash. Items the trash refuses are set aside, and one
 * question after the loop decides their fate. Each item that goes leaves the lists at once, while
 * each failure adds its path to the result, which ReportUndeletedItems can then show.
 */
#include "views/MediaDeletion.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "app/common/FileOperations.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynNode.h"
#include "views/PhotoWizardBase.h"

namespace {

bool IsVideo(const ContentItem& item) { return item.MediaType() == MEDIA_VIDEO; }

bool DeleteForGood(VynNode& source, const ContentItem& item)
{
    return IsVideo(item) ? source.DeleteVideo(item.path) : source.DeletePhoto(item.path);
}

bool RemoveFromAlbum(VynNode& source, const ContentItemList& list, const ContentItem& item)
{
    return IsVideo(item) ? source.RemoveVideoFromAlbum(list.name, item.path)
                         : source.RemovePhotoFromAlbum(list.name, item.path);
}

bool AgreesToDeleteForGood(const std::vector<ContentItem*>& items, wxWindow* parent)
{
    wxString question;
    if (items.size() == 1) {
        question = _("\"%s\" cannot be moved to the trash on this drive. Delete it permanently?");
        // The name is put in by text replacement, not as a format argument, so a percent sign in a
        // file name stays plain text.
        question.Replace(wxT("%s"), wxFileName(items.front()->path).GetFullName());
    } else {
        question = _("%d files cannot be moved to the trash on this drive. Delete them permanently?");
        // The count is a size_t, so it is formatted on its own with %zu and then takes the place
        // of the translated text's %d.
        question.Replace(wxT("%d"), wxString::Format(wxT("%zu"), items.size()));
    }
    return wxMessageBox(question, _("Confirm Delete"), wxYES_NO | wxICON_WARNING, parent) == wxYES;
}

}  // namespace

std::vector<wxString> DeleteListItems(ContentItemList& list, ContentItemList* filteredFrom,
                                      const std::vector<ContentItem*>& items, wxWindow* parent)
{
    // A search result holds the items of the list it came from; that one may own them.
    auto leaveLists = [&](ContentItem* item) {
        list.Remove(item);
        if (filteredFrom && filteredFrom != &list)
            filteredFrom->Remove(item);
    };
    std::vector<wxString> failed;
    VynNode* source = list.GetOwnerNode();
    if (!source)
        return failed;
    // The library's own delete sends to the trash; a drive's own delete is for good.
    const bool drive = !(source->GetTypeFlags() & NODE_DATABASE);
    // Collects the items for a single question after the loop. If five files are chosen and the
    // trash refuses two, three are already gone when the box asks about 2 files.
    std::vector<ContentItem*> withoutTrash;
    for (ContentItem* item : items) {
        const wxString path = item->path;
        bool done = false;
        if (list.albumList) {
            done = RemoveFromAlbum(*source, list, *item);
        } else if (!drive) {
            done = DeleteForGood(*source, *item);
        } else {
            // The trash that serves the drive; a file already gone has nothing left to move.
            done = !source->IsReadOnly() && (DeleteToRecycleBin(path) || !wxFileName::Exists(path));
            if (!done && !source->IsReadOnly()) {
                withoutTrash.push_back(item);
                continue;
            }
        }
        // Leaving an album keeps the file, so only the other two ways mark the item. The mark
        // comes before leaveLists because a list that owns the item may free it on removal.
        if (done && !list.albumList)
            item->MarkDeleted();
        if (done)
            leaveLists(item);
        else
            failed.push_back(path);
    }
    // The short-circuit keeps the box from opening when nothing was set aside. On a no, the items
    // stay in their lists unmarked.
    if (!withoutTrash.empty() && AgreesToDeleteForGood(withoutTrash, parent)) {
        for (ContentItem* item : withoutTrash) {
            const wxString path = item->path;
            if (DeleteForGood(*source, *item)) {
                item->MarkDeleted();
                leaveLists(item);
            } else {
                failed.push_back(path);
            }
        }
    }
    // The windows still open over the deleted photos: one over nothing else closes.
    PhotoWizardBase::CloseWizardsOverOnly([](const ContentItem& item) { return item.IsDeleted(); });
    return failed;
}

void ReportUndeletedItems(const wxString& heading, const std::vector<wxString>& paths, wxWindow* parent)
{
    if (paths.empty())
        return;
    wxString text = heading;
    for (const wxString& path : paths)
        text += wxT("\n") + path;
    wxMessageBox(text, _("Delete Error"), wxOK | wxICON_ERROR, parent);
}
