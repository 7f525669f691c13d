// The setup window's step events: each carries one text and is handled by one step of the window, in
// the order in which they were posted.
#pragma once
#include <wx/event.h>

// A command list without "do:".
wxDECLARE_EVENT(EVT_SETUP_COMMAND_LIST, wxCommandEvent);
wxDECLARE_EVENT(EVT_SETUP_NEXT_COMMAND, wxCommandEvent);
// An address or a path.
wxDECLARE_EVENT(EVT_SETUP_SHOW_PAGE, wxCommandEvent);
// A status text, or "NOSHOW".
wxDECLARE_EVENT(EVT_SETUP_STATUS, wxCommandEvent);
// A message and its title joined by "|".
wxDECLARE_EVENT(EVT_SETUP_MESSAGE, wxCommandEvent);
wxDECLARE_EVENT(EVT_SETUP_CLOSE, wxCommandEvent);
// A program path, or empty for the installed program.
wxDECLARE_EVENT(EVT_SETUP_LAUNCH, wxCommandEvent);
// The program path.
wxDECLARE_EVENT(EVT_SETUP_AFTER_LAUNCH, wxCommandEvent);
// An installer command without "inst:".
wxDECLARE_EVENT(EVT_SETUP_INSTALLER, wxCommandEvent);
wxDECLARE_EVENT(EVT_SETUP_DOWNLOAD, wxCommandEvent);
wxDECLARE_EVENT(EVT_SETUP_PROGRESS, wxCommandEvent);
// The installer path, or empty.
wxDECLARE_EVENT(EVT_SETUP_INSTALL, wxCommandEvent);
