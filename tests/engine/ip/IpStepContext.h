// A step's context as the loader fills it: the test writes the sensor section of a QN7310.INI in
// a private folder, and LoadSettings reads it with every other key at its default.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ip/EngineState.h"
#include "engine/ip/IPContext.h"
#include "engine/ip/LoadSettings.h"
#include "engine/ip/SettingsReaders.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/ip/IpTestSupport.h"

class IpStepContext {
 public:
  // `keys` are lines "KEY=value\n" of section [1]; `extra` more sections of the same file.
  IpStepContext(int32_t w, int32_t h, std::vector<uint8_t> frame, const std::string& keys = "",
                int32_t phase = 0, const std::string& extra = "")
      : info(MakeInfo(w, h, phase)), raw(std::move(frame)), plane(size_t(w) * h), rgb(size_t(w) * h * 3) {
    folder.Write("QN7310.INI", "[1]\n" + keys + extra);
    AttachEngine(folder.Path());
    Engine().RegistryKeyName.clear();
    ctx = {};
    ctx.Info = &info;
    ctx.Raw = raw.data();
    LoadSettings(ctx);
    ctx.WorkPlane = plane.data();
    ctx.Rgb = rgb.data();
    ctx.StretchGains[0] = ctx.StretchGains[1] = ctx.StretchGains[2] = 1.0;
  }
  std::string SensorIni() const { return Engine().SensorIniPath; }
  // Packed B, G, R pixel i of the image.
  uint8_t* Px(size_t i) { return &rgb[i * 3]; }
  void FillRgb(uint8_t r, uint8_t g, uint8_t b) {
    for (size_t i = 0; i < rgb.size() / 3; ++i) Set(i, r, g, b);
  }
  void Set(size_t i, uint8_t r, uint8_t g, uint8_t b) {
    rgb[i * 3] = b;
    rgb[i * 3 + 1] = g;
    rgb[i * 3 + 2] = r;
  }

  // `input` as the raw frame (or the image) through `reference`, then through `step` at every CPU
  // level this processor runs: the first level whose bytes differ from the reference's, or "".
  template <typename Reference, typename Step>
  std::string RawLevelDiffering(const std::vector<uint8_t>& input, Reference reference, Step step) {
    return LevelDiffering(raw, ctx.Raw, input, reference, step);
  }
  template <typename Reference, typename Step>
  std::string ImageLevelDiffering(const std::vector<uint8_t>& input, Reference reference, Step step) {
    return LevelDiffering(rgb, ctx.Rgb, input, reference, step);
  }

  IpTempFolder folder;
  IPImageInfo info;
  std::vector<uint8_t> raw;
  std::vector<uint16_t> plane;
  std::vector<uint8_t> rgb;
  IPContext ctx;

 private:
  template <typename Reference, typename Step>
  std::string LevelDiffering(std::vector<uint8_t>& bytes, uint8_t*& pointer, const std::vector<uint8_t>& input,
                             Reference reference, Step step) {
    bytes = input;
    pointer = bytes.data();
    reference(ctx);
    const std::vector<uint8_t> expected = bytes;
    for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
      ScopedCpuLimit limit(level);
      bytes = input;
      pointer = bytes.data();
      step(ctx);
      if (bytes != expected) return CpuLevelName(level);
    }
    return "";
  }
};
