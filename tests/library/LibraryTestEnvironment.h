// The process set-up the library's tests share: the toolkit, the thread registry, a private user data
// folder, a configuration pointing at the generated database template, and recorded database boxes.
#pragma once
#include <vector>
#include <wx/string.h>

std::vector<wxString> TakeDatabaseMessages();
// The user data folder of this test run (XDG_DATA_HOME/<AppName>).
wxString TestUserDataFolder();
// Deletes the user's Glimmerdex.db when there is one.
void RemoveUserDatabase();
// Processes the events queued to handlers so far.
void DrainEvents();
