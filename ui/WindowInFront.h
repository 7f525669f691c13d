// Bringing a window a command opened in front of the others, with the keyboard focus.
#pragma once

class wxWindow;

// Shows the window and asks the window manager to activate it: a window only shown is placed by the
// window manager's focus rules, which keep the focus where the user last clicked (the main window).
void ShowInFront(wxWindow* window);
