// The toolkit as the fuzz targets over wx code run it: initialised without an application, an assertion
// is a finding (the program would stop on its dialog), and the readers' warnings stay quiet.
#pragma once
#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>

#include <cstdio>
#include <cstdlib>

inline void AbortOnToolkitAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                                 const wxString& msg) {
  std::fprintf(stderr, "toolkit assertion %s:%d %s: %s %s\n", static_cast<const char*>(file.utf8_str()), line,
               static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
               static_cast<const char*>(msg.utf8_str()));
  std::abort();
}

inline void StartToolkitForFuzzing() {
  wxInitialize();
  wxSetAssertHandler(AbortOnToolkitAssert);
  wxLog::EnableLogging(false);
}
