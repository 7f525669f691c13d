// Where a picture goes in a movie frame: turned upright, as large as fits with its shape kept, centred,
// the rest of the frame left to the background.
#pragma once

namespace qntimeline {

struct FittedPicture {
    // The upright picture's size in the frame and its top left corner there.
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    // The size to scale the stored pixels to before they are turned.
    int storedWidth = 0;
    int storedHeight = 0;
};

// pixelAspect: the width of a stored pixel over its height (1 for square pixels, and for anything not positive).
FittedPicture FitPicture(int storedWidth, int storedHeight, double pixelAspect, int orientation, int frameWidth,
                         int frameHeight);

}  // namespace qntimeline
