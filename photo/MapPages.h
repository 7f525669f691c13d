// What the program's local map pages are given: their address with the query they read, and the texts put
// into them made safe.
#pragma once

#include <vector>
#include <wx/string.h>

// "/Map/TileAddress" of the configuration: the tile server the pages draw the map from (empty: a plain grid).
wxString MapTileAddress();
// The page's file address with "f" (the markers file, when given) and "tiles" as encoded query values.
wxString MapPageAddress(const wxString& pagePath, const wxString& markersPath);
// A local path as it stands behind "file://": every byte outside letters, digits, "/", "-", ".", "_", "~"
// percent-encoded, so that it is also safe inside HTML and XML.
wxString FilePathForAddress(const wxString& path);
// Each "%s" and "%d" of the text replaced, in order, by the next value, once ("%%" gives "%"); placeholders
// without a value are left out. Skin texts are never used as printf formats.
wxString FillPlaceholders(const wxString& text, const std::vector<wxString>& values);
