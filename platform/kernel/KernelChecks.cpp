/*
 * Gathers rule violations and debug lines in two process-wide lists behind one mutex. Code that
 * breaks a rule carries on after the report; tests read the lists afterwards and clear them
 * between cases. Readers get copies, so they can walk them without the lock.
 */
#include "platform/kernel/KernelChecks.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/win/Trace.h"

namespace qnk {
namespace {
std::mutex gMutex;
std::vector<std::string> gViolations;
std::deque<std::string> gTrace;
constexpr size_t kTraceLimit = 2000;
}  // namespace

void ReportViolation(const std::string& what) {
  std::lock_guard<std::mutex> lock(gMutex);
  gViolations.push_back(what);
  std::fprintf(stderr, "kernel rule violated: %s\n", what.c_str());
}

int ViolationCount() {
  std::lock_guard<std::mutex> lock(gMutex);
  return static_cast<int>(gViolations.size());
}

std::vector<std::string> Violations() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gViolations;
}

void ClearViolations() {
  std::lock_guard<std::mutex> lock(gMutex);
  gViolations.clear();
}

std::vector<std::string> TraceLines() {
  std::lock_guard<std::mutex> lock(gMutex);
  return std::vector<std::string>(gTrace.begin(), gTrace.end());
}

void ClearTrace() {
  std::lock_guard<std::mutex> lock(gMutex);
  gTrace.clear();
}

bool TraceContains(const std::string& text) {
  std::lock_guard<std::mutex> lock(gMutex);
  for (const auto& line : gTrace)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace qnk

extern "C" void DbgPrint(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  // Text beyond 511 characters is cut off, both in the trace and in the debug output.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  {
    std::lock_guard<std::mutex> lock(qnk::gMutex);
    qnk::gTrace.emplace_back(buffer);
    if (qnk::gTrace.size() > qnk::kTraceLimit) qnk::gTrace.pop_front();
  }
  // Runs after the inner scope has released the mutex.
  OutputDebugStringA(buffer);
}
