// Makes the sharing subsystem known to the layers below it, which cannot name it: the web-service
// sources join the source registry's kinds, the transfer status window becomes the one sources open,
// and the photo page's e-mail command opens the e-mail wizard. Called once at start-up, before the
// sources are created; calling it again changes nothing.
#pragma once

void RegisterSharing();
