#include "movie/MovieRegistration.h"

#include "movie/MovieMaker.h"
#include "views/VideoEnvelope.h"

void RegisterMovieMaker()
{
    // Modeless; the window lives on its own and the page keeps no pointer to it.
    VideoEnvelope::SetMovieMakerOpener([](wxWindow* page) { (new MovieMaker(page))->Show(); });
}
