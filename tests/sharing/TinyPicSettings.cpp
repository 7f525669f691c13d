/*
 * Writes the peer's addresses, the credentials and a fixed upload source name to the process-wide
 * wxConfig, overwriting earlier values, so a source must be made after this call to be sure of
 * seeing them.
 */
#include "tests/sharing/TinyPicSettings.h"

#include <wx/config.h>

#include "tests/peers/PartnerPeer.h"

void ConfigureTinyPic(const PartnerPeer& peer, const std::string& id, const std::string& secret)
{
    wxConfigBase* config = wxConfigBase::Get();
    config->Write(wxT("/APIKeys/TinyPicID"), wxString::FromUTF8(id));
    config->Write(wxT("/APIKeys/TinyPicSecret"), wxString::FromUTF8(secret));
    config->Write(wxT("/APIKeys/KGUploadServer"), wxString::FromUTF8(peer.UploadAddress()));
    config->Write(wxT("/APIKeys/KGUploadSource"), wxT("VynManager"));
    config->Write(wxT("/ServiceAddresses/TinyPicApi"), wxString::FromUTF8(peer.Base()));
}
