// What the toolkit's configuration reader would build from a text, worked out before it reads it. The
// reader builds and frees its group tree recursively (a deep group path overflows the stack), it stops on
// an assertion at a section header that comes twice or a key without a name, both ordinary hand edits, and
// it makes a key written "!name" one that no write can change.
// Lines are taken apart exactly as the reader does: the same white space (the C library's, in the current
// locale), the same escapes, the same path rules ("//", "." and ".." components, letter case ignored).
#pragma once
#include <vector>
#include <wx/string.h>

struct ConfigTextReview {
    // The deepest group path the reader builds; a key name "a/b/c=" counts as deep as "[a/b/c]".
    int depth = 0;
    // The text the reader can take: the body of a section that comes again is moved under its first
    // header, keys without a name are dropped, a key's leading '!' marks are dropped. The text itself when
    // nothing had to change.
    wxString mended;
    // One line per change, for the log (line numbers from 1; values are never quoted).
    std::vector<wxString> changes;
};

ConfigTextReview ReviewConfigText(const wxString& text);
