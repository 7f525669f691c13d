// Makes the photo page's editor and properties known to it (the page cannot name this subsystem). Called once at
// start-up; calling it again changes nothing.
#pragma once

void RegisterPhotoWizards();
