// The size a window was last laid out or painted at. The toolkit sends size events to every window of a
// frame whenever one of them is shown or hidden, most with the size unchanged: repainting on those
// repaints the whole frame for nothing.
#pragma once
#include <wx/gdicmn.h>

class KeptSize
{
public:
    // True, and the size kept, when it differs from the one kept before (always the first time).
    bool Changed(const wxSize& now)
    {
        if (now == size)
            return false;
        size = now;
        return true;
    }

private:
    wxSize size{-1, -1};
};
