// Keeps the skinned controls under a window in the current interface language.
#pragma once

class wxWindow;

// Re-translates every skinned text, button and radio button below the window, posts
// EVT_LANGUAGE_CHANGED to every frame and dialog below it (after their own controls
// were done) and lays the window out again.
void RefreshControlTranslations(wxWindow* window);
