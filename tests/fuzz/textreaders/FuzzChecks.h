// What the reply fuzz targets share: a failed property stops the run with its reason, and the count of
// a piece of text in the input bounds what a reader may find.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

inline void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

inline size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}
