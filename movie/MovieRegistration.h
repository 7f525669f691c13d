// Makes the videos page's movie maker button open the movie maker (called once at start-up).
#pragma once

void RegisterMovieMaker();
