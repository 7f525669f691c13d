// The fixed processing order of the first-generation engine, from the raw frame to Rgb.
#pragma once
#include <string>
#include "engine/ip/IPContext.h"

void RunPipeline(IPContext& ctx);

// Told the name of each step as the pipeline comes to it; none by default. One image call runs at
// a time, so the observer is the process's.
using PipelineStepObserver = void (*)(void* user, const char* step);
void SetPipelineStepObserver(PipelineStepObserver observer, void* user);

// The debug trace text of the untouched raw frame.
std::string FrameTraceText(const IPContext& ctx);
