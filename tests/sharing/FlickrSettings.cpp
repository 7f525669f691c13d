/*
 * Points the sharing settings at a test peer and makes patterned JPEG bytes in memory for the
 * tests to send.
 */
#include "tests/sharing/FlickrSettings.h"

#include <wx/config.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "tests/peers/FlickrPeer.h"

void ConfigureFlickr(const FlickrPeer& peer, const std::string& apiKey, const std::string& secret)
{
    // With false, Get does not create a config object, so one must have been set before this call.
    wxConfigBase* config = wxConfigBase::Get(false);
    config->Write(wxT("/APIKeys/FlickrApiKey"), wxString::FromUTF8(apiKey));
    config->Write(wxT("/APIKeys/FlickrSecret"), wxString::FromUTF8(secret));
    for (const wxChar* name : {wxT("FlickrApi"), wxT("FlickrAuth"), wxT("FlickrUpload")})
        config->Write(wxString(wxT("/ServiceAddresses/")) + name, wxString::FromUTF8(peer.Base()));
    config->Write(wxT("/ServiceAddresses/FlickrImageHost"), wxString::FromUTF8(peer.ImageHost()));
}

std::string MakeJpeg(int width, int height)
{
    wxImage image(width, height);
    // Red and green wrap at 256: x = 37 gives 259, stored as 3.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(x * 7), static_cast<unsigned char>(y * 5), 90);
    wxMemoryOutputStream out;
    // Needs wxImage's JPEG handler to be registered already.
    image.SaveFile(out, wxBITMAP_TYPE_JPEG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}
