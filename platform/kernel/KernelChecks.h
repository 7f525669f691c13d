// Rule checks of the kernel layer (IRQL, locks, pool, request completion) and the debug output.
// A violated rule is counted and reported on stderr; tests assert that none occurred.
#pragma once
#include <string>
#include <vector>

namespace qnk {

void ReportViolation(const std::string& what);
int ViolationCount();
std::vector<std::string> Violations();
void ClearViolations();

// Lines written with DbgPrint, newest last (bounded).
std::vector<std::string> TraceLines();
void ClearTrace();
bool TraceContains(const std::string& text);

}  // namespace qnk

#define QN_KASSERT(cond, what)                          \
  do {                                                  \
    if (!(cond)) ::qnk::ReportViolation(what);          \
  } while (0)

extern "C" void DbgPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
