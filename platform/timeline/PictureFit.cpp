/*
 * Works out the box a stored picture fills in a frame: sides swapped if the turn needs it, one
 * scale for both, and the unturned size handed back as well.
 */
#include "platform/timeline/PictureFit.h"

#include <algorithm>
#include <cmath>

#include "platform/image/PixelTurn.h"

namespace qntimeline {

FittedPicture FitPicture(int storedWidth, int storedHeight, double pixelAspect, int orientation, int frameWidth,
                         int frameHeight)
{
    FittedPicture fit;
    if (storedWidth <= 0 || storedHeight <= 0 || frameWidth <= 0 || frameHeight <= 0)
        return fit;
    const double aspect = pixelAspect > 0 ? pixelAspect : 1.0;
    const bool swaps = qnimage::TurnSwapsSides(orientation);
    const double shownWidth = storedWidth * aspect;
    const double uprightWidth = swaps ? storedHeight : shownWidth;
    const double uprightHeight = swaps ? shownWidth : storedHeight;
    // The tighter side decides. A 720x576 picture on its side in 640x480 is 576x720 upright:
    // min(1.11, 0.667) gives 384x480 at left 128, scaled as 480x384 before turning.
    const double scale = std::min(frameWidth / uprightWidth, frameHeight / uprightHeight);
    fit.width = std::clamp(static_cast<int>(std::lround(uprightWidth * scale)), 1, frameWidth);
    fit.height = std::clamp(static_cast<int>(std::lround(uprightHeight * scale)), 1, frameHeight);
    fit.left = (frameWidth - fit.width) / 2;
    fit.top = (frameHeight - fit.height) / 2;
    fit.storedWidth = swaps ? fit.height : fit.width;
    fit.storedHeight = swaps ? fit.width : fit.height;
    return fit;
}

}  // namespace qntimeline
