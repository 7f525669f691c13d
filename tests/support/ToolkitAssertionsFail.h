// While it lives, every toolkit assertion (in a program, a modal "An assertion failed!" box) is a failure
// of the running test.
#pragma once
#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/string.h>

class ToolkitAssertionsFail {
public:
    ToolkitAssertionsFail()
    {
        previous = wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                                         const wxString& msg) {
            ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assertion in " << func.utf8_string() << ": "
                                                  << cond.utf8_string() << " " << msg.utf8_string();
        });
    }
    ~ToolkitAssertionsFail() { wxSetAssertHandler(previous); }
    ToolkitAssertionsFail(const ToolkitAssertionsFail&) = delete;
    ToolkitAssertionsFail& operator=(const ToolkitAssertionsFail&) = delete;

private:
    wxAssertHandler_t previous = nullptr;
};
