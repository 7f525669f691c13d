// Makes the photo page's maker commands known to it (the page cannot name this subsystem). Called once at
// start-up; calling it again changes nothing.
#pragma once

void RegisterMakerOpeners();
