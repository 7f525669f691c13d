// Demosaic methods not built yet: each passes the image through, so the border fill stands and
// the interior keeps what Rgb held before the stage.
#include "engine/isp/DemosaicStage.h"

// Two-gradient green, colour-difference chroma: not built yet, passes the image through.
void IspDemosaicMethod0(ISPContext&) {}
// Five-pass gradient-weighted colour differences: not built yet, passes the image through.
void DemosaicMethod2(ISPContext&) {}
// Bilinear interior with the sensor-6 stretch (also the fast mode's): not built yet, passes the image through.
void DemosaicMethod3(ISPContext&) {}
// Two-pass method with 1/sqrt weights: not built yet, passes the image through.
void DemosaicMethod4(ISPContext&) {}
// Variable-number-of-gradients interpolation: not built yet, passes the image through.
void IspDemosaicMethod5(ISPContext&) {}
// Activity sums over 3 x 3 positions of a 5 x 5 window: not built yet, passes the image through.
void IspDemosaicMethod6(ISPContext&) {}
// Activity sums with (1, 2, 1) terms: not built yet, passes the image through.
void IspDemosaicMethod7(ISPContext&) {}
// Activity sums over 5 x 5 positions of a 7 x 7 window: not built yet, passes the image through.
void IspDemosaicMethod8(ISPContext&) {}
// Activity sums over 7 x 7 positions of a 9 x 9 window: not built yet, passes the image through.
void IspDemosaicMethod9(ISPContext&) {}
