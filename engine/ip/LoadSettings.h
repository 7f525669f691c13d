// Fills the IPContext with the settings of one image from the INI files and the registry.
#pragma once
#include "engine/ip/IPContext.h"

// Needs Info and Raw set and the registry key name of the image chosen.
void LoadSettings(IPContext& ctx);

// Defaults of the keys whose value the loader needs but the sensor INI may lack.
constexpr int32_t kDefaultDemosaicMethod = 14;
