#pragma once

#include <wx/string.h>

// The toolkit's name of this system's family ("Unix" here), asked of the system once per process. The
// toolkit's platform record would serve it too, but filling that record runs lsb_release four times,
// about a second and a half at every start.
wxString SystemFamilyName();
