// GTK keeps every frame of a top-level window in step with a compositing window manager that reports
// when it has shown the frame. Where no manager reports that (none at all, or one that does not
// composite), GTK still asks the display server on every frame whether a manager has come: a round
// trip that waits until the server has drawn everything sent before it, so on a busy server each frame
// holds the event loop for as long as the server is behind. This turns the step-keeping off for such a
// window, which then does no round trip per frame.
#pragma once

class wxWindow;

// Call once the window is shown. Returns whether the step-keeping was turned off.
bool StopFrameSyncWithoutCompositor(wxWindow* topLevel);
