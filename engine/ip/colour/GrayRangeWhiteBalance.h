// White balance of the raw frame against five fixed lights (bit 0x80000 of the colour chain).
#pragma once
#include "engine/ip/IPContext.h"

void GrayRangeWhiteBalance(IPContext& ctx);
