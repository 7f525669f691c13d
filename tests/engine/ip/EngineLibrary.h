// The first engine's shared library as the decoder loads it: a copy beside its own INI files in a
// private folder, the registry of the test in that folder too.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ip/IPContext.h"
#include "platform/registry/Registry.h"
#include "platform/win/GlobalMemory.h"
#include "tests/engine/ip/IpTestSupport.h"
#include "VynTestPaths.h"

using HDibFn = HGLOBAL (*)(IPImageInfo*, uint8_t*);
using PRgbFn = int32_t (*)(IPImageInfo*, uint8_t*, uint8_t*);
using HDibExFn = HGLOBAL (*)(const char*, IPImageInfo*, uint8_t*, int32_t);
using PRgbExFn = int32_t (*)(const char*, IPImageInfo*, uint8_t*, uint8_t*, int32_t);
using ResampleFn = void (*)(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t);

class EngineLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // A copy beside its own INI files: the engine reads them from its library's folder.
    std::ifstream src(std::string(VYN_PROGRAM_DIR) + "/libQN7310_IP.so", std::ios::binary);
    ASSERT_TRUE(src.good());
    std::ofstream(folder.File("libQN7310_IP.so"), std::ios::binary) << src.rdbuf();
    setenv("QN_REGISTRY_ROOT", (folder.Path() + "registry").c_str(), 1);
    // White-balance series are kept per user: here, in the test's folder.
    setenv("XDG_STATE_HOME", (folder.Path() + "state").c_str(), 1);
    handle = dlopen(folder.File("libQN7310_IP.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    hDib = reinterpret_cast<HDibFn>(dlsym(handle, "IP_hDIB"));
    pRgb = reinterpret_cast<PRgbFn>(dlsym(handle, "IP_pRGB24"));
    hDibEx = reinterpret_cast<HDibExFn>(dlsym(handle, "IP_hDIB_Ex"));
    pRgbEx = reinterpret_cast<PRgbExFn>(dlsym(handle, "IP_pRGB24_Ex"));
    resample = reinterpret_cast<ResampleFn>(dlsym(handle, "IP_ImageResample"));
    ASSERT_TRUE(hDib && pRgb && hDibEx && pRgbEx && resample);
  }
  void TearDown() override {
    if (handle) dlclose(handle);
    unsetenv("XDG_STATE_HOME");
  }

  // The buffer export on a copy of `raw` with section [1] of the sensor INI holding `keys`.
  std::vector<uint8_t> Run(const std::string& keys, IPImageInfo info, std::vector<uint8_t> raw,
                           const std::string& extra = "", uint8_t fill = 0xEE) {
    folder.Write("QN7310.ini", "[1]\n" + keys + extra);
    std::vector<uint8_t> rgb(size_t(info.Width) * info.Height * 3 * 4, fill);
    EXPECT_EQ(pRgbEx("SOFTWARE\\QN7310C", &info, raw.data(), rgb.data(), 90), 1);
    rgb.resize(size_t(info.Width) * info.Height * 3);
    return rgb;
  }

  // "BAR_AWBDebug" for sensor 1 under the keys of both export kinds.
  void SetDebugFlags(DWORD flags) const {
    for (const char* name : {"SOFTWARE\\QN7310", "SOFTWARE\\QN7310C_1"}) {
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      RegSetValueExA(key, "BAR_AWBDebug", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flags), sizeof flags);
      RegCloseKey(key);
    }
  }

  std::vector<uint8_t> Buffer(const IPImageInfo& info, int factorW = 1, int factorH = 1) const {
    return std::vector<uint8_t>(size_t(info.Width) * factorW * info.Height * factorH * 3, 0xEE);
  }

  IpTempFolder folder;
  void* handle = nullptr;
  HDibFn hDib = nullptr;
  PRgbFn pRgb = nullptr;
  HDibExFn hDibEx = nullptr;
  PRgbExFn pRgbEx = nullptr;
  ResampleFn resample = nullptr;
};
