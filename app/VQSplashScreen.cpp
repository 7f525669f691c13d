#include "app/VQSplashScreen.h"

#include "app/VynApp.h"
#include "app/VynFrame.h"

wxBEGIN_EVENT_TABLE(VQSplashScreen, wxSplashScreen)
    EVT_CLOSE(VQSplashScreen::OnCloseWindow)
wxEND_EVENT_TABLE()

VQSplashScreen::VQSplashScreen(const wxBitmap& bitmap)
    : wxSplashScreen(bitmap, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_NO_TIMEOUT, 0, nullptr, wxID_ANY,
                     wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER | wxFRAME_TOOL_WINDOW)
{
}

void VQSplashScreen::OnCloseWindow(wxCloseEvent&)
{
    VynApp* app = VynApp::Get();
    if (!app) {
        Destroy();
        return;
    }
    // The application must not delete a window that is already on its way out.
    app->ForgetSplash(this);
    Destroy();
    if (VynFrame* frame = app->GetFrame())
        frame->SetFocus();
}
