// The fixed processing order of the first-generation engine, from the raw frame to Rgb.
#pragma once
#include <string>
#include "engine/ip/IPContext.h"

void RunPipeline(IPContext& ctx);

// The debug trace text of the untouched raw frame.
std::string FrameTraceText(const IPContext& ctx);
