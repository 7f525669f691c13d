// Makes the sharing subsystem known to the media library, which cannot name it: the web-service sources
// join the source registry's kinds and the transfer status window becomes the one sources open. Called
// once at start-up, before the sources are created; calling it again changes nothing.
#pragma once

void RegisterSharing();
