#include <wx/app.h>

#include "updater/SetupApp.h"

wxIMPLEMENT_APP(SetupApp);
