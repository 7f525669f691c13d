// How a maker hands a picture it saved on to photo printing, e-mail and the upload windows: those live in other
// subsystems, so the shell fills these in at start-up. An entry left empty opens nothing.
#pragma once

#include <functional>

#include <wx/string.h>

class ContentItemList;
class VynNode;
class wxTopLevelWindow;
class wxWindow;

struct MakerSharing {
    // The photo printing window over the photos, shown; null when one is open already.
    std::function<wxWindow*(ContentItemList* photos, wxWindow* parent)> print;
    // The e-mail wizard over the photos, shown; null when one is open already.
    std::function<wxWindow*(wxWindow* parent, ContentItemList* photos)> email;
    // The upload window of the source, not shown yet; null when it was not set up (its sign-in failed).
    std::function<wxTopLevelWindow*(wxWindow* parent, ContentItemList* photos, VynNode* target, const wxString& logo,
                                    const wxString& title)>
        upload;
    // Translates an upload window's album choice again after a change of language.
    std::function<void(wxWindow* upload)> refreshUploadLabels;
};

void SetMakerSharing(const MakerSharing& sharing);
const MakerSharing& GetMakerSharing();
