#include "engine/isp/ShadingGrid.h"

#include <string>

#include "engine/isp/IspSettings.h"

void ReadCommonGrid(const char* prefix, int count, double defaultValue, double* grid) {
  // The names are built by hand: a formatted print for each of hundreds of keys costs more than
  // reading them.
  std::string name = std::string(prefix) + "_";
  const size_t stem = name.size();
  for (int n = 0; n < count; ++n) {
    name.resize(stem);
    name += std::to_string(n);
    grid[n] = ReadCommonReal(name.c_str(), defaultValue);
  }
}
