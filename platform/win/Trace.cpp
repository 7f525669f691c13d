/*
 * Writes debug text to a process-wide sink chosen by an environment variable. QnTrace formats its
 * text and passes it to OutputDebugStringA, which writes under the sink's mutex so that messages
 * don't interleave.
 */
#include "platform/win/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Sink {
  std::mutex mutex;
  FILE* out = nullptr;
  bool enabled = false;
};

// Read once, on first use: QN_TRACE unset or empty means off.
Sink& sink() {
  // The sink is never deleted, so tracing still works from destructors at exit.
  static Sink* s = [] {
    Sink* result = new Sink;
    const char* where = std::getenv("QN_TRACE");
    if (where && *where) {
      if (std::strcmp(where, "stderr") == 0) {
        result->out = stderr;
      } else {
        result->out = std::fopen(where, "ae");
      }
      // A file that cannot be opened leaves tracing off.
      result->enabled = result->out != nullptr;
    }
    return result;
  }();
  return *s;
}

}  // namespace

BOOL QnTraceEnabled(void) { return sink().enabled ? TRUE : FALSE; }

void OutputDebugStringA(LPCSTR text) {
  Sink& s = sink();
  if (!s.enabled || !text) return;
  std::lock_guard<std::mutex> lock(s.mutex);
  std::fputs(text, s.out);
  std::fflush(s.out);
}

void QnTrace(const char* format, ...) {
  if (!sink().enabled || !format) return;
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args; a second pass needs its own copy.
  va_copy(again, args);
  int needed = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (needed < 0) {
    va_end(again);
    return;
  }
  // needed excludes the terminator: 511 characters fit, 512 take the heap path.
  if (static_cast<size_t>(needed) < sizeof small) {
    va_end(again);
    OutputDebugStringA(small);
    return;
  }
  std::vector<char> big(static_cast<size_t>(needed) + 1);
  std::vsnprintf(big.data(), big.size(), format, again);
  va_end(again);
  OutputDebugStringA(big.data());
}
