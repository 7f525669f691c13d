/*
 * Wraps wxSingleInstanceChecker; when Create fails the checker is dropped, and IsAnotherRunning
 * then answers false.
 */
#include "updater/InstanceGuard.h"

#include <wx/snglinst.h>

InstanceGuard::InstanceGuard(const wxString& name) : checker(std::make_unique<wxSingleInstanceChecker>())
{
    if (!checker->Create(name, wxEmptyString))
        checker.reset();
}

InstanceGuard::~InstanceGuard() = default;

bool InstanceGuard::IsAnotherRunning() const { return checker && checker->IsAnotherRunning(); }
