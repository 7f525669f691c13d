// The stage script: the codes "f0", "f1", ... of the current tuning section, run in order until
// the first 0, then the rows of Rgb reversed so the image leaves bottom row first.
#pragma once
#include <cstdint>
#include <functional>

#include "engine/isp/IspContext.h"

// Runs one stage by code (1..80) with the quality and processing mode it may take; other codes
// do nothing.
void RunStage(ISPContext& ctx, int code, int quality, int32_t processingMode);

// Codes the fast mode (processing mode nonzero) passes over.
bool StageSkippedInFastMode(int code);

using StageRunner = std::function<void(ISPContext&, int code, int quality, int32_t processingMode)>;

// `runner` runs each code that is due; RunStage unless a caller supplies its own.
void RunStageScript(ISPContext& ctx, int quality, const StageRunner& runner = RunStage);

// Exchanges row r and row Height - 1 - r of Rgb for r below Height / 2.
void ReverseRows(ISPContext& ctx);
