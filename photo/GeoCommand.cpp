/*
 * Reads a command and its optional position from an address, ignoring case. The command word may
 * stand anywhere in the text; the numbers are cut out between bracket, comma and bracket, and
 * count only if both parse and lie in range.
 */
#include "photo/GeoCommand.h"

#include <cmath>

namespace {

// A number written in full in the C locale's form; surrounding blanks are allowed.
bool ReadNumber(wxString text, double& value)
{
    text.Trim(true).Trim(false);
    return !text.empty() && text.ToCDouble(&value);
}

}  // namespace

bool IsValidPosition(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90.0 &&
           std::fabs(longitude) <= 180.0;
}

GeoCommand ParseGeoCommand(const wxString& address)
{
    GeoCommand command;
    wxString text = address.Lower();
    // "zkgeosave" is part of "zkgeosaveall": the longer word is looked for first.
    if (text.Contains(wxT("zkgeochanged")))
        command.kind = GeoCommand::Changed;
    else if (text.Contains(wxT("zkgeosaveall")))
        command.kind = GeoCommand::SaveAll;
    else if (text.Contains(wxT("zkgeosave")))
        command.kind = GeoCommand::Save;
    else
        return command;
    // "zkgeosave(1.5,2)" becomes "ave(1.5,2)": bracket at 3, comma at 7, closing bracket at 9,
    // which gives 1.5 and 2.
    text = text.Mid(6);
    const size_t open = text.find(wxT('('));
    if (open == wxString::npos)
        return command;
    // Set by the opening bracket alone, so a malformed position leaves this true, valid false and
    // both numbers 0.
    command.hasPosition = true;
    text.Trim(true);
    const size_t comma = text.find(wxT(','), open);
    const size_t close = comma == wxString::npos ? wxString::npos : text.find(wxT(')'), comma);
    // Without a comma close is npos too, so one test covers both.
    if (close == wxString::npos)
        return command;
    double latitude = 0, longitude = 0;
    if (!ReadNumber(text.Mid(open + 1, comma - open - 1), latitude) ||
        !ReadNumber(text.Mid(comma + 1, close - comma - 1), longitude) || !IsValidPosition(latitude, longitude))
        return command;
    command.valid = true;
    command.latitude = latitude;
    command.longitude = longitude;
    return command;
}
