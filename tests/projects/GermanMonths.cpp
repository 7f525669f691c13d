/*
 * Swaps the process-wide LC_TIME locale in the constructor and puts the remembered one back in the
 * destructor.
 */
#include "tests/projects/GermanMonths.h"

#include <clocale>
#include <cstdlib>
#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "app/common/FileOperations.h"
#include "tests/support/GuiTestEnvironment.h"

namespace
{
bool SwitchToGerman()
{
    return std::setlocale(LC_TIME, "de_DE.UTF-8") || std::setlocale(LC_TIME, "de_DE.utf8");
}
}  // namespace

GermanMonths::GermanMonths()
{
    const char* old = std::setlocale(LC_TIME, nullptr);
    // Copied at once, because the next setlocale call may overwrite the string it returned.
    saved = old ? old : "C";
    ok = SwitchToGerman();
    if (!ok)
    {
        const wxString folder = JoinPath(GuiTestRoot(), wxT("locale"));
        wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
        wxArrayString output;
        wxExecute(wxT("localedef -i de_DE -f UTF-8 ") + JoinPath(folder, wxT("de_DE.UTF-8")), output,
                  wxEXEC_SYNC | wxEXEC_NODISABLE);
        // glibc consults LOCPATH when it loads a locale, so it has to be set before the second
        // try.
        setenv("LOCPATH", std::string(folder.fn_str()).c_str(), 1);
        ok = SwitchToGerman();
    }
}

GermanMonths::~GermanMonths() { std::setlocale(LC_TIME, saved.c_str()); }
