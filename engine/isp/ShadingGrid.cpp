#include "engine/isp/ShadingGrid.h"

#include <cstdio>

#include "engine/isp/IspSettings.h"

void ReadCommonGrid(const char* prefix, int count, double defaultValue, double* grid) {
  char name[32];
  for (int n = 0; n < count; ++n) {
    std::snprintf(name, sizeof name, "%s_%d", prefix, n);
    grid[n] = ReadCommonReal(name, defaultValue);
  }
}
