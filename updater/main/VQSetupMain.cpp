#include <wx/app.h>

#include "updater/SetupApp.h"

wxIMPLEMENT_APP_NO_MAIN(SetupApp);

int main(int argc, char** argv)
{
    // "-v" answers without a display and without reading Config.txt.
    if (PrintSetupVersionIfAsked(argc, argv))
        return 0;
    return wxEntry(argc, argv);
}
