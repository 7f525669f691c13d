// The black-level step of the composite automatic stage; the black-level stage codes themselves
// are declared with the other stages.
#pragma once
#include "engine/isp/IspContext.h"

// Pulls the dark end down by an offset from the histogram of Rec.709 over the squared bytes.
void BlackLevelAuto(ISPContext& ctx);
