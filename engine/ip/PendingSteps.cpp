#include "engine/ip/PendingSteps.h"

// Not built yet: each of these passes the image through unchanged.
void NoiseReductionPass0(IPContext&) {}
void NoiseReductionPass(IPContext&) {}
void NoiseReductionPass1(IPContext&) {}
void SuppressFalseColour(IPContext&) {}
void EnhanceEdges(IPContext&) {}
