/*
 * Maps each orientation to the toolkit's quarter turns and mirrorings.
 */
#include "app/common/UprightImage.h"

bool OrientationSwapsSides(unsigned int orientation) { return orientation >= 5 && orientation <= 8; }

wxImage TurnedUpright(const wxImage& image, unsigned int orientation)
{
    if (!image.IsOk())
        return image;
    switch (orientation) {
    case 2: return image.Mirror(true);
    case 3: return image.Rotate180();
    case 4: return image.Mirror(false);
    // The clockwise turn moves (x, y) to (height - 1 - y, x), and the mirroring then makes that
    // (y, x).
    case 5: return image.Rotate90(true).Mirror(true);  // the rows become the columns
    case 6: return image.Rotate90(true);
    case 7: return image.Rotate90(false).Mirror(true);
    case 8: return image.Rotate90(false);
    default: return image.Copy();
    }
}
