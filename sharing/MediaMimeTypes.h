// The MIME type the services are told for a file: a fixed table of ours, so every computer sends the
// same type, and the system's file-type registry for extensions the table lacks.
#pragma once
#include <wx/string.h>

// By extension without point, any letter case; empty when nothing knows it.
wxString MimeTypeForExtension(const wxString& extension);
