// Fixtures shared by the control tests: a private graphics folder with its own skin and
// bitmaps, message catalogues written on the fly, and waiting for the event loop.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <wx/colour.h>
#include <wx/string.h>

#include "tests/support/PumpUntil.h"

class AppResources;
class SkinDocument;
class wxConfigBase;
class wxFileConfig;

class GraphicsFolder
{
public:
    GraphicsFolder();
    ~GraphicsFolder();

    wxString Path(const wxString& name) const;
    void Write(const wxString& name, const std::string& text) const;
    // A solid image; with cells > 1 each vertical band of width / cells gets its own grey.
    void WriteImage(const wxString& name, int width, int height,
                    const wxColour& colour = wxColour(128, 128, 128)) const;
    // Loads text as Controls.xml into the process-wide skin.
    void LoadSkin(const std::string& text);

    wxString folder;

private:
    wxFileConfig* config;
    wxConfigBase* previous;
    std::unique_ptr<AppResources> resources;
    std::unique_ptr<SkinDocument> skin;
};

// Writes a message catalogue for the language and makes it the current translation.
void UseCatalogue(const wxString& language, const std::map<std::string, std::string>& entries);
// Back to untranslated texts.
void ClearCatalogue();

void RunPendingEvents();
