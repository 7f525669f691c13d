// Round trips to the X display server: every request whose reply a thread waits for. The test program
// puts its own entry point in front of the one in Xlib through which every such wait goes (link it with
// the symbol exported, see tests/app/frame/CMakeLists.txt), so the count covers the toolkit's requests
// as well as ours.
#pragma once

// Replies the GUI thread (the one that first called this) has waited for so far.
long DisplayRoundTripsOfGuiThread();
