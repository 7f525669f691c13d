// The one-step effects the editor knows, and the list of them one editor offers. An effect keeps the
// adjuster's working image, then changes it; the editor commits or cancels it afterwards.
#pragma once

#include <vector>
#include <wx/arrstr.h>
#include <wx/string.h>

class ImageAdjuster;

// False when the library failed; the adjuster then holds its message.
using ImageEffectFunction = bool (*)(ImageAdjuster& adjuster);

struct ImageEffectEntry
{
    ImageEffectFunction function;  // null for "None"
    wxString name;                 // the skin's key; translated, the choice's text
    bool offeredByDefault;
};

// Twelve effects and a terminator row (null function, empty name).
extern const ImageEffectEntry ImageEffectTable[];

// The first row whose name matches exactly (case counts); null when none does.
const ImageEffectEntry* FindImageEffect(const wxString& name);

// The effects one editor offers, in the order of its choice; the rows are not owned.
using ZKListEffects = std::vector<const ImageEffectEntry*>;

// The skin's names in their order (unknown ones skipped); without names, the default effects.
ZKListEffects BuildEffectList(const wxArrayString& skinNames);
