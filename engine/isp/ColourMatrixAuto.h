// The colour-matrix step of the composite automatic stage.
#pragma once
#include "engine/isp/IspContext.h"

// The colour matrix C1_A..C1_I and then the saturation of C0_A, from the stage section.
void ColourMatrixAuto(ISPContext& ctx);
