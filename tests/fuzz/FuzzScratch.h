// Scratch files for the fuzz targets whose readers take a path: in memory where the machine has it
// (the writers under test sync what they write), in one folder per program run, removed when the run
// ends (a crash leaves it for a look).
#pragma once
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "tests/fuzz/textreaders/FuzzChecks.h"

inline const std::string& FuzzScratchFolder() {
  static const std::string folder = [] {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/vyn-fuzz-XXXXXX" : "/tmp/vyn-fuzz-XXXXXX";
    if (!mkdtemp(&pattern[0])) Fail("no scratch folder");
    return pattern;
  }();
  static const bool removedAtExit = [] {
    return std::atexit([] {
      nftw(folder.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
           FTW_DEPTH | FTW_PHYS);
    }) == 0;
  }();
  (void)removedAtExit;
  return folder;
}

// Writes the bytes to `name` in the scratch folder; returns the file's path.
inline std::string WriteFuzzFile(const std::string& name, const void* data, size_t size) {
  const std::string path = FuzzScratchFolder() + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) Fail("cannot write a scratch file");
  return path;
}
