// The delete command of the photo and video pages, applied to the chosen items of the shown list.
#pragma once
#include <vector>
#include <wx/string.h>

class ContentItem;
class ContentItemList;
class wxWindow;

// An album loses the items; the library sends their files to the trash; a drive sends them to its own
// trash and, where it has none, deletes them for good only when the user agrees. What went leaves the
// list, and the list it was filtered from when it is a search result (`filteredFrom`, or none); the
// paths of what could not go come back (a declined permanent delete is no failure).
std::vector<wxString> DeleteListItems(ContentItemList& list, ContentItemList* filteredFrom,
                                      const std::vector<ContentItem*>& items, wxWindow* parent);
// One "Delete Error" box: the heading and the paths, one a line; nothing when there are none.
void ReportUndeletedItems(const wxString& heading, const std::vector<wxString>& paths, wxWindow* parent);
