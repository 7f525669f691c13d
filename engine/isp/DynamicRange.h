// The tone step of the composite automatic stage; the dynamic-range stage codes themselves are
// declared with the other stages.
#pragma once
#include "engine/isp/IspContext.h"

// Stretches the image's tone between its dark and bright points through a BT.709 curve, with
// the D0-D11 keys and the histogram of Rec.709 over the squared bytes.
void DynamicRangeAuto(ISPContext& ctx);
