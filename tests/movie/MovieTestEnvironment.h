// Shared by the movie maker's test programs (see MovieTestEnvironment.cpp).
#pragma once
#include <vector>
#include <wx/string.h>

// The "Database Error" texts reported since the last call.
std::vector<wxString> TakeMovieDatabaseMessages();
// A folder for the photos and clips the tests make.
wxString MovieMediaFolder();
