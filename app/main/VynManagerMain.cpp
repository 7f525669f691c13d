// VynManager's entry point. A second instance of the same user ends quietly, with exit code 0.
#include "app/VynApp.h"

wxIMPLEMENT_APP_NO_MAIN(VynApp);

int main(int argc, char** argv)
{
    const int result = wxEntry(argc, argv);
    return VynApp::EndedAsSecondInstance() ? 0 : result;
}
