/*
 * The name is computed on the first call; later calls copy it.
 */
#include "app/common/SystemFamilyName.h"

#include <wx/platinfo.h>
#include <wx/utils.h>

wxString SystemFamilyName()
{
    static const wxString name = wxPlatformInfo::GetOperatingSystemFamilyName(wxGetOsVersion());
    return name;
}
