// Giving a control the colour of the panel it sits on.
#pragma once

class wxColour;
class wxWindow;

// Sets the control's background to the panel's colour, except for check boxes and radio buttons: the
// theme draws their mark in a light colour on its own fill, which a background colour of theirs would
// replace (the mark then vanishes); they draw over the panel without one.
void PaintOverPanel(wxWindow* control, const wxColour& background);
