// Shared by the movie maker's test programs (see MovieTestEnvironment.cpp).
#pragma once
#include <vector>
#include <wx/string.h>

class MovieMaker;

// The "Database Error" texts reported since the last call.
std::vector<wxString> TakeMovieDatabaseMessages();
// A folder for the photos and clips the tests make.
wxString MovieMediaFolder();

// The movie maker windows a test opens, shown with their first project and closed as the user closes them;
// those still open go when the test ends.
class MovieMakerWindows
{
public:
    ~MovieMakerWindows();
    MovieMaker* Open();
    void Close(MovieMaker* window);

private:
    std::vector<MovieMaker*> windows;
};
