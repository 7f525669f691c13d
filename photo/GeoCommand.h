// The commands the geotag page gives by navigating: "zkgeochanged", "zkgeosave" or "zkgeosaveall" followed
// by "(latitude,longitude)".
#pragma once

#include <wx/string.h>

struct GeoCommand
{
    enum Kind { None, Changed, Save, SaveAll };
    Kind kind = None;
    // The address carries a bracketed position at all.
    bool hasPosition = false;
    // Both numbers read in full, finite, the latitude within +-90 and the longitude within +-180.
    bool valid = false;
    double latitude = 0;
    double longitude = 0;
};

GeoCommand ParseGeoCommand(const wxString& address);
bool IsValidPosition(double latitude, double longitude);
