// The listener a web-service source gives the sign-in dialog to see each address the
// page goes to (for example the page it is sent back to after signing in).
#pragma once

#include <wx/string.h>

class ReloadEventCallbackClass
{
public:
    // False refuses the address.
    virtual bool OnReload(const wxString& address) = 0;
    virtual ~ReloadEventCallbackClass() = default;
};
