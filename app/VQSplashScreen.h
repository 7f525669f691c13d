// The splash window shown while start-up runs; closed once the main window has been built.
#pragma once
#include <wx/splash.h>

class VQSplashScreen : public wxSplashScreen {
public:
    VQSplashScreen(const wxBitmap& bitmap);

private:
    // Destroys the window and, when the main frame already exists, gives it the keyboard focus.
    void OnCloseWindow(wxCloseEvent& event);
    wxDECLARE_EVENT_TABLE();
};
