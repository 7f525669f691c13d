// Where the resized copies handed to e-mail live: a message may stay open in the mail client long after
// this process has ended, so they are kept per user across runs of the program and cleaned by age.
#pragma once
#include <wx/string.h>

// <user cache folder>/<program>/MailCopies (mode 0700, owned by this user, never a link), with a
// trailing separator; empty when it cannot be made so. The first call of each start removes the run
// folders older than a week.
wxString GetMailCopiesFolder();
// Removes the run folders ("mail-*") in the folder last changed more than the given days ago.
void RemoveOldMailCopies(const wxString& folder, int days);
