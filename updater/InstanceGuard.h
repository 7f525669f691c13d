// One updater at a time per user and application name.
#pragma once
#include <memory>
#include <wx/string.h>

class wxSingleInstanceChecker;

class InstanceGuard {
public:
    explicit InstanceGuard(const wxString& name);
    virtual ~InstanceGuard();
    bool IsAnotherRunning() const;

private:
    std::unique_ptr<wxSingleInstanceChecker> checker;
};
